// libFuzzer target: the fuzzer's bytes are a game image, mapped in-process by
// gamemap in each of its four forms and summed up, and every map is checked:
// its rows follow one another as the conversion reads them, each state
// agrees with the row's start, end and the file's size, the JSON parses and
// says what the map says, the room graph is well-formed DOT, the rooms as
// JSON are the rooms the graph draws, the map's JSON is the rooms' with a
// cell of its own for each room, the summary says what the map says,
// and no output grows beyond what the file can hold. An input that is no
// game image but begins with a number line is a database text, mapped in
// the same forms and checked alike. An image that converts whole, and whose
// vocabulary holds no double quote, is converted in-process too, and its
// database text must give the rooms the image gives, and built again on the
// image as base it must be the image, but for what a text cannot carry. The scan lists its
// candidates once each in the order of their offsets, its counts agree with
// its list and its status, and every game image it finds, taken out of the
// file, is one that gamemap calls whole (or, when its first line holds
// numbers alone, reads as a database text). A game image as people make
// them, drawn from the input and planted in a container (planted_game.h), is
// found by the scan as itself.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "database/text_reader.h"
#include "gameconv/driver.h"
#include "gamemap/gamemap.h"
#include "image/engines.h"
#include "image/file_kind.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "memory_file.h"
#include "planted_game.h"
#include "rebuild_check.h"
#include "plain_scan.h"
#include "stream_check.h"
#include "writer/output_sink.h"

namespace {

MemoryFile* g_image;
MemoryFile* g_text;
MemoryFile* g_extracted;

struct Run {
    int status;
    std::string out, err;
};

Run run(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Run result;
    OutputSink out(result.out), err(result.err);
    result.status = run_gamemap(static_cast<int>(words.size()), argv.data(), out, err);
    return result;
}

void check_rows(const TableMap& map)
{
    if (map.engine() < 0 && !map.rows.empty()) invariant_broken("rows without an engine");
    if (map.rows.size() > 10) invariant_broken("more rows than tables");
    const std::int64_t size = map.file_size;
    for (std::size_t k = 0; k < map.rows.size(); ++k) {
        const TableRow& row = map.rows[k];
        const std::string name = row.table;
        // From the verb table on, each table starts where the one before ends.
        if (k >= 3 && row.start != map.rows[k - 1].end) invariant_broken("a gap between tables", name);
        if (row.intact < 0 || row.intact > (row.entries > 0 ? row.entries : 0))
            invariant_broken("intact entries", name);
        switch (row.state) {
        case TableState::before:
            if (row.start >= 0) invariant_broken("before, but starts inside", name);
            break;
        case TableState::beyond:
            if (row.start < size || row.intact != 0) invariant_broken("beyond, but starts inside", name);
            break;
        case TableState::cut:
            if (row.start < 0 || row.start >= size || row.end < size) invariant_broken("cut, but not cut by the end", name);
            break;
        case TableState::whole:
            if (row.start < 0 || row.start > size || (row.end > size && row.end > row.start))
                invariant_broken("whole, but not in the file", name);
            break;
        }
        if (row.end < row.start && !map.overlap) invariant_broken("a negative size without overlap", name);
    }
    if (map.trailing < 0 || map.trailing > size) invariant_broken("trailing bytes");
    if (map.whole() && (map.rows.size() != 10 || map.trailing != size - map.rows.back().end))
        invariant_broken("a whole image that does not end where its file ends");
}

void check_json(const std::string& text, const TableMap& map)
{
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) invariant_broken("JSON that does not parse", text.substr(0, 400));
    if (json["size"] != map.file_size || json["whole"] != map.whole() || json["tables"].size() != map.rows.size())
        invariant_broken("JSON that says other than the map", text.substr(0, 400));
    for (std::size_t k = 0; k < map.rows.size(); ++k) {
        const auto& row = json["tables"][k];
        if (row["start"] != map.rows[k].start || row["end"] != map.rows[k].end ||
            row["state"] != state_name(map.rows[k].state))
            invariant_broken("a JSON row that says other than the map", row.dump());
    }
}

// Each line of the graph a statement, its quotes balanced; valid UTF-8.
void check_dot(const std::string& dot)
{
    const std::string open = "digraph rooms {\n  node [shape=box];\n";
    if (dot.compare(0, 12, "// rooms of ") != 0 || dot.find(open) == std::string::npos ||
        dot.size() < 2 || dot.compare(dot.size() - 2, 2, "}\n") != 0)
        invariant_broken("graph frame", dot.substr(0, 400));
    std::size_t at = dot.find(open) + open.size();
    while (at < dot.size() - 2) {
        const std::size_t end = dot.find('\n', at);
        const std::string line = dot.substr(at, end - at);
        bool inside = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k] == '\\' && inside) ++k;
            else if (line[k] == '"') inside = !inside;
        }
        if (inside || line.size() < 4 || line.compare(0, 2, "  ") != 0 || line.back() != ';')
            invariant_broken("graph line", line);
        at = end + 1;
    }
    for (std::size_t k = 0; k < dot.size();) {
        const unsigned char c = static_cast<unsigned char>(dot[k]);
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || k + length > dot.size()) invariant_broken("graph not UTF-8");
        for (std::size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(dot[k + j]) & 0xC0) != 0x80) invariant_broken("graph not UTF-8");
        k += length;
    }
}

// The JSON of the rooms parses and lists the nodes of the graph, in order.
void check_room_json(const std::string& text, const std::string& dot)
{
    const auto json = nlohmann::json::parse(text, nullptr, false);
    // null when not one room was read
    if (json.is_discarded() || !(json["rooms"].is_array() || json["rooms"].is_null()))
        invariant_broken("room JSON that does not parse", text.substr(0, 400));
    // Nothing read is null and says why; no item read is never an empty list.
    if (json["rooms"].is_null() && !json.contains("nothing to draw"))
        invariant_broken("no rooms, and no word why", text.substr(0, 400));
    const bool no_item_read = json.contains("not read") && json["not read"].contains("items") &&
                              json["not read"]["items"]["read"] == 0;
    if (no_item_read && !json["carried"].is_null())
        invariant_broken("an empty list for items not read", text.substr(0, 400));
    std::vector<int> listed, drawn;
    for (const auto& room : json["rooms"]) listed.push_back(room["room"].get<int>());
    for (std::size_t at = dot.find("\n  r"); at != std::string::npos; at = dot.find("\n  r", at + 1)) {
        const std::size_t end = dot.find(' ', at + 4);
        if (dot.compare(end, 8, " [label=") == 0) drawn.push_back(std::stoi(dot.substr(at + 4, end - at - 4)));
    }
    if (listed != drawn) invariant_broken("the JSON's rooms are not the graph's", text.substr(0, 400));
}

// The map of the same file: its JSON is the rooms' with each room's place,
// no two rooms on one cell, and its DOT pins every room the graph draws.
void check_map(const std::string& path, const Run& rooms)
{
    const Run map = run({"gamemap", "-mj", path});
    const Run dot = run({"gamemap", "-m", path});
    if (map.status != rooms.status || map.err != rooms.err || dot.status != rooms.status || dot.err != rooms.err)
        invariant_broken("status or message of the map", map.err);
    auto json = nlohmann::json::parse(map.out, nullptr, false);
    if (json.is_discarded()) invariant_broken("map JSON that does not parse", map.out.substr(0, 400));
    std::vector<std::vector<int>> cells;
    std::size_t pinned = 0;
    if (json["rooms"].is_array())
        for (auto& room : json["rooms"]) {
            cells.push_back(room["at"].get<std::vector<int>>());
            room.erase("at");
            if (dot.out.find("\n  r" + std::to_string(room["room"].get<int>()) + " [label=") != std::string::npos) ++pinned;
        }
    if (json != nlohmann::json::parse(rooms.out, nullptr, false))
        invariant_broken("the map's rooms are not the rooms'", map.out.substr(0, 400));
    if (pinned != cells.size()) invariant_broken("a room the map does not draw", dot.out.substr(0, 400));
    std::sort(cells.begin(), cells.end());
    if (std::adjacent_find(cells.begin(), cells.end()) != cells.end())
        invariant_broken("two rooms on one cell", map.out.substr(0, 400));
}

// A summary of the image named twice: two objects that say what the map says.
void check_summary(const std::string& text, const TableMap& map)
{
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array() || json.size() != 2)
        invariant_broken("summary JSON that does not parse", text.substr(0, 400));
    // An image whose conversion ends with the refusal of its engine alone,
    // no table cut, is not converted rather than damaged.
    const bool refused_alone = map.engine() == kRefusedEngine && map.conversion == "cannot convert Ostrabane engine";
    const char* state = map.engine() < 0 ? "not a game image"
                        : map.whole()    ? "whole"
                        : refused_alone  ? "not converted"
                                         : "damaged";
    for (const auto& line : json)
        if (line["size"] != map.file_size || line["state"] != state || line != json[0])
            invariant_broken("a summary that says other than the map", line.dump());
}

// The rooms of a database text, in the four forms: the map says what kind
// of file it is and agrees with its JSON, the status says whether it reads
// whole with every value in its range, and the rooms are well-formed.
void check_text(const std::string& path, std::size_t size)
{
    const Run text = run({"gamemap", path});
    const Run json = run({"gamemap", "--json", path});
    const Run graph = run({"gamemap", "-r", path});
    const Run rooms = run({"gamemap", "-rj", path});
    const Run summary = run({"gamemap", "-sj", path});
    const auto map = nlohmann::json::parse(json.out, nullptr, false);
    if (map.is_discarded() || map["kind"] != "database text" || map["size"] != size)
        invariant_broken("text JSON", json.out.substr(0, 400));
    const bool whole = map["whole"] == true;
    if (whole != (map["fault"].is_null() && map["damage"].is_null()) ||
        (text.out.find("\nwhole       yes\n") != std::string::npos) != whole ||
        (text.out.find("\ndamage      ") != std::string::npos) == map["damage"].is_null())
        invariant_broken("a text map that says other than its JSON", text.out.substr(0, 400));
    const int status = whole ? 0 : 1;
    for (const Run* r : {&text, &json, &graph, &rooms, &summary})
        if (r->status != status) invariant_broken("status of a text", r->err);
    if (!text.err.empty() || !json.err.empty() || !summary.err.empty()) invariant_broken("a message", text.err);
    if (graph.out.compare(0, 12 + path.size() + 16, "// rooms of " + path + " (database text)") != 0)
        invariant_broken("the graph's title", graph.out.substr(0, 200));
    const std::size_t bound = 65536 + 80 * size;
    if (graph.out.size() > bound || rooms.out.size() > bound + 6 * size) invariant_broken("rooms beyond their bound");
    check_dot(graph.out);
    check_room_json(rooms.out, graph.out);
    check_map(path, rooms);
    const auto line = nlohmann::json::parse(summary.out, nullptr, false);
    if (line.is_discarded() || line[0]["kind"] != "database text" || line[0]["state"] != (whole ? "whole" : "damaged"))
        invariant_broken("the summary of a text", summary.out);
}

// A DOT or room JSON of the image as its text prints it: a double quote in a
// text as a grave accent, the lines that name the file and its kind apart.
std::string graph_body(const std::string& dot, bool of_image)
{
    std::string body = dot.substr(dot.find('\n') + 1), out;
    for (std::size_t k = 0; k < body.size(); ++k) {
        if (of_image && body[k] == '\\' && k + 1 < body.size() && body[k + 1] == '"') {
            out += '`';
            ++k;
        } else if (body[k] == '\\' && k + 1 < body.size()) {
            out += body.substr(k++, 2);
        } else {
            out += body[k];
        }
    }
    return out;
}

nlohmann::json rooms_body(const std::string& text)
{
    auto json = nlohmann::json::parse(text);
    for (const char* key : {"file", "engine", "kind"}) json.erase(key);
    const auto grave = [](nlohmann::json& value) {
        std::string bytes = value.get<std::string>();
        std::replace(bytes.begin(), bytes.end(), '"', '`');
        value = bytes;
    };
    for (auto& room : json["rooms"]) {
        if (room["text"].is_string()) grave(room["text"]);
        for (auto& item : room["items"]) grave(item["text"]);
    }
    for (const char* list : {"carried", "nowhere"})
        for (auto& item : json[list]) grave(item["text"]);
    return json;
}

// The image's database text maps to the image's rooms.
void check_round_trip(const std::uint8_t* data, std::size_t size, const TableMap& map, const Run& graph,
                      const Run& rooms)
{
    for (const TableRow& row : map.rows)
        if ((std::string(row.table) == "verbs" || std::string(row.table) == "nouns") &&
            std::find(data + row.start, data + row.end, '"') != data + row.end)
            return;
    std::string converted, messages;
    {
        std::vector<std::string> words = {"gameconv", g_image->path()};
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        OutputSink out(converted), err(messages);
        if (run_conversion(2, argv.data(), out, err) != 0) invariant_broken("a whole image that does not convert");
    }
    check_rebuild(g_image->path(), data, size, map, converted);
    g_text->assign(reinterpret_cast<const std::uint8_t*>(converted.data()), converted.size());
    const std::string& text = g_text->path();
    // A text whose bytes hold an engine marker where an engine puts one is
    // taken for a game image, as gamemap tells the two apart.
    {
        EngineTable engines;
        setupengines(engines);
        ReadHandle handle;
        if (!handle.open(text)) invariant_broken("cannot open the memory file");
        if (map_tables(handle, engines).engine() >= 0) return;
    }
    const Run text_graph = run({"gamemap", "-r", text});
    const Run text_rooms = run({"gamemap", "-rj", text});
    if (text_graph.status != 0 || text_rooms.status != 0) invariant_broken("the text of a whole image", text_graph.err);
    if (graph_body(text_graph.out, false) != graph_body(graph.out, true))
        invariant_broken("the text's graph is not the image's", text_graph.out.substr(0, 400));
    if (rooms_body(text_rooms.out) != rooms_body(rooms.out))
        invariant_broken("the text's rooms are not the image's", text_rooms.out.substr(0, 400));
    (void)size;
}

// The scan, with every candidate listed: in order, counted, and each game
// image found whole once taken out. Returns how many it found.
std::int64_t check_scan(const std::string& image, const std::uint8_t* data, std::size_t size)
{
    const Run scan = run({"gamemap", "--scan", "--json", "--all", image});
    const auto json = nlohmann::json::parse(scan.out, nullptr, false);
    if (json.is_discarded() || !json.is_array() || json.size() != 1 || !scan.err.empty())
        invariant_broken("scan JSON that does not parse", scan.out.substr(0, 400) + scan.err);
    const auto& file = json[0];
    std::int64_t last = -1, games = 0, others = 0;
    for (const auto& entry : file["images"]) {
        const std::int64_t offset = entry["offset"].get<std::int64_t>();
        if (offset <= last || offset >= static_cast<std::int64_t>(size)) invariant_broken("scan order", entry.dump());
        last = offset;
        if (entry["class"] != "whole") {
            ++others;
            continue;
        }
        ++games;
        const std::int64_t extent = entry["extent"].get<std::int64_t>();
        if (extent <= 0 || offset + extent > static_cast<std::int64_t>(size)) invariant_broken("scan extent", entry.dump());
        g_extracted->assign(data + offset, static_cast<std::size_t>(extent));
        const Run alone = run({"gamemap", "-s", g_extracted->path()});
        // Taken out, an image is a database text to gamemap only where the
        // one rule says so: its header block reads whole.
        EngineTable engines;
        setupengines(engines);
        ReadHandle taken_out;
        if (!taken_out.open(g_extracted->path())) invariant_broken("cannot open the memory file");
        if (file_kind(taken_out, engines) == FileKind::database_text) {
            if (alone.out.find("  database text  ") == std::string::npos)
                invariant_broken("an image found that begins as a text, not read as one", entry.dump() + alone.out);
        } else if (alone.status != 0) {
            invariant_broken("an image found that is not whole alone", entry.dump() + alone.out);
        }
    }
    if (games != file["game images"] || others != file["markers without a game"].get<std::int64_t>() +
                                                    file["possible Ostrabane headers"].get<std::int64_t>())
        invariant_broken("scan counts", scan.out.substr(0, 400));
    if (scan.status != (games > 0 ? 0 : 1)) invariant_broken("scan status", scan.out.substr(0, 400));
    return games;
}

// The image planted at its offset is found there as an image of its engine
// with its extent, whichever other readings of its marker stand.
void check_planted(const std::uint8_t* data, std::size_t size)
{
    PlantBytes bytes(data, size);
    const PlantedContainer planted = plant(bytes);
    g_extracted->assign(reinterpret_cast<const std::uint8_t*>(planted.bytes.data()), planted.bytes.size());
    const Run scan = run({"gamemap", "--scan", "--json", g_extracted->path()});
    const auto json = nlohmann::json::parse(scan.out, nullptr, false);
    if (json.is_discarded() || !json.is_array() || json.size() != 1)
        invariant_broken("scan JSON of a planted image that does not parse", scan.out.substr(0, 400) + scan.err);
    for (const auto& entry : json[0]["images"])
        if (entry["offset"] == planted.offset && entry["engine"] == planted.engine &&
            entry["extent"] == planted.extent && entry["class"] == "whole")
            return;
    invariant_broken("a planted image not found as itself",
                     "engine " + std::to_string(planted.engine) + " at " + std::to_string(planted.offset) + ", " +
                         std::to_string(planted.extent) + " bytes:\n" + scan.out.substr(0, 2000));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_image = new MemoryFile("image");
    g_text = new MemoryFile("text");
    g_extracted = new MemoryFile("extracted");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_planted(data, size);
    g_image->assign(data, size);
    const std::string& image = g_image->path();
    EngineTable engines;
    setupengines(engines);
    ReadHandle handle;
    if (!handle.open(image)) invariant_broken("cannot open the memory file");
    const TableMap map = map_tables(handle, engines);
    if (file_kind(handle, engines) == FileKind::database_text) {
        check_text(image, size);
        return 0;
    }
    check_rows(map);
    const int status = map.whole() ? 0 : 1;

    // A map is a few dozen lines; the graph at most a node, six edges and a
    // few items for every seven bytes of the file.
    const std::size_t map_bound = 8192;
    const std::size_t graph_bound = 65536 + 80 * size;
    const Run text = run({"gamemap", image});
    const Run json = run({"gamemap", "--json", image});
    const Run graph = run({"gamemap", "-r", image});
    const Run rooms = run({"gamemap", "-rj", image});
    const Run summary = run({"gamemap", "-sj", image, image});
    for (const Run* r : {&text, &json, &summary})
        if (r->status != status || !r->err.empty()) invariant_broken("status or message", r->err);
    // A graph with no node says why, and only then.
    const bool empty = graph.out.find("\n  r1 [") == std::string::npos;
    const std::string note = "gamemap: " + image + ": nothing to draw: ";
    for (const Run* r : {&graph, &rooms})
        if (r->status != status || (empty ? r->err.compare(0, note.size(), note) != 0 : !r->err.empty()))
            invariant_broken("status or message of the rooms", r->err);
    if (text.out.size() > map_bound || json.out.size() > map_bound) invariant_broken("a map beyond its bound");
    if (graph.out.size() > graph_bound) invariant_broken("a graph beyond its bound");
    // Every text whole, escaped at most sixfold, plus what the graph holds.
    if (rooms.out.size() > graph_bound + 6 * size) invariant_broken("room JSON beyond its bound");
    check_json(json.out, map);
    check_dot(graph.out);
    check_room_json(rooms.out, graph.out);
    check_map(image, rooms);
    check_summary(summary.out, map);
    if (run({"gamemap", "-r", image}).out != graph.out) invariant_broken("a graph that changes");
    if (map.whole()) check_round_trip(data, size, map, graph, rooms);
    // A file that is no game image names the images found inside it.
    const std::int64_t found = check_scan(image, data, size);
    check_scan_equals_plain_search(image, data, size);
    const bool no_image = text.out.find("\nengine      none") != std::string::npos;
    if (no_image && (text.out.find("\ninside      ") != std::string::npos) != (found > 0))
        invariant_broken("the images inside, named or not", text.out);
    return 0;
}
