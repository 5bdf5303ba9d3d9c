/*
 * Walks the header numbers in index order, sending each to the database text and a chosen few to
 * the progress stream as well, then closes the block.
 */
#include "writer/header_block.h"

#include <iterator>

#include "image/game_image.h"
#include "writer/lines.h"
#include "writer/phase_output.h"

void write_header_block(const GameImage& image, bool headers_only, const PhaseOutput& out)
{
    struct Count {
        int entry;
        const char* progress;
    };
    static const Count counts[] = {
        {1, "Number of items =\t%d\n"},  {2, "Number of actions =\t%d\n"},
        {3, "Number of words =\t%d\n"},  {4, "Number of rooms =\t%d\n"},
        {8, "Word length =\t%d\n"},      {10, "Number of messages =\t%d\n"},
    };
    // next only moves forward, so counts must stay sorted by entry: after the row for 4 it waits
    // at 8, and numbers 5 to 7 give no note.
    const Count* next = counts;
    for (int i = 0; i <= 11; ++i) {
        if (!headers_only) write_number_line(out.text, image.header[i]);
        if (next != std::end(counts) && next->entry == i) {
            out.note(format_message(next->progress, image.header[i]));
            ++next;
        }
    }
    write_header_end(out.text);
}
