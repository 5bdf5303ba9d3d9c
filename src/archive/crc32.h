#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of zip and gzip (the polynomial 0xEDB88320, reflected),
// carried on over pieces: crc = crc32_update(crc, piece, size), from 0.
// The build's: zlib's in the programs (crc32_zlib.cpp), the tables below in
// the page (crc32_tables.cpp).
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size);
// The same by the reader's own tables, eight bytes a step.
std::uint32_t crc32_by_tables(std::uint32_t crc, const unsigned char* data, std::size_t size);
