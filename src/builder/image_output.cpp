/*
 * Holds a built image in memory for a writer that fills its tables out of order, so a later write
 * may land before an earlier one.
 */
#include "builder/image_output.h"

#include <cstring>

bool MemoryImageOutput::write_at(std::int64_t offset, const unsigned char* data, std::size_t size)
{
    const std::size_t at = static_cast<std::size_t>(offset);
    if (bytes_.size() < at + size) bytes_.resize(at + size, '\0');
    if (size > 0) std::memcpy(&bytes_[at], data, size);
    return true;
}

std::int64_t MemoryImageOutput::read_at(std::int64_t offset, unsigned char* data, std::size_t size)
{
    const std::size_t at = static_cast<std::size_t>(offset);
    if (at >= bytes_.size()) return 0;
    // A read across the end is cut: 10 bytes asked for at 95 of 100 give 5.
    const std::size_t count = size < bytes_.size() - at ? size : bytes_.size() - at;
    std::memcpy(data, &bytes_[at], count);
    return static_cast<std::int64_t>(count);
}
