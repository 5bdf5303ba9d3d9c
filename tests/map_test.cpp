// The map, black-box: the exact DOT of the bundled example, of its database
// text and of a game with every kind of exit; each drawn by neato -n2
// without a word on standard error. The map's JSON is the room JSON with
// each room's place; every exit of the room graph is on the map.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "image_builder.h"
#include "map_games.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using image::Game;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

const std::string kHead =
    "digraph map {\n"
    "  graph [splines=false, outputorder=edgesfirst];\n"
    "  node [shape=box, fontsize=10, style=filled, fillcolor=white];\n"
    "  edge [fontsize=9];\n";

// Rooms 1, 2 and 3 north of one another, room 4 above room 3: level +1 is
// the panel to the right, room 4 in the column of room 3.
std::string example_map(const std::string& title, const std::string& quote)
{
    return "// map of " + title + "\n" + kHead +
           "  level0 [shape=plaintext, fontsize=14, label=\"level 0\", pos=\"172,271!\"];\n"
           "  level1 [shape=plaintext, fontsize=14, label=\"level +1\", pos=\"612,271!\"];\n"
           "  r1 [label=\"1: on a rocky shore. A white tower stands...\\n- Driftwood\", pos=\"172,39!\"];\n"
           "  r2 [label=\"2: on a path of crushed shells\\n- Box of matches\", pos=\"172,117!\"];\n"
           "  r3 [label=\"3: inside the lighthouse. A sign says " + quote + "KEEP...\\nup: 4\", pos=\"172,201!\"];\n"
           "  r4 [label=\"4: in the lamp room at the top of the tower\\ndown: 3\\n- Great brass lamp\", pos=\"612,201!\"];\n"
           "  r1 -> r2 [dir=none];\n"
           "  r2 -> r3 [dir=none];\n"
           "}\n";
}

// Room 1 north to 2 and back; east to 3 one way, and 3 north to 1 one way;
// 2 east to itself; 1 down to room 9, which the game does not have.
Game every_kind()
{
    return samples::every_kind_of_exit();
}

// The one-way exit east puts room 3 east of room 1, where it also draws
// the way back north as a line of its own; room 9 is a level below.
const std::string kEveryKindMap =
    "// map of game (engine 0, Velmoran)\n" + kHead +
    "  level_1 [shape=plaintext, fontsize=14, label=\"level -1\", pos=\"230,180!\"];\n"
    "  level0 [shape=plaintext, fontsize=14, label=\"level 0\", pos=\"786,180!\"];\n"
    "  r1 [label=\"1: Hall \\\"big\\\" \\\\ caf\xc3\xa9\\ndown: 9\\n- Key\", pos=\"728,45!\"];\n"
    "  r2 [label=\"2: A very long description that goes on and...\", pos=\"728,123!\"];\n"
    "  r3 [label=\"3: Attic\", pos=\"958,45!\"];\n"
    "  r9 [label=\"room 9 (missing)\\ndown from 1\\n- Ghost\", pos=\"172,45!\", style=\"dashed,filled\"];\n"
    "  r1 -> r2 [dir=none];\n"
    "  r1 -> r3 [style=dashed];\n"
    "  r2 -> r2 [style=dashed, taillabel=\"e\"];\n"
    "  r3 -> r1 [style=dashed, taillabel=\"n\"];\n"
    "  carried [shape=note, label=\"carried at the start\\n- Lamp\", pos=\"70,-39!\"];\n"
    "}\n";

// Cut inside room 2's exits: room 1 is drawn with what its exits name, and
// the note of what was not read.
Game cut_in_exits()
{
    return samples::every_kind_of_exit_cut_in_exits();
}

const std::string kCutMap =
    "// map of game (engine 0, Velmoran)\n" + kHead +
    "  level_1 [shape=plaintext, fontsize=14, label=\"level -1\", pos=\"212,167!\"];\n"
    "  level0 [shape=plaintext, fontsize=14, label=\"level 0\", pos=\"732,167!\"];\n"
    "  r1 [label=\"1: Hall \\\"big\\\" \\\\ caf\xc3\xa9\\ndown: 9\", pos=\"626,39!\"];\n"
    "  r2 [label=\"room 2 (not in the file)\", pos=\"626,110!\", style=\"dashed,filled\"];\n"
    "  r3 [label=\"room 3 (not in the file)\", pos=\"838,39!\", style=\"dashed,filled\"];\n"
    "  r9 [label=\"room 9 (missing)\\ndown from 1\", pos=\"106,39!\", style=\"dashed,filled\"];\n"
    "  r1 -> r2 [style=dashed];\n"
    "  r1 -> r3 [style=dashed];\n"
    "  unread [shape=note, label=\"not read: rooms 1 of 3, items 0 of 4\", pos=\"118,-32!\"];\n"
    "}\n";

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What neato -n2 says on standard error as it draws map.dot.
std::string neato_warnings(const ScratchDir& dir)
{
    const std::string command = "neato -n2 -Tsvg -o '" + dir.file("map.svg") + "' '" + dir.file("map.dot") +
                                "' 2>'" + dir.file("neato.err") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "neato is missing or failed: " << dir.read("neato.err");
    EXPECT_NE(dir.read("map.svg").find("<svg"), std::string::npos);
    return dir.read("neato.err");
}

struct MapCase {
    const char* shows;
    std::string name;
    std::string bytes;
    std::string map;
    int status;
    std::string err = "";
};

std::vector<MapCase> map_cases()
{
    const std::string example = file_bytes(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam");
    const std::string text = file_bytes(GAMECONV_SOURCE_DIR "/examples/lighthouse.txt");
    return {
        {"the bundled example", "game", example, example_map("game (engine 0, Velmoran)", "\\\""), 0},
        {"the example's database text", "game.txt", text, example_map("game.txt (database text)", "`"), 0},
        {"every kind of exit", "game", image::build_image(every_kind()), kEveryKindMap, 0},
        {"an image cut inside the exits: drawn as far as read", "game", image::build_image(cut_in_exits()), kCutMap, 1},
        {"not a game image: nothing to draw", "game", std::string(9000, 'x'), "// map of game\n" + kHead + "}\n", 1,
         "gamemap: game: nothing to draw: Cannot understand the engine!\n"},
    };
}

TEST(Map, DrawsEachGameWithEveryRoomPinned)
{
    for (const MapCase& c : map_cases()) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write(c.name, c.bytes);
        auto result = run_gamemap({"gamemap", "--map", "-o", "map.dot", c.name}, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(dir.read("map.dot"), c.map);
        EXPECT_EQ(neato_warnings(dir), "");
        EXPECT_EQ(run_gamemap({"gamemap", "-m", c.name}, dir).out, c.map);
    }
}

// Each room's "at" taken out, the map's JSON is the room JSON.
TEST(Map, ItsJsonIsTheRoomJsonWithEachRoomsPlace)
{
    for (const MapCase& c : map_cases()) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write(c.name, c.bytes);
        const auto map = run_gamemap({"gamemap", "-m", "-j", c.name}, dir);
        const auto rooms = run_gamemap({"gamemap", "-r", "-j", c.name}, dir);
        EXPECT_EQ(map.status, rooms.status);
        EXPECT_EQ(map.err, rooms.err);
        nlohmann::json json = nlohmann::json::parse(map.out);
        if (json["rooms"].is_array())
            for (auto& room : json["rooms"]) {
                ASSERT_TRUE(room["at"].is_array());
                EXPECT_EQ(room["at"].size(), 3u);
                room.erase("at");
            }
        EXPECT_EQ(json, nlohmann::json::parse(rooms.out));
    }
    ScratchDir dir;
    dir.write("game", file_bytes(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam"));
    const nlohmann::json json = nlohmann::json::parse(run_gamemap({"gamemap", "--map", "--json", "game"}, dir).out);
    std::vector<std::vector<int>> at;
    for (const auto& room : json["rooms"]) at.push_back(room["at"].get<std::vector<int>>());
    EXPECT_EQ(at, (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 2, 1}}));
}

// In a maze, every exit the room graph draws is on the map: a line between
// its rooms, or, up or down to the room right above or below, the mark on
// the room it leaves; and neato draws it all.
TEST(Map, DrawsEveryExitOfAMaze)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScratchDir dir;
        dir.write("maze", image::build_image(map_games::as_image(map_games::maze(seed, 120, 0.4))));
        const auto result = run_gamemap({"gamemap", "-m", "-o", "map.dot", "maze"}, dir);
        EXPECT_EQ(result.status, 0);
        const std::string map = dir.read("map.dot");
        std::set<std::pair<int, int>> lines;
        const std::regex line("  r(\\d+) -> r(\\d+) ");
        for (auto it = std::sregex_iterator(map.begin(), map.end(), line); it != std::sregex_iterator(); ++it)
            lines.insert({std::stoi((*it)[1]), std::stoi((*it)[2])});
        const nlohmann::json json = nlohmann::json::parse(run_gamemap({"gamemap", "-m", "-j", "maze"}, dir).out);
        std::map<int, std::vector<int>> cell;
        for (const auto& room : json["rooms"]) cell[room["room"].get<int>()] = room["at"].get<std::vector<int>>();
        for (const auto& room : json["rooms"]) {
            const int from = room["room"];
            const std::string node = "  r" + std::to_string(from) + " [label=\"";
            const std::size_t at = map.find(node);
            ASSERT_NE(at, std::string::npos) << from;
            const std::string label = map.substr(at, map.find('\n', at) - at);
            for (const auto& exit : room["exits"]) {
                const int to = exit["room"];
                const std::string d = exit["direction"];
                const bool line_drawn = lines.count({from, to}) || lines.count({to, from});
                const int level = d == "u" ? 1 : d == "d" ? -1 : 0;
                const std::vector<int> above = {cell[from][0], cell[from][1], cell[from][2] + level};
                if (level != 0 && cell[to] == above)
                    EXPECT_NE(label.find(std::string(level > 0 ? "\\nup: " : "\\ndown: ") + std::to_string(to)),
                              std::string::npos)
                        << from << " " << d << " " << to;
                else
                    EXPECT_TRUE(line_drawn) << from << " " << d << " " << to;
            }
        }
        EXPECT_EQ(neato_warnings(dir), "");
    }
}

}  // namespace
