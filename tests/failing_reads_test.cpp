// gamemap on a disk that fails under it, black-box: strace's fault
// injection makes the reads of the input fail, or end early, from a given
// read on (the programs are linked statically, so nothing can stand between
// them and the C library). A scan that cannot read on lists what it read,
// then names the file in its count line and on standard error; an
// extraction whose copy cannot read the image, or reads less of it than the
// scan found, writes nothing; nor does gameconv or gamemap on a pipe whose
// read fails before its end.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "program_runner.h"

namespace {

using testing_support::RunResult;
using testing_support::run_program;
using testing_support::ScratchDir;

const std::string kExample = GAMECONV_SOURCE_DIR "/examples/lighthouse.gam";
const std::string kGamemap = GAMEMAP_BINARY;

// gamemap with the arguments under strace, which writes the reads it makes
// of the file input to the file trace; inject is the fault (say
// "error=EIO:when=3+": the third read of the file by each thread, and every
// one after it, fails), or empty for none. Only the reads of input count:
// a sanitizer build reads files of its own.
RunResult gamemap_traced(const ScratchDir& dir, const std::string& input, const std::vector<std::string>& arguments,
                         const std::string& inject = "")
{
    // LeakSanitizer stops the program it checks with ptrace, which a traced
    // program cannot be: the sanitizer build's runs here check all else.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") + "detect_leaks=0";
    std::vector<std::string> argv = {"strace", "-f", "-qq", "-o", dir.file("trace"),
                                     "-P", std::filesystem::canonical(dir.file(input)).string(),
                                     "-e", "trace=pread64", "-E", "ASAN_OPTIONS=" + options};
    if (!inject.empty()) argv.insert(argv.end(), {"-e", "inject=pread64:" + inject});
    argv.push_back(kGamemap);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(input);
    return run_program(STRACE_PROGRAM, argv, dir);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The example at the start of each of four MiB: a scan of more than one read.
void write_box(const ScratchDir& dir)
{
    const std::string game = dir.read("game.gam");
    std::string box(3 * 1048576 + game.size(), '\0');
    for (std::size_t k = 0; k < 4; ++k) box.replace(k * 1048576, game.size(), game);
    dir.write("box.bin", box);
}

TEST(FailingReads, AScanThatCannotReadOnSaysSoAfterWhatItRead)
{
    ScratchDir dir;
    std::filesystem::copy_file(kExample, dir.file("game.gam"));
    write_box(dir);
    const RunResult whole = gamemap_traced(dir, "box.bin", {"--scan"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> listed = lines_of(whole.out);
    ASSERT_EQ(listed.size(), 5u) << whole.out;

    const RunResult failed = gamemap_traced(dir, "box.bin", {"--scan"}, "error=EIO:when=3+");
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.err, kGamemap + ": cannot read box.bin: Input/output error\n");
    const std::vector<std::string> lines = lines_of(failed.out);
    ASSERT_GE(lines.size(), 2u) << failed.out;
    // The images of the reads that worked, as the whole scan lists them,
    // and not all four.
    EXPECT_LT(lines.size(), listed.size());
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) EXPECT_EQ(lines[k], listed[k]);
    const std::string count = std::to_string(lines.size() - 1) + " game image";
    EXPECT_EQ(lines.back().rfind(count, 0), 0u) << lines.back();
    const std::string then = "; then: cannot read box.bin";
    EXPECT_EQ(lines.back().substr(lines.back().size() - std::min(lines.back().size(), then.size())), then);

    const RunResult json = gamemap_traced(dir, "box.bin", {"--scan", "--json"}, "error=EIO:when=3+");
    EXPECT_EQ(json.status, 2);
    // An array of one file, as every scan's JSON is.
    const nlohmann::json document = nlohmann::json::parse(json.out).at(0);
    EXPECT_EQ(document.value("error", ""), "cannot read box.bin");
    EXPECT_EQ(document["images"].size(), lines.size() - 1);
}

// The last read of an extraction of one image is its copy: made to fail, or
// to find the end of the file, the copy is no image and is not written.
TEST(FailingReads, AnExtractionWhoseCopyCannotReadWritesNothing)
{
    struct Case {
        const char* shows;
        const char* fault;  // of the last read
        std::string err;
    } cases[] = {
        {"a read that fails", "error=EIO",
         kGamemap + ": cannot read game.gam: Input/output error; out/game@0.gam not written\n"},
        {"a read that ends early, as of a file cut short meanwhile", "retval=0",
         kGamemap + ": cannot read game.gam; out/game@0.gam not written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        std::filesystem::copy_file(kExample, dir.file("game.gam"));
        const RunResult whole = gamemap_traced(dir, "game.gam", {"--extract", "whole"});
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(dir.read("whole/game@0.gam"), dir.read("game.gam"));
        // The reads of the image, by one thread, each a line of the trace:
        // the last is the copy's.
        const std::size_t reads = lines_of(dir.read("trace")).size();
        const RunResult failed = gamemap_traced(dir, "game.gam", {"--extract", "out"},
                                                std::string(c.fault) + ":when=" + std::to_string(reads));
        EXPECT_EQ(failed.err, c.err);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(failed.status, 2);
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
    }
}

// A pipe whose read fails midway (a FIFO at standard input): its first read takes the example's first
// 3000 bytes, the next one fails. Nothing is converted or mapped from what
// came, no output is made, and the reason is named, as for a file.
TEST(FailingReads, APipeWhoseReadFailsMidwayWritesNothing)
{
    const std::string gameconv = GAMECONV_BINARY;
    struct Case {
        const char* shows;
        std::string program;
        std::vector<std::string> arguments;  // the input is /dev/stdin
        std::string out, err;
        int status;
    } cases[] = {
        {"gameconv", gameconv, {"/dev/stdin", "out"}, gameconv + ": cannot read input file: Input/output error\n", "", 1},
        {"gameconv -v", gameconv, {"-v", "/dev/stdin"},
         "Opening files...\n" + gameconv + ": cannot read input file: Input/output error\n", "", 1},
        {"gamemap", kGamemap, {"-o", "out", "/dev/stdin"}, "", kGamemap + ": cannot read /dev/stdin: Input/output error\n", 2},
        {"gamemap --scan", kGamemap, {"--scan", "/dev/stdin"}, "", kGamemap + ": cannot read /dev/stdin: Input/output error\n", 2},
        {"gamemap --extract", kGamemap, {"--extract", "out", "/dev/stdin"}, "",
         kGamemap + ": cannot read /dev/stdin: Input/output error\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        std::filesystem::copy_file(kExample, dir.file("game.gam"));
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // A FIFO, so that the pipe has a name by which only its own reads
        // count (-P): the loader of a build linked dynamically reads too.
        ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
        const std::string pipe = std::filesystem::canonical(dir.file("pipe")).string();
        std::string command = "(head -c 3000 game.gam; sleep 0.3; tail -c +3001 game.gam) > pipe & ";
        command += std::string("'") + STRACE_PROGRAM + "' -qq -o trace -e trace=read -P '" + pipe +
                   "' -e inject=read:error=EIO:when=2 " + "-E 'ASAN_OPTIONS=" +
                   (sanitizer ? std::string(sanitizer) + ":" : "") + "detect_leaks=0' '" + c.program + "'";
        for (const std::string& argument : c.arguments) command += " '" + argument + "'";
        command += " < pipe; status=$?; wait; exit $status";
        const RunResult run = run_program("/bin/sh", {"sh", "-c", command}, dir);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_FALSE(dir.exists("out"));
        // The read that failed is the second of the pipe's.
        EXPECT_NE(dir.read("trace").find("= -1 EIO (Input/output error) (INJECTED)"), std::string::npos);
    }
}

}  // namespace
