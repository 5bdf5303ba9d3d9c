/*
 * Writes the room block in two passes over the descriptions: the first only skips through them to
 * learn where the exit table begins, the second writes them while input2 reads the exits
 * alongside.
 */
#include "writer/rooms.h"

#include "image/game_image.h"
#include "image/read_handle.h"
#include "image/text_string.h"
#include "writer/lines.h"
#include "writer/phase_output.h"

namespace {
constexpr int kExitsPerRoom = 6;
}

std::optional<Ending> convert_rooms(ReadHandle& input1, ReadHandle& input2, GameImage& image,
                                    const PhaseOutput& out)
{
    out.note("Converting rooms...\n");
    // Widened before the addition, so that the largest int cannot overflow.
    const std::int64_t rooms = std::int64_t{image.R} + 1;
    if (!input1.seek(image.room_offset)) return out.failure("%s: cannot find room descriptions\n");
    for (std::int64_t n = 0; n < rooms; ++n)
        if (!skip_text(input1)) image.note_cut("a text");
    if (!input2.seek(input1.tell())) return out.failure("%s: cannot find room exits\n");
    if (!input1.seek(image.room_offset)) return out.failure("%s: cannot find room descriptions\n");

    // Both handles must move in step, six exit bytes to one text: the exits of room 2 begin 12
    // bytes into the table.
    for (std::int64_t n = 0; n < rooms && !out.text.failed(); ++n) {
        for (int k = 0; k < kExitsPerRoom; ++k) write_number_line(out.text, input2.read_byte());
        write_text_line(out.text, input1);  // the first pass noted any cut
    }
    if (input2.met_end()) image.note_cut("the exits");
    write_section_break(out.text);
    return std::nullopt;
}
