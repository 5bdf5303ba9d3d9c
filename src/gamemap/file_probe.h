#pragma once

#include <cstdint>
#include <string>

// What gamemap asks the system about a file before it opens it: the one
// place that knows how.

struct FileProbe {
    int error = 0;         // errno when the file cannot be looked at; 0 else
    bool regular = false;  // only a regular file has a size to map against
    std::int64_t size = 0;
    std::uint64_t device = 0, inode = 0;

    // Whether both name the same file, under whatever names.
    bool same_file(const FileProbe& other) const
    {
        return error == 0 && other.error == 0 && device == other.device && inode == other.inode;
    }
};

FileProbe probe_file(const std::string& name);

// Whether the descriptor is a terminal, where a progress line may go.
bool is_terminal(int fd);

// The system's words for an errno.
std::string error_text(int error);
