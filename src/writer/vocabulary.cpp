#include "writer/vocabulary.h"

#include "image/game_image.h"
#include "image/layout.h"
#include "image/read_handle.h"
#include "writer/lines.h"
#include "writer/phase_output.h"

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
void copy_entry(ReadHandle& handle, std::int64_t entry_size, OutputSink& text)
{
    for (std::int64_t k = 0; k < entry_size; ++k) {
        int byte = handle.read_byte();
        if (byte != 0) text.put(static_cast<char>(byte));
    }
}

void skip_entry(ReadHandle& handle, std::int64_t entry_size)
{
    for (std::int64_t k = 0; k < entry_size; ++k) handle.read_byte();
}

}  // namespace

std::optional<Ending> convert_words(ReadHandle& input1, ReadHandle& input2, const GameImage& image,
                                    const PhaseOutput& out)
{
    out.note("Converting words...\n");
    if (!input1.seek(image.verb_offset)) return out.failure("%s: cannot find verbs\n");
    if (!input2.seek(image.noun_offset)) return out.failure("%s: cannot find nouns\n");
    const std::int64_t entries = std::int64_t{image.W} + 1;
    const std::int64_t entry_size = word_entry_size(image);
    // Counts in the tens of thousands would otherwise pad a small image out
    // to gigabytes of filler from beyond its end.
    if (!fits(input1, image.verb_offset, entries, entry_size) ||
        !fits(input2, image.noun_offset, entries, entry_size))
        return out.failure("%s: game image ends inside the vocabulary\n");

    OutputSink& text = out.text;
    for (std::int64_t i = 0; i < entries && !text.failed(); ++i) {
        text.put('"');
        if (image.clay && i == 0) {
            // The skip marker's games keep pair 0 for these fixed words.
            text.write("AUTO\"\n\"ANY\"\n");
            skip_entry(input1, entry_size);
            skip_entry(input2, entry_size);
            continue;
        }
        copy_entry(input1, entry_size, text);
        text.write("\"\n\"");
        copy_entry(input2, entry_size, text);
        text.write("\"\n");
    }
    write_section_break(text);
    return std::nullopt;
}
