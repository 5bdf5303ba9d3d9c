#pragma once

#include <cstdint>
#include <string>

#include "platform/os.h"

// What gamemap asks the system about a file before it opens it, through
// the seam to the operating system.

struct FileProbe {
    int error = 0;         // errno when the file cannot be looked at; 0 else
    bool regular = false;  // only a regular file has a size to map against
    std::int64_t size = 0;
    os::FileIdentity identity;

    // Whether both name the same file, under whatever names.
    bool same_file(const FileProbe& other) const
    {
        return error == 0 && other.error == 0 && os::same_file(identity, other.identity);
    }
};

FileProbe probe_file(const std::string& name);
// The same for a file open already (standard output, say).
FileProbe probe_file(os::File file);

// A name by which a file open for writing alone can be opened to read it,
// or empty.
std::string readable_name(os::File file);

// The output file, opened once (created where it is missing, emptied not
// yet), so that what it holds is asked through this descriptor before
// empty_output empties it; kNoFile when it cannot be opened (errno says why).
os::File open_output(const std::string& name);
// Empties a regular file so opened, for writing it anew.
bool empty_output(os::File file);
void close_output(os::File file);

// Whether the file is a terminal, where a progress line may go.
bool is_terminal(os::File file);

// The system's words for an errno.
std::string error_text(int error);
