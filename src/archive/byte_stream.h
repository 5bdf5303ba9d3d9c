#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes that come once, front to back, a block at a time: an archive file
// read in order, or the data of a member of an archive around it.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // The next bytes, at least one and valid until the next call; count 0
    // at the end. A stream that failed (a read of its file, say) ends there
    // and tells so through failed().
    virtual const unsigned char* next(std::size_t& count) = 0;
    virtual bool failed() const { return false; }
};

// Bytes held by the caller, handed over in blocks of at most slice bytes
// (tests and the fuzz target cut them small, to cross every boundary).
class MemoryStream : public ByteStream {
public:
    MemoryStream(const void* bytes, std::size_t size, std::size_t slice = static_cast<std::size_t>(-1))
        : bytes_(static_cast<const unsigned char*>(bytes)), size_(size), slice_(slice ? slice : 1)
    {
    }
    const unsigned char* next(std::size_t& count) override
    {
        count = size_ - at_ < slice_ ? size_ - at_ : slice_;
        const unsigned char* block = bytes_ + at_;
        at_ += count;
        return block;
    }

private:
    const unsigned char* bytes_;
    std::size_t size_, slice_, at_ = 0;
};

// A reader's place in a stream: the bytes of the block in hand, taken in
// any amounts, fields copied across blocks, and how far it has come.
class StreamCursor {
public:
    explicit StreamCursor(ByteStream& stream) : stream_(stream) {}

    // The bytes in hand from here on, the next block fetched when none are;
    // count 0 at the end.
    const unsigned char* peek(std::size_t& count);
    void advance(std::size_t count)
    {
        at_ += count;
        position_ += static_cast<std::int64_t>(count);
    }
    // Copies size bytes into into; false (and the bytes there were copied)
    // when the stream ends first. got tells how many came.
    bool read(unsigned char* into, std::size_t size, std::size_t* got = nullptr);
    // Passes over size bytes; how many there were before the end.
    std::int64_t skip(std::int64_t size);
    // The bytes taken from the stream so far.
    std::int64_t position() const { return position_; }
    bool failed() const { return stream_.failed(); }

private:
    ByteStream& stream_;
    const unsigned char* block_ = nullptr;
    std::size_t held_ = 0, at_ = 0;
    std::int64_t position_ = 0;
};
