// libFuzzer target: the fuzzer's bytes are a database text (its seeds are
// the texts that gameconv makes of the corpus), built in-process into a bare
// image of each engine, and every build is checked:
//   - the same bytes handed over a byte at a time, or a few, build the same
//     image or fail at the same line with the same fault;
//   - a text that builds reads whole, and a fault names a line of the file;
//   - the image built converts whole, to the text as gameconv writes it
//     (the same numbers and texts in its line forms);
//   - that text built again on the image as base is the image byte for
//     byte: nothing the writer makes falls under a rule of what a text
//     cannot carry.
// The image is bounded by the text: the prefix, every text byte once, the
// vocabulary's entries of L + 1 bytes, six exits a room and the locations.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/base_image.h"
#include "database/byte_source.h"
#include "database/text_reader.h"
#include "gameconv/driver.h"
#include "memory_file.h"
#include "rebuild_check.h"
#include "writer/output_sink.h"

namespace {

// Vocabulary tables beyond this are not built: a few hundred texts could
// ask for gigabytes of padding.
constexpr std::int64_t kLargestVocabulary = 16 << 20;

MemoryFile* g_image;

std::string convert(const std::string& image)
{
    g_image->assign(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    std::vector<std::string> words = {"gameconv", g_image->path()};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string text, messages;
    OutputSink out(text), err(messages);
    if (run_conversion(2, argv.data(), out, err) != 0 || !messages.empty())
        invariant_broken("a built image that does not convert", text.substr(text.size() > 200 ? text.size() - 200 : 0));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_image = new MemoryFile("image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MemorySource source(data, size);
    const DatabaseText read = read_database_text(source);
    if (read.has_counts && (read.W + 1) * (read.L + 1) > kLargestVocabulary) return 0;
    // A text whose line ends are CR alone counts its lines by CR.
    const std::int64_t lines = 1 + std::count(text.begin(), text.end(), read.cr ? '\r' : '\n');
    for (int engine = 0; engine <= 3; ++engine) {
        const BaseImage base = bare_base(engine);
        const Built built = build_in_memory(text, base);
        for (std::size_t slice : {1, 7}) {
            const Built again = build_in_memory(text, base, slice);
            if (again.built != built.built || again.image != built.image || again.fault.line != built.fault.line ||
                again.fault.message != built.fault.message)
                invariant_broken("a build that changes with the blocks", again.fault.message + " / " + built.fault.message);
        }
        if (!built.built) {
            if (built.fault.line < 1 || built.fault.line > lines) invariant_broken("a fault beyond the file's lines");
            continue;
        }
        if (!read.whole()) invariant_broken("a text that does not read whole builds");
        const std::int64_t bound = static_cast<std::int64_t>(base.prefix.size() + size) +
                                   2 * (read.W + 1) * (read.L + 1) + 7 * (read.R + 1) + 2 * (read.I + 1) +
                                   17 * (read.A + 1);
        if (static_cast<std::int64_t>(built.image.size()) > bound) invariant_broken("an image beyond its bound");
        round_trip::CanonicalText canonical(engine);
        MemorySource again(data, size);
        read_database_text(again, &canonical);
        const std::string converted = convert(built.image);
        if (converted != canonical.text()) invariant_broken("the built image converts to another text", converted);
        BaseImage on_itself;
        if (!read_base(g_image->path(), on_itself).empty()) invariant_broken("a built image refused as a base");
        const Built rebuilt = build_in_memory(converted, on_itself);
        if (!rebuilt.built || rebuilt.image != built.image)
            invariant_broken("a built image that its text does not build again", rebuilt.fault.message);
    }
    return 0;
}
