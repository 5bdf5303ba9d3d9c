// gamemap over many images in one run, black-box: each form holds what the
// single-image runs of the same files print, in order; the summary agrees
// with each image's map; the exit status is the worst of the run; the
// progress line shows on a terminal and nowhere else.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using image::Game;
using nlohmann::json;
using samples::with;
using testing_support::RunResult;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

Game one_of_each(int engine)
{
    return with(samples::one_of_each(engine), [](Game& g) { g.actions = {{0, 0, 0, 0, 0, 0, 0, 0}}; });
}

// A folder holding a handful of images: whole, each kind of damage, an
// Ostrabane image whole and cut, not a game image, a folder; "missing.gam"
// is not there.
void make_images(const ScratchDir& dir)
{
    std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("whole.gam"));
    dir.write("cut.gam", dir.read("whole.gam").substr(0, 6000));
    dir.write("past.gam", image::build_image(with(one_of_each(0), [](Game& g) { g.entries = {{4, 65535}}; })));
    dir.write("before.gam", image::build_image(with(one_of_each(1), [](Game& g) {
                  g.entries = {{2, 0}, {3, 40}};
                  g.size = 6701 + 14;
              })));
    dir.write("ostrabane.gam", image::build_image(one_of_each(4)));
    // Cut inside the header, at 8246.
    dir.write("ostra-cut.gam", image::build_image(with(one_of_each(4), [](Game& g) { g.size = 8250; })));
    dir.write("trailing.gam", image::build_image(with(one_of_each(0), [](Game& g) { g.trailing = "\xff\xff"; })));
    dir.write("noise.gam", std::string(9000, 'x'));
    std::filesystem::create_directory(dir.file("folder"));
}

std::vector<std::string> words(const std::vector<std::string>& options, const std::vector<std::string>& images)
{
    std::vector<std::string> argv = {"gamemap"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), images.begin(), images.end());
    return argv;
}

// The worst status of the single runs: 2 over 1 over 0.
int worst(const std::vector<RunResult>& singles)
{
    int status = 0;
    for (const RunResult& single : singles) status = std::max(status, single.status);
    return status;
}

// What the run over all the images prints, made of the single runs.
RunResult expected_run(const std::vector<std::string>& form, const std::vector<std::string>& images,
                       const std::vector<RunResult>& singles)
{
    RunResult expected;
    expected.status = worst(singles);
    bool first = true;
    for (std::size_t k = 0; k < images.size(); ++k) {
        expected.err += singles[k].err;
        if (singles[k].status == 2) continue;  // a message and nothing else
        if (form.empty()) expected.out += (first ? "" : "\n") + ("==> " + images[k] + " <==\n");
        expected.out += singles[k].out;
        first = false;
    }
    return expected;
}

// A message on standard error less the program's name and the newline.
std::string message_of(const RunResult& run)
{
    const std::string prefix = "gamemap: ";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    return run.err.substr(prefix.size(), run.err.size() - prefix.size() - 1);
}

// The JSON array of the single runs' documents, an unreadable image an
// object with its message.
json expected_array(const std::vector<std::string>& images, const std::vector<RunResult>& singles)
{
    json array = json::array();
    for (std::size_t k = 0; k < images.size(); ++k)
        array.push_back(singles[k].status == 2 ? json{{"file", images[k]}, {"error", message_of(singles[k])}}
                                               : json::parse(singles[k].out));
    return array;
}

const std::vector<std::string> kEveryKind = {"whole.gam",     "cut.gam",      "past.gam",      "before.gam",
                                             "ostrabane.gam", "ostra-cut.gam", "trailing.gam", "noise.gam",
                                             "missing.gam",   "folder",        "whole.gam"};

struct CollectionCase {
    const char* shows;
    std::vector<std::string> form;
    std::vector<std::string> images;
};

const CollectionCase kCollectionCases[] = {
    {"the text map of every kind of image", {}, kEveryKind},
    {"the JSON map of every kind of image", {"--json"}, kEveryKind},
    {"the room graph of every kind of image", {"--rooms"}, kEveryKind},
    {"the rooms as JSON of every kind of image", {"-rj"}, kEveryKind},
    {"whole images alone end with 0", {}, {"whole.gam", "trailing.gam"}},
    {"a damaged image makes it 1", {"-j"}, {"whole.gam", "cut.gam"}},
    {"an image that cannot be converted makes it 1", {}, {"ostrabane.gam", "whole.gam"}},
    {"not a game image makes it 1", {"-r"}, {"noise.gam", "whole.gam"}},
    {"a missing image makes it 2, the rest still mapped", {}, {"missing.gam", "cut.gam", "whole.gam"}},
    {"a folder makes it 2, the rest still mapped", {"-j"}, {"whole.gam", "folder", "past.gam"}},
    {"only images that cannot be read", {"-j"}, {"missing.gam", "folder"}},
};

void PrintTo(const CollectionCase& c, std::ostream* os)
{
    *os << c.shows;
}

class CollectionTest : public ::testing::TestWithParam<CollectionCase> {};

// The run over many images against the single runs of the same files; and
// with -o FILE, the file holds the same.
TEST_P(CollectionTest, HoldsTheSingleRuns)
{
    const CollectionCase& c = GetParam();
    ScratchDir dir;
    make_images(dir);
    std::vector<RunResult> singles;
    for (const std::string& name : c.images) singles.push_back(run_gamemap(words(c.form, {name}), dir));
    const RunResult run = run_gamemap(words(c.form, c.images), dir);
    const RunResult expected = expected_run(c.form, c.images, singles);
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.err, expected.err);
    const bool is_json = !c.form.empty() && c.form.back().find('j') != std::string::npos;
    if (is_json)
        EXPECT_EQ(json::parse(run.out), expected_array(c.images, singles));
    else
        EXPECT_EQ(run.out, expected.out);

    std::vector<std::string> to_file = c.form;
    to_file.insert(to_file.end(), {"-o", "all.out"});
    const RunResult file_run = run_gamemap(words(to_file, c.images), dir);
    EXPECT_EQ(file_run.status, run.status);
    EXPECT_EQ(file_run.out, "");
    EXPECT_EQ(dir.read("all.out"), run.out);
}

INSTANTIATE_TEST_SUITE_P(Runs, CollectionTest, ::testing::ValuesIn(kCollectionCases),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// The summary of every kind of image, line by line, and the same as JSON.
const std::string kSummary =
    "whole.gam      6142  0 (Velmoran)     whole             -                      converts every table\n"
    "cut.gam        6000  0 (Velmoran)     damaged           messages cut           "
    "converts every table, then: game image ends inside a text\n"
    "past.gam       5644  0 (Velmoran)     damaged           room texts cut         "
    "converts every table, then: game image ends inside a text\n"
    "before.gam     6715  1 (Quorvale v1)  damaged           header cut             "
    "stops: game image ends inside the header\n"
    "ostrabane.gam  8312  4 (Ostrabane)    not converted     -                      "
    "stops: cannot convert Ostrabane engine\n"
    "ostra-cut.gam  8250  4 (Ostrabane)    damaged           header cut             "
    "stops: game image ends inside the header\n"
    "trailing.gam   5646  0 (Velmoran)     whole             -                      converts every table\n"
    "noise.gam      9000  none             not a game image  -                      "
    "stops: Cannot understand the engine!\n"
    "missing.gam       -  -                unreadable        -                      "
    "cannot open missing.gam: No such file or directory\n"
    "folder            -  -                unreadable        -                      folder: not a regular file\n"
    "whole.gam      6142  0 (Velmoran)     whole             -                      converts every table\n"
    "11 images: 3 whole, 4 damaged, 1 not converted, 1 not a game image, 2 unreadable\n";

TEST(Summary, SaysOneLineForEachImage)
{
    ScratchDir dir;
    make_images(dir);
    const RunResult run = run_gamemap(words({"--summary"}, kEveryKind), dir);
    EXPECT_EQ(run.out, kSummary);
    EXPECT_EQ(run.err,
              "gamemap: cannot open missing.gam: No such file or directory\ngamemap: folder: not a regular file\n");
    EXPECT_EQ(run.status, 2);
}

// The names' column is as wide as the widest name in the columns a terminal
// gives it: an accented letter takes one (and two bytes), a wide letter two
// (and three bytes).
TEST(Summary, LinesUpNamesByTheColumnsTheyTake)
{
    const std::string cafe = "caf\xc3\xa9.gam", map = "\xe5\x9c\xb0\xe5\x9b\xb3.gam";  // café, 地図
    const std::string rest = "6142  0 (Velmoran)     whole             -                      converts every table\n";
    const struct {
        const char* shows;
        std::vector<std::string> names;
        std::string lines;  // less the count line
    } cases[] = {
        {"accented and wide names beside a wider one of ASCII", {"whole.gam", cafe, map},
         "whole.gam  " + rest + cafe + "   " + rest + map + "   " + rest},
        {"a wide name the widest", {"\xe5\x9c\xb0" + map, cafe},
         "\xe5\x9c\xb0" + map + "  " + rest + cafe + "    " + rest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("whole.gam"));
        for (const std::string& name : c.names)
            if (name != "whole.gam") std::filesystem::copy_file(dir.file("whole.gam"), dir.file(name));
        const RunResult run = run_gamemap(words({"-s"}, c.names), dir);
        const std::string count = std::to_string(c.names.size());
        EXPECT_EQ(run.out, c.lines + count + " images: " + count +
                               " whole, 0 damaged, 0 not converted, 0 not game images, 0 unreadable\n");
        EXPECT_EQ(run.status, 0);
    }
}

// Each object of the JSON summary says what the image's own JSON map says.
TEST(Summary, AgreesWithEachMapAsJson)
{
    ScratchDir dir;
    make_images(dir);
    const RunResult run = run_gamemap(words({"-s", "-j"}, kEveryKind), dir);
    EXPECT_EQ(run.status, 2);
    const json summary = json::parse(run.out);
    ASSERT_EQ(summary.size(), kEveryKind.size());
    for (std::size_t k = 0; k < kEveryKind.size(); ++k) {
        SCOPED_TRACE(kEveryKind[k]);
        const json& line = summary[k];
        const RunResult single = run_gamemap({"gamemap", "-j", kEveryKind[k]}, dir);
        EXPECT_EQ(line["file"], kEveryKind[k]);
        if (single.status == 2) {
            EXPECT_EQ(line["state"], "unreadable");
            EXPECT_EQ(line["error"], message_of(single));
            for (const char* key : {"size", "engine", "first not whole", "conversion"}) EXPECT_TRUE(line[key].is_null());
            continue;
        }
        const json map = json::parse(single.out);
        EXPECT_EQ(line["size"], map["size"]);
        EXPECT_EQ(line["engine"], map["engine"]);
        EXPECT_EQ(line["conversion"], map["conversion"]);
        EXPECT_TRUE(line["error"].is_null());
        json first = nullptr;
        for (const json& row : map["tables"])
            if (row["state"] != "whole") {
                first = {{"table", row["table"]}, {"state", row["state"]}};
                break;
            }
        EXPECT_EQ(line["first not whole"], first);
        // An Ostrabane image that nothing cuts is not converted, not damaged.
        const bool refused_whole = !map["engine"].is_null() && map["engine"]["name"] == "Ostrabane" && first.is_null();
        EXPECT_EQ(line["state"], map["engine"].is_null() ? "not a game image"
                                 : map["whole"]          ? "whole"
                                 : refused_whole         ? "not converted"
                                                         : "damaged");
    }
}

// The program run with its standard error on a terminal (a pseudo-terminal
// here) or a pipe, standard output in a file unless it shares the terminal.
struct ProgressCase {
    const char* shows;
    bool terminal;
    bool output_on_terminal;
    std::vector<std::string> images;
    bool shown;
};

const std::vector<std::string> kThree = {"whole.gam", "cut.gam", "noise.gam"};

const ProgressCase kProgressCases[] = {
    {"a terminal shows the line and erases it", true, false, kThree, true},
    {"a pipe never", false, false, kThree, false},
    {"not for one image", true, false, {"whole.gam"}, false},
    {"not over the maps on the same terminal", true, true, kThree, false},
};

// Runs gamemap -s over the images; what arrives on standard error and what
// is written to standard output.
std::pair<std::string, std::string> run_with_stderr_on(const ProgressCase& c, const ScratchDir& dir)
{
    int reader = -1, writer = -1;
    if (c.terminal) {
        EXPECT_EQ(::openpty(&reader, &writer, nullptr, nullptr, nullptr), 0);
    } else {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        reader = ends[0], writer = ends[1];
    }
    const std::string out_path = dir.file("out");
    const std::vector<std::string> argv = words({"-s"}, c.images);
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const int out = c.output_on_terminal ? writer : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::dup2(out, 1);
        ::dup2(writer, 2);
        ::close(reader);
        ::execv(GAMEMAP_BINARY, args.data());
        ::_exit(127);
    }
    ::close(writer);
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got <= 0) break;  // a pseudo-terminal ends with EIO once the child is gone
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(reader);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {bytes, c.output_on_terminal ? "" : dir.read("out")};
}

TEST(Progress, ShowsOnlyOnATerminal)
{
    for (const ProgressCase& c : kProgressCases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        make_images(dir);
        const auto [err, out] = run_with_stderr_on(c, dir);
        const std::string first = "\rgamemap: 1 of 3 images";
        const std::string erased = "\r" + std::string(first.size() - 1, ' ') + "\r";
        if (c.shown) {
            EXPECT_EQ(err.rfind(first, 0), 0u) << err;
            EXPECT_GE(err.size(), erased.size());
            EXPECT_EQ(err.substr(err.size() - erased.size()), erased) << err;
        } else if (!c.output_on_terminal) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err.find("images\r"), std::string::npos) << err;
        }
        // The progress line changes nothing that is written.
        if (!c.output_on_terminal) {
            EXPECT_EQ(out, run_gamemap(words({"-s"}, c.images), dir).out);
        }
    }
}

}  // namespace
