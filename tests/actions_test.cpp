// Where engine 2's packed actions leave the tables that follow them when the
// end of the file cuts them short: a read there moves nothing.

#include <gtest/gtest.h>

#include "image/game_image.h"
#include "image/read_handle.h"
#include "image_builder.h"
#include "phase_context.h"
#include "program_runner.h"
#include "writer/actions.h"

namespace {

struct PackedRun {
    GameImage game;
    std::string text;
};

PackedRun convert_packed(const std::string& bytes, std::int64_t action_offset, int A)
{
    testing_support::ScratchDir dir;
    dir.write("image", bytes);
    ReadHandle input1;
    EXPECT_TRUE(input1.open(dir.file("image")));
    PackedRun run;
    testing_support::PhaseContext context;
    run.game.engine = 2;
    run.game.action_offset = action_offset;
    run.game.A = A;
    EXPECT_FALSE(convert_actions(input1, run.game, context.out));
    run.text = context.written();
    return run;
}

TEST(PackedActions, CutShortPlaceTheVerbsAtTheEndOfTheFile)
{
    // One whole record of 5 bytes, then a record whose words run past the end.
    std::string bytes = image::word(1) + '\x01' + image::word(2) + image::word(3) + '\x45' + "\x04";
    PackedRun run = convert_packed(bytes, 0, 2);
    EXPECT_EQ(run.game.verb_offset, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(run.text.substr(run.text.find(" 3 \n")),
              " 3 \n -252 \n -257 \n -257 \n -257 \n -257 \n -257 \n -257 \n" + std::string(" 0\n") +
                  " 0\n 0\n 0\n 0\n 0\n 0\n 0\n\n");
}

TEST(PackedActions, BeyondTheEndPlaceTheVerbsAtTheActionTable)
{
    PackedRun run = convert_packed("short", 9000, 3);
    EXPECT_EQ(run.game.verb_offset, 9000);
    EXPECT_EQ(run.game.noun_offset, 9000 + 1);  // W = 0, L = 0
}

}  // namespace
