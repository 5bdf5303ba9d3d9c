#pragma once

#include <string>
#include <string_view>

// Bytes from a game image or a file name, made safe for the formats gamemap
// writes. Valid UTF-8 passes through; any other byte of 128 or more is
// taken as Latin-1, the 8-bit character set of these games.

// A JSON string with its quotes.
std::string json_string(std::string_view bytes);

// The inside of a DOT double-quoted string: quotes and backslashes escaped,
// control characters as blanks.
std::string dot_text(std::string_view bytes);
