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

// A line end: LF, CR LF or a lone CR, from k on; where it ends, or k when
// none stands there.
std::size_t line_end(const unsigned char* bytes, std::size_t size, std::size_t k)
{
    if (k < size && bytes[k] == '\n') return k + 1;
    if (k < size && bytes[k] == '\r') return k + 1 < size && bytes[k + 1] == '\n' ? k + 2 : k + 1;
    return k;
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

HeaderBlock header_block(const unsigned char* bytes, std::size_t size, bool at_end)
{
    const ByteOrderMark mark = byte_order_mark(bytes, size);
    if (mark == ByteOrderMark::utf16le || mark == ByteOrderMark::utf16be) return HeaderBlock::none;
    std::size_t k = mark_size(mark);
    // The end of the bytes is the end of the header block's reading: cut
    // short where it is the file's end and a digit has been read.
    bool digit_read = false;
    const auto ran_out = [&] { return at_end && digit_read ? HeaderBlock::cut : HeaderBlock::none; };
    const auto is_space = [](unsigned c) { return is_blank(c) || c == '\r' || c == '\n'; };
    constexpr long long kLargest = 2147483647LL;
    for (int number = 0; number < 12; ++number) {
        // The first number stands on the first line: a file that begins
        // with a blank line is no text, whatever follows.
        while (k < size && (number == 0 ? is_blank(bytes[k]) : is_space(bytes[k]))) ++k;
        if (k == size) return ran_out();
        bool negative = false;
        if (bytes[k] == '+' || bytes[k] == '-') negative = bytes[k++] == '-';
        if (k == size) return ran_out();
        if (!is_digit(bytes[k])) return HeaderBlock::none;
        long long magnitude = 0;
        for (; k < size && is_digit(bytes[k]); ++k)
            if (magnitude <= kLargest + 1) magnitude = magnitude * 10 + (bytes[k] - '0');
        digit_read = true;
        if (magnitude > kLargest + (negative ? 1 : 0)) return HeaderBlock::none;
        if (k == size) return ran_out();
        // The next number may follow at once with its sign, as %d reads it.
        if (!is_space(bytes[k]) && (number == 11 || (bytes[k] != '+' && bytes[k] != '-'))) return HeaderBlock::none;
    }
    // The rest of the twelfth number's line, then the header end line.
    for (int line = 0; line < 2; ++line) {
        while (k < size && is_blank(bytes[k])) ++k;
        const std::size_t after = line_end(bytes, size, k);
        if (after == k) return k == size ? ran_out() : HeaderBlock::none;
        k = after;
    }
    return HeaderBlock::whole;
}

bool text_bytes_only(const unsigned char* bytes, std::size_t size)
{
    for (std::size_t k = 0; k < size; ++k) {
        const unsigned c = bytes[k];
        if ((c < 0x20 && !is_blank(c) && c != '\r' && c != '\n') || c == 0x7F) return false;
    }
    return true;
}
