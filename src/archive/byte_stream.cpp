/*
 * Lets a parser take bytes in the amounts it needs, whatever the size of the blocks the stream
 * delivers.
 */
#include "archive/byte_stream.h"

#include <cstring>

const unsigned char* StreamCursor::peek(std::size_t& count)
{
    // Both start at 0, so the first call fetches a block too. At the end held_ becomes 0 and later
    // calls ask the stream again.
    if (at_ == held_) {
        block_ = stream_.next(held_);
        at_ = 0;
    }
    count = held_ - at_;
    return block_ + at_;
}

bool StreamCursor::read(unsigned char* into, std::size_t size, std::size_t* got)
{
    std::size_t done = 0;
    while (done < size) {
        std::size_t count = 0;
        const unsigned char* bytes = peek(count);
        if (count == 0) break;
        // Eight bytes wanted with three left in the block are copied as three, then five from the
        // next.
        if (count > size - done) count = size - done;
        std::memcpy(into + done, bytes, count);
        advance(count);
        done += count;
    }
    if (got) *got = done;
    return done == size;
}

std::int64_t StreamCursor::skip(std::int64_t size)
{
    std::int64_t done = 0;
    while (done < size) {
        std::size_t count = 0;
        peek(count);
        if (count == 0) break;
        if (static_cast<std::int64_t>(count) > size - done) count = static_cast<std::size_t>(size - done);
        advance(count);
        done += static_cast<std::int64_t>(count);
    }
    return done;
}
