/*
 * Turns raw bytes into UTF-8 text escaped for JSON, lines of text or DOT. The shared loop as_utf8
 * sorts the input into ASCII, valid sequences and stray bytes; each format supplies its own
 * treatment of ASCII, and dot_label and the streaming writer reach the loop directly. Names of
 * archive members carry a NUL between their two parts, which has to be split off before escaping,
 * since the escapes would turn it into something else. JsonStringWriter keeps back an unfinished
 * sequence between its parts.
 */
#include "gamemap/escape.h"

#include <algorithm>
#include <cstdio>

#include "platform/os.h"
#include "writer/output_sink.h"

namespace {

// The length of the valid UTF-8 sequence at bytes[i], or 0.
std::size_t utf8_length(std::string_view bytes, std::size_t i)
{
    // Read as unsigned, since a plain char may be negative from 0x80 on. The caller must keep i
    // below the size.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned value = 0;
    // C0 and C1 could only begin overlong forms, and F5 and above only values past 0x10FFFF, so
    // neither is taken as a lead.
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
    // The minimum rejects overlong forms, such as E0 80 80 with its value of 0; the last test
    // rejects surrogates, such as ED A0 80, which is 0xD800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// Whether the bytes from i on may be the start of a UTF-8 sequence that the
// next part of a text completes.
bool may_continue(std::string_view bytes, std::size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    // A byte that is no lead has length 0 and ends here, as does a sequence that is all there and
    // was already found invalid. E3 81 at the end goes on: it needs three bytes and 81 fits.
    if (i + length <= bytes.size()) return false;
    for (std::size_t k = i + 1; k < bytes.size(); ++k)
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return false;
    return true;
}

// Calls plain(c) for each ASCII byte and appends everything else as UTF-8,
// a sequence through sequence(text, bytes). Unless last, stops before a
// sequence that the end of bytes may cut; returns how many bytes it took.
template <typename Plain, typename Sequence>
std::size_t as_utf8(std::string_view bytes, std::string& text, bool last, Plain plain, Sequence sequence)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            plain(text, static_cast<char>(c));
            ++i;
        } else if (std::size_t length = utf8_length(bytes, i)) {
            sequence(text, bytes.substr(i, length));
            i += length;
        } else if (!last && may_continue(bytes, i)) {
            break;
        } else {
            // The Latin-1 byte becomes two bytes, E9 turning into C3 A9. Only this one byte is
            // taken, so the next is judged afresh.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return i;
}

template <typename Plain>
std::string as_utf8(std::string_view bytes, Plain plain)
{
    std::string text;
    text.reserve(bytes.size() + 2);
    // With last true the whole input is taken, so the count returned is not needed.
    as_utf8(bytes, text, true, plain, [](std::string& out, std::string_view sequence) { out.append(sequence); });
    return text;
}

void json_plain(std::string& text, char c)
{
    if (c == '"' || c == '\\') {
        text += '\\';
        text += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        char escaped[8];
        // The escape takes six characters and a NUL, which fit in the eight. Only ASCII comes
        // here, so c is not negative.
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
        text += escaped;
    } else {
        text += c;
    }
}

// In a line of text a backslash that separates folders (Windows) stays as
// typed; everything else as in JSON.
void line_plain(std::string& text, char c)
{
    if (c == '\\' && os::is_folder_separator(c))
        text += c;
    else
        json_plain(text, c);
}

// A line break becomes a blank like other control characters, which keeps the quoted string on one
// line. The backslash is doubled because Graphviz reads escapes such as \n in labels.
void dot_plain(std::string& text, char c)
{
    if (c == '"' || c == '\\') text += '\\';
    text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
}

}  // namespace

std::string json_string(std::string_view bytes)
{
    return '"' + json_text(bytes) + '"';
}

std::string json_text(std::string_view bytes)
{
    return as_utf8(bytes, json_plain);
}

namespace {

// A member's name shown in its two parts, each escaped on its own.
template <typename Escape>
std::string in_parts(std::string_view bytes, Escape escape)
{
    // The first NUL divides the name; a later one stays in the member's part and is escaped there.
    const std::size_t separator = bytes.find(kMemberSeparator);
    if (separator == std::string_view::npos) return escape(bytes);
    return escape(bytes.substr(0, separator)) + ": " + escape(bytes.substr(separator + 1));
}

}  // namespace

std::string member_name(const std::string& archive, const std::string& member)
{
    // The NUL is an ordinary character of the string, so the result must be handled by its size:
    // c_str() read as a C string ends after the archive's name.
    return archive + kMemberSeparator + member;
}

std::string message_name(const std::string& name)
{
    const std::size_t separator = name.find(kMemberSeparator);
    if (separator == std::string::npos) return name;
    // The result of a split at the only NUL holds none, so passing it through here or line_text
    // again does not split it twice.
    return name.substr(0, separator) + ": " + name.substr(separator + 1);
}

std::string json_file(std::string_view name, const char* between)
{
    const std::size_t separator = name.find(kMemberSeparator);
    if (separator == std::string_view::npos) return json_member("file", json_string(name));
    return json_member("file", json_string(name.substr(0, separator))) + between +
           json_member("member", json_string(name.substr(separator + 1)));
}

std::string line_text(std::string_view bytes)
{
    return in_parts(bytes, [](std::string_view part) { return as_utf8(part, line_plain); });
}

// The value goes in unescaped, so a text must have been through json_string first; the overload
// for numbers writes bare digits.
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
    // At least 1, so that a loop stepping by this length moves on at a stray byte too.
    return std::max<std::size_t>(utf8_length(bytes, i), 1);
}

std::string dot_text(std::string_view bytes)
{
    return in_parts(bytes, [](std::string_view part) { return as_utf8(part, dot_plain); });
}

std::string dot_label(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + 2);
    as_utf8(
        bytes, text, true,
        [](std::string& out, char c) {
            if (c == '&')
                out += "&amp;";
            else
                dot_plain(out, c);
        },
        [](std::string& out, std::string_view sequence) {
            // U+FFFE and U+FFFF, which XML cannot hold, as U+FFFD.
            if (sequence == "\xef\xbf\xbe" || sequence == "\xef\xbf\xbf")
                out += "\xef\xbf\xbd";
            else
                out.append(sequence);
        });
    return text;
}

JsonStringWriter::JsonStringWriter(OutputSink& out) : out_(out)
{
    // The opening quote goes out at once, so the writer is made just where the string belongs, and
    // finish is called once to close it.
    out_.write("\"");
}

void JsonStringWriter::add(std::string_view bytes)
{
    pending_.append(bytes);
    // Small parts are gathered until 64 KiB are pending, rather than written one by one.
    if (pending_.size() >= kPart) write(false);
}

void JsonStringWriter::finish()
{
    // Nothing more can complete a sequence now, so a cut one is written as Latin-1: a lone C3
    // becomes C3 83.
    write(true);
    out_.write("\"");
}

void JsonStringWriter::write(bool last)
{
    std::string text;
    const std::size_t taken = as_utf8(pending_, text, last, json_plain,
                                      [](std::string& out, std::string_view sequence) { out.append(sequence); });
    // Up to three bytes of a cut sequence stay for the next part: C3 waits here until A9 follows
    // and the two are read as one letter.
    pending_.erase(0, taken);
    out_.write(text);
}
