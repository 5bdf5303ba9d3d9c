#include "image/read_handle.h"

#include <cerrno>
#include <limits>

#include "image/input_file.h"

namespace {
// Blocks start at multiples of their size, so that the reads around one spot
// of a small image (the marker, then the header before it) share one block.
// The build sets the size: for the programs 64 KiB, below the size at which
// the allocator maps memory of its own, which costs two system calls for
// every handle; for the page more, since each of its reads is a call through
// the worker's file system.
constexpr std::int64_t kBlockSize = GAMECONV_READ_BLOCK;
}

ReadHandle::ReadHandle() : buffer_(new unsigned char[kBlockSize]), block_(buffer_.get()) {}

ReadHandle::~ReadHandle()
{
    close();
}

bool ReadHandle::open(const std::string& name)
{
    close();
    // A FIFO opens without waiting for a writer.
    const os::File file = os::open_for_reading(name);
    if (file == os::kNoFile) return false;
    os::FileInfo info;
    const bool sized = os::describe(file, info) && info.regular;
    start(file, true, sized ? info.size : std::numeric_limits<std::int64_t>::max());
    return true;
}

void ReadHandle::open(const InputFile& input)
{
    close();
    start(input.file(), false, input.regular() ? input.size() : std::numeric_limits<std::int64_t>::max());
    input_ = &input;
}

void ReadHandle::start(os::File file, bool owned, std::int64_t size)
{
    file_ = file;
    input_ = nullptr;
    owned_ = owned;
    size_ = size;
    origin_ = pos_ = block_start_ = block_end_ = 0;
    block_ = buffer_.get();
    read_error_ = 0;
    met_end_ = false;
}

void ReadHandle::close()
{
    if (file_ != os::kNoFile && owned_) os::close(file_);
    file_ = os::kNoFile;
    input_ = nullptr;
    owned_ = false;
}

void ReadHandle::set_origin(std::int64_t origin)
{
    origin_ = origin < 0 ? 0 : origin;
    pos_ = origin_;
    met_end_ = false;
}

bool ReadHandle::seek(std::int64_t offset)
{
    if (offset < 0) return false;
    // Far beyond the end of any file: kept there rather than wrapped around.
    pos_ = offset > std::numeric_limits<std::int64_t>::max() - origin_ ? std::numeric_limits<std::int64_t>::max()
                                                                         : origin_ + offset;
    met_end_ = false;
    return true;
}

// fill() at the end: false, and the end noted unless a read failed, since
// a handle that failed only reads as if its file ended there.
bool ReadHandle::at_end()
{
    if (read_error_ == 0) met_end_ = true;
    return false;
}

int ReadHandle::read_byte_slow()
{
    if (!fill()) return -1;
    return block_[pos_++ - block_start_];
}

const unsigned char* ReadHandle::peek(std::size_t& count)
{
    if (!(pos_ >= block_start_ && pos_ < block_end_) && !fill()) {
        count = 0;
        return block_;
    }
    count = static_cast<std::size_t>(block_end_ - pos_);
    return block_ + (pos_ - block_start_);
}

// Reads the block that holds the current position; false at the end or
// when the read fails.
bool ReadHandle::fill()
{
    if ((file_ == os::kNoFile && !input_) || pos_ >= size_) return at_end();
    const std::int64_t start = pos_ - pos_ % kBlockSize;
    const std::int64_t got =
        input_ ? input_->read_at(buffer_.get(), kBlockSize, start) : os::read_at(file_, buffer_.get(), kBlockSize, start);
    if (got < 0 && read_error_ == 0) read_error_ = errno;
    // The buffer holds what this read gave, however short, and nothing of
    // the block it held before: the block says so even when the read ends
    // before the position.
    block_ = buffer_.get();
    block_start_ = start;
    block_end_ = start + (got > 0 ? got : 0);
    if (got <= pos_ - start) {
        // A file that ends here (or cannot be read on from here) ends here
        // for every later read too: no system call per byte beyond the end.
        size_ = got > 0 ? start + got : pos_;
        return at_end();
    }
    return true;
}

void ReadHandle::view(const unsigned char* data, std::int64_t start, std::size_t size)
{
    block_ = data;
    block_start_ = start;
    block_end_ = start + static_cast<std::int64_t>(size);
}
