/*
 * Keeps a built image in a string; a write replaces bytes already there and never shortens it.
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
