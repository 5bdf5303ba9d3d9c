// Where the tables of the data area lie.

#include <gtest/gtest.h>

#include "image/engines.h"
#include "image/game_image.h"
#include "image/layout.h"

namespace {

struct LayoutCase {
    const char* shows;
    int engine;
    std::int64_t data_start;
    int A, W, L;
    std::int64_t verb, noun, room;
};

const LayoutCase kLayoutCases[] = {
    {"engine 0 worked example", 0, 5607, 100, 60, 4, 7223, 7528, 7833},
    {"engine 1 as engine 0", 1, 6725, 100, 60, 4, 8341, 8646, 8951},
    {"engine 1 with a skip marker", 1, 6727, 0, 0, 0, 6743, 6744, 6745},
    {"engine 3 stores A - 2 records", 3, 5271, 103, 60, 4, 6887, 7192, 7497},
    {"engine 3 with A = 2 stores none", 3, 5271, 2, 0, 0, 5271, 5272, 5273},
    {"engine 3 with A below 2 places the verbs before the data", 3, 5271, 0, 0, 0, 5239, 5240, 5241},
    {"W = 0", 0, 5607, 0, 0, 9, 5623, 5633, 5643},
    {"L = 0", 0, 5607, 0, 2, 0, 5623, 5626, 5629},
    {"counts from beyond the end", 0, 5607, -257, -257, -257, 5607 - 4096, 5607 - 4096 + 65536,
     5607 - 4096 + 131072},
    // 64-bit positions: no count can wrap an offset around.
    {"the largest counts", 0, 5607, 65535, 65535, 65535, 5607 + 16 * 65536,
     5607 + 16 * 65536 + 65536LL * 65536, 5607 + 16 * 65536 + 2 * 65536LL * 65536},
};

TEST(Layout, PlacesTheFirstTables)
{
    for (const auto& c : kLayoutCases) {
        GameImage game;
        game.engine = c.engine;
        game.DATA_START = c.data_start;
        game.A = c.A;
        game.W = c.W;
        game.L = c.L;
        EXPECT_TRUE(find_data(game)) << c.shows;
        EXPECT_EQ(game.action_offset, c.data_start) << c.shows;
        EXPECT_EQ(game.verb_offset, c.verb) << c.shows;
        EXPECT_EQ(game.noun_offset, c.noun) << c.shows;
        EXPECT_EQ(game.room_offset, c.room) << c.shows;
    }
}

TEST(Layout, Engine2WaitsForItsPackedActions)
{
    GameImage game;
    game.engine = 2;
    game.DATA_START = 6886;
    game.W = 60;
    game.L = 4;
    game.verb_offset = -5;
    EXPECT_TRUE(find_data(game));
    EXPECT_EQ(game.action_offset, 6886);
    EXPECT_EQ(game.verb_offset, -5);  // untouched until the actions are read
    place_tables(game, 6906);
    EXPECT_EQ(game.verb_offset, 6906);
    EXPECT_EQ(game.noun_offset, 7211);
    EXPECT_EQ(game.room_offset, 7516);
}

// The refusal's message and progress line are the driver's (see the
// endings tests); the layout only says that it cannot place the tables.
TEST(Layout, CannotPlaceEngine4)
{
    GameImage game;
    game.engine = 4;
    game.DATA_START = 8275;
    EXPECT_FALSE(find_data(game));
    EXPECT_EQ(game.action_offset, 8275);
}

}  // namespace
