#include "gamemap/room_json.h"

#include <string>
#include <vector>

#include "gamemap/escape.h"
#include "gamemap/room_model.h"
#include "gamemap/table_json.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

class RoomJson {
public:
    RoomJson(const WholeText& whole, const RoomModel& rooms) : whole_(whole), rooms_(rooms) {}

    std::string room(int number) const;
    std::string items(const std::vector<ItemRecord>& items) const;

private:
    std::string text(const PlacedText& text) const { return json_string(whole_(text)); }
    std::string exits(int number) const;

    const WholeText& whole_;
    const RoomModel& rooms_;
};

std::string RoomJson::items(const std::vector<ItemRecord>& items) const
{
    std::string list = "[";
    for (const ItemRecord& item : items)
        list += (list.size() > 1 ? ", " : "") +
                ("{" + json_member("item", item.number) + ", " + json_member("text", text(item.text)) + "}");
    return list + "]";
}

std::string RoomJson::exits(int number) const
{
    std::string list = "[";
    const auto& exits = rooms_.rooms[static_cast<std::size_t>(number)].exits;
    for (std::size_t d = 0; d < kDirections; ++d)
        if (exits[d] != 0)
            list += (list.size() > 1 ? ", " : "") + ("{" + json_member("direction", json_string(kDirectionNames[d])) +
                                                     ", " + json_member("room", exits[d]) + "}");
    return list + "]";
}

std::string RoomJson::room(int number) const
{
    const bool drawn = number <= rooms_.drawn();
    const std::string state = drawn ? "in the file" : rooms_.undrawn_state(number);
    return "{" + json_member("room", number) + ", " + json_member("state", json_string(state)) + ", " +
           json_member("text", drawn ? text(rooms_.rooms[static_cast<std::size_t>(number)].text) : "null") +
           ", " + json_member("exits", drawn ? exits(number) : "[]") + ", " +
           json_member("items", items(rooms_.items_in_room(number))) + "}";
}

}  // namespace

void write_room_json(OutputSink& out, ReadHandle& handle, const RoomModel& rooms, const TableMap& map,
                     const EngineTable& engines, std::string_view file_name)
{
    const WholeText whole = [&handle](const PlacedText& text) { return whole_text(handle, text); };
    write_room_json(out, whole, rooms,
                    json_member("file", json_string(file_name)) + ",\n  " +
                        (map.image_offset != 0 ? json_member("offset", map.image_offset) + ",\n  " : std::string()) +
                        json_member("engine", engine_json(map, engines)));
}

void write_room_json(OutputSink& out, const WholeText& whole, const RoomModel& rooms, const std::string& members)
{
    const RoomJson json(whole, rooms);
    out.write("{\n  " + members + ",\n  " + json_string("rooms") + ": [");
    // A room at a time, so that the document of a large image is never
    // held whole.
    bool first = true;
    const auto write_room = [&](int number) {
        out.write((first ? "\n    " : ",\n    ") + json.room(number));
        first = false;
    };
    for (int number = 1; number <= rooms.drawn(); ++number) write_room(number);
    for (int number : rooms.undrawn) write_room(number);
    out.write(first ? "],\n  " : "\n  ],\n  ");
    out.write(json_member("carried", json.items(rooms.items_at(kCarried))) + ",\n  " +
              json_member("nowhere", json.items(rooms.items_at(kNowhere))) + "\n}\n");
}
