// What only Windows has, black-box, against the Windows programs under
// Wine: one file under many names, names outside ASCII, the line ends of
// text mode, images past 4 GiB, a disk that fills up.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using testing_support::run_gameconv;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

const std::string kExample = GAMECONV_SOURCE_DIR "/examples/lighthouse.gam";

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string with_crlf(const std::string& text)
{
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// The input is "game.gam" beside a folder "sub" and a hard link
// "link.gam"; each output word reaches that same file.
struct SameFileCase {
    const char* shows;
    std::string output;
};

const SameFileCase kSameFileCases[] = {
    {"the name in other letter case", "GAME.GAM"},
    {"a path through dot dot", "sub/../game.gam"},
    {"backslashes and mixed case", "sub\\..\\Game.Gam"},
    {"a hard link", "link.gam"},
};

void PrintTo(const SameFileCase& c, std::ostream* os)
{
    *os << c.shows;
}

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, IsRefusedAndTheInputLeftWhole)
{
    const SameFileCase& c = GetParam();
    ScratchDir dir;
    const std::string game = file_bytes(kExample);
    dir.write("game.gam", game);
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_hard_link(dir.file("game.gam"), dir.file("link.gam"));

    auto result = run_gameconv({"gameconv", "game.gam", c.output}, dir);
    EXPECT_EQ(result.out, "gameconv: outfile is the input file; aborting\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("game.gam"), game);

    // gamemap names a file escaped as in its JSON, a backslash doubled.
    std::string shown;
    for (char letter : c.output) shown += letter == '\\' ? std::string("\\\\") : std::string(1, letter);
    result = run_gamemap({"gamemap", "-o", c.output, "game.gam"}, dir);
    EXPECT_EQ(result.err, "gamemap: " + shown + " is the image itself; not writing over it\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(dir.read("game.gam"), game);
}

INSTANTIATE_TEST_SUITE_P(Names, SameFileTest, ::testing::ValuesIn(kSameFileCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// Names outside ASCII, in the folder that holds the example as
// "Ölmühle.gam": opened, written and printed as given.
struct NameCase {
    const char* shows;
    bool gamemap;
    std::vector<std::string> argv;
    std::string out;
    std::string err;
    int status;
    std::vector<std::pair<std::string, std::string>> files = {};
};

const std::string kExampleText = file_bytes(GAMECONV_SOURCE_DIR "/examples/lighthouse.txt");

std::vector<NameCase> name_cases()
{
    return {
        {"an input and an output named in other scripts", false, {"gameconv", "Ölmühle.gam", "城.txt"}, "", "", 0,
         {{"城.txt", kExampleText}}},
        {"the invocation name", false, {"Ölmühle", "-x"},
         "Ölmühle: Invalid flag: -x\n" + testing_support::usage_text("Ölmühle"), "", 1},
        {"a missing input", false, {"gameconv", "城.gam"}, "gameconv: Cannot open input file\n", "", 1},
        {"the map names its image", true, {"gamemap", "-o", "Ölmühle.map", "Ölmühle.gam"}, "", "", 0},
        {"a missing image named in the message", true, {"gamemap", "城.gam"}, "",
         "gamemap: cannot open 城.gam: No such file or directory\n", 2},
    };
}

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.shows;
}

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, OpensWritesAndPrintsTheName)
{
    const NameCase& c = GetParam();
    ScratchDir dir;
    dir.write("Ölmühle.gam", file_bytes(kExample));
    auto result = c.gamemap ? run_gamemap(c.argv, dir) : run_gameconv(c.argv, dir);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    for (const auto& [name, contents] : c.files) {
        ASSERT_TRUE(dir.exists(name)) << name;
        EXPECT_EQ(dir.read(name), contents) << name;
    }
    if (c.gamemap && c.status == 0) {
        EXPECT_EQ(dir.read("Ölmühle.map").rfind("file        Ölmühle.gam, 6142 bytes\n", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::ValuesIn(name_cases()),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// Wildcards, which no Windows shell expands: the programs expand them as
// Windows programs do. The folder holds a.gam and B.gam, notes.txt,
// games\c.gam and games\d.gam, and old games\e.gam; a run with the pattern
// must be the run with the names it stands for, in the order of their
// letters, output file and all.
struct PatternCase {
    const char* shows;
    bool gamemap;
    std::vector<std::string> argv;
    std::vector<std::string> same_as;
};

const PatternCase kPatternCases[] = {
    {"a pattern in the folder", true, {"gamemap", "-s", "*.gam"}, {"gamemap", "-s", "a.gam", "B.gam"}},
    {"a pattern in a folder named with a backslash", true, {"gamemap", "-s", "games\\*.gam"},
     {"gamemap", "-s", "games\\c.gam", "games\\d.gam"}},
    {"a pattern in a folder named with a slash", true, {"gamemap", "-s", "games/*.gam"},
     {"gamemap", "-s", "games/c.gam", "games/d.gam"}},
    {"letters in another case, names as stored", true, {"gamemap", "-s", "*.GAM"}, {"gamemap", "-s", "a.gam", "B.gam"}},
    {"a question mark for one letter", true, {"gamemap", "-s", "?.gam"}, {"gamemap", "-s", "a.gam", "B.gam"}},
    {"patterns among names and options", true, {"gamemap", "games\\c*", "-j", "*.txt", "-s"},
     {"gamemap", "games\\c.gam", "-j", "notes.txt", "-s"}},
    {"a folder that a pattern matches", true, {"gamemap", "-s", "gam*"}, {"gamemap", "-s", "games"}},
    {"a folder whose name holds a blank", true, {"gamemap", "-s", "old games\\*"},
     {"gamemap", "-s", "old games\\e.gam"}},
    {"the output file of gamemap", true, {"gamemap", "-o", "*.txt", "a.gam"}, {"gamemap", "-o", "notes.txt", "a.gam"}},
    {"the input of gameconv", false, {"gameconv", "a*", "out.txt"}, {"gameconv", "a.gam", "out.txt"}},
    {"gameconv given two images, as when they are named", false, {"gameconv", "-s", "*.gam"},
     {"gameconv", "-s", "a.gam", "B.gam"}},
    {"/? asks gameconv for its usage text", false, {"gameconv", "/?"}, {"gameconv", "-h"}},
    {"/? asks gamemap for its usage text", true, {"gamemap", "a.gam", "/?"}, {"gamemap", "a.gam", "-h"}},
};

void PrintTo(const PatternCase& c, std::ostream* os)
{
    *os << c.shows;
}

const std::string kNotes = "no game image\n";

void make_pattern_folder(const ScratchDir& dir)
{
    std::filesystem::create_directory(dir.file("games"));
    std::filesystem::create_directory(dir.file("old games"));
    const std::pair<const char*, int> images[] = {
        {"a.gam", 0}, {"B.gam", 3}, {"games/c.gam", 1}, {"games/d.gam", 2}, {"old games/e.gam", 4}};
    for (const auto& [name, engine] : images) {
        image::Game game = samples::worked_example();
        game.engine = engine;
        if (engine == 2) {
            game.actions.clear();
            game.packed = {{150, 0x43, {5, 16, 256, 150, 1}}};
        }
        dir.write(name, image::build_image(game));
    }
    dir.write("notes.txt", kNotes);
}

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, StandsForTheNamesItMatches)
{
    const PatternCase& c = GetParam();
    ScratchDir expanded, named;
    make_pattern_folder(expanded);
    make_pattern_folder(named);
    auto run = [&](const std::vector<std::string>& argv, const ScratchDir& dir) {
        return c.gamemap ? run_gamemap(argv, dir) : run_gameconv(argv, dir);
    };
    const auto by_pattern = run(c.argv, expanded);
    const auto by_name = run(c.same_as, named);
    EXPECT_EQ(by_pattern.out, by_name.out);
    EXPECT_EQ(by_pattern.err, by_name.err);
    EXPECT_EQ(by_pattern.status, by_name.status);
    // The run did something of its own: a map, a text, the usage text.
    const bool wrote = named.exists("out.txt") || named.read("notes.txt") != kNotes;
    EXPECT_FALSE(by_name.out.empty() && by_name.err.empty() && !wrote);
    for (const char* file : {"a.gam", "B.gam", "notes.txt", "out.txt"}) {
        ASSERT_EQ(expanded.exists(file), named.exists(file)) << file;
        if (named.exists(file)) {
            EXPECT_EQ(expanded.read(file), named.read(file)) << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Wildcards, PatternTest, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// A pattern that matches nothing stays as it is, and so is a file that
// cannot be opened; as does one with a pattern in a folder's name, which
// Windows does not expand.
TEST(Wildcards, APatternThatMatchesNothingStaysAsItIs)
{
    ScratchDir dir;
    make_pattern_folder(dir);
    auto result = run_gamemap({"gamemap", "-s", "*.dat", "a.gam"}, dir);
    EXPECT_NE(result.out.find("cannot open *.dat: "), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "gamemap: cannot open *.dat: No such file or directory\n");
    EXPECT_EQ(result.status, 2);
    result = run_gamemap({"gamemap", "gam*/c.gam"}, dir);
    EXPECT_EQ(result.err, "gamemap: cannot open gam*/c.gam: No such file or directory\n");
    EXPECT_EQ(result.status, 2);
    result = run_gameconv({"gameconv", "*.dat"}, dir);
    EXPECT_EQ(result.out, "gameconv: Cannot open input file\n");
    EXPECT_EQ(result.status, 1);
    result = run_gameconv({"gameconv", "a.gam", "*.dat"}, dir);
    EXPECT_EQ(result.out, "gameconv: Cannot open outfile; aborting\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(dir.exists("*.dat"));
}

// The runner's translation is not used here: these compare the bytes the
// programs wrote.
TEST(TextMode, TheExampleIsItsLinuxTextWithCrLf)
{
    ScratchDir dir, elsewhere;
    const std::string expected = with_crlf(kExampleText);
    auto result = run_gameconv({"gameconv", kExample}, dir);
    EXPECT_EQ(result.printed, expected);
    result = run_gameconv({"gameconv", kExample, elsewhere.file("out.txt")}, dir);
    EXPECT_EQ(elsewhere.read("out.txt"), expected);
    EXPECT_EQ(result.status, 0);
}

TEST(TextMode, TheMapAndTheGraphEndTheirLinesWithCrLf)
{
    ScratchDir dir;
    for (const std::vector<std::string>& form : {std::vector<std::string>{}, {"-j"}, {"-r"}}) {
        std::vector<std::string> argv = {"gamemap"};
        argv.insert(argv.end(), form.begin(), form.end());
        argv.push_back(kExample);
        auto result = run_gamemap(argv, dir);
        EXPECT_EQ(result.printed, with_crlf(result.out)) << argv[1];
        EXPECT_NE(result.out.find('\n'), std::string::npos) << argv[1];
    }
}

// The image is read in binary mode: the carriage return and the byte 26,
// which a text-mode read would take as the end of the file, arrive as
// stored; only the line ends the text rule writes get their CR.
TEST(TextMode, BytesOfTheImageArriveAsStored)
{
    image::Game game = samples::worked_example();
    game.messages[1] = "a\r\x1a\nb";
    ScratchDir dir;
    dir.write("game", image::build_image(game));
    std::string text = samples::worked_example_text;
    const std::string message = "\"The bell rings\"\n";
    text.replace(text.find(message), message.size(), "\"a\r\x1a\nb\"\n");

    auto result = run_gameconv({"gameconv", "game"}, dir);
    EXPECT_EQ(result.printed, with_crlf(text));
    EXPECT_EQ(result.status, 0);
}

// A folder opens as on Linux, and its first read fails.
TEST(Input, AFolderCannotBeRead)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    dir.write("keep", "an earlier conversion\n");
    auto result = run_gameconv({"gameconv", "folder", "keep"}, dir);
    EXPECT_EQ(result.out, "gameconv: cannot read input file: Is a directory\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("keep"), "an earlier conversion\n");
}

// A console is handed letters, not bytes: a name outside ASCII shows as
// itself, not as the console code page's reading of its UTF-8. Wine makes
// a console of a pseudo-terminal, and writes the letters to it in UTF-8.
TEST(Console, ShowsANameAsItsLetters)
{
    ScratchDir dir;
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const auto result = run_gameconv({"城", "-h"}, dir, ::ptsname(terminal));
    EXPECT_EQ(result.status, 0);
    std::string shown;
    char buffer[4096];
    pollfd ready{terminal, POLLIN, 0};
    while (::poll(&ready, 1, 1000) > 0 && (ready.revents & POLLIN)) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    EXPECT_NE(shown.find("Syntax: 城 [flags] <infile> [outfile]"), std::string::npos) << shown;
}

// An image of 4 GiB and more (the example, then a hole of zero bytes):
// its size and the trailing bytes need 64-bit positions.
TEST(LargeImage, PastFourGiBMapsAndConverts)
{
    ScratchDir dir;
    const std::uintmax_t size = (std::uintmax_t{1} << 32) + 6142;
    std::filesystem::copy_file(kExample, dir.file("large.gam"));
    std::filesystem::resize_file(dir.file("large.gam"), size);

    auto result = run_gamemap({"gamemap", "--json", "large.gam"}, dir);
    EXPECT_EQ(result.status, 0);
    const auto map = nlohmann::json::parse(result.out);
    EXPECT_EQ(map["size"], size);
    EXPECT_EQ(map["trailing"], size - 6142);

    result = run_gameconv({"gameconv", "large.gam"}, dir);
    EXPECT_EQ(result.out, kExampleText);
    EXPECT_EQ(result.status, 0);
}

// A small tmpfs as the output's folder, where the machine lets the tests
// mount one: a write that fails for want of room ends as on Linux.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(dir.file("small"));
        if (::mount("tmpfs", dir.file("small").c_str(), "tmpfs", 0, "size=16k") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted) ::umount2(dir.file("small").c_str(), MNT_DETACH);
    }

    ScratchDir dir;
    bool mounted = false;
};

TEST_F(FullDisk, EndsWithTheMessageAndStatusOfLinux)
{
    // Far more text and graph than 16 KiB: 2000 rooms, each a way on.
    image::Game game = samples::worked_example();
    for (int room = 2; room <= 2000; ++room)
        game.rooms.push_back({{room < 2000 ? room + 1 : 0, 0, 0, 0, 0, 0}, "Room " + std::to_string(room)});
    dir.write("large.gam", image::build_image(game));

    auto result = run_gameconv({"gameconv", "large.gam", "small/out.txt"}, dir);
    EXPECT_EQ(result.out, "gameconv: cannot write outfile\n");
    EXPECT_EQ(result.status, 1);

    result = run_gamemap({"gamemap", "-r", "-o", "small/graph.dot", "large.gam"}, dir);
    EXPECT_EQ(result.err, "gamemap: cannot write small/graph.dot\n");
    EXPECT_EQ(result.status, 2);
}

}  // namespace
