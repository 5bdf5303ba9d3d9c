// libFuzzer target: the fuzzer's bytes are a database text (its seeds are
// the texts that gameconv makes of the corpus), read by the reader alone,
// and every reading is checked:
//   - the same bytes handed over in blocks of other sizes (one byte, a few,
//     a few thousand) read the same: rows, fault, rooms, items, heads;
//   - each row's lines lie in the file, in order, and no block reads more
//     entries than it has; a whole text has all seven blocks whole, a
//     broken one stops in its last row or after it, at a line of the file;
//   - each head is the start of its text as it stands at its offset, in LF
//     form where the file's line ends are CR LF, and no longer than asked;
//   - an LF text laid out again, every run of blanks and line ends between
//     its numbers and texts a line end, reads the same entries and texts.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/byte_source.h"
#include "database/text_reader.h"
#include "stream_check.h"

namespace {

constexpr std::size_t kHead = 40;

// Hands the bytes over in blocks of the given size.
class SlicedSource : public ByteSource {
public:
    SlicedSource(const std::uint8_t* data, std::size_t size, std::size_t slice)
        : data_(data), size_(size), slice_(slice)
    {
    }
    const unsigned char* next(std::size_t& count) override
    {
        count = std::min(slice_, size_ - at_);
        const unsigned char* block = data_ + at_;
        at_ += count;
        return block;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, slice_, at_ = 0;
};

struct Entry {
    std::int64_t number;
    std::array<std::int64_t, 6> exits;
    TextHead text;
    std::int64_t location;
    bool operator==(const Entry& other) const
    {
        return number == other.number && exits == other.exits && text.start == other.text.start &&
               text.head == other.text.head && location == other.location;
    }
};

class Collector : public TextListener {
public:
    void room(std::int64_t number, const std::array<std::int64_t, 6>& exits, TextHead&& text) override
    {
        rooms.push_back({number, exits, std::move(text), 0});
    }
    void item(std::int64_t number, TextHead&& text, std::int64_t location) override
    {
        items.push_back({number, {}, std::move(text), location});
    }
    std::vector<Entry> rooms, items;
};

struct Reading {
    DatabaseText text;
    Collector collected;
};

Reading read(const std::uint8_t* data, std::size_t size, std::size_t slice)
{
    SlicedSource source(data, size, slice);
    Reading reading;
    reading.text = read_database_text(source, &reading.collected, kHead);
    return reading;
}

bool same_rows(const DatabaseText& a, const DatabaseText& b, bool lines)
{
    if (a.blocks.size() != b.blocks.size()) return false;
    for (std::size_t k = 0; k < a.blocks.size(); ++k) {
        const BlockRow &x = a.blocks[k], &y = b.blocks[k];
        if (x.block != y.block || x.entries != y.entries || x.read != y.read || x.whole != y.whole ||
            x.damaged != y.damaged)
            return false;
        if (lines && (x.first_line != y.first_line || x.last_line != y.last_line)) return false;
    }
    return a.header == b.header && a.trailing == b.trailing && a.trailing_values == b.trailing_values &&
           a.whole() == b.whole();
}

// The warnings and the fault's notes, which the reader finds as it reads
// and, for the notes, reads on for.
bool same_notes(const DatabaseText& a, const DatabaseText& b)
{
    if (a.warning_count != b.warning_count || a.warnings.size() != b.warnings.size() ||
        a.fault.notes.size() != b.fault.notes.size())
        return false;
    for (std::size_t k = 0; k < a.warnings.size(); ++k)
        if (a.warnings[k].line != b.warnings[k].line || a.warnings[k].message != b.warnings[k].message) return false;
    for (std::size_t k = 0; k < a.fault.notes.size(); ++k)
        if (a.fault.notes[k].line != b.fault.notes[k].line || a.fault.notes[k].message != b.fault.notes[k].message)
            return false;
    return true;
}

bool same(const Reading& a, const Reading& b)
{
    return same_rows(a.text, b.text, true) && a.text.fault.line == b.text.fault.line &&
           a.text.fault.message == b.text.fault.message && a.text.crlf == b.text.crlf && a.text.cr == b.text.cr &&
           a.text.mark == b.text.mark && a.text.damage.line == b.text.damage.line &&
           a.text.damage.message == b.text.damage.message && same_notes(a.text, b.text) &&
           a.collected.rooms == b.collected.rooms && a.collected.items == b.collected.items;
}

// The text at start as it reads: up to its closing quote, CR LF as LF in a
// CR LF file, CR as LF in a CR file, at most kHead bytes.
std::string text_at(const std::uint8_t* data, std::size_t size, std::int64_t start, const DatabaseText& read)
{
    std::string text;
    for (std::size_t k = static_cast<std::size_t>(start); k < size && data[k] != '"' && text.size() < kHead; ++k) {
        if (read.crlf && data[k] == '\r' && k + 1 < size && data[k + 1] == '\n') continue;
        text += read.cr && data[k] == '\r' ? '\n' : static_cast<char>(data[k]);
    }
    return text;
}

void check_heads(const std::vector<Entry>& entries, const std::uint8_t* data, std::size_t size,
                 const DatabaseText& read)
{
    std::int64_t last = -1;
    for (const Entry& entry : entries) {
        if (entry.text.start <= last || entry.text.start > static_cast<std::int64_t>(size) ||
            entry.text.start < 1 || data[entry.text.start - 1] != '"')
            invariant_broken("a text that does not start after a quote");
        if (entry.text.head != text_at(data, size, entry.text.start, read))
            invariant_broken("a head", entry.text.head);
        last = entry.text.start;
    }
}

void check_rows(const DatabaseText& text, const Collector& collected, std::int64_t lines)
{
    std::int64_t last = 0;
    for (const BlockRow& row : text.blocks) {
        if (row.read < 0 || row.read > row.entries) invariant_broken("entries read", block_name(row.block));
        if ((row.first_line == 0) != (row.last_line == 0) || row.first_line > row.last_line ||
            (row.first_line != 0 && row.first_line < last) || row.last_line > lines)
            invariant_broken("the lines of a row", block_name(row.block));
        if (row.last_line) last = row.last_line;
        if (&row != &text.blocks.back() && !row.whole) invariant_broken("a broken row before the last");
    }
    if (text.whole() && (text.blocks.size() != 7 || !text.blocks.back().whole))
        invariant_broken("a whole text without its seven blocks");
    if (!text.read_whole() && (text.fault.line < 1 || text.fault.line > lines))
        invariant_broken("a fault outside the file", text.fault.message);
    if (!text.damage.message.empty() && (text.damage.line < 1 || text.damage.line > lines))
        invariant_broken("damage outside the file", text.damage.message);
    // Warnings in file order, the first ones kept, before any fault.
    if (text.warning_count < static_cast<std::int64_t>(text.warnings.size()) ||
        text.warnings.size() > static_cast<std::size_t>(kShownWarnings))
        invariant_broken("warnings counted");
    std::int64_t warned = 1;
    for (const TextWarning& warning : text.warnings) {
        if (warning.line < warned || warning.line > lines ||
            (!text.read_whole() && warning.line > text.fault.line))
            invariant_broken("a warning out of order or outside the file", warning.message);
        warned = warning.line;
    }
    for (const TextNote& note : text.fault.notes)
        if (note.line < 1 || note.line > lines) invariant_broken("a note outside the file", note.message);
    const BlockRow* rooms = text.row(TextBlock::rooms);
    const BlockRow* items = text.row(TextBlock::items);
    if (static_cast<std::int64_t>(collected.rooms.size()) != (rooms ? rooms->read : 0) ||
        static_cast<std::int64_t>(collected.items.size()) != (items ? items->read : 0))
        invariant_broken("rooms or items handed over that the rows do not count");
}

// Every run of blanks and line ends outside the texts as one line end.
std::string relaid(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    bool in_text = false;
    for (std::size_t k = 0; k < size;) {
        const char c = static_cast<char>(data[k]);
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        if (in_text || !space) {
            if (c == '"') in_text = !in_text;
            out += c;
            ++k;
            continue;
        }
        while (k < size && (data[k] == ' ' || data[k] == '\t' || data[k] == '\n' || data[k] == '\v' ||
                            data[k] == '\f' || data[k] == '\r'))
            ++k;
        out += '\n';
    }
    return out;
}

bool same_texts(const std::vector<Entry>& a, const std::vector<Entry>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].number != b[k].number || a[k].exits != b[k].exits || a[k].text.head != b[k].text.head ||
            a[k].location != b[k].location)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Reading whole = read(data, size, size ? size : 1);
    const std::int64_t lines = 1 + std::count(data, data + size, whole.text.cr ? '\r' : '\n');
    check_rows(whole.text, whole.collected, lines);
    check_heads(whole.collected.rooms, data, size, whole.text);
    check_heads(whole.collected.items, data, size, whole.text);
    for (std::size_t slice : {std::size_t{1}, std::size_t{3}, std::size_t{4093}})
        if (!same(read(data, size, slice), whole)) invariant_broken("a reading that depends on the blocks");
    if (!whole.text.crlf && !whole.text.cr && whole.text.fault.message.find("out of range") == std::string::npos) {
        const std::string again = relaid(data, size);
        const Reading other = read(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), 4096);
        // Laid out again the text may say no more and no less, but where
        // it broke it may now break at another line.
        if (!same_rows(other.text, whole.text, false) || !same_texts(other.collected.rooms, whole.collected.rooms) ||
            !same_texts(other.collected.items, whole.collected.items) ||
            other.text.fault.message != whole.text.fault.message)
            invariant_broken("a reading that depends on the layout");
    }
    return 0;
}
