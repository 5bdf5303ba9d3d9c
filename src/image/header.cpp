#include "image/header.h"

#include <iterator>

#include "command_line.h"
#include "ending.h"
#include "image/engines.h"
#include "image/game_image.h"
#include "image/read_handle.h"
#include "writer/lines.h"

namespace {

constexpr int kSkipMarker = 3379;  // 0x0D33, stored as the bytes 0x33 0x0D
constexpr int kSkipEngine = 1;

// Engine 4 stores its header words in this order of entries.
constexpr int kRefusedEngineEntry[12] = {0, 8, 3, 2, 1, 10, 4, 5, 6, 7, 9, 11};

}  // namespace

void readheader(ReadHandle& handle, GameImage& image)
{
    image.header[0] = 0;
    for (int n = 1; n <= 11;) {
        int v = handle.read_word();
        if (image.engine == kSkipEngine && v == kSkipMarker) {
            image.DATA_START += 2;
            image.clay = 1;
            continue;
        }
        if (image.engine == kRefusedEngine) {
            // Of the eleventh word only the second byte counts.
            image.header[kRefusedEngineEntry[n]] = n == 11 ? v / 256 : v;
        } else {
            image.header[n] = v;
        }
        ++n;
    }
    image.header[12] = 0;
}

void write_header_block(GameImage& image, const Settings& settings)
{
    struct Count {
        int entry;
        std::int32_t GameImage::*count;
        const char* progress;
    };
    static const Count counts[] = {
        {1, &GameImage::I, "Number of items =\t%d\n"},
        {2, &GameImage::A, "Number of actions =\t%d\n"},
        {3, &GameImage::W, "Number of words =\t%d\n"},
        {4, &GameImage::R, "Number of rooms =\t%d\n"},
        {8, &GameImage::L, "Word length =\t%d\n"},
        {10, &GameImage::M, "Number of messages =\t%d\n"},
    };
    OutputSink& out = *settings.outfile;
    const Count* next = counts;
    for (int i = 0; i <= 11; ++i) {
        if (!settings.headers) write_number_line(out, image.header[i]);
        if (next != std::end(counts) && next->entry == i) {
            image.*(next->count) = image.header[i];
            if (settings.verbose)
                settings.console->write(format_message(next->progress, image.header[i]));
            ++next;
        }
    }
    write_header_end(out);
}
