#include "writer/actions.h"

#include "command_line.h"
#include "image/game_image.h"
#include "image/layout.h"
#include "image/read_handle.h"
#include "writer/lines.h"

namespace {

constexpr int kSlots = 8;
constexpr int kFirstGroupSlots = 5;
constexpr int kSecondGroupSlots = 2;

void write_filler(OutputSink& out, int records)
{
    for (int k = 0; k < records * kSlots; ++k) write_zero_line(out);
}

// A packed record: a leading word, a count byte (first-group count in bits 0
// to 4, second-group count in bits 5 to 7), then the words of both groups.
// Only five and two words are read whatever the counts say; nothing is
// passed over, so the words beyond are read as what comes next.
void convert_packed(ReadHandle& input1, OutputSink& out)
{
    write_number_line(out, input1.read_word());
    int count = input1.read_byte();  // -1 at the end: counts 31 and 7
    int first = count & 0x1F;
    int second = (count & 0xE0) >> 5;
    for (int k = 1; k <= kFirstGroupSlots; ++k)
        write_number_line(out, k <= first ? input1.read_word() : 0);
    for (int k = 1; k <= kSecondGroupSlots; ++k)
        write_number_line(out, k <= second ? input1.read_word() : 0);
}

}  // namespace

std::optional<Ending> convert_actions(ReadHandle& input1, GameImage& image,
                                      const Settings& settings)
{
    if (!input1.seek(image.action_offset)) return settings.failure("%s: cannot find data\n");
    settings.progress("Converting actions...\n");
    OutputSink& out = *settings.outfile;
    const std::int64_t stored = stored_actions(image);
    if (image.engine == 2) {
        for (std::int64_t r = 0; r < stored; ++r) convert_packed(input1, out);
        write_filler(out, 1);
        place_tables(image, input1.tell());
    } else {
        for (std::int64_t k = 0; k < stored * kSlots; ++k) write_number_line(out, input1.read_word());
        if (image.engine == 3) write_filler(out, 3);
    }
    write_section_break(out);
    return std::nullopt;
}
