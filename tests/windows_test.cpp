// What only Windows has, black-box, against the Windows programs under
// Wine: one file under many names, names outside ASCII, the line ends of
// text mode, images past 4 GiB, a disk that fills up.

#include <gtest/gtest.h>

#include <algorithm>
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

    // gamemap names the file as typed, its backslashes too.
    result = run_gamemap({"gamemap", "-o", c.output, "game.gam"}, dir);
    EXPECT_EQ(result.err, "gamemap: " + c.output + " is the image itself; not writing over it\n");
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

// A backslash separates folders: gamemap shows a name in its lines as typed,
// the backslash never doubled, and joins the folder of --extract and a
// name with the separator the folder's name uses (a slash when it has none). The folder holds games\cut.gam, the example cut
// short, and disk.img, the example at offset 1000 of a larger file.
struct TypedNameCase {
    const char* shows;
    std::vector<std::string> argv;
    std::string out;  // the start of standard output
    std::string err;
    int status;
};

const std::string kWrote = "disk@1000.gam: engine 0 (Velmoran), 6142 bytes from 1000 (0x3E8) of disk.img\n";

const TypedNameCase kTypedNameCases[] = {
    {"the file line of a map", {"gamemap", "games\\cut.gam"}, "file        games\\cut.gam, 3000 bytes\n", "", 1},
    {"the heading of each of many maps", {"gamemap", "games\\cut.gam", "disk.img"}, "==> games\\cut.gam <==\n",
     "", 1},
    {"a summary line", {"gamemap", "-s", "games\\cut.gam"}, "games\\cut.gam  ", "", 1},
    {"a message", {"gamemap", "games\\nothere.gam"}, "",
     "gamemap: cannot open games\\nothere.gam: No such file or directory\n", 2},
    {"a folder that ends in a backslash", {"gamemap", "--extract", "games\\", "disk.img"},
     "wrote games\\" + kWrote, "", 0},
    {"a folder named with backslashes takes a backslash", {"gamemap", "--extract", "out\\games", "disk.img"},
     "wrote out\\games\\" + kWrote, "", 0},
};

void PrintTo(const TypedNameCase& c, std::ostream* os)
{
    *os << c.shows;
}

class TypedNameTest : public ::testing::TestWithParam<TypedNameCase> {};

TEST_P(TypedNameTest, ShowsTheNameAsTyped)
{
    const TypedNameCase& c = GetParam();
    ScratchDir dir;
    const std::string game = file_bytes(kExample);
    std::filesystem::create_directories(dir.file("out/games"));
    std::filesystem::create_directory(dir.file("games"));
    dir.write("games/cut.gam", game.substr(0, 3000));
    dir.write("disk.img", std::string(1000, '\0') + game + std::string(500, '\0'));

    auto result = run_gamemap(c.argv, dir);
    EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Names, TypedNameTest, ::testing::ValuesIn(kTypedNameCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// Standard output sent to a file with cmd's >>, which opens it by name as
// Windows does (a file that the runner opens in Linux has no name in Wine):
// never into a game image, and into any other file as before. The folder
// holds the example as game.gam and other.gam, the example cut short as
// cut.gam, and keep.txt.
struct AppendCase {
    const char* shows;
    std::string program;   // the Windows program
    std::string words;     // after its name, as typed in cmd
    std::string appended_to;
    std::string err;       // after the program's name
    int status;
    std::string appended;  // what that file gained
};

const AppendCase kAppendCases[] = {
    {"gameconv appended to another game image", GAMECONV_BINARY, "game.gam", "other.gam",
     ": outfile holds a game image; aborting\n", 1, ""},
    {"gameconv's usage appended to a game image", GAMECONV_BINARY, "-h", "other.gam",
     ": standard output holds a game image; aborting\n", 1, ""},
    {"gamemap appended to another game image", GAMEMAP_BINARY, "game.gam", "other.gam",
     ": standard output holds a game image; not writing over it\n", 2, ""},
    {"gamemap's summary appended to a cut image", GAMEMAP_BINARY, "-s game.gam", "cut.gam",
     ": standard output holds a game image; not writing over it\n", 2, ""},
    {"gameconv appended to a file that holds no game image", GAMECONV_BINARY, "game.gam", "keep.txt", "", 0,
     kExampleText},
};

void PrintTo(const AppendCase& c, std::ostream* os)
{
    *os << c.shows;
}

class AppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendTest, NeverWritesIntoAGameImage)
{
    const AppendCase& c = GetParam();
    ScratchDir dir;
    const std::string game = file_bytes(kExample);
    dir.write("game.gam", game);
    dir.write("other.gam", game);
    dir.write("cut.gam", game.substr(0, 3000));
    // No line end, which the Windows programs would write as CR LF.
    dir.write("keep.txt", "an earlier text");
    const std::string before = dir.read(c.appended_to);
    std::string program = "Z:" + c.program;
    std::replace(program.begin(), program.end(), '/', '\\');

    auto result = testing_support::run_program(WINE_PREFIX "/drive_c/windows/system32/cmd.exe",
                                               {"cmd", "/c", program + " " + c.words + " >> " + c.appended_to}, dir);
    EXPECT_EQ(result.err, c.err.empty() ? "" : program + c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(dir.read(c.appended_to), before + c.appended);
    EXPECT_EQ(dir.read("game.gam"), game);
}

INSTANTIATE_TEST_SUITE_P(Appended, AppendTest, ::testing::ValuesIn(kAppendCases),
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
    for (const std::vector<std::string>& form : {std::vector<std::string>{}, {"-j"}, {"-r"}, {"-m"}, {"-mj"}}) {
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
    EXPECT_EQ(result.out, "gameconv: cannot write outfile: No space left on device\n");
    EXPECT_EQ(result.status, 1);

    result = run_gamemap({"gamemap", "-r", "-o", "small/graph.dot", "large.gam"}, dir);
    EXPECT_EQ(result.err, "gamemap: cannot write small/graph.dot: No space left on device\n");
    EXPECT_EQ(result.status, 2);
}

}  // namespace
