#pragma once

#include <cstdint>
#include <vector>

struct RoomModel;

// Where the map puts each room: a cell of a grid and a level, decided from
// the exits' directions alone. n, s, e and w are one cell north, south,
// east and west; u and d one level up and down.

struct MapCell {
    int x = 0;      // grows to the east
    int y = 0;      // grows to the north
    int level = 0;  // grows upward

    bool operator==(const MapCell& other) const
    {
        return x == other.x && y == other.y && level == other.level;
    }
    bool operator!=(const MapCell& other) const { return !(*this == other); }
};

// The cell one step from `from` in a direction of kDirectionNames.
MapCell step(MapCell from, int direction);

struct MapLayout {
    // Rooms 1 to drawn() of the model, then its undrawn rooms in order.
    std::vector<MapCell> cells;
    std::vector<int> undrawn;  // the model's undrawn rooms, ascending
    int drawn = 0;
    // Cells span 0 to width - 1 east and 0 to height - 1 north; levels
    // lowest to highest.
    int width = 0;
    int height = 0;
    int lowest = 0;
    int highest = 0;
    // Laying the rooms out would have taken more than the bytes it was
    // given: the cells are not decided.
    bool over_bound = false;

    // The index in cells of a room the model draws or names; -1 for none.
    std::int64_t index(int room) const;
    const MapCell& at(int room) const { return cells[static_cast<std::size_t>(index(room))]; }
};

// The rules, in their order of weight:
// - exits that agree both ways (n from A to B and s from B back to A) bind
//   their rooms into groups, each laid out by a walk from its lowest room
//   that puts every room where most of the rooms placed and joined to it
//   would have it, one step from each, where that cell is free, or else on
//   the nearest free cell;
// - each group then keeps its shape: a one-way exit, or one that goes
//   back by another direction, only says where a group stands beside the
//   groups already placed, if it fits there whole, or else as near as it
//   fits;
// - the groups that exits join make one part of the map, placed from its
//   lowest room; parts stand apart, a cell between them, in rows, in the
//   order of their lowest rooms.
// No two rooms share a cell and level. The part of room 1 has room 1 on
// level 0, and each part's lowest room is on level 0. What the layout
// allocates is counted as it goes, and it stops once that passes `bytes`.
MapLayout lay_out_map(const RoomModel& rooms, std::int64_t bytes);
