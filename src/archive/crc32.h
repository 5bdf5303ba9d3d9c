#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of zip and gzip (the polynomial 0xEDB88320, reflected),
// carried on over pieces: crc = crc32_update(crc, piece, size), from 0.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size);
