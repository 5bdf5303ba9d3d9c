#include "gamemap/escape.h"

#include <algorithm>
#include <cstdio>

#include "platform/os.h"

namespace {

// The length of the valid UTF-8 sequence at bytes[i], or 0.
std::size_t utf8_length(std::string_view bytes, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, value = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// Calls plain(c) for each ASCII byte and appends everything else as UTF-8.
template <typename Plain>
std::string as_utf8(std::string_view bytes, Plain plain)
{
    std::string text;
    text.reserve(bytes.size() + 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            plain(text, static_cast<char>(c));
            ++i;
        } else if (std::size_t length = utf8_length(bytes, i)) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return text;
}

// The bytes as UTF-8 with quotes, backslashes and control characters
// escaped as in JSON; with keep_separators, a backslash that separates
// folders (Windows) stays as typed.
std::string escaped_text(std::string_view bytes, bool keep_separators)
{
    return as_utf8(bytes,
                   [keep_separators](std::string& text, char c) {
                       if (c == '\\' && keep_separators && os::is_folder_separator(c)) {
                           text += c;
                       } else if (c == '"' || c == '\\') {
                           text += '\\';
                           text += c;
                       } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                           char escaped[8];
                           std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                           text += escaped;
                       } else {
                           text += c;
                       }
                   });
}

}  // namespace

std::string json_string(std::string_view bytes)
{
    return '"' + json_text(bytes) + '"';
}

std::string json_text(std::string_view bytes)
{
    return escaped_text(bytes, false);
}

std::string line_text(std::string_view bytes)
{
    return escaped_text(bytes, true);
}

std::string json_member(const char* key, const std::string& value)
{
    return json_string(key) + ": " + value;
}

std::string json_member(const char* key, std::int64_t value)
{
    return json_member(key, std::to_string(value));
}

std::size_t character_length(std::string_view bytes, std::size_t i)
{
    return std::max<std::size_t>(utf8_length(bytes, i), 1);
}

std::string dot_text(std::string_view bytes)
{
    return as_utf8(bytes, [](std::string& text, char c) {
        if (c == '"' || c == '\\') text += '\\';
        text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    });
}
