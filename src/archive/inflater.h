#pragma once

#include <cstddef>
#include <memory>

// Raw deflate data inflated a piece at a time: the one thing the archive
// reader does not do itself. The readers parse every header and trailer
// (zip's, gzip's) and hand over only the deflate stream, so that any
// inflater of raw deflate serves: zlib's natively and on Windows, and one
// of the page's own behind the same calls.
class Inflater {
public:
    enum class State { going, ended, damaged };
    struct Step {
        std::size_t used = 0;  // input bytes taken
        std::size_t made = 0;  // output bytes written
        State state = State::going;
    };

    virtual ~Inflater() = default;
    // Starts a new stream, forgetting the one before.
    virtual void restart() = 0;
    // Takes what it can of the size input bytes and writes up to room bytes
    // of output. Input it did not take is to be offered again; once it has
    // said ended, the bytes after the stream's end are left untaken.
    virtual Step inflate(const unsigned char* input, std::size_t size, unsigned char* output, std::size_t room) = 0;
};

// The build's inflater.
std::unique_ptr<Inflater> make_inflater();
