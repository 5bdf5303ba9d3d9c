// The scan's choice between two games that one marker gives: what a person
// reading each would see (its words, and the bytes and entries that are no
// text and no word), and the order that picks one of them.

#include <gtest/gtest.h>

#include "image/candidate.h"
#include "image/engines.h"
#include "image/read_handle.h"
#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using image::Game;
using samples::with;
using testing_support::ScratchDir;

Candidate classed(const Game& game)
{
    ScratchDir dir;
    dir.write("game", image::build_image(game));
    ReadHandle handle;
    EXPECT_TRUE(handle.open(dir.file("game")));
    EngineTable engines;
    setupengines(engines);
    return class_candidate(handle, 0, engines);
}

TEST(Candidate, CountsWhatAPersonReads)
{
    const Game worked = samples::worked_example();
    // Pair 0 of no word bytes: engine 1 with a skip marker reads it as AUTO
    // and ANY whatever it holds; any other engine as two entries of no word.
    const Game odd_pair_0 = with(worked, [](Game& g) { g.words[0] = {"\x01\x02", "\x7f"}; });
    struct Case {
        const char* shows;
        Game game;
        std::int64_t words, unlike;
    } cases[] = {
        {"the worked example: its zero bytes end texts and pad words", worked, 4, 0},
        {"a control byte in a room text", with(worked, [](Game& g) { g.rooms[1].text = "A\x01sign"; }), 4, 1},
        {"a byte of 128 or more in a message is a letter",
         with(worked, [](Game& g) { g.messages[1] = "caf\xe9"; }), 4, 0},
        {"a word, a blank, then more: no word", with(worked, [](Game& g) { g.words[1].first = "A B"; }), 3, 1},
        {"a word padded with blanks", with(worked, [](Game& g) { g.words[1].first = "AB  "; }), 4, 0},
        {"pair 0 of engine 0 that holds no word", odd_pair_0, 2, 2},
        {"pair 0 of engine 1 after a skip marker",
         with(odd_pair_0, [](Game& g) { g.engine = 1; g.skip_markers = {1}; }), 4, 0},
        {"pair 1 of engine 1 after a skip marker is read as it stands",
         with(worked, [](Game& g) { g.engine = 1; g.skip_markers = {1}; g.words[1].second = "\x01"; }), 3, 1},
    };
    for (const Case& c : cases) {
        const Candidate candidate = classed(c.game);
        ASSERT_EQ(candidate.kind, CandidateClass::game) << c.shows << ": " << candidate.reason;
        EXPECT_EQ(candidate.words, c.words) << c.shows;
        EXPECT_EQ(candidate.unlike, c.unlike) << c.shows;
    }
}

TEST(Candidate, TheBetterReadingIsTheOneWithLessThatIsNoText)
{
    auto reading = [](std::int64_t offset, std::int64_t unlike, std::int64_t words) {
        Candidate candidate;
        candidate.offset = offset;
        candidate.unlike = unlike;
        candidate.words = words;
        return candidate;
    };
    struct Case {
        const char* shows;
        Candidate better, worse;
    } cases[] = {
        {"fewer bytes that are no text, though with fewer words", reading(256, 0, 2), reading(0, 1, 90)},
        {"as many that are no text, more words", reading(256, 3, 10), reading(0, 3, 9)},
        {"a tie on both: the one that starts first", reading(0, 3, 10), reading(256, 3, 10)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(reads_better(c.better, c.worse)) << c.shows;
        EXPECT_FALSE(reads_better(c.worse, c.better)) << c.shows;
    }
    const Candidate same = reading(0, 3, 10);
    EXPECT_FALSE(reads_better(same, same)) << "a reading is no better than itself";
}

}  // namespace
