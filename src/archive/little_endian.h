#pragma once

#include <cstdint>

// The little-endian fields of zip's and gzip's headers.
inline std::uint32_t field16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}
inline std::uint32_t field32(const unsigned char* p)
{
    return field16(p) | field16(p + 2) << 16;
}
inline std::uint64_t field64(const unsigned char* p)
{
    return field32(p) | static_cast<std::uint64_t>(field32(p + 4)) << 32;
}
