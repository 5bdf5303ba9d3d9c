#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/text_reader.h"
#include "gamemap/summary.h"

class OutputSink;
class ReadHandle;
struct MapLayout;
struct RoomModel;

// gamemap over a database text: the same forms as for a game image, read
// from the text's blocks rather than the image's tables.

// Reads the text on handle from its first byte, in one pass; fills rooms,
// when given, with the rooms and items read whole.
DatabaseText read_text(ReadHandle& handle, RoomModel* rooms);

// "FILE:LINE: message", the text's first fault.
std::string fault_line(const DatabaseText& text, std::string_view file_name);
// The same for its first value outside its field's range.
std::string damage_line(const DatabaseText& text, std::string_view file_name);

// The map: the blocks with their lines, entries and state, as aligned text
// and as JSON (the keys are in docs/gamemap.md).
void write_text_map(OutputSink& out, const DatabaseText& text, std::string_view file_name, std::int64_t size);
void write_text_map_json(OutputSink& out, const DatabaseText& text, std::string_view file_name,
                         std::int64_t size);

ImageSummary summarize_text(const DatabaseText& text, std::string_view file_name, std::int64_t size);

// The rooms as the image's room forms draw them, under the text's name.
void write_text_room_graph(OutputSink& out, const RoomModel& rooms, std::string_view file_name);
// The title of the text's drawings, as the inside of a DOT string.
std::string text_title(std::string_view file_name);
// Reads each whole text again from handle; with a layout, each room's place.
void write_text_room_json(OutputSink& out, ReadHandle& handle, const DatabaseText& text, const RoomModel& rooms,
                          std::string_view file_name, const MapLayout* layout = nullptr);
