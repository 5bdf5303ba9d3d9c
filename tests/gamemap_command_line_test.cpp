// gamemap's command line, black-box: the options, the forms, the output
// file, and every way a run can end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "program_runner.h"

namespace {

using testing_support::Device;
using testing_support::kNoDevices;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

// Compared byte for byte: the help cases expect it alone on standard output, and each command line
// error expects it after its message on standard error. A change to the program's help, even in
// its blanks, has to be made here too.
const std::string kUsage =
    "Usage: gamemap [options] IMAGE...\n"
    "Maps the tables of text adventure game images, one after another.\n"
    "  -j, --json         the table map as one JSON document\n"
    "  -r, --rooms        the room graph in Graphviz DOT; with -j, as JSON\n"
    "  -m, --map          the rooms on a grid by their exits' directions, in DOT\n"
    "                     with every room pinned (neato -n2); with -j, as JSON\n"
    "  -s, --summary      one line for each image and a count; with -j, as JSON\n"
    "  -o, --output FILE  write to FILE instead of standard output\n"
    "      --at OFFSET    map the image that starts at OFFSET (0x for hex)\n"
    "      --scan         list the game images inside each file; with -j, as JSON\n"
    "      --extract DIR  write each game image found to DIR as STEM@OFFSET.gam\n"
    "      --all          with --scan, the markers without a game too\n"
    "  -h, --help         show this text\n"
    "  -V, --version      show the version\n"
    "Without -j, -r or -m, the table map as aligned text.\n";

// The table map of the bundled example, named "game".
const std::string kExampleMap =
    "file        game, 6142 bytes\n"
    "engine      0 (Velmoran)\n"
    "counts      I 3, A 4, W 6, R 4, L 4, M 4; skip markers 0\n"
    "\n"
    "table           start   end  size  entries  intact  state\n"
    "header            279   301    22       11      11  whole\n"
    "marker            412   416     4        1       1  whole\n"
    "actions          5607  5687    80        5       5  whole\n"
    "verbs            5687  5722    35        7       7  whole\n"
    "nouns            5722  5757    35        7       7  whole\n"
    "room texts       5757  5931   174        5       5  whole\n"
    "exits            5931  5961    30        5       5  whole\n"
    "messages         5961  6087   126        5       5  whole\n"
    "item texts       6087  6138    51        4       4  whole\n"
    "item locations   6138  6142     4        4       4  whole\n"
    "trailing         6142  6142     0\n"
    "\n"
    "conversion  converts every table\n"
    "whole       yes\n";

// One run and what it must leave behind. Both streams are compared whole, so an empty out or err
// means the run must print nothing there. The expected status is 0 when all went well, 1 when a
// map was made but shows an image that is not whole, and 2 for a wrong command line or a file that
// cannot be read or written. files lists outputs by name with their full contents. windows_says
// holds the message line alone, since the test puts the usage text after it.
struct OptionCase {
    const char* shows;
    std::vector<std::string> words;  // after the invocation name
    std::string out;
    std::string err;
    int status;
    std::vector<std::pair<std::string, std::string>> files = {};
    // getopt_long's own line as the Windows C library words it.
    const char* windows_says = nullptr;
};

// Puts the usage text straight after the message, so the message has to bring its own line end.
std::string usage_error(const std::string& message)
{
    return message + kUsage;
}

// Must stay below kUsage and kExampleMap: the rows copy both while the program starts up, and
// objects in one source file are initialized in the order they are defined. A map under another
// name is built by cutting the example at its first comma, which drops "file        game" and
// keeps ", 6142 bytes" and all after it. The --at rows use offsets beyond the 6142 bytes so that
// the message shows the value read: 0100000000 must come back as 100000000, where an octal reading
// would give 16777216.
const OptionCase kOptionCases[] = {
    {"help", {"--help"}, kUsage, "", 0},
    {"h", {"-h", "game"}, kUsage, "", 0},
    {"version", {"--version"}, "gamemap 1.1.0\n", "", 0},
    {"the table map", {"game"}, kExampleMap, "", 0},
    {"options after the image", {"game", "--output", "map"}, "", "", 0, {{"map", kExampleMap}}},
    {"the output file", {"-o", "map", "game"}, "", "", 0, {{"map", kExampleMap}}},
    {"a bad option", {"-x", "game"}, "", usage_error("gamemap: invalid option -- 'x'\n"), 2, {},
     "gamemap: unknown option -- x\n"},
    {"a bad long option", {"--bogus", "game"}, "", usage_error("gamemap: unrecognized option '--bogus'\n"), 2, {},
     "gamemap: unknown option -- bogus\n"},
    {"a long option of no flag's letters, after the image", {"game", "--zebra"}, "",
     usage_error("gamemap: unrecognized option '--zebra'\n"), 2, {}, "gamemap: unknown option -- zebra\n"},
    {"o without its file", {"game", "-o"}, "", usage_error("gamemap: option requires an argument -- 'o'\n"), 2,
     {}, "gamemap: option requires an argument -- o\n"},
    {"o with an empty name", {"-o", "", "game"}, "", usage_error("gamemap: an empty name after -o\n"), 2},
    {"no image", {}, "", usage_error("gamemap: no IMAGE named\n"), 2},
    {"two images, each under its header", {"game", "--", "-odd"},
     "==> game <==\n" + kExampleMap + "\n==> -odd <==\nfile        -odd" + kExampleMap.substr(kExampleMap.find(',')), "",
     0},
    {"summary and rooms", {"-sr", "game"}, "", usage_error("gamemap: --summary and --rooms exclude each other\n"), 2},
    {"map and rooms", {"-m", "-r", "game"}, "", usage_error("gamemap: --map and --rooms exclude each other\n"), 2},
    {"summary and map", {"--summary", "--map", "game"}, "", usage_error("gamemap: --summary and --map exclude each other\n"), 2},
    {"the summary of one image",
     {"-s", "game"},
     "game  6142  0 (Velmoran)     whole             -                      converts every table\n"
     "1 image: 1 whole, 0 damaged, 0 not converted, 0 not game images, 0 unreadable\n",
     "",
     0},
    {"a missing image", {"nothere"}, "", "gamemap: cannot open nothere: No such file or directory\n", 2},
    {"a folder", {"."}, "", "gamemap: .: not a regular file\n", 2},
    // Read whole first, as any pipe is; with no writer it ends at once.
    {"a FIFO that nothing writes to, which is not waited on", {"pipe"},
     "file        pipe, 0 bytes\nengine      none: no engine marker where any engine puts one\n"
     "conversion  stops: Cannot understand the engine!\nwhole       no\n",
     "", 1},
    {"the image as its own output", {"-o", "game", "game"}, "",
     "gamemap: game is the image itself; not writing over it\n", 2},
    {"a link to the image as output", {"-o", "link", "game"}, "",
     "gamemap: link is the image itself; not writing over it\n", 2},
    {"the output is the last of the images", {"-o", "link", "damaged", "nothere", "game"}, "",
     "gamemap: link is the image itself; not writing over it\n", 2},
    {"an output over no image that can be read is not made", {"-o", "map", "nothere"}, "",
     "gamemap: cannot open nothere: No such file or directory\n", 2},
    {"an output that cannot be opened", {"-o", "nodir/map", "game"}, "",
     "gamemap: cannot open nodir/map: No such file or directory\n", 2},
    {"an output that cannot be written", {"-o", "full", "game"}, "", "gamemap: cannot write full: No space left on device\n", 2},
    {"an output longer than the map holds exactly the map", {"-o", "long", "game"}, "", "", 0,
     {{"long", kExampleMap}}},
    {"an output that holds a game image", {"-o", "damaged", "game"}, "",
     "gamemap: damaged holds a game image; not writing over it\n", 2},
    {"an output that holds a game image, before any image is read", {"-o", "damaged", "nothere"}, "",
     "gamemap: damaged holds a game image; not writing over it\n", 2},
    // A map sent by mistake onto the text being edited would lose the edit.
    {"an output that holds a database text", {"-o", "edited", "game"}, "",
     "gamemap: edited holds a database text; not writing over it\n", 2},
    {"an output that holds a database text, before any image is read", {"-o", "edited", "nothere"}, "",
     "gamemap: edited holds a database text; not writing over it\n", 2},
    {"a database text is a text, whatever it holds where an engine keeps its marker", {"-o", "text", "game"}, "",
     "gamemap: text holds a database text; not writing over it\n", 2},
    {"an output that is an image whose engine code begins with a number line", {"-o", "seven", "game"}, "",
     "gamemap: seven holds a game image; not writing over it\n", 2},
    {"notes that say NORTH where an engine keeps its marker are written over", {"-o", "notes", "game"}, "", "", 0,
     {{"notes", kExampleMap}}},
    {"one unreadable image with -j prints no array", {"-j", "nothere"}, "",
     "gamemap: cannot open nothere: No such file or directory\n", 2},
    {"one unreadable image with -rj -o creates no output", {"-rj", "-o", "map", "nothere"}, "",
     "gamemap: cannot open nothere: No such file or directory\n", 2},
    {"-- ends the options", {"--", "-odd"}, "file        -odd" + kExampleMap.substr(kExampleMap.find(',')), "", 0},
    {"--at without a number", {"--at", "x1", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: 'x1'\n"), 2},
    {"--at with a negative offset", {"--at", "-5", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '-5'\n"), 2},
    {"--at with 0x and no digit", {"--at", "0x", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '0x'\n"), 2},
    {"--at past what 64 bits hold", {"--at", "0x10000000000000000", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '0x10000000000000000'\n"), 2},
    // Every spelling up to the largest offset, each read as its value (which
    // the note of an offset past the end shows in decimal); one past it, or
    // a sign, a blank or a letter of no base, is no offset.
    {"--at in hex after 0X", {"--at", "0X1000000", "game"}, "",
     "gamemap: game: 16777216 lies beyond its end (6142 bytes)\n", 2},
    {"--at in hex of both cases", {"--at", "0x00fFaBcDeE00", "game"}, "",
     "gamemap: game: 1098099060224 lies beyond its end (6142 bytes)\n", 2},
    {"--at in decimal after a zero, no octal", {"--at", "0100000000", "game"}, "",
     "gamemap: game: 100000000 lies beyond its end (6142 bytes)\n", 2},
    {"--at at the largest offset", {"--at", "9223372036854775807", "game"}, "",
     "gamemap: game: 9223372036854775807 lies beyond its end (6142 bytes)\n", 2},
    {"--at at the largest offset in hex", {"--at", "0x7FFFFFFFFFFFFFFF", "game"}, "",
     "gamemap: game: 9223372036854775807 lies beyond its end (6142 bytes)\n", 2},
    {"--at one past the largest offset", {"--at", "9223372036854775808", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '9223372036854775808'\n"), 2},
    {"--at one past the largest offset in hex", {"--at", "0x8000000000000000", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '0x8000000000000000'\n"), 2},
    {"--at with a plus sign", {"--at", "+5", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '+5'\n"), 2},
    {"--at with a blank after it", {"--at", "5 ", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '5 '\n"), 2},
    {"--at with a letter past F", {"--at", "0x1g", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '0x1g'\n"), 2},
    {"--at with a hex letter in decimal", {"--at", "1f", "game"}, "",
     usage_error("gamemap: --at wants an offset, decimal or hex after 0x: '1f'\n"), 2},
    {"scan and rooms", {"--scan", "-r", "game"}, "", usage_error("gamemap: --scan and --rooms exclude each other\n"), 2},
    {"scan and map", {"--scan", "-m", "game"}, "", usage_error("gamemap: --scan and --map exclude each other\n"), 2},
    {"scan and summary", {"--scan", "-s", "game"}, "",
     usage_error("gamemap: --scan and --summary exclude each other\n"), 2},
    {"scan and extract", {"--scan", "--extract", "d", "game"}, "",
     usage_error("gamemap: --scan and --extract exclude each other\n"), 2},
    {"extract and at", {"--extract", ".", "--at", "5", "game"}, "",
     usage_error("gamemap: --extract and --at exclude each other\n"), 2},
    {"extract and json", {"--extract", ".", "-j", "game"}, "",
     usage_error("gamemap: --extract and --json exclude each other\n"), 2},
    {"extract with an empty folder name", {"--extract", "", "game"}, "",
     usage_error("gamemap: an empty name after --extract\n"), 2},
    {"all without scan", {"--all", "game"}, "", usage_error("gamemap: --all goes with --scan\n"), 2},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.shows;
}

// Holds nothing, because each case builds its own folder in the test body and so cannot see files
// that another case wrote.
class GamemapOptionsTest : public ::testing::TestWithParam<OptionCase> {};

// Every case runs in a folder holding the bundled example as "game" and
// "-odd", the example cut short as "damaged", an earlier output longer
// than any map as "long", a database text that holds a marker as "text",
// the example's text as "edited", the example with its engine code begun by
// a number line as "seven", notes that say "NORTH" where engine 0 keeps
// its marker as "notes", and a full device as "full" where devices can be
// made (a case that names it is skipped where they cannot).
TEST_P(GamemapOptionsTest, EndsAsGiven)
{
    // A reference is enough, as GoogleTest keeps the parameter alive for the whole test.
    const OptionCase& c = GetParam();
    ScratchDir dir;
    // The device is attempted for every case, but a failure to make it skips only a case that has
    // "full" as a whole word among its arguments. The others run without it.
    if (!dir.make_device("full", Device::full) && std::count(c.words.begin(), c.words.end(), "full"))
        GTEST_SKIP() << kNoDevices;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    // Kept in memory as the reference for the other files made from it and for the checks after
    // the run, which could not notice a change if they compared two files on disk that had both
    // been altered.
    const std::string game = dir.read("game");
    dir.write("-odd", game);
    // Drops the last 142 of the 6142 bytes. The cut falls within the messages, which span 5961 to
    // 6087, so the header and the marker at 412 stay and the file still counts as a game image
    // when it is named as an output.
    dir.write("damaged", game.substr(0, 6000));
    // "NORT" where engine 0 keeps its marker.
    dir.write("text", " 1 \n" + std::string(408, 'x') + "NORTH\n");
    // A real database text, as opposed to "text" above, which has just a number line, filler and
    // the marker's letters: 4 bytes and 408 more put them at offset 412.
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.txt", dir.file("edited"));
    const std::string edited = dir.read("edited");
    // Two bytes replace two bytes, so the length and all later offsets stay as they were and the
    // marker is still at 412. The file therefore opens like a database text but must be refused as
    // a game image.
    const std::string seven = "7\n" + game.substr(2);
    dir.write("seven", seven);
    // 25 bytes of heading, 386 dashes and a line end make 412, so "NORT" falls just where the
    // marker would be. Unlike "text" it opens with words and not with a number line, and its case
    // expects the map to replace it.
    dir.write("notes", "Notes on the lighthouse.\n" + std::string(386, '-') + "\nNORTH of the bay\n");
    // Far longer than the map, so that an output written over it without being shortened would
    // keep a tail of dots and fail the comparison.
    const std::string long_output(200000, '.');
    // Guards the case itself: if the map ever outgrew this text, the case would pass without
    // showing that the old contents are cut off.
    ASSERT_GT(long_output.size(), 2 * kExampleMap.size());
    dir.write("long", long_output);
    // A second name for the same file, not a copy. Comparing names cannot tell that "link" is the
    // image, so the cases that write to it need the program to compare the files themselves.
    std::filesystem::create_hard_link(dir.file("game"), dir.file("link"));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
    // program that waited would hang this case instead of failing it.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);

    // The first word is the invocation name, which the expected messages carry before their colon.
    std::vector<std::string> argv = {"gamemap"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    auto result = run_gamemap(argv, dir);
    EXPECT_EQ(result.out, c.out);
    // The option parser's own messages differ in wording between C libraries. Under Wine a case
    // with windows_says expects that line with the usage text added; a case without it expects the
    // same err on both systems.
    EXPECT_EQ(result.err, testing_support::under_wine() && c.windows_says ? usage_error(c.windows_says) : c.err);
    EXPECT_EQ(result.status, c.status);
    // The existence check is an ASSERT, so a missing output ends the test under its own name and
    // is not reported as a difference in contents.
    for (const auto& [name, contents] : c.files) {
        ASSERT_TRUE(dir.exists(name)) << name;
        EXPECT_EQ(dir.read(name), contents) << name;
    }
    // A run that ends with status 2 must not leave even an empty output, so the program may not
    // create "map" before it knows that it has something to write. The check runs for each status
    // 2 case, including those that never name "map".
    if (c.status == 2) {
        EXPECT_FALSE(dir.exists("map"));
    }
    // Checked after successful runs too. Since "link" and "game" are one file, reading "game" also
    // shows a write that went through the link.
    EXPECT_EQ(dir.read("game"), game);
    EXPECT_EQ(dir.read("-odd"), game);
    EXPECT_EQ(dir.read("damaged"), game.substr(0, 6000));
    EXPECT_EQ(dir.read("edited"), edited);
    EXPECT_EQ(dir.read("seven"), seven);
}

// The test names come from shows, and GoogleTest stops the whole program when two names in one
// suite are equal. A new row therefore needs a description that stays distinct after case_name.
INSTANTIATE_TEST_SUITE_P(Words, GamemapOptionsTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// One run whose standard output is added to the end of an existing file. The run's output is
// judged by what that file gained, so an empty appended means that the file must be left byte for
// byte as it was.
struct StandardOutputCase {
    const char* shows;
    std::vector<std::string> words;  // after the invocation name
    std::string appended_to;         // the file standard output is sent to, with >>
    std::string err;
    int status;
    std::string appended;  // what that file gained
    bool windows = true;   // whether the case has a Windows form
};

// The row with many images names "nothere" before "game" but expects only the refusal, with no
// complaint about the missing file. So the program has to compare standard output with all its
// images before it reports on any of them. The row with -o shows that the refusal holds even when
// the map would go elsewhere, and the row with -h that it holds for the usage text as well.
const StandardOutputCase kStandardOutputCases[] = {
    {"appended to the image", {"game"}, "game", "gamemap: standard output is the image game; not writing over it\n",
     2, ""},
    {"appended to a hard link to the image", {"-j", "game"}, "link",
     "gamemap: standard output is the image game; not writing over it\n", 2, ""},
    {"appended to the last of many images", {"-s", "damaged", "nothere", "game"}, "link",
     "gamemap: standard output is the image game; not writing over it\n", 2, ""},
    {"appended to the image, with an output file", {"-o", "map", "game"}, "game",
     "gamemap: standard output is the image game; not writing over it\n", 2, ""},
    {"another file takes the map as before", {"game"}, "keep", "", 0, kExampleMap},
    // Here damaged, cut short with its marker, is another game image. Wine
    // cannot name a file that the runner opened in Linux, so it cannot read
    // what it holds; the Windows suite has these through cmd's >>.
    {"appended to another game image", {"game"}, "damaged",
     "gamemap: standard output holds a game image; not writing over it\n", 2, "", false},
    {"appended to another game image, the summary", {"-s", "game"}, "damaged",
     "gamemap: standard output holds a game image; not writing over it\n", 2, "", false},
    {"appended to another game image, the usage", {"-h"}, "damaged",
     "gamemap: standard output holds a game image; not writing over it\n", 2, "", false},
};

// Serves GoogleTest's failure output as the overload for OptionCase does; each parameter type
// needs its own.
void PrintTo(const StandardOutputCase& c, std::ostream* os)
{
    *os << c.shows;
}

// A suite of its own because its parameter is of another type, and a parameterized fixture takes
// just one.
class GamemapStandardOutputTest : public ::testing::TestWithParam<StandardOutputCase> {};

// Standard output sent to a file with >>: never into an image to be mapped,
// and into any other file as before.
TEST_P(GamemapStandardOutputTest, NeverWritesIntoAnImage)
{
    const StandardOutputCase& c = GetParam();
    // Decided before the folder is made, so a case without a Windows form costs nothing there.
    if (testing_support::under_wine() && !c.windows) GTEST_SKIP() << "no such file on Windows";
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    const std::string game = dir.read("game");
    dir.write("damaged", game.substr(0, 6000));
    // No line end, which the Windows programs would write as CR LF.
    dir.write("keep", "an earlier text");
    std::filesystem::create_hard_link(dir.file("game"), dir.file("link"));
    // Has to be read before the run, while the file still holds its earlier contents, and after
    // the files above are made, since appended_to names one of them.
    const std::string before = dir.read(c.appended_to);

    std::vector<std::string> argv = {"gamemap"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    // Append is essential here. A redirect that emptied the file first would destroy the image
    // before the program had a chance to refuse.
    auto result = run_gamemap(argv, dir, dir.file(c.appended_to), testing_support::Redirect::append);

    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    // One comparison serves both outcomes. A refused run adds nothing, and "keep" must end up as
    // "an earlier text" with the map directly behind it on the same line.
    EXPECT_EQ(dir.read(c.appended_to), before + c.appended);
    // Only one row names "map", and that run is refused, so the file must not exist after any of
    // them.
    EXPECT_FALSE(dir.exists("map"));
    // Covers the runs whose output went to another file; "link" shares these bytes, so it is
    // covered as well.
    EXPECT_EQ(dir.read("game"), game);
}

INSTANTIATE_TEST_SUITE_P(Appended, GamemapStandardOutputTest, ::testing::ValuesIn(kStandardOutputCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// Damage is a result and not a failure to run: the map is still made, nothing goes to standard
// error, and the status alone tells a script that the image is not whole.
TEST(Gamemap, ADamagedImageMapsWithStatus1)
{
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    dir.write("damaged", dir.read("game").substr(0, 6000));
    // One form for each way out: a JSON document, a graph, and a map written to a file. All three
    // must agree on the status.
    const std::vector<std::vector<std::string>> forms = {
        {"--json"}, {"--rooms"}, {"-o", "map"}};
    for (const auto& form : forms) {
        // The form's words go before the image, and form[0] then labels a failure with the option
        // that was tried.
        std::vector<std::string> argv = {"gamemap"};
        argv.insert(argv.end(), form.begin(), form.end());
        argv.push_back("damaged");
        auto result = run_gamemap(argv, dir);
        EXPECT_EQ(result.status, 1) << form[0];
        EXPECT_EQ(result.err, "") << form[0];
    }
    auto result = run_gamemap({"gamemap", "damaged"}, dir);
    // The table starts at 5961 and the file now ends at 6000, so 39 bytes remain of the 126 in the
    // whole example, and 2 of the 5 entries are still intact. The end column shows where the file
    // stops, not where the table would have ended.
    EXPECT_NE(result.out.find("messages         5961  6000    39        5       2  cut\n"), std::string::npos)
        << result.out;
    // Even in a cut image the map names how far the conversion gets, and the last line agrees with
    // status 1.
    EXPECT_NE(result.out.find("conversion  converts every table, then: game image ends inside a text\n"
                              "whole       no\n"),
              std::string::npos);
}

// The image's name goes into the JSON as a string that a parser reads back:
// quotes, backslashes and control characters escaped, UTF-8 kept, and
// bytes that are not UTF-8 read as Latin-1.
TEST(Gamemap, NamesTheImageInJsonWhateverItsName)
{
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    // A Windows name holds no quote, backslash or control character, and
    // reaches the program in UTF-16, so as UTF-8 always.
    const struct {
        // name is the bytes given on the command line and read_back the UTF-8 a parser must
        // return. The lone byte E9 is no UTF-8, so as Latin-1 it becomes U+00E9, the bytes C3 A9,
        // and reads back the same as the name already spelled that way. In the last row C3 opens a
        // two-byte sequence that "(" cannot continue, so it becomes U+00C3, the bytes C3 83, and
        // the bracket stays.
        std::string name, read_back;
        bool windows_name;
    } names[] = {
        {"a\"b\\c\x01\t", "a\"b\\c\x01\t", false},
        {"caf\xc3\xa9", "caf\xc3\xa9", true},
        {"caf\xe9", "caf\xc3\xa9", false},
        {"\xc3(", "\xc3\x83(", false},
    };
    for (const auto& [name, read_back, windows_name] : names) {
        if (testing_support::under_wine() && !windows_name) continue;
        // A full copy under the odd name, so the status must be 0 and only the name differs from a
        // plain run.
        std::filesystem::copy_file(dir.file("game"), dir.file(name));
        auto result = run_gamemap({"gamemap", "--json", name}, dir);
        EXPECT_EQ(result.status, 0);
        // parse throws on malformed JSON and on strings that are not UTF-8, so a missing escape or
        // a raw byte fails the test here, before any comparison.
        EXPECT_EQ(nlohmann::json::parse(result.out)["file"], read_back) << result.out;
    }
}

// The text map names the image on its first line, escaped as in the JSON,
// so that no name splits the line.
TEST(Gamemap, NamesTheImageInTheTextMapOnOneLine)
{
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    // Of these only the first is a Windows name.
    const struct {
        std::string name, shown;
        bool windows_name;
    } names[] = {
        {"plain.gam", "plain.gam", true},
        {"two\nlines", "two\\u000alines", false},
        {"a\"b\\c\t", "a\\\"b\\\\c\\u0009", false},
        {"caf\xe9", "caf\xc3\xa9", false},
    };
    for (const auto& [name, shown, windows_name] : names) {
        if (testing_support::under_wine() && !windows_name) continue;
        std::filesystem::copy_file(dir.file("game"), dir.file(name));
        auto result = run_gamemap({"gamemap", name}, dir);
        EXPECT_EQ(result.status, 0);
        // Takes the output up to and including its first line end. If the name "two\nlines" were
        // printed raw, this piece would stop after "two" and the comparison would fail.
        EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), "file        " + shown + ", 6142 bytes\n");
        // Everything from the first line end on must match the example, which shows that a name
        // affects the first line and nothing below it.
        EXPECT_EQ(result.out.substr(result.out.find('\n')), kExampleMap.substr(kExampleMap.find('\n')));
    }
}

// Every column of the summary and every message names an image or a file
// as the summary's first column does: escaped as in the JSON, so that no
// name splits a line, and measured in letters, a wide one as two.
TEST(Gamemap, NamesAFileTheSameWayEverywhere)
{
    // What follows the name in the summary line of an unreadable image: dashes for size and
    // engine, the state, a dash, and blanks up to the note. The size column is one character wide
    // here because no image in these runs has a size; beside one of 6142 bytes it would be wider
    // and this text would no longer fit.
    const std::string none = "  -  -                unreadable        -                      ";
    // The pairs of names test the padding of the first column. The fullwidth letter is three bytes
    // but two columns wide, so its name takes six columns and "a.gam" gets one blank to match,
    // while "ab.gam" already takes six and gets none. Padding by bytes or by letters would
    // misplace one of them.
    const struct {
        const char* shows;
        std::vector<std::string> words;  // after the invocation name
        // Left empty for the graph of an image with nothing to draw, where only the message
        // matters. An empty string is different: it demands that nothing be printed.
        std::optional<std::string> out;  // nothing: not compared
        std::string err;
    } cases[] = {
        {"a missing image with a line end in its name",
         {"-s", "no\nsuch.gam"},
         "no\\u000asuch.gam" + none + "cannot open no\\u000asuch.gam: No such file or directory\n"
         "1 image: 0 whole, 0 damaged, 0 not converted, 0 not game images, 1 unreadable\n",
         "gamemap: cannot open no\\u000asuch.gam: No such file or directory\n"},
        {"a folder with a quote and a backslash in its name",
         {"-s", "a\"b\\"},
         "a\\\"b\\\\" + none + "a\\\"b\\\\: not a regular file\n"
         "1 image: 0 whole, 0 damaged, 0 not converted, 0 not game images, 1 unreadable\n",
         "gamemap: a\\\"b\\\\: not a regular file\n"},
        {"a Latin-1 name",
         {"-s", "caf\xe9"},
         "caf\xc3\xa9" + none + "cannot open caf\xc3\xa9: No such file or directory\n"
         "1 image: 0 whole, 0 damaged, 0 not converted, 0 not game images, 1 unreadable\n",
         "gamemap: cannot open caf\xc3\xa9: No such file or directory\n"},
        // Four letters before the dot in both, five bytes in the first.
        {"the name column measured in letters",
         {"-s", "caf\xc3\xa9.gam", "cafe.gam"},
         "caf\xc3\xa9.gam" + none + "cannot open caf\xc3\xa9.gam: No such file or directory\n"
         "cafe.gam" + none + "cannot open cafe.gam: No such file or directory\n"
         "2 images: 0 whole, 0 damaged, 0 not converted, 0 not game images, 2 unreadable\n",
         "gamemap: cannot open caf\xc3\xa9.gam: No such file or directory\n"
         "gamemap: cannot open cafe.gam: No such file or directory\n"},
        // Six columns in both: a wide letter takes two.
        {"the name column measured in columns",
         {"-s", "\xe5\x9f\x8e.gam", "ab.gam"},
         "\xe5\x9f\x8e.gam" + none + "cannot open \xe5\x9f\x8e.gam: No such file or directory\n"
         "ab.gam" + none + "cannot open ab.gam: No such file or directory\n"
         "2 images: 0 whole, 0 damaged, 0 not converted, 0 not game images, 2 unreadable\n",
         "gamemap: cannot open \xe5\x9f\x8e.gam: No such file or directory\n"
         "gamemap: cannot open ab.gam: No such file or directory\n"},
        {"a fullwidth name beside a narrow one",
         {"-s", "\xef\xbc\xa1.gam", "a.gam"},
         "\xef\xbc\xa1.gam" + none + "cannot open \xef\xbc\xa1.gam: No such file or directory\n"
         "a.gam " + none + "cannot open a.gam: No such file or directory\n"
         "2 images: 0 whole, 0 damaged, 0 not converted, 0 not game images, 2 unreadable\n",
         "gamemap: cannot open \xef\xbc\xa1.gam: No such file or directory\n"
         "gamemap: cannot open a.gam: No such file or directory\n"},
        {"nothing to draw", {"-r", "noise\n"}, std::nullopt,
         "gamemap: noise\\u000a: nothing to draw: Cannot understand the engine!\n"},
        {"an output that cannot be opened", {"-o", "nodir/a\nb", "game"}, "",
         "gamemap: cannot open nodir/a\\u000ab: No such file or directory\n"},
        {"an output that holds a game image", {"-o", "copy\n", "game"}, "",
         "gamemap: copy\\u000a holds a game image; not writing over it\n"},
        {"an output that is the image", {"-o", "copy\n", "copy\n"}, "",
         "gamemap: copy\\u000a is the image itself; not writing over it\n"},
    };
    // Skips the whole test, not single rows, since the folder below is filled with names that hold
    // line ends, quotes and backslashes.
    if (testing_support::under_wine()) GTEST_SKIP() << "no such names on Windows";
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    std::filesystem::copy_file(dir.file("game"), dir.file("copy\n"));
    // Longer than the example but with nothing except x in it, so there is data at offset 412 and
    // no marker to recognize.
    dir.write("noise\n", std::string(9000, 'x'));
    std::filesystem::create_directory(dir.file("a\"b\\"));
    // One folder serves all the runs because none of them may write a file: the outputs named here
    // either cannot be opened or must be refused. A row that creates something would change the
    // ground for those after it.
    for (const auto& c : cases) {
        // Adds the row's description to each failure in this pass, as the loop gives the rows no
        // test names of their own.
        SCOPED_TRACE(c.shows);
        std::vector<std::string> argv = {"gamemap"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const auto result = run_gamemap(argv, dir);
        if (c.out) {
            EXPECT_EQ(result.out, *c.out);
        }
        EXPECT_EQ(result.err, c.err);
    }
    // Two rows name this copy as their output, so it is compared with the untouched image once all
    // runs are done.
    EXPECT_EQ(dir.read("copy\n"), dir.read("game"));
}

// A map that could not be delivered must not look like success, even though the image itself is
// whole.
TEST(Gamemap, AFailedStandardOutputIsStatus2)
{
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    if (!dir.make_device("full", Device::full)) GTEST_SKIP() << kNoDevices;
    // The device can be opened like any file and fails only when written to, so the program has to
    // check its writes. A short text may sit in a buffer until the end, so the failure may first
    // show when the output is flushed.
    auto result = run_gamemap({"gamemap", "game"}, dir, dir.file("full"));
    EXPECT_EQ(result.err, "gamemap: cannot write standard output: No space left on device\n");
    EXPECT_EQ(result.status, 2);
}

// The entries of the manual page's DIAGNOSTICS, one message each, as
// patterns: an argument (Ar name) stands for any text, and the blank that
// mdoc puts before a closing delimiter goes.
std::vector<std::string> manual_diagnostics()
{
    // If the page cannot be opened, the loop below does not run and the result is empty, which the
    // caller treats as a failure.
    std::ifstream page(GAMECONV_SOURCE_DIR "/docs/gamemap.1");
    std::string line;
    bool inside = false;
    std::vector<std::string> entries;
    while (std::getline(page, line)) {
        // Each section heading sets the flag anew, so it is true only from the DIAGNOSTICS heading
        // to the next one. Calling rfind with position 0 tests for a prefix without searching the
        // rest of the line.
        if (line.rfind(".Sh ", 0) == 0) inside = line == ".Sh DIAGNOSTICS";
        // Just the item lines hold messages; the explanations beneath them are passed over.
        if (!inside || line.rfind(".It ", 0) != 0) continue;
        std::istringstream words(line.substr(4));
        std::string word, pattern;
        while (words >> word) {
            // The macro and the name after it together become one placeholder byte, which cannot
            // be mistaken for a word of the message.
            if (word == "Ar" && words >> word) word = "\x01";
            // Macros need a delimiter as a separate word, but the printed message has no blank
            // before it. The words "image", "Ar", "file", ";" and "not" thus become "image", the
            // placeholder with ";" attached, and "not".
            const bool closing = word.size() == 1 && std::string(":,;.)").find(word) != std::string::npos;
            if (!pattern.empty() && !closing) pattern += ' ';
            pattern += word;
        }
        std::string regex;
        // Characters with a meaning in a regular expression are escaped so that they match only
        // themselves. The placeholder becomes ".+", which needs at least one character, so a
        // message with an empty name in that place does not match.
        for (char c : pattern)
            regex += c == '\x01' ? std::string(".+") : std::strchr("\\^$.|?*+()[]{}", c) ? std::string("\\") + c : std::string(1, c);
        entries.push_back(regex);
    }
    return entries;
}

// message only labels a failure and is not compared with what the program prints. stdout_path left
// empty means that the case does not redirect standard output to a file.
struct DiagnosticCase {
    const char* message;
    std::vector<std::string> words;  // after the invocation name
    std::string stdout_path = "";  // a name in the folder, or an absolute path
};

// Every message gamemap ends a run with, or notes on the way, is an entry
// of its manual page.
TEST(Gamemap, EachMessageIsInTheManual)
{
    const DiagnosticCase cases[] = {
        {"no IMAGE named", {}},
        {"summary and rooms", {"-s", "-r", "game"}},
        {"an empty name after -o", {"-o", "", "game"}},
        {"cannot open a missing image", {"nothere"}},
        {"not a regular file", {"."}},
        {"the output is the image", {"-o", "game", "game"}},
        {"the output holds a game image", {"-o", "copy", "game"}},
        {"cannot write the output", {"-o", "full", "game"}},
        {"nothing to draw", {"-r", "noise"}},
        {"cannot write standard output", {"game"}, "full"},
        {"standard output is the image", {"spare"}, "spare"},
    };
    const std::vector<std::string> entries = manual_diagnostics();
    // Without this a moved page or a renamed section would show up as every message being
    // undocumented, which hides the real cause.
    ASSERT_FALSE(entries.empty());
    ScratchDir dir;
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("game"));
    // Two of the cases need the device, and they share one loop with the rest, so the whole test
    // is skipped without it.
    if (!dir.make_device("full", Device::full)) GTEST_SKIP() << kNoDevices;
    dir.write("noise", std::string(9000, 'x'));
    dir.write("copy", dir.read("game"));
    // This copy serves as both image and standard output in one case, so whatever the redirect
    // does to it cannot reach "game", which other cases read.
    dir.write("spare", dir.read("game"));
    for (const DiagnosticCase& c : cases) {
        std::vector<std::string> argv = {"gamemap"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        // Only a relative name is placed in the folder. An empty or absolute path goes to the
        // runner unchanged.
        const bool in_folder = !c.stdout_path.empty() && c.stdout_path[0] != '/';
        const std::string err = run_gamemap(argv, dir, in_folder ? dir.file(c.stdout_path) : c.stdout_path).err;
        // Keeps the first line, which drops the usage text after a command line error, and then
        // cuts the nine characters of "gamemap: ", which the manual's entries leave out. A run
        // that printed no message makes substr throw, and GoogleTest reports that as a failure.
        const std::string message = err.substr(0, err.find('\n')).substr(std::string("gamemap: ").size());
        // regex_match needs the entry to cover the whole message, so an entry that has only part
        // of the wording does not count as documenting it.
        const bool documented = std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
            return std::regex_match(message, std::regex(entry));
        });
        EXPECT_TRUE(documented) << c.message << ": " << message;
    }
}

}  // namespace
