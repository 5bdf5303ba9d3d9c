/*
 * Writes the message, item and comment blocks, each closed by a section break. The position of
 * input2 links the first two: the messages must be read before the items, which start wherever
 * input2 was left. The writing loops stop once the sink has failed.
 */
#include "writer/items.h"

#include "image/game_image.h"
#include "image/read_handle.h"
#include "image/text_string.h"
#include "writer/lines.h"
#include "writer/phase_output.h"

std::optional<Ending> convert_messages(ReadHandle& input2, GameImage& image, const PhaseOutput& out)
{
    out.note("Converting messages...\n");
    // The bound is inclusive: an M of 1 gives two texts.
    for (std::int64_t n = 0; n <= image.M && !out.text.failed(); ++n)
        if (!write_text_line(out.text, input2)) image.note_cut("a text");
    write_section_break(out.text);
    return std::nullopt;
}

std::optional<Ending> convert_items(ReadHandle& input1, ReadHandle& input2, GameImage& image,
                                    const PhaseOutput& out)
{
    out.note("Converting items...\n");
    // input1 takes the start of the item texts before input2 skips through them to the locations
    // behind. From then on both advance in step, one text and one byte per item.
    if (!input1.seek(input2.tell())) return out.failure("%s: cannot find item locations\n");
    for (std::int64_t n = 0; n <= image.I; ++n)
        if (!skip_text(input2)) image.note_cut("a text");
    for (std::int64_t n = 0; n <= image.I && !out.text.failed(); ++n)
        write_item_line(out.text, input1, input2.read_byte());  // input2 noted any cut text
    // input2 has read on from the exits without a positioning: a cut it met
    // before the locations is noted already.
    if (input2.met_end()) image.note_cut("the item locations");
    write_section_break(out.text);
    return std::nullopt;
}

std::optional<Ending> place_comments(const GameImage& image, const PhaseOutput& out)
{
    out.note("Placing Comments...\n");
    for (std::int64_t n = 0; n <= image.A && !out.text.failed(); ++n) write_quoted_line(out.text, "");
    write_section_break(out.text);
    return std::nullopt;
}
