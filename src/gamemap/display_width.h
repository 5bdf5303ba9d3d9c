#pragma once

#include <cstddef>
#include <string_view>

// How many columns of a terminal a text of valid UTF-8 takes: two for an
// East Asian wide or fullwidth character, one for any other. No locale is
// asked; the ranges are the wide blocks of Unicode.
std::size_t display_width(std::string_view utf8);
