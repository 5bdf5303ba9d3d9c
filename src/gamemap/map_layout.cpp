#include "gamemap/map_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <queue>

#include "gamemap/room_model.h"

namespace {

constexpr int kStep[kDirections][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

MapCell plus(MapCell a, MapCell b) { return {a.x + b.x, a.y + b.y, a.level + b.level}; }
MapCell minus(MapCell a, MapCell b) { return {a.x - b.x, a.y - b.y, a.level - b.level}; }

// The rooms on the cells of one group or part, found by cell. Emptied in
// the time its entries took, so that a million groups of one room cost a
// million small clears, not a million sweeps of a large table.
class CellTable {
public:
    int find(MapCell cell) const
    {
        if (slots_.empty()) return -1;
        for (std::size_t k = slot_of(cell);; k = (k + 1) & (slots_.size() - 1)) {
            if (slots_[k].room < 0) return -1;
            if (slots_[k].cell == cell) return slots_[k].room;
        }
    }
    bool free(MapCell cell) const { return find(cell) < 0; }

    void put(MapCell cell, int room)
    {
        if ((used_.size() + 1) * 2 > slots_.size()) grow();
        std::size_t k = slot_of(cell);
        while (slots_[k].room >= 0) k = (k + 1) & (slots_.size() - 1);
        slots_[k] = {cell, room};
        used_.push_back(static_cast<std::uint32_t>(k));
    }

    void clear()
    {
        for (std::uint32_t k : used_) slots_[k].room = -1;
        used_.clear();
    }

    // What putting `more` cells in would allocate besides what it holds.
    std::int64_t growth(std::size_t more) const
    {
        std::size_t size = std::max<std::size_t>(slots_.size(), 16);
        while ((used_.size() + more) * 2 > size) size *= 2;
        return size == slots_.size() ? 0 : static_cast<std::int64_t>(size * sizeof(Slot) + used_.capacity() * sizeof(std::uint32_t));
    }

    std::int64_t bytes() const
    {
        return static_cast<std::int64_t>(slots_.capacity() * sizeof(Slot) + used_.capacity() * sizeof(std::uint32_t));
    }

private:
    struct Slot {
        MapCell cell;
        int room = -1;
    };

    std::size_t slot_of(MapCell cell) const
    {
        std::uint64_t h = static_cast<std::uint32_t>(cell.x);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(cell.y);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(cell.level);
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 20) & (slots_.size() - 1);
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
        used_.clear();
        for (const Slot& slot : old)
            if (slot.room >= 0) put(slot.cell, slot.room);
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> used_;
};

// How far a room or a group is looked for a free place around the cell it
// wants before it goes east of all that is placed: far enough for a maze
// to stay together, near enough that a thousand rooms all wanting one cell
// cost little each.
constexpr int kNear = 4;

// The cells around a centre on its level, to kNear cells each way, nearest
// first, the centre left out.
const std::vector<MapCell>& around()
{
    static const std::vector<MapCell> cells = [] {
        std::vector<MapCell> all;
        for (int dx = -kNear; dx <= kNear; ++dx)
            for (int dy = -kNear; dy <= kNear; ++dy)
                if (dx != 0 || dy != 0) all.push_back({dx, dy, 0});
        std::stable_sort(all.begin(), all.end(), [](const MapCell& a, const MapCell& b) {
            return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
        });
        return all;
    }();
    return cells;
}

// The nearest cell around `centre` that `take` takes, if any.
template <typename Take>
bool nearest(MapCell centre, int rings, MapCell& found, Take take)
{
    for (const MapCell& by : around()) {
        if (std::max(std::abs(by.x), std::abs(by.y)) > rings) continue;
        const MapCell cell = plus(centre, by);
        if (take(cell)) {
            found = cell;
            return true;
        }
    }
    return false;
}

// An exit that joins two groups: from one of its rooms to the other, and
// where the other stands from it.
struct Link {
    int other;
    MapCell delta;
};

class Layout {
public:
    Layout(const RoomModel& rooms, MapLayout& out, std::int64_t bytes) : rooms_(rooms), out_(out), bytes_(bytes) {}

    void run()
    {
        if (!form_groups() || !link_groups() || !place_parts()) {
            out_.over_bound = true;
            return;
        }
        if (!pack_parts()) out_.over_bound = true;
    }

private:
    std::size_t count() const { return out_.cells.size(); }

    // The room at index `to` that exit d of the room at index `from` leads
    // to, -1 for none or itself.
    int exit(std::size_t from, int d) const
    {
        if (from >= static_cast<std::size_t>(out_.drawn)) return -1;
        const int to = rooms_.rooms[from + 1].exits[static_cast<std::size_t>(d)];
        if (to <= 0) return -1;
        const std::int64_t index = out_.index(to);
        return index == static_cast<std::int64_t>(from) ? -1 : static_cast<int>(index);
    }

    // The room the exit leads to when the way back is the opposite exit.
    int both_ways(std::size_t from, int d) const
    {
        const int to = exit(from, d);
        return to >= 0 && exit(static_cast<std::size_t>(to), d ^ 1) == static_cast<int>(from) ? to : -1;
    }

    // Whether the exit both ways closes a square of such exits: one step
    // across, back, and across back again to where it began.
    bool on_a_square(std::size_t from, int d, int to) const
    {
        for (int e = 0; e < kDirections; ++e) {
            if (e == d || e == (d ^ 1)) continue;
            const int across = both_ways(static_cast<std::size_t>(to), e);
            const int back = across < 0 ? -1 : both_ways(static_cast<std::size_t>(across), d ^ 1);
            if (back >= 0 && both_ways(static_cast<std::size_t>(back), e ^ 1) == static_cast<int>(from)) return true;
        }
        return false;
    }

    // Whether what the layout holds, and `more` besides, stays within its bytes.
    bool within(std::int64_t more = 0) const
    {
        const auto held = [](const auto& list) {
            return static_cast<std::int64_t>(list.capacity() * sizeof(list[0]));
        };
        return held(out_.cells) + held(group_) + held(members_) + held(begins_) + held(link_begin_) +
                   held(links_) + held(part_) + table_.bytes() + more <=
               bytes_;
    }

    std::pair<int, MapCell> vote(int room) const;
    bool form_groups();
    bool link_groups();
    bool place_parts();
    bool fits(int group, MapCell offset) const;
    void put_group(int group, MapCell offset);
    bool pack_parts();

    const RoomModel& rooms_;
    MapLayout& out_;
    const std::int64_t bytes_;
    bool over_ = false;  // a step would pass bytes_: the layout stops
    CellTable table_;
    std::vector<int> group_;            // by room index
    std::vector<int> members_;          // room indexes, a group after another
    // Where each group's members begin, and the end; where each room's
    // links begin. The rooms a model holds are far fewer than 2^32.
    std::vector<std::uint32_t> begins_;
    std::vector<std::uint32_t> link_begin_;
    std::vector<Link> links_;
    std::vector<int> part_;             // by group
};

// Where the placed rooms that exits both ways join to `room` would have it,
// the cell most of them agree on, and how strongly: one for each of them,
// one more where the exit closes a square of such exits. In a game on a
// grid they all agree.
std::pair<int, MapCell> Layout::vote(int room) const
{
    std::array<std::pair<int, MapCell>, kDirections> cells{};
    std::size_t found = 0;
    for (int d = 0; d < kDirections; ++d) {
        const int other = both_ways(static_cast<std::size_t>(room), d);
        if (other < 0 || group_[static_cast<std::size_t>(other)] < 0) continue;
        const MapCell cell = step(out_.cells[static_cast<std::size_t>(other)], d ^ 1);
        const int weight = 1 + on_a_square(static_cast<std::size_t>(room), d, other);
        std::size_t k = 0;
        while (k < found && cells[k].second != cell) ++k;
        if (k == found) cells[found++] = {0, cell};
        cells[k].first += weight;
    }
    std::pair<int, MapCell> best = cells[0];
    for (std::size_t k = 1; k < found; ++k)
        if (cells[k].first > best.first) best = cells[k];
    return best;
}

// The groups that exits agreeing both ways bind, each laid out from its
// lowest room: a walk that puts each room where the rooms placed before it
// agree it stands, one cell from each. The rooms that more of them agree on
// go first, so that where the grid closes, an exit that breaks it is
// outvoted. A room whose cell another has taken waits until the walk has
// placed all it can, then takes the nearest free cell, or one east of the
// group.
bool Layout::form_groups()
{
    group_.assign(count(), -1);
    members_.reserve(count());
    if (!within()) return false;
    struct Next {
        int score;
        std::uint32_t order;  // among equals the latest first: the walk goes on from where it is
        int room;
        bool operator<(const Next& other) const
        {
            return score != other.score ? score < other.score : order < other.order;
        }
    };
    std::priority_queue<Next> next;
    std::uint32_t order = 0;
    std::deque<std::pair<int, MapCell>> waiting;
    for (std::size_t start = 0; start < count(); ++start) {
        if (group_[start] >= 0) continue;
        const int group = static_cast<int>(begins_.size());
        begins_.push_back(static_cast<std::uint32_t>(members_.size()));
        table_.clear();
        int east = 0;  // the group's easternmost cell
        const auto place = [&](int room, MapCell cell) {
            // The queue's vector may double as it grows.
            if (!within(table_.growth(1) + static_cast<std::int64_t>(2 * (next.size() + 6) * sizeof(Next)))) {
                over_ = true;
                return;
            }
            out_.cells[static_cast<std::size_t>(room)] = cell;
            east = std::max(east, cell.x);
            group_[static_cast<std::size_t>(room)] = group;
            table_.put(cell, room);
            members_.push_back(room);
            for (int d = 0; d < kDirections; ++d) {
                const int to = both_ways(static_cast<std::size_t>(room), d);
                if (to >= 0 && group_[static_cast<std::size_t>(to)] < 0) next.push({vote(to).first, order++, to});
            }
        };
        place(static_cast<int>(start), MapCell{});
        while (!over_) {
            while (!over_ && !next.empty()) {
                const Next top = next.top();
                next.pop();
                if (group_[static_cast<std::size_t>(top.room)] >= 0) continue;
                const auto [score, cell] = vote(top.room);
                if (score > top.score) continue;  // a later entry has the room's present score
                if (table_.free(cell))
                    place(top.room, cell);
                else
                    waiting.emplace_back(top.room, cell);
            }
            if (waiting.empty()) break;
            const auto [room, want] = waiting.front();
            waiting.pop_front();
            if (group_[static_cast<std::size_t>(room)] >= 0) continue;
            MapCell near;
            if (!nearest(want, kNear, near, [&](MapCell cell) { return table_.free(cell); }))
                near = {east + 2, want.y, want.level};
            place(room, near);
        }
        if (over_ || !within()) return false;
    }
    begins_.push_back(static_cast<std::uint32_t>(members_.size()));
    return true;
}

// Each exit between two groups, kept at both of its rooms, in the order of
// the rooms and their exits.
bool Layout::link_groups()
{
    link_begin_.assign(count() + 1, 0);
    const auto each = [&](auto use) {
        for (std::size_t from = 0; from < static_cast<std::size_t>(out_.drawn); ++from)
            for (int d = 0; d < kDirections; ++d) {
                const int to = exit(from, d);
                if (to >= 0 && group_[from] != group_[static_cast<std::size_t>(to)]) use(from, d, to);
            }
    };
    each([&](std::size_t from, int, int to) {
        ++link_begin_[from + 1];
        ++link_begin_[static_cast<std::size_t>(to) + 1];
    });
    for (std::size_t k = 1; k <= count(); ++k) link_begin_[k] += link_begin_[k - 1];
    if (!within(static_cast<std::int64_t>(link_begin_[count()] * sizeof(Link)))) return false;
    links_.resize(link_begin_[count()]);
    std::vector<std::uint32_t> next(link_begin_.begin(), link_begin_.end() - 1);
    each([&](std::size_t from, int d, int to) {
        const MapCell delta = step(MapCell{}, d);
        links_[next[from]++] = {to, delta};
        links_[next[static_cast<std::size_t>(to)]++] = {static_cast<int>(from), minus(MapCell{}, delta)};
    });
    return true;
}

bool Layout::fits(int group, MapCell offset) const
{
    for (std::size_t k = begins_[static_cast<std::size_t>(group)]; k < begins_[static_cast<std::size_t>(group) + 1]; ++k)
        if (!table_.free(plus(out_.cells[static_cast<std::size_t>(members_[k])], offset))) return false;
    return true;
}

void Layout::put_group(int group, MapCell offset)
{
    for (std::size_t k = begins_[static_cast<std::size_t>(group)]; k < begins_[static_cast<std::size_t>(group) + 1]; ++k) {
        MapCell& cell = out_.cells[static_cast<std::size_t>(members_[k])];
        cell = plus(cell, offset);
        table_.put(cell, members_[k]);
    }
}

// The parts of the map: groups that exits join, each group where the first
// exit that reaches it says, whole, or as near as it fits whole, or else
// east of all that the part holds.
bool Layout::place_parts()
{
    const int groups = static_cast<int>(begins_.size()) - 1;
    part_.assign(static_cast<std::size_t>(groups), -1);
    std::deque<int> queue;
    int parts = 0;
    for (int first = 0; first < groups; ++first) {
        if (part_[static_cast<std::size_t>(first)] >= 0) continue;
        table_.clear();
        int east = 0;  // the part's easternmost cell
        const auto place = [&](int group, MapCell offset) {
            const std::size_t size = begins_[static_cast<std::size_t>(group) + 1] - begins_[static_cast<std::size_t>(group)];
            if (over_ || !within(table_.growth(size) + static_cast<std::int64_t>(2 * (queue.size() + 1) * sizeof(int)))) {
                over_ = true;
                return;
            }
            part_[static_cast<std::size_t>(group)] = parts;
            put_group(group, offset);
            for (std::size_t k = begins_[static_cast<std::size_t>(group)]; k < begins_[static_cast<std::size_t>(group) + 1]; ++k)
                east = std::max(east, out_.cells[static_cast<std::size_t>(members_[k])].x);
            queue.push_back(group);
        };
        place(first, MapCell{});
        while (!over_ && !queue.empty()) {
            const int group = queue.front();
            queue.pop_front();
            for (std::size_t k = begins_[static_cast<std::size_t>(group)]; k < begins_[static_cast<std::size_t>(group) + 1]; ++k) {
                const std::size_t from = static_cast<std::size_t>(members_[k]);
                for (std::size_t l = link_begin_[from]; l < link_begin_[from + 1]; ++l) {
                    const int to = links_[l].other;
                    const int other = group_[static_cast<std::size_t>(to)];
                    if (part_[static_cast<std::size_t>(other)] >= 0) continue;
                    const MapCell want =
                        minus(plus(out_.cells[from], links_[l].delta), out_.cells[static_cast<std::size_t>(to)]);
                    if (fits(other, want)) {
                        place(other, want);
                        continue;
                    }
                    const bool single = begins_[static_cast<std::size_t>(other) + 1] - begins_[static_cast<std::size_t>(other)] == 1;
                    MapCell near;
                    if (nearest(want, single ? kNear : 2, near, [&](MapCell offset) { return fits(other, offset); })) {
                        place(other, near);
                        continue;
                    }
                    int west = out_.cells[static_cast<std::size_t>(members_[begins_[static_cast<std::size_t>(other)]])].x;
                    for (std::size_t m = begins_[static_cast<std::size_t>(other)]; m < begins_[static_cast<std::size_t>(other) + 1]; ++m)
                        west = std::min(west, out_.cells[static_cast<std::size_t>(members_[m])].x);
                    place(other, {east + 2 - west, want.y, want.level});
                }
            }
        }
        ++parts;
        if (over_ || !within()) return false;
    }
    return true;
}

// The parts in rows, in the order of their lowest rooms, a cell apart, no
// row wider than the widest part or than the side of a square that would
// hold them all.
bool Layout::pack_parts()
{
    const std::size_t parts = part_.empty() ? 0 : static_cast<std::size_t>(*std::max_element(part_.begin(), part_.end())) + 1;
    struct Box {
        int west = 0, east = -1, south = 0, north = -1;
    };
    if (!within(static_cast<std::int64_t>(parts * sizeof(Box) + parts / 8))) return false;
    std::vector<Box> boxes(parts);
    std::vector<bool> seen(parts, false);
    for (std::size_t room = 0; room < count(); ++room) {
        const std::size_t part = static_cast<std::size_t>(part_[static_cast<std::size_t>(group_[room])]);
        const MapCell& cell = out_.cells[room];
        Box& box = boxes[part];
        if (!seen[part]) {
            box = {cell.x, cell.x, cell.y, cell.y};
            seen[part] = true;
        }
        box.west = std::min(box.west, cell.x);
        box.east = std::max(box.east, cell.x);
        box.south = std::min(box.south, cell.y);
        box.north = std::max(box.north, cell.y);
    }
    double area = 0;
    int widest = 0;
    for (const Box& box : boxes) {
        area += double(box.east - box.west + 2) * double(box.north - box.south + 2);
        widest = std::max(widest, box.east - box.west + 1);
    }
    const int row_width = std::max(widest, static_cast<int>(std::ceil(std::sqrt(area))));
    int x = 0, top = 0, row_height = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        Box& box = boxes[part];
        const int width = box.east - box.west + 1, height = box.north - box.south + 1;
        if (x > 0 && x + width > row_width) {
            top += row_height + 1;
            x = 0;
            row_height = 0;
        }
        // The box keeps only the part's shift from here on.
        box.west = x - box.west;
        box.south = -top - box.north;
        x += width + 1;
        row_height = std::max(row_height, height);
    }
    const int bottom = top + row_height - 1;  // the southernmost row, as a depth
    out_.width = 0;
    out_.height = parts ? bottom + 1 : 0;
    for (std::size_t room = 0; room < count(); ++room) {
        MapCell& cell = out_.cells[room];
        const Box& shift = boxes[static_cast<std::size_t>(part_[static_cast<std::size_t>(group_[room])])];
        cell.x += shift.west;
        cell.y += shift.south;
        cell.y += bottom;
        out_.width = std::max(out_.width, cell.x + 1);
        if (room == 0) out_.lowest = out_.highest = cell.level;
        out_.lowest = std::min(out_.lowest, cell.level);
        out_.highest = std::max(out_.highest, cell.level);
    }
    return true;
}

}  // namespace

MapCell step(MapCell from, int direction)
{
    const int* by = kStep[direction];
    return {from.x + by[0], from.y + by[1], from.level + by[2]};
}

std::int64_t MapLayout::index(int room) const
{
    if (room >= 1 && room <= drawn) return room - 1;
    const auto found = std::lower_bound(undrawn.begin(), undrawn.end(), room);
    if (found == undrawn.end() || *found != room) return -1;
    return drawn + (found - undrawn.begin());
}

MapLayout lay_out_map(const RoomModel& rooms, std::int64_t bytes)
{
    MapLayout layout;
    layout.drawn = rooms.drawn();
    layout.undrawn.assign(rooms.undrawn.begin(), rooms.undrawn.end());
    layout.cells.resize(static_cast<std::size_t>(layout.drawn) + layout.undrawn.size());
    Layout(rooms, layout, bytes).run();
    return layout;
}
