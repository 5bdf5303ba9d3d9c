// The way back as the oracle of gamebuild, black-box: every whole image the
// project keeps, converted and built again on itself as base, is itself
// byte for byte, but for the classes of image that a database text cannot
// carry, each named by the rule that leaves it out and counted; and a text
// built into an image and converted again is the text as gameconv writes
// it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "database/byte_source.h"
#include "database/text_reader.h"
#include "image/engines.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "image_builder.h"
#include "kept_images.h"
#include "program_runner.h"
#include "round_trip_rules.h"
#include "sample_games.h"

namespace {

using round_trip::CanonicalText;
using round_trip::excluded_by;
using testing_support::kept_images;
using testing_support::map_of;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::run_gameconv;
using testing_support::run_program;
using testing_support::ScratchDir;

const std::string kSource = GAMECONV_SOURCE_DIR;

RunResult run_gamebuild(const std::vector<std::string>& argv, const ScratchDir& dir)
{
    return run_program(GAMEBUILD_BINARY, argv, dir);
}

// The sample games that the other suites share, and a few that each table
// takes to its bounds.
std::vector<image::Game> sample_games()
{
    std::vector<image::Game> games = {samples::worked_example()};
    for (int engine = 0; engine <= 3; ++engine)
        games.push_back(samples::with(samples::one_of_each(engine), [&](image::Game& g) {
            if (engine < 2) g.actions = {{1, 2, 3, 4, 5, 6, 7, 8}};
        }));
    // A grave accent stored in a room text comes back as a double quote.
    games.push_back(samples::with(samples::worked_example(), [](image::Game& g) { g.rooms[0].text = "`"; }));
    image::Game full;
    full.word_length = 5;
    full.actions = {{65535, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0, 0, 1}};
    full.words = {{"GO", "NORTH"}, {"TAKE\xe9", "LAMP"}, {"", "AB`"}};
    full.rooms = {{{255, 0, 1, 2, 3, 4}, "A \"quoted\" hall\r\nwith two lines\n"}, {{}, ""}};
    full.messages = {"", "Done.", "Tabs\tand \x01 bytes"};
    full.items = {{"Lamp \"lit\"", 255}, {"", 0}};
    full.trailing = std::string("\0\x01trailer", 9);
    for (int engine = 0; engine <= 3; ++engine) {
        image::Game game = samples::with(full, [&](image::Game& g) { g.engine = engine; });
        if (engine == 1) game.skip_markers = {1, 6};
        if (engine == 2) {
            game.actions.clear();
            game.packed = {{298, 0x43, {5, 16, 256, 150, 1}}, {7, 0x00, {}}, {1, 0x25, {1, 2, 3, 4, 5, 6}}};
        }
        if (engine == 3) game.actions.resize(1);
        games.push_back(game);
    }
    return games;
}

TEST(RoundTrip, EveryWholeKeptImageIsBuiltAgainFromItsText)
{
    ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> images;
    for (const std::string& path : kept_images()) images.emplace_back(path, read_file(path));
    int sample = 0;
    for (const image::Game& game : sample_games())
        images.emplace_back("sample game " + std::to_string(sample++), image::build_image(game));
    int held = 0, not_whole = 0;
    std::map<std::string, int> excluded;
    for (const auto& [name, bytes] : images) {
        dir.write("image.gam", bytes);
        const TableMap map = map_of(dir.file("image.gam"));
        if (!map.whole() || map.engine() < 0 || map.engine() > 3) {
            ++not_whole;
            continue;
        }
        std::filesystem::remove(dir.file("text.txt"));
        std::filesystem::remove(dir.file("new.gam"));
        ASSERT_EQ(run_gameconv({"gameconv", "image.gam", "text.txt"}, dir).status, 0) << name;
        const RunResult built = run_gamebuild({"gamebuild", "text.txt", "-b", "image.gam", "-o", "new.gam"}, dir);
        const bool same = built.status == 0 && dir.read("new.gam") == bytes;
        const std::string rule = excluded_by(bytes, map);
        if (rule.empty()) {
            EXPECT_EQ(built.status, 0) << name << "\n" << built.err;
            EXPECT_TRUE(same) << name;
            held += same;
        } else {
            // A rule that leaves out an image that comes back is no rule.
            if (round_trip::never_comes_back(rule)) {
                EXPECT_FALSE(same) << name << " is left out by: " << rule;
            }
            ++excluded[rule];
        }
    }
    std::cout << "round trip: " << held << " held, " << not_whole << " not whole images of engines 0 to 3\n";
    for (const auto& [rule, count] : excluded) std::cout << "  excluded, " << rule << ": " << count << "\n";
    EXPECT_GE(held, 20);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(RoundTrip, ATextBuiltAndConvertedIsTheTextAsGameconvWritesIt)
{
    ScratchDir dir;
    std::vector<std::string> texts;
    for (const image::Game& game : sample_games()) {
        dir.write("image.gam", image::build_image(game));
        std::filesystem::remove(dir.file("text.txt"));
        ASSERT_EQ(run_gameconv({"gameconv", "image.gam", "text.txt"}, dir).status, 0);
        const std::string text = dir.read("text.txt");
        texts.push_back(text);
        // The same text laid out as other programs write it.
        texts.push_back(replaced(text, "\n", "\r\n"));
        texts.push_back(replaced(replaced(text, " \n", "\t"), "\"\n", "\" ") + " 12 \n 7 \n");
        // Comments written in, which no image keeps.
        texts.push_back(replaced(text, "\"\"\n\n", "\"a note\"\n\n"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/fuzz/found/database_text"))
        texts.push_back(read_file(entry.path().string()));
    int built = 0, refused = 0;
    for (const std::string& text : texts) {
        MemorySource source(text.data(), text.size());
        if (!read_database_text(source).whole()) continue;
        dir.write("game.txt", text);
        for (int engine = 0; engine <= 3; ++engine) {
            MemorySource again(text.data(), text.size());
            CanonicalText canonical(engine);
            read_database_text(again, &canonical);
            std::filesystem::remove(dir.file("new.gam"));
            const RunResult build =
                run_gamebuild({"gamebuild", "game.txt", "--engine", std::to_string(engine), "-o", "new.gam"}, dir);
            if (build.status != 0) {
                // A value that does not fit is named with its line, and no
                // image is left.
                EXPECT_EQ(build.status, 1);
                EXPECT_EQ(build.err.rfind("game.txt:", 0), 0u) << build.err;
                EXPECT_FALSE(dir.exists("new.gam"));
                ++refused;
                continue;
            }
            std::filesystem::remove(dir.file("again.txt"));
            ASSERT_EQ(run_gameconv({"gameconv", "new.gam", "again.txt"}, dir).status, 0);
            EXPECT_EQ(dir.read("again.txt"), canonical.text()) << "engine " << engine << "\n" << text;
            ++built;
        }
    }
    std::cout << "texts built and converted again: " << built << ", refused: " << refused << "\n";
    EXPECT_GE(built, 40);
}

}  // namespace
