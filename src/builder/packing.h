#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The eight values of an action record: the leading word, five first-group
// words and two second-group words.
using ActionValues = std::array<std::uint16_t, 8>;

// The bytes of engine 2's packed action at its shortest: each group's count
// covers its words up to the last that is not 0. 3 to 17 bytes.
constexpr std::size_t kLongestPacked = 17;
std::size_t pack_action(const ActionValues& values, unsigned char (&bytes)[kLongestPacked]);
