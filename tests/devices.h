#pragma once

// The null and the full device, made where a test, a fuzz target or the
// benchmark works, never the machine's own in /dev: they run as root, and
// a faulty build that replaces its output file would replace the
// machine's device. The same character devices, by their numbers.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testing_support {

enum class Device { null, full };

// Why a test that needs a device is skipped where none can be made.
constexpr const char* kNoDevices = "making a device needs root (mknod is not permitted here)";

// Makes the device as the node at path; false when this process may not
// make devices. Any other failure, or a node that cannot be opened (a
// folder on a file system mounted nodev), throws with its reason.
inline bool make_device(const std::string& path, Device device)
{
    const dev_t number = device == Device::null ? makedev(1, 3) : makedev(1, 7);
    if (::mknod(path.c_str(), S_IFCHR | 0666, number) != 0) {
        if (errno == EPERM) return false;
        throw std::runtime_error("cannot make the device " + path + ": " + std::strerror(errno));
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(path.c_str());
        throw std::runtime_error("cannot open the device made as " + path + ": " + reason);
    }
    ::close(fd);
    return true;
}

}  // namespace testing_support
