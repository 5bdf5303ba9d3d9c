// The map's layout, through the built gamemap: games made on a grid come
// back as that grid, exactly; exits that break the grid leave the grid's
// own exits where they were; mazes put every room on a cell of its own.
// The games are game images made by the image builder, or database texts
// for more rooms than an image can number.

#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include <nlohmann/json.hpp>

#include "image_builder.h"
#include "map_games.h"
#include "program_runner.h"

namespace {

using map_games::Cell;
using map_games::MapGame;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

// Each room's "at" in the map's JSON, by room number.
std::map<int, Cell> placed(const MapGame& game, bool text)
{
    ScratchDir dir;
    dir.write("game", text ? map_games::as_text(game) : image::build_image(map_games::as_image(game)));
    const auto result = run_gamemap({"gamemap", "-m", "-j", "game"}, dir);
    EXPECT_EQ(result.status, text && game.rooms() > 255 ? 1 : 0) << result.err;
    std::map<int, Cell> at;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    for (const auto& room : json["rooms"])
        at[room["room"].get<int>()] = {room["at"][0].get<int>(), room["at"][1].get<int>(), room["at"][2].get<int>()};
    return at;
}

Cell difference(const Cell& a, const Cell& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// How many rooms stand where the grid has them, seen from room 1: the map
// may move the whole grid, nothing else.
int rooms_in_place(const MapGame& game, const std::map<int, Cell>& at)
{
    int in_place = 0;
    for (int room = 1; room <= game.rooms(); ++room)
        in_place += difference(at.at(room), at.at(1)) ==
                    difference(game.cells[static_cast<std::size_t>(room)], game.cells[1]);
    return in_place;
}

bool cells_of_their_own(const std::map<int, Cell>& at)
{
    std::set<Cell> cells;
    for (const auto& [room, cell] : at) cells.insert(cell);
    return cells.size() == at.size();
}

struct GridCase {
    const char* shows;
    int games;
    int rooms;
    Cell box;
    double extra;  // the share of the other neighbours joined
    bool text;
};

const GridCase kGridCases[] = {
    {"a walk on one level, few loops", 20, 40, {8, 8, 1}, 0.1, false},
    {"a walk over two levels, about 60 rooms", 20, 60, {8, 6, 2}, 0.3, false},
    {"a crowded box of four levels, many loops", 10, 200, {7, 7, 5}, 0.6, false},
    {"a long thin walk whose loops close far apart", 10, 250, {90, 3, 1}, 0.5, false},
    {"a text of 5000 rooms on six levels", 2, 5000, {40, 40, 6}, 0.4, true},
};

TEST(MapLayout, AGridGameComesBackAsItsGrid)
{
    int games = 0;
    for (const GridCase& c : kGridCases)
        for (int k = 0; k < c.games; ++k, ++games) {
            SCOPED_TRACE(std::string(c.shows) + ", game " + std::to_string(k));
            const MapGame game = map_games::grid_game(static_cast<unsigned>(1000 * games + 7), c.rooms, c.box, c.extra);
            const auto at = placed(game, c.text);
            ASSERT_EQ(static_cast<int>(at.size()), game.rooms());
            EXPECT_EQ(rooms_in_place(game, at), game.rooms());
        }
    std::cout << "grid games: " << games << ", every one compared room by room\n";
}

struct NoiseCase {
    const char* shows;
    int games;
    int rooms;
    Cell box;
    int one_way;
    int breaking;
    double kept;  // the least share of the grid's exits kept one cell on
};

// One-way exits never move a room that exits both ways have placed: the
// grid stays whole. A pair both ways that breaks the grid cannot always be
// told from the grid's own; where loops close it is the one left out.
const NoiseCase kNoiseCases[] = {
    {"one-way exits anywhere", 20, 60, {8, 6, 2}, 20, 0, 1.0},
    {"exits both ways that break a grid of many loops", 20, 100, {6, 6, 3}, 5, 5, 0.997},
    {"both kinds over a sparse walk", 20, 60, {10, 10, 2}, 10, 3, 0.95},
};

TEST(MapLayout, ExitsThatBreakTheGridLeaveItsOwnExitsInPlace)
{
    for (const NoiseCase& c : kNoiseCases) {
        SCOPED_TRACE(c.shows);
        int kept = 0, exits = 0;
        for (int k = 0; k < c.games; ++k) {
            const unsigned seed = static_cast<unsigned>(7919 * k + c.rooms);
            MapGame game = map_games::grid_game(seed, c.rooms, c.box, 0.5);
            const MapGame grid = game;
            map_games::add_noise(game, seed + 1, c.one_way, c.breaking);
            const auto at = placed(game, false);
            EXPECT_TRUE(cells_of_their_own(at));
            for (int room = 1; room <= grid.rooms(); ++room)
                for (int d = 0; d < 6; ++d)
                    if (const int to = grid.exits[static_cast<std::size_t>(room)][static_cast<std::size_t>(d)]) {
                        ++exits;
                        kept += difference(at.at(to), at.at(room)) == map_games::kStep[d];
                    }
        }
        const double share = double(kept) / exits;
        std::cout << c.shows << ": " << kept << " of " << exits << " grid exits kept (" << share << ")\n";
        EXPECT_GE(share, c.kept);
    }
}

TEST(MapLayout, EveryRoomOfAMazeHasACellOfItsOwn)
{
    const std::pair<int, double> kMazes[] = {{255, 0.5}, {255, 0.9}, {100, 0.2}, {30, 1.0}};
    for (const auto& [rooms, chance] : kMazes)
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE("a maze of " + std::to_string(rooms) + " rooms, seed " + std::to_string(seed));
            const MapGame maze = map_games::maze(seed, rooms, chance);
            const auto at = placed(maze, false);
            EXPECT_EQ(static_cast<int>(at.size()), rooms);
            EXPECT_TRUE(cells_of_their_own(at));
        }
}

}  // namespace
