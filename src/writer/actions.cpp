/*
 * Turns the image's action table into text, eight lines a record. The engine decides how records
 * are read and how many zero records follow. A failed seek returns before any record is read.
 */
#include "writer/actions.h"

#include "image/game_image.h"
#include "image/layout.h"
#include "image/packed_action.h"
#include "image/read_handle.h"
#include "writer/lines.h"
#include "writer/phase_output.h"

namespace {

constexpr int kSlots = 8;

void write_filler(OutputSink& text, int records)
{
    // Three records make 3 * 8 = 24 zero lines.
    for (int k = 0; k < records * kSlots; ++k) write_zero_line(text);
}

// A packed record goes out as the eight values of a plain one.
void write_packed(OutputSink& text, const PackedAction& action)
{
    write_number_line(text, action.leading);
    for (int value : action.first) write_number_line(text, value);
    for (int value : action.second) write_number_line(text, value);
}

}  // namespace

std::optional<Ending> convert_actions(ReadHandle& input1, GameImage& image, const PhaseOutput& out)
{
    if (!input1.seek(image.action_offset)) return out.failure("%s: cannot find data\n");
    out.note("Converting actions...\n");
    const std::int64_t stored = stored_actions(image);
    if (image.engine == 2) {
        for (std::int64_t r = 0; r < stored && !out.text.failed(); ++r)
            write_packed(out.text, read_packed_action(input1));
        write_filler(out.text, 1);
        // Filler touches only the text, so tell() is still where the last packed record read
        // ended.
        place_tables(image, input1.tell());
    } else {
        for (std::int64_t r = 0; r < stored && !out.text.failed(); ++r)
            for (int k = 0; k < kSlots; ++k) write_number_line(out.text, input1.read_word());
        if (image.engine == 3) write_filler(out.text, 3);
    }
    // Input that ends early doesn't stop the loops, so the line count holds; the cut is noted
    // once.
    if (input1.met_end()) image.note_cut("the actions");
    write_section_break(out.text);
    return std::nullopt;
}
