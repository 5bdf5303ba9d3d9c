#include "writer/items.h"

#include "command_line.h"
#include "image/game_image.h"
#include "image/read_handle.h"
#include "writer/lines.h"
#include "writer/text.h"

std::optional<Ending> convert_messages(ReadHandle& input2, GameImage& image, const Settings& settings)
{
    settings.progress("Converting messages...\n");
    OutputSink& out = *settings.outfile;
    for (std::int64_t n = 0; n <= image.M; ++n)
        if (!write_text_line(out, input2)) image.text_cut_short = true;
    write_section_break(out);
    return std::nullopt;
}

std::optional<Ending> convert_items(ReadHandle& input1, ReadHandle& input2, GameImage& image,
                                    const Settings& settings)
{
    settings.progress("Converting items...\n");
    if (!input1.seek(input2.tell())) return settings.failure("%s: cannot find item locations\n");
    for (std::int64_t n = 0; n <= image.I; ++n)
        if (!skip_text(input2)) image.text_cut_short = true;
    OutputSink& out = *settings.outfile;
    for (std::int64_t n = 0; n <= image.I; ++n)
        if (!write_item_line(out, input1, input2.read_byte())) image.text_cut_short = true;
    write_section_break(out);
    return std::nullopt;
}

std::optional<Ending> place_comments(const GameImage& image, const Settings& settings)
{
    settings.progress("Placing Comments...\n");
    OutputSink& out = *settings.outfile;
    for (std::int64_t n = 0; n <= image.A; ++n) write_quoted_line(out, "");
    write_section_break(out);
    return std::nullopt;
}
