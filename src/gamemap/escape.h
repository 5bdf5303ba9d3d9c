#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class OutputSink;

// Bytes from a game image or a file name, made safe for the formats gamemap
// writes. Valid UTF-8 passes through; any other byte of 128 or more is
// taken as Latin-1, the 8-bit character set of these games.

// A JSON string with its quotes.
std::string json_string(std::string_view bytes);
// The same without the quotes.
std::string json_text(std::string_view bytes);
// The same for a name in a line of text, which shows a name as typed: a
// backslash that separates folders (Windows) is not doubled.
std::string line_text(std::string_view bytes);

// The name of a member of an archive: the archive's name as typed and the
// member's path inside it, apart by a NUL (which no name typed can hold).
// A line of text shows it as "ARCHIVE: MEMBER", a DOT label too, and JSON
// as "file" and "member".
constexpr char kMemberSeparator = '\0';
std::string member_name(const std::string& archive, const std::string& member);

// The name in a message: a member's as "ARCHIVE: MEMBER", unescaped.
std::string message_name(const std::string& name);

// "file": NAME, or for a member "file": ARCHIVE, "member": PATH.
std::string json_file(std::string_view name, const char* between = ", ");

// A member of a JSON object: the key as a string, then the value as given.
std::string json_member(const char* key, const std::string& value);
std::string json_member(const char* key, std::int64_t value);

// The inside of a DOT double-quoted string: quotes and backslashes escaped,
// control characters as blanks.
std::string dot_text(std::string_view bytes);

// A DOT label: as dot_text, and made fit for the SVG that Graphviz draws
// from it, which reads entities in labels: '&' as "&amp;", and U+FFFE and
// U+FFFF, which XML cannot hold, as U+FFFD.
std::string dot_label(std::string_view bytes);

// A JSON string written to out as its bytes come, in parts of any size: a
// text of any length is never held whole, and a UTF-8 letter split between
// two parts is read as one.
class JsonStringWriter {
public:
    explicit JsonStringWriter(OutputSink& out);
    void add(std::string_view bytes);
    void finish();

private:
    static constexpr std::size_t kPart = 64 * 1024;
    void write(bool last);

    OutputSink& out_;
    std::string pending_;
};

// How many bytes the character at bytes[i] takes as these readers see it: a
// valid UTF-8 sequence, else one Latin-1 byte.
std::size_t character_length(std::string_view bytes, std::size_t i);
