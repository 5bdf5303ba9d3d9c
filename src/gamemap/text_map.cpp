/*
 * Reads a database text through a ReadHandle in one forward pass and renders it as an aligned
 * table, as JSON, as a summary, or as room drawings and room JSON. read_text comes first: it
 * yields the DatabaseText the map writers take and can fill a RoomModel through a listener. The
 * model gets just the start and the head of a text, so write_text_room_json goes back to the
 * handle for the full bytes. Two findings stay apart throughout: a fault stops the reading, while
 * damage is a value out of range that need not stop it.
 */
#include "gamemap/text_map.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/byte_source.h"
#include "gamemap/escape.h"
#include "gamemap/offsets.h"
#include "gamemap/room_graph.h"
#include "gamemap/room_json.h"
#include "gamemap/room_model.h"
#include "gamemap/table_text.h"
#include "image/read_handle.h"
#include "writer/output_sink.h"

namespace {

// The handle's blocks as they are read, front to back.
class HandleSource : public ByteSource {
public:
    explicit HandleSource(ReadHandle& handle) : handle_(handle) {}

    // The handle has already moved past the block when it is returned, so the caller must be done
    // with the bytes before it asks for the next block.
    const unsigned char* next(std::size_t& count) override
    {
        const unsigned char* block = handle_.peek(count);
        handle_.advance(count);
        return block;
    }

private:
    // Borrowed, not owned: the handle has to outlive the source, and reading starts wherever the
    // handle stands.
    ReadHandle& handle_;
};

// Fills the room model as the rooms and items are read.
class RoomCollector : public TextListener {
public:
    explicit RoomCollector(RoomModel& model) : model_(model) {}

    // The room number is ignored, so the model depends on the rooms arriving in order. Of the
    // text, its start goes into the record and its head is passed beside it.
    void room(std::int64_t, const std::array<std::int64_t, 6>& exits, TextHead&& text) override
    {
        RoomRecord room;
        room.text.start = text.start;
        for (int d = 0; d < kDirections; ++d) room.exits[static_cast<std::size_t>(d)] = static_cast<int>(exits[d]);
        // Once the model is over its bound nothing more is added. The listener cannot stop the
        // reader, so the blocks are still read and checked to their end.
        if (!model_.over_bound) model_.add_room(room, text.head);
    }
    // The location is no part of the record: it goes to add_item on its own, as the room the item
    // lies in.
    void item(std::int64_t number, TextHead&& text, std::int64_t location) override
    {
        ItemRecord item;
        item.number = static_cast<int>(number);
        item.text.start = text.start;
        if (!model_.over_bound) model_.add_item(static_cast<int>(location), item, text.head);
    }

private:
    RoomModel& model_;
};

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// Zero or a negative number stands for a line that does not exist, such as the first line of a
// block without any.
std::string line_or_dash(std::int64_t line)
{
    return line > 0 ? number(line) : "-";
}

std::string line_or_null(std::int64_t line)
{
    return line > 0 ? number(line) : "null";
}

// "stops" wins over "damaged": a block that is both cut short and holds a bad value is shown as
// stopping.
const char* block_state(const BlockRow& row)
{
    return !row.whole ? "stops" : row.damaged ? "damaged" : "whole";
}

// "LF", "CR LF", "CR"
const char* line_ends(const DatabaseText& text)
{
    // crlf is asked first, so a text with both flags set counts as CR LF.
    return text.crlf ? "CR LF" : text.cr ? "CR" : "LF";
}

// Returns null when there is no mark, and a std::string must not be built from that. The JSON form
// tests for it, and kind_line asks in_utf16 first.
const char* mark_name(ByteOrderMark mark)
{
    switch (mark) {
    case ByteOrderMark::none: break;
    case ByteOrderMark::utf8: return "UTF-8";
    case ByteOrderMark::utf16le: return "UTF-16LE";
    case ByteOrderMark::utf16be: return "UTF-16BE";
    }
    return nullptr;
}

bool in_utf16(const DatabaseText& text)
{
    return text.mark == ByteOrderMark::utf16le || text.mark == ByteOrderMark::utf16be;
}

// "database text, LF line ends", with the mark read past or the UTF-16 that
// keeps it from being read.
std::string kind_line(const DatabaseText& text)
{
    std::string kind = kDatabaseTextKind;
    if (in_utf16(text)) kind += std::string(" in ") + mark_name(text.mark);
    kind += std::string(", ") + line_ends(text) + " line ends";
    if (text.mark == ByteOrderMark::utf8) kind += ", after a UTF-8 byte order mark";
    return kind;
}

// The list may hold fewer values than were counted. With 5 counted and 1, 2 and 3 kept, the result
// is "1 2 3 ...".
std::string trailing_values(const DatabaseText& text)
{
    std::string values;
    for (std::int64_t value : text.trailing_values) values += (values.empty() ? "" : " ") + number(value);
    if (text.trailing > static_cast<std::int64_t>(text.trailing_values.size())) values += " ...";
    return values;
}

// The first value outside its range, as {"line", "block", "message"}, or null.
std::string damage_json(const DatabaseText& text)
{
    // An empty message is the sign for no damage, here and in the map and the summary.
    if (text.damage.message.empty()) return "null";
    return "{" + json_member("line", text.damage.line) + ", " +
           json_member("block", json_string(block_name(text.damage.block))) + ", " +
           json_member("message", json_string(text.damage.message)) + "}";
}

// The values of a game that no engine would run (image/room_values.h), as
// {"count", "listed"}: all of them counted, the first kShownWarnings listed
// as {"line", "block", "message"}.
std::string warnings_json(const DatabaseText& text)
{
    std::string listed;
    // The inner parentheses are needed: they join "{" to a std::string first, since two character
    // pointers cannot be added.
    for (const TextWarning& warning : text.warnings)
        listed += (listed.empty() ? "" : ", ") +
                  ("{" + json_member("line", warning.line) + ", " +
                   json_member("block", json_string(block_name(warning.block))) + ", " +
                   json_member("message", json_string(warning.message)) + "}");
    return "{" + json_member("count", text.warning_count) + ", " + json_member("listed", "[" + listed + "]") + "}";
}

// The warnings line and one line for each listed, "FILE:LINE: message",
// under it; nothing where there are none.
void write_warnings(OutputSink& out, const DatabaseText& text, std::string_view file_name)
{
    if (text.warning_count == 0) return;
    out.write("warnings    " + number(text.warning_count) + ", " +
              (text.warning_count == 1 ? "a value" : "values") +
              " of a game that no engine would run: an exit or an item beyond the last room\n");
    for (const TextWarning& warning : text.warnings)
        out.write("            " + line_text(std::string(file_name) + ":" + number(warning.line) + ": " +
                                             warning.message) + "\n");
    // With 12 values counted and 10 listed, the closing line says "and 2 more, not listed".
    const std::int64_t more = text.warning_count - static_cast<std::int64_t>(text.warnings.size());
    if (more > 0) out.write("            and " + number(more) + " more, not listed\n");
}

// What a fault probably means, as [{"line", "message"}].
std::string notes_json(const TextFault& fault)
{
    // A fault without notes gives an empty array, not null.
    std::string notes;
    for (const TextNote& note : fault.notes)
        notes += (notes.empty() ? "" : ", ") + ("{" + json_member("line", note.line) + ", " +
                                                json_member("message", json_string(note.message)) + "}");
    return "[" + notes + "]";
}

// The comment block read whole: what follows it is known.
bool read_to_the_end(const DatabaseText& text)
{
    // The row is null when the text has no comment block on record, and that counts as not read to
    // the end.
    const BlockRow* comments = text.row(TextBlock::comments);
    return comments && comments->whole;
}

}  // namespace

// Looks at the first block without advancing, so nothing is consumed. A handle that cannot seek to
// its start is taken as no database text.
bool starts_as_database_text(ReadHandle& handle)
{
    if (!handle.seek(0)) return false;
    std::size_t count = 0;
    const unsigned char* block = handle.peek(count);
    return begins_as_database_text(block, count);
}

DatabaseText read_text(ReadHandle& handle, RoomModel* rooms)
{
    // HandleSource reads from the current position, so whatever was read before has to be undone
    // here.
    handle.seek(0);
    HandleSource source(handle);
    if (!rooms) return read_database_text(source);
    RoomCollector collector(*rooms);
    DatabaseText text = read_database_text(source, &collector, kHeadBytes);
    rooms->counted = text.R;
    rooms->counts_known = text.has_counts;
    rooms->items_counted = std::max<std::int64_t>(text.I + 1, 0);
    // The first reason that holds is the one told. The counts come first, because R says nothing
    // until the header has been read whole. The last test asks for two rooms, room 0 and room 1.
    if (!text.has_counts)
        rooms->nothing_to_draw = "the text stops before the end of its header";
    else if (text.R < 1)
        rooms->nothing_to_draw = "the game has no room but room 0";
    else if (rooms->rooms.size() < 2)
        rooms->nothing_to_draw = "the text stops before room 1 is read whole";
    // A model with a reason not to draw must hold no half-read rooms or items, so that the two
    // never contradict each other.
    if (!rooms->nothing_to_draw.empty()) {
        rooms->rooms.clear();
        rooms->items.clear();
        rooms->items_read = 0;
    }
    // Has to run after the clearing above, on the lists as they will be drawn.
    find_undrawn(*rooms);
    return text;
}

// Makes sense just for a text that has a fault, so write_text_map asks read_whole() before it
// calls this.
std::string fault_line(const DatabaseText& text, std::string_view file_name)
{
    return std::string(file_name) + ":" + number(text.fault.line) + ": " + text.fault.message;
}

// Needs a damage message that is not empty, which the caller checks.
std::string damage_line(const DatabaseText& text, std::string_view file_name)
{
    return std::string(file_name) + ":" + number(text.damage.line) + ": " + text.damage.message;
}

void write_text_map(OutputSink& out, const DatabaseText& text, std::string_view file_name, std::int64_t size)
{
    out.write("file        " + line_text(file_name) + ", " + byte_count(size) + "\n");
    out.write("kind        " + kind_line(text) + "\n");
    // Without a complete header the counts are not known, so the line is left out rather than
    // filled with zeros.
    if (text.has_counts)
        out.write("counts      I " + number(text.I) + ", A " + number(text.A) + ", W " + number(text.W) + ", R " +
                  number(text.R) + ", L " + number(text.L) + ", M " + number(text.M) + "\n");
    out.write("\n");
    // A text in UTF-16 is not read: it has no block.
    if (!text.blocks.empty()) {
        // The titles are an ordinary first row, so they take part in the column widths.
        std::vector<Cells> rows = {{"block", "first", "last", "entries", "read", "state"}};
        for (const BlockRow& row : text.blocks)
            rows.push_back({block_name(row.block), line_or_dash(row.first_line), line_or_dash(row.last_line),
                            number(row.entries), number(row.read), block_state(row)});
        write_aligned(out, rows);
        out.write("\n");
    }
    // When reading stopped earlier, nothing is known of what follows the comments, and saying "no
    // numbers" would be wrong.
    if (read_to_the_end(text)) {
        if (text.trailing == 0)
            out.write("trailing    no numbers after the comment block\n");
        else
            out.write("trailing    " + number(text.trailing) + (text.trailing == 1 ? " number" : " numbers") +
                      " on lines " + number(text.trailing_first_line) + " to " + number(text.trailing_last_line) +
                      ": " + trailing_values(text) + "\n");
    }
    if (text.read_whole()) {
        out.write("reading     reads every block\n");
    } else {
        out.write("reading     stops at line " + number(text.fault.line) + "\n");
        out.write("fault       " + line_text(fault_line(text, file_name)) + "\n");
    }
    // Stands outside the branch above, since a text can read every block and still hold a value
    // out of range. Both a fault and a damage line may then appear.
    if (!text.damage.message.empty()) out.write("damage      " + line_text(damage_line(text, file_name)) + "\n");
    write_warnings(out, text, file_name);
    out.write(text.whole() ? "whole       yes\n" : "whole       no\n");
}

void write_text_map_json(OutputSink& out, const DatabaseText& text, std::string_view file_name, std::int64_t size)
{
    std::string json = "{\n  " + json_file(file_name, ",\n  ") + ",\n  " +
                       json_member("size", size) + ",\n  " +
                       json_member("kind", json_string(kDatabaseTextKind)) + ",\n  " +
                       json_member("line ends", json_string(line_ends(text))) + ",\n  " +
                       json_member("byte order mark",
                                   mark_name(text.mark) ? json_string(mark_name(text.mark)) : std::string("null")) +
                       ",\n  ";
    // The key is present either way, with null for a header that was not read whole.
    if (text.has_counts)
        json += json_member("header", "{" + json_member("I", text.I) + ", " + json_member("A", text.A) + ", " +
                                          json_member("W", text.W) + ", " + json_member("R", text.R) + ", " +
                                          json_member("L", text.L) + ", " + json_member("M", text.M) + "}");
    else
        json += json_member("header", "null");
    json += ",\n  " + json_string("blocks") + ": [";
    for (std::size_t k = 0; k < text.blocks.size(); ++k) {
        const BlockRow& row = text.blocks[k];
        json += (k ? ",\n    " : "\n    ") +
                ("{" + json_member("block", json_string(block_name(row.block))) + ", " +
                 json_member("first line", line_or_null(row.first_line)) + ", " +
                 json_member("last line", line_or_null(row.last_line)) + ", " + json_member("entries", row.entries) +
                 ", " + json_member("read", row.read) + ", " + json_member("state", json_string(block_state(row))) +
                 "}");
    }
    json += text.blocks.empty() ? "],\n  " : "\n  ],\n  ";
    // null here means not known. A text read to its end without trailing numbers gets an object
    // with the number 0 instead.
    if (read_to_the_end(text)) {
        std::string values = "[";
        // The string starts with "[", so a length above 1 shows that a value is already there: "["
        // takes 7 without a comma, "[7" takes the next one after ", ".
        for (std::int64_t value : text.trailing_values) values += (values.size() > 1 ? ", " : "") + number(value);
        json += json_member("trailing", "{" + json_member("numbers", text.trailing) + ", " +
                                            json_member("first line", line_or_null(text.trailing_first_line)) +
                                            ", " + json_member("last line", line_or_null(text.trailing_last_line)) +
                                            ", " + json_member("first values", values + "]") + "}");
    } else {
        json += json_member("trailing", "null");
    }
    json += ",\n  ";
    // The notes belong to the fault object and vanish with it.
    if (text.read_whole())
        json += json_member("fault", "null");
    else
        json += json_member("fault", "{" + json_member("line", text.fault.line) + ", " +
                                         json_member("message", json_string(text.fault.message)) + ", " +
                                         json_member("notes", notes_json(text.fault)) + "}");
    json += ",\n  " + json_member("damage", damage_json(text));
    json += ",\n  " + json_member("warnings", warnings_json(text));
    json += ",\n  " + json_member("whole", text.whole() ? "true" : "false") + "\n}\n";
    out.write(json);
}

ImageSummary summarize_text(const DatabaseText& text, std::string_view file_name, std::int64_t size)
{
    ImageSummary summary;
    summary.file = file_name;
    summary.size = size;
    summary.database_text = true;
    summary.kind = text.whole() ? ImageClass::whole : ImageClass::damaged;
    summary.engine = kDatabaseTextKind;
    // Set before the early returns below, which need a valid JSON value. A text that stops
    // replaces it at the end.
    summary.fault_json = "null";
    summary.damage_json = damage_json(text);
    if (text.read_whole()) {
        summary.conversion = "reads every block";
        if (text.trailing > 0)
            summary.conversion += ", then " + number(text.trailing) + (text.trailing == 1 ? " number" : " numbers");
        // A whole text leaves with the first_broken fields untouched. Past this point the text is
        // damaged, stopped, or both.
        if (text.whole()) return summary;
        summary.conversion += "; line " + number(text.damage.line) + ": " + text.damage.message;
    }
    // The first block not whole: the first value out of its range comes
    // before the fault, if any.
    if (!text.damage.message.empty()) {
        const char* block = block_name(text.damage.block);
        summary.first_broken = std::string(block) + " at line " + number(text.damage.line);
        summary.first_broken_json =
            "{" + json_member("block", json_string(block)) + ", " + json_member("line", text.damage.line) + "}";
    } else if (text.blocks.empty()) {
        summary.first_broken = std::string(mark_name(text.mark)) + " at line " + number(text.fault.line);
        summary.first_broken_json = "{" + json_member("block", "null") + ", " + json_member("line", text.fault.line) + "}";
    } else if (!text.blocks.back().whole) {
        // Reading ends at the fault, so a block that is cut short is the last one in the list.
        const BlockRow& broken = text.blocks.back();
        summary.first_broken = std::string(block_name(broken.block)) + " at line " + number(text.fault.line);
        summary.first_broken_json = "{" + json_member("block", json_string(block_name(broken.block))) + ", " +
                                    json_member("line", text.fault.line) + "}";
    } else {
        // All is whole up to the last block listed, yet the text has a fault: it lies after that
        // block, so there is no block to name.
        summary.first_broken = "end at line " + number(text.fault.line);
        summary.first_broken_json = "{" + json_member("block", "null") + ", " + json_member("line", text.fault.line) + "}";
    }
    // A damaged text that was read to its end keeps the conversion line built above. The lines
    // below are for a text with a fault.
    if (text.read_whole()) return summary;
    summary.conversion = "stops at line " + number(text.fault.line) + ": " + text.fault.message;
    summary.fault_json = "{" + json_member("line", text.fault.line) + ", " +
                         json_member("message", json_string(text.fault.message)) + "}";
    return summary;
}

// The file name goes through dot_text, while the kind is added as it stands and so must need no
// escaping.
std::string text_title(std::string_view file_name)
{
    return dot_text(file_name) + " (" + kDatabaseTextKind + ")";
}

// Works from the model alone and reads nothing again, unlike the JSON form below.
void write_text_room_graph(OutputSink& out, const RoomModel& rooms, std::string_view file_name)
{
    write_room_graph(out, rooms, text_title(file_name));
}

void write_text_room_json(OutputSink& out, ReadHandle& handle, const DatabaseText& text, const RoomModel& rooms,
                          std::string_view file_name, const MapLayout* layout)
{
    const bool crlf = text.crlf;
    // A text runs to the next double quote; a CR of a CR LF is left out,
    // also when the two lie in different blocks.
    const WholeText whole = [&handle, crlf](const PlacedText& placed, const TextPiece& piece) {
        // Each text is sought by its own start, so the texts can be asked for in any order. The
        // handle is left wherever the last one ended.
        handle.seek(placed.start);
        // Remembers a CR at the very end of a block until the next block shows whether an LF
        // follows. Take blocks ending "ab\r" and starting "\ncd": the first sends "ab" and holds
        // the CR, the second begins with LF, so the CR is dropped and "\ncd" is sent.
        bool cr_held = false;
        for (;;) {
            std::size_t count = 0;
            const unsigned char* block = handle.peek(count);
            // The end of the file also ends a text that has no closing quote.
            if (count == 0) break;
            const void* quote = std::memchr(block, '"', count);
            const std::size_t length =
                quote ? static_cast<std::size_t>(static_cast<const unsigned char*>(quote) - block) : count;
            const std::string_view bytes(reinterpret_cast<const char*>(block), length);
            // Stops short of the quote. When the quote is the first byte of a block the length is
            // 0, and the rest of the loop still runs with empty bytes.
            handle.advance(length);
            // In a text without CR LF line ends a CR is an ordinary byte and is passed on.
            if (!crlf) {
                piece(bytes);
            } else {
                std::size_t from = 0;
                // The held CR was not half of a pair, so it belongs to the text and has to go out
                // before the new bytes. Empty bytes mean the quote follows it directly.
                if (cr_held && (bytes.empty() || bytes[0] != '\n')) piece("\r");
                cr_held = false;
                for (std::size_t k = 0; k < bytes.size(); ++k) {
                    if (bytes[k] != '\r') continue;
                    // Tested before the next byte is looked at, which would lie outside the view.
                    // Setting from past the CR keeps it out of the last piece below.
                    if (k + 1 == bytes.size()) {
                        piece(bytes.substr(from, k - from));
                        from = k + 1;
                        cr_held = true;
                    } else if (bytes[k + 1] == '\n') {
                        // Sends what precedes the CR and resumes at the LF: "ab\r\ncd" goes out as
                        // "ab" and "\ncd". A CR before any other byte leaves from alone and stays
                        // in the text.
                        piece(bytes.substr(from, k - from));
                        from = k + 1;
                    }
                }
                if (from < bytes.size()) piece(bytes.substr(from));
            }
            if (quote) break;
        }
        // Reached with a CR still held when it is the last byte of the text before its quote or
        // the end of the file. No LF can follow, so it is kept.
        if (cr_held) piece("\r");
    };
    // The callback holds the handle by reference and moves it, so it must not be used once this
    // function has returned.
    write_room_json(out, whole, rooms,
                    json_file(file_name, ",\n  ") + ",\n  " +
                        json_member("kind", json_string(kDatabaseTextKind)),
                    layout);
}
