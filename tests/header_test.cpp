// Reading the header words of each engine and writing the header block.

#include <gtest/gtest.h>

#include <array>

#include "image/game_image.h"
#include "image/header.h"
#include "writer/header_block.h"
#include "image/read_handle.h"
#include "image_builder.h"
#include "phase_context.h"
#include "program_runner.h"

namespace {

using testing_support::ScratchDir;

// Engine 1 drops a header word with this value and reads on; the cases for engines 0, 2, 3 and 4
// expect it back as an ordinary entry.
constexpr int kSkip = 3379;

struct HeaderCase {
    const char* shows;
    int engine;
    std::string stored;              // the bytes from the header offset on
    // Entry 0 is not among the stored words and is expected as 0; the first stored word lands in
    // entry 1, or in entry 8 for engine 4.
    std::array<int, 12> entries;     // header entries 0 to 11 afterwards
    std::int64_t data_start_moved;   // bytes DATA_START moved on
    // 1 once a skip marker was passed; it is no count, as two markers give 1 too.
    int clay;
    // Eleven words end at 22 and each skip marker adds 2; where the bytes run out it is the stored
    // length, so five words and one byte give 11.
    std::int64_t end;                // where the handle stands afterwards
    bool cut = false;                // noted as cut by the end of the file
};

std::string words(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values) bytes += image::word(v);
    return bytes;
}

const std::array<int, 12> kPlain = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// In the cases cut short, a byte beyond the end counts as -1. A word wholly beyond it is therefore
// -1 + 256 * -1 = -257, and one whose first byte is 7 reads 7 - 256 = -249. For engine 4 the
// eleventh word is divided by 256: -257 gives -1, and 52 - 256 = -204 gives 0.
const HeaderCase kHeaderCases[] = {
    {"engine 0 in file order", 0, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), kPlain, 0, 0, 22},
    {"engine 2 in file order", 2, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), kPlain, 0, 0, 22},
    {"engine 3 in file order", 3, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), kPlain, 0, 0, 22},
    {"engine 1 skip marker first", 1, words({kSkip, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), kPlain, 2, 1, 24},
    {"engine 1 skip marker fifth", 1, words({1, 2, 3, 4, kSkip, 5, 6, 7, 8, 9, 10, 11}), kPlain, 2, 1, 24},
    {"engine 1 two skip markers", 1, words({kSkip, 1, 2, 3, kSkip, 4, 5, 6, 7, 8, 9, 10, 11}), kPlain, 4,
     1, 26},
    {"engine 1 skip marker right after the eleventh word is not read", 1,
     words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kSkip}), kPlain, 0, 0, 22},
    {"3379 is a plain value for engine 0", 0, words({1, 2, kSkip, 4, 5, 6, 7, 8, 9, 10, 11}),
     {0, 1, 2, kSkip, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0, 22},
    {"3379 is a plain value for engine 2", 2, words({kSkip, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
     {0, kSkip, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0, 22},
    {"3379 is a plain value for engine 3", 3, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kSkip}),
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kSkip}, 0, 0, 22},
    {"3379 is a plain value for engine 4", 4, words({kSkip, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}),
     {0, 4, 3, 2, 6, 7, 8, 9, kSkip, 10, 5, 0}, 0, 0, 22},
    {"engine 4 order, entry 11 from the second byte", 4,
     words({101, 102, 103, 104, 105, 106, 107, 108, 109, 110}) + "\x34\x12",
     {0, 104, 103, 102, 106, 107, 108, 109, 101, 110, 105, 18}, 0, 0, 22},
    {"engine 4 fourth word is the item count", 4, words({0, 0, 0, 25, 0, 0, 0, 0, 0, 0, 0}),
     {0, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 22},
    {"a file that ends inside the header", 0, words({1, 2, 3, 4, 5}) + "\x07",
     {0, 1, 2, 3, 4, 5, 7 - 256, -257, -257, -257, -257, -257}, 0, 0, 11, true},
    {"engine 4 eleventh word beyond the end", 4, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
     {0, 4, 3, 2, 6, 7, 8, 9, 1, 10, 5, -1}, 0, 0, 20, true},
    // Its second byte reads -1, so the first byte counts too:
    // (first - 256) / 256, rounded toward zero.
    {"engine 4 eleventh word cut after a first byte of 0", 4,
     words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + std::string(1, '\0'), {0, 4, 3, 2, 6, 7, 8, 9, 1, 10, 5, -1}, 0,
     0, 21, true},
    {"engine 4 eleventh word cut after a first byte of 0x34", 4,
     words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "\x34", {0, 4, 3, 2, 6, 7, 8, 9, 1, 10, 5, 0}, 0, 0, 21, true},
};

TEST(Header, ReadsEachEngine)
{
    for (const auto& c : kHeaderCases) {
        ScratchDir dir;
        dir.write("image", c.stored);
        ReadHandle handle;
        ASSERT_TRUE(handle.open(dir.file("image")));
        GameImage game;
        game.engine = c.engine;
        // Every case starts from the same value, whatever its engine, because only the distance
        // moved is checked: two skip markers must give 6729.
        game.DATA_START = 6725;
        // Planted so that the check for 0 below shows that readheader cleared the entry.
        game.header[12] = 99;
        readheader(handle, game);
        std::array<int, 12> entries;
        std::copy(game.header, game.header + 12, entries.begin());
        EXPECT_EQ(entries, c.entries) << c.shows;
        EXPECT_EQ(game.header[12], 0) << c.shows;
        EXPECT_EQ(game.DATA_START, 6725 + c.data_start_moved) << c.shows;
        EXPECT_EQ(game.clay, c.clay) << c.shows;
        EXPECT_EQ(handle.tell(), c.end) << c.shows;
        // EXPECT_STREQ takes null pointers, and null equals only null, so an empty note on a whole
        // header would fail too.
        EXPECT_STREQ(game.cut_inside, c.cut ? "the header" : nullptr) << c.shows;
    }
}

struct BlockRun {
    std::string text;     // the database text
    std::string console;  // standard output when the text goes elsewhere
    GameImage game;
};

// Each header entry holds ten times its number, so a value in the output tells which entry it came
// from. take_counts runs whatever the flags are; only write_header_block is given headers.
BlockRun write_block(bool verbose, bool headers)
{
    BlockRun run;
    for (int i = 0; i <= 11; ++i) run.game.header[i] = i == 0 ? 0 : 10 * i;
    testing_support::PhaseContext context;
    context.set_verbose(verbose);
    take_counts(run.game);
    write_header_block(run.game, headers, context.out);
    run.text = context.written();
    run.console = context.shown();
    return run;
}

// Divided by ten, the values name the entries used: 1, 2, 3, 4, 8 and 10. The other entries get no
// line here.
const char kCountLines[] =
    "Number of items =\t10\nNumber of actions =\t20\nNumber of words =\t30\n"
    "Number of rooms =\t40\nWord length =\t80\nNumber of messages =\t100\n";

TEST(Header, WritesTheBlockAndTakesTheCounts)
{
    BlockRun run = write_block(false, false);
    // Twelve entries, one to a line, and then the end line, which holds a single space.
    EXPECT_EQ(run.text, " 0 \n 10 \n 20 \n 30 \n 40 \n 50 \n 60 \n 70 \n 80 \n 90 \n 100 \n 110 \n \n");
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.game.I, 10);
    EXPECT_EQ(run.game.A, 20);
    EXPECT_EQ(run.game.W, 30);
    EXPECT_EQ(run.game.R, 40);
    EXPECT_EQ(run.game.L, 80);
    EXPECT_EQ(run.game.M, 100);

    run = write_block(true, false);
    EXPECT_EQ(run.console, kCountLines);
}

TEST(Header, HeadersAloneWriteOnlyTheEndLine)
{
    // Verbose as well, to show that leaving out the entries does not silence the count lines.
    BlockRun run = write_block(true, true);
    EXPECT_EQ(run.text, " \n");
    EXPECT_EQ(run.console, kCountLines);
    EXPECT_EQ(run.game.M, 100);  // the counts are taken all the same
}

}  // namespace
