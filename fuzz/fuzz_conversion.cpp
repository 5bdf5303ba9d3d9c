// libFuzzer target: the fuzzer's bytes are a game image, converted in-process
// with each of a few command lines, and every run is checked against what
// the database text format promises.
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

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver.h"
#include "writer/output_sink.h"

namespace {

constexpr std::size_t kLineForms = 8061116;
constexpr std::size_t kMessages = 4096;

std::string g_image_path;
std::string g_output_path;

[[noreturn]] void fail(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

struct Run {
    int status;
    std::string out;
    std::string err;
};

Run run(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Run result;
    OutputSink out(result.out), err(result.err);
    result.status = run_conversion(static_cast<int>(words.size()), argv.data(), out, err);
    return result;
}

std::string read_file(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
        std::fclose(f);
    }
    return bytes;
}

std::size_t count_lines(const std::string& text)
{
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

std::int64_t entries(std::int64_t count)
{
    return count + 1 > 0 ? count + 1 : 0;
}

// The number of lines of the first `blocks` blocks of the database text.
std::int64_t expected_lines(int engine, const std::int64_t header[12], int blocks)
{
    const std::int64_t I = header[1], A = header[2], W = header[3], R = header[4], M = header[10];
    std::int64_t actions = 0;
    if (engine == 0 || engine == 1) actions = 8 * entries(A);
    if (engine == 2) actions = 8 * (A > 0 ? A : 0) + 8;
    if (engine == 3) actions = 8 * (A - 2 > 0 ? A - 2 : 0) + 24;
    const std::int64_t block_lines[7] = {13,
                                         actions + 1,
                                         2 * entries(W) + 1,
                                         7 * entries(R) + 1,
                                         entries(M) + 1,
                                         entries(I) + 1,
                                         entries(A) + 1};
    std::int64_t lines = 0;
    for (int b = 0; b < blocks; ++b) lines += block_lines[b];
    return lines;
}

// How many blocks of the database text a run that ends with this message
// has written, or -1 for a message the program never gives here.
int blocks_for(const std::string& message, int status)
{
    struct Known {
        const char* text;
        int blocks;
    };
    static const Known known[] = {
        {"gameconv: Cannot understand the engine!\n", 0},
        {"gameconv: cannot find header\n", 0},
        {"gameconv: cannot convert Ostrabane engine\n", 1},
        {"gameconv: cannot find data\n", 1},
        {"gameconv: cannot find verbs\n", 2},
        {"gameconv: cannot find nouns\n", 2},
        {"gameconv: game image ends inside the vocabulary\n", 2},
        {"gameconv: cannot find room descriptions\n", 3},
        {"gameconv: cannot find room exits\n", 3},
        {"gameconv: cannot find item locations\n", 5},
        {"gameconv: game image ends inside a text\n", 7},
    };
    if (message.empty()) return status == 0 ? 7 : -1;
    for (const auto& k : known)
        if (message == k.text) return status == 1 ? k.blocks : -1;
    return -1;
}

int engine_named(const std::string& verbose_out)
{
    static const char* names[] = {"Velmoran", "Quorvale v1", "Quorvale v2", "Velmoran v2", "Ostrabane"};
    for (int e = 0; e < 5; ++e)
        if (verbose_out.find(std::string("Engine: ") + names[e] + "\n") != std::string::npos) return e;
    return -1;
}

void check_shape(const std::string& text, int engine, int blocks, std::size_t image_newlines)
{
    if (blocks == 0) {
        if (!text.empty()) fail("text written before the header", text.substr(0, 200));
        return;
    }
    // The header block: twelve number lines and the end line.
    std::int64_t header[12];
    std::size_t at = 0;
    for (int i = 0; i < 12; ++i) {
        char* end = nullptr;
        if (text.compare(at, 1, " ") != 0) fail("header line", text.substr(0, 200));
        header[i] = std::strtoll(text.c_str() + at + 1, &end, 10);
        std::size_t stop = static_cast<std::size_t>(end - text.c_str());
        if (text.compare(stop, 2, " \n") != 0) fail("header line form", text.substr(0, 200));
        if (header[i] < -257 || header[i] > 65535) fail("header value beyond a word");
        at = stop + 2;
    }
    if (text.compare(at, 2, " \n") != 0) fail("header end line");
    if (blocks == 1) {
        if (text.size() != at + 2) fail("text after a header block alone");
        return;
    }
    std::int64_t want = expected_lines(engine, header, blocks);
    std::int64_t got = static_cast<std::int64_t>(count_lines(text));
    if (got < want || got > want + static_cast<std::int64_t>(image_newlines))
        fail("line count", std::to_string(got) + " lines, " + std::to_string(want) + " expected, engine " +
                               std::to_string(engine) + ", blocks " + std::to_string(blocks));
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0)
        fail("text not cut at a section break");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = std::string(dir && *dir ? dir : "/tmp") + "/gameconv-fuzz-" + std::to_string(::getpid());
    g_image_path = base + ".gam";
    g_output_path = base + ".txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (FILE* f = std::fopen(g_image_path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        fail("cannot write the image file");
    }
    std::size_t image_newlines = 0;
    for (std::size_t k = 0; k < size; ++k) image_newlines += data[k] == '\n';
    const std::size_t bound = kLineForms + size + kMessages;

    Run to_file = run({"gameconv", g_image_path, g_output_path});
    Run to_stdout = run({"gameconv", g_image_path});
    Run verbose = run({"gameconv", "-v", g_image_path});
    Run headers = run({"gameconv", "-s", g_image_path});
    const std::string text = read_file(g_output_path);

    for (const Run* r : {&to_file, &to_stdout, &verbose, &headers}) {
        if (r->status != 0 && r->status != 1) fail("exit status", std::to_string(r->status));
        if (!r->err.empty()) fail("standard error", r->err);
        if (r->out.size() > bound) fail("standard output beyond the bound");
    }
    if (text.size() > bound) fail("output file beyond the bound");
    if (to_stdout.status != to_file.status || verbose.status != to_file.status)
        fail("status differs between destinations");

    // With a file, standard output holds the message alone; without, the
    // message follows the database text.
    const std::string& message = to_file.out;
    if (to_stdout.out != text + message) fail("standard output is not the text and the message");
    int blocks = blocks_for(message, to_file.status);
    if (blocks < 0) fail("unknown ending", message);
    int engine = engine_named(verbose.out);
    if ((engine < 0) != (blocks == 0 && message.find("understand") != std::string::npos))
        fail("engine named by -v and ending disagree", message);
    check_shape(text, engine, blocks, image_newlines);

    // The header-only run: progress lines and the header end line, or the
    // same early failure.
    if (engine >= 0) {
        if (headers.status != 0 || count_lines(headers.out) != 11 ||
            headers.out.compare(headers.out.size() - 3, 3, "\n \n") != 0)
            fail("header-only run", headers.out);
    } else if (headers.out != "Opening files...\nChecking version of file...\n" + message) {
        fail("header-only run of an unrecognised image", headers.out);
    }
    return 0;
}
