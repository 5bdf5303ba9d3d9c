/*
 * Writes the rooms with their exits and items as one JSON document, in the order in which it is to
 * be read. The overload with a ReadHandle wraps the handle as a WholeText, builds the file, offset
 * and engine members and calls the other, which adds what was not read and then the rooms, the
 * carried items and those nowhere. RoomJson writes the single entries and fetches each text while
 * the object around it is still open, so the writes cannot be reordered.
 */
#include "gamemap/room_json.h"

#include <string>
#include <vector>

#include "gamemap/escape.h"
#include "gamemap/map_layout.h"
#include "gamemap/room_model.h"
#include "gamemap/table_json.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

// Written as it goes: a text is streamed from where it stands, so that
// neither a long text nor a long list is ever held whole.
class RoomJson {
public:
    RoomJson(OutputSink& out, const WholeText& whole, const RoomModel& rooms, const MapLayout* layout)
        : out_(out), whole_(whole), rooms_(rooms), layout_(layout)
    {
    }

    void room(int number) const;
    void items(const ItemList& items) const;

private:
    void text(const PlacedText& text) const;
    std::string exits(int number) const;

    OutputSink& out_;
    const WholeText& whole_;
    const RoomModel& rooms_;
    const MapLayout* layout_;
};

void RoomJson::text(const PlacedText& text) const
{
    // All pieces go through one JsonStringWriter, so a text that arrives in several still makes a
    // single JSON string; finish has to follow the last of them.
    JsonStringWriter string(out_);
    whole_(text, [&string](std::string_view piece) { string.add(piece); });
    string.finish();
}

// null when no item was read: an empty list says there are none.
void RoomJson::items(const ItemList& items) const
{
    if (!rooms_.items_known()) return out_.write("null");
    out_.write("[");
    bool first = true;
    for (const ItemRecord& item : items) {
        // The object is left open after the text's name so that the text can stream into it; the
        // brace is written once the text is done.
        out_.write((first ? "{" : ", {") + json_member("item", item.number) + ", " + json_string("text") + ": ");
        text(item.text);
        out_.write("}");
        first = false;
    }
    out_.write("]");
}

std::string RoomJson::exits(int number) const
{
    std::string list = "[";
    const auto& exits = rooms_.rooms[static_cast<std::size_t>(number)].exits;
    // Only 0 counts as no exit here: a negative number is listed as it stands, though the DOT
    // graph leaves it out. The list is just its bracket until the first exit is added, so a size
    // above 1 tells when a comma is due.
    for (std::size_t d = 0; d < kDirections; ++d)
        if (exits[d] != 0)
            list += (list.size() > 1 ? ", " : "") + ("{" + json_member("direction", json_string(kDirectionNames[d])) +
                                                     ", " + json_member("room", exits[d]) + "}");
    return list + "]";
}

// A room not drawn has no exit record read: its text and exits are null.
void RoomJson::room(int number) const
{
    const bool drawn = number <= rooms_.drawn();
    const std::string state = drawn ? "in the file" : rooms_.undrawn_state(number);
    // json_member puts a string value in as finished JSON, so the state goes through json_string
    // first, while null and the list of exits go in bare.
    out_.write("{" + json_member("room", number) + ", " + json_member("state", json_string(state)) + ", " +
               json_string("text") + ": ");
    if (drawn)
        text(rooms_.rooms[static_cast<std::size_t>(number)].text);
    else
        out_.write("null");
    out_.write(", " + json_member("exits", drawn ? exits(number) : "null") + ", " + json_string("items") + ": ");
    items(rooms_.items_in_room(number));
    if (layout_) {
        // at() does not check its index, so number must be a room the model draws or names. A
        // layout that ended over_bound has no decided cells and must not be passed in.
        const MapCell& at = layout_->at(number);
        out_.write(", " + json_string("at") + ": [" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
                   std::to_string(at.level) + "]");
    }
    out_.write("}");
}

std::string read_count(std::int64_t read, std::int64_t of)
{
    return "{" + json_member("read", read) + ", " + json_member("of", of) + "}";
}

// What was not read, and why nothing is drawn, before the lists.
std::string unread_members(const RoomModel& rooms)
{
    // Each member carries its comma in front, since the result goes right behind the caller's
    // members. With 3 of 6 rooms read and no items unread, "not read" holds "rooms" alone.
    std::string members;
    if (!rooms.nothing_to_draw.empty())
        members += ",\n  " + json_member("nothing to draw", json_string(rooms.nothing_to_draw));
    std::string unread;
    if (rooms.rooms_unread()) unread = json_member("rooms", read_count(rooms.drawn(), rooms.counted));
    if (rooms.items_unread())
        unread += (unread.empty() ? "" : ", ") +
                  json_member("items", read_count(rooms.items_read, rooms.items_counted));
    if (!unread.empty()) members += ",\n  " + json_member("not read", "{" + unread + "}");
    return members;
}

}  // namespace

void write_room_json(OutputSink& out, ReadHandle& handle, const RoomModel& rooms, const TableMap& map,
                     const EngineTable& engines, std::string_view file_name, const MapLayout* layout)
{
    // The lambda refers to handle, and RoomJson keeps a reference to the lambda; both last long
    // enough because everything is written before this call returns.
    const WholeText whole = [&handle](const PlacedText& text, const TextPiece& piece) {
        whole_text(handle, text, piece);
    };
    write_room_json(out, whole, rooms,
                    json_file(file_name, ",\n  ") + ",\n  " +
                        (map.image_offset != 0 ? json_member("offset", map.image_offset) + ",\n  " : std::string()) +
                        json_member("engine", engine_json(map, engines)),
                    layout);
}

void write_room_json(OutputSink& out, const WholeText& whole, const RoomModel& rooms, const std::string& members,
                     const MapLayout* layout)
{
    const RoomJson json(out, whole, rooms, layout);
    // What follows members begins with a comma in every case, so members must hold at least one
    // member and must not end in a comma.
    out.write("{\n  " + members + unread_members(rooms) + ",\n  " + json_string("rooms") + ": ");
    // null stands for rooms that were not read, as against an empty list where they were read and
    // there is none to write.
    if (!rooms.rooms_read()) {
        out.write("null,\n  ");
    } else {
        out.write("[");
        bool first = true;
        // Both loops share first, so the commas run on from the drawn rooms to the undrawn. If it
        // is still true after them, the bracket closes on the same line, as [].
        const auto write_room = [&](int number) {
            out.write(first ? "\n    " : ",\n    ");
            json.room(number);
            first = false;
        };
        for (int number = 1; number <= rooms.drawn(); ++number) write_room(number);
        for (int number : rooms.undrawn) write_room(number);
        out.write(first ? "],\n  " : "\n  ],\n  ");
    }
    out.write(json_string("carried") + ": ");
    json.items(rooms.items_at(kCarried));
    out.write(",\n  " + json_string("nowhere") + ": ");
    json.items(rooms.items_at(kNowhere));
    out.write("\n}\n");
}
