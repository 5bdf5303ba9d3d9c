#include "archive/crc32.h"

// The page links no zlib: its CRC-32 is the reader's own.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    return crc32_by_tables(crc, data, size);
}
