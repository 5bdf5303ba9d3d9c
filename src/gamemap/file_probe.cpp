#include "gamemap/file_probe.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FileProbe probe_file(const std::string& name)
{
    FileProbe probe;
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) {
        probe.error = errno;
        return probe;
    }
    probe.regular = S_ISREG(status.st_mode);
    probe.size = status.st_size;
    probe.device = status.st_dev;
    probe.inode = status.st_ino;
    return probe;
}

bool is_terminal(int fd)
{
    return ::isatty(fd) == 1;
}

std::string error_text(int error)
{
    return std::strerror(error);
}
