/*
 * Packs an action record as its leading word, a byte with two counts, and the two groups without
 * their trailing zeros.
 */
#include "builder/packing.h"

namespace {

constexpr int kFirstGroup = 5;
constexpr int kSecondGroup = 2;

// The words of the group up to its last that is not 0.
int used_words(const ActionValues& values, int first, int size)
{
    // A zero before a later non-zero word still counts: 7, 0, 9, 0, 0 gives 3.
    int used = size;
    while (used > 0 && values[static_cast<std::size_t>(first + used - 1)] == 0) --used;
    return used;
}

}  // namespace

std::size_t pack_action(const ActionValues& values, unsigned char (&bytes)[kLongestPacked])
{
    const int first = used_words(values, 1, kFirstGroup);
    const int second = used_words(values, 1 + kFirstGroup, kSecondGroup);
    std::size_t size = 0;
    const auto word = [&](std::uint16_t value) {
        bytes[size++] = static_cast<unsigned char>(value & 0xFF);
        bytes[size++] = static_cast<unsigned char>(value >> 8);
    };
    word(values[0]);
    // The low five bits hold the first count, the bits above them the second: 3 and 1 give 35, and
    // a record of 11 bytes.
    bytes[size++] = static_cast<unsigned char>(first | second << 5);
    for (int k = 0; k < first; ++k) word(values[static_cast<std::size_t>(1 + k)]);
    for (int k = 0; k < second; ++k) word(values[static_cast<std::size_t>(1 + kFirstGroup + k)]);
    return size;
}
