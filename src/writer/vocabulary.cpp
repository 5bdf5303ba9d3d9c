#include "writer/vocabulary.h"

#include "command_line.h"
#include "image/game_image.h"
#include "image/read_handle.h"
#include "writer/lines.h"
#include "writer/output_sink.h"

namespace {

// Whether a table of entries entries of entry_size bytes from offset ends
// inside the file. A table with no entries, or entries of no bytes, does.
bool fits(const ReadHandle& handle, std::int64_t offset, std::int64_t entries,
          std::int64_t entry_size)
{
    if (entries <= 0 || entry_size <= 0) return true;
    return offset + entries * entry_size <= handle.size();
}

// An entry's bytes as stored, less its zero bytes. A byte beyond the end of
// the file (-1) would go out as 255.
void copy_entry(ReadHandle& handle, std::int64_t entry_size, OutputSink& out)
{
    for (std::int64_t k = 0; k < entry_size; ++k) {
        int byte = handle.read_byte();
        if (byte != 0) out.put(static_cast<char>(byte));
    }
}

void skip_entry(ReadHandle& handle, std::int64_t entry_size)
{
    for (std::int64_t k = 0; k < entry_size; ++k) handle.read_byte();
}

}  // namespace

std::optional<Ending> convert_words(ReadHandle& input1, ReadHandle& input2, const GameImage& image,
                                    const Settings& settings)
{
    settings.progress("Converting words...\n");
    if (!input1.seek(image.verb_offset)) return settings.failure("%s: cannot find verbs\n");
    if (!input2.seek(image.noun_offset)) return settings.failure("%s: cannot find nouns\n");
    const std::int64_t entries = std::int64_t{image.W} + 1;
    const std::int64_t entry_size = std::int64_t{image.L} + 1;
    // Counts in the tens of thousands would otherwise pad a small image out
    // to gigabytes of filler from beyond its end.
    if (!fits(input1, image.verb_offset, entries, entry_size) ||
        !fits(input2, image.noun_offset, entries, entry_size))
        return settings.failure("%s: game image ends inside the vocabulary\n");

    OutputSink& out = *settings.outfile;
    for (std::int64_t i = 0; i < entries; ++i) {
        out.put('"');
        if (image.clay && i == 0) {
            // The skip marker's games keep pair 0 for these fixed words.
            out.write("AUTO\"\n\"ANY\"\n");
            skip_entry(input1, entry_size);
            skip_entry(input2, entry_size);
            continue;
        }
        copy_entry(input1, entry_size, out);
        out.write("\"\n\"");
        copy_entry(input2, entry_size, out);
        out.write("\"\n");
    }
    write_section_break(out);
    return std::nullopt;
}
