// gameconv_bench GAMECONV GAMEMAP [--quick] [--scan-only] [--work DIR] [--gamebuild GAMEBUILD]
//
// Measures gameconv against standard tools on the same bytes, in one run:
//   - a large engine-0 and a large engine-2 image whose texts hold at least
//     256 MiB, converted to a file and to a null device, beside `tr '"' '`'` and
//     `cat` over a file that holds the image's text bytes, and the table map
//     of the same image (gamemap) beside its conversion;
//   - gameconv's peak resident memory for a 1 MiB and for the large image;
//   - gamemap over the large engine-0 image's database text: its summary
//     beside `wc -l` of the text, its room graph beside the image's;
//   - gamebuild building that text again on the image as base, beside
//     gameconv converting the image, time and peak memory, the image it
//     builds held against the image;
//   - a batch of 2,000 small images of about 20 KB, converted one by one,
//     beside `cat` of the same files, and the system calls of one of each;
//   - a collection of 10,000 small images summed up by one `gamemap
//     --summary`, beside one `cat` over the same files and 10,000 single
//     gamemap runs, and the summary's peak memory beside that of a run over
//     a hundredth of them.
//   - the room forms' peak memory (`gamemap -r`, `-rj`) on a 100 MiB database
//     text of millions of items, on one whose single room text is 100 MiB
//     and on an image with such a room text, beside that of `cat` over the
//     same file;
//   - the map (`gamemap -m`, `-mj`) of a maze of 255 rooms whose exits lead
//     anywhere, and of a database text of 1,000,001 rooms, most of them
//     apart, time and peak memory beside the room JSON (`-rj`) of the same;
//   - `gamemap --scan` over 1 GiB of random bytes that holds 100 planted
//     images and 10,000 decoy markers, beside `cat FILE` to a null device and
//     `grep -c NORT FILE` on the same file, and its peak memory beside that
//     of a scan of a 50 KB file; and its peak memory on 32 and on 128 MiB of
//     nothing but markers (8 and 32 with --quick), beside cat's;
//   - `gamemap --scan` of a zip of 256 disks of 1 MiB, a game in each,
//     beside `unzip -p ZIP` to the null device, its members side by side and one
//     after another; of a .gz of one disk of 128 MiB beside zcat; and its
//     peak memory on zips of 64 and 256 disks (16 and 32 with --quick).
// Wall times are medians of several runs. It judges nothing: it prints.
// --quick makes small images, so that CI can keep the benchmark working;
// --scan-only measures the scan alone, --rooms-only the room forms and the
// map alone. Output to be thrown away goes to a null device that it makes in
// its work folder (which needs root), never the machine's own: a program
// measured is a build that may be faulty.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "devices.h"
#include "image_builder.h"

namespace {

// The null device in the work folder, where every program measured (and
// every tool it is measured beside) sends what is thrown away.
std::string g_null;

struct Sample {
    double seconds = 0;
    long peak_kb = 0;
};

// Runs argv (found on PATH) with standard input from in_path (when given)
// and standard output to out_path.
Sample run_once(const std::vector<std::string>& argv, const std::string& in_path,
                const std::string& out_path, int expected_status = 0)
{
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (!in_path.empty()) {
            int in = ::open(in_path.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0) ::_exit(126);
        }
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(126);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Sample sample;
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.peak_kb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
        std::fprintf(stderr, "bench: %s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Sample median_run(int runs, const std::vector<std::string>& argv, const std::string& in_path,
                  const std::string& out_path, int expected_status = 0)
{
    std::vector<double> times;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
        Sample s = run_once(argv, in_path, out_path, expected_status);
        times.push_back(s.seconds);
        peak = std::max(peak, s.peak_kb);
    }
    return Sample{median(times), peak};
}

// The same, with the output file removed before each run: a program that
// writes a new file beside the old and renames it over would otherwise be
// timed with the old file's pages still held until its rename.
Sample median_fresh_run(int runs, const std::vector<std::string>& argv, const std::string& output)
{
    std::vector<double> times;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
        std::filesystem::remove(output);
        Sample s = run_once(argv, "", g_null);
        times.push_back(s.seconds);
        peak = std::max(peak, s.peak_kb);
    }
    return Sample{median(times), peak};
}

// Texts of printable letters with a double quote every 97 bytes and a
// newline every 301, varied from text to text.
std::string text_of(std::size_t length, unsigned seed)
{
    std::string text(length, ' ');
    unsigned state = seed * 2654435761u + 1;
    for (std::size_t k = 0; k < length; ++k) {
        state = state * 1103515245u + 12345u;
        text[k] = "abcdefghijklmnopqrstuvwxyz ,.!"[(state >> 16) % 30];
    }
    for (std::size_t k = seed % 97; k < length; k += 97) text[k] = '"';
    for (std::size_t k = seed % 301; k < length; k += 301) text[k] = '\n';
    return text;
}

struct Made {
    image::Game game;
    std::string text_bytes;  // every text of the image, one after another
};

// A game of the engine with `count` rooms, messages and items, each text
// `length` bytes long.
Made make_game(int engine, int count, std::size_t length)
{
    Made made;
    image::Game& game = made.game;
    game.engine = engine;
    game.word_length = 4;
    if (engine == 2)
        game.packed = {{298, 0x43, {5, 16, 256, 150, 1}}, {9, 0x21, {10, 15}}};
    else
        game.actions = {{150, 4, 0, 0, 0, 0, 300, 0}, {153, 1044, 0, 0, 0, 0, 8850, 0},
                        {0, 0, 0, 0, 0, 0, 0, 0}};
    game.words = {{"AUTO", "ANY"}, {"GO", "NORTH"}, {"GET", "LAMP"}};
    unsigned seed = 0;
    for (int n = 0; n < count; ++n) {
        game.rooms.push_back({{1, 2, 3, 4, 5, 6}, text_of(length, ++seed)});
        made.text_bytes += game.rooms.back().text;
    }
    for (int n = 0; n < count; ++n) {
        game.messages.push_back(text_of(length, ++seed));
        made.text_bytes += game.messages.back();
    }
    for (int n = 0; n < count; ++n) {
        game.items.push_back({text_of(length, ++seed), n % 256});
        made.text_bytes += game.items.back().text;
    }
    return made;
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Reads a file once so that every tool meets it in the page cache.
void warm(const std::string& path)
{
    run_once({"cat", path}, "", g_null);
}

// Reads many files once, with cat's own argument vector.
void warm_all(const std::vector<std::string>& cat)
{
    run_once(cat, "", g_null);
}

// Makes every image of the benchmark in a child process, so that this one
// stays small: a forked child starts with its parent's resident memory,
// which would count in every peak measured and slow every fork.
template <typename Make>
void in_child(Make make)
{
    pid_t child = ::fork();
    if (child == 0) {
        make();
        std::fflush(nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: making the images failed\n");
        std::exit(1);
    }
}

std::string strace_summary(const std::vector<std::string>& argv, const std::string& work)
{
    const std::string report = work + "/strace.txt";
    std::vector<std::string> traced = {"strace", "-c", "-o", report};
    traced.insert(traced.end(), argv.begin(), argv.end());
    if (::system(("command -v strace >'" + g_null + "' 2>&1").c_str()) != 0) return "  (strace is not installed)\n";
    run_once(traced, "", g_null);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Random bytes, fast: xorshift64*, eight bytes a step.
class RandomBytes {
public:
    explicit RandomBytes(std::uint64_t seed) : state_(seed | 1) {}
    std::uint64_t next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    void fill(std::string& bytes)
    {
        for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
            const std::uint64_t value = next();
            std::memcpy(&bytes[k], &value, 8);
        }
    }

private:
    std::uint64_t state_;
};

// A container of `size` random bytes with `images` small game images planted
// at random offsets and `decoys` markers ("NORT" and "SAVE") between them,
// written a MiB at a time. Returns how many images it planted.
int make_container(const std::string& path, std::uint64_t size, int images, int decoys)
{
    RandomBytes random(20261224);
    std::vector<std::string> planted;
    for (int k = 0; k < images; ++k) planted.push_back(image::build_image(make_game(k % 4, 8, 200 + k % 50).game));
    // What goes where: plants at even spacing, shifted at random; decoys
    // anywhere outside them.
    std::vector<std::pair<std::uint64_t, std::string>> pieces;
    const std::uint64_t spacing = size / static_cast<std::uint64_t>(images + 1);
    for (int k = 0; k < images; ++k)
        pieces.push_back({spacing * static_cast<std::uint64_t>(k) + random.next() % (spacing / 2), planted[static_cast<std::size_t>(k)]});
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::pair<std::uint64_t, std::string>> all = pieces;
    for (int k = 0; k < decoys; ++k) {
        const std::uint64_t at = random.next() % (size - 4);
        const auto after = std::upper_bound(pieces.begin(), pieces.end(), std::make_pair(at, std::string()));
        const bool clear = (after == pieces.end() || at + 4 <= after->first) &&
                           (after == pieces.begin() || std::prev(after)->first + std::prev(after)->second.size() <= at);
        if (clear) all.push_back({at, k % 2 ? "SAVE" : "NORT"});
    }
    std::sort(all.begin(), all.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
    std::uint64_t written = 0;
    std::size_t next = 0;
    while (written < size) {
        random.fill(block);
        const std::uint64_t end = std::min<std::uint64_t>(written + block.size(), size);
        std::string chunk = block.substr(0, static_cast<std::size_t>(end - written));
        // Pieces that begin in this chunk; a plant may reach into the next.
        std::string spill;
        for (; next < all.size() && all[next].first < end; ++next) {
            const std::size_t at = static_cast<std::size_t>(all[next].first - written);
            const std::string& bytes = all[next].second;
            const std::size_t here = std::min(bytes.size(), chunk.size() - at);
            chunk.replace(at, here, bytes, 0, here);
            spill = bytes.substr(here);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written = end;
        if (!spill.empty() && written < size) {
            const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(spill.size(), size - written));
            out.write(spill.data(), static_cast<std::streamsize>(part));
            written += part;
        }
    }
    if (!out) {
        std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return images;
}

// The count line of a scan: how many game images it found.
long images_found(const std::string& scan_output)
{
    std::ifstream in(scan_output);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return std::strtol(last.c_str(), nullptr, 10);
}

// The scan's memory where every four bytes are a marker, each giving a
// start for every engine: its peak on a small and a large such file, beside
// cat's on the same files, and large over small. A scan holds the same
// whatever the file's size, so the ratio stays near 1.
void bench_scan_of_markers(const std::string& gamemap, const std::string& work, bool quick)
{
    const std::uint64_t sizes[] = {quick ? (8ull << 20) : (32ull << 20), quick ? (32ull << 20) : (128ull << 20)};
    Sample scans[2], cats[2];
    for (int k = 0; k < 2; ++k) {
        const std::string markers = work + "/markers.bin";
        std::fflush(stdout);
        in_child([&] {
            std::ofstream out(markers, std::ios::binary);
            const std::string block = [] {
                std::string b;
                for (int n = 0; n < 16384; ++n) b += "NORT";
                return b;
            }();
            for (std::uint64_t written = 0; written < sizes[k]; written += block.size()) out << block;
        });
        warm(markers);
        // No game among them: status 1.
        scans[k] = run_once({gamemap, "--scan", markers}, "", g_null, 1);
        cats[k] = run_once({"cat", markers}, "", g_null);
        std::filesystem::remove(markers);
    }
    std::printf("\nscan of files of nothing but markers (\"NORT\" over and over), peak resident memory:\n");
    for (int k = 0; k < 2; ++k)
        std::printf("  %.0f MiB: gamemap --scan %ld KiB in %.1fs, cat %ld KiB\n",
                    static_cast<double>(sizes[k]) / 1048576.0, scans[k].peak_kb, scans[k].seconds, cats[k].peak_kb);
    std::printf("  %.0f MiB over %.0f MiB: %.2fx\n", static_cast<double>(sizes[1]) / 1048576.0,
                static_cast<double>(sizes[0]) / 1048576.0,
                static_cast<double>(scans[1].peak_kb) / static_cast<double>(scans[0].peak_kb));
}

// The scan: images inside a large file of random bytes, against the tools
// that read the same file once.
void bench_scan(const std::string& gamemap, const std::string& work, bool quick, int runs)
{
    const std::string container = work + "/container.bin";
    const std::string small_file = work + "/small-container.bin";
    const std::uint64_t size = quick ? (64ull << 20) : (1ull << 30);
    const int images = quick ? 10 : 100, decoys = quick ? 1000 : 10000;
    std::fflush(stdout);  // the child would write what this one holds again
    in_child([&] {
        make_container(container, size, images, decoys);
        make_container(small_file, 50000, 2, 5);
    });
    warm(container);
    const std::string listing = work + "/scan.txt";
    Sample scan = median_run(runs, {gamemap, "--scan", container}, "", listing);
    Sample cat = median_run(runs, {"cat", container}, "", g_null);
    // Not to a null device, where grep may stop at the first match.
    Sample grep = median_run(runs, {"grep", "-c", "NORT", container}, "", work + "/grep.txt");
    Sample small_scan = median_run(runs, {gamemap, "--scan", small_file}, "", g_null);
    std::printf("\nscan of %.0f MiB of random bytes with %d planted images and %d decoy markers:\n",
                static_cast<double>(std::filesystem::file_size(container)) / 1048576.0, images, decoys);
    std::printf("  gamemap --scan %.3fs (found %ld images), cat %.3fs, grep -c NORT %.3fs\n", scan.seconds,
                images_found(listing), cat.seconds, grep.seconds);
    std::printf("  scan/cat %.2fx, scan/grep %.2fx, %.0f MB/s\n", scan.seconds / cat.seconds,
                scan.seconds / grep.seconds, static_cast<double>(size) / 1e6 / scan.seconds);
    std::printf("  peak resident memory: %ld KiB for the %.0f MiB file, %ld KiB for a 50 KB one\n", scan.peak_kb,
                static_cast<double>(size) / 1048576.0, small_scan.peak_kb);
    std::filesystem::remove(container);
    std::filesystem::remove(small_file);
    std::filesystem::remove(listing);
    std::filesystem::remove(work + "/grep.txt");
    bench_scan_of_markers(gamemap, work, quick);
}

// The game images a scan of several members found: the sum of their count
// lines.
long images_in_members(const std::string& scan_output)
{
    std::ifstream in(scan_output);
    std::string line;
    long found = 0;
    while (std::getline(in, line))
        if (line.find(" game image") != std::string::npos && line.find("markers without a game") != std::string::npos)
            found += std::strtol(line.c_str(), nullptr, 10);
    return found;
}

// A disk of `size` bytes of words (as compressible as a disk of text and
// code is) with one game image planted at a place of its own.
void write_disk(const std::string& path, std::size_t size, int k)
{
    RandomBytes random(7919u * static_cast<unsigned>(k + 1));
    std::string bytes(size, ' ');
    for (std::size_t at = 0; at < size; ++at) {
        const std::uint64_t r = random.next();
        bytes[at] = r % 6 == 0 ? ' ' : static_cast<char>('a' + (r >> 8) % 20);
    }
    const std::string image = image::build_image(make_game(k % 4, 8, 200 + k % 50).game);
    bytes.replace(static_cast<std::size_t>(4096 + 131 * k) % (size - image.size()), image.size(), image);
    write_file(path, bytes);
}

// A zip of `disks` disks of 1 MiB each (by Debian's zip), made in a folder of
// its own that is then removed.
void make_disk_zip(const std::string& zip, const std::string& work, int disks)
{
    const std::string folder = work + "/disks";
    std::filesystem::create_directories(folder);
    for (int k = 0; k < disks; ++k) write_disk(folder + "/disk" + std::to_string(k) + ".dsk", 1 << 20, k);
    std::filesystem::remove(zip);
    const std::string command = "cd '" + work + "' && zip -q -r -D '" + zip + "' disks";
    if (::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench: cannot make %s\n", zip.c_str());
        std::exit(1);
    }
    std::filesystem::remove_all(folder);
}

// The scan of archives: a zip of 256 MiB of disks, each with a game, beside
// `unzip -p` of it, its members side by side and one after another
// (GAMEMAP_MEMBERS=1); a .gz of one disk beside zcat; and the scan's peak
// memory on zips of two sizes.
void bench_archive_scan(const std::string& gamemap, const std::string& work, bool quick, int runs)
{
    if (::system(("command -v zip >'" + g_null + "' 2>&1 && command -v unzip >'" + g_null + "' 2>&1").c_str()) != 0) {
        std::printf("\nscan of archives: zip or unzip is not installed\n");
        return;
    }
    const int disks = quick ? 32 : 256;
    const int small_disks = quick ? 16 : 64;
    const std::string zip = work + "/disks.zip", small_zip = work + "/disks-small.zip";
    const std::string gz = work + "/disk.dsk.gz", listing = work + "/archive-scan.txt";
    std::fflush(stdout);
    in_child([&] {
        make_disk_zip(small_zip, work, small_disks);
        make_disk_zip(zip, work, disks);
        const std::string disk = work + "/disk.dsk";
        write_disk(disk, quick ? (8u << 20) : (128u << 20), 1);
        const std::string command = "gzip -f '" + disk + "'";
        if (::system(command.c_str()) != 0) std::exit(1);
    });
    warm(zip);
    warm(gz);
    Sample unzip = median_run(runs, {"unzip", "-p", zip}, "", g_null);
    Sample side = median_run(runs, {gamemap, "--scan", zip}, "", listing);
    const long found = images_in_members(listing);
    ::setenv("GAMEMAP_MEMBERS", "1", 1);
    Sample one = median_run(runs, {gamemap, "--scan", zip}, "", listing);
    ::unsetenv("GAMEMAP_MEMBERS");
    Sample small = median_run(runs, {gamemap, "--scan", small_zip}, "", listing);
    Sample zcat = median_run(runs, {"zcat", gz}, "", g_null);
    Sample gz_scan = median_run(runs, {gamemap, "--scan", gz}, "", listing);
    std::printf("\nscan of a zip of %d disks of 1 MiB (%.0f MiB deflated), a game in each:\n", disks,
                static_cast<double>(std::filesystem::file_size(zip)) / 1048576.0);
    std::printf("  gamemap --scan %.3fs (members side by side), %.3fs (one after another), unzip -p %.3fs\n",
                side.seconds, one.seconds, unzip.seconds);
    std::printf("  scan/unzip %.2fx side by side, %.2fx one after another (%ld images found)\n",
                side.seconds / unzip.seconds, one.seconds / unzip.seconds, found);
    std::printf("  peak resident memory: %ld KiB for %d disks, %ld KiB for %d (%.2fx)\n", side.peak_kb, disks,
                small.peak_kb, small_disks, static_cast<double>(side.peak_kb) / static_cast<double>(small.peak_kb));
    std::printf("scan of a .gz of one disk of %d MiB: gamemap --scan %.3fs, zcat %.3fs, scan/zcat %.2fx, "
                "peak %ld KiB\n",
                quick ? 8 : 128, gz_scan.seconds, zcat.seconds, gz_scan.seconds / zcat.seconds, gz_scan.peak_kb);
    for (const std::string& file : {zip, small_zip, gz, listing}) std::filesystem::remove(file);
}

// A database text of one room and then `items` empty items, or of one room
// whose text is `room_text` bytes; a count of 2^31 - 1 items in its header.
void write_room_text(const std::string& path, std::int64_t items, std::size_t room_text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << " 0 \n " << (items > 0 ? "2147483647" : "0") << " \n 0 \n 0 \n 1 \n 4 \n 1 \n 0 \n 3 \n 20 \n 0 \n 0 \n \n";
    for (int k = 0; k < 8; ++k) out << " 0 \n";
    out << "\n\"GO\"\n\"N\"\n\n";
    for (int k = 0; k < 6; ++k) out << " 0 \n";
    out << "\"\"\n 1 \n 0 \n 0 \n 0 \n 0 \n 0 \n\"";
    const std::string line(1 << 20, 'x');
    for (std::size_t left = room_text; left > 0;) {
        const std::size_t part = std::min(left, line.size());
        out.write(line.data(), static_cast<std::streamsize>(part));
        left -= part;
    }
    out << "\"\n\n\"\"\n\n";
    const std::string item = "\"\" 1 \n";
    std::string block;
    for (int k = 0; k < 4096; ++k) block += item;
    for (std::int64_t left = items; left > 0; left -= 4096) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, 4096));
        out.write(block.data(), static_cast<std::streamsize>(item.size() * count));
    }
    if (items == 0) out << "\"Lamp\" 1 \n\n\"\"\n\n";
    if (!out) {
        std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The room forms hold their rooms and items within a bound and stream long
// texts: their peak memory on 100 MiB texts against cat's over the same
// bytes. A text of many items passes the bound (status 2).
void bench_room_forms(const std::string& gamemap, const std::string& work, bool quick, int runs)
{
    const std::size_t size = quick ? (8u << 20) : (100u << 20);
    const std::string many = work + "/many-items.txt", long_room = work + "/long-room.txt";
    const std::string long_image = work + "/long-room.gam";
    write_room_text(many, static_cast<std::int64_t>(size / 6), 0);
    write_room_text(long_room, 0, size);
    std::fflush(stdout);  // the child would write what this one holds again
    in_child([&] {
        Made made = make_game(0, 2, 40);
        made.game.rooms[1].text = std::string(size, 'x');
        write_file(long_image, image::build_image(made.game));
    });
    std::printf("\nroom forms on database texts of %.0f MiB, peak resident memory:\n",
                static_cast<double>(size) / 1048576.0);
    for (const std::string& text : {many, long_room, long_image}) {
        warm(text);
        // Past the bound on many items at full size; within it, the text
        // of many items ends before the count it gives (status 1).
        const int status = text == many ? (quick ? 1 : 2) : 0;
        Sample graph = median_run(runs, {gamemap, "-r", text}, "", g_null, status);
        Sample json = median_run(runs, {gamemap, "-rj", text}, "", g_null, status);
        Sample cat = median_run(runs, {"cat", text}, "", g_null);
        std::printf("  %-36s -r %7ld KiB (%.0fx cat), -rj %7ld KiB (%.0fx cat), cat %ld KiB; -r %.3fs, -rj %.3fs\n",
                    text == many        ? "many items (header count 2^31 - 1):"
                    : text == long_room ? "one room text of the whole size:"
                                        : "an image, one room text of the size:",
                    graph.peak_kb, static_cast<double>(graph.peak_kb) / static_cast<double>(cat.peak_kb),
                    json.peak_kb, static_cast<double>(json.peak_kb) / static_cast<double>(cat.peak_kb),
                    cat.peak_kb, graph.seconds, json.seconds);
        std::filesystem::remove(text);
    }
}

// A database text of `rooms` rooms after room 0: pairs of rooms joined east
// and west, and from every hundredth room a way north, one way, fifty rooms
// on; the others stand apart.
void write_map_text(const std::string& path, int rooms)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << " 0 \n 0 \n 0 \n 0 \n " << rooms << " \n 0 \n 0 \n 1 \n 3 \n 20 \n 0 \n 0 \n \n";
    for (int k = 0; k < 8; ++k) out << " 0 \n";
    out << "\n\"GO\"\n\"N\"\n\n";
    std::string block;
    for (int room = 0; room <= rooms; ++room) {
        int exits[6] = {};
        if (room > 0 && room % 4 == 1 && room < rooms) exits[2] = room + 1;
        if (room % 4 == 2) exits[3] = room - 1;
        if (room > 0 && room % 100 == 0 && room + 50 <= rooms) exits[0] = room + 50;
        for (int to : exits) block += " " + std::to_string(to) + " \n";
        block += room == 0 ? "\"\"\n" : "\"Room " + std::to_string(room) + "\"\n";
        if (block.size() > (1u << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block << "\n\"\"\n\n\"Lamp\" 1 \n\n\"\"\n\n";
    if (!out) {
        std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The map lays the rooms out on top of what the room JSON does: a maze, in
// well under a second, and a text of a million rooms, beside -rj.
void bench_map(const std::string& gamemap, const std::string& work, bool quick, int runs)
{
    const std::string maze = work + "/maze.gam", text = work + "/million-rooms.txt";
    image::Game game;
    game.actions = {{0, 0, 0, 0, 0, 0, 0, 0}};
    game.words = {{"GO", "N"}};
    game.rooms.push_back({{}, ""});
    std::mt19937 random(255);
    for (int room = 1; room <= 255; ++room) {
        image::Room made{{}, "Room " + std::to_string(room)};
        for (int& to : made.exits) to = random() % 2 ? static_cast<int>(random() % 255) + 1 : 0;
        game.rooms.push_back(made);
    }
    game.messages = {""};
    game.items = {{"Lamp", 1}};
    write_file(maze, image::build_image(game));
    const int rooms = quick ? 100000 : 1000000;
    write_map_text(text, rooms);
    std::printf("\nthe map beside the room JSON, to a null device:\n");
    for (const std::string& file : {maze, text}) {
        warm(file);
        // The text's room count is outside an image's range: status 1.
        const int status = file == text ? 1 : 0;
        Sample json = median_run(runs, {gamemap, "-rj", file}, "", g_null, status);
        Sample map_json = median_run(runs, {gamemap, "-mj", file}, "", g_null, status);
        Sample map = median_run(runs, {gamemap, "-m", file}, "", g_null, status);
        std::printf("  %-30s -rj %.3fs %7ld KiB; -mj %.3fs (%.2fx) %7ld KiB; -m %.3fs (%.2fx) %7ld KiB\n",
                    file == maze ? "a maze of 255 rooms:" : (std::to_string(rooms + 1) + " rooms of a text:").c_str(),
                    json.seconds, json.peak_kb, map_json.seconds, map_json.seconds / json.seconds, map_json.peak_kb,
                    map.seconds, map.seconds / json.seconds, map.peak_kb);
        std::filesystem::remove(file);
    }
}

// The ending of a run of the benchmark: the null device goes, and a
// program that replaced it rather than writing to it fails the run, since
// what came after it was measured writing to a file.
int finished()
{
    const bool device = std::filesystem::is_character_file(g_null);
    std::filesystem::remove(g_null);
    if (device) return 0;
    std::fprintf(stderr, "bench: %s is no longer a device: a program measured replaced it\n", g_null.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: gameconv_bench GAMECONV GAMEMAP [--quick] [--work DIR] [--gamebuild GAMEBUILD]\n");
        return 2;
    }
    const std::string gameconv = std::filesystem::absolute(argv[1]).string();
    const std::string gamemap = std::filesystem::absolute(argv[2]).string();
    bool quick = false, scan_only = false, rooms_only = false;
    std::string work = "bench-work";
    std::string gamebuild = (std::filesystem::path(gameconv).parent_path() / "gamebuild").string();
    for (int a = 3; a < argc; ++a) {
        std::string arg = argv[a];
        if (arg == "--quick") quick = true;
        else if (arg == "--work" && a + 1 < argc) work = argv[++a];
        else if (arg == "--scan-only") scan_only = true;
        else if (arg == "--rooms-only") rooms_only = true;
        else if (arg == "--gamebuild" && a + 1 < argc) gamebuild = std::filesystem::absolute(argv[++a]).string();
    }
    std::filesystem::create_directories(work);
    work = std::filesystem::absolute(work).string();
    g_null = work + "/null";
    std::filesystem::remove(g_null);
    try {
        if (!testing_support::make_device(g_null, testing_support::Device::null)) {
            std::fprintf(stderr, "bench: cannot make a null device in %s: %s\n", work.c_str(), testing_support::kNoDevices);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    const int runs = quick ? 3 : 5;
    if (scan_only) {
        bench_scan(gamemap, work, quick, runs);
        bench_archive_scan(gamemap, work, quick, runs);
        return finished();
    }
    if (rooms_only) {
        bench_room_forms(gamemap, work, quick, runs);
        bench_map(gamemap, work, quick, runs);
        return finished();
    }
    // 3 x 65536 texts of 1366 bytes: 268,566,528 bytes, at least 256 MiB.
    const int count = quick ? 256 : 65536;
    const std::size_t length = quick ? 40 : 1366;
    const int batch = quick ? 100 : 2000;
    const int collection = quick ? 300 : 10000;
    auto large = [&](int engine, const char* ending) {
        return work + "/large" + std::to_string(engine) + ending;
    };
    auto small = [&](int k) { return work + "/small" + std::to_string(k) + ".gam"; };
    auto member = [&](int k) { return work + "/collection/" + std::to_string(k) + ".gam"; };
    const std::string one_mib = work + "/one-mib.gam";

    in_child([&] {
        for (int engine : {0, 2}) {
            Made made = make_game(engine, count, length);
            write_file(large(engine, ".gam"), image::build_image(made.game));
            write_file(large(engine, ".text"), made.text_bytes);
        }
        write_file(one_mib, image::build_image(make_game(0, quick ? 16 : 256, 1366).game));
        for (int k = 0; k < batch; ++k)
            write_file(small(k), image::build_image(make_game(k % 4, 5, 1000 + k % 200).game));
        std::filesystem::create_directories(work + "/collection");
        for (int k = 0; k < collection; ++k) {
            std::string bytes = image::build_image(make_game(k % 4, 3, 100 + k % 50).game);
            if (k % 10 == 9) bytes.resize(bytes.size() - 40);  // a damaged one now and then
            write_file(member(k), bytes);
        }
    });

    std::printf("gameconv benchmark%s: medians of %d runs\n\n", quick ? " (quick)" : "", runs);
    std::printf("%-26s %-10s %9s %9s %9s %11s %11s %9s %9s %9s\n", "image", "to", "gameconv", "tr", "cat",
                "gc/tr", "gc/cat", "MB/s", "gamemap", "map/gc");
    for (int engine : {0, 2}) {
        const std::string image = large(engine, ".gam");
        const std::string texts = large(engine, ".text");
        const double size = static_cast<double>(std::filesystem::file_size(image));
        warm(image);
        warm(texts);
        for (const std::string& destination : {work + "/out.txt", g_null}) {
            Sample gc = median_run(runs, {gameconv, image, destination}, "", g_null);
            Sample tr = median_run(runs, {"tr", "\"", "`"}, texts, destination);
            Sample cat = median_run(runs, {"cat"}, texts, destination);
            Sample map = median_run(runs, {gamemap, image}, "", destination);
            char name[64];
            std::snprintf(name, sizeof name, "engine %d, %.1f MiB", engine, size / 1048576.0);
            std::printf("%-26s %-10s %8.3fs %8.3fs %8.3fs %10.2fx %10.2fx %9.0f %8.3fs %8.2fx\n", name,
                        destination == g_null ? "null dev." : "a file", gc.seconds, tr.seconds,
                        cat.seconds, gc.seconds / tr.seconds, gc.seconds / cat.seconds,
                        size / 1e6 / gc.seconds, map.seconds, map.seconds / gc.seconds);
        }
        std::filesystem::remove(texts);
    }
    std::filesystem::remove(work + "/out.txt");

    // Memory: the large image against one of about 1 MiB, with cat's peak
    // measured the same way as the floor that any process started here has.
    {
        Sample one = median_run(runs, {gameconv, one_mib, g_null}, "", g_null);
        Sample big = median_run(runs, {gameconv, large(0, ".gam"), g_null}, "", g_null);
        Sample floor = median_run(runs, {"cat", one_mib}, "", g_null);
        std::printf("\npeak resident memory: %ld KiB for a %.1f MiB image, %ld KiB for the %.1f MiB "
                    "image, difference %ld KiB (cat: %ld KiB)\n",
                    one.peak_kb, std::filesystem::file_size(one_mib) / 1048576.0, big.peak_kb,
                    std::filesystem::file_size(large(0, ".gam")) / 1048576.0, big.peak_kb - one.peak_kb,
                    floor.peak_kb);
    }
    // gamemap over a database text: the engine-0 image's text summed up
    // beside wc -l of the same text, and its rooms beside the image's.
    {
        const std::string image = large(0, ".gam");
        const std::string text = work + "/large0.txt";
        run_once({gameconv, image, text}, "", g_null);
        warm(text);
        warm(image);
        Sample summary = median_run(runs, {gamemap, "-s", text}, "", g_null);
        Sample lines = median_run(runs, {"wc", "-l", text}, "", g_null);
        Sample text_rooms = median_run(runs, {gamemap, "-r", text}, "", g_null);
        Sample image_rooms = median_run(runs, {gamemap, "-r", image}, "", g_null);
        std::printf("\ndatabase text of the engine-0 image, %.1f MiB:\n",
                    std::filesystem::file_size(text) / 1048576.0);
        std::printf("  gamemap -s %.3fs, wc -l %.3fs, summary/wc %.2fx\n", summary.seconds, lines.seconds,
                    summary.seconds / lines.seconds);
        std::printf("  gamemap -r on the text %.3fs, on the image %.3fs, text/image %.2fx\n", text_rooms.seconds,
                    image_rooms.seconds, text_rooms.seconds / image_rooms.seconds);
        std::printf("  peak resident memory: gamemap -s %ld KiB, gamemap -r %ld KiB on the text\n",
                    summary.peak_kb, text_rooms.peak_kb);
        // The way back: the text built on the image, beside the conversion
        // that made it, both to a file; the image built must be the image.
        const std::string built = work + "/built.gam";
        const std::string converted = work + "/converted.txt";
        Sample convert = median_fresh_run(runs, {gameconv, image, converted}, converted);
        Sample build = median_fresh_run(runs, {gamebuild, text, "-b", image, "-o", built}, built);
        run_once({"cmp", "-s", built, image}, "", g_null);
        Sample again = median_run(runs, {gamebuild, "-f", text, "-b", image, "-o", built}, "", g_null);
        std::printf("  gamebuild on the image %.3fs, gameconv of the image %.3fs, build/convert %.2fx "
                    "(at most 1.5x); with -f over the last build %.3fs\n",
                    build.seconds, convert.seconds, build.seconds / convert.seconds, again.seconds);
        std::printf("  peak resident memory: gamebuild %ld KiB, gameconv %ld KiB, build/convert %.2fx "
                    "(at most 1.1x)\n",
                    build.peak_kb, convert.peak_kb,
                    static_cast<double>(build.peak_kb) / static_cast<double>(convert.peak_kb));
        std::filesystem::remove(built);
        std::filesystem::remove(converted);
        std::filesystem::remove(text);
    }
    for (int engine : {0, 2}) std::filesystem::remove(large(engine, ".gam"));
    std::filesystem::remove(one_mib);

    // The batch: small images, one conversion each.
    {
        std::uintmax_t total = 0;
        for (int k = 0; k < batch; ++k) {
            total += std::filesystem::file_size(small(k));
            warm(small(k));
        }
        std::vector<double> gc_times, cat_times;
        for (int r = 0; r < (quick ? 1 : 3); ++r) {
            double gc = 0, cat = 0;
            for (int k = 0; k < batch; ++k) gc += run_once({gameconv, small(k), g_null}, "", g_null).seconds;
            for (int k = 0; k < batch; ++k) cat += run_once({"cat", small(k)}, "", g_null).seconds;
            gc_times.push_back(gc);
            cat_times.push_back(cat);
        }
        double gc = median(gc_times), cat = median(cat_times);
        std::printf("\nbatch of %d images of %.1f KB on average, one run each, to a null device:\n", batch,
                    static_cast<double>(total) / 1000.0 / batch);
        std::printf("  gameconv %.3fs, cat %.3fs, gameconv/cat %.2fx (%.0f us and %.0f us a file)\n", gc, cat,
                    gc / cat, gc / batch * 1e6, cat / batch * 1e6);
        std::printf("\nsystem calls of one conversion (strace -c):\n%s",
                    strace_summary({gameconv, small(0), g_null}, work).c_str());
        std::printf("\nsystem calls of cat on the same file (strace -c):\n%s",
                    strace_summary({"cat", small(0)}, work).c_str());
        for (int k = 0; k < batch; ++k) std::filesystem::remove(small(k));
        std::filesystem::remove(work + "/strace.txt");
    }

    // The collection: one summary over every image against cat over the
    // same files, and against a run of gamemap for each.
    {
        std::uintmax_t total = 0;
        std::vector<std::string> summary = {gamemap, "--summary"}, cat = {"cat"}, hundredth = summary;
        for (int k = 0; k < collection; ++k) {
            total += std::filesystem::file_size(member(k));
            summary.push_back(member(k));
            cat.push_back(member(k));
            if (k % 100 == 9) hundredth.push_back(member(k));
        }
        warm_all(cat);
        // gamemap's status says the collection holds damaged images.
        Sample map = median_run(runs, summary, "", g_null, 1);
        Sample all = median_run(runs, cat, "", g_null);
        Sample few = median_run(runs, hundredth, "", g_null, 1);
        double singles = 0;
        for (int k = 0; k < collection; ++k)
            singles += run_once({gamemap, "--summary", member(k)}, "", g_null, k % 10 == 9 ? 1 : 0).seconds;
        std::printf("\ncollection of %d images of %.1f KB on average, to a null device:\n", collection,
                    static_cast<double>(total) / 1000.0 / collection);
        std::printf("  one gamemap --summary %.3fs, one cat %.3fs, %d single gamemap runs %.3fs\n", map.seconds,
                    all.seconds, collection, singles);
        std::printf("  summary/cat %.2fx, singles/summary %.1fx (%.0f us an image in one run)\n",
                    map.seconds / all.seconds, singles / map.seconds, map.seconds / collection * 1e6);
        std::printf("  peak resident memory: %ld KiB over %d images, %ld KiB over %zu\n", map.peak_kb, collection,
                    few.peak_kb, hundredth.size() - 2);
        std::filesystem::remove_all(work + "/collection");
    }

    bench_room_forms(gamemap, work, quick, runs);
    bench_map(gamemap, work, quick, runs);
    bench_scan(gamemap, work, quick, runs);
    bench_archive_scan(gamemap, work, quick, runs);
    return finished();
}
