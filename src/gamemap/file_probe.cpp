/*
 * Forwards questions about files to the os layer and gathers the answers in a FileProbe, where a
 * failure shows as an errno rather than a separate result.
 */
#include "gamemap/file_probe.h"

#include <cerrno>
#include <cstring>

namespace {

FileProbe probe_of(bool described, const os::FileInfo& info)
{
    FileProbe probe;
    if (!described) {
        // Reads the errno that describe left, so no call that could change it may come between the
        // two.
        probe.error = errno;
        return probe;
    }
    probe.regular = info.regular;
    probe.size = info.size;
    probe.identity = info.identity;
    return probe;
}

}  // namespace

FileProbe probe_file(const std::string& name)
{
    os::FileInfo info;
    const bool described = os::describe(name, info);
    return probe_of(described, info);
}

FileProbe probe_file(os::File file)
{
    os::FileInfo info;
    // No system call is made for kNoFile, so the error is set by hand; otherwise probe_of would
    // report a stale one.
    if (file == os::kNoFile) errno = EBADF;
    const bool described = file != os::kNoFile && os::describe(file, info);
    return probe_of(described, info);
}

std::string readable_name(os::File file)
{
    return file == os::kNoFile ? std::string() : os::name_of(file);
}

os::File open_output(const std::string& name)
{
    return os::open_output(name);
}

bool empty_output(os::File file)
{
    return os::empty_file(file);
}

void close_output(os::File file)
{
    os::close(file);
}

bool is_terminal(os::File file)
{
    return os::is_terminal(file);
}

std::string error_text(int error)
{
    return std::strerror(error);
}
