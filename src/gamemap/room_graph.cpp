#include "gamemap/room_graph.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gamemap/escape.h"
#include "image/engines.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "image/text_string.h"
#include "writer/output_sink.h"

namespace {

constexpr int kDirections = 6;
const char* const kDirectionNames[kDirections] = {"n", "s", "e", "w", "u", "d"};
constexpr int kCarried = 255;       // an item location: carried at the start
constexpr std::size_t kLabelWidth = 40;
constexpr std::size_t kHeadBytes = 4 * kLabelWidth;  // enough of a text for its label

int opposite(int direction)
{
    return direction ^ 1;  // n-s, e-w, u-d
}

// The first line of a text, cut at a word to about kLabelWidth characters.
std::string label_line(const std::string& text)
{
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    if (line.size() <= kLabelWidth) return line;
    std::size_t cut = line.rfind(' ', kLabelWidth);
    if (cut == std::string::npos || cut == 0) cut = kLabelWidth;
    return line.substr(0, cut) + "...";
}

// A room's six exits, 0 where there is none.
using Exits = std::array<int, kDirections>;

class RoomGraph {
public:
    RoomGraph(ReadHandle& handle, const TableMap& map) : handle_(handle), map_(map) {}

    void read();
    void write(OutputSink& out, const std::string& title) const;

private:
    std::string node(int room) const;
    std::string item_lines(int location) const;
    void read_items(const TableRow& texts, const TableRow& locations);

    ReadHandle& handle_;
    const TableMap& map_;
    int rooms_ = 0;  // rooms 1 to rooms_ are drawn
    std::vector<std::string> descriptions_;
    std::vector<Exits> exits_;  // by room, 0 to rooms_
    std::map<int, std::vector<std::string>> items_;  // by location
};

void RoomGraph::read()
{
    const TableRow* texts = map_.row("room texts");
    const TableRow* exits = map_.row("exits");
    if (!texts || !exits) return;
    // Only the rooms whose exit records the file holds: room 0 and then
    // rooms 1 on, whatever the room count says.
    const std::int64_t whole = std::min<std::int64_t>(exits->intact, std::int64_t{map_.image.R} + 1);
    if (whole < 2) return;
    rooms_ = static_cast<int>(whole - 1);

    handle_.seek(texts->start);
    descriptions_.resize(static_cast<std::size_t>(rooms_) + 1);
    for (std::string& description : descriptions_) read_text_head(handle_, kHeadBytes, description);
    handle_.seek(exits->start);
    exits_.resize(descriptions_.size());
    for (Exits& exits_of_room : exits_)
        for (int& to : exits_of_room) to = handle_.read_byte();
    const TableRow* item_texts = map_.row("item texts");
    const TableRow* locations = map_.row("item locations");
    if (item_texts && locations) read_items(*item_texts, *locations);
}

void RoomGraph::read_items(const TableRow& texts, const TableRow& locations)
{
    const std::int64_t count = std::min(texts.intact, locations.intact);
    std::vector<std::string> names(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    handle_.seek(texts.start);
    for (std::string& name : names) read_text_head(handle_, kHeadBytes, name);
    handle_.seek(locations.start);
    for (const std::string& name : names) {
        const int location = handle_.read_byte();
        if (location > 0) items_[location].push_back(label_line(name));
    }
}

// A room drawn, or one that exits or items name but that is not drawn.
std::string RoomGraph::node(int room) const
{
    std::string label;
    if (room <= rooms_)
        label = std::to_string(room) + ": " + dot_text(label_line(descriptions_[static_cast<std::size_t>(room)]));
    else if (room <= map_.image.R)
        label = "room " + std::to_string(room) + " (not in the file)";
    else
        label = "room " + std::to_string(room) + " (missing)";
    label += item_lines(room);
    std::string line = "  r" + std::to_string(room) + " [label=\"" + label + "\"";
    if (room > rooms_) line += ", style=dashed";
    return line + "];\n";
}

// The items that start at location, a label line each.
std::string RoomGraph::item_lines(int location) const
{
    std::string lines;
    if (auto items = items_.find(location); items != items_.end())
        for (const std::string& item : items->second) lines += "\\n- " + dot_text(item);
    return lines;
}

void RoomGraph::write(OutputSink& out, const std::string& title) const
{
    out.write("// rooms of " + title + "\n");
    out.write("digraph rooms {\n  node [shape=box];\n");
    std::set<int> extra;  // rooms named but not drawn
    for (int room = 1; room <= rooms_; ++room)
        for (int to : exits_[static_cast<std::size_t>(room)])
            if (to > rooms_) extra.insert(to);
    for (const auto& [location, names] : items_)
        if (location != kCarried && location > rooms_) extra.insert(location);
    for (int room = 1; room <= rooms_; ++room) out.write(node(room));
    for (int room : extra) out.write(node(room));

    // The way back, when it is the opposite direction, is the same edge:
    // it is drawn with the first of the two and left out after.
    std::vector<std::array<bool, kDirections>> drawn(exits_.size());
    for (int from = 1; from <= rooms_; ++from)
        for (int d = 0; d < kDirections; ++d) {
            const int to = exits_[static_cast<std::size_t>(from)][static_cast<std::size_t>(d)];
            if (to == 0 || drawn[static_cast<std::size_t>(from)][static_cast<std::size_t>(d)]) continue;
            const std::size_t back = static_cast<std::size_t>(opposite(d));
            const bool both = to != from && to <= rooms_ && exits_[static_cast<std::size_t>(to)][back] == from &&
                              !drawn[static_cast<std::size_t>(to)][back];
            std::string label = kDirectionNames[d];
            if (both) {
                drawn[static_cast<std::size_t>(to)][back] = true;
                label += std::string(" / ") + kDirectionNames[back];
            }
            out.write("  r" + std::to_string(from) + " -> r" + std::to_string(to) + " [label=\"" + label + "\"" +
                      (both ? ", dir=both" : "") + "];\n");
        }
    if (items_.count(kCarried))
        out.write("  carried [shape=note, label=\"carried at the start" + item_lines(kCarried) + "\"];\n");
    out.write("}\n");
}

}  // namespace

void write_room_graph(OutputSink& out, ReadHandle& handle, const TableMap& map,
                      const EngineTable& engines, std::string_view file_name)
{
    RoomGraph graph(handle, map);
    graph.read();
    std::string title = dot_text(file_name);
    if (map.engine() >= 0)
        title += " (engine " + std::to_string(map.engine()) + ", " + engines.engines[map.engine()].name + ")";
    graph.write(out, title);
}
