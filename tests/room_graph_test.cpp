// The room graph, black-box: the exact DOT of the bundled example, of a game
// that shows every kind of node and edge, of the same game cut short, and of
// images with nothing to draw; each drawn by Graphviz without a word on
// standard error. Then the same rooms as JSON.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using image::Game;
using samples::with;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

// A label holds at most 40 letters of the room text. Room 4's text has exactly 40 and stands
// whole; room 1's is cut back to the last whole word, "stands", because " to" would make 41. Exits
// that lead back the opposite way share one edge, "n / s" with dir=both. Item 3, which is nowhere,
// is not drawn.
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

// Every kind of exit, the sample games' own.
Game every_kind()
{
    return samples::every_kind_of_exit();
}

// Room 1's label stops at the line end in its text, without "...". Rooms 1 and 2 share one edge
// because n and s are opposites. East from 1 to 3 and north from 3 to 1 are not, so they stay two
// edges. Room 9 is beyond the game's rooms, yet gets a dashed node because an exit and an item
// name it.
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
    return samples::every_kind_of_exit_cut_in_exits();
}

// Room 2's way back south was not read, so the edge from room 1 is a plain "n" here. "Not in the
// file" marks a room the game counts but the image was cut before; "missing" marks a number the
// game has no room for. The counts leave out room 0.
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
    "  unread [shape=note, label=\"not read: rooms 1 of 3, items 0 of 4\"];\n"
    "}\n";

// A label that would be cut inside a letter: "x" and two-byte letters.
const std::string kUmlaut = "\xc3\xa4";

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int k = 0; k < times; ++k) all += text;
    return all;
}

// Only the text changes; room 1 keeps its exits and the Key, so kEveryKindGraph still holds for
// everything but the label's first line.
Game with_room_text(const std::string& text)
{
    return with(every_kind(), [&](Game& game) { game.rooms[1].text = text; });
}

// Gives the graph expected for with_room_text. The label goes in as it stands, so it must already
// be escaped for DOT and cut as the program would cut it.
std::string every_kind_graph_with_room1(const std::string& label)
{
    std::string graph = kEveryKindGraph;
    // The part replaced ends before the "\n- Key" of the label, so the item line stays. It must
    // match the start of room 1's line in kEveryKindGraph: if it is not found, replace throws
    // std::out_of_range.
    const std::string room1 = "  r1 [label=\"1: Hall \\\"big\\\" \\\\ caf\xc3\xa9";
    return graph.replace(graph.find(room1), room1.size(), "  r1 [label=\"1: " + label);
}

// Rooms 0 to 255, none with an exit; the lamp at location 255.
Game rooms_to_255()
{
    Game game = every_kind();
    // 256 rooms make 255 a real room number as well as the location that means carried, the one
    // clash this game is for.
    game.rooms.assign(256, {{0, 0, 0, 0, 0, 0}, "Cell"});
    // The Key at 254 shows that the location just below is still taken as a room.
    game.items = {{"Lamp", 255}, {"Key", 254}};
    return game;
}

// Room 255 is a room like the others; the lamp there is carried.
std::string rooms_to_255_graph()
{
    std::string graph = "// rooms of game (engine 0, Velmoran)\ndigraph rooms {\n  node [shape=box];\n";
    // Room 0 gets no node, so the loop starts at 1 and gives 255 nodes. The Key is listed in room
    // 254, and room 255 lists nothing, since the Lamp appears in the carried note alone.
    for (int room = 1; room <= 255; ++room)
        graph += "  r" + std::to_string(room) + " [label=\"" + std::to_string(room) + ": Cell" +
                 (room == 254 ? "\\n- Key" : "") + "\"];\n";
    return graph + "  carried [shape=note, label=\"carried at the start\\n- Lamp\"];\n}\n";
}

// Still a whole DOT graph, so dot must accept it without a warning even when there is nothing to
// draw.
const std::string kEmptyGraph = "// rooms of game (engine 0, Velmoran)\ndigraph rooms {\n  node [shape=box];\n}\n";

// The complete standard error of such a run. "game" is the name both tests give the image in the
// scratch folder.
std::string nothing_to_draw(const std::string& why)
{
    return "gamemap: game: nothing to draw: " + why + "\n";
}

// One image with what the run must leave behind. RoomGraph and RoomJson both go through these
// cases, so status and err must hold for the DOT form and the JSON form alike.
struct GraphCase {
    const char* shows;
    std::string image;
    std::string graph;
    int status;
    // Left out, it demands that the run print nothing on standard error; an image cut short ends
    // with status 1 but no message.
    std::string err = "";
};

std::string bundled_example()
{
    // Binary mode keeps the image's bytes untouched on every platform. If the file cannot be
    // opened the result is an empty string, and the case then fails on its expected graph.
    std::ifstream example(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
}

std::vector<GraphCase> graph_cases()
{
    Game cut_before_room_1 = every_kind();
    // cut_in_exits() ends inside room 2's exits; six bytes less, and room 1's exits are not whole
    // either, which leaves no room to draw. The sample's size must be set for this to be read.
    cut_before_room_1.size = *cut_in_exits().size - 6;
    return {
        {"the bundled example", bundled_example(), kExampleGraph, 0},
        {"every kind of node and edge", image::build_image(every_kind()), kEveryKindGraph, 0},
        {"an image cut inside the exits", image::build_image(cut_in_exits()), kCutGraph, 1},
        {"a label of two-byte letters that fits whole",
         image::build_image(with_room_text("x" + repeated(kUmlaut, 22))),
         every_kind_graph_with_room1("x" + repeated(kUmlaut, 22)), 0},
        {"a label cut after 40 letters, not inside one",
         image::build_image(with_room_text("x" + repeated(kUmlaut, 50))),
         every_kind_graph_with_room1("x" + repeated(kUmlaut, 39) + "..."), 0},
        {"a label cut at a word among four-byte letters",
         image::build_image(with_room_text(repeated("\xf0\x9f\x90\x9f", 30) + " " + repeated("\xf0\x9f\x90\x9f", 30))),
         every_kind_graph_with_room1(repeated("\xf0\x9f\x90\x9f", 30) + "..."), 0},
        {"an item at location 255 among 256 rooms is carried, drawn once",
         image::build_image(rooms_to_255()), rooms_to_255_graph(), 0},
        {"not a game image: nothing to draw", std::string(9000, 'x'),
         "// rooms of game\ndigraph rooms {\n  node [shape=box];\n}\n", 1,
         nothing_to_draw("Cannot understand the engine!")},
        {"the fifth engine: nothing to draw", image::build_image(with(every_kind(), [](Game& g) { g.engine = 4; })),
         "// rooms of game (engine 4, Ostrabane)\ndigraph rooms {\n  node [shape=box];\n}\n", 1,
         nothing_to_draw("cannot convert Ostrabane engine")},
        {"exits that stop before room 1: nothing to draw", image::build_image(cut_before_room_1), kEmptyGraph, 1,
         nothing_to_draw("the file ends before the exits of room 1")},
        {"a game of room 0 alone: nothing to draw", image::build_image(with(every_kind(), [](Game& g) {
             // Room 0 alone is a whole game, so the run ends with status 0 although it prints a
             // message. The item moves to location 0 so that it names no room that is gone.
             g.rooms.resize(1);
             g.items = {{"Lamp", 0}};
         })),
         kEmptyGraph, 0,
         nothing_to_draw("the game has no room but room 0")},
    };
}

// Runs dot on the graph and returns what it says on standard error.
std::string dot_warnings(const ScratchDir& dir)
{
    // Needs graph.dot already written in the folder. Dot's standard error goes to a file so that
    // the caller can compare it with nothing at all.
    const std::string command = "dot -Tsvg -o '" + dir.file("graph.svg") + "' '" + dir.file("graph.dot") +
                                "' 2>'" + dir.file("dot.err") + "'";
    // EXPECT and not ASSERT, since a GoogleTest ASSERT can only be used in a function that returns
    // void.
    EXPECT_EQ(std::system(command.c_str()), 0) << "dot is missing or failed: " << dir.read("dot.err");
    EXPECT_NE(dir.read("graph.svg").find("<svg"), std::string::npos);
    return dir.read("dot.err");
}

// Checks the graph by both routes, written with -o and printed on standard output, against the
// same exact bytes. Cases with status 1 must still give their graph.
TEST(RoomGraph, DrawsEachImage)
{
    for (const GraphCase& c : graph_cases()) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game", c.image);
        auto result = run_gamemap({"gamemap", "--rooms", "-o", "graph.dot", "game"}, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(dir.read("graph.dot"), c.graph);
        // Comes after the run that writes graph.dot, which dot reads from the same folder.
        EXPECT_EQ(dot_warnings(dir), "");
        // Deterministic: the same image, the same bytes.
        EXPECT_EQ(run_gamemap({"gamemap", "-r", "game"}, dir).out, c.graph);
    }
}

}  // namespace

namespace {

// The node names of a DOT graph in the order drawn: r1, r2, ... as numbers.
std::vector<int> drawn_rooms(const std::string& graph)
{
    std::vector<int> rooms;
    // Matches lines that start with two spaces and an r, so the node defaults and the carried and
    // unread notes are passed over.
    for (std::size_t at = graph.find("\n  r"); at != std::string::npos; at = graph.find("\n  r", at + 1)) {
        const std::size_t end = graph.find_first_of(" ", at + 4);
        // The digits start four characters after the line end. In "\n  r12 [" the space is at 6,
        // and substr(4, 2) gives "12". An edge such as "r1 -> r2" has " -" after the number and is
        // left out.
        if (graph.compare(end, 2, " [") == 0) rooms.push_back(std::stoi(graph.substr(at + 4, end - at - 4)));
    }
    return rooms;
}

// Every room the graph draws, dashed or not, is a room of the JSON, in the
// same order; and the run ends as the graph's does.
TEST(RoomJson, ListsTheRoomsTheGraphDraws)
{
    for (const GraphCase& c : graph_cases()) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game", c.image);
        auto result = run_gamemap({"gamemap", "-rj", "game"}, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        const nlohmann::json json = nlohmann::json::parse(result.out);
        std::vector<int> rooms;
        // Where nothing could be drawn "rooms" is null or empty; both loop zero times and match a
        // graph without nodes.
        for (const auto& room : json["rooms"]) rooms.push_back(room["room"]);
        EXPECT_EQ(rooms, drawn_rooms(c.graph));
        EXPECT_EQ(run_gamemap({"gamemap", "--json", "--rooms", "game"}, dir).out, result.out);
    }
}

// The JSON is compared after parsing, so spacing and the order of keys are free, while the order
// within each list counts.
struct RoomJsonCase {
    const char* shows;
    std::string image;
    const char* json;
};

// Texts are whole here where the graph cuts them, each exit is listed from its own room, and item
// 3, not drawn in the graph, appears under "nowhere".
const char kExampleRooms[] = R"({
  "file": "game", "engine": {"number": 0, "name": "Velmoran"},
  "rooms": [
    {"room": 1, "state": "in the file", "text": "on a rocky shore. A white tower stands to the north",
     "exits": [{"direction": "n", "room": 2}], "items": [{"item": 2, "text": "Driftwood"}]},
    {"room": 2, "state": "in the file", "text": "on a path of crushed shells",
     "exits": [{"direction": "n", "room": 3}, {"direction": "s", "room": 1}],
     "items": [{"item": 1, "text": "Box of matches"}]},
    {"room": 3, "state": "in the file", "text": "inside the lighthouse. A sign says \"KEEP THE LIGHT\"",
     "exits": [{"direction": "s", "room": 2}, {"direction": "u", "room": 4}], "items": []},
    {"room": 4, "state": "in the file", "text": "in the lamp room at the top of the tower",
     "exits": [{"direction": "d", "room": 3}], "items": [{"item": 0, "text": "Great brass lamp"}]}
  ],
  "carried": [], "nowhere": [{"item": 3, "text": "Lit lamp"}]
})";

// Room 9 has null for text and exits because the game has none to give, but a real item list,
// since the items were read. Room 1's text keeps the second line that its label drops.
const char kEveryKindRooms[] = R"({
  "file": "game", "engine": {"number": 0, "name": "Velmoran"},
  "rooms": [
    {"room": 1, "state": "in the file", "text": "Hall \"big\" \\ caf\u00e9\nsecond line",
     "exits": [{"direction": "n", "room": 2}, {"direction": "e", "room": 3}, {"direction": "d", "room": 9}],
     "items": [{"item": 1, "text": "Key"}]},
    {"room": 2, "state": "in the file",
     "text": "A very long description that goes on and on past forty characters",
     "exits": [{"direction": "s", "room": 1}, {"direction": "e", "room": 2}], "items": []},
    {"room": 3, "state": "in the file", "text": "Attic", "exits": [{"direction": "n", "room": 1}], "items": []},
    {"room": 9, "state": "missing", "text": null, "exits": null, "items": [{"item": 2, "text": "Ghost"}]}
  ],
  "carried": [{"item": 0, "text": "Lamp"}], "nowhere": [{"item": 3, "text": "Nothing"}]
})";

// What was not read is null, never an empty list, and said.
const char kCutRooms[] = R"({
  "file": "game", "engine": {"number": 0, "name": "Velmoran"},
  "not read": {"rooms": {"read": 1, "of": 3}, "items": {"read": 0, "of": 4}},
  "rooms": [
    {"room": 1, "state": "in the file", "text": "Hall \"big\" \\ caf\u00e9\nsecond line",
     "exits": [{"direction": "n", "room": 2}, {"direction": "e", "room": 3}, {"direction": "d", "room": 9}],
     "items": null},
    {"room": 2, "state": "not in the file", "text": null, "exits": null, "items": null},
    {"room": 3, "state": "not in the file", "text": null, "exits": null, "items": null},
    {"room": 9, "state": "missing", "text": null, "exits": null, "items": null}
  ],
  "carried": null, "nowhere": null
})";

// A room text far longer than any label, with a zero byte only at its end.
Game long_room_text()
{
    return with_room_text(repeated("long ", 4000) + "end");
}

TEST(RoomJson, GivesEachRoomWhole)
{
    // "Not read" needs counts from the header: the fifth engine's image gives them, while the
    // unknown image has neither an engine nor counts. With room 0 alone, "rooms" is an empty list,
    // as no room was left unread, but the items are null.
    const RoomJsonCase cases[] = {
        {"the bundled example", bundled_example(), kExampleRooms},
        {"every kind of room, exit and item", image::build_image(every_kind()), kEveryKindRooms},
        {"an image cut inside the exits", image::build_image(cut_in_exits()), kCutRooms},
        {"not a game image", std::string(9000, 'x'),
         R"({"file": "game", "engine": null, "nothing to draw": "Cannot understand the engine!",
             "rooms": null, "carried": null, "nowhere": null})"},
        {"the fifth engine: what the command line says", image::build_image(with(every_kind(), [](Game& g) { g.engine = 4; })),
         R"({"file": "game", "engine": {"number": 4, "name": "Ostrabane"},
             "nothing to draw": "cannot convert Ostrabane engine",
             "not read": {"rooms": {"read": 0, "of": 3}, "items": {"read": 0, "of": 4}},
             "rooms": null, "carried": null, "nowhere": null})"},
        {"a game of room 0 alone: no room, and the items not read",
         image::build_image(with(every_kind(), [](Game& g) {
             g.rooms.resize(1);
             g.items = {{"Lamp", 0}};
         })),
         R"({"file": "game", "engine": {"number": 0, "name": "Velmoran"},
             "nothing to draw": "the game has no room but room 0", "not read": {"items": {"read": 0, "of": 1}},
             "rooms": [], "carried": null, "nowhere": null})"},
    };
    for (const RoomJsonCase& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game", c.image);
        EXPECT_EQ(nlohmann::json::parse(run_gamemap({"gamemap", "-rj", "game"}, dir).out),
                  nlohmann::json::parse(c.json));
    }
    ScratchDir dir;
    dir.write("game", image::build_image(long_room_text()));
    // auto makes a copy of the list, so it outlives the parsed document, which goes at the end of
    // this statement.
    const auto rooms = nlohmann::json::parse(run_gamemap({"gamemap", "-rj", "game"}, dir).out)["rooms"];
    // Index 0 is room 1, as room 0 is not listed. The text is 4000 times 5 letters and 3 more,
    // 20003 in all, and must come out uncut.
    EXPECT_EQ(rooms[0]["text"], repeated("long ", 4000) + "end");
}

}  // namespace
