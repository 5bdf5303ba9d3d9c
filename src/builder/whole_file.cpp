/*
 * Writes a file under a temporary name and renames it over the final one on commit; a name left in
 * temporary_ is a file that discard, and so the destructor, removes.
 */
#include "builder/whole_file.h"

#include <cerrno>

bool WholeFile::create(const std::string& name)
{
    name_ = name;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        temporary_ = name + ".part" + (attempt > 1 ? std::to_string(attempt) : "");
        file_ = os::create_new_for_updating(temporary_);
        if (file_ != os::kNoFile) return true;
        if (errno != EEXIST) break;
    }
    // Left set, it would have discard remove a file this object did not create.
    temporary_.clear();
    return false;
}

bool WholeFile::commit()
{
    const bool closed = os::close(file_);
    file_ = os::kNoFile;
    if (closed && os::rename_over(temporary_, name_)) {
        temporary_.clear();
        return true;
    }
    // Removing the file may change errno, and the caller needs that of the failed close or rename.
    const int error = errno;
    os::remove_file(temporary_);
    temporary_.clear();
    errno = error;
    return false;
}

void WholeFile::discard()
{
    if (file_ != os::kNoFile) os::close(file_);
    file_ = os::kNoFile;
    if (!temporary_.empty()) os::remove_file(temporary_);
    temporary_.clear();
}
