// Inputs as the system hands them over, and outputs where the system runs
// out, black-box on Linux: a pipe or a terminal read whole into a
// temporary file that goes on every ending; a name that comes to stand for
// another file during a run, which changes nothing the run reads, since
// each input is opened once and read only through that descriptor; an
// extraction onto a disk that fills up, which leaves only whole images.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <cstdio>
#include <algorithm>
#include <set>
#include <thread>

#include "archive_builder.h"
#include "gamemap/gamemap.h"
#include "gamemap/scan_extract.h"
#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"
#include "writer/output_sink.h"

namespace {

using image::Game;
using testing_support::RunResult;
using testing_support::run_gameconv;
using testing_support::run_gamemap;
using testing_support::run_program;
using testing_support::ScratchDir;

// A shell command in the folder, the programs found on the PATH by name.
RunResult sh(const std::string& command, const ScratchDir& dir)
{
    const std::string path = std::filesystem::path(GAMECONV_BINARY).parent_path().string();
    return run_program("/bin/sh", {"sh", "-c", "PATH='" + path + "':\"$PATH\"; " + command}, dir);
}

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The worked example, and a container of count of them, each after a few
// random bytes: each image's offset.
std::string worked_image()
{
    return image::build_image(samples::worked_example());
}

std::string container_of(std::size_t count, std::vector<std::size_t>& offsets, unsigned seed = 1)
{
    const std::string image = worked_image();
    std::string bytes;
    for (std::size_t k = 0; k < count; ++k) {
        bytes += random_bytes(17 + k % 5, seed + static_cast<unsigned>(k));
        offsets.push_back(bytes.size());
        bytes += image;
    }
    return bytes;
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// A small file system of its own (tmpfs) mounted at dir/name for the
// command, in a mount namespace of its own (root, or a user namespace where
// the system allows one): a disk that fills up, with no root tricks on
// the test's own disk. False when the system allows neither.
bool with_small_disk(const ScratchDir& dir, const std::string& name, const std::string& size,
                     const std::string& command, RunResult& result)
{
    ::mkdir(dir.file(name).c_str(), 0755);
    const std::string mount = "mount -t tmpfs -o size=" + size + " none '" + dir.file(name) + "'";
    const RunResult probe = run_program("/usr/bin/unshare", {"unshare", "-rm", "sh", "-c", mount}, dir);
    if (probe.status != 0) return false;
    const std::string path = std::filesystem::path(GAMECONV_BINARY).parent_path().string();
    result = run_program("/usr/bin/unshare",
                         {"unshare", "-rm", "sh", "-c",
                          mount + " && cd '" + dir.path() + "' && PATH='" + path + "':\"$PATH\"; " + command},
                         dir);
    return true;
}

// --- Pipes and terminals ---------------------------------------------------

// cat a.gam | gameconv /dev/stdin a.txt: converted as the file is, to a
// file and to standard output, -v and -s alike; a FIFO that a writer fills
// likewise.
TEST(Inputs, APipeIsConvertedAsTheFileIs)
{
    ScratchDir dir;
    dir.write("a.gam", worked_image());
    for (const std::string flags : {"", "-v ", "-s "}) {
        SCOPED_TRACE(flags);
        const RunResult file = sh("gameconv " + flags + "a.gam file.txt", dir);
        const RunResult piped = sh("cat a.gam | gameconv " + flags + "/dev/stdin piped.txt", dir);
        EXPECT_EQ(piped.status, 0) << piped.out << piped.err;
        EXPECT_EQ(piped.out, file.out);
        EXPECT_EQ(piped.err, "");
        EXPECT_EQ(dir.read("piped.txt"), dir.read("file.txt"));
        if (flags.empty()) {
            EXPECT_EQ(dir.read("piped.txt"), samples::worked_example_text);
        }
        const RunResult to_standard_output = sh("cat a.gam | gameconv " + flags + "/dev/stdin", dir);
        EXPECT_EQ(to_standard_output.out, sh("gameconv " + flags + "a.gam", dir).out);
        EXPECT_EQ(to_standard_output.status, 0);
    }
    // Its writer first: a FIFO is opened without waiting, and with no
    // writer yet reads as empty.
    const RunResult fifo = sh("mkfifo fifo && (cat a.gam > fifo &) && sleep 0.5 && gameconv fifo fifo.txt", dir);
    EXPECT_EQ(fifo.status, 0) << fifo.out;
    EXPECT_EQ(dir.read("fifo.txt"), samples::worked_example_text);
    // A damaged image through a pipe ends as the damaged file does.
    dir.write("cut.gam", worked_image().substr(0, 5650));
    const RunResult cut = sh("cat cut.gam | gameconv /dev/stdin", dir);
    EXPECT_EQ(cut.status, sh("gameconv cut.gam", dir).status);
    EXPECT_EQ(cut.out, sh("gameconv cut.gam", dir).out);
}

// gamemap in every form, --scan and --extract, on a pipe.
TEST(Inputs, GamemapReadsAPipeAsTheFileIs)
{
    ScratchDir dir;
    dir.write("a.gam", worked_image());
    for (const std::string form : {"", "-j ", "-r ", "-rj ", "-s ", "-sj ", "--at 0 "}) {
        SCOPED_TRACE(form);
        // Standard input a file: the same name, and nothing read whole.
        const RunResult file = sh("gamemap " + form + "/dev/stdin < a.gam", dir);
        const RunResult piped = sh("cat a.gam | gamemap " + form + "/dev/stdin", dir);
        EXPECT_EQ(piped.status, 0) << piped.err;
        const std::string& expected = file.out;
        EXPECT_EQ(piped.out, expected);
        EXPECT_EQ(piped.err, "");
    }
    std::vector<std::size_t> offsets;
    dir.write("disk.img", container_of(3, offsets));
    const RunResult scan = sh("cat disk.img | gamemap --scan /dev/stdin", dir);
    EXPECT_EQ(scan.out, sh("gamemap --scan disk.img", dir).out);
    EXPECT_EQ(scan.status, 0);
    const RunResult extract = sh("cat disk.img | gamemap --extract out /dev/stdin", dir);
    EXPECT_EQ(extract.status, 0) << extract.err;
    for (std::size_t offset : offsets)
        EXPECT_EQ(dir.read("out/stdin@" + std::to_string(offset) + ".gam"), worked_image());
}

// The temporary file has no name anyone could see, while the run reads
// and after it, however it ends: whole, refused, or killed.
TEST(Inputs, TheTemporaryFileGoesOnEveryEnding)
{
    ScratchDir dir;
    dir.write("a.gam", worked_image());
    dir.write("noise", random_bytes(70000, 3));
    ASSERT_EQ(::mkdir(dir.file("tmp").c_str(), 0755), 0);
    const std::string tmp = "TMPDIR='" + dir.file("tmp") + "' ";
    EXPECT_EQ(sh("cat a.gam | " + tmp + "gameconv /dev/stdin out.txt", dir).status, 0);
    EXPECT_EQ(sh("cat noise | " + tmp + "gameconv /dev/stdin out.txt", dir).status, 1);
    EXPECT_EQ(sh("cat noise | " + tmp + "gamemap -r /dev/stdin", dir).status, 1);
    EXPECT_EQ(names_in(dir.file("tmp")), std::set<std::string>{});
    // Killed while it waits for the rest of a pipe: nothing there while it
    // ran, nothing after.
    const RunResult killed = sh("mkfifo p; (cat a.gam; exec sleep 30) > p & w=$!; sleep 0.3; " + tmp +
                                    "gameconv p out.txt & g=$!; sleep 0.5; ls tmp; kill -9 $g; wait $g; echo $?; kill $w",
                                dir);
    EXPECT_EQ(killed.out, "137\n");
    EXPECT_EQ(names_in(dir.file("tmp")), std::set<std::string>{});
}

// The temporary file is as large as the free space lets it be: past it the
// system's reason, status 1 (gameconv) or 2 (gamemap), no output made and
// nothing left behind.
TEST(Inputs, ATemporaryFileThatFillsTheDisk)
{
    ScratchDir dir;
    dir.write("big", random_bytes(300000, 4));
    RunResult run;
    if (!with_small_disk(dir, "small", "64k",
                         "cat big | TMPDIR=small gameconv /dev/stdin out.txt; echo $?; "
                         "cat big | TMPDIR=small gamemap /dev/stdin; echo $?; ls small",
                         run))
        GTEST_SKIP() << "no mount namespace here for a small disk of the test's own";
    EXPECT_EQ(run.out, "gameconv: cannot hold input file in a temporary file: No space left on device\n1\n2\n");
    EXPECT_EQ(run.err, "gamemap: cannot read /dev/stdin into a temporary file: No space left on device\n");
    EXPECT_FALSE(dir.exists("out.txt"));
}

// A member of an archive that the free space of the temporary folder cannot
// hold is named and not read, status 2, and nothing is left: by its
// header's size before a byte is inflated, or, where the header gives none,
// once it passes the free space. The scan, which holds no member whole,
// reads them all.
TEST(Inputs, AnArchiveMemberLargerThanTheTemporaryFolder)
{
    ScratchDir dir;
    ZipMember described{"described", random_bytes(300000, 5)};
    described.descriptor = true;
    dir.write("a.zip", make_zip({{"big", random_bytes(300000, 6)}, described, {"small.gam", worked_image()}}));
    RunResult run;
    if (!with_small_disk(dir, "small", "64k",
                         "TMPDIR=small gamemap -s a.zip; echo $?; ls small; "
                         "TMPDIR=small gamemap --scan a.zip >/dev/null; echo $?",
                         run))
        GTEST_SKIP() << "no mount namespace here for a small disk of the test's own";
    EXPECT_EQ(run.err,
              "gamemap: a.zip: big: it takes more than 65536 bytes inflated, more than the free space of the "
              "temporary folder or 8589934592 bytes; not read\n"
              "gamemap: a.zip: described: it takes more than 65536 bytes inflated, more than the free space of the "
              "temporary folder or 8589934592 bytes; not read\n");
    EXPECT_NE(run.out.find("a.zip: small.gam"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 whole"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n2\n1\n"), std::string::npos) << run.out;
}

// --- Names that change during a run ----------------------------------------

// A link that turns between the image and /dev/zero while gamemap starts,
// again and again: each run maps the image, or finds a device that is no
// regular file, and none reads the device for ever.
TEST(Inputs, ANameSwappedForADeviceNeverHangs)
{
    ScratchDir dir;
    dir.write("a.gam", worked_image());
    ASSERT_EQ(::symlink("a.gam", dir.file("x").c_str()), 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const std::string to_game = dir.file("x.game"), to_zero = dir.file("x.zero"), x = dir.file("x");
        for (bool zero = false; !done; zero = !zero) {
            const std::string& link = zero ? to_zero : to_game;
            ::unlink(link.c_str());
            if (::symlink(zero ? "/dev/zero" : "a.gam", link.c_str()) == 0) ::rename(link.c_str(), x.c_str());
        }
    });
    const RunResult map = run_gamemap({"gamemap", "a.gam"}, dir);
    int mapped = 0, devices = 0, others = 0;
    for (int k = 0; k < 150; ++k) {
        const RunResult run = sh("timeout 10 gamemap x", dir);
        if (run.status == 0 && run.out == "file        x" + map.out.substr(map.out.find(',')))
            ++mapped;
        else if (run.status == 2 && run.err == "gamemap: x: not a regular file\n")
            ++devices;
        else
            ++others;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(others, 0) << mapped << " mapped, " << devices << " devices";
    EXPECT_EQ(mapped + devices, 150);
}

// A link that turns between two games while gameconv starts: each run
// converts one of them whole, never the one's header with the other's
// tables.
TEST(Inputs, ANameSwappedBetweenTwoGamesConvertsOneOfThem)
{
    ScratchDir dir;
    Game other = samples::worked_example();
    other.messages[1] = "The gong booms";
    other.rooms[1].text = "A long hall";
    dir.write("a.gam", worked_image());
    dir.write("b.gam", image::build_image(other));
    const std::string a = run_gameconv({"gameconv", "a.gam"}, dir).out, b = run_gameconv({"gameconv", "b.gam"}, dir).out;
    ASSERT_EQ(::symlink("a.gam", dir.file("x").c_str()), 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const std::string to_a = dir.file("x.a"), to_b = dir.file("x.b"), x = dir.file("x");
        for (bool first = false; !done; first = !first) {
            const std::string& link = first ? to_a : to_b;
            ::unlink(link.c_str());
            if (::symlink(first ? "a.gam" : "b.gam", link.c_str()) == 0) ::rename(link.c_str(), x.c_str());
        }
    });
    int mixed = 0;
    for (int k = 0; k < 300; ++k) {
        const RunResult run = run_gameconv({"gameconv", "x"}, dir);
        if (run.status != 0 || (run.out != a && run.out != b)) {
            ++mixed;
            ADD_FAILURE() << run.status << "\n" << run.out << "\n" << run.err;
        }
    }
    done = true;
    swapper.join();
    EXPECT_EQ(mixed, 0);
}

// gamemap --extract with standard output a pipe that the test does not
// read until the program waits on it: by then it has written some of the
// images, and the name of the file it scans is made to stand for another
// file (one renamed over it), or for none (the file moved away). The
// images written after it are the bytes scanned all the same.
void extract_while_the_name_changes(const std::string& change)
{
    ScratchDir dir;
    std::vector<std::size_t> offsets;
    // Enough "wrote" lines to fill the pipe and the program's buffer twice.
    const std::string disk = container_of(2400, offsets);
    dir.write("disk.img", disk);
    dir.write("other.img", random_bytes(1000, 9));
    std::filesystem::create_directory(dir.file("out"));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::close(ends[1]);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::execl(GAMEMAP_BINARY, "gamemap", "--extract", "out", "disk.img", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    // Waits until the program has stopped writing images: it waits on the
    // pipe.
    std::size_t written = 0;
    for (int stable = 0; stable < 10;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const std::size_t now = names_in(dir.file("out")).size();
        stable = now == written && now > 0 ? stable + 1 : 0;
        written = now;
    }
    ASSERT_LT(written, offsets.size());
    if (change == "replaced")
        ASSERT_EQ(::rename(dir.file("other.img").c_str(), dir.file("disk.img").c_str()), 0);
    else
        ASSERT_EQ(::rename(dir.file("disk.img").c_str(), dir.file("moved.img").c_str()), 0);
    std::string out;
    char block[65536];
    for (ssize_t got; (got = ::read(ends[0], block, sizeof block)) > 0;) out.append(block, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::size_t whole = 0;
    for (std::size_t offset : offsets) {
        const std::string name = "out/disk@" + std::to_string(offset) + ".gam";
        if (dir.exists(name) && dir.read(name) == worked_image()) ++whole;
    }
    EXPECT_EQ(whole, offsets.size()) << written << " written before the name changed";
    EXPECT_EQ(names_in(dir.file("out")).size(), offsets.size());
    EXPECT_NE(out.find("wrote out/disk@" + std::to_string(offsets.back()) + ".gam: engine 0 (Velmoran), " +
                       std::to_string(worked_image().size()) + " bytes"),
              std::string::npos);
}

TEST(Extract, AFileRenamedOverTheInputChangesNothingTakenOut)
{
    extract_while_the_name_changes("replaced");
}

TEST(Extract, AnInputMovedAwayChangesNothingTakenOut)
{
    extract_while_the_name_changes("moved");
}

// Where the system makes no file of no name (strace makes the folder's
// O_TMPFILE fail as a file system without it does), an extraction writes
// a file of a name of its own and gives it its name only once whole: a
// file given that name meanwhile (here while the copy's read waits, strace
// delaying it) is never replaced, and nothing else is left in the folder.
TEST(Extract, TheNamedFallbackNeverReplacesAFileMadeMeanwhile)
{
    // The first open of "out" is the nameless file's; the reads are those
    // of c.bin, the last of them the copy's.
    const auto traced = [](const ScratchDir& dir, const std::string& delay) {
        RunResult run = run_program(
            STRACE_PROGRAM,
            {"strace", "-f", "-qq", "-o", dir.file("trace"), "-P", "out", "-P", "c.bin", "-e", "trace=openat,pread64",
             "-e", "inject=openat:error=EOPNOTSUPP:when=2", "-e", "inject=pread64:delay_enter=" + delay, "-E",
             "ASAN_OPTIONS=detect_leaks=0", GAMEMAP_BINARY, "--extract", "out", "c.bin"},
            dir);
        // strace's own notes of the paths it follows.
        for (const char* path : {"out", "c.bin"}) {
            const std::string note = std::string("strace: Requested path \"") + path + "\" resolved into \"" +
                                     dir.file(path) + "\"\n";
            const std::size_t at = run.err.find(note);
            if (at != std::string::npos) run.err.erase(at, note.size());
        }
        return run;
    };
    const struct {
        const char* shows;
        bool made_meanwhile;
        std::string err;
        int status;
    } cases[] = {
        {"nothing of that name: the image under it", false, "", 0},
        {"a file of that name made meanwhile", true,
         std::string(GAMEMAP_BINARY) + ": out/c@3.gam exists; not writing over it\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("c.bin", random_bytes(3, 6) + worked_image());
        std::filesystem::create_directory(dir.file("out"));
        RunResult run = traced(dir, "1");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string trace = dir.read("trace");
        // The fallback was taken.
        ASSERT_NE(trace.find("O_TMPFILE, 0666) = -1 EOPNOTSUPP"), std::string::npos) << trace;
        std::size_t reads = 0;
        for (std::size_t at = trace.find("pread64("); at != std::string::npos; at = trace.find("pread64(", at + 1))
            ++reads;
        std::filesystem::remove_all(dir.file("out"));
        std::filesystem::create_directory(dir.file("out"));

        std::atomic<bool> done{false};
        std::thread extraction([&] {
            run = traced(dir, std::string(c.made_meanwhile ? "3000000" : "1") + ":when=" + std::to_string(reads));
            done = true;
        });
        if (c.made_meanwhile) {
            // The file of a name of its own is there once the name was found
            // free, before the copy: the name is taken then.
            std::set<std::string> names;
            while (!done && (names.empty() || names.begin()->rfind(".gamemap-", 0) != 0)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                names = names_in(dir.file("out"));
            }
            dir.write("out/c@3.gam", "mine");
        }
        extraction.join();
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(dir.read("out/c@3.gam"), c.made_meanwhile ? "mine" : worked_image());
        EXPECT_EQ(names_in(dir.file("out")), std::set<std::string>{"c@3.gam"});
    }
}

// --- A disk that fills up --------------------------------------------------

// Twenty images onto a disk that holds a few of them: the images written
// are whole, the first that does not fit is named with the system's
// reason and ends the run (status 2, the next file not scanned), and no
// other file is left, neither cut nor empty nor temporary. A folder that
// is not there is made, with the folders above it.
TEST(Extract, AFullDiskLeavesOnlyWholeImages)
{
    ScratchDir dir;
    std::vector<std::size_t> offsets;
    dir.write("disk.img", container_of(20, offsets));
    std::vector<std::size_t> more;
    dir.write("second.img", container_of(3, more, 50));
    dir.write("whole.gam", worked_image());
    RunResult run;
    // The small disk goes with its namespace: what it holds is told there.
    if (!with_small_disk(dir, "small", "32k",
                         "gamemap --extract small/a/b disk.img second.img; echo \"status $?\"; "
                         "for f in $(LC_ALL=C ls -A small/a/b); do cmp -s small/a/b/$f whole.gam && echo \"$f whole\" || "
                         "echo \"$f not whole\"; done",
                         run))
        GTEST_SKIP() << "no mount namespace here for a small disk of the test's own";
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t wrote = 0;
    while (wrote < lines.size() && lines[wrote].rfind("wrote ", 0) == 0) ++wrote;
    ASSERT_GE(wrote, 1u) << run.out << run.err;
    ASSERT_LT(wrote, 20u) << run.out;
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < wrote; ++k)
        expected.push_back("wrote small/a/b/disk@" + std::to_string(offsets[k]) + ".gam: engine 0 (Velmoran), " +
                           std::to_string(worked_image().size()) + " bytes from " + std::to_string(offsets[k]) +
                           " (0x" + [](std::size_t v) { char t[20]; std::snprintf(t, sizeof t, "%zX", v); return std::string(t); }(offsets[k]) +
                           ") of disk.img");
    expected.push_back("status 2");
    std::vector<std::string> held;
    for (std::size_t k = 0; k < wrote; ++k) held.push_back("disk@" + std::to_string(offsets[k]) + ".gam whole");
    std::sort(held.begin(), held.end());
    expected.insert(expected.end(), held.begin(), held.end());
    EXPECT_EQ(lines, expected) << run.out;
    EXPECT_EQ(run.err, "gamemap: cannot write small/a/b/disk@" + std::to_string(offsets[wrote]) +
                           ".gam: No space left on device\n");
}

// --- Names ---------------------------------------------------------------

// On POSIX a backslash is a letter of a name like any other, not a folder
// separator: the stem of back\slash.bin is back\slash (shown escaped, as
// every name in gamemap's lines).
TEST(Extract, ABackslashIsPartOfAName)
{
    EXPECT_EQ(file_stem("back\\slash.bin"), "back\\slash");
    EXPECT_EQ(file_stem("dir/back\\slash.bin"), "back\\slash");
    EXPECT_EQ(file_stem("dir/.hidden"), ".hidden");
    EXPECT_EQ(file_stem("a.b/c"), "c");
    ScratchDir dir;
    dir.write("back\\slash.bin", random_bytes(3, 6) + worked_image());
    const RunResult run = run_gamemap({"gamemap", "--extract", "out", "back\\slash.bin"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("out/back\\slash@3.gam"), worked_image());
    EXPECT_EQ(run.out.rfind("wrote out/back\\\\slash@3.gam: engine 0 (Velmoran), ", 0), 0u) << run.out;
}

// gamemap -o IMAGE ... IMAGE with standard output a pipe (every other row
// runs it into a file): refused before anything is mapped, the image as it
// was, whatever image comes first.
TEST(Inputs, AnOutputThatIsAnImageWithStandardOutputAPipe)
{
    ScratchDir dir;
    dir.write("game", worked_image());
    dir.write("other", worked_image());
    for (const std::string images : {"game", "other game", "other ./game"}) {
        SCOPED_TRACE(images);
        const RunResult run = sh("(gamemap -o game " + images + "; echo $? > status) | cat", dir);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "gamemap: game is the image itself; not writing over it\n");
        EXPECT_EQ(dir.read("status"), "2\n");
        EXPECT_EQ(dir.read("game"), worked_image());
    }
}

// --- Standard output that fails ---------------------------------------------

// A file of markers every 64 bytes: a listing of a million candidates.
std::string markers_every_64_bytes(std::size_t size)
{
    std::string bytes = random_bytes(size, 11);
    for (std::size_t at = 0; at + 4 <= size; at += 64) bytes.replace(at, 4, "NORT");
    return bytes;
}

class FailingConsumer : public BlockConsumer {
public:
    bool consume(const char*, std::size_t) override { return false; }
};

// gamemap --scan --all FILE > /dev/full: the scan ends at the first write
// that fails, rather than listing the rest of the file into the void: the
// sink is handed the buffer that failed and the final flush, no more; the
// message and the status are those of any output that fails.
TEST(Scan, AFailingStandardOutputEndsTheScan)
{
    ScratchDir dir;
    dir.write("markers.bin", markers_every_64_bytes(16 << 20));
    FailingConsumer full;
    OutputSink standard_output(full);
    std::string errors;
    OutputSink standard_error(errors);
    std::string path = dir.file("markers.bin");
    std::vector<std::string> words = {"gamemap", "--scan", "--all", path};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(run_gamemap(4, argv.data(), standard_output, standard_error), 2);
    EXPECT_EQ(errors, "gamemap: cannot write standard output\n");
    EXPECT_LE(standard_output.blocks(), 2u);

    // The program itself says so as any output that fails.
    const RunResult stopped = run_gamemap({"gamemap", "--scan", "--all", "markers.bin"}, dir, "/dev/full");
    EXPECT_EQ(stopped.status, 2);
    EXPECT_EQ(stopped.err, "gamemap: cannot write standard output\n");
}

}  // namespace
