/*
 * Builds the JSON form of a table map as one string and hands it to the sink in a single write.
 * The order of the appends is the order of the keys. Nested values come from helpers that return
 * finished JSON, so plain text has to pass through json_string before json_member takes it, while
 * objects and null go in as they are.
 */
#include "gamemap/table_json.h"

#include <string>

#include "gamemap/escape.h"
#include "gamemap/scan_note.h"
#include "image/engines.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

std::string row_object(const TableRow& row)
{
    return "{" + json_member("table", json_string(row.table)) + ", " + json_member("start", row.start) + ", " +
           json_member("end", row.end) + ", " + json_member("size", row.size()) + ", " +
           json_member("entries", row.entries) + ", " + json_member("intact", row.intact) + ", " +
           json_member("state", json_string(state_name(row.state))) + "}";
}

}  // namespace

std::string engine_json(const TableMap& map, const EngineTable& engines)
{
    // A negative number means that no engine was found. This test must stay ahead of the lookup
    // below, which uses the number as an index.
    if (map.engine() < 0) return "null";
    return "{" + json_member("number", map.engine()) + ", " +
           json_member("name", json_string(engines.engines[map.engine()].name)) + "}";
}

std::string conversion_json(const TableMap& map)
{
    // An empty conversion message gives status 0 and a null message, any other gives status 1.
    // "complete" comes from stops(), not from the message.
    return "{" + json_member("status", map.conversion.empty() ? 0 : 1) + ", " +
           json_member("message", map.conversion.empty() ? "null" : json_string(map.conversion)) + ", " +
           json_member("complete", map.stops() ? "false" : "true") + "}";
}

void write_table_json(OutputSink& out, const TableMap& map, const EngineTable& engines,
                      std::string_view file_name, const ImagesInside* inside)
{
    const GameImage& image = map.image;
    std::string text = "{\n  " + json_file(file_name, ",\n  ") + ",\n  " +
                       json_member("size", map.file_size) + ",\n  ";
    // An image at offset 0 gets neither key. Otherwise "size" still speaks of map.file_size, and
    // "file size" of the container around the image.
    if (map.image_offset != 0)
        text += json_member("offset", map.image_offset) + ",\n  " + json_member("file size", map.container_size) +
                ",\n  ";
    text += json_member("engine", engine_json(map, engines)) + ",\n  ";
    // The same test as in engine_json, so "engine" and "header" are null together.
    if (map.engine() < 0)
        text += json_member("header", "null") + ",\n  ";
    else
        text += json_member("header", "{" + json_member("I", image.I) + ", " + json_member("A", image.A) + ", " +
                                          json_member("W", image.W) + ", " + json_member("R", image.R) + ", " +
                                          json_member("L", image.L) + ", " + json_member("M", image.M) + ", " +
                                          json_member("skip markers", image.skip_markers) + "}") +
                ",\n  ";
    text += json_string("tables") + ": [";
    // The comma goes before a row, not after it, so the last row leaves none dangling. Without
    // rows the line below closes the bracket at once, giving [].
    for (std::size_t k = 0; k < map.rows.size(); ++k)
        text += (k ? ",\n    " : "\n    ") + row_object(map.rows[k]);
    text += map.rows.empty() ? "],\n  " : "\n  ],\n  ";
    text += json_member("trailing", map.trailing) + ",\n  ";
    text += json_member("overlap", map.overlap ? "true" : "false") + ",\n  ";
    text += json_member("conversion", conversion_json(map)) + ",\n  ";
    text += json_member("whole", map.whole() ? "true" : "false");
    // The separator stands in front because "whole" ends without one, being the last key when this
    // one is left out.
    if (inside && inside->count > 0) text += ",\n  " + json_member("images inside", images_inside_json(*inside));
    text += "\n}\n";
    out.write(text);
}
