#pragma once

#include <string>
#include <string_view>

class OutputSink;
struct EngineTable;
struct TableMap;

// The table map as aligned text, a row a table.
void write_table_text(OutputSink& out, const TableMap& map, const EngineTable& engines,
                      std::string_view file_name);

// How a conversion of the image ends, as the map's conversion line says it.
std::string conversion_text(const TableMap& map);
