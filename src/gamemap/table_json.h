#pragma once

#include <string>
#include <string_view>

class OutputSink;
struct ImagesInside;
struct EngineTable;
struct TableMap;

// The table map as one JSON document (the keys are in docs/gamemap.md).
void write_table_json(OutputSink& out, const TableMap& map, const EngineTable& engines,
                      std::string_view file_name, const ImagesInside* inside = nullptr);

// The "engine" value of the JSON forms: its number and name, or null.
std::string engine_json(const TableMap& map, const EngineTable& engines);

// The "conversion" value: the status, the message and whether it converts
// every table.
std::string conversion_json(const TableMap& map);
