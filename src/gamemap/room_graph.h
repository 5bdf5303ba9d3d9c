#pragma once

#include <string_view>

class OutputSink;
class ReadHandle;
struct EngineTable;
struct TableMap;

// The rooms of the image as a Graphviz graph: a node for each room 1 to R
// whose exits the file holds, labelled with its number, the first line of
// its description and the items that start there; an edge for each exit.
// Reads the room, exit and item tables where the map places them.
void write_room_graph(OutputSink& out, ReadHandle& handle, const TableMap& map,
                      const EngineTable& engines, std::string_view file_name);
