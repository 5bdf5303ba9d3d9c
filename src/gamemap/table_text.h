#pragma once

#include <string>
#include <string_view>
#include <vector>

class OutputSink;
struct ImagesInside;
struct EngineTable;
struct TableMap;

// The table map as aligned text, a row a table; for a file that is no game
// image, where the images inside it start, when any do.
void write_table_text(OutputSink& out, const TableMap& map, const EngineTable& engines,
                      std::string_view file_name, const ImagesInside* inside = nullptr);

// How a conversion of the image ends, as the map's conversion line says it.
std::string conversion_text(const TableMap& map);

using Cells = std::vector<std::string>;

// Rows of cells, the first and last column left-aligned and the numbers
// between right-aligned to the widest cell of their column, two blanks apart.
void write_aligned(OutputSink& out, const std::vector<Cells>& rows);
