/*
 * Writes a RoomModel to the sink as a DOT digraph. The overload that takes a TableMap only builds
 * a title with image_title and passes it to the other, which writes the drawn rooms, the undrawn
 * ones, the edges, and last the notes on carried items and on what was not read. A node's name is
 * r and the room's number; write_node and write_edges each spell it out, so a change to one needs
 * the same change in the other.
 */
#include "gamemap/room_graph.h"

#include <array>
#include <string>
#include <vector>

#include "gamemap/escape.h"
#include "gamemap/offsets.h"
#include "gamemap/room_model.h"
#include "image/engines.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

// The two directions of a pair differ only in the lowest bit: 2 gives 3 and 3 gives 2. This holds
// only while each pair starts at an even index.
int opposite(int direction)
{
    return direction ^ 1;  // n-s, e-w, u-d
}

// The items at a location, a label line each, written one at a time: a
// room may hold millions.
void write_item_lines(OutputSink& out, const RoomModel& rooms, const ItemList& items)
{
    // The doubled backslash leaves a backslash and an n in the DOT text, which Graphviz reads as a
    // line break in the label. The caller has the label's quote open.
    for (const ItemRecord& item : items) out.write("\\n- " + dot_label(rooms.label(item.text)));
}

// A room drawn, or one that exits or items name but that is not drawn.
void write_node(OutputSink& out, const RoomModel& rooms, int room)
{
    // Drawn rooms are numbered 1 to drawn() without gaps, so the number alone decides, and
    // rooms.rooms is indexed only for those.
    const bool drawn = room <= rooms.drawn();
    std::string label;
    if (drawn)
        label = std::to_string(room) + ": " +
                dot_label(rooms.label(rooms.rooms[static_cast<std::size_t>(room)].text));
    else
        label = "room " + std::to_string(room) + " (" + rooms.undrawn_state(room) + ")";
    out.write("  r" + std::to_string(room) + " [label=\"" + label);
    write_item_lines(out, rooms, rooms.items_in_room(room));
    out.write(drawn ? "\"];\n" : "\", style=dashed];\n");
}

// The way back, when it is the opposite direction, is the same edge: it is
// drawn with the first of the two and left out after.
void write_edges(OutputSink& out, const RoomModel& rooms)
{
    const int count = rooms.drawn();
    const auto exit = [&](int room, std::size_t direction) {
        return rooms.rooms[static_cast<std::size_t>(room)].exits[direction];
    };
    // Marks, by room and direction, the exits that an earlier two-way edge already covers.
    std::vector<std::array<bool, kDirections>> drawn(rooms.rooms.size());
    for (int from = 1; from <= count; ++from)
        for (std::size_t d = 0; d < kDirections; ++d) {
            const int to = exit(from, d);
            // An exit below 0, which only a database text can hold, leads nowhere.
            if (to <= 0 || drawn[static_cast<std::size_t>(from)][d]) continue;
            // If room 1 has n to 2 and room 2 has s to 1, room 1 writes one edge "n / s" and marks
            // room 2's s, which is skipped later. The test of to against count must come before
            // exit(to, back), which would otherwise look up a room that is not drawn. A room's
            // exit to itself is never paired.
            const std::size_t back = static_cast<std::size_t>(opposite(static_cast<int>(d)));
            const bool both = to != from && to <= count && exit(to, back) == from &&
                              !drawn[static_cast<std::size_t>(to)][back];
            std::string label = kDirectionNames[d];
            if (both) {
                drawn[static_cast<std::size_t>(to)][back] = true;
                label += std::string(" / ") + kDirectionNames[back];
            }
            out.write("  r" + std::to_string(from) + " -> r" + std::to_string(to) + " [label=\"" + label + "\"" +
                      (both ? ", dir=both" : "") + "];\n");
        }
}

}  // namespace

std::string not_read(const RoomModel& rooms)
{
    std::string unread;
    if (rooms.rooms_unread())
        unread = "rooms " + std::to_string(rooms.drawn()) + " of " + std::to_string(rooms.counted);
    if (rooms.items_unread())
        unread += (unread.empty() ? "items " : ", items ") + std::to_string(rooms.items_read) + " of " +
                  std::to_string(rooms.items_counted);
    return unread;
}

std::string image_title(const TableMap& map, const EngineTable& engines, std::string_view file_name)
{
    std::string title = dot_text(file_name);
    if (map.image_offset != 0) title += " at " + offset_text(map.image_offset);
    // The engine number serves as an index into the table, so a negative one has to be kept out;
    // the title then ends without an engine.
    if (map.engine() >= 0)
        title += " (engine " + std::to_string(map.engine()) + ", " + engines.engines[map.engine()].name + ")";
    return title;
}

void write_room_graph(OutputSink& out, const RoomModel& rooms, const TableMap& map,
                      const EngineTable& engines, std::string_view file_name)
{
    write_room_graph(out, rooms, image_title(map, engines, file_name));
}

void write_room_graph(OutputSink& out, const RoomModel& rooms, const std::string& title)
{
    out.write("// rooms of " + title + "\n");
    out.write("digraph rooms {\n  node [shape=box];\n");
    for (int room = 1; room <= rooms.drawn(); ++room) write_node(out, rooms, room);
    for (int room : rooms.undrawn) write_node(out, rooms, room);
    write_edges(out, rooms);
    if (const auto& carried = rooms.items_at(kCarried); !carried.empty()) {
        out.write("  carried [shape=note, label=\"carried at the start");
        write_item_lines(out, rooms, carried);
        out.write("\"];\n");
    }
    // The note is left out when no room is drawn, even if something was not read.
    if (const std::string unread = not_read(rooms); !unread.empty() && rooms.drawn() > 0)
        out.write("  unread [shape=note, label=\"not read: " + unread + "\"];\n");
    out.write("}\n");
}
