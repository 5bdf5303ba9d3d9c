// The room graph, black-box: the exact DOT of the bundled example, of a game
// that shows every kind of node and edge, and of the same game cut short;
// and each drawn by Graphviz without a word on standard error.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "image_builder.h"
#include "program_runner.h"

namespace {

using image::Game;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

const std::string kExampleGraph =
    "// rooms of game (engine 0, Velmoran)\n"
    "digraph rooms {\n"
    "  node [shape=box];\n"
    "  r1 [label=\"1: on a rocky shore. A white tower stands...\\n- Driftwood\"];\n"
    "  r2 [label=\"2: on a path of crushed shells\\n- Box of matches\"];\n"
    "  r3 [label=\"3: inside the lighthouse. A sign says \\\"KEEP...\"];\n"
    "  r4 [label=\"4: in the lamp room at the top of the tower\\n- Great brass lamp\"];\n"
    "  r1 -> r2 [label=\"n / s\", dir=both];\n"
    "  r2 -> r3 [label=\"n / s\", dir=both];\n"
    "  r3 -> r4 [label=\"u / d\", dir=both];\n"
    "}\n";

// Exits north, south, east, west, up, down. Room 1 and 2 lead to each other
// both ways, 1 to 3 and 3 to 1 only one way each (east, then north), room 2
// east to itself, room 1 down to room 9 that the game does not have.
const std::string kHall = "Hall \"big\" \\ caf\xe9\nsecond line";
const std::string kLong = "A very long description that goes on and on past forty characters";

Game every_kind()
{
    Game game;
    game.actions = {{0, 0, 0, 0, 0, 0, 0, 0}};
    game.words = {{"V", "N"}};
    game.rooms = {{{0, 0, 0, 0, 0, 0}, ""},
                  {{2, 0, 3, 0, 0, 9}, kHall},
                  {{0, 1, 2, 0, 0, 0}, kLong},
                  {{1, 0, 0, 0, 0, 0}, "Attic"}};
    game.messages = {""};
    game.items = {{"Lamp", 255}, {"Key", 1}, {"Ghost", 9}, {"Nothing", 0}};
    return game;
}

const std::string kEveryKindGraph =
    "// rooms of game (engine 0, Velmoran)\n"
    "digraph rooms {\n"
    "  node [shape=box];\n"
    "  r1 [label=\"1: Hall \\\"big\\\" \\\\ caf\xc3\xa9\\n- Key\"];\n"
    "  r2 [label=\"2: A very long description that goes on and...\"];\n"
    "  r3 [label=\"3: Attic\"];\n"
    "  r9 [label=\"room 9 (missing)\\n- Ghost\", style=dashed];\n"
    "  r1 -> r2 [label=\"n / s\", dir=both];\n"
    "  r1 -> r3 [label=\"e\"];\n"
    "  r1 -> r9 [label=\"d\"];\n"
    "  r2 -> r2 [label=\"e\"];\n"
    "  r3 -> r1 [label=\"n\"];\n"
    "  carried [shape=note, label=\"carried at the start\\n- Lamp\"];\n"
    "}\n";

// Cut inside room 2's exits: only room 1 is drawn, the rooms it leads to are
// marked, and no item is read.
Game cut_in_exits()
{
    Game game = every_kind();
    std::size_t texts = 0;
    for (const auto& room : game.rooms) texts += room.text.size() + 1;
    game.size = 5607 + 16 + 8 + texts + 2 * 6 + 3;
    return game;
}

const std::string kCutGraph =
    "// rooms of game (engine 0, Velmoran)\n"
    "digraph rooms {\n"
    "  node [shape=box];\n"
    "  r1 [label=\"1: Hall \\\"big\\\" \\\\ caf\xc3\xa9\"];\n"
    "  r2 [label=\"room 2 (not in the file)\", style=dashed];\n"
    "  r3 [label=\"room 3 (not in the file)\", style=dashed];\n"
    "  r9 [label=\"room 9 (missing)\", style=dashed];\n"
    "  r1 -> r2 [label=\"n\"];\n"
    "  r1 -> r3 [label=\"e\"];\n"
    "  r1 -> r9 [label=\"d\"];\n"
    "}\n";

struct GraphCase {
    const char* shows;
    std::string image;
    std::string graph;
    int status;
};

std::vector<GraphCase> graph_cases()
{
    std::ifstream example(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    return {
        {"the bundled example", bytes, kExampleGraph, 0},
        {"every kind of node and edge", image::build_image(every_kind()), kEveryKindGraph, 0},
        {"an image cut inside the exits", image::build_image(cut_in_exits()), kCutGraph, 1},
        {"not a game image", std::string(9000, 'x'),
         "// rooms of game\ndigraph rooms {\n  node [shape=box];\n}\n", 1},
    };
}

// Runs dot on the graph and returns what it says on standard error.
std::string dot_warnings(const ScratchDir& dir)
{
    const std::string command = "dot -Tsvg -o '" + dir.file("graph.svg") + "' '" + dir.file("graph.dot") +
                                "' 2>'" + dir.file("dot.err") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "dot is missing or failed: " << dir.read("dot.err");
    EXPECT_NE(dir.read("graph.svg").find("<svg"), std::string::npos);
    return dir.read("dot.err");
}

TEST(RoomGraph, DrawsEachImage)
{
    for (const GraphCase& c : graph_cases()) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game", c.image);
        auto result = run_gamemap({"gamemap", "--rooms", "-o", "graph.dot", "game"}, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(dir.read("graph.dot"), c.graph);
        EXPECT_EQ(dot_warnings(dir), "");
        // Deterministic: the same image, the same bytes.
        EXPECT_EQ(run_gamemap({"gamemap", "-r", "game"}, dir).out, c.graph);
    }
}

}  // namespace
