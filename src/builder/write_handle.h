#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ImageOutput;

// A write handle on the image being built, the read handle's counterpart:
// its own position and buffer over a shared output. Two handles fill two
// tables in step (the verbs and the nouns). A failed write is kept, and
// everything after it dropped.
class WriteHandle {
public:
    // block: the bytes buffered before they go.
    WriteHandle(ImageOutput& output, std::size_t block);
    WriteHandle(const WriteHandle&) = delete;
    WriteHandle& operator=(const WriteHandle&) = delete;

    void put(unsigned char byte)
    {
        if (used_ == limit_) drain();
        buffer_[used_++] = byte;
    }
    // A word as the engines store it: the low byte first.
    void put_word(unsigned value)
    {
        put(static_cast<unsigned char>(value & 0xFF));
        put(static_cast<unsigned char>(value >> 8));
    }
    void put(const unsigned char* data, std::size_t size);
    void put_zeros(std::int64_t count);

    // Hands on what is buffered and moves to offset.
    void seek(std::int64_t offset);
    std::int64_t tell() const { return start_ + static_cast<std::int64_t>(used_); }

    // Hands on what is buffered; false when any write so far failed.
    bool flush();
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    void drain();

    ImageOutput& output_;
    std::size_t block_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    // How much the buffer takes before it goes: up to the next multiple of
    // block_ in the file, so that the system is handed whole aligned blocks
    // (it keeps them as large pages rather than many small ones).
    std::size_t limit_;
    std::int64_t start_ = 0;  // where buffer_[0] goes
    int error_ = 0;
};
