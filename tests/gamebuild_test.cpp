// gamebuild, black-box: what a build writes, what -v shows, how a text that
// does not build is named at its line, and the files a build never writes
// over or leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using testing_support::case_name;
using testing_support::RunResult;
using testing_support::run_gameconv;
using testing_support::run_program;
using testing_support::ScratchDir;

// Runs the program under test as a separate process, so a test sees just its exit status, its two
// output streams and the files it leaves in dir. argv begins with the program's own name, and the
// relative file names in it are meant for dir, where the tests write their input.
RunResult run_gamebuild(const std::vector<std::string>& argv, const ScratchDir& dir)
{
    return run_program(GAMEBUILD_BINARY, argv, dir);
}

// The worked example's text with line k (from 1) replaced by line.
std::string with_line(int k, const std::string& line)
{
    std::istringstream in(samples::worked_example_text);
    std::string text, each;
    // Lines are counted from 1, as in gamebuild's messages, and every line comes out ending in a
    // line end, so the lines around the replaced one keep their numbers. The replacement is given
    // without its own line end. A k beyond the last line leaves the text as it was.
    for (int n = 1; std::getline(in, each); ++n) text += (n == k ? line : each) + "\n";
    return text;
}

// Cuts the text just after the given number of line ends, to make one that breaks off early. The
// text must have at least that many: find's npos plus 1 is 0, and the search would begin again at
// the top.
std::string first_lines(const std::string& text, int lines)
{
    std::size_t at = 0;
    // Each round moves at to the start of the next line. For two lines of "a\nb\nc\n" it goes 0,
    // 2, 4, and the cut keeps "a\nb\n"; for zero lines it stays 0 and the result is empty.
    for (int k = 0; k < lines; ++k) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

// Nothing but the files the test put there.
std::vector<std::string> files_in(const ScratchDir& dir)
{
    std::vector<std::string> names;
    // The iterator does not go down into subdirectories: one named sub is a single entry, and what
    // it holds is not listed.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no promised order, so the names are sorted; the lists the tests
    // expect must be written in the same order.
    std::sort(names.begin(), names.end());
    return names;
}

// gamebuild on game.txt, with the words that name its base (-b NAME or
// --engine N), into new.gam.
std::vector<std::string> build_of_text(const std::vector<std::string>& source)
{
    // With {"-b", "base.gam"} the words become gamebuild game.txt -b base.gam -o new.gam. There is
    // no -f among them, so a test that builds more than once in one directory has to remove
    // new.gam between the runs.
    std::vector<std::string> argv = {"gamebuild", "game.txt"};
    argv.insert(argv.end(), source.begin(), source.end());
    argv.insert(argv.end(), {"-o", "new.gam"});
    return argv;
}

TEST(Gamebuild, ATextThatDoesNotBuildIsNamedAtItsLineAndLeavesNoImage)
{
    const std::string worked = samples::worked_example_text;
    struct Case {
        const char* shows;
        // The whole of game.txt. The case with the zero byte makes its line from a pointer and the
        // length 10, since a string made from the bare literal would end at that byte.
        std::string text;
        std::vector<std::string> engine;  // the build's base
        std::string err;
    } cases[] = {
        {"a text that ends inside the rooms", first_lines(worked, 38), {"-b", "base.gam"},
         "game.txt:38: expected a number in the room block (room 1 of 2, exit 5), found the end of the file\n"},
        {"an exit of 300", with_line(38, " 300 "), {"-b", "base.gam"},
         "game.txt:38: an exit of 300 (room 1, exit 4), where the image holds 0 to 255\n"},
        {"an item location of 256", with_line(47, "\"Small bell\" 256 "), {"-b", "base.gam"},
         "game.txt:47: an item location of 256 (item 1), where the image holds 0 to 255\n"},
        {"an action value of 70000", with_line(19, " 70000 "), {"-b", "base.gam"},
         "game.txt:19: an action value of 70000 (action 0, value 6), where the image holds a word of 0 to 65535\n"},
        {"a negative action value", with_line(14, " -1 "), {"-b", "base.gam"},
         "game.txt:14: an action value of -1 (action 0, value 1), where the image holds a word of 0 to 65535\n"},
        {"a verb longer than L + 1 bytes", with_line(25, "\"RINGS\""), {"-b", "base.gam"},
         "game.txt:25: a verb of 5 bytes in pair 1, where an entry holds 4\n"},
        {"a header word of 65536", with_line(6, " 65536 "), {"-b", "base.gam"},
         "game.txt:6: a header value of 65536, where the image holds a word of 0 to 65535\n"},
        {"a first header value other than 0", with_line(1, " 1 "), {"-b", "base.gam"},
         "game.txt:1: a first header value of 1, which is 0 in every image\n"},
        {"3379 in an engine-1 header", with_line(10, " 3379 "), {"--engine", "1"},
         "game.txt:10: a header value of 3379, which engine 1 reads as its skip marker\n"},
        {"engine 3 with an action count below 2", worked, {"--engine", "3"},
         "game.txt:3: an action count of 0, where engine 3, which stores A - 2 records, needs 2 or more\n"
         "game.txt:3: note: engine 3 stores A - 2 of the text's A + 1 action records: the last three are fillers "
         "of eight 0s, which the image does not hold; to a text of another engine add three records of eight 0s "
         "after its last action, raise A, on line 3, from 0 to 3, and add three empty comments (\"\") at the end\n"},
        {"engine 2 whose last record is not its filler", worked, {"--engine", "2"},
         "game.txt:14: a value of 150 in action 0, where engine 2 stores A records and the text's last is a "
         "filler, all 0\n"
         "game.txt:3: note: engine 2 stores A of the text's A + 1 action records: the last is a filler of eight "
         "0s, which the image does not hold; to a text of another engine add one record of eight 0s after its "
         "last action, raise A, on line 3, from 0 to 1, and add an empty comment (\"\") at the end\n"},
        {"a zero byte inside a message", with_line(44, std::string("\"The\0bell\"", 10)), {"-b", "base.gam"},
         "game.txt:44: a zero byte inside a text of the messages, where the image ends its texts\n"},
        {"24 action values for an engine that holds 16",
         [&] {
             std::string text = with_line(3, " 1 ");
             std::string fillers;
             for (int k = 0; k < 24; ++k) fillers += " 0\n";
             // The literal spells out the action's eight lines just to measure them. It must match
             // the sample's spacing byte for byte, or the cut would leave part of the action
             // behind or reach into the vocabulary.
             text.replace(text.find(" 150 "), std::string(" 150 \n 4 \n 0 \n 0 \n 0 \n 0 \n 300 \n 0 \n").size(),
                          fillers);
             // The second action that A now counts needs a comment too; with it, the surplus
             // values are the one thing wrong with the text.
             return text + "\"\"\n\n";
         }(),
         {"--engine", "0"},
         "game.txt:30: a value beyond the action block's 16, 8 for each of its A + 1 actions\n"
         "game.txt:3: note: A, on line 3, is 1, for 2 actions (0 to 1): an action added raises A by one, and "
         "takes a comment at the end of the text\n"},
        {"a word where a text belongs", with_line(23, "GO"), {"-b", "base.gam"},
         "game.txt:23: expected a text in the vocabulary block (pair 0 of 2, the verb)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        // A new directory for each case, so that the list of files checked at the end shows what
        // this run left and nothing from a case before it.
        ScratchDir dir;
        // The base is written for the --engine cases as well, although their command does not name
        // it, so that one expected list of files serves every case.
        dir.write("base.gam", image::build_image(samples::worked_example()));
        dir.write("game.txt", c.text);
        const std::vector<std::string> argv = build_of_text(c.engine);
        const RunResult result = run_gamebuild(argv, dir);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        // Comparing the whole list, and not just looking for new.gam, also catches a temporary
        // file under some other name that a failed build leaves behind.
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"base.gam", "game.txt"}));
    }
}

// The expected images are made by the test itself, from the sample game or by patching the base's
// bytes, and compared whole with new.gam. No output of gamebuild is used as the measure of
// another.
TEST(Gamebuild, WhatTheBaseGivesAndABareImage)
{
    ScratchDir dir;
    image::Game game = samples::worked_example();
    // These five bytes after the tables tell the two kinds of build apart: one made with -b has to
    // carry them over, a bare image has to end without them.
    game.trailing = "after";
    const std::string base = image::build_image(game);
    dir.write("base.gam", base);
    // The grave accents stand for double quotes, which cannot be typed inside a text. In the image
    // they are real double quotes, as the room text of the bare image below spells them.
    const std::string mended_text = with_line(41, "\"A sign says `GO HOME`\"");
    struct Case {
        const char* shows;
        std::vector<std::string> source;
        std::string image;
        std::string text = "";  // the text built, when not the mended one
    } cases[] = {
        {"the base's own bytes and what follows its tables, the text's tables between",
         {"-b", "base.gam"},
         [&] {
             std::string mended = base;
             // HOME is as long as AWAY, so the patch moves no offset and alters no size: the
             // expected image is the base with four bytes changed.
             const std::size_t at = mended.find("AWAY");
             mended.replace(at, 4, "HOME");
             return mended;
         }()},
        {"a bare image: zero bytes, the marker, nothing after the tables",
         {"--engine", "0"},
         [&] {
             // Starts from the plain sample and not from game, whose trailing bytes a bare image
             // must not have.
             image::Game bare = samples::worked_example();
             bare.rooms[1].text = "A sign says \"GO HOME\"";
             return image::build_image(bare);
         }()},
        // The last header value is the text's, as every other one is,
        // never the base's (0 there).
        {"the text's twelfth header value, not the base's",
         {"-b", "base.gam"},
         image::build_image(samples::with(game, [](image::Game& g) { g.entries[11] = 517; })),
         with_line(12, " 517 ")},
        {"the text's twelfth header value in a bare image",
         {"--engine", "0"},
         image::build_image(samples::with(samples::worked_example(), [](image::Game& g) { g.entries[11] = 517; })),
         with_line(12, " 517 ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        // The command has no -f, so a new.gam left by the case before would be refused. In the
        // first round there is nothing to remove, which remove reports by its result and not as an
        // error.
        std::filesystem::remove(dir.file("new.gam"));
        dir.write("game.txt", c.text.empty() ? mended_text : c.text);
        const std::vector<std::string> argv = build_of_text(c.source);
        const RunResult result = run_gamebuild(argv, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        // Without -v a build that succeeds prints nothing; joining the two streams checks both at
        // once.
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(dir.read("new.gam"), c.image);
    }
}

// The files a build may not write: the text and the base whatever name
// reaches them, another existing file only with -f.
TEST(Gamebuild, WritesOverNoTextNoBaseAndNoFileWithoutForce)
{
    // game.txt is the sample's own text, so a build that goes through gives exactly these bytes.
    // That makes base the expected content of new.gam wherever the build is allowed.
    const std::string base = image::build_image(samples::worked_example());
    struct Case {
        const char* shows;
        // Written out in full, as the cases differ in their options and in the name after -o.
        // Those that aim at the text or the base pass -f, which shows that force lifts the refusal
        // for another existing file but not for these two.
        std::vector<std::string> argv;
        int status;
        std::string err;
        // "old" is what the test puts there before the run, so it stands for a file left
        // untouched, whether the build was refused, failed or wrote to another name.
        std::string new_image;  // what new.gam holds afterwards
    } cases[] = {
        {"an existing image without -f", {"gamebuild", "game.txt", "-b", "base.gam", "-o", "new.gam"}, 1,
         "gamebuild: new.gam: exists; -f writes over it\n", "old"},
        {"an existing image with -f", {"gamebuild", "-f", "game.txt", "-b", "base.gam", "-o", "new.gam"}, 0, "",
         base},
        {"an existing image with --force", {"gamebuild", "--force", "game.txt", "-b", "base.gam", "-o", "new.gam"}, 0,
         "", base},
        {"the base by its name", {"gamebuild", "-f", "game.txt", "-b", "base.gam", "-o", "base.gam"}, 1,
         "gamebuild: base.gam: is the base, which gamebuild never writes over\n", "old"},
        {"the base by another name", {"gamebuild", "-f", "game.txt", "-b", "base.gam", "-o", "./sub/../base.gam"},
         1, "gamebuild: ./sub/../base.gam: is the base, which gamebuild never writes over\n", "old"},
        {"the text by another name", {"gamebuild", "-f", "game.txt", "--engine", "0", "-o", "sub/../game.txt"}, 1,
         "gamebuild: sub/../game.txt: is the text, which gamebuild never writes over\n", "old"},
        {"a text that fails leaves the old image with -f",
         {"gamebuild", "-f", "bad.txt", "-b", "base.gam", "-o", "new.gam"}, 1,
         "bad.txt:14: an action value of 70000 (action 0, value 1), where the image holds a word of 0 to 65535\n",
         "old"},
        {"a base that is no game image", {"gamebuild", "-f", "game.txt", "-b", "game.txt", "-o", "new.gam"}, 1,
         "gamebuild: game.txt: not a game image of engines 0 to 3\n"
         "gamebuild: note: game.txt is a database text, not a game image: the base is the image the text was "
         "converted from (or --engine N for a bare image)\n",
         "old"},
        {"a base that cannot be opened", {"gamebuild", "-f", "game.txt", "-b", "none.gam", "-o", "new.gam"}, 1,
         "gamebuild: none.gam: No such file or directory\n", "old"},
        {"a text that cannot be opened", {"gamebuild", "-f", "none.txt", "-b", "base.gam", "-o", "new.gam"}, 1,
         "gamebuild: none.txt: No such file or directory\n", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        // The directory has to exist for a name such as sub/../game.txt to reach the text on a
        // POSIX system, where each part of a path is looked up. Without it the case would test a
        // path that leads nowhere.
        std::filesystem::create_directory(dir.file("sub"));
        dir.write("base.gam", base);
        dir.write("game.txt", samples::worked_example_text);
        // Its first action value does not fit a word. The case that uses it passes -f, so the old
        // image survives because the text fails and not because writing over it was refused.
        dir.write("bad.txt", with_line(14, " 70000 "));
        dir.write("new.gam", "old");
        const RunResult result = run_gamebuild(c.argv, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(dir.read("new.gam"), c.new_image);
        // In the cases where -o leads to the base or the text, new.gam is not the target, and
        // damage would show here or in the next check. Both are made after every case, the
        // successful builds included.
        EXPECT_EQ(dir.read("base.gam"), base);
        EXPECT_EQ(dir.read("game.txt"), samples::worked_example_text);
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"bad.txt", "base.gam", "game.txt", "new.gam", "sub"}));
    }
}

TEST(Gamebuild, VerboseShowsTheCountsTheTablesAndTheSize)
{
    ScratchDir dir;
    image::Game game = samples::worked_example();
    // The sample's image has 5712 bytes; with these five the base has 5717, the figure that the
    // report's last line compares with.
    game.trailing = "after";
    dir.write("base.gam", image::build_image(game));
    // The part of the report before the item texts, which is the same in all three cases. Each
    // offset is the one before it plus its size: 5607 + 16 is 5623, and 5623 + 8 is 5631. The
    // verbs take 8 bytes because there are two entries of the word length 3 plus 1.
    const std::string head =
        "engine 0 (Velmoran), base base.gam\n"
        "items 1, actions 0, words 1, rooms 1, word length 3, messages 1\n"
        "table                  offset        size\n"
        "before the data             0        5607\n"
        "actions                  5607          16\n"
        "verbs                    5623           8\n"
        "nouns                    5631           8\n"
        "room texts               5639          23\n"
        "exits                    5662          12\n"
        "messages                 5674          16\n";
    const struct {
        const char* shows;
        // The length of this item's text is what changes the image's size. With the zero byte that
        // ends it, "Small brass bell" takes 17 bytes, and "Old rope" before it takes 9, which
        // makes the 26 in the first case.
        std::string item_line;  // line 47, item 1
        // The first case adds up as 5690 + 26 + 2 + 5 = 5723, 6 more than 5717. "Bell" brings the
        // item texts down to 14 bytes and the image to 5711, and "Small ring", as long as "Small
        // bell", keeps them at 20 and 5717.
        std::string tail;       // the report from the item texts on
    } cases[] = {
        {"an image larger than the base", "\"Small brass bell\" 0 ",
         "item texts               5690          26\n"
         "item locations           5716           2\n"
         "after the tables         5718           5\n"
         "new.gam: 5723 bytes, 6 more than the base's 5717\n"},
        {"an image smaller than the base", "\"Bell\" 0 ",
         "item texts               5690          14\n"
         "item locations           5704           2\n"
         "after the tables         5706           5\n"
         "new.gam: 5711 bytes, 6 fewer than the base's 5717\n"},
        {"an image as large as the base", "\"Small ring\" 0 ",
         "item texts               5690          20\n"
         "item locations           5710           2\n"
         "after the tables         5712           5\n"
         "new.gam: 5717 bytes, as many as the base\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        std::filesystem::remove(dir.file("new.gam"));
        dir.write("game.txt", with_line(47, c.item_line));
        const RunResult result =
            run_gamebuild({"gamebuild", "-v", "game.txt", "-b", "base.gam", "-o", "new.gam"}, dir);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, head + c.tail);
        // With no output named, gameconv writes the text to standard output, and it must equal
        // game.txt byte for byte. That is why the item lines above end in a space, as the sample's
        // own lines do.
        EXPECT_EQ(run_gameconv({"gameconv", "new.gam"}, dir).out, dir.read("game.txt"));
    }
}

TEST(Gamebuild, CommandLines)
{
    // Just the start of the usage. The streams are compared by their beginnings, so whatever
    // follows this line can change without touching the cases.
    const std::string usage = "Usage: gamebuild [-v] [-f] TEXT -b BASE -o NEW\n";
    struct Case {
        const char* shows;
        std::vector<std::string> argv;
        int status;
        // What standard error must begin with; where it is empty, standard error must be empty
        // too.
        std::string err_begins;
        std::string out_begins = "";  // nothing on standard output where empty
    } cases[] = {
        {"no text", {"gamebuild", "-b", "base.gam", "-o", "new.gam"}, 2, "gamebuild: no TEXT named\n" + usage},
        {"two texts", {"gamebuild", "a", "b", "--engine", "0", "-o", "new.gam"}, 2,
         "gamebuild: one TEXT only: 'b'\n" + usage},
        {"no base and no engine", {"gamebuild", "game.txt", "-o", "new.gam"}, 2,
         "gamebuild: either -b BASE or --engine N\n" + usage},
        {"a base and an engine", {"gamebuild", "game.txt", "-b", "b.gam", "--engine", "1", "-o", "new.gam"}, 2,
         "gamebuild: either -b BASE or --engine N\n" + usage},
        {"engine 4", {"gamebuild", "game.txt", "--engine", "4", "-o", "new.gam"}, 2,
         "gamebuild: --engine wants 0, 1, 2 or 3: '4'\n" + usage},
        {"no output", {"gamebuild", "game.txt", "--engine", "0"}, 2, "gamebuild: no -o NEW named\n" + usage},
        // getopt_long's own words, as each system's C library has them.
        {"a long option of no flag's letters", {"gamebuild", "--zebra", "game.txt", "--engine", "0", "-o", "new.gam"},
         2,
         (testing_support::under_wine() ? "gamebuild: unknown option -- zebra\n"
                                        : "gamebuild: unrecognized option '--zebra'\n") +
             usage},
        // Asked for, the usage goes to standard output, and the run makes
        // nothing.
        {"-h", {"gamebuild", "-h", "game.txt", "--engine", "0", "-o", "new.gam"}, 0, "", usage},
        {"--help", {"gamebuild", "--help"}, 0, "", usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        // The directory is empty, so not even game.txt exists. A text that cannot be opened gives
        // status 1, so the 2 and 0 expected here show that the command line is judged before the
        // files are opened.
        const RunResult result = run_gamebuild(c.argv, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err.substr(0, c.err_begins.size()), c.err_begins);
        // An empty beginning matches any output, so silence needs a check of its own; the same
        // holds for standard output below.
        if (c.err_begins.empty()) {
            EXPECT_EQ(result.err, "");
        }
        EXPECT_EQ(result.out.substr(0, c.out_begins.size()), c.out_begins);
        if (c.out_begins.empty()) {
            EXPECT_EQ(result.out, "");
        }
        EXPECT_TRUE(files_in(dir).empty());
    }
}

}  // namespace

namespace {

// An engine-1 base whose header holds the skip marker: pair 0 is AUTO and
// ANY in its text, and the base's own bytes in the image.
TEST(Gamebuild, PairZeroUnderTheSkipMarkerComesFromTheBase)
{
    image::Game game = samples::with(samples::worked_example(), [](image::Game& g) {
        g.engine = 1;
        g.skip_markers = {1};
        // These words differ from the AUTO and ANY that the text shows for pair 0. A build that
        // stored the text's words, and not the base's bytes, would therefore fail the comparison
        // with the base.
        g.words[0] = {"XY", "Z"};
    });
    const std::string base = image::build_image(game);
    ScratchDir dir;
    dir.write("base.gam", base);
    // An ASSERT, since every case is made from the converted text. The text has to come from
    // gameconv, because AUTO and ANY enter it in the conversion and are not in the game built
    // above.
    ASSERT_EQ(run_gameconv({"gameconv", "base.gam", "game.txt"}, dir).status, 0);
    const std::string text = dir.read("game.txt");
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string mended = text;
        mended.replace(mended.find(from), from.size(), to);
        return mended;
    };
    struct Case {
        const char* shows;
        std::string text;
        int status;
        std::string err;
    } cases[] = {
        {"AUTO and ANY give the base's bytes", text, 0, ""},
        {"another verb in pair 0", changed("\"AUTO\"", "\"GO\""), 1,
         "game.txt:23: a verb other than AUTO in pair 0, which the base's skip marker holds\n"},
        {"another word length", changed(" 3 \n 20 ", " 4 \n 20 "), 1,
         "game.txt:9: a word length of 4, where the base's pair 0, which the text holds as AUTO and ANY, has the "
         "word length 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        dir.write("game.txt", c.text);
        // The first case succeeds and leaves an image. Kept, it would be taken for the output of
        // the failing cases, which must leave none.
        std::filesystem::remove(dir.file("new.gam"));
        const RunResult result = run_gamebuild({"gamebuild", "game.txt", "-b", "base.gam", "-o", "new.gam"}, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        if (c.status == 0) {
            EXPECT_EQ(dir.read("new.gam"), base);
        }
        EXPECT_EQ(dir.exists("new.gam"), c.status == 0);
    }
}

}  // namespace

namespace {

std::string replaced_all(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text. In "a\nb" the line end is found at 1, the text
    // becomes "a\r\nb" and the search resumes at 3; starting again at 2 would find the same line
    // end without end. from must not be empty, as an empty string is found at every position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Engine 2's packed actions at their shortest: each group's count covers
// its words up to the last that is not 0, and the filler is not stored.
TEST(Gamebuild, EngineTwoPacksEachActionAtItsShortest)
{
    struct Case {
        const char* shows;
        // The values in the order of the text's lines. In the first case the two zeros after 256
        // end the first group and are not stored, while 150 and 1 after them are. That makes 13
        // bytes: two for the leading word, one for the counts and ten for five words. A leading
        // word alone takes 3, a full record 17.
        std::vector<int> values;  // one action record
        // Made with an explicit length, since the bytes include zeros, at which a string made from
        // the bare literal would end. Words are stored low byte first: 298 is 2A 01.
        std::string packed;
    } cases[] = {
        {"the worked record, empty slots inside the first group",
         {298, 5, 16, 256, 0, 0, 150, 1},
         std::string("\x2A\x01\x43\x05\x00\x10\x00\x00\x01\x96\x00\x01\x00", 13)},
        {"a leading word alone", {7, 0, 0, 0, 0, 0, 0, 0}, std::string("\x07\x00\x00", 3)},
        {"zero words before the last of each group", {1, 0, 0, 3, 0, 0, 0, 2},
         std::string("\x01\x00\x43\x00\x00\x00\x00\x03\x00\x00\x00\x02\x00", 13)},
        {"every slot full", {1, 2, 3, 4, 5, 6, 7, 8},
         std::string("\x01\x00\x45\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08\x00", 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        std::string actions;
        for (int value : c.values) actions += " " + std::to_string(value) + " \n";
        // The filler record. Its lines have no space after the 0, unlike the stored values above,
        // because the last check compares this text byte for byte with what gameconv writes.
        for (int k = 0; k < 8; ++k) actions += " 0\n";
        // A is the number of the last action, so 1 means two records: the one under test and the
        // filler, which engine 2 does not store.
        std::string text = with_line(3, " 1 ");
        text.replace(text.find(" 150 "), std::string(" 150 \n 4 \n 0 \n 0 \n 0 \n 0 \n 300 \n 0 \n").size(), actions);
        // The sample ends in an empty comment and a blank line, four bytes in all, which give way
        // to two comments and the blank line.
        text.replace(text.size() - 4, 4, "\"\"\n\"\"\n\n");  // a comment for the second action
        ScratchDir dir;
        dir.write("game.txt", text);
        const RunResult result = run_gamebuild({"gamebuild", "game.txt", "--engine", "2", "-o", "new.gam"}, dir);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string image = dir.read("new.gam");
        const std::size_t data = image::offsets_of(2).data;
        // Together with the next check this fixes the record's length as well as its bytes: one
        // word too many or too few would move the verbs, the first of which is GO filled up with
        // zeros to the 4 bytes of an entry.
        EXPECT_EQ(image.substr(data, c.packed.size()), c.packed);
        // The verbs follow at once.
        EXPECT_EQ(image.substr(data + c.packed.size(), 4), std::string("GO\0\0", 4));
        EXPECT_EQ(run_gameconv({"gameconv", "new.gam"}, dir).out, text);
    }
}

// A text as Windows writes it, CR LF line ends, builds the same image.
TEST(Gamebuild, ACrLfTextBuildsTheSameImage)
{
    ScratchDir dir;
    image::Game game = samples::worked_example();
    // A line end inside a room's text, so the test covers more than the line ends between fields:
    // both files have to bring back these very bytes in the image.
    game.rooms[1].text = "Two\r\nlines";
    const std::string base = image::build_image(game);
    dir.write("base.gam", base);
    ASSERT_EQ(run_gameconv({"gameconv", "base.gam", "lf.txt"}, dir).status, 0);
    // The change reaches every line end in the file, those inside the quoted room text too.
    dir.write("crlf.txt", replaced_all(dir.read("lf.txt"), "\n", "\r\n"));
    // The unchanged lf.txt runs first as the control. If it fails as well, the fault is not in how
    // CR LF is read.
    for (const char* text : {"lf.txt", "crlf.txt"}) {
        SCOPED_TRACE(text);
        std::filesystem::remove(dir.file("new.gam"));
        const RunResult result = run_gamebuild({"gamebuild", text, "-b", "base.gam", "-o", "new.gam"}, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(dir.read("new.gam"), base);
    }
}

// A text saved with CR line ends or after a UTF-8 byte order mark builds the
// image its plain form builds, a line end inside a text included.
TEST(Gamebuild, ATextAsPeopleSaveItBuildsTheSameImage)
{
    ScratchDir dir;
    image::Game game = samples::worked_example();
    // A single LF inside the room's text. In cr.txt it turns into a CR and in mark-crlf.txt into
    // CR LF, yet the image must hold one LF again, as it is compared with the base byte for byte.
    game.rooms[1].text = "Two\nlines";
    const std::string base = image::build_image(game);
    dir.write("base.gam", base);
    ASSERT_EQ(run_gameconv({"gameconv", "base.gam", "lf.txt"}, dir).status, 0);
    const std::string lf = dir.read("lf.txt");
    dir.write("cr.txt", replaced_all(lf, "\n", "\r"));
    // The mark stands directly before the first header value, so it has to be passed over before
    // the first number is read.
    dir.write("mark.txt", "\xEF\xBB\xBF" + lf);
    dir.write("mark-crlf.txt", "\xEF\xBB\xBF" + replaced_all(lf, "\n", "\r\n"));
    for (const char* text : {"cr.txt", "mark.txt", "mark-crlf.txt"}) {
        SCOPED_TRACE(text);
        std::filesystem::remove(dir.file("new.gam"));
        const RunResult result = run_gamebuild({"gamebuild", text, "-b", "base.gam", "-o", "new.gam"}, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(dir.read("new.gam"), base);
    }
}

}  // namespace

namespace {

using testing_support::run_gamemap;

// The worked example's text with lines put in after line k (from 1).
std::string with_lines_after(int k, const std::string& lines)
{
    std::istringstream in(samples::worked_example_text);
    std::string text, each;
    for (int n = 1; std::getline(in, each); ++n) text += each + "\n" + (n == k ? lines : "");
    return text;
}

// Line k (from 1) of text replaced by line.
std::string line_replaced(const std::string& text, int k, const std::string& line)
{
    std::istringstream in(text);
    std::string replaced, each;
    for (int n = 1; std::getline(in, each); ++n) replaced += (n == k ? line : each) + "\n";
    return replaced;
}

std::string without_line(int k)
{
    std::istringstream in(samples::worked_example_text);
    std::string text, each;
    for (int n = 1; std::getline(in, each); ++n)
        if (n != k) text += each + "\n";
    return text;
}

// An exit to a room beyond R and an item in one, other than carried, are
// values an image holds but no engine runs: each is named at its line, the
// image is still built, the warnings are counted last, and the scan then
// finds no game in it, as the warning says.
TEST(Gamebuild, AnExitOrAnItemBeyondTheLastRoomIsAWarningAndStillBuilds)
{
    // The start of the closing line, which names the program and the image and not a line of the
    // text. The cases add the count of warnings.
    const std::string built = "gamebuild: new.gam: built with ";
    struct Case {
        const char* shows;
        // The sample's rooms are 0 and 1, so 7, 9 and 254 lie beyond the last. 255 depends on the
        // field: for an item it means carried and brings no warning, for an exit it is one more
        // room that does not exist.
        std::string text;
        // Empty where no warning is due. The later checks use this as a switch: it decides what
        // the scan must report and whether -v's last line carries a count.
        std::string err;
    } cases[] = {
        {"an exit to room 7 of 2", with_line(35, " 7 "),
         "game.txt:35: warning: exit 1 of room 1 leads to room 7, beyond the last room (1)\n" + built +
             "1 warning, a game that no engine would run\n"},
        {"an exit to room 255, the byte's last", with_line(33, " 255 "),
         "game.txt:33: warning: exit 6 of room 0 leads to room 255, beyond the last room (1)\n" + built +
             "1 warning, a game that no engine would run\n"},
        {"an item in room 9", with_line(46, "\"Old rope\" 9 "),
         "game.txt:46: warning: item 0 lies in room 9, beyond the last room (1)\n" + built +
             "1 warning, a game that no engine would run\n"},
        {"an item in room 254, the last a game can have", with_line(47, "\"Small bell\" 254 "),
         "game.txt:47: warning: item 1 lies in room 254, beyond the last room (1)\n" + built +
             "1 warning, a game that no engine would run\n"},
        {"both, in the order of the text",
         line_replaced(with_line(46, "\"Old rope\" 9 "), 36, " 3 "),
         "game.txt:36: warning: exit 2 of room 1 leads to room 3, beyond the last room (1)\n"
         "game.txt:46: warning: item 0 lies in room 9, beyond the last room (1)\n" +
             built + "2 warnings, a game that no engine would run\n"},
        {"a carried item, room 255", with_line(47, "\"Small bell\" 255 "), ""},
        {"an exit to the last room and an item in it", with_line(35, " 1 "), ""},
        {"exits of 0 and an item in room 0, as the example has them", samples::worked_example_text, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        dir.write("base.gam", image::build_image(samples::worked_example()));
        dir.write("game.txt", c.text);
        const RunResult result = run_gamebuild({"gamebuild", "game.txt", "-b", "base.gam", "-o", "new.gam"}, dir);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        // Converting the image back gives the same text, so the value warned of was stored as
        // written and not put right on the way.
        EXPECT_EQ(run_gameconv({"gameconv", "new.gam"}, dir).out, c.text);
        const RunResult scan = run_gamemap({"gamemap", "--scan", "new.gam"}, dir);
        // Takes the last line of the output. The search runs backwards from size - 2, just before
        // the final line end, and so finds the end of the line before. If there is one line only,
        // npos + 1 is 0 and the whole output is taken.
        const std::string counts = scan.out.substr(scan.out.rfind('\n', scan.out.size() - 2) + 1);
        // rfind with position 0 can match at the start only, so this asks whether the line begins
        // with the expected count.
        EXPECT_EQ(counts.rfind(c.err.empty() ? "1 game image, " : "0 game images, ", 0), 0u) << scan.out;
        // -v's last line counts them too.
        std::filesystem::remove(dir.file("new.gam"));
        const RunResult verbose =
            run_gamebuild({"gamebuild", "-v", "game.txt", "-b", "base.gam", "-o", "new.gam"}, dir);
        const std::string last = verbose.out.substr(verbose.out.rfind('\n', verbose.out.size() - 2) + 1);
        // Every line of the expected text but the closing one is a warning: the case with both
        // kinds has three lines, so two warnings.
        const auto warnings = c.err.empty() ? 0 : std::count(c.err.begin(), c.err.end(), '\n') - 1;
        const std::string counted =
            warnings == 0 ? "" : "; " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
        // The cases change numbers and no text, so the image keeps the 5712 bytes of the base
        // whatever the warnings say.
        EXPECT_EQ(last, "new.gam: 5712 bytes, as many as the base" + counted + "\n");
        EXPECT_EQ(verbose.err, c.err);
    }
}

// Thousands of warnings: the first hundred named, the rest counted, all of
// them in the last line.
TEST(Gamebuild, ManyWarningsAreNamedToAHundredAndCountedAll)
{
    std::string items;
    for (int k = 0; k < 150; ++k) items += "\"Coin\" 9 \n";
    std::string text = with_line(2, " 149 ");
    text.replace(text.find("\"Old rope\""), std::string("\"Old rope\" 1 \n\"Small bell\" 0 \n").size(), items);
    ScratchDir dir;
    dir.write("base.gam", image::build_image(samples::worked_example()));
    dir.write("game.txt", text);
    const RunResult result = run_gamebuild({"gamebuild", "game.txt", "-b", "base.gam", "-o", "new.gam"}, dir);
    EXPECT_EQ(result.status, 0);
    std::string err;
    for (int k = 0; k < 100; ++k)
        err += "game.txt:" + std::to_string(46 + k) + ": warning: item " + std::to_string(k) +
               " lies in room 9, beyond the last room (1)\n";
    err += "game.txt: warning: and 50 more exits and item locations beyond the last room, not listed\n"
           "gamebuild: new.gam: built with 150 warnings, a game that no engine would run\n";
    EXPECT_EQ(result.err, err);
}

// A fault is followed by notes that say what it probably means and what to
// do; and doing it builds.
TEST(Gamebuild, NotesAfterAFaultSayWhatToDo)
{
    const std::string worked = samples::worked_example_text;
    // One whole room as the text holds it, seven lines: six exits and the room's text.
    const std::string room = " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n\"Cellar\"\n";
    struct Case {
        const char* shows;
        std::string text;
        std::vector<std::string> source;
        std::string err;
        // Empty where the case does not try out the note's advice.
        std::string mended;  // the text as the note says to make it
    } cases[] = {
        {"a room added without raising R", with_lines_after(41, room), {"-b", "base.gam"},
         "game.txt:42: expected a text in the message block (message 0 of 2)\n"
         "game.txt:5: note: R, on line 5, is 1, for 2 rooms (0 to 1), but the text holds 3: set R to 2\n",
         line_replaced(with_lines_after(41, room), 5, " 2 ")},
        {"a room taken away without lowering R", with_line(5, " 2 "), {"-b", "base.gam"},
         "game.txt:43: expected a number in the room block (room 2 of 3, exit 1)\n"
         "game.txt:5: note: R, on line 5, is 2, for 3 rooms (0 to 2), but the text holds 2: set R to 1\n",
         worked},
        {"a message added without raising M", with_lines_after(44, "\"Ding\"\n"), {"-b", "base.gam"},
         "game.txt:47: expected a number in the item block (item 0 of 2, its location)\n"
         "game.txt:11: note: M, on line 11, is 1, for 2 messages (0 to 1), but the text holds 3: set M to 2\n",
         line_replaced(with_lines_after(44, "\"Ding\"\n"), 11, " 2 ")},
        {"a message taken away without lowering M", without_line(44), {"-b", "base.gam"},
         "game.txt:45: expected a text in the item block (item 0 of 2, its text)\n"
         "game.txt:11: note: M, on line 11, is 1, for 2 messages (0 to 1), but the text holds 1: set M to 0\n",
         ""},
        {"an item added without raising I, after one comment", with_lines_after(47, "\"Clapper\" 1 \n"),
         {"-b", "base.gam"},
         "game.txt:50: expected a number or the end of the file after the comment block\n"
         "game.txt:2: note: the text holds more entries than its header counts: an item added without raising I "
         "(on line 2), or an action or its comment without raising A (on line 3); each block holds as many "
         "entries as its count in the header, plus one\n",
         line_replaced(with_lines_after(47, "\"Clapper\" 1 \n"), 2, " 2 ")},
        {"an item taken away without lowering I", without_line(47), {"-b", "base.gam"},
         "game.txt:49: expected a number in the item block (item 1 of 2, its location), found the end of the file\n"
         "game.txt:2: note: I, on line 2, is 1, for 2 items (0 to 1), but the text holds 1: set I to 0\n",
         ""},
        {"a pair of words added without raising W", with_lines_after(26, "\"RUN\"\n\"AWAY\"\n"), {"-b", "base.gam"},
         "game.txt:27: expected a number in the room block (room 0 of 2, exit 1)\n"
         "game.txt:4: note: W, on line 4, is 1, for 2 pairs of words (0 to 1), a verb and a noun each, but the text "
         "holds 6 words (3 pairs): set W to 2\n",
         ""},
        {"a pair of words taken away without lowering W", with_line(4, " 2 "), {"-b", "base.gam"},
         "game.txt:28: expected a text in the vocabulary block (pair 2 of 3, the verb)\n"
         "game.txt:4: note: W, on line 4, is 2, for 3 pairs of words (0 to 2), a verb and a noun each, but the text "
         "holds 4 words (2 pairs): set W to 1\n",
         worked},
        {"an action added without raising A", with_lines_after(21, " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n 1 \n"),
         {"-b", "base.gam"},
         "game.txt:22: a value beyond the action block's 8, 8 for each of its A + 1 actions\n"
         "game.txt:3: note: A, on line 3, is 0, for 1 action: an action added raises A by one, and takes a "
         "comment at the end of the text\n",
         line_replaced(with_lines_after(21, " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n 1 \n"), 3, " 1 ") + "\"\"\n"},
        {"an action taken away without lowering A", with_line(3, " 1 "), {"-b", "base.gam"},
         "game.txt:23: expected a number in the action block (action 1 of 2, value 1)\n"
         "game.txt:3: note: A, on line 3, is 1, for 2 actions (0 to 1), 8 numbers each (16), but the text holds 8 "
         "before its vocabulary, 1 action: set A to 0, with one comment for each action at the end of the text\n",
         worked},
        {"a comment taken away", first_lines(worked, 48), {"-b", "base.gam"},
         "game.txt:48: expected a text in the comment block (comment 0 of 1), found the end of the file\n"
         "game.txt:3: note: the comment block holds one comment for each action: A, on line 3, is 0, for 1 action, "
         "but the text ends after 0 comments: add an empty one (\"\") for each action without one\n",
         worked},
        {"a double quote typed inside a room's text", with_line(41, "\"A sign says \"GO AWAY\"\""), {"-b", "base.gam"},
         "game.txt:41: expected a text in the message block (message 0 of 2)\n"
         "game.txt:41: note: the text before ends at this line's double quote, and what follows is read as the "
         "next field: a text ends at a double quote; inside a text, type a grave accent (`) for each double quote, "
         "which the image holds as one\n",
         worked},
        {"a double quote typed inside a message", with_line(44, "\"The \"bell\" rings\""), {"-b", "base.gam"},
         "game.txt:44: expected a text in the item block (item 0 of 2, its text)\n"
         "game.txt:44: note: the text before ends at this line's double quote, and what follows is read as the "
         "next field: a text ends at a double quote; inside a text, type a grave accent (`) for each double quote, "
         "which the image holds as one\n",
         with_line(44, "\"The `bell` rings\"")},
        {"a double quote typed inside a word", with_line(24, "\"RO\"PE\""), {"-b", "base.gam"},
         "game.txt:24: expected a text in the vocabulary block (pair 1 of 2, the verb)\n"
         "game.txt:24: note: the word before ends at this line's double quote, and what follows is read as the "
         "next field: a text ends at a double quote, and a word of the vocabulary cannot hold one\n",
         ""},
        {"a bare image of engine 2 from another engine's text", worked, {"--engine", "2"},
         "game.txt:14: a value of 150 in action 0, where engine 2 stores A records and the text's last is a "
         "filler, all 0\n"
         "game.txt:3: note: engine 2 stores A of the text's A + 1 action records: the last is a filler of eight "
         "0s, which the image does not hold; to a text of another engine add one record of eight 0s after its "
         "last action, raise A, on line 3, from 0 to 1, and add an empty comment (\"\") at the end\n",
         with_lines_after(21, " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n").replace(7, 4, " 1 \n") + "\"\"\n"},
        {"a bare image of engine 3 from another engine's text", worked, {"--engine", "3"},
         "game.txt:3: an action count of 0, where engine 3, which stores A - 2 records, needs 2 or more\n"
         "game.txt:3: note: engine 3 stores A - 2 of the text's A + 1 action records: the last three are fillers "
         "of eight 0s, which the image does not hold; to a text of another engine add three records of eight 0s "
         "after its last action, raise A, on line 3, from 0 to 3, and add three empty comments (\"\") at the end\n",
         with_lines_after(21, [] {
             std::string zeros;
             for (int k = 0; k < 24; ++k) zeros += " 0 \n";
             return zeros;
         }()).replace(7, 4, " 3 \n") + "\"\"\n\"\"\n\"\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        dir.write("base.gam", image::build_image(samples::worked_example()));
        dir.write("game.txt", c.text);
        const std::vector<std::string> argv = build_of_text(c.source);
        const RunResult result = run_gamebuild(argv, dir);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(dir.exists("new.gam"));
        if (c.mended.empty()) continue;
        dir.write("game.txt", c.mended);
        // The same command works without -f because the failed run left no new.gam, as checked
        // above.
        const RunResult mended = run_gamebuild(argv, dir);
        EXPECT_EQ(mended.status, 0) << mended.err;
        // An empty standard error means that the mended text brings no warning either.
        EXPECT_EQ(mended.err, "");
    }
}

// The files named in each other's place: what each is, and the command
// probably meant.
TEST(Gamebuild, NotesNameATextAndAnImageGivenInEachOthersPlace)
{
    struct Case {
        const char* shows;
        // The command a note suggests repeats the options given here, such as -f, -v and --engine
        // 2, so that it can be run as printed. An output name with a space, my new.gam, comes back
        // in quotes for the same reason.
        std::vector<std::string> argv;
        std::string err;
    } cases[] = {
        {"the text and the base swapped", {"gamebuild", "-f", "game.gam", "-b", "game.txt", "-o", "new.gam"},
         "gamebuild: game.txt: not a game image of engines 0 to 3\n"
         "gamebuild: note: game.txt is a database text and game.gam a game image of engine 0 (Velmoran): the two "
         "are swapped; the text comes first, the image after -b: gamebuild -f game.txt -b game.gam -o new.gam\n"},
        {"an image as the text", {"gamebuild", "game.gam", "-b", "game.gam", "-o", "my new.gam"},
         "game.gam:1: expected a number in the header block (entry 0 of 12)\n"
         "gamebuild: note: game.gam is a game image of engine 0 (Velmoran), not a database text: convert it first, "
         "gameconv game.gam game.txt, and build from its text: gamebuild game.txt -b game.gam -o 'my new.gam'\n"},
        {"an image as the text of a bare build", {"gamebuild", "-v", "sub/game", "--engine", "2", "-o", "new.gam"},
         "sub/game:1: expected a number in the header block (entry 0 of 12)\n"
         "gamebuild: note: sub/game is a game image of engine 0 (Velmoran), not a database text: convert it "
         "first, gameconv sub/game sub/game.txt, and build from its text: gamebuild -v sub/game.txt --engine 2 -o "
         "new.gam\n"},
        {"a text as the base", {"gamebuild", "game.txt", "-b", "game.txt", "-o", "new.gam"},
         "gamebuild: game.txt: not a game image of engines 0 to 3\n"
         "gamebuild: note: game.txt is a database text, not a game image: the base is the image the text was "
         "converted from (or --engine N for a bare image)\n"},
        {"a base that is neither", {"gamebuild", "game.txt", "-b", "notes", "-o", "new.gam"},
         "gamebuild: notes: not a game image of engines 0 to 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        std::filesystem::create_directory(dir.file("sub"));
        dir.write("game.gam", image::build_image(samples::worked_example()));
        // An image whose name has no extension, in a subdirectory: the text name suggested for it
        // keeps the directory and adds .txt, while for game.gam the ending is replaced.
        dir.write("sub/game", image::build_image(samples::worked_example()));
        dir.write("game.txt", samples::worked_example_text);
        // Neither a text nor an image, so the message that it is no game image stands alone, with
        // no note after it.
        dir.write("notes", "A list of rooms to add\n");
        const RunResult result = run_gamebuild(c.argv, dir);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(dir.exists("new.gam"));
    }
}

}  // namespace
