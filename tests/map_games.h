#pragma once

// Games made for the map: rooms on a grid joined by exits both ways between
// neighbours, the same with exits that break the grid, and mazes of exits
// at random; as game images (up to 255 rooms) or as database texts.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "image_builder.h"

namespace map_games {

using Cell = std::array<int, 3>;  // east, north, up
using Exits = std::array<int, 6>; // n, s, e, w, u, d

constexpr Cell kStep[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

struct MapGame {
    std::vector<Exits> exits;  // room 0 on
    std::vector<Cell> cells;   // where the grid has each room; empty for a maze
    int rooms() const { return static_cast<int>(exits.size()) - 1; }
};

// A random walk in a box of the given size from its corner: each cell it
// first reaches is a room, numbered at random; each step is an exit both
// ways between the two rooms, so that a walk that comes back to a room
// closes a loop, and `extra` of the other pairs of neighbouring rooms are
// joined as well. Up and down steps are rarer than the others.
inline MapGame grid_game(unsigned seed, int rooms, Cell box, double extra)
{
    std::mt19937 random(seed);
    std::map<Cell, int> at;  // the walk's order
    std::vector<Cell> order;
    std::vector<std::pair<int, int>> joined;  // by walk order, with the direction
    Cell here{0, 0, 0};
    at[here] = 0;
    order.push_back(here);
    std::vector<Exits> by_walk(1);
    const auto join = [&](int a, int b, int d) {
        by_walk[static_cast<std::size_t>(a)][static_cast<std::size_t>(d)] = b + 1;
        by_walk[static_cast<std::size_t>(b)][static_cast<std::size_t>(d ^ 1)] = a + 1;
    };
    while (static_cast<int>(order.size()) < rooms) {
        const int d = std::uniform_int_distribution<int>(0, 9)(random) % (box[2] > 1 ? 6 : 4);
        const Cell next{here[0] + kStep[d][0], here[1] + kStep[d][1], here[2] + kStep[d][2]};
        if (next[0] < 0 || next[1] < 0 || next[2] < 0 || next[0] >= box[0] || next[1] >= box[1] || next[2] >= box[2])
            continue;
        auto found = at.find(next);
        if (found == at.end()) {
            found = at.emplace(next, static_cast<int>(order.size())).first;
            order.push_back(next);
            by_walk.emplace_back();
        }
        join(at[here], found->second, d);
        here = next;
    }
    for (std::size_t a = 0; a < order.size(); ++a)
        for (int d = 0; d < 6; d += 2) {
            const Cell& c = order[a];
            const auto found = at.find({c[0] + kStep[d][0], c[1] + kStep[d][1], c[2] + kStep[d][2]});
            if (found != at.end() && std::uniform_real_distribution<double>(0, 1)(random) < extra)
                join(static_cast<int>(a), found->second, d);
        }
    // Room numbers at random: the layout must not lean on the walk's order.
    std::vector<int> number(order.size());
    for (std::size_t k = 0; k < number.size(); ++k) number[k] = static_cast<int>(k) + 1;
    std::shuffle(number.begin(), number.end(), random);
    MapGame game;
    game.exits.assign(order.size() + 1, Exits{});
    game.cells.assign(order.size() + 1, Cell{});
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t room = static_cast<std::size_t>(number[k]);
        game.cells[room] = order[k];
        for (int d = 0; d < 6; ++d) {
            const int to = by_walk[k][static_cast<std::size_t>(d)];
            game.exits[room][static_cast<std::size_t>(d)] = to ? number[static_cast<std::size_t>(to - 1)] : 0;
        }
    }
    return game;
}

// Exits added where a room has none: `one_way` that lead anywhere with no
// way back, and `breaking` pairs both ways between rooms that are not
// neighbours in that direction.
inline void add_noise(MapGame& game, unsigned seed, int one_way, int breaking)
{
    std::mt19937 random(seed);
    const auto any_room = [&] { return std::uniform_int_distribution<int>(1, game.rooms())(random); };
    const auto any_direction = [&] { return std::uniform_int_distribution<int>(0, 5)(random); };
    for (int added = 0, tries = 0; added < one_way && tries < 100000; ++tries) {
        const int from = any_room(), to = any_room(), d = any_direction();
        Exits& exits = game.exits[static_cast<std::size_t>(from)];
        if (exits[static_cast<std::size_t>(d)] != 0 ||
            game.exits[static_cast<std::size_t>(to)][static_cast<std::size_t>(d ^ 1)] == from)
            continue;
        exits[static_cast<std::size_t>(d)] = to;
        ++added;
    }
    for (int added = 0, tries = 0; added < breaking && tries < 100000; ++tries) {
        const int from = any_room(), to = any_room(), d = any_direction();
        Exits& there = game.exits[static_cast<std::size_t>(from)];
        Exits& back = game.exits[static_cast<std::size_t>(to)];
        const Cell& a = game.cells[static_cast<std::size_t>(from)];
        const Cell& b = game.cells[static_cast<std::size_t>(to)];
        const Cell one_on{a[0] + kStep[d][0], a[1] + kStep[d][1], a[2] + kStep[d][2]};
        if (from == to || one_on == b || there[static_cast<std::size_t>(d)] || back[static_cast<std::size_t>(d ^ 1)])
            continue;
        there[static_cast<std::size_t>(d)] = to;
        back[static_cast<std::size_t>(d ^ 1)] = from;
        ++added;
    }
}

// Each exit of each room, with the given chance, to any room at random.
inline MapGame maze(unsigned seed, int rooms, double chance)
{
    std::mt19937 random(seed);
    MapGame game;
    game.exits.assign(static_cast<std::size_t>(rooms) + 1, Exits{});
    for (int room = 1; room <= rooms; ++room)
        for (int& to : game.exits[static_cast<std::size_t>(room)])
            if (std::uniform_real_distribution<double>(0, 1)(random) < chance)
                to = std::uniform_int_distribution<int>(1, rooms)(random);
    return game;
}

inline std::string room_text(int room) { return "Room " + std::to_string(room); }

// An engine-0 game image of the rooms.
inline image::Game as_image(const MapGame& game)
{
    image::Game image;
    image.actions = {{0, 0, 0, 0, 0, 0, 0, 0}};
    image.words = {{"GO", "N"}};
    for (std::size_t room = 0; room < game.exits.size(); ++room)
        image.rooms.push_back({game.exits[room], room == 0 ? "" : room_text(static_cast<int>(room))});
    image.messages = {""};
    image.items = {{"Lamp", 1}};
    return image;
}

// The same as a database text, for games of more rooms than an image can
// number (a text says that an exit past 255 is outside an image's range).
inline std::string as_text(const MapGame& game)
{
    std::string text = " 0 \n 0 \n 0 \n 0 \n " + std::to_string(game.rooms()) + " \n 0 \n 0 \n 1 \n 3 \n 20 \n 0 \n 0 \n \n";
    for (int k = 0; k < 8; ++k) text += " 0 \n";
    text += "\n\"GO\"\n\"N\"\n\n";
    for (std::size_t room = 0; room < game.exits.size(); ++room) {
        for (int to : game.exits[room]) text += " " + std::to_string(to) + " \n";
        text += "\"" + (room == 0 ? std::string() : room_text(static_cast<int>(room))) + "\"\n";
    }
    text += "\n\"\"\n\n\"Lamp\" 1 \n\n\"\"\n\n";
    return text;
}

}  // namespace map_games
