/*
 * Adds up terminal columns by decoding each UTF-8 character and looking its code point up in a
 * sorted table of wide ranges. The decoder relies on valid input and does not check it.
 */
#include "gamemap/display_width.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
    char32_t first, last;
};

// The East Asian wide and fullwidth blocks, in order: Hangul Jamo, the CJK
// symbols, kana and ideographs, Yi, Hangul syllables, the compatibility
// and fullwidth forms, the wide emoji, and the ideographs of planes 2 and 3.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The binary search needs the ranges in ascending order and apart from one another. It finds the
// first range that starts after the point, so only the one before can hold it: for 0x303F that is
// 0x2E80 to 0x303E, which ends too early, so the point is narrow. A point below 0x1100 has no
// range before it.
bool is_wide(char32_t point)
{
    const Range* after = std::upper_bound(std::begin(kWide), std::end(kWide), point,
                                          [](char32_t p, const Range& range) { return p < range.first; });
    return after != std::begin(kWide) && point <= std::prev(after)->last;
}

}  // namespace

std::size_t display_width(std::string_view utf8)
{
    std::size_t columns = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
        // E3 81 82 gives 3, then 0xC1, then 0x3042, which is wide and adds 2.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        // The second test keeps a sequence cut by the end of the text from reading past it.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        columns += is_wide(point) ? 2 : 1;
        i += length;
    }
    return columns;
}
