/*
 * Gathers bytes in a buffer and hands them to the output at the position kept in start_, in runs
 * that end on multiples of block_ unless a seek or flush comes first.
 */
#include "builder/write_handle.h"

#include <cerrno>
#include <cstring>

#include "builder/image_output.h"

WriteHandle::WriteHandle(ImageOutput& output, std::size_t block)
    : output_(output), block_(block), buffer_(new unsigned char[block]), limit_(block)
{
}

void WriteHandle::drain()
{
    // After a failure nothing more is written, but the position still advances, so tell() keeps
    // counting.
    if (used_ > 0 && error_ == 0 && !output_.write_at(start_, buffer_.get(), used_)) error_ = errno ? errno : EIO;
    start_ += static_cast<std::int64_t>(used_);
    used_ = 0;
    // With a block of 4096 and start_ at 5000 this gives 3192, so the next full buffer ends at
    // 8192.
    limit_ = block_ - static_cast<std::size_t>(start_ % static_cast<std::int64_t>(block_));
}

void WriteHandle::put(const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        if (used_ == limit_) drain();
        const std::size_t part = size < limit_ - used_ ? size : limit_ - used_;
        std::memcpy(buffer_.get() + used_, data, part);
        used_ += part;
        data += part;
        size -= part;
    }
}

void WriteHandle::put_zeros(std::int64_t count)
{
    for (; count > 0; --count) put(0);
}

void WriteHandle::seek(std::int64_t offset)
{
    // This has to come before start_ changes: the buffered bytes belong at the old position.
    drain();
    start_ = offset;
    limit_ = block_ - static_cast<std::size_t>(start_ % static_cast<std::int64_t>(block_));
}

bool WriteHandle::flush()
{
    drain();
    return error_ == 0;
}
