/*
 * Turns a finished layout into DOT text, with a fixed point in the plane for each room, and writes
 * it to the sink piece by piece. The calls in MapDot::write depend on each other: the one-way
 * arrivals are gathered first, as the marks in the labels need them, and the labels must be known
 * before columns and rows can be measured. Only then do x_of and y_of give usable points. Nodes,
 * edges and notes follow, and the model and the layout are only read.
 */
#include "gamemap/map_dot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamemap/escape.h"
#include "gamemap/map_layout.h"
#include "gamemap/room_graph.h"
#include "gamemap/room_model.h"
#include "writer/output_sink.h"

namespace {

// Indexes into a room's exits, in the order of the layout's step table, where entry 4 adds a level
// and entry 5 takes one away. Opposite directions differ only in the lowest bit, so d ^ 1 turns 4
// into 5 and 5 into 4.
constexpr int kUp = 4, kDown = 5;
// Sizes in points, for labels of 10 points: a character is taken as 6
// wide, a line as 13 high, and a box as the text and its margins.
constexpr std::int64_t kCharacter = 6, kLine = 13, kMarginX = 20, kMarginY = 12;
constexpr std::int64_t kGapX = 48, kGapY = 40;  // between boxes, for the lines
constexpr std::int64_t kPanelGap = 96;           // between levels
constexpr std::int64_t kTitleRise = 24;          // a level's name above its panel

// Counts in steps of character_length, not in bytes, so that a character of several bytes does not
// widen its box.
std::int64_t characters(std::string_view text)
{
    std::int64_t count = 0;
    for (std::size_t k = 0; k < text.size(); k += character_length(text, k)) ++count;
    return count;
}

// The plus is added by hand, since to_string brings only the minus: 1 gives "level +1", 0 "level
// 0" and -2 "level -2".
std::string level_name(int level)
{
    return "level " + std::string(level > 0 ? "+" : "") + std::to_string(level);
}

class MapDot {
public:
    MapDot(OutputSink& out, const RoomModel& rooms, const MapLayout& layout)
        : out_(out), rooms_(rooms), layout_(layout)
    {
    }

    void write(const std::string& title);

private:
    // The inverse of MapLayout::index. With 5 drawn rooms and 9 and 12 undrawn, index 4 is room 5,
    // index 5 is room 9 and index 6 is room 12.
    int room_of(std::size_t index) const
    {
        return index < static_cast<std::size_t>(layout_.drawn) ? static_cast<int>(index) + 1
                                                                 : layout_.undrawn[index - static_cast<std::size_t>(layout_.drawn)];
    }
    // An undrawn room answers 0, the same as no exit, so callers can ask for the way back from any
    // target without checking it first.
    int exit(int room, int d) const
    {
        return room <= rooms_.drawn() ? rooms_.rooms[static_cast<std::size_t>(room)].exits[static_cast<std::size_t>(d)] : 0;
    }
    bool agrees(int from, int d, int to) const { return layout_.at(to) == step(layout_.at(from), d); }

    void find_arrivals();
    std::vector<std::string> marks(int room) const;
    std::string first_line(int room) const;
    void measure();
    void write_node(int room);
    void write_edges();
    void write_notes();
    // The centre of the cell's column, moved right by one panel and its gap for each level above
    // the lowest.
    std::int64_t x_of(const MapCell& cell) const
    {
        return static_cast<std::int64_t>(cell.level - layout_.lowest) * (panel_width_ + kPanelGap) +
               column_left_[static_cast<std::size_t>(cell.x)] + column_width_[static_cast<std::size_t>(cell.x)] / 2;
    }
    // Row 0 is the lowest, as y grows upwards here. The level plays no part, since the panels
    // stand side by side.
    std::int64_t y_of(const MapCell& cell) const
    {
        return row_bottom_[static_cast<std::size_t>(cell.y)] + row_height_[static_cast<std::size_t>(cell.y)] / 2;
    }

    OutputSink& out_;
    const RoomModel& rooms_;
    const MapLayout& layout_;
    // The ways up and down that arrive at a room with no way back: the
    // room, then the room they come from and whether they go up.
    std::vector<std::pair<int, std::pair<int, bool>>> arrivals_;
    // Filled by measure and indexed by a cell's x or y. The left and bottom edges are running sums
    // of the widths and heights before them.
    std::vector<std::int64_t> column_width_, column_left_, row_height_, row_bottom_;
    std::int64_t panel_width_ = 0, map_height_ = 0;
};

void MapDot::find_arrivals()
{
    for (int from = 1; from <= rooms_.drawn(); ++from)
        for (int d : {kUp, kDown}) {
            const int to = exit(from, d);
            if (to > 0 && to != from && exit(to, d ^ 1) != from) arrivals_.push_back({to, {from, d == kUp}});
        }
    // Sorted by the room arrived at, because marks searches by halves. Being stable, the sort
    // leaves several arrivals at one room in the order of the rooms they come from.
    std::stable_sort(arrivals_.begin(), arrivals_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// "up: 4" for a way up, "up from 3" for one that arrives with no way back.
std::vector<std::string> MapDot::marks(int room) const
{
    std::vector<std::string> lines;
    for (int d : {kUp, kDown})
        if (const int to = exit(room, d); to > 0)
            lines.push_back(std::string(d == kUp ? "up: " : "down: ") + std::to_string(to));
    auto found = std::lower_bound(arrivals_.begin(), arrivals_.end(), room,
                                  [](const auto& arrival, int r) { return arrival.first < r; });
    for (; found != arrivals_.end() && found->first == room; ++found)
        lines.push_back(std::string(found->second.second ? "up from " : "down from ") +
                        std::to_string(found->second.first));
    return lines;
}

// The label's first line as the room graph writes it, before escaping.
std::string MapDot::first_line(int room) const
{
    if (room <= rooms_.drawn())
        return std::to_string(room) + ": " + std::string(rooms_.label(rooms_.rooms[static_cast<std::size_t>(room)].text));
    return "room " + std::to_string(room) + " (" + rooms_.undrawn_state(room) + ")";
}

// Each column as wide as its widest box and each row as high as its
// highest, on every level, so that the panels line up cell for cell.
void MapDot::measure()
{
    column_width_.assign(static_cast<std::size_t>(layout_.width), 0);
    row_height_.assign(static_cast<std::size_t>(layout_.height), 0);
    for (std::size_t index = 0; index < layout_.cells.size(); ++index) {
        const int room = room_of(index);
        const MapCell& cell = layout_.cells[index];
        std::int64_t widest = characters(first_line(room));
        const std::vector<std::string> lines = marks(room);
        for (const std::string& line : lines) widest = std::max(widest, characters(line));
        const ItemList& items = rooms_.items_in_room(room);
        // The 2 is for the "- " that write_node puts before each item.
        for (const ItemRecord& item : items) widest = std::max(widest, 2 + characters(rooms_.label(item.text)));
        const std::int64_t count = 1 + static_cast<std::int64_t>(lines.size() + items.size());
        std::int64_t& width = column_width_[static_cast<std::size_t>(cell.x)];
        std::int64_t& height = row_height_[static_cast<std::size_t>(cell.y)];
        // The gap is part of the column, so boxes centred in neighbouring columns keep it between
        // them. A room whose only line is "1: Hall" has 7 characters and asks for 7 * 6 + 20 + 48
        // = 110 across and 13 + 12 + 40 = 65 up.
        width = std::max(width, widest * kCharacter + kMarginX + kGapX);
        height = std::max(height, count * kLine + kMarginY + kGapY);
    }
    column_left_.assign(column_width_.size(), 0);
    for (std::size_t x = 1; x < column_width_.size(); ++x) column_left_[x] = column_left_[x - 1] + column_width_[x - 1];
    row_bottom_.assign(row_height_.size(), 0);
    for (std::size_t y = 1; y < row_height_.size(); ++y) row_bottom_[y] = row_bottom_[y - 1] + row_height_[y - 1];
    // A layout without cells has no last column or row to read, so its panel measures 0.
    panel_width_ = column_width_.empty() ? 0 : column_left_.back() + column_width_.back();
    map_height_ = row_height_.empty() ? 0 : row_bottom_.back() + row_height_.back();
}

void MapDot::write_node(int room)
{
    std::string label = dot_label(first_line(room));
    // The backslash and n are DOT's own line break and are joined on after dot_label has run, so
    // that they are not escaped themselves. The marks hold only fixed words and numbers and need
    // no escaping.
    for (const std::string& line : marks(room)) label += "\\n" + line;
    out_.write("  r" + std::to_string(room) + " [label=\"" + label);
    for (const ItemRecord& item : rooms_.items_in_room(room)) out_.write("\\n- " + dot_label(rooms_.label(item.text)));
    const MapCell& cell = layout_.at(room);
    // The exclamation mark pins the node. An undrawn room repeats "filled" because a style on the
    // node replaces the default one as a whole.
    out_.write("\", pos=\"" + std::to_string(x_of(cell)) + "," + std::to_string(y_of(cell)) + "!\"" +
               (room <= rooms_.drawn() ? "" : ", style=\"dashed,filled\"") + "];\n");
}

// In the room graph's order; a way back by the opposite direction is the
// same line, written with the first of the two.
void MapDot::write_edges()
{
    // Indexed by room number and direction, all false at first.
    std::vector<std::array<bool, kDirections>> written(rooms_.rooms.size());
    for (int from = 1; from <= rooms_.drawn(); ++from)
        for (int d = 0; d < kDirections; ++d) {
            const int to = exit(from, d);
            if (to <= 0 || written[static_cast<std::size_t>(from)][static_cast<std::size_t>(d)]) continue;
            const int back = d ^ 1;
            // An exit back into its own room does not count as a pair and stays a dashed loop. If
            // exit 2 of room 2 leads to 3 and exit 3 of room 3 leads to 2, the line is written at
            // room 2 and skipped at room 3.
            const bool both = to != from && to <= rooms_.drawn() && exit(to, back) == from;
            if (both) written[static_cast<std::size_t>(to)][static_cast<std::size_t>(back)] = true;
            const bool agree = to != from && agrees(from, d, to);
            const bool vertical = d == kUp || d == kDown;
            // This comes after the way back has been ticked off, so the other half of the pair is
            // dropped too. Ways up and down that do not agree with the cells still get a line.
            if (agree && vertical) continue;  // the marks on both rooms show it
            std::string attributes;
            if (both && agree) {
                attributes = "dir=none";
            } else {
                attributes = both ? "style=dashed, dir=none" : "style=dashed";
                if (!agree) {
                    // The tail is at the room the line is written from, so it names the way out;
                    // the head names the way back.
                    attributes += std::string(", taillabel=\"") + kDirectionNames[d] + "\"";
                    if (both) attributes += std::string(", headlabel=\"") + kDirectionNames[back] + "\"";
                }
            }
            out_.write("  r" + std::to_string(from) + " -> r" + std::to_string(to) + " [" + attributes + "];\n");
        }
}

// The items carried at the start and what was not read, below the map.
void MapDot::write_notes()
{
    // The left edge of the next note; each note moves it on by its width and a gap.
    std::int64_t x = 0;
    const auto note = [&](const std::string& name, const std::string& first, const ItemList& items) {
        std::int64_t widest = characters(first);
        for (const ItemRecord& item : items) widest = std::max(widest, 2 + characters(rooms_.label(item.text)));
        const std::int64_t width = widest * kCharacter + kMarginX;
        const std::int64_t height = static_cast<std::int64_t>(1 + items.size()) * kLine + kMarginY;
        out_.write("  " + name + " [shape=note, label=\"" + dot_label(first));
        for (const ItemRecord& item : items) out_.write("\\n- " + dot_label(rooms_.label(item.text)));
        // The position is the note's centre and the map's lowest row begins at 0, so the top edge
        // lies about 20 below it. A note of one line is 25 high and gets -20 - 12 = -32.
        out_.write("\", pos=\"" + std::to_string(x + width / 2) + "," + std::to_string(-kGapY / 2 - height / 2) +
                   "!\"];\n");
        x += width + kGapX;
    };
    static const ItemList none;
    if (const auto& carried = rooms_.items_at(kCarried); !carried.empty())
        note("carried", "carried at the start", carried);
    // When no room is drawn, this note is left out even if something was not read.
    if (const std::string unread = not_read(rooms_); !unread.empty() && rooms_.drawn() > 0)
        note("unread", "not read: " + unread, none);
}

void MapDot::write(const std::string& title)
{
    find_arrivals();
    measure();
    out_.write("// map of " + title + "\n");
    // Lines are drawn first and the boxes are filled white, so a line that passes behind a room
    // does not run through its text.
    out_.write("digraph map {\n  graph [splines=false, outputorder=edgesfirst];\n  node [shape=box, fontsize=10, style=filled, fillcolor=white];\n  edge [fontsize=9];\n");
    // A bare DOT name cannot hold a minus, so level -2 becomes the node level_2, distinct from
    // level2 for level 2. Each name is centred over its panel.
    if (layout_.highest > layout_.lowest)
        for (int level = layout_.lowest; level <= layout_.highest; ++level)
            out_.write("  level" + std::string(level < 0 ? "_" : "") + std::to_string(std::abs(level)) +
                       " [shape=plaintext, fontsize=14, label=\"" + level_name(level) + "\", pos=\"" +
                       std::to_string(static_cast<std::int64_t>(level - layout_.lowest) * (panel_width_ + kPanelGap) +
                                      panel_width_ / 2) +
                       "," + std::to_string(map_height_ + kTitleRise) + "!\"];\n");
    for (int room = 1; room <= rooms_.drawn(); ++room) write_node(room);
    for (int room : layout_.undrawn) write_node(room);
    write_edges();
    write_notes();
    out_.write("}\n");
}

}  // namespace

// The object serves a single call: it keeps references to its arguments, and find_arrivals adds to
// its list without emptying it.
void write_map_dot(OutputSink& out, const RoomModel& rooms, const MapLayout& layout, const std::string& title)
{
    MapDot(out, rooms, layout).write(title);
}
