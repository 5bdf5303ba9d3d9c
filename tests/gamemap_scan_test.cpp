// gamemap over files that hold game images somewhere inside, black-box:
// --scan finds every planted image at its offset and nothing in files that
// hold none, --all says why a marker is no game, --at maps the image at an
// offset as the image alone is mapped, --extract takes each one out byte for
// byte so that gameconv converts it as it converts the planted image, and a
// file that is no game image names the images inside it.

#include <gtest/gtest.h>

#include <filesystem>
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

// A game of each engine with R, W and L of at least 1 and a few actions, as
// games have them, and a room text that holds the word NORTH.
Game game_of(int engine)
{
    Game game = samples::worked_example();
    game.engine = engine;
    for (int k = 1; k < 8; ++k) game.actions.push_back({150 + k, 4, 0, 0, 0, 0, 300 + k, 0});
    game.rooms[1].text = "A path leads NORTH";
    if (engine == 2) {
        game.actions.clear();
        game.packed = {{298, 0x43, {5, 16, 256, 150, 1}}, {9, 0x21, {10, 15}}};
    }
    return game;
}

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// An image planted in a container, and whether the scan should find it
// inside the extent of the image planted before it.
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

const ScanCase kScanCases[] = {
    {"an image at offset 0", {kImage + 100, Container::random, {{0, game_of(0)}}}},
    {"an image at offset 1", {kImage + 100, Container::random, {{1, game_of(0)}}}},
    {"an image at offset 27", {kImage + 100, Container::random, {{27, game_of(0)}}}},
    {"an image at an odd offset", {40000, Container::random, {{12345, game_of(0)}}}},
    {"an image flush against the end", {1000 + kImage, Container::random, {{1000, game_of(0)}}}},
    {"two images back to back", {2 * kImage + 50, Container::random, {{50, game_of(0)}, {50 + kImage, game_of(0)}}}},
    {"an image inside the extent of another",
     {2 * kImage, Container::zeros, {{0, game_of(0)}, {1000, game_of(0), true}}}},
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
        if (plant.inside_previous) image["inside"] = c.container.plants[k - 1].offset;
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
    for (std::size_t k = 0; k < c.container.plants.size(); ++k)
        EXPECT_EQ(lines[k].substr(0, lines[k].find("  ")), std::to_string(c.container.plants[k].offset));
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

// A folder that is not there: each image its message, status 2.
TEST(Extract, AFolderThatIsNotThere)
{
    ScratchDir dir;
    dir.write("c.bin", random_bytes(3, 6) + plant_bytes(game_of(0)));
    const RunResult run = run_gamemap({"gamemap", "--extract", "nodir", "c.bin"}, dir);
    EXPECT_EQ(run.err, "gamemap: cannot create nodir/c@3.gam: No such file or directory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 2);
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

// Without an option, a file that is no game image names the images inside.
TEST(Scan, TheMapOfAFileThatIsNoImageNamesTheImagesInside)
{
    ScratchDir dir;
    dir.write("c.bin", random_bytes(27, 7) + plant_bytes(game_of(0)) + plant_bytes(game_of(0)));
    const std::string second = std::to_string(27 + kImage);
    const RunResult text = run_gamemap({"gamemap", "c.bin"}, dir);
    EXPECT_EQ(text.status, 1);
    const std::string last = "whole       no\ninside      2 game images, at 27, " + second +
                             "; gamemap --scan c.bin lists them\n";
    ASSERT_GE(text.out.size(), last.size());
    EXPECT_EQ(text.out.substr(text.out.size() - last.size()), last);
    const json map = json::parse(run_gamemap({"gamemap", "-j", "c.bin"}, dir).out);
    EXPECT_EQ(map["images inside"],
              (json{{"count", 2}, {"first offsets", {27, 27 + kImage}}, {"command", "gamemap --scan c.bin"}}));
    // A file that holds none prints what it printed before.
    dir.write("noise", random_bytes(9000, 7));
    EXPECT_EQ(run_gamemap({"gamemap", "noise"}, dir).out.find("inside"), std::string::npos);
    EXPECT_FALSE(json::parse(run_gamemap({"gamemap", "-j", "noise"}, dir).out).contains("images inside"));
}

}  // namespace
