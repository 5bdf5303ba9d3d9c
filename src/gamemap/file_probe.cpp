#include "gamemap/file_probe.h"

#include <cerrno>
#include <cstring>

FileProbe probe_file(const std::string& name)
{
    FileProbe probe;
    os::FileInfo info;
    if (!os::describe(name, info)) {
        probe.error = errno;
        return probe;
    }
    probe.regular = info.regular;
    probe.size = info.size;
    probe.identity = info.identity;
    return probe;
}

bool is_terminal(os::File file)
{
    return os::is_terminal(file);
}

std::string error_text(int error)
{
    return std::strerror(error);
}
