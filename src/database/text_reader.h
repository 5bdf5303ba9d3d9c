#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/text_start.h"

class ByteSource;

// Reads a database text back, front to back in one pass, as interpreters
// read it: a number is what the C library's %d takes (blanks, tabs and line
// ends before it, an optional sign), a text is a double quote, every byte up
// to the next double quote and that quote. Line ends between the two are
// layout only, so numbers may stand several to a line or without blanks.
// The reader knows no engine; the header's counts say how many entries each
// block holds. It keeps no text but the first bytes of those its listener
// asks for, and stops at the first fault.

enum class TextBlock { header, actions, vocabulary, rooms, messages, items, comments };

// "header", "actions", "vocabulary", "rooms", "messages", "items", "comments"
const char* block_name(TextBlock block);

struct BlockRow {
    TextBlock block = TextBlock::header;
    std::int64_t first_line = 0;  // of its first number or text; 0 when it has none
    std::int64_t last_line = 0;   // where its last number or text ends
    std::int64_t entries = 0;     // as the counts ask; 0 for a count below 0
    std::int64_t read = 0;        // entries read whole
    bool whole = true;            // false for the block the fault stops
    bool damaged = false;         // it holds a value outside its field's range
};

// A text of the database text: the offset of its first byte (after the
// opening quote) and its first bytes as they read.
struct TextHead {
    std::int64_t start = 0;
    std::string head;
};

// What a fault probably means and what to do, at the line it concerns, as
// a compiler's note follows its error.
struct TextNote {
    std::int64_t line = 0;
    std::string message;  // "R, on line 5, is 4, for 5 rooms (0 to 4), but ..."
};

struct TextFault {
    std::int64_t line = 0;
    std::string message;  // "expected a number in the room block (room 3 of 12, exit 5)"
    std::vector<TextNote> notes;
};

// A value that an image holds, but that makes it a game no engine would run
// (image/room_values.h): an exit or an item location beyond the last room.
struct TextWarning {
    std::int64_t line = 0;
    TextBlock block = TextBlock::rooms;
    std::string message;  // "exit 1 of room 3 leads to room 7, beyond the last room (4)"
};

// A value that reads but lies outside the range of its field, as a
// conversion writes where it read past the end of its image.
struct TextDamage {
    std::int64_t line = 0;
    TextBlock block = TextBlock::header;
    std::string message;  // "exit 3 of room 9 is -1, outside 0 to 255; ..."
};

constexpr int kHeaderEntries = 12;
constexpr int kShownTrailing = 8;  // numbers after the comment block shown
constexpr int kShownWarnings = 100;  // warnings kept with their words; the rest counted

struct DatabaseText {
    // Every line end read as CR LF: the first one is, within the first 4 KiB.
    bool crlf = false;
    // Every CR a line end: the first 4 KiB hold a CR and no LF.
    bool cr = false;
    // The mark read past at the start; a text in UTF-16 is not read.
    ByteOrderMark mark = ByteOrderMark::none;
    std::array<std::int64_t, kHeaderEntries> header{};
    bool has_counts = false;  // the header block read whole
    std::int64_t I = 0, A = 0, W = 0, R = 0, L = 0, M = 0;
    std::vector<BlockRow> blocks;  // in file order, as far as the reading got
    // Numbers after the comment block, which other tools write there.
    std::int64_t trailing = 0;
    std::int64_t trailing_first_line = 0, trailing_last_line = 0;
    std::vector<std::int64_t> trailing_values;  // the first kShownTrailing
    TextFault fault;     // message empty when the text reads whole
    TextDamage damage;   // the first value out of its range; message empty when none
    std::vector<TextWarning> warnings;  // the first kShownWarnings, in file order
    std::int64_t warning_count = 0;     // all of them
    std::int64_t lines = 0;  // the lines of the file

    // Every block read, whatever its values.
    bool read_whole() const { return fault.message.empty(); }
    // Read, and every value within its field's range.
    bool whole() const { return read_whole() && damage.message.empty(); }
    const BlockRow* row(TextBlock block) const;
};

// Told of the rooms and items as they are read whole, in order.
class TextListener {
public:
    virtual ~TextListener() = default;
    virtual void room(std::int64_t number, const std::array<std::int64_t, 6>& exits, TextHead&& text) = 0;
    virtual void item(std::int64_t number, TextHead&& text, std::int64_t location) = 0;

    // A listener that builds from the whole text (an image writer) is also
    // told of every number of the blocks before the comments, with its line,
    // and of every text whole: its beginning with its line, its bytes a
    // piece at a time, in LF form as the heads are, then its end with the
    // line it began on.
    virtual bool takes_everything() const { return false; }
    virtual void number(TextBlock, std::int64_t /*value*/, std::int64_t /*line*/) {}
    virtual void text_begin(TextBlock, std::int64_t /*first_line*/) {}
    virtual void text_piece(const char* /*bytes*/, std::size_t /*size*/) {}
    virtual void text_end(TextBlock, std::int64_t /*first_line*/) {}
};

// listener may be null; head_bytes is how much of each room and item text it
// is handed. A file of CR LF line ends hands its texts over in LF form.
DatabaseText read_database_text(ByteSource& source, TextListener* listener = nullptr, std::size_t head_bytes = 0);
