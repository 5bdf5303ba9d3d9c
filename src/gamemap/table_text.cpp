/*
 * Writes the table map as text for a reader, one labelled line after another with an aligned table
 * in the middle. A map without an engine has no counts and no table, and goes from the engine line
 * straight to the conversion. The aligning is kept general, working on rows of plain cells, so
 * that the map of a database text can use it as well.
 */
#include "gamemap/table_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gamemap/escape.h"
#include "gamemap/offsets.h"
#include "gamemap/scan_note.h"
#include "image/engines.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

}  // namespace

// Rows of cells, the first and last column left-aligned and the numbers
// between right-aligned to the widest cell of their column, two blanks apart.
void write_aligned(OutputSink& out, const std::vector<Cells>& rows)
{
    // Two passes: the widths must be known from all rows before the first line can be written. The
    // list grows with the longest row, so rows may differ in length.
    std::vector<std::size_t> widths;
    for (const Cells& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    for (const Cells& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Cannot go below zero, since the width is the maximum over these same rows. Widths
            // are in bytes.
            const std::string pad(widths[c] - row[c].size(), ' ');
            // The last column is that of the longest row; a shorter row ends in a right-aligned
            // cell.
            if (c == 0)
                line += row[c] + pad;
            else if (c + 1 == widths.size())
                line += "  " + row[c] + pad;
            else
                line += "  " + pad + row[c];
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // The blanks that padding or empty cells leave at the end have been dropped by now, so the
        // row "trailing", with its three empty cells, ends at its size.
        out.write(line + "\n");
    }
}

// An empty message means nothing went wrong. A message alone does not mean a stop: stops() tells
// whether it cut the conversion short or came after the last table.
std::string conversion_text(const TableMap& map)
{
    if (map.conversion.empty()) return "converts every table";
    if (map.stops()) return "stops: " + map.conversion;
    return "converts every table, then: " + map.conversion;
}

void write_table_text(OutputSink& out, const TableMap& map, const EngineTable& engines,
                      std::string_view file_name, const ImagesInside* inside)
{
    // Escaped as in the JSON, so that no name can split the line.
    if (map.image_offset == 0)
        out.write("file        " + line_text(file_name) + ", " + byte_count(map.file_size) + "\n");
    else
        out.write("file        " + line_text(file_name) + ", " + byte_count(map.container_size) + "; image at " +
                  offset_text(map.image_offset) + ", " + byte_count(map.file_size) + " from there\n");
    if (map.engine() < 0) {
        out.write("engine      none: no engine marker where any engine puts one\n");
    } else {
        const GameImage& image = map.image;
        out.write("engine      " + number(map.engine()) + " (" + engines.engines[map.engine()].name + ")\n");
        out.write("counts      I " + number(image.I) + ", A " + number(image.A) + ", W " +
                  number(image.W) + ", R " + number(image.R) + ", L " + number(image.L) + ", M " +
                  number(image.M) + "; skip markers " + number(image.skip_markers) + "\n");
        out.write("\n");
        // The heading is a row like the others, so it takes part in the widths. The rows below
        // need the same seven cells in this order.
        std::vector<Cells> rows = {{"table", "start", "end", "size", "entries", "intact", "state"}};
        for (const TableRow& row : map.rows)
            rows.push_back({row.table, number(row.start), number(row.end), number(row.size()),
                            number(row.entries), number(row.intact), state_name(row.state)});
        // What trails begins where the item locations end: with an end of 5000 and 12 trailing,
        // the row reads 5000, 5012, 12. Without that table there is no place to count from and the
        // row is left out.
        if (const TableRow* last = map.row("item locations"))
            rows.push_back({"trailing", number(last->end), number(last->end + map.trailing),
                            number(map.trailing), "", "", ""});
        write_aligned(out, rows);
        out.write("\n");
        if (map.overlap) out.write("overlap     a table of negative size: the tables overlap\n");
    }
    out.write("conversion  " + conversion_text(map) + "\n");
    out.write(map.whole() ? "whole       yes\n" : "whole       no\n");
    // The pointer is null unless the caller passes a result, and a count of 0 prints nothing.
    if (inside && inside->count > 0) out.write(images_inside_text(*inside));
}
