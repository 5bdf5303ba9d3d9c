#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A read handle on the game image: its own descriptor, position and buffer.
// Two handles on the same file are fully independent.
//
// It behaves like a binary stream: positioning anywhere at or beyond the end
// of the file succeeds, a read there gives -1 and leaves the position where
// it was. Positioning inside the buffered block costs no read.
class ReadHandle {
public:
    ReadHandle();
    ~ReadHandle();
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    bool open(const std::string& name);
    void close();

    // The next byte, 0 to 255, or -1 at or beyond the end of the file.
    int read_byte()
    {
        if (pos_ >= block_start_ && pos_ < block_end_) return buffer_[pos_++ - block_start_];
        return read_byte_slow();
    }
    // A little-endian word as the engines store it: first + 256 * second,
    // on the results of the two reads, so -1 at the end enters as such.
    int read_word()
    {
        int low = read_byte();
        int high = read_byte();
        return low + 256 * high;
    }

    // False only for a negative offset, which no stream can take.
    bool seek(std::int64_t offset);
    std::int64_t tell() const { return pos_; }
    // The size of the file; for anything but a regular file, the largest
    // position, since only reading can tell where such a file ends.
    std::int64_t size() const { return size_; }
    // Whether a read failed (rather than met the end of the file). The
    // handle then reads as if the file ended there.
    bool read_failed() const { return read_failed_; }

    // The buffered bytes from the current position on, read in when none are
    // buffered; empty at the end of the file. For scanning a block at a time.
    const unsigned char* peek(std::size_t& count);
    // Moves the position on over count bytes returned by peek().
    void advance(std::size_t count) { pos_ += static_cast<std::int64_t>(count); }

private:
    int read_byte_slow();
    bool fill();

    int fd_ = -1;
    std::unique_ptr<unsigned char[]> buffer_;
    std::int64_t pos_ = 0;
    std::int64_t block_start_ = 0;  // file offset of buffer_[0]
    std::int64_t block_end_ = 0;    // file offset after the last buffered byte
    std::int64_t size_ = 0;
    bool read_failed_ = false;
};
