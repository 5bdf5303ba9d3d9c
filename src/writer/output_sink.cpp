#include "writer/output_sink.h"

#include <cerrno>

#include <cstring>

namespace {
// Large enough that writing the text of a big game costs few system calls,
// and below the size at which the allocator maps memory of its own.
constexpr std::size_t kBufferSize = 64 * 1024;
}

OutputSink::OutputSink(os::File file, bool owns_file) : file_(file), owns_file_(owns_file) {}

OutputSink::OutputSink(std::string& memory) : memory_(&memory) {}

OutputSink::OutputSink(BlockConsumer& consumer) : consumer_(&consumer) {}

OutputSink::~OutputSink()
{
    close();
}

std::unique_ptr<OutputSink> OutputSink::create_file(const std::string& path)
{
    const os::File file = os::create_for_writing(path);
    if (file == os::kNoFile) return nullptr;
    return std::make_unique<OutputSink>(file, true);
}

void OutputSink::write(const char* data, std::size_t size)
{
    while (size > 0) {
        if (used_ == capacity_) make_room();
        std::size_t part = capacity_ - used_;
        if (part > size) part = size;
        std::memcpy(buffer_.get() + used_, data, part);
        used_ += part;
        data += part;
        size -= part;
    }
}

char* OutputSink::room(std::size_t& size)
{
    if (used_ == capacity_) make_room();
    size = capacity_ - used_;
    return buffer_.get() + used_;
}

// The buffer comes with the first write, so that a stream the run never
// writes to (standard error, mostly) costs nothing.
void OutputSink::make_room()
{
    if (buffer_) {
        drain();
        return;
    }
    buffer_.reset(new char[kBufferSize]);
    capacity_ = kBufferSize;
}

void OutputSink::drain()
{
    const char* data = buffer_.get();
    std::size_t left = used_;
    used_ = 0;
    if (left > 0) ++blocks_;
    if (failed_ || closed_) return;
    if (memory_) {
        memory_->append(data, left);
        return;
    }
    if (consumer_) {
        if (left > 0 && !consumer_->consume(data, left)) failed_ = true;
        return;
    }
    if (left > 0 && !os::write_text(file_, data, left)) {
        failed_ = true;
        error_ = errno;
    }
}

bool OutputSink::flush()
{
    drain();
    return !failed_;
}

bool OutputSink::close()
{
    if (closed_) return !failed_;
    drain();
    closed_ = true;
    if (owns_file_ && file_ != os::kNoFile && !os::close(file_) && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}
