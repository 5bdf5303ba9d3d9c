#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How gamemap names a place in a file and an image that lies inside one.

// "27 (0x1B)": an offset in decimal and in hex.
std::string offset_text(std::int64_t offset);
// "0x1B".
std::string hex_offset(std::int64_t offset);

// "1 byte", "2 bytes".
std::string byte_count(std::int64_t count);

// The name of the image that starts at offset of the file named: the name
// itself at 0, else "NAME@OFFSET", as --extract names the image's file.
std::string image_name(std::string_view file_name, std::int64_t offset);
