// How whole runs end, black-box: each engine from end to end, the progress
// lines beside the database text, the failures after the header, the
// refused engine and output that cannot be written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "expected_text.h"
#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"
#include "gameconv/driver.h"
#include "writer/output_sink.h"

namespace {

using namespace expected;
using image::Game;
using testing_support::Device;
using testing_support::kNoDevices;
using testing_support::run_gameconv;
using testing_support::ScratchDir;

// The worked example's blocks from the vocabulary to the item block.
std::string worked_example_middle()
{
    const std::string& text = samples::worked_example_text;
    std::size_t start = text.find("\"GO\"\n");
    return text.substr(start, text.size() - 4 - start);  // less the comment block "\"\"\n\n"
}

struct EngineGame {
    Game game;
    std::string text;
};

// The worked example stored by each convertible engine.
EngineGame worked_example_of(int engine)
{
    EngineGame e{samples::worked_example(), ""};
    e.game.engine = engine;
    std::string actions = numbers({150, 4, 0, 0, 0, 0, 300, 0});
    int A = 0;
    if (engine == 2) {
        e.game.actions.clear();
        e.game.packed = {{150, 0x21, {4, 300}}};
        actions += zeros(8);
        A = 1;
    } else if (engine == 3) {
        actions += zeros(24);
        A = 3;
    }
    e.text = header_block(e.game) + actions + "\n" + worked_example_middle() + comments(A);
    return e;
}

std::string progress_lines(const char* engine_name, int A)
{
    return std::string("Opening files...\nChecking version of file...\nEngine: ") + engine_name +
           "\nFinding header...\n"
           "Number of items =\t1\nNumber of actions =\t" +
           std::to_string(A) +
           "\nNumber of words =\t1\nNumber of rooms =\t1\nWord length =\t3\n"
           "Number of messages =\t1\nFinding data...\nConverting actions...\nConverting words...\n"
           "Converting rooms...\nConverting messages...\nConverting items...\nPlacing Comments...\n";
}

TEST(Endings, EachEngineConvertsToStandardOutputAndToAFile)
{
    const char* names[] = {"Velmoran", "Quorvale v1", "Quorvale v2", "Velmoran v2"};
    const int actions[] = {0, 0, 1, 3};
    for (int engine = 0; engine <= 3; ++engine) {
        SCOPED_TRACE(names[engine]);
        EngineGame e = worked_example_of(engine);
        ScratchDir dir;
        dir.write("game", image::build_image(e.game));

        auto result = run_gameconv({"gameconv", "game"}, dir);
        EXPECT_EQ(result.out, e.text);
        EXPECT_EQ(result.status, 0);

        result = run_gameconv({"gameconv", "game", "out.txt"}, dir);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.read("out.txt"), e.text);
        EXPECT_EQ(result.status, 0);

        result = run_gameconv({"gameconv", "-v", "game", "out.txt"}, dir);
        EXPECT_EQ(result.out, progress_lines(names[engine], actions[engine]));
        EXPECT_EQ(dir.read("out.txt"), e.text);
        EXPECT_EQ(result.status, 0);
    }
}

TEST(Endings, ProgressLinesStandBetweenTheLinesOnStandardOutput)
{
    ScratchDir dir;
    dir.write("game", image::build_image(samples::worked_example()));
    auto result = run_gameconv({"gameconv", "-v", "game"}, dir);
    EXPECT_EQ(result.out,
              "Opening files...\nChecking version of file...\nEngine: Velmoran\nFinding header...\n"
              " 0 \n 1 \nNumber of items =\t1\n 0 \nNumber of actions =\t0\n 1 \nNumber of words =\t1\n"
              " 1 \nNumber of rooms =\t1\n 4 \n 1 \n 0 \n 3 \nWord length =\t3\n 20 \n 1 \n"
              "Number of messages =\t1\n 0 \n \nFinding data...\nConverting actions...\n"
              " 150 \n 4 \n 0 \n 0 \n 0 \n 0 \n 300 \n 0 \n\nConverting words...\n"
              "\"GO\"\n\"ROPE\"\n\"RING\"\n\"BELL\"\n\nConverting rooms...\n"
              " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n\"\"\n 0 \n 0 \n 0 \n 1 \n 0 \n 0 \n\"A sign says `GO AWAY`\"\n\n"
              "Converting messages...\n\"\"\n\"The bell rings\"\n\nConverting items...\n"
              "\"Old rope\" 1 \n\"Small bell\" 0 \n\nPlacing Comments...\n\"\"\n\n");
    EXPECT_EQ(result.status, 0);
}

TEST(Endings, HeaderOnlyToAFile)
{
    ScratchDir dir;
    dir.write("game", image::build_image(samples::worked_example()));
    auto result = run_gameconv({"gameconv", "-s", "game", "out"}, dir);
    EXPECT_EQ(result.out, samples::header_progress_text());
    EXPECT_EQ(dir.read("out"), " \n");
    EXPECT_EQ(result.status, 0);
}

TEST(Endings, Engine4IsRefusedAfterItsHeaderBlock)
{
    Game game = samples::worked_example();
    game.engine = 4;
    ScratchDir dir;
    dir.write("game", image::build_image(game));

    auto result = run_gameconv({"gameconv", "game"}, dir);
    EXPECT_EQ(result.out, header_block(game) + "gameconv: cannot convert Ostrabane engine\n");
    EXPECT_EQ(result.status, 1);

    result = run_gameconv({"gameconv", "-v", "game", "out"}, dir);
    EXPECT_EQ(result.out, samples::header_progress_text("Ostrabane") + "Finding data...\n" +
                              "gameconv: cannot convert Ostrabane engine\n");
    EXPECT_EQ(dir.read("out"), header_block(game));
    EXPECT_EQ(result.status, 1);

    result = run_gameconv({"gameconv", "-s", "game"}, dir);
    EXPECT_EQ(result.out, samples::header_only_text("Ostrabane"));
    EXPECT_EQ(result.status, 0);
}

// An engine-1 image cut after its seventh header word: the word length and
// the words after it read as -257, and the offsets after the verb table go
// below the start of the file. The run names the header, where the damage
// is, rather than the table it could not position.
Game cut_after_seventh_word(int words)
{
    Game game;
    game.engine = 1;
    game.actions = {{0, 0, 0, 0, 0, 0, 0, 0}};
    game.entries = {{1, 0}, {3, words}, {4, 0}};
    game.size = 6701 + 7 * 2;
    return game;
}

std::string cut_header(int words)
{
    return numbers({0, 0, 0, words, 0, 0, 0, 0, -257, -257, -257, -257}) + " \n";
}

TEST(Endings, NounsBeforeTheStartOfTheFile)
{
    ScratchDir dir;
    dir.write("game", image::build_image(cut_after_seventh_word(65535)));
    auto result = run_gameconv({"gameconv", "-v", "game", "out"}, dir);
    EXPECT_EQ(result.out.substr(result.out.find("Finding data")),
              "Finding data...\nConverting actions...\nConverting words...\n"
              "gameconv: game image ends inside the header\n");
    EXPECT_EQ(dir.read("out"), cut_header(65535) + repeat(" -257 \n", 8) + "\n");
    EXPECT_EQ(result.status, 1);
}

TEST(Endings, RoomsBeforeTheStartOfTheFile)
{
    // 20 entries of -256 bytes: the noun table 5120 bytes before the verbs,
    // the room texts 10240 bytes before them, before the start of the file.
    ScratchDir dir;
    dir.write("game", image::build_image(cut_after_seventh_word(19)));
    auto result = run_gameconv({"gameconv", "game"}, dir);
    EXPECT_EQ(result.out, cut_header(19) + repeat(" -257 \n", 8) + "\n" + repeat("\"\"\n", 40) + "\n" +
                              "gameconv: game image ends inside the header\n");
    EXPECT_EQ(result.status, 1);
}

TEST(Endings, AHeaderOnlyRunNamesACutHeader)
{
    ScratchDir dir;
    dir.write("game", image::build_image(cut_after_seventh_word(19)));
    auto result = run_gameconv({"gameconv", "-s", "game", "out"}, dir);
    EXPECT_EQ(result.out.substr(result.out.find("Word length")),
              "Word length =\t-257\nNumber of messages =\t-257\ngameconv: game image ends inside the header\n");
    EXPECT_EQ(dir.read("out"), " \n");
    EXPECT_EQ(result.status, 1);
}

TEST(Endings, AnOutputThatCannotBeWrittenIsAFailure)
{
    ScratchDir dir;
    dir.write("game", image::build_image(samples::worked_example()));
    if (!dir.make_device("full", Device::full)) GTEST_SKIP() << kNoDevices;

    auto result = run_gameconv({"gameconv", "game", "full"}, dir);
    EXPECT_EQ(result.out, "gameconv: cannot write outfile: No space left on device\n");
    EXPECT_EQ(result.status, 1);

    // Standard output itself carries the text: the message goes to errors.
    result = run_gameconv({"gameconv", "game"}, dir, dir.file("full"));
    EXPECT_EQ(result.err, "gameconv: cannot write outfile: No space left on device\n");
    EXPECT_EQ(result.status, 1);

    result = run_gameconv({"gameconv", "-v", "game", "out"}, dir, dir.file("full"));
    EXPECT_EQ(result.err, "gameconv: cannot write standard output: No space left on device\n");
    EXPECT_EQ(dir.read("out"), samples::worked_example_text);
    EXPECT_EQ(result.status, 1);

    // No database text was on its way: what failed is standard output.
    result = run_gameconv({"gameconv", "-h"}, dir, dir.file("full"));
    EXPECT_EQ(result.err, "gameconv: cannot write standard output: No space left on device\n");
    EXPECT_EQ(result.status, 1);
}

// Inputs that open but cannot be read as a file: each is named for what it
// is, at recognition, at once, and the output named with it stays as it was.
struct UnreadableCase {
    const char* shows;
    std::string command;  // for sh, in a folder with the worked example as "in"
    std::string out;
};

TEST(Endings, AnInputThatCannotBeReadIsNamed)
{
    const UnreadableCase cases[] = {
        {"a folder", "gameconv folder keep", "gameconv: cannot read input file: Is a directory\n"},
        {"a folder, verbose", "gameconv -v folder keep",
         "Opening files...\nChecking version of file...\ngameconv: cannot read input file: Is a directory\n"},
        // Opened without waiting for a writer and read whole, as every pipe
        // is: with none it is empty. The timeout only keeps a fault from
        // hanging the suite.
        {"a FIFO that nothing writes to", "mkfifo fifo && timeout 20 gameconv fifo keep",
         "gameconv: Cannot understand the engine!\n"},
    };
    // Found on the PATH, so that it is invoked as "gameconv".
    const std::string path = std::filesystem::path(GAMECONV_BINARY).parent_path().string();
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("in", image::build_image(samples::worked_example()));
        dir.write("keep", "an earlier conversion\n");
        ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
        const std::string command = "PATH='" + path + "':\"$PATH\"; " + c.command;
        auto result = testing_support::run_program("/bin/sh", {"sh", "-c", command}, dir);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(dir.read("keep"), "an earlier conversion\n");
    }
}

// With the disk full, a run of the largest counts stops at the next record
// or text of the block it is in, rather than formatting the rest of the
// block into the void: the sink is handed the block that failed and the
// final flush, no more. The status and the message stay as they were.
TEST(Endings, AFullDiskStopsAtTheNextRecord)
{
    struct FullCase {
        const char* block;
        std::map<int, int> entries;
        int word_length = 3;
        std::size_t size = 0;  // 0: as built
    };
    const FullCase cases[] = {
        {"actions", {{2, 65535}}},
        {"vocabulary", {{3, 65535}}, 0, 5607 + 16 + 2 * 65536},
        {"rooms", {{4, 65535}}},
        {"messages", {{10, 65535}}},
        {"items", {{1, 65535}}},
    };
    for (const auto& c : cases) {
        Game game = samples::worked_example();
        game.entries.insert(c.entries.begin(), c.entries.end());
        game.word_length = c.word_length;
        if (c.word_length == 0) game.words = {{"G", "R"}};
        if (c.size) game.size = c.size;
        ScratchDir dir;
        dir.write("game", image::build_image(game));
        if (!dir.make_device("full", Device::full)) GTEST_SKIP() << kNoDevices;

        int fd = ::open(dir.file("full").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        OutputSink standard_output(fd, true);
        std::string errors;
        OutputSink standard_error(errors);
        std::string path = dir.file("game");
        char name[] = "gameconv";
        char* argv[] = {name, path.data(), nullptr};
        EXPECT_EQ(run_conversion(2, argv, standard_output, standard_error), 1) << c.block;
        EXPECT_EQ(errors, "gameconv: cannot write outfile: No space left on device\n") << c.block;
        EXPECT_LE(standard_output.blocks(), 2u) << c.block;
    }
}

}  // namespace
