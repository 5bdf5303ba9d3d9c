// libFuzzer target: the fuzzer's bytes are a game image, converted in-process
// with a few command lines, and every run is checked against what the
// database text format promises as its bytes stream past.
//
// The bound on the output. Every header count is a 16-bit word read back as
// -257 to 65535, so every table has at most 65536 entries, and every number
// written is at most " 65535 \n" (8 bytes). Line by line:
//   header block    12 number lines and the end line          <= 98 bytes
//   action block    8 x 65536 number lines, 24 zero lines      <= 4,194,377
//   vocabulary      2 x 65536 lines of quotes and a newline    <= 393,229 (+ AUTO/ANY)
//   room block      65536 x (6 exits of " 255 \n" + quotes)    <= 2,555,905
//   message block   65536 x quotes and a newline               <= 196,609
//   item block      65536 x (quotes, blank, "255 \n")          <= 524,289
//   comment block   65536 x "\"\"\n"                           <= 196,609
// That is 8,061,116 bytes of line forms. On top come the bytes copied from
// the image: the vocabulary must lie inside the file, a text cut short ends
// at the end of the file, and the tables that are copied (the verb and noun
// tables and the three text tables) never overlap, so each byte of the image
// is copied at most once. Progress lines and a message add well under 4 KiB.
// So no image of S bytes can make more than 8,061,116 + S + 4096 bytes on
// any one stream.
//
// The work per input. The image is a memory file. The table map of the same
// image (cheap: it writes nothing) says where the conversion will stop and so
// how many lines it will write. An image whose counts ask for more than a
// few tens of thousands of lines is converted once, to standard output; any
// other is converted to a file, to standard output and with -v, and the
// three are held against each other; a whole one is built again from its
// text on itself as base, which must give it back.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "devices.h"
#include "gameconv/driver.h"
#include "image/engines.h"
#include "image/file_kind.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "memory_file.h"
#include "rebuild_check.h"
#include "stream_check.h"
#include "writer/output_sink.h"

namespace {

constexpr std::size_t kLineForms = 8061116;
constexpr std::size_t kMessages = 4096;
constexpr std::int64_t kLightLines = 40000;

const char* const kPhaseNotes[] = {"Finding data...\n",      "Converting actions...\n", "Converting words...\n",
                                   "Converting rooms...\n",  "Converting messages...\n", "Converting items...\n",
                                   "Placing Comments...\n"};

MemoryFile* g_image;
MemoryFile* g_output;
// A full device of the target's own, empty where none can be made.
std::string g_full;

// A full device, named as /proc/self/fd/N as the memory files are: its node
// goes at once with its folder, so that no run leaves a device behind.
// Empty, and the output file on a full disk unchecked, where this process
// may not make devices.
std::string full_device()
{
    std::string folder = (std::filesystem::temp_directory_path() / "fuzz-device-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    const std::string node = folder + "/full";
    int fd = -1;
    try {
        if (testing_support::make_device(node, testing_support::Device::full))
            fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::abort();
    }
    ::unlink(node.c_str());
    ::rmdir(folder.c_str());
    if (fd < 0) {
        std::fprintf(stderr, "fuzz_conversion: %s: an output file on a full disk goes unchecked\n",
                     testing_support::kNoDevices);
        return "";
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

// Standard error and short outputs, kept whole up to a bound.
class Capture : public BlockConsumer {
public:
    bool consume(const char* data, std::size_t size) override
    {
        if (text.size() + size > kMessages * 4) invariant_broken("a short stream grew long", text.substr(0, 200));
        text.append(data, size);
        return true;
    }
    std::string text;
};

// A disk that is full: every write fails.
class FullDisk : public BlockConsumer {
public:
    bool consume(const char*, std::size_t) override { return false; }
};

// The exit status; blocks, when given, is how many buffers standard output
// was handed.
int run(std::vector<std::string> words, BlockConsumer& out, BlockConsumer& err, std::size_t* blocks = nullptr)
{
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    OutputSink out_sink(out), err_sink(err);
    const int status = run_conversion(static_cast<int>(words.size()), argv.data(), out_sink, err_sink);
    if (blocks) *blocks = out_sink.blocks();
    return status;
}

std::int64_t entries(std::int64_t count)
{
    return count + 1 > 0 ? count + 1 : 0;
}

// What the conversion writes: how many blocks, and how many progress lines
// of the phases it reaches.
struct Reach {
    int blocks;
    int notes;
};

// The reach of a run that stops at this failure (as the table map gives
// it, less the program's name; empty for none), or blocks -1 for a failure
// the program never stops at.
Reach reach_of_stop(const std::string& stop)
{
    struct Known {
        const char* text;
        Reach reach;
    };
    static const Known known[] = {
        {"Cannot understand the engine!", {0, 0}},
        {"cannot find header", {0, 0}},
        {"cannot convert Ostrabane engine", {1, 1}},
        {"cannot find data", {1, 1}},
        {"cannot find verbs", {2, 3}},
        {"cannot find nouns", {2, 3}},
        {"game image ends inside the vocabulary", {2, 3}},
        {"cannot find room descriptions", {3, 4}},
        {"cannot find room exits", {3, 4}},
        {"cannot find item locations", {5, 6}},
    };
    if (stop.empty()) return Reach{7, 7};
    for (const auto& k : known)
        if (stop == k.text) return k.reach;
    return Reach{-1, 0};
}

// Whether the run may end with this message and status: a stop, or the
// first table that the end of the file cut, wherever the run stopped.
bool known_ending(const std::string& message, int status)
{
    static const char* const cut_tables[] = {"the header", "the exits", "the actions", "a text", "the item locations"};
    if (message.empty()) return status == 0;
    if (status != 1) return false;
    for (const char* table : cut_tables)
        if (message == std::string("gameconv: game image ends inside ") + table + "\n") return true;
    return message.compare(0, 10, "gameconv: ") == 0 && message.back() == '\n' &&
           reach_of_stop(message.substr(10, message.size() - 11)).blocks >= 0;
}

// The number of lines of the first `blocks` blocks of the database text.
std::int64_t expected_lines(int engine, const GameImage& image, int blocks)
{
    const std::int64_t A = image.A;
    std::int64_t actions = 0;
    if (engine == 0 || engine == 1) actions = 8 * entries(A);
    if (engine == 2) actions = 8 * (A > 0 ? A : 0) + 8;
    if (engine == 3) actions = 8 * (A - 2 > 0 ? A - 2 : 0) + 24;
    const std::int64_t block_lines[7] = {13,
                                         actions + 1,
                                         2 * entries(image.W) + 1,
                                         7 * entries(image.R) + 1,
                                         entries(image.M) + 1,
                                         entries(image.I) + 1,
                                         entries(A) + 1};
    std::int64_t lines = 0;
    for (int b = 0; b < blocks; ++b) lines += block_lines[b];
    return lines;
}

// The header block at the head of the text: twelve number lines, each the
// header entry the map read, and the end line.
// Its size.
std::size_t check_header_block(const std::string& head, const GameImage& image)
{
    std::string want;
    for (int i = 0; i < 12; ++i) want += " " + std::to_string(image.header[i]) + " \n";
    want += " \n";
    if (head.compare(0, want.size(), want) != 0) invariant_broken("header block", head.substr(0, 200));
    return want.size();
}

// The database text of a run that wrote `blocks` blocks, as it streamed past
// (message, when it went along, is what follows the text).
void check_text(const StreamCheck& text, const TableMap& map, int blocks, std::size_t image_newlines,
                const std::string& message)
{
    const std::size_t text_bytes = text.bytes - message.size();
    const std::size_t text_lines = text.lines - (message.empty() ? 0 : 1);
    if (blocks == 0) {
        if (text_bytes != 0) invariant_broken("text written before the header", text.head.substr(0, 200));
        return;
    }
    const std::size_t header_block = check_header_block(text.head, map.image);
    if (blocks == 1) {
        if (text_bytes != header_block) invariant_broken("text after a header block alone");
        return;
    }
    const std::int64_t want = expected_lines(map.engine(), map.image, blocks);
    const std::int64_t got = static_cast<std::int64_t>(text_lines);
    if (got < want || got > want + static_cast<std::int64_t>(image_newlines))
        invariant_broken("line count", std::to_string(got) + " lines, " + std::to_string(want) + " expected, engine " +
                                           std::to_string(map.engine()) + ", blocks " + std::to_string(blocks));
    const std::string& tail = text.tail;
    if (tail.size() < message.size() + 2 || tail.compare(tail.size() - message.size() - 2, 2, "\n\n") != 0)
        invariant_broken("text not cut at a section break");
}

// The progress lines of -v, up to the phase the run reaches.
std::string progress_lines(const TableMap& map, const EngineTable& engines, Reach reach)
{
    std::string lines = "Opening files...\nChecking version of file...\n";
    if (map.engine() < 0) return lines;
    const GameImage& image = map.image;
    lines += std::string("Engine: ") + engines.engines[map.engine()].name + "\nFinding header...\n";
    lines += "Number of items =\t" + std::to_string(image.I) + "\nNumber of actions =\t" + std::to_string(image.A) +
             "\nNumber of words =\t" + std::to_string(image.W) + "\nNumber of rooms =\t" + std::to_string(image.R) +
             "\nWord length =\t" + std::to_string(image.L) + "\nNumber of messages =\t" + std::to_string(image.M) +
             "\n";
    for (int n = 0; n < reach.notes; ++n) lines += kPhaseNotes[n];
    return lines;
}

// An output file that holds the image (a copy of it) is a game image, and
// the run leaves it byte for byte: refused once the input's engine is known,
// else ended before the output is opened. A copy that the one rule of text
// or game image takes for no image (a database text, notes that hold a
// marker) may be written over.
void check_image_not_written_over(const std::uint8_t* data, std::size_t size, const TableMap& map,
                                  const std::string& message, int status)
{
    EngineTable engines;
    setupengines(engines);
    ReadHandle copy;
    if (!copy.open(g_image->path())) invariant_broken("cannot open the memory file", "");
    if (map.engine() >= 0 && file_kind(copy, engines) != FileKind::game_image) return;
    g_output->assign(data, size);
    Capture out, err;
    const int refused = run({"gameconv", g_image->path(), g_output->path()}, out, err);
    const std::string expected = map.engine() >= 0 ? "gameconv: outfile holds a game image; aborting\n" : message;
    if (refused != (map.engine() >= 0 ? 1 : status) || out.text != expected || !err.text.empty())
        invariant_broken("a run onto a copy of the image", out.text + err.text);
    std::string held;
    g_output->read_blocks([&](const char* block, std::size_t n) { held.append(block, n); });
    if (held.size() != size || (size > 0 && std::memcmp(held.data(), data, size) != 0))
        invariant_broken("a run changed the image it was not to write over");
}

}  // namespace

// The image through a pipe, as `cat image | gameconv /dev/stdin` gives it:
// gameconv reads it whole into a file of its own first, and converts that
// as it converts the image. A pipe holds the whole of a fuzz input (1 MiB
// asked for; 64 KiB at the least), so it is written before the run.
void check_pipe_converts_as_file(const std::uint8_t* data, std::size_t size, const StreamCheck& from_file,
                                 int status, std::size_t bound, bool hashing)
{
    int ends[2];
    if (::pipe(ends) != 0) invariant_broken("no pipe");
    ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    const long capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    if (capacity < 0 || static_cast<std::size_t>(capacity) < size ||
        (size > 0 && ::write(ends[1], data, size) != static_cast<ssize_t>(size))) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    ::close(ends[1]);
    StreamCheck piped(bound, hashing);
    Capture err;
    const int piped_status = run({"gameconv", "/proc/self/fd/" + std::to_string(ends[0])}, piped, err);
    ::close(ends[0]);
    if (piped_status != status || !err.text.empty() || piped.bytes != from_file.bytes ||
        piped.hash != from_file.hash)
        invariant_broken("a pipe converts otherwise than the file", err.text);
}

// Endings that no input reaches, held once: a name that is no file, and a
// folder, which opens but whose reads fail.
void check_unreadable_inputs()
{
    const struct {
        const char* name;
        const char* ending;
    } rows[] = {
        {"/no such folder/image.gam", "gameconv: Cannot open input file\n"},
        {"/", "gameconv: cannot read input file: Is a directory\n"},
    };
    for (const auto& row : rows) {
        Capture out, err;
        if (run({"gameconv", row.name}, out, err) != 1 || out.text != row.ending || !err.text.empty())
            invariant_broken("the ending of an input that cannot be read", row.name + (": " + out.text));
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_image = new MemoryFile("image");
    g_output = new MemoryFile("output");
    g_full = full_device();
    check_unreadable_inputs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_image->assign(data, size);
    const std::string& image = g_image->path();
    std::size_t image_newlines = 0;
    for (std::size_t k = 0; k < size; ++k) image_newlines += data[k] == '\n';
    const std::size_t bound = kLineForms + size + kMessages;

    EngineTable engines;
    setupengines(engines);
    ReadHandle handle;
    if (!handle.open(image)) invariant_broken("cannot open the memory file");
    const TableMap map = map_tables(handle, engines);
    const std::string map_message = map.conversion.empty() ? "" : "gameconv: " + map.conversion + "\n";
    // Where the conversion stops; its ending names the first cut table
    // instead when there is one.
    const Reach reach = reach_of_stop(map.stop);
    if (reach.blocks < 0) invariant_broken("the map stops where the conversion never does", map.stop);
    const bool light = expected_lines(map.engine(), map.image, reach.blocks) <= kLightLines;

    // Standard output: the database text, then the message.
    StreamCheck to_stdout(bound, light);
    Capture err;
    const int status = run({"gameconv", image}, to_stdout, err);
    if (status != 0 && status != 1) invariant_broken("exit status", std::to_string(status));
    if (!err.text.empty()) invariant_broken("standard error", err.text);
    std::string message = status == 1 ? to_stdout.last_line() : "";
    if (!known_ending(message, status)) invariant_broken("unknown ending", message);

    // The table map knows how the conversion ends, and the text shows where
    // it stopped.
    if (message != map_message) invariant_broken("the map and the conversion disagree", message + " / " + map_message);
    check_text(to_stdout, map, reach.blocks, image_newlines, message);
    check_pipe_converts_as_file(data, size, to_stdout, status, bound, light);

    if (light) {
        // To a file that holds an earlier output: standard output holds the
        // message alone, and the file holds the same text as standard output
        // did, or, when the run ends before the engine is known, what it held.
        const std::string earlier = "an earlier output\n";
        g_output->assign(reinterpret_cast<const std::uint8_t*>(earlier.data()), earlier.size());
        Capture file_out, file_err;
        if (run({"gameconv", image, g_output->path()}, file_out, file_err) != status)
            invariant_broken("status differs between destinations");
        if (file_out.text != message || !file_err.text.empty())
            invariant_broken("messages of a run to a file", file_out.text + file_err.text);
        StreamCheck file(bound);
        g_output->read_blocks([&](const char* block, std::size_t n) { file.consume(block, n); });
        if (map.engine() < 0) {
            if (file.head != earlier)
                invariant_broken("a run that ends before the engine changed the output file");
        } else if (file.bytes + message.size() != to_stdout.bytes ||
                   fnv(file.hash, message.data(), message.size()) != to_stdout.hash) {
            invariant_broken("standard output is not the text and the message");
        }

        // -v: the progress lines of every phase reached, then the message.
        Capture verbose, verbose_err;
        if (run({"gameconv", "-v", image, g_output->path()}, verbose, verbose_err) != status)
            invariant_broken("status differs with -v");
        if (verbose.text != progress_lines(map, engines, reach) + message || !verbose_err.text.empty())
            invariant_broken("progress lines", verbose.text);

        // The way back: the text built on the image as base is the image,
        // but for what a text cannot carry.
        if (map.whole()) {
            std::string text;
            g_output->read_blocks([&](const char* block, std::size_t n) { text.append(block, n); });
            check_rebuild(image, data, size, map, text);
        }

        // An output file on a full disk: the run fails and says so last,
        // unless it ended before it had anything to write.
        Capture full_out, full_err;
        const std::string failure = "gameconv: cannot write outfile: No space left on device\n";
        const bool wrote = reach.blocks > 0;
        if (!g_full.empty() &&
            (run({"gameconv", image, g_full}, full_out, full_err) != 1 || !full_err.text.empty() ||
             (wrote ? full_out.text.size() < failure.size() ||
                          full_out.text.compare(full_out.text.size() - failure.size(), failure.size(), failure) != 0
                    : full_out.text != message)))
            invariant_broken("a run to a full disk", full_out.text + full_err.text);
    }

    // Standard output on a full disk: the run stops at the next record after
    // the first buffer fails, whatever the counts ask for, and says so on
    // standard error; before the engine is known it carries no text yet.
    {
        FullDisk full;
        Capture full_err;
        std::size_t blocks = 0;
        const std::string failure = map.engine() >= 0 ? "gameconv: cannot write outfile\n"
                                                      : "gameconv: cannot write standard output\n";
        if (run({"gameconv", image}, full, full_err, &blocks) != 1 || full_err.text != failure)
            invariant_broken("standard output on a full disk", full_err.text);
        if (blocks > 2) invariant_broken("a full disk did not stop the run", std::to_string(blocks));
    }

    // The header-only run: progress lines and the header end line, and the
    // header named when the end of the file cuts it; or the same early
    // failure.
    Capture headers, headers_err;
    const int headers_status = run({"gameconv", "-s", image}, headers, headers_err);
    if (map.engine() >= 0) {
        const TableRow* header = map.row("header");
        const bool cut = header->intact < header->entries;
        const std::string ending = cut ? "gameconv: game image ends inside the header\n" : "";
        if (headers_status != (cut ? 1 : 0) ||
            headers.text != progress_lines(map, engines, Reach{1, 0}) + " \n" + ending)
            invariant_broken("header-only run", headers.text);
    } else if (headers.text != "Opening files...\nChecking version of file...\n" + message) {
        invariant_broken("header-only run of an unrecognised image", headers.text);
    }
    check_image_not_written_over(data, size, map, message, status);
    return 0;
}
