#pragma once

#include <cstddef>

// Where the database text reader takes its bytes from: a file a block at a
// time, or bytes held in memory. The reader never asks for a byte twice.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next bytes, at least one and valid until the next call; count 0
    // at the end (or where a read failed, which the source itself tells).
    virtual const unsigned char* next(std::size_t& count) = 0;
};

// Bytes held by the caller, handed over in one block.
class MemorySource : public ByteSource {
public:
    MemorySource(const void* bytes, std::size_t size) : bytes_(static_cast<const unsigned char*>(bytes)), size_(size) {}

    const unsigned char* next(std::size_t& count) override
    {
        count = size_;
        size_ = 0;
        return bytes_;
    }

private:
    const unsigned char* bytes_;
    std::size_t size_;
};
