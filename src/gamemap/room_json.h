#pragma once

#include <functional>
#include <string>
#include <string_view>

class OutputSink;
class ReadHandle;
struct EngineTable;
struct MapLayout;
struct PlacedText;
struct RoomModel;
struct TableMap;

// The rooms the graph draws as one JSON document, each with its whole text,
// its exits and its items; then the items carried at the start and those
// not in play (the keys are in docs/gamemap.md). Reads the whole texts
// again from handle, one at a time, and streams each to out. With a layout,
// each room also has its place on the map, "at": [x, y, level].
void write_room_json(OutputSink& out, ReadHandle& handle, const RoomModel& rooms, const TableMap& map,
                     const EngineTable& engines, std::string_view file_name, const MapLayout* layout = nullptr);

// The whole of a room's or an item's text, read again where it stands and
// handed on a part at a time.
using TextPiece = std::function<void(std::string_view)>;
using WholeText = std::function<void(const PlacedText&, const TextPiece&)>;

// The same document with the caller's members before "rooms" (each
// `"key": value`, joined by ",\n  "), the texts read by whole.
void write_room_json(OutputSink& out, const WholeText& whole, const RoomModel& rooms, const std::string& members,
                     const MapLayout* layout = nullptr);
