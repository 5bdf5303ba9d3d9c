// gamemap over files that hold game images somewhere inside, black-box:
// --scan finds every planted image at its offset and nothing in files that
// hold none, --all says why a marker is no game, --at maps the image at an
// offset as the image alone is mapped, --extract takes each one out byte for
// byte so that gameconv converts it as it converts the planted image, and a
// file that is no game image names the images inside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "image/engines.h"
#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using image::Game;
using nlohmann::json;
using samples::with;
using testing_support::RunResult;
using testing_support::run_gameconv;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

// A game of each engine that the scan takes for a game.
Game game_of(int engine)
{
    return samples::scanned_game(engine);
}

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// An image planted in a container, and whether the scan should find it
// inside the extent of an image planted before it (inside the first of
// those whose extent holds its start).
struct Plant {
    std::size_t offset;
    Game game;
    bool inside_previous = false;
};

// A container: filler, then the plants written over it, then the decoys
// ("NORT" and the like) at their offsets. Only the marker, the header and
// the data area of a plant are written, so that an image can lie in the
// unused bytes of another.
struct Container {
    std::size_t size;
    enum Filler { zeros, random } filler = random;
    std::vector<Plant> plants = {};
    std::vector<std::pair<std::size_t, std::string>> decoys = {};
};

std::string plant_bytes(const Game& game)
{
    return image::build_image(game);
}

std::string build(const Container& c)
{
    std::string bytes = c.filler == Container::random ? random_bytes(c.size, 23) : std::string(c.size, '\0');
    for (const Plant& plant : c.plants) {
        const std::string image = plant_bytes(plant.game);
        const image::EngineOffsets at = image::offsets_of(plant.game.engine);
        image::put(bytes, plant.offset + at.marker, image.substr(at.marker, 4));
        image::put(bytes, plant.offset + at.header, image.substr(at.header, 22 + 2 * plant.game.skip_markers.size()));
        const std::size_t data = image::data_start(plant.game);
        image::put(bytes, plant.offset + data, image.substr(data));
    }
    for (const auto& [offset, decoy] : c.decoys) image::put(bytes, offset, decoy);
    bytes.resize(std::max(bytes.size(), c.size));
    return bytes;
}

struct ScanCase {
    const char* shows;
    Container container;
};

// The image of the worked example, and its size.
const std::size_t kImage = plant_bytes(game_of(0)).size();
// Markers cut by the ends of the stretches the scan reads, early and late in
// the file: it reads blocks of 512 KiB, one a turn, eight turns a thread
// in a round on up to eight threads (and once read 256 KiB blocks in parts
// of 128 KiB, and turns of two blocks).
constexpr std::size_t kPart = 128 * 1024, kBlock = 2 * kPart;
constexpr std::size_t kReadBlock = 512 * 1024, kTurn = kReadBlock, kRound = 64 * kTurn;

// "NORT" every 97 bytes of the first size bytes, but where a plant at one
// of the offsets lies: more markers than a turn keeps, in every turn.
std::vector<std::pair<std::size_t, std::string>> thick_with_markers(std::size_t size,
                                                                    const std::vector<std::size_t>& plants)
{
    std::vector<std::pair<std::size_t, std::string>> decoys;
    for (std::size_t at = 0; at + 4 <= size; at += 97) {
        bool in_plant = false;
        for (std::size_t plant : plants) in_plant = in_plant || (at + 4 > plant && at < plant + 8 * 1024);
        if (!in_plant) decoys.push_back({at, "NORT"});
    }
    return decoys;
}

const ScanCase kScanCases[] = {
    {"an image at offset 0", {kImage + 100, Container::random, {{0, game_of(0)}}}},
    {"an image at offset 1", {kImage + 100, Container::random, {{1, game_of(0)}}}},
    {"an image at offset 27", {kImage + 100, Container::random, {{27, game_of(0)}}}},
    {"an image at an odd offset", {40000, Container::random, {{12345, game_of(0)}}}},
    {"an image flush against the end", {1000 + kImage, Container::random, {{1000, game_of(0)}}}},
    {"two images back to back", {2 * kImage + 50, Container::random, {{50, game_of(0)}, {50 + kImage, game_of(0)}}}},
    {"an image inside the extent of another",
     {2 * kImage, Container::zeros, {{0, game_of(0)}, {1000, game_of(0), true}}}},
    {"an image that starts at the last byte of another",
     {2 * kImage, Container::zeros, {{0, game_of(0)}, {kImage - 1, game_of(0), true}}}},
    {"an image inside two others lies in the first",
     {2000 + kImage, Container::zeros, {{0, game_of(0)}, {1000, game_of(0), true}, {2000, game_of(0), true}}}},
    // The second starts where the first's marker gives a start for engine
    // 3, and is read there as the engine-0 game of its own marker: no rival
    // of the first.
    {"two games one marker distance apart",
     {1000 + kImage, Container::zeros, {{100, samples::worked_example()}, {356, samples::worked_example(), true}}}},
    {"each engine's image",
     {60000, Container::random, {{100, game_of(0)}, {10000, game_of(1)}, {25000, game_of(2)}, {40000, game_of(3)}}}},
    {"an engine-1 image with a skip marker",
     {20000, Container::random, {{333, with(game_of(1), [](Game& g) { g.skip_markers = {3}; })}}}},
    {"markers cut by the ends of the parts and blocks the scan reads",
     {20 * kBlock, Container::random,
      {{kPart - 412 - 1, game_of(0)},
       {4 * kBlock - 156 - 3, game_of(3)},
       {12 * kBlock + kPart - 397 - 2, game_of(1)},
       {19 * kBlock - 398 - 1, game_of(2)}}}},
    {"markers cut by the ends of the blocks, turns and rounds the scan reads",
     {2 * kRound + 3 * kTurn, Container::random,
      {{kReadBlock - 412 - 1, game_of(0)},
       {2 * kTurn - 156 - 2, game_of(3)},
       {kRound - 397 - 3, game_of(1)},
       // Its start in one turn, its marker in the next.
       {kRound + kTurn - 100, game_of(2)},
       {2 * kRound + 2 * kTurn - 412 - 2, game_of(0)}},
      // A start that markers in two turns give: "NORT" for engine 0 in one,
      // "SAVE" in the next.
      {{5 * kTurn - 2, "NORT"}, {6 * kTurn - 3000, "NORT"}, {6 * kTurn - 3000 - 412 + 7269, "SAVE"}}}},
    // The last turn reads one byte, the last of a marker the turn before
    // could not search.
    {"a file that ends one byte into a turn, in a marker", {kTurn + 1, Container::zeros, {}, {{kTurn - 3, "NORT"}}}},
    {"a file that ends one byte into a round, in a marker", {kRound + 1, Container::zeros, {}, {{kRound - 3, "NORT"}}}},
    // The turns keep the first markers of their blocks; the rest are found
    // in order after them, the images among them too.
    {"a file thick with markers, images among them",
     {3 * kTurn, Container::random,
      {{300000, game_of(0)}, {kTurn + 400000, game_of(3)}, {2 * kTurn + 480000, game_of(1)}},
      thick_with_markers(3 * kTurn, {300000, kTurn + 400000, 2 * kTurn + 480000})}},
    {"random bytes", {1 << 20, Container::random}},
    {"random bytes with a marker every few KiB",
     {1 << 20, Container::random,
      {},
      {{1000, "NORT"}, {5000, "SAVE"}, {9001, "NORT"}, {20000, "NORTNORT"}, {700000, "SAVE"}, {1048500, "NORT"}}}},
    {"a zero-filled file with markers, whose counts of 0 are no game",
     {100000, Container::zeros, {}, {{412, "NORT"}, {7269, "SAVE"}, {50000, "NORT"}, {99996, "NORT"}}}},
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.shows;
}

json scan_json(const ScratchDir& dir, const std::string& name, std::vector<std::string> options = {})
{
    std::vector<std::string> argv = {"gamemap", "--scan", "--json"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(name);
    const RunResult run = run_gamemap(argv, dir);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
    return json::parse(run.out);
}

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

// Every planted image, at its offset with its engine and extent, and
// nothing else; the text form and the exit status say the same.
TEST_P(ScanTest, FindsEveryPlantedImageAndNothingElse)
{
    const ScanCase& c = GetParam();
    ScratchDir dir;
    dir.write("container.bin", build(c.container));
    const json scanned = scan_json(dir, "container.bin");
    ASSERT_EQ(scanned.size(), 1u);
    const json& file = scanned[0];
    EXPECT_EQ(file["file"], "container.bin");
    EXPECT_EQ(file["size"], c.container.size);

    json expected = json::array();
    for (std::size_t k = 0; k < c.container.plants.size(); ++k) {
        const Plant& plant = c.container.plants[k];
        json image = {{"offset", plant.offset},
                      {"engine", plant.game.engine},
                      {"extent", plant_bytes(plant.game).size()},
                      {"class", "whole"}};
        if (plant.inside_previous)
            for (std::size_t j = k; j-- > 0;) {
                const Plant& before = c.container.plants[j];
                if (before.offset + plant_bytes(before.game).size() > plant.offset) image["inside"] = before.offset;
            }
        expected.push_back(image);
    }
    json found = json::array();
    for (json image : file["images"]) {
        image.erase("name");
        found.push_back(image);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(file["game images"], c.container.plants.size());

    const RunResult text = run_gamemap({"gamemap", "--scan", "container.bin"}, dir);
    EXPECT_EQ(text.status, c.container.plants.empty() ? 1 : 0);
    EXPECT_EQ(text.err, "");
    std::vector<std::string> lines;
    std::istringstream in(text.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.container.plants.size() + 1) << text.out;
    // Each line as the JSON entry says it: offset, in hex too, engine and
    // its name, extent, class, and the image it lies inside.
    const char* const names[] = {"Velmoran", "Quorvale v1", "Quorvale v2", "Velmoran v2"};
    for (std::size_t k = 0; k < c.container.plants.size(); ++k) {
        const json& image = expected[k];
        std::ostringstream line;
        line << image["offset"].get<std::int64_t>() << "  0x" << std::uppercase << std::hex
             << image["offset"].get<std::int64_t>() << std::dec << "  engine " << image["engine"].get<int>() << " ("
             << names[image["engine"].get<int>()] << ")  " << image["extent"].get<std::int64_t>() << " bytes  whole";
        if (image.contains("inside")) line << ", inside " << image["inside"].get<std::int64_t>();
        EXPECT_EQ(lines[k], line.str());
    }
    EXPECT_EQ(lines.back().rfind(std::to_string(c.container.plants.size()) + " game image", 0), 0u) << lines.back();
}

// With --all, every candidate once, in the order of the offsets: the images
// and the markers without a game, each of these with its reason.
TEST_P(ScanTest, AllListsEveryCandidateOnceInOrder)
{
    const ScanCase& c = GetParam();
    ScratchDir dir;
    dir.write("container.bin", build(c.container));
    const json file = scan_json(dir, "container.bin", {"--all"})[0];
    std::int64_t last = -1, games = 0, no_game = 0, ostrabane = 0;
    for (const json& entry : file["images"]) {
        EXPECT_GT(entry["offset"].get<std::int64_t>(), last) << entry;
        last = entry["offset"];
        const std::string kind = entry["class"];
        if (kind == "whole") ++games;
        if (kind == "no game") ++no_game;
        if (kind == "not converted") ++ostrabane;
        EXPECT_EQ(entry.contains("reason"), kind != "whole") << entry;
    }
    EXPECT_EQ(games, file["game images"]);
    EXPECT_EQ(no_game, file["markers without a game"]);
    EXPECT_EQ(ostrabane, file["possible Ostrabane headers"]);
    // Each "NORT" gives a start for each engine whose marker offset it lies
    // past; each "SAVE" one.
    std::set<std::int64_t> starts;
    const std::string bytes = build(c.container);
    const std::size_t marker_offsets[] = {412, 397, 398, 156, 7269};
    for (std::size_t at = bytes.find("NORT"); at != std::string::npos; at = bytes.find("NORT", at + 1))
        for (std::size_t offset : marker_offsets)
            if (at >= offset) starts.insert(static_cast<std::int64_t>(at - offset));
    for (std::size_t at = bytes.find("SAVE"); at != std::string::npos; at = bytes.find("SAVE", at + 1))
        if (at >= 7269) starts.insert(static_cast<std::int64_t>(at - 7269));
    EXPECT_EQ(static_cast<std::int64_t>(starts.size()), games + no_game + ostrabane);
}

INSTANTIATE_TEST_SUITE_P(Containers, ScanTest, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// The game of the recipe that once came out as the wrong engine: word
// length 4, the actions asked, two vocabulary pairs, room 0 with no exits
// and rooms 1 to R each with all six exits to room k mod R + 1, one message
// and one item.
Game ring_of_rooms(int engine, int rooms, int actions)
{
    Game game;
    game.engine = engine;
    game.word_length = 4;
    for (int k = 0; k < actions; ++k) {
        if (engine == 2)
            game.packed.push_back({150, 0x21, {4, 300}});
        else
            game.actions.push_back({150, 4, 0, 0, 0, 0, 300, 0});
    }
    game.words = {{"GO", "NORTH"}, {"GET", "LAMP"}};
    game.rooms.push_back({{0, 0, 0, 0, 0, 0}, ""});
    for (int k = 1; k <= rooms; ++k) {
        const int to = k % rooms + 1;
        game.rooms.push_back({{to, to, to, to, to, to}, ""});
    }
    game.messages = {"The bell rings"};
    game.items = {{"Old rope", 1}};
    return game;
}

bool planted_at(const Container& c, std::size_t offset)
{
    for (const Plant& plant : c.plants)
        if (plant.offset == offset) return true;
    return false;
}

// A marker belongs to the image a person would read there. Every engine's
// image of the recipe, for every R from 1 to 254, is planted at an even and
// at an odd offset, in zero bytes and (its own unused bytes too) in random
// ones, with two actions and with four: the scan finds each at its offset as
// an image of its engine with its extent, and no other game (Ostrabane's as
// a possible Ostrabane header, beside those that random bytes make), whichever of the other engines' readings
// of the same marker stand too.
TEST(ScanChoice, EveryPlantedImageIsFoundAsItself)
{
    ScratchDir dir;
    std::ostringstream table;
    std::size_t planted = 0, found_as_planted = 0;
    for (int engine = 0; engine <= 4; ++engine) {
        std::size_t engine_planted = 0, engine_found = 0;
        for (const Container::Filler filler : {Container::zeros, Container::random})
            for (int parity = 0; parity <= 1; ++parity)
                for (int actions : {2, 4}) {
                    Container c{0, filler};
                    std::size_t at = 300;
                    for (int rooms = 1; rooms <= 254; ++rooms) {
                        const Game game = ring_of_rooms(engine, rooms, actions);
                        const std::size_t extent = engine == 4 ? 8275 : plant_bytes(game).size();
                        // Each R at both parities over the two containers.
                        if (at % 2 != static_cast<std::size_t>((rooms + parity) % 2)) ++at;
                        c.plants.push_back({at, game});
                        at += std::max<std::size_t>(extent, plant_bytes(game).size()) + 300;
                    }
                    c.size = at;
                    dir.write("planted.bin", build(c));
                    const json file = scan_json(dir, "planted.bin", {"--all"})[0];
                    json expected = json::array(), found = json::array();
                    for (const Plant& plant : c.plants)
                        expected.push_back({{"offset", plant.offset},
                                            {"engine", engine},
                                            {"extent", engine == 4 ? 8275 : plant_bytes(plant.game).size()},
                                            {"class", engine == 4 ? "not converted" : "whole"}});
                    // Random bytes pass Ostrabane's few bounds now and then.
                    for (const json& image : file["images"])
                        if (image["class"] == "whole" ||
                            (engine == 4 && image["class"] == "not converted" && planted_at(c, image["offset"])))
                            found.push_back({{"offset", image["offset"]},
                                             {"engine", image["engine"]},
                                             {"extent", image["extent"]},
                                             {"class", image["class"]}});
                    std::set<std::string> planted_here, found_here;
                    for (const json& image : expected) planted_here.insert(image.dump());
                    for (const json& image : found) found_here.insert(image.dump());
                    std::string missing, more;
                    for (const std::string& image : planted_here) {
                        ++engine_planted;
                        if (found_here.count(image))
                            ++engine_found;
                        else
                            missing += image + "\n";
                    }
                    for (const std::string& image : found_here)
                        if (!planted_here.count(image)) more += image + "\n";
                    EXPECT_EQ(found.size(), expected.size());
                    EXPECT_EQ(missing + more, "")
                        << "engine " << engine << ", " << (filler == Container::zeros ? "zeros" : "random bytes")
                        << ", parity " << parity << ", " << actions << " actions: missing\n"
                        << missing << "found but not planted\n"
                        << more;
                }
        table << "engine " << engine << ": R 1 to 254 x {even, odd offset} x {zeros, random bytes} x {2, 4 actions}: "
              << engine_found << " of " << engine_planted << " found as planted\n";
        planted += engine_planted;
        found_as_planted += engine_found;
    }
    std::cout << table.str() << found_as_planted << " of " << planted << " planted images found as themselves\n";
}

// The recipe as the issue gave it, alone in its file: the image at 0 is the
// engine-0 game it is; the engine-3 reading 256 bytes on, of the same
// header, has a negative action table with two actions (the verbs begin
// before the actions), and with four reads as no game a person would read
// (its vocabulary and its texts hold the action records and the exits), so
// that its marker is the image's at 0. --extract writes the image itself.
TEST(ScanChoice, TheRingOfRoomsIsTheEngineZeroGame)
{
    ScratchDir dir;
    for (int rooms : {100, 150, 200, 230, 254})
        for (int actions : {2, 4}) {
            SCOPED_TRACE(std::to_string(rooms) + " rooms, " + std::to_string(actions) + " actions");
            const std::string image = plant_bytes(ring_of_rooms(0, rooms, actions));
            dir.write("ring.gam", image);
            const RunResult all = run_gamemap({"gamemap", "--scan", "--all", "ring.gam"}, dir);
            EXPECT_EQ(all.out.substr(0, all.out.find('\n')),
                      "0  0x0  engine 0 (Velmoran)  " + std::to_string(image.size()) + " bytes  whole");
            const std::string at_256 =
                actions == 2 ? "256  0x100  engine 3 (Velmoran v2)  no game: the tables overlap: actions of -1 "
                               "entries, -16 bytes\n"
                             : "256  0x100  engine 3 (Velmoran v2)  no game: its marker is that of the game image at 0\n";
            EXPECT_NE(all.out.find(at_256), std::string::npos) << all.out;
            EXPECT_EQ(all.status, 0);
            std::filesystem::remove_all(dir.file("out"));
            EXPECT_EQ(run_gamemap({"gamemap", "--extract", "out", "ring.gam"}, dir).status, 0);
            EXPECT_EQ(dir.read("out/ring@0.gam"), image);
        }
}

// Where two readings of one marker read alike to a person, the first start
// is the game. An engine-0 image whose last eight action records are words
// of letters and whose nouns fill their entries: read as engine 3, 256 bytes
// on, its vocabulary starts 128 bytes early, in those records, and its
// first room text holds the last nouns; every table after that is the
// image's own. Both readings hold words alone and texts of text, also where
// the nouns are three letters padded with a blank, which is a word too.
TEST(ScanChoice, ATieGoesToTheFirstStart)
{
    for (const char last : {'D', ' '}) {
        SCOPED_TRACE(std::string("nouns ending in '") + last + "'");
        Game game = samples::worked_example();
        game.actions.assign(10, {0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141});
        game.words.clear();
        for (int k = 0; k < 16; ++k) {
            const std::string letters = {static_cast<char>('A' + k), 'B', 'C', last};
            game.words.push_back({"VBCD", letters});
        }
        ScratchDir dir;
        const std::string image = plant_bytes(game);
        dir.write("tie.gam", image);
        const RunResult all = run_gamemap({"gamemap", "--scan", "--all", "tie.gam"}, dir);
        EXPECT_EQ(all.out.substr(0, all.out.find('\n')),
                  "0  0x0  engine 0 (Velmoran)  " + std::to_string(image.size()) + " bytes  whole");
        EXPECT_NE(
            all.out.find("256  0x100  engine 3 (Velmoran v2)  no game: its marker is that of the game image at 0\n"),
            std::string::npos)
            << all.out;
    }
}

// The programs' own binaries hold "NORT" and "SAVE" among their strings,
// and no game.
TEST(Scan, FindsNoImageInTheProgramsThemselves)
{
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_BINARY, dir.file("gameconv.bin"));
    std::filesystem::copy_file(GAMEMAP_BINARY, dir.file("gamemap.bin"));
    for (const char* program : {"gameconv.bin", "gamemap.bin"}) {
        const RunResult run = run_gamemap({"gamemap", "--scan", program}, dir);
        EXPECT_EQ(run.status, 1) << program << "\n" << run.out;
        EXPECT_EQ(run.out.rfind("0 game images, ", 0), 0u) << run.out;
    }
}

// A planted image that the end of the file cuts is a marker without a game,
// and --all names the first table that the file does not hold whole.
TEST(Scan, AnImageCutByTheEndOfTheFileIsAMarkerWithoutAGame)
{
    ScratchDir dir;
    const std::string image = plant_bytes(game_of(0));
    const std::size_t cuts[] = {420, image.size() - 60, image.size() - 1};
    for (std::size_t cut : cuts) {
        dir.write("alone.gam", image.substr(0, cut));
        dir.write("cut.bin", random_bytes(77, 5) + image.substr(0, cut));
        const RunResult summary = run_gamemap({"gamemap", "-sj", "alone.gam"}, dir);
        const json first_broken = json::parse(summary.out)[0]["first not whole"];
        const json file = scan_json(dir, "cut.bin", {"--all"})[0];
        EXPECT_EQ(file["game images"], 0);
        const json* planted = nullptr;
        for (const json& entry : file["images"])
            if (entry["offset"] == 77) planted = &entry;
        ASSERT_NE(planted, nullptr) << file;
        const std::string reason = (*planted)["reason"];
        if (first_broken["table"] == "header")
            EXPECT_EQ(reason, "the header is cut by the end of the file");
        else
            EXPECT_EQ(reason, "the table map is not whole: " + first_broken["table"].get<std::string>() + " " +
                                  first_broken["state"].get<std::string>());
    }
}

// Exits or item locations past the last room make a marker no game.
TEST(Scan, ExitsAndItemsMustLeadToRooms)
{
    const struct {
        const char* shows;
        Game game;
        std::string reason;
    } cases[] = {
        {"an exit past R", with(game_of(0), [](Game& g) { g.rooms[1].exits[2] = 2; }),
         "room 1 has an exit to room 2, beyond R (1)"},
        {"an item past R", with(game_of(0), [](Game& g) { g.items[1].location = 9; }),
         "item 1 lies in room 9, beyond R (1)"},
        {"R of 255", with(game_of(0), [](Game& g) { g.entries[4] = 255; }), "R is 255, not from 1 to 254"},
        {"W of 0", with(game_of(0), [](Game& g) { g.words.resize(1); }), "W is 0, below 1"},
        {"L of 0", with(game_of(0), [](Game& g) {
             g.word_length = 0;
             g.words = {{"G", "R"}, {"R", "B"}};
         }),
         "L is 0, below 1"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        dir.write("c.bin", random_bytes(10, 9) + plant_bytes(c.game) + random_bytes(100, 9));
        const json file = scan_json(dir, "c.bin", {"--all"})[0];
        EXPECT_EQ(file["game images"], 0) << c.shows;
        bool named = false;
        for (const json& entry : file["images"])
            if (entry["offset"] == 10) named = entry["reason"] == c.reason;
        EXPECT_TRUE(named) << c.shows << ": " << file.dump();
        // Carried items and exits to room R are a game's.
    }
    dir.write("c.bin", plant_bytes(with(game_of(0), [](Game& g) {
                  g.items[1].location = 255;
                  g.rooms[0].exits[0] = 1;
              })));
    EXPECT_EQ(scan_json(dir, "c.bin")[0]["game images"], 1);
}

// One marker read as a game by three engines (0 at 9327, 1 at 9342 and 3 at
// 9583, in a file the fuzzer found): one of them is the game, the other two
// name it; no two games of the file share a marker.
TEST(Scan, AMarkerOfThreeGamesIsOneGame)
{
    std::ifstream in(std::string(GAMECONV_SOURCE_DIR) + "/fuzz/found/gamemap/three-games-one-marker",
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ScratchDir dir;
    dir.write("c.bin", bytes.str());
    const json file = scan_json(dir, "c.bin", {"--all"})[0];
    EngineTable engines;
    setupengines(engines);
    std::map<std::int64_t, std::int64_t> game_of_marker;
    std::map<std::int64_t, json> at;
    for (const json& entry : file["images"]) {
        const std::int64_t offset = entry["offset"];
        at[offset] = entry;
        if (entry["class"] != "whole") continue;
        const std::int64_t marker = offset + engines.engines[entry["engine"].get<int>()].id_start;
        EXPECT_EQ(game_of_marker.count(marker), 0u) << "games at " << game_of_marker[marker] << " and " << offset;
        game_of_marker[marker] = offset;
    }
    int games = 0;
    for (const std::int64_t offset : {9327, 9342, 9583}) {
        ASSERT_EQ(at.count(offset), 1u) << offset;
        EXPECT_EQ(at[offset]["engine"], offset == 9327 ? 0 : offset == 9342 ? 1 : 3);
        if (at[offset]["class"] == "whole") ++games;
    }
    EXPECT_EQ(games, 1) << file.dump();
    for (const std::int64_t offset : {9327, 9342, 9583}) {
        if (at[offset]["class"] == "whole") continue;
        EXPECT_EQ(at[offset]["reason"].get<std::string>().rfind("its marker is that of the game image at ", 0), 0u)
            << at[offset].dump();
    }
}

// An Ostrabane header whose counts pass is listed apart, and only with --all.
TEST(Scan, AnOstrabaneHeaderIsListedApart)
{
    ScratchDir dir;
    dir.write("c.bin", random_bytes(500, 3) + plant_bytes(game_of(4)));
    const json plain = scan_json(dir, "c.bin")[0];
    EXPECT_EQ(plain["images"], json::array());
    EXPECT_EQ(plain["possible Ostrabane headers"], 1);
    const json all = scan_json(dir, "c.bin", {"--all"})[0];
    bool listed = false;
    for (const json& entry : all["images"])
        if (entry["offset"] == 500)
            listed = entry["class"] == "not converted" && entry["engine"] == 4 && entry["extent"] == 8275;
    EXPECT_TRUE(listed) << all.dump();
    const RunResult text = run_gamemap({"gamemap", "--scan", "c.bin"}, dir);
    EXPECT_EQ(text.out.substr(text.out.find('\n') + 1), "");
    EXPECT_NE(text.out.find(", 1 possible Ostrabane header\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.status, 1);
    const RunResult all_text = run_gamemap({"gamemap", "--scan", "--all", "c.bin"}, dir);
    EXPECT_NE(("\n" + all_text.out)
                  .find("\n500  0x1F4  engine 4 (Ostrabane)  8275 bytes  not converted: possible Ostrabane header\n"),
              std::string::npos)
        << all_text.out;
}

// The line that ends a listing counts in words, one of a kind as one.
TEST(Scan, TheCountLineSaysOneAsOne)
{
    std::string save_alone(8000, '\0');
    image::put(save_alone, 7269, "SAVE");
    // The worked example alone: its marker gives starts for engines 1 and 2
    // (their headers past the end) and 3 (its marker the game's).
    const std::string worked = plant_bytes(samples::worked_example());
    const struct {
        std::string bytes;
        std::string line;
    } rows[] = {
        {save_alone, "0 game images, 1 marker without a game\n"},
        {worked, "1 game image, 3 markers without a game\n"},
        {worked + worked, "2 game images, 6 markers without a game\n"},
    };
    ScratchDir dir;
    for (const auto& row : rows) {
        dir.write("c.bin", row.bytes);
        const std::string out = run_gamemap({"gamemap", "--scan", "--all", "c.bin"}, dir).out;
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), row.line) << out;
    }
}

// Ostrabane stores its counts in an order of its own (L, W, A, I, M, R):
// each count of these headers differs from every other, so that a count
// read from another's word shows.
TEST(Scan, OstrabanesCountsAreReadInItsOrder)
{
    const auto header = [](std::map<int, int> changed) {
        return with(game_of(4), [&](Game& g) {
            g.entries = {{1, 300}, {2, 400}, {3, 500}, {4, 200}, {8, 600}, {10, 700}};
            for (const auto& [entry, value] : changed) g.entries[entry] = value;
        });
    };
    const struct {
        const char* shows;
        Game game;
        std::string reason;  // empty: a possible Ostrabane header
    } cases[] = {
        {"counts that pass", header({}), ""},
        {"R of 254", header({{4, 254}}), ""},
        {"R of 255", header({{4, 255}}), "R is 255, not from 1 to 254"},
        {"R of 0", header({{4, 0}}), "R is 0, not from 1 to 254"},
        {"W of 0", header({{3, 0}}), "W is 0, below 1"},
        {"L of 0", header({{8, 0}}), "L is 0, below 1"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        dir.write("c.bin", random_bytes(10, 9) + plant_bytes(c.game));
        const json file = scan_json(dir, "c.bin", {"--all"})[0];
        json planted;
        for (const json& entry : file["images"])
            if (entry["offset"] == 10) planted = entry;
        if (c.reason.empty())
            EXPECT_EQ(planted["class"], "not converted") << c.shows << ": " << planted;
        else
            EXPECT_EQ(planted["reason"], c.reason) << c.shows << ": " << planted;
    }
}

// Several files as the table maps are: headers or one array; the status the
// worst of the run.
TEST(Scan, ManyFilesAndTheirStatus)
{
    ScratchDir dir;
    dir.write("one.bin", random_bytes(40, 1) + plant_bytes(game_of(0)));
    dir.write("none.bin", random_bytes(9000, 2));
    const RunResult one = run_gamemap({"gamemap", "--scan", "one.bin"}, dir);
    const RunResult none = run_gamemap({"gamemap", "--scan", "none.bin"}, dir);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(none.status, 1);
    const RunResult both = run_gamemap({"gamemap", "--scan", "one.bin", "none.bin"}, dir);
    EXPECT_EQ(both.out, "==> one.bin <==\n" + one.out + "\n==> none.bin <==\n" + none.out);
    EXPECT_EQ(both.status, 1);
    const RunResult missing = run_gamemap({"gamemap", "--scan", "-j", "one.bin", "missing.bin"}, dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "gamemap: cannot open missing.bin: No such file or directory\n");
    const json array = json::parse(missing.out);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]["game images"], 1);
    EXPECT_EQ(array[1], (json{{"file", "missing.bin"}, {"error", "cannot open missing.bin: No such file or directory"}}));
}

// --at maps the file from the offset on as the image alone is mapped: every
// form says the same but where the image lies.
TEST(At, MapsTheImageAtTheOffsetAsTheImageAlone)
{
    ScratchDir dir;
    const std::string image = plant_bytes(game_of(0));
    const std::string before = random_bytes(27, 4);
    dir.write("alone.gam", image);
    dir.write("c.bin", before + image);
    const std::string size = std::to_string(image.size()), whole = std::to_string(image.size() + 27);

    const auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "gamemap");
        const RunResult result = run_gamemap(words, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    const std::string map = run({"alone.gam"});
    EXPECT_EQ(run({"--at", "27", "c.bin"}),
              "file        c.bin, " + whole + " bytes; image at 27 (0x1B), " + size + " bytes from there" +
                  map.substr(map.find('\n')));
    EXPECT_EQ(run({"--at", "0x1b", "c.bin"}), run({"--at", "27", "c.bin"}));

    json alone = json::parse(run({"-j", "alone.gam"}));
    alone["file"] = "c.bin";
    alone["offset"] = 27;
    alone["file size"] = image.size() + 27;
    EXPECT_EQ(json::parse(run({"-j", "--at", "27", "c.bin"})), alone);

    const std::string graph = run({"-r", "alone.gam"});
    EXPECT_EQ(run({"-r", "--at", "27", "c.bin"}),
              "// rooms of c.bin at 27 (0x1B) (engine 0, Velmoran)" + graph.substr(graph.find('\n')));
    json rooms = json::parse(run({"-rj", "alone.gam"}));
    rooms["file"] = "c.bin";
    rooms["offset"] = 27;
    EXPECT_EQ(json::parse(run({"-rj", "--at", "27", "c.bin"})), rooms);

    const std::string summary = run({"-s", "alone.gam"});
    EXPECT_EQ(run({"-s", "--at", "27", "c.bin"}).substr(0, 8), "c.bin@27");
    json line = json::parse(run({"-sj", "alone.gam"}))[0];
    line["file"] = "c.bin";
    line["offset"] = 27;
    EXPECT_EQ(json::parse(run({"-sj", "--at", "27", "c.bin"}))[0], line);
}

// An image whose engine code (the bytes before its header) begins with a
// line of numbers, as a database text does, but whose header block does not
// read whole: an image to every form, as the scan finds it, alone or inside
// a larger file, and taken out by --extract.
TEST(At, AnImageThatBeginsWithANumberLineIsAnImageToEveryForm)
{
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    const std::string image = "7\n" + dir.read("game").substr(2);
    dir.write("seven.gam", image);
    dir.write("c.bin", random_bytes(27, 4) + image);
    const RunResult alone = run_gamemap({"gamemap", "seven.gam"}, dir);
    const RunResult inside = run_gamemap({"gamemap", "--at", "27", "c.bin"}, dir);
    EXPECT_EQ(alone.status, 0) << alone.out;
    EXPECT_EQ(alone.out.substr(alone.out.find('\n')), inside.out.substr(inside.out.find('\n')));
    EXPECT_EQ(run_gamemap({"gamemap", "--scan", "seven.gam"}, dir).out.substr(0, 46),
              "0  0x0  engine 0 (Velmoran)  6142 bytes  whole");
    const RunResult summary = run_gamemap({"gamemap", "-s", "seven.gam"}, dir);
    EXPECT_EQ(summary.out.substr(0, 43), "seven.gam  6142  0 (Velmoran)     whole    ") << summary.out;
    const RunResult taken = run_gamemap({"gamemap", "--extract", "out", "c.bin"}, dir);
    ASSERT_EQ(taken.status, 0) << taken.err;
    EXPECT_EQ(dir.read("out/c@27.gam"), image);
    EXPECT_EQ(run_gamemap({"gamemap", "-s", "out/c@27.gam"}, dir).status, 0);
    EXPECT_EQ(run_gameconv({"gameconv", "seven.gam"}, dir).out, run_gameconv({"gameconv", "game"}, dir).out);
}

// At offset 0 every form prints what it prints without --at.
TEST(At, OffsetZeroPrintsWhatTheFileAlonePrints)
{
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    dir.write("noise", random_bytes(3000, 8));
    for (const std::vector<std::string>& form : {std::vector<std::string>{}, {"-j"}, {"-r"}, {"-rj"}, {"-s"}, {"-sj"}}) {
        std::vector<std::string> plain = {"gamemap"};
        plain.insert(plain.end(), form.begin(), form.end());
        plain.insert(plain.end(), {"game", "noise"});
        std::vector<std::string> at = plain;
        at.insert(at.begin() + 1, {"--at", "0"});
        const RunResult a = run_gamemap(plain, dir), b = run_gamemap(at, dir);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
        EXPECT_EQ(a.status, b.status);
    }
}

TEST(At, AnOffsetPastTheEndCannotBeMapped)
{
    ScratchDir dir;
    dir.write("small", "0123456789");
    RunResult run = run_gamemap({"gamemap", "--at", "11", "small"}, dir);
    EXPECT_EQ(run.err, "gamemap: small: 11 lies beyond its end (10 bytes)\n");
    EXPECT_EQ(run.status, 2);
    run = run_gamemap({"gamemap", "--at", "10", "small"}, dir);
    EXPECT_EQ(run.status, 1);  // nothing from there on: no game image
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "file        small, 10 bytes; image at 10 (0xA), 0 bytes from there");
    // One byte is one byte, wherever a count of bytes is printed.
    run = run_gamemap({"gamemap", "--at", "9", "small"}, dir);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "file        small, 10 bytes; image at 9 (0x9), 1 byte from there");
    dir.write("one", "x");
    run = run_gamemap({"gamemap", "one"}, dir);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "file        one, 1 byte");
    run = run_gamemap({"gamemap", "--at", "2", "one"}, dir);
    EXPECT_EQ(run.err, "gamemap: one: 2 lies beyond its end (1 byte)\n");
    run = run_gamemap({"gamemap", "--at", "1", "one"}, dir);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "file        one, 1 byte; image at 1 (0x1), 0 bytes from there");
}

// Extracted images are the planted ones byte for byte, and gameconv converts
// each as it converts the planted image.
TEST(Extract, WritesEachImageThatGameconvConverts)
{
    ScratchDir dir;
    const Container c = {70000, Container::random, {{5, game_of(0)}, {20000, game_of(2)}, {45001, game_of(3)}}};
    const std::string disk = build(c);
    dir.write("disk.img", disk);
    std::filesystem::create_directory(dir.file("out"));
    const RunResult run = run_gamemap({"gamemap", "--extract", "out", "disk.img"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    for (const Plant& plant : c.plants) {
        const std::string name = "out/disk@" + std::to_string(plant.offset) + ".gam";
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line.rfind("wrote " + name + ": ", 0), 0u) << line;
        ASSERT_TRUE(dir.exists(name));
        EXPECT_EQ(dir.read(name), disk.substr(plant.offset, plant_bytes(plant.game).size()));
        dir.write("planted.gam", plant_bytes(plant.game));
        const RunResult extracted = run_gameconv({"gameconv", name}, dir);
        const RunResult planted = run_gameconv({"gameconv", "planted.gam"}, dir);
        EXPECT_EQ(extracted.out, planted.out);
        EXPECT_EQ(extracted.status, 0);
        EXPECT_EQ(run_gamemap({"gamemap", "-s", name}, dir).status, 0);
    }
}

// An image inside another's extent is extracted with the bytes it holds of
// the other, and converts as the image planted there.
TEST(Extract, AnImageInsideAnotherConvertsAsPlanted)
{
    ScratchDir dir;
    const Container c = {2 * kImage, Container::zeros, {{0, game_of(0)}, {1000, game_of(3), true}}};
    dir.write("both.bin", build(c));
    std::filesystem::create_directory(dir.file("out"));
    const RunResult run = run_gamemap({"gamemap", "--extract", "out", "both.bin"}, dir);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    dir.write("planted.gam", plant_bytes(game_of(3)));
    EXPECT_EQ(run_gameconv({"gameconv", "out/both@1000.gam"}, dir).out,
              run_gameconv({"gameconv", "planted.gam"}, dir).out);
}

// The name of each image is the input's name without its folder and its
// last extension, @, the offset in decimal, .gam; the line that says so
// names it, the engine, the bytes, where they came from and the input.
TEST(Extract, TheNamesItWritesAndSays)
{
    const struct {
        const char* input;
        const char* image;
        const char* folder = "out";  // as named on the command line
    } rows[] = {
        {"disk.img", "disk@10.gam"},
        // One separator between the folder and the name, as given or not.
        {"disk.img", "disk@10.gam", "out/"},
        {"dir/disk.img", "disk@10.gam"},
        {"disk", "disk@10.gam"},
        {"disk.tar.gz", "disk.tar@10.gam"},
        {".disk", ".disk@10.gam"},
        {".disk.img", ".disk@10.gam"},
        {"disk.", "disk@10.gam"},
        {"d.img", "d@10.gam"},
    };
    const std::string image = plant_bytes(game_of(3));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        // Windows drops a dot that ends a file's name: there is no "disk.".
        if (testing_support::under_wine() && std::string(row.input).back() == '.') continue;
        ScratchDir dir;
        std::filesystem::create_directories(dir.file("dir"));
        dir.write(row.input, random_bytes(10, 1) + image);
        const RunResult run = run_gamemap({"gamemap", "--extract", row.folder, row.input}, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "wrote out/" + std::string(row.image) + ": engine 3 (Velmoran v2), " +
                               std::to_string(image.size()) + " bytes from 10 (0xA) of " + row.input + "\n");
        EXPECT_EQ(dir.read("out/" + std::string(row.image)), image);
    }
}

// A file of that name is never written over: it is refused, the run goes
// on, and the status says so.
TEST(Extract, NeverWritesOverAFile)
{
    ScratchDir dir;
    dir.write("c.bin", random_bytes(3, 6) + plant_bytes(game_of(0)) + plant_bytes(game_of(1)));
    dir.write("c@3.gam", "mine");
    const RunResult run = run_gamemap({"gamemap", "--extract", ".", "c.bin"}, dir);
    EXPECT_EQ(run.err, "gamemap: ./c@3.gam exists; not writing over it\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(dir.read("c@3.gam"), "mine");
    const std::string second = "c@" + std::to_string(3 + kImage) + ".gam";
    EXPECT_EQ(dir.read(second), plant_bytes(game_of(1)));
    EXPECT_EQ(run.out.rfind("wrote ./" + second + ": ", 0), 0u) << run.out;
}

// A write that fails for a reason other than want of space (here a file
// larger than the shell lets a program write) names it, status 2, and the
// run goes on: a refusal after it leaves the status 2.
TEST(Extract, ARefusalAfterAFailedWriteLeavesStatusTwo)
{
    if (testing_support::under_wine()) GTEST_SKIP() << "no file size limit of the shell's under Wine";
    ScratchDir dir;
    const Game large = with(game_of(0), [](Game& g) { g.messages.push_back(std::string(60000, 'x')); });
    const std::string first = plant_bytes(large), second = plant_bytes(game_of(3));
    dir.write("c.bin", random_bytes(10, 6) + first + second);
    const std::string refused = "out/c@" + std::to_string(10 + first.size()) + ".gam";
    std::filesystem::create_directory(dir.file("out"));
    dir.write(refused, "mine");
    const std::string path = std::filesystem::path(GAMEMAP_BINARY).parent_path().string();
    // 32 blocks of 512 or 1024 bytes, as the shell counts them: more than
    // the second image, less than the first.
    const RunResult run = testing_support::run_program(
        "/bin/sh",
        {"sh", "-c",
         "trap '' XFSZ; ulimit -f 32; PATH='" + path + "':\"$PATH\" gamemap --extract out c.bin; echo \"status $?\""},
        dir);
    EXPECT_EQ(run.err, "gamemap: cannot write out/c@10.gam: File too large\ngamemap: " + refused +
                           " exists; not writing over it\n");
    EXPECT_EQ(run.out, "status 2\n");
    EXPECT_FALSE(dir.exists("out/c@10.gam"));
    EXPECT_EQ(dir.read(refused), "mine");
}

// A folder that is not there is made, with the folders above it (the
// README's own --extract games disk.img); one that cannot be made is named
// with the system's reason, once, status 2.
TEST(Extract, AFolderThatIsNotThereIsMade)
{
    ScratchDir dir;
    dir.write("c.bin", random_bytes(3, 6) + plant_bytes(game_of(0)) + plant_bytes(game_of(1)));
    const std::string second = std::to_string(3 + kImage);
    RunResult run = run_gamemap({"gamemap", "--extract", "games", "c.bin"}, dir);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("games/c@3.gam"), plant_bytes(game_of(0)));
    run = run_gamemap({"gamemap", "--extract", "a/b/c", "c.bin"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("a/b/c/c@" + second + ".gam"), plant_bytes(game_of(1)));
    EXPECT_EQ(run.out.rfind("wrote a/b/c/c@3.gam: ", 0), 0u) << run.out;
    // A file where a folder should be.
    run = run_gamemap({"gamemap", "--extract", "c.bin/x", "c.bin"}, dir);
    EXPECT_EQ(run.err, "gamemap: cannot create c.bin/x: Not a directory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 2);
    // A folder that holds no image is not made.
    dir.write("none.bin", random_bytes(9000, 2));
    run = run_gamemap({"gamemap", "--extract", "empty", "none.bin"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(dir.exists("empty"));
}

// Two inputs of one name in different folders: each keeps all its images,
// the second under STEM~2 (the first of STEM~2, STEM~3, ... that no earlier
// input took); one file named twice is one input, whose images the second
// time exist already.
TEST(Extract, InputsOfOneNameInDifferentFolders)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    const std::string one = random_bytes(10, 1) + plant_bytes(game_of(0));
    const std::string two = random_bytes(20, 2) + plant_bytes(game_of(3));
    const std::string three = random_bytes(30, 3) + plant_bytes(game_of(1));
    dir.write("a/disk.img", one);
    dir.write("b/disk.img", two);
    dir.write("disk~2.img", three);
    RunResult run = run_gamemap({"gamemap", "--extract", "out", "a/disk.img", "b/disk.img", "disk~2.img"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("out/disk@10.gam"), one.substr(10));
    EXPECT_EQ(dir.read("out/disk~2@20.gam"), two.substr(20));
    EXPECT_EQ(dir.read("out/disk~2~2@30.gam"), three.substr(30));
    EXPECT_NE(run.out.find("wrote out/disk~2@20.gam: engine 3 (Velmoran v2), " +
                           std::to_string(plant_bytes(game_of(3)).size()) + " bytes from 20 (0x14) of b/disk.img\n"),
              std::string::npos)
        << run.out;
    // The same file under two names: no second copy, also of one that had
    // to take STEM~2.
    run = run_gamemap({"gamemap", "--extract", "twice", "a/disk.img", "a/../a/disk.img"}, dir);
    EXPECT_EQ(run.err, "gamemap: twice/disk@10.gam exists; not writing over it\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("twice")), {}), 1);
    run = run_gamemap({"gamemap", "--extract", "again", "a/disk.img", "b/disk.img", "b/../b/disk.img"}, dir);
    EXPECT_EQ(run.err, "gamemap: again/disk~2@20.gam exists; not writing over it\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("again")), {}), 2);
}

// Where a backslash is no separator (Linux), a folder whose name ends in
// one is a folder like any other: the images go into it, not beside it.
TEST(Extract, IntoAFolderWhoseNameEndsInABackslash)
{
    if (testing_support::under_wine()) GTEST_SKIP() << "a backslash separates folders on Windows";
    ScratchDir dir;
    dir.write("c.bin", random_bytes(3, 6) + plant_bytes(game_of(0)));
    std::filesystem::create_directory(dir.file("out\\"));
    const RunResult run = run_gamemap({"gamemap", "--extract", "out\\", "c.bin"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("out\\/c@3.gam"), plant_bytes(game_of(0)));
    EXPECT_FALSE(dir.exists("out\\c@3.gam"));
}

// A file of 5 GiB, sparse, with an image near its end: found at its offset,
// in the memory a scan of a 50 KB file takes, give or take the scan's own
// buffers, whatever the size.
TEST(Scan, AFileOfFiveGiBWithAnImageNearItsEnd)
{
    ScratchDir dir;
    const std::string image = plant_bytes(game_of(2));
    const std::uint64_t size = 5ull << 30, at = size - image.size() - 4321;
    {
        std::ofstream out(dir.file("large.bin"), std::ios::binary);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
    }
    std::filesystem::resize_file(dir.file("large.bin"), size);
    dir.write("small.bin", random_bytes(50000 - image.size(), 3) + image);
    const RunResult large = run_gamemap({"gamemap", "--scan", "--json", "large.bin"}, dir);
    const RunResult small = run_gamemap({"gamemap", "--scan", "--json", "small.bin"}, dir);
    EXPECT_EQ(large.status, 0) << large.err;
    const json found = json::parse(large.out)[0];
    EXPECT_EQ(found["size"], size);
    ASSERT_EQ(found["images"].size(), 1u) << found;
    EXPECT_EQ(found["images"][0]["offset"], at);
    EXPECT_EQ(found["images"][0]["extent"], image.size());
    // Under Wine the memory is Wine's.
    if (!testing_support::under_wine()) {
        EXPECT_LE(large.peak_kb, small.peak_kb + 16 * 1024);
    }
}

// Without an option, a file that is no game image names the images inside:
// the first eight by their offsets, and how many more.
TEST(Scan, TheMapOfAFileThatIsNoImageNamesTheImagesInside)
{
    const auto offsets = [](std::size_t count, const char* comma) {
        std::string list;
        for (std::size_t k = 0; k < count; ++k) list += (k ? comma : "") + std::to_string(27 + k * kImage);
        return list;
    };
    const struct {
        std::size_t images;
        std::string words;
    } rows[] = {
        {1, "1 game image, at 27"},
        {2, "2 game images, at 27, " + std::to_string(27 + kImage)},
        {8, "8 game images, at " + offsets(8, ", ")},
        {9, "9 game images, at " + offsets(8, ", ") + " and 1 more"},
        {11, "11 game images, at " + offsets(8, ", ") + " and 3 more"},
    };
    ScratchDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.images) + " images");
        std::string bytes = random_bytes(27, 7);
        for (std::size_t k = 0; k < row.images; ++k) bytes += plant_bytes(game_of(0));
        dir.write("c.bin", bytes);
        const RunResult text = run_gamemap({"gamemap", "c.bin"}, dir);
        EXPECT_EQ(text.status, 1);
        const std::string last = "whole       no\ninside      " + row.words + "; gamemap --scan c.bin lists them\n";
        ASSERT_GE(text.out.size(), last.size());
        EXPECT_EQ(text.out.substr(text.out.size() - last.size()), last);
        const json map = json::parse(run_gamemap({"gamemap", "-j", "c.bin"}, dir).out);
        const json first = json::parse("[" + offsets(std::min<std::size_t>(row.images, 8), ",") + "]");
        EXPECT_EQ(map["images inside"],
                  (json{{"count", row.images}, {"first offsets", first}, {"command", "gamemap --scan c.bin"}}));
    }
    // A file that holds none prints what it printed before, and so does one
    // that holds only a possible Ostrabane header, which is no game image.
    dir.write("noise", random_bytes(9000, 7));
    dir.write("ostrabane", random_bytes(500, 3) + plant_bytes(game_of(4)));
    for (const char* name : {"noise", "ostrabane"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run_gamemap({"gamemap", name}, dir).out.find("inside"), std::string::npos);
        EXPECT_FALSE(json::parse(run_gamemap({"gamemap", "-j", name}, dir).out).contains("images inside"));
    }
}

}  // namespace
