#include "database/text_start.h"

#include <cstring>

namespace {

// The blanks that may stand around the numbers of the first line; %d
// passes over them as over a line end.
bool is_blank(unsigned c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool is_digit(unsigned c)
{
    return c >= '0' && c <= '9';
}

// The characters of the first line, each read by at(k) (or a value above
// 127 for one that is no ASCII), count of them.
template <typename At>
bool number_line(At at, std::size_t count)
{
    std::size_t k = 0, numbers = 0;
    for (;;) {
        while (k < count && is_blank(at(k))) ++k;
        if (k < count && (at(k) == '+' || at(k) == '-')) ++k;
        const std::size_t digits = k;
        while (k < count && is_digit(at(k))) ++k;
        if (k == digits) break;
        ++numbers;
        if (k < count && !is_blank(at(k)) && at(k) != '\r' && at(k) != '\n') return false;
    }
    return numbers > 0 && k < count && (at(k) == '\r' || at(k) == '\n');
}

}  // namespace

ByteOrderMark byte_order_mark(const unsigned char* bytes, std::size_t size)
{
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) return ByteOrderMark::utf8;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return ByteOrderMark::utf16le;
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return ByteOrderMark::utf16be;
    return ByteOrderMark::none;
}

std::size_t mark_size(ByteOrderMark mark)
{
    switch (mark) {
    case ByteOrderMark::none: return 0;
    case ByteOrderMark::utf8: return 3;
    case ByteOrderMark::utf16le:
    case ByteOrderMark::utf16be: return 2;
    }
    return 0;
}

bool begins_as_database_text(const unsigned char* bytes, std::size_t size)
{
    const ByteOrderMark mark = byte_order_mark(bytes, size);
    const unsigned char* from = bytes + mark_size(mark);
    const std::size_t left = size - mark_size(mark);
    if (mark != ByteOrderMark::utf16le && mark != ByteOrderMark::utf16be)
        return number_line([from](std::size_t k) { return unsigned{from[k]}; }, left);
    const bool little = mark == ByteOrderMark::utf16le;
    return number_line(
        [from, little](std::size_t k) {
            const unsigned low = from[2 * k + (little ? 0 : 1)], high = from[2 * k + (little ? 1 : 0)];
            return high == 0 ? low : 0x100u;
        },
        left / 2);
}
