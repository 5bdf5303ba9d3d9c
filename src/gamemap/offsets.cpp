/*
 * Formats offsets, counts and image names as text, with no state kept between calls.
 */
#include "gamemap/offsets.h"

#include <cinttypes>
#include <cstdio>

std::string hex_offset(std::int64_t offset)
{
    char text[24];
    // The cast matches PRIX64, so a negative offset prints as two's complement; 18 characters at
    // most, plus the terminator.
    std::snprintf(text, sizeof text, "0x%" PRIX64, static_cast<std::uint64_t>(offset));
    return text;
}

std::string offset_text(std::int64_t offset)
{
    return std::to_string(offset) + " (" + hex_offset(offset) + ")";
}

std::string byte_count(std::int64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string image_name(std::string_view file_name, std::int64_t offset)
{
    std::string name(file_name);
    if (offset != 0) name += "@" + std::to_string(offset);
    return name;
}
