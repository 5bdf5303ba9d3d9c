#include "platform/os.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

void fill_info(const struct stat& status, FileInfo& info)
{
    info.regular = S_ISREG(status.st_mode);
    info.size = info.regular ? static_cast<std::int64_t>(status.st_size) : 0;
    info.identity.known = true;
    info.identity.volume = static_cast<std::uint64_t>(status.st_dev);
    info.identity.index = static_cast<std::uint64_t>(status.st_ino);
}

}  // namespace

// O_NONBLOCK: a FIFO opens without waiting for a writer (and its first read
// fails rather than waits); a regular file ignores the flag.
File open_for_reading(const std::string& name)
{
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

File create_for_writing(const std::string& name)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

File create_new_for_writing(const std::string& name)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool close(File file)
{
    return ::close(static_cast<int>(file)) == 0;
}

std::int64_t read_at(File file, unsigned char* buffer, std::size_t size, std::int64_t offset)
{
    ssize_t got;
    do {
        got = ::pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool write_text(File file, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t done = ::write(static_cast<int>(file), data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool write_bytes(File file, const unsigned char* data, std::size_t size)
{
    // No text mode here: the bytes go out as write_text writes them.
    return write_text(file, reinterpret_cast<const char*>(data), size);
}

bool describe(File file, FileInfo& info)
{
    struct stat status;
    if (::fstat(static_cast<int>(file), &status) != 0) return false;
    fill_info(status, info);
    return true;
}

bool describe(const std::string& name, FileInfo& info)
{
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return false;
    fill_info(status, info);
    return true;
}

File standard_output()
{
    return STDOUT_FILENO;
}

File standard_error()
{
    return STDERR_FILENO;
}

bool is_terminal(File file)
{
    return ::isatty(static_cast<int>(file)) == 1;
}

Arguments::Arguments(int argc, char** argv) : words_(argv, argv + argc)
{
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

}  // namespace os
