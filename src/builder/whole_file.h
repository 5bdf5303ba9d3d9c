#pragma once

#include <string>

#include "platform/os.h"

// A file that is whole or absent: written under a name of its own beside
// the name it is for, and put in that name's place only once it is
// complete, so that a failed build leaves the old file, or none.
class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile() { discard(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the file beside name (name.part, or name.part2 and on where
    // that is taken), never over another, for writing and reading back;
    // false with errno.
    bool create(const std::string& name);
    os::File file() const { return file_; }
    // Closes it and puts it in the place of name; false with errno, and the
    // file is gone.
    bool commit();
    // Closes and removes it.
    void discard();

private:
    std::string name_, temporary_;
    os::File file_ = os::kNoFile;
};
