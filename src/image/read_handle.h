#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os.h"

class InputFile;

// A read handle on the game image: its own open file, position and buffer.
// Two handles on the same file are fully independent.
//
// It behaves like a binary stream: positioning anywhere at or beyond the end
// of the file succeeds, a read there gives -1 and leaves the position where
// it was. Positioning inside the buffered block costs no read. It tells a
// read that met the end of the file from one that failed.
class ReadHandle {
public:
    ReadHandle();
    ~ReadHandle();
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    // Opens without waiting: a FIFO with no writer opens at once, and its
    // first read fails rather than blocks.
    bool open(const std::string& name);
    // Reads the input open already, through its descriptor, which the
    // handle does not close; the input must outlive the handle's reads.
    // Any number of handles read one input, each at its own position.
    void open(const InputFile& input);
    void close();

    // The next byte, 0 to 255, or -1 at or beyond the end of the file.
    int read_byte()
    {
        if (pos_ >= block_start_ && pos_ < block_end_) return block_[pos_++ - block_start_];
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

    // Makes the byte at origin of the file the first byte of the image: every
    // position from then on is counted from there, and the size is the file's
    // less origin (never below 0), so that recognition and the table map read
    // an image that lies inside a larger file as they read one of its own.
    // The buffered block stays, since it is held at file positions. The
    // handle is then at the image's first byte.
    void set_origin(std::int64_t origin);
    std::int64_t origin() const { return origin_; }

    // False only for a negative offset, which no stream can take.
    bool seek(std::int64_t offset);
    // Whether a read since the handle was last positioned met the end of the
    // file (a failed read does not count).
    bool met_end() const { return met_end_; }
    std::int64_t tell() const { return pos_ - origin_; }
    // The size of the file from the origin on; for anything but a regular
    // file, the largest position, since only reading can tell where such a
    // file ends.
    std::int64_t size() const { return size_ > origin_ ? size_ - origin_ : 0; }
    // Whether a read failed (rather than met the end of the file), and the
    // error of the first that did. The handle then reads as if the file
    // ended there, but met_end() stays as it was.
    bool read_failed() const { return read_error_ != 0; }
    int read_error() const { return read_error_; }

    // The buffered bytes from the current position on, read in when none are
    // buffered; empty at the end of the file. For scanning a block at a time.
    const unsigned char* peek(std::size_t& count);
    // Moves the position on over count bytes returned by peek().
    void advance(std::size_t count) { pos_ += static_cast<std::int64_t>(count); }

    // Reads the size bytes of the file from file position start on out of
    // data, which the caller has read already, rather than from the file,
    // until a read leaves them: a scanner that holds a stretch of the file
    // lets the handle check many candidates in it without a system call.
    // data must stay as it is until the next call of view() or the handle's
    // next read outside it.
    void view(const unsigned char* data, std::int64_t start, std::size_t size);

private:
    int read_byte_slow();
    bool fill();
    bool at_end();

    void start(os::File file, bool owned, std::int64_t size);

    os::File file_ = os::kNoFile;
    const InputFile* input_ = nullptr;  // read through, where the handle is on one
    bool owned_ = false;  // opened by the handle, which closes it
    std::unique_ptr<unsigned char[]> buffer_;
    const unsigned char* block_;    // buffer_, or the bytes of view()
    std::int64_t origin_ = 0;       // file offset of the image's first byte
    std::int64_t pos_ = 0;          // a file offset, as the block's are
    std::int64_t block_start_ = 0;  // file offset of buffer_[0]
    std::int64_t block_end_ = 0;    // file offset after the last buffered byte
    std::int64_t size_ = 0;
    int read_error_ = 0;  // errno of the first failed read
    bool met_end_ = false;
};

// Calls each(block, count) on the size bytes from image position start on,
// a buffered block at a time, while each returns true. Whether all of them
// were read and taken: false once a read meets the end of the file or fails
// (read_failed() tells which), or each returns false.
template <typename Each>
bool each_block(ReadHandle& handle, std::int64_t start, std::int64_t size, Each each)
{
    handle.seek(start);
    for (std::int64_t left = size; left > 0;) {
        std::size_t count = 0;
        const unsigned char* block = handle.peek(count);
        if (count == 0) return false;
        if (static_cast<std::int64_t>(count) > left) count = static_cast<std::size_t>(left);
        if (!each(block, count)) return false;
        handle.advance(count);
        left -= static_cast<std::int64_t>(count);
    }
    return true;
}
