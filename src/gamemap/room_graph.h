#pragma once

#include <string>
#include <string_view>

class OutputSink;
struct EngineTable;
struct RoomModel;
struct TableMap;

// The rooms of the image as a Graphviz graph: a node for each room drawn,
// labelled with its number, the first line of its description and the
// items that start there; a dashed node for each room named but not drawn;
// an edge for each exit; a note of the items carried at the start.
void write_room_graph(OutputSink& out, const RoomModel& rooms, const TableMap& map,
                      const EngineTable& engines, std::string_view file_name);

// The title of an image's drawings: its name, where it starts when not at
// its first byte, and its engine, as the inside of a DOT string.
std::string image_title(const TableMap& map, const EngineTable& engines, std::string_view file_name);

// The same under a title of the caller's: "// rooms of " and the title.
void write_room_graph(OutputSink& out, const RoomModel& rooms, const std::string& title);

// What of the game was not read, as "rooms 3 of 6, items 0 of 4"; empty
// when every room and item it counts was.
std::string not_read(const RoomModel& rooms);
