#include "builder/write_handle.h"

#include <cerrno>
#include <cstring>

#include "builder/image_output.h"

WriteHandle::WriteHandle(ImageOutput& output) : output_(output), buffer_(new unsigned char[kBlock]) {}

void WriteHandle::drain()
{
    if (used_ > 0 && error_ == 0 && !output_.write_at(start_, buffer_.get(), used_)) error_ = errno ? errno : EIO;
    start_ += static_cast<std::int64_t>(used_);
    used_ = 0;
}

void WriteHandle::put(const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        if (used_ == kBlock) drain();
        const std::size_t part = size < kBlock - used_ ? size : kBlock - used_;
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
    drain();
    start_ = offset;
}

bool WriteHandle::flush()
{
    drain();
    return error_ == 0;
}
