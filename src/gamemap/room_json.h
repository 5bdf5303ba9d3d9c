#pragma once

#include <string_view>

class OutputSink;
class ReadHandle;
struct EngineTable;
struct RoomModel;
struct TableMap;

// The rooms the graph draws as one JSON document, each with its whole text,
// its exits and its items; then the items carried at the start and those
// not in play (the keys are in docs/gamemap.md). Reads the whole texts
// again from handle, one at a time.
void write_room_json(OutputSink& out, ReadHandle& handle, const RoomModel& rooms, const TableMap& map,
                     const EngineTable& engines, std::string_view file_name);
