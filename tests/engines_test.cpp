// Recognising the engine that wrote a game image by its marker.

#include <gtest/gtest.h>

#include "image/engines.h"
#include "image/game_image.h"
#include "image/read_handle.h"
#include "image_builder.h"
#include "phase_context.h"
#include "program_runner.h"

namespace {

using testing_support::ScratchDir;

// Each row gives an image's bytes and what find_version must make of them: engine is the index it
// returns, -1 when it knows no marker, and the two starts are the offsets the GameImage holds
// afterwards.
struct RecognitionCase {
    const char* shows;
    std::vector<std::pair<std::size_t, std::string>> markers;  // offset, bytes
    std::size_t size;                                          // of the whole image
    int engine;
    std::int64_t header_start, data_start;
};

// Holds the highest marker whole (7269 + 4 = 7273) but ends before engine 4's header start of
// 8246, so recognition cannot depend on the image reaching its header.
const std::size_t kBig = 8000;
// Until recognition succeeds, the offsets stay engine 0's.
const std::int64_t kInitialHeader = 279, kInitialData = 5607;

// A marker counts only if all four of its bytes lie in the file: at 412 that takes 416 bytes, and
// 415 fail. The 159-byte file is one byte short of a whole marker even at the lowest offset, 156.
const RecognitionCase kRecognitionCases[] = {
    {"NORT at 412", {{412, "NORT"}}, kBig, 0, 279, 5607},
    {"NORT at 397", {{397, "NORT"}}, kBig, 1, 6701, 6725},
    {"NORT at 398", {{398, "NORT"}}, kBig, 2, 6862, 6886},
    {"NORT at 156", {{156, "NORT"}}, kBig, 3, 23, 5271},
    {"NORT at 7269", {{7269, "NORT"}}, kBig, 4, 8246, 8275},
    {"SAVE at 7269", {{7269, "SAVE"}}, kBig, 4, 8246, 8275},
    {"records are tried in index order", {{156, "NORT"}, {412, "NORT"}}, kBig, 0, 279, 5607},
    {"NORT wins over SAVE", {{156, "NORT"}, {7269, "SAVE"}}, kBig, 3, 23, 5271},
    {"SAVE anywhere else", {{412, "SAVE"}}, kBig, -1, kInitialHeader, kInitialData},
    {"lower case", {{412, "nort"}}, kBig, -1, kInitialHeader, kInitialData},
    {"a zero byte in the marker", {{412, std::string("NOR\0", 4)}}, kBig, -1, kInitialHeader,
     kInitialData},
    {"another four bytes", {{412, "NORX"}}, kBig, -1, kInitialHeader, kInitialData},
    {"a marker that the end of the file cuts", {{412, "NOR"}}, 415, -1, kInitialHeader, kInitialData},
    {"a marker that ends with the file", {{412, "NORT"}}, 416, 0, 279, 5607},
    {"SAVE that the end of the file cuts", {{7269, "SAV"}}, 7272, -1, kInitialHeader, kInitialData},
    {"an empty file", {}, 0, -1, kInitialHeader, kInitialData},
    {"a file shorter than any marker offset", {}, 159, -1, kInitialHeader, kInitialData},
};

TEST(Engines, RecognisesTheMarker)
{
    testing_support::PhaseContext context;
    for (const auto& c : kRecognitionCases) {
        std::string bytes;
        for (const auto& [offset, marker] : c.markers) image::put(bytes, offset, marker);
        // Sets the exact file length the cut-marker rows depend on; the fill is zero bytes, which
        // form no marker.
        bytes.resize(c.size, '\0');
        ScratchDir dir;
        dir.write("image", bytes);
        ReadHandle handle;
        ASSERT_TRUE(handle.open(dir.file("image")));
        // New for each row, so that offsets set by a recognised engine cannot carry over into a
        // row that expects the initial ones.
        GameImage game;
        EXPECT_EQ(find_version(handle, context.table, game), c.engine) << c.shows;
        EXPECT_EQ(game.HEADER_START, c.header_start) << c.shows;
        EXPECT_EQ(game.DATA_START, c.data_start) << c.shows;
    }
}

TEST(Engines, TheTable)
{
    EngineTable table;
    setupengines(table);
    const char* names[] = {"Velmoran", "Quorvale v1", "Quorvale v2", "Velmoran v2", "Ostrabane"};
    // Asserted before the loop, which indexes both the table and names up to 4.
    ASSERT_EQ(table.no_engines, 5);
    for (int e = 0; e < 5; ++e) {
        EXPECT_STREQ(table.engines[e].name, names[e]);
        // The offsets the test images are built with must agree with the program's own table, or
        // the other tests would place their data where no engine looks.
        image::EngineOffsets at = image::offsets_of(e);
        EXPECT_EQ(table.engines[e].id_start, static_cast<std::int32_t>(at.marker));
        EXPECT_EQ(table.engines[e].header_start, static_cast<std::int32_t>(at.header));
        EXPECT_EQ(table.engines[e].data_start, static_cast<std::int32_t>(at.data));
    }
}

// Each engine named by -v, and a short file refused after one progress line.
TEST(Engines, VerboseNamesTheEngine)
{
    const char* names[] = {"Velmoran", "Quorvale v1", "Quorvale v2", "Velmoran v2", "Ostrabane"};
    for (int e = 0; e < 5; ++e) {
        image::Game game;
        game.engine = e;
        ScratchDir dir;
        dir.write("image", image::build_image(game));
        auto result = testing_support::run_gameconv({"gameconv", "-s", "image"}, dir);
        // Only the lines before the header stage are compared. If that stage is never reported,
        // find gives npos and the whole output is compared.
        EXPECT_EQ(result.out.substr(0, result.out.find("Finding header")),
                  std::string("Opening files...\nChecking version of file...\nEngine: ") + names[e] +
                      "\n");
        EXPECT_EQ(result.status, 0);
    }
    ScratchDir dir;
    // 100 bytes end before the lowest marker offset, 156, so no engine can match and no "Engine:"
    // line appears.
    dir.write("short", std::string(100, 'N'));
    auto result = testing_support::run_gameconv({"gameconv", "-v", "short"}, dir);
    EXPECT_EQ(result.out,
              "Opening files...\nChecking version of file...\ngameconv: Cannot understand the engine!\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
