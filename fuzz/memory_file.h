#pragma once

// A file in memory (memfd_create) that the programs open by name, as
// /proc/self/fd/N: a fuzz input costs no disk, and the readers under test
// are the ones that read files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC))
    {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }

    void assign(const std::uint8_t* data, std::size_t size)
    {
        if (::ftruncate(fd_, 0) != 0 || (size && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))) {
            std::perror("memory file");
            std::abort();
        }
    }

    // Hands the contents to consume(data, size) a block at a time.
    template <typename Consume>
    void read_blocks(Consume consume) const
    {
        static char block[1 << 16];
        off_t at = 0;
        for (ssize_t got; (got = ::pread(fd_, block, sizeof block, at)) > 0; at += got)
            consume(block, static_cast<std::size_t>(got));
    }

private:
    int fd_;
    std::string path_;
};
