/*
 * Skipping and reading a text share one loop, which peeks at buffered bytes, scans them for the
 * zero and advances, so a text may span several blocks.
 */
#include "image/text_string.h"

#include <algorithm>
#include <cstring>

#include "image/read_handle.h"

std::size_t before_zero(const unsigned char* block, std::size_t available)
{
    const void* zero = std::memchr(block, 0, available);
    return zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - block) : available;
}

bool skip_text(ReadHandle& handle)
{
    std::string none;
    return read_text_head(handle, 0, none);
}

bool read_text_head(ReadHandle& handle, std::size_t limit, std::string& head)
{
    head.clear();
    for (;;) {
        std::size_t available;
        const unsigned char* block = handle.peek(available);
        if (available == 0) return false;
        const std::size_t length = before_zero(block, available);
        // Beyond limit the scan goes on but keeps nothing: with limit 5, blocks of 4 and 3 text
        // bytes add 4, then 1.
        if (head.size() < limit)
            head.append(reinterpret_cast<const char*>(block), std::min(length, limit - head.size()));
        if (length < available) {
            // The extra one steps over the zero, leaving the handle at the byte after the text.
            handle.advance(length + 1);
            return true;
        }
        handle.advance(available);
    }
}
