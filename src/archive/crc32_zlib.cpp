#include "archive/crc32.h"

#include <zlib.h>

#include <climits>

// zlib's CRC-32, which the programs link for the inflating already: it
// goes through several words at once, twice as fast as the tables of the
// page's.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    uLong c = crc;
    while (size > 0) {
        const uInt part = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
        c = ::crc32(c, data, part);
        data += part;
        size -= part;
    }
    return static_cast<std::uint32_t>(c);
}
