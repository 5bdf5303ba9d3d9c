#include "gamemap/table_json.h"

#include <string>

#include "gamemap/escape.h"
#include "image/engines.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

std::string member(const char* key, const std::string& value)
{
    return json_string(key) + ": " + value;
}

std::string member(const char* key, std::int64_t value)
{
    return member(key, std::to_string(value));
}

std::string row_object(const TableRow& row)
{
    return "{" + member("table", json_string(row.table)) + ", " + member("start", row.start) + ", " +
           member("end", row.end) + ", " + member("size", row.size()) + ", " +
           member("entries", row.entries) + ", " + member("intact", row.intact) + ", " +
           member("state", json_string(state_name(row.state))) + "}";
}

}  // namespace

void write_table_json(OutputSink& out, const TableMap& map, const EngineTable& engines,
                      std::string_view file_name)
{
    const GameImage& image = map.image;
    std::string text = "{\n  " + member("file", json_string(file_name)) + ",\n  " +
                       member("size", map.file_size) + ",\n  ";
    if (map.engine() < 0) {
        text += member("engine", "null") + ",\n  " + member("header", "null") + ",\n  ";
    } else {
        text += member("engine", "{" + member("number", map.engine()) + ", " +
                                     member("name", json_string(engines.engines[map.engine()].name)) + "}") +
                ",\n  ";
        text += member("header", "{" + member("I", image.I) + ", " + member("A", image.A) + ", " +
                                     member("W", image.W) + ", " + member("R", image.R) + ", " +
                                     member("L", image.L) + ", " + member("M", image.M) + ", " +
                                     member("skip markers", image.skip_markers) + "}") +
                ",\n  ";
    }
    text += json_string("tables") + ": [";
    for (std::size_t k = 0; k < map.rows.size(); ++k)
        text += (k ? ",\n    " : "\n    ") + row_object(map.rows[k]);
    text += map.rows.empty() ? "],\n  " : "\n  ],\n  ";
    text += member("trailing", map.trailing) + ",\n  ";
    text += member("overlap", map.overlap ? "true" : "false") + ",\n  ";
    text += member("conversion",
                   "{" + member("status", map.conversion.empty() ? 0 : 1) + ", " +
                       member("message", map.conversion.empty() ? "null" : json_string(map.conversion)) +
                       ", " + member("complete", map.stops ? "false" : "true") + "}") +
            ",\n  ";
    text += member("whole", map.whole() ? "true" : "false") + "\n}\n";
    out.write(text);
}
