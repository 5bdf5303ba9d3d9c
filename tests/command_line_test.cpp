// The command line, black-box: which words name the input and the output,
// what the flags do, and every way the parse can end.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "image/engines.h"
#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using testing_support::run_gameconv;
using testing_support::ScratchDir;
using testing_support::usage_text;

const std::string kUsage = usage_text("gameconv");
const std::string kQuote =
    "Here's the quote then:\n"
    "\"Water, water, every where,\n"
    " And all the boards did shrink;\n"
    " Water, water, every where,\n"
    " Nor any drop to drink.\"\n"
    " - Samuel Taylor Coleridge, 'The Rime of the Ancient Mariner'\n";

struct ParseCase {
    const char* shows;
    std::vector<std::string> words;  // after the invocation name
    std::string out;
    int status;
    // Files that must exist afterwards, with their contents.
    std::vector<std::pair<std::string, std::string>> files = {};
    // Files that must not exist afterwards.
    std::vector<std::string> absent = {};
};

// Every case runs in a folder that holds the worked example as "in" and a
// copy of it as "game", the example cut after its marker as "cut", an
// Ostrabane image as "ostrabane", an earlier output as "keep" and a longer
// one as "long", and database texts that hold "NORT" where engine 0 keeps
// its marker, as "text" and (saved with a UTF-8 mark and CR line ends) as
// "saved", the example with its engine code begun by a number line as
// "seven", and notes that say "NORTH" where engine 0 keeps its marker as
// "notes"; "nothere" exists nowhere.
const std::string kConverted = samples::worked_example_text;
const std::string kHeaderOnly = samples::header_only_text();
const std::string kKept = "an earlier conversion\n";
// The first bytes of an image whose engine code begins with a number line,
// and a file of notes that says "NORTH" where engine 0 keeps its marker.
const std::string kSevenLead = "7\n";
const std::string kNotes = "Notes on the lighthouse.\n" + std::string(386, '-') + "\nNORTH of the bay\n";
const std::string kUpToEngine = "Opening files...\nChecking version of file...\nEngine: Velmoran\n";

const ParseCase kParseCases[] = {
    {"no words", {}, "gameconv: No input file specified\n" + kUsage, 1},
    {"a lone hyphen holds no flag", {"-"}, "gameconv: No input file specified\n" + kUsage, 1},
    {"flag h", {"-h"}, kUsage, 0},
    {"flag ?", {"-?"}, kUsage, 0},
    {"h wins over the words after it and creates no output", {"in", "out", "-h"}, kUsage, 0, {}, {"out"}},
    {"h leaves an existing output as it was", {"in", "keep", "-h"}, kUsage, 0, {{"keep", kKept}}},
    {"the quotation leaves an existing output as it was", {"in", "keep", "-q"}, kQuote, 0, {{"keep", kKept}}},
    {"h ends the cluster before q", {"-hq"}, kUsage, 0},
    {"q ends the cluster before h", {"-qh"}, kQuote, 0},
    {"the quotation", {"-q", "in"}, kQuote, 0},
    {"flags are lower case", {"-V", "in"}, "gameconv: Invalid flag: -V\n" + kUsage, 1},
    {"a cluster acts up to the bad flag", {"-vx", "in"}, "gameconv: Invalid flag: -x\n" + kUsage, 1},
    {"a file word after the output file creates no output", {"in", "out", "extra"},
     "gameconv: Invalid argument: extra\n" + kUsage, 1, {}, {"out"}},
    {"a file word after the output file leaves it as it was", {"in", "keep", "extra"},
     "gameconv: Invalid argument: extra\n" + kUsage, 1, {{"keep", kKept}}},
    {"a bad flag after the output file leaves it as it was", {"in", "keep", "-x"},
     "gameconv: Invalid flag: -x\n" + kUsage, 1, {{"keep", kKept}}},
    {"an output file that cannot be opened", {"in", "nodir/out"},
     "gameconv: Cannot open outfile; aborting\n", 1},
    {"the output is opened right after the engine is known", {"-v", "in", "nodir/out"},
     kUpToEngine + "gameconv: Cannot open outfile; aborting\n", 1},
    {"an empty output name cannot be opened", {"in", ""}, "gameconv: Cannot open outfile; aborting\n", 1},
    {"an empty first file word names nothing", {"", "in"}, kConverted, 0},
    {"the input name", {"in"}, kConverted, 0},
    {"the output file", {"in", "out"}, "", 0, {{"out", kConverted}}},
    {"an existing output file is written over", {"in", "keep"}, "", 0, {{"keep", kConverted}}},
    {"an output longer than the new text holds exactly the new text", {"in", "long"}, "", 0,
     {{"long", kConverted}}},
    {"an output that holds a game image is refused", {"in", "game"},
     "gameconv: outfile holds a game image; aborting\n", 1},
    {"the refusal comes right after the engine is known", {"-v", "in", "game"},
     kUpToEngine + "gameconv: outfile holds a game image; aborting\n", 1},
    {"a cut image is a game image too", {"in", "cut"}, "gameconv: outfile holds a game image; aborting\n", 1},
    {"an Ostrabane image is a game image too", {"in", "ostrabane"},
     "gameconv: outfile holds a game image; aborting\n", 1},
    {"an image whose engine code begins with a number line is a game image too", {"in", "seven"},
     "gameconv: outfile holds a game image; aborting\n", 1},
    {"a file without a marker is no game image", {"in", "unknown"}, "", 0, {{"unknown", kConverted}}},
    {"nor is a file of notes that says NORTH where an engine keeps its marker", {"in", "notes"}, "", 0,
     {{"notes", kConverted}}},
    {"a database text is no game image, whatever it holds where an engine keeps its marker", {"in", "text"}, "",
     0, {{"text", kConverted}}},
    {"nor is one saved with a byte order mark and CR line ends", {"in", "saved"}, "", 0,
     {{"saved", kConverted}}},
    {"flags between the file words", {"in", "-v", "out"},
     "Opening files...\nChecking version of file...\nEngine: Velmoran\nFinding header...\n"
     "Number of items =\t1\nNumber of actions =\t0\nNumber of words =\t1\nNumber of rooms =\t1\n"
     "Word length =\t3\nNumber of messages =\t1\nFinding data...\nConverting actions...\n"
     "Converting words...\nConverting rooms...\nConverting messages...\nConverting items...\n"
     "Placing Comments...\n", 0, {{"out", kConverted}}},
    {"s", {"-s", "in"}, kHeaderOnly, 0},
    {"sv", {"-sv", "in"}, kHeaderOnly, 0},
    {"vs", {"-vs", "in"}, kHeaderOnly, 0},
    {"s then v", {"-s", "-v", "in"}, kHeaderOnly, 0},
    {"s after the file word", {"in", "-s"}, kHeaderOnly, 0},
    {"-- takes the next word whatever it begins with", {"--", "-v"}, kConverted, 0},
    {"--- takes two words, the last one names the input", {"---", "nothere", "game"}, kConverted, 0},
    {"-- replaces an earlier input name", {"nothere", "--", "game"}, kConverted, 0},
    {"after -- the next file word is the output", {"--", "game", "out"}, "", 0, {{"out", kConverted}}},
    {"- clusters with other flags", {"-s-", "game"}, kHeaderOnly, 0},
    {"a lone -- with no word left names nothing", {"--"},
     "gameconv: No input file specified\n" + kUsage, 1},
    {"-- with no word left keeps the input name", {"in", "--"}, kConverted, 0},
    {"--help", {"--help"}, kUsage, 0},
    {"--version", {"--version", "in"}, "gameconv " GAMECONV_VERSION "\n", 0},
    {"an unknown long option is refused by its name", {"--quiet", "in", "out"},
     "gameconv: Invalid option: --quiet\n" + kUsage, 1, {}, {"out"}},
    {"an unknown long option after the file words leaves the output as it was", {"in", "keep", "--verbose"},
     "gameconv: Invalid option: --verbose\n" + kUsage, 1, {{"keep", kKept}}},
    {"two hyphens and one letter are a long option", {"--v", "in"}, "gameconv: Invalid option: --v\n" + kUsage, 1},
    // Whatever letters follow the two hyphens, flags' or not.
    {"a long option of no flag's letters is refused by its name", {"--zebra", "in", "out"},
     "gameconv: Invalid option: --zebra\n" + kUsage, 1, {}, {"out"}},
    {"a word taken by -- is the input name even when a long option", {"--", "--help"},
     "gameconv: Cannot open input file\n", 1},
    {"a missing input", {"nothere"}, "gameconv: Cannot open input file\n", 1},
    {"a missing input creates no output", {"nothere", "out"}, "gameconv: Cannot open input file\n", 1, {},
     {"out"}},
    {"a missing input leaves an existing output as it was", {"nothere", "keep"},
     "gameconv: Cannot open input file\n", 1, {{"keep", kKept}}},
    {"an unrecognised file creates no output", {"unknown", "out"},
     "gameconv: Cannot understand the engine!\n", 1, {}, {"out"}},
    // The two names swapped: the image named as output survives (the
    // fixture holds "game" to it).
    {"the names swapped leave the image as it was", {"unknown", "game"},
     "gameconv: Cannot understand the engine!\n", 1},
    {"the input as its own output", {"in", "in"}, "gameconv: outfile is the input file; aborting\n", 1},
    {"a hard link to the input as output", {"in", "link"},
     "gameconv: outfile is the input file; aborting\n", 1},
    {"a symbolic link to the input as output", {"in", "symlink"},
     "gameconv: outfile is the input file; aborting\n", 1},
    // The check after the last word finds the output to be the input: the
    // fixture holds "game" to its bytes.
    {"the output named as input afterwards", {"nothere", "game", "--", "game"},
     "gameconv: outfile is the input file; aborting\n", 1},
    // Before the run: no progress line comes first.
    {"the output named as input afterwards is refused before the input is opened",
     {"-v", "nothere", "game", "--", "game"}, "gameconv: outfile is the input file; aborting\n", 1},
    {"neither name exists: nothing to protect", {"nothere", "out2", "--", "out2"},
     "gameconv: Cannot open input file\n", 1, {}, {"out2"}},
    {"one missing name as input and output", {"new", "new"}, "gameconv: Cannot open input file\n", 1, {},
     {"new"}},
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.shows;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, EndsAsGiven)
{
    const ParseCase& c = GetParam();
    ScratchDir dir;
    const std::string game = image::build_image(samples::worked_example());
    dir.write("in", game);
    dir.write("game", game);
    dir.write("-v", game);
    dir.write("unknown", std::string(8000, 'x'));
    dir.write("keep", kKept);
    dir.write("text", " 1 \n" + std::string(408, 'x') + "NORTH\n");
    dir.write("saved", "\xEF\xBB\xBF 1 \r" + std::string(405, 'x') + "NORTH\r");
    const std::string long_output(200000, '.');
    ASSERT_GT(long_output.size(), 2 * kConverted.size());
    dir.write("long", long_output);
    const std::string cut = game.substr(0, 416);
    dir.write("cut", cut);
    const std::string ostrabane = image::build_image(samples::one_of_each(4));
    dir.write("ostrabane", ostrabane);
    const std::string seven = kSevenLead + game.substr(kSevenLead.size());
    dir.write("seven", seven);
    dir.write("notes", kNotes);
    std::filesystem::create_hard_link(dir.file("in"), dir.file("link"));
    std::filesystem::create_symlink("in", dir.file("symlink"));

    std::vector<std::string> argv = {"gameconv"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    auto result = run_gameconv(argv, dir);

    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
    for (const auto& [name, contents] : c.files) {
        ASSERT_TRUE(dir.exists(name)) << name;
        EXPECT_EQ(dir.read(name), contents) << name;
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(dir.exists(name)) << name;
    // The images survive every run, whatever the output names.
    EXPECT_EQ(dir.read("in"), game);
    EXPECT_EQ(dir.read("game"), game);
    EXPECT_EQ(dir.read("cut"), cut);
    EXPECT_EQ(dir.read("ostrabane"), ostrabane);
    EXPECT_EQ(dir.read("seven"), seven);
}

INSTANTIATE_TEST_SUITE_P(Words, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

struct StandardOutputCase {
    const char* shows;
    std::vector<std::string> words;  // after the invocation name
    std::string appended_to;         // the file standard output is sent to, with >>
    std::string err;
    int status;
    std::string appended;  // what that file gained
    bool windows = true;   // whether the case has a Windows form
};

const char kRefused[] = "gameconv: standard output is the input file; aborting\n";
const char kHoldsImage[] = "gameconv: standard output holds a game image; aborting\n";

const StandardOutputCase kStandardOutputCases[] = {
    {"appended to the input", {"in"}, "in", kRefused, 1, ""},
    {"appended to the input, with an output file", {"-v", "in", "out"}, "in", kRefused, 1, ""},
    {"appended to a hard link to the input", {"in"}, "link", kRefused, 1, ""},
    {"appended to the input named after --", {"--", "in"}, "in", kRefused, 1, ""},
    // Each of these would print its message into the input.
    {"the output named by the input's other name", {"in", "/dev/stdout"}, "in", kRefused, 1, "", false},
    {"a bad flag after the input", {"in", "-x"}, "in", kRefused, 1, ""},
    {"the usage asked for after the input", {"in", "-h"}, "in", kRefused, 1, ""},
    // Wine cannot name a file that the runner opened in Linux, so it cannot
    // read what it holds; the Windows suite has these through cmd's >>.
    {"appended to another game image", {"in"}, "game", "gameconv: outfile holds a game image; aborting\n", 1, "",
     false},
    {"appended to a cut image", {"in"}, "cut", "gameconv: outfile holds a game image; aborting\n", 1, "", false},
    {"appended to an image whose engine code begins with a number line", {"in"}, "seven",
     "gameconv: outfile holds a game image; aborting\n", 1, "", false},
    // Its own lines end in LF alone, which the Windows suite would hold
    // against text mode.
    {"appended to notes that say NORTH where an engine keeps its marker", {"in"}, "notes", "", 0, kConverted, false},
    {"appended to another game image, with an output file", {"-v", "in", "out"}, "game", kHoldsImage, 1, "",
     false},
    {"the usage asked for, appended to a game image", {"-h"}, "game", kHoldsImage, 1, "", false},
    {"a missing input, appended to a game image", {"nothere"}, "game",
     "gameconv: outfile holds a game image; aborting\n", 1, "", false},
    {"another file takes the text as before", {"in"}, "keep", "", 0, kConverted},
    {"a missing input: its message goes on as before", {"nothere"}, "keep", "", 1,
     "gameconv: Cannot open input file\n"},
};

void PrintTo(const StandardOutputCase& c, std::ostream* os)
{
    *os << c.shows;
}

class StandardOutputTest : public ::testing::TestWithParam<StandardOutputCase> {};

// Standard output sent to a file with >>: never into the input, and into
// any other file as before.
TEST_P(StandardOutputTest, NeverWritesIntoTheInput)
{
    const StandardOutputCase& c = GetParam();
    if (testing_support::under_wine() && !c.windows) GTEST_SKIP() << "no such name on Windows";
    ScratchDir dir;
    const std::string game = image::build_image(samples::worked_example());
    dir.write("in", game);
    dir.write("game", game);
    dir.write("cut", game.substr(0, 416));
    dir.write("seven", kSevenLead + game.substr(kSevenLead.size()));
    dir.write("notes", kNotes);
    // No line end, which the Windows programs would write as CR LF.
    dir.write("keep", "an earlier text");
    std::filesystem::create_hard_link(dir.file("in"), dir.file("link"));
    const std::string before = dir.read(c.appended_to);

    std::vector<std::string> argv = {"gameconv"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    auto result = run_gameconv(argv, dir, dir.file(c.appended_to), testing_support::Redirect::append);

    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(dir.read(c.appended_to), before + c.appended);
    EXPECT_FALSE(dir.exists("out"));
    EXPECT_EQ(dir.read("in"), game);
}

INSTANTIATE_TEST_SUITE_P(Appended, StandardOutputTest, ::testing::ValuesIn(kStandardOutputCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

TEST(CommandLine, MessagesNameTheProgramAsInvoked)
{
    ScratchDir dir;
    auto result = run_gameconv({"./bin/gc", "-x"}, dir);
    EXPECT_EQ(result.out, "./bin/gc: Invalid flag: -x\n" + usage_text("./bin/gc"));
    EXPECT_EQ(result.status, 1);
}

// A game converted again onto its own earlier text, whose room texts put
// "NORT" where an engine keeps its marker (a vocabulary of directions near
// the top of a small game does the same): the text is written over.
TEST(CommandLine, ConvertsAGameTwiceOntoOneText)
{
    ScratchDir dir;
    EngineTable engines;
    setupengines(engines);
    for (int engine = 0; engine < engines.no_engines; ++engine) {
        const std::int32_t marker = engines.engines[engine].id_start;
        // Room 0's description moves room 1's, "NORTH", onto the marker;
        // one vocabulary pair leaves it before engine 3's.
        image::Game game = samples::worked_example();
        game.words.pop_back();
        game.rooms[1].text = "NORTH";
        dir.write("g.gam", image::build_image(game));
        const std::string first = run_gameconv({"gameconv", "g.gam"}, dir).out;
        const std::size_t at = first.find("NORT");
        ASSERT_LE(at, static_cast<std::size_t>(marker)) << engines.engines[engine].name;
        game.rooms[0].text = std::string(static_cast<std::size_t>(marker) - at, 'x');
        dir.write("g.gam", image::build_image(game));
        const std::string text = run_gameconv({"gameconv", "g.gam"}, dir).out;
        ASSERT_EQ(text.substr(static_cast<std::size_t>(marker), 4), "NORT") << engines.engines[engine].name;
        std::filesystem::remove(dir.file("g.txt"));
        for (int run = 1; run <= 2; ++run) {
            const auto result = run_gameconv({"gameconv", "g.gam", "g.txt"}, dir);
            EXPECT_EQ(result.out, "") << engines.engines[engine].name << ", run " << run;
            EXPECT_EQ(result.status, 0) << engines.engines[engine].name << ", run " << run;
            EXPECT_EQ(dir.read("g.txt"), text) << engines.engines[engine].name << ", run " << run;
        }
    }
}

TEST(CommandLine, TakesAnInputNameOfAnyLength)
{
    ScratchDir dir;
    // Deeper than any one file name may be long: a path of over 255 bytes.
    std::string path;
    for (int level = 0; level < 6; ++level) path += std::string(60, 'a' + level) + "/";
    std::filesystem::create_directories(dir.file(path));
    path += "game";
    ASSERT_GT(path.size(), 255u);
    dir.write(path, image::build_image(samples::worked_example()));
    auto result = run_gameconv({"gameconv", path}, dir);
    EXPECT_EQ(result.out, samples::worked_example_text);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
