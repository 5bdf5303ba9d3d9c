#include "image/header.h"

#include "image/engines.h"
#include "image/game_image.h"
#include "image/read_handle.h"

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
            ++image.skip_markers;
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
    if (handle.met_end()) image.note_cut("the header");
    take_counts(image);
}

void take_counts(GameImage& image)
{
    image.I = image.header[1];
    image.A = image.header[2];
    image.W = image.header[3];
    image.R = image.header[4];
    image.L = image.header[8];
    image.M = image.header[10];
}
