#pragma once

#include <cstdint>
#include <string>

#include "platform/os.h"

// The output of a build, whole or as it was. The image is made in a file
// of no name (or, where the system makes none, of a name of its own that a
// signal ending the program removes) and takes its name only once whole:
// linked into place where no file has the name, so that a file made
// meanwhile is never replaced; with force renamed over the file there,
// whose permissions and owner it takes (its other links keep the old one).
// A symbolic link is followed with force, and stays a link. A device, a
// FIFO or a socket is never replaced: the whole image is written into it.
class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile() { discard(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Decides how the output named is written and makes the file the image
    // is built in; empty, or why the output is refused ("exists; -f writes
    // over it").
    std::string open(const std::string& name, bool force);
    // The file to build in, written at any position.
    os::File file() const { return way_ == Way::stream ? building_ : new_.file; }
    // What the folder the image is built in may take; -1 when unknown.
    std::int64_t free_space() const { return free_space_; }
    // Puts the image of size bytes in place; empty, or why it could not
    // be, and the output is as it was (a stream may hold part of it).
    std::string commit(std::int64_t size);
    // Removes what was built.
    void discard();

private:
    enum class Way { link, replace, stream };
    std::string copy_into_stream(std::int64_t size);

    Way way_ = Way::link;
    std::string name_;  // the name the image takes: a link's end with force
    os::NewFile new_;
    os::File building_ = os::kNoFile;  // for a stream
    os::FileAccess access_;            // of the file replaced
    std::int64_t free_space_ = -1;
};
