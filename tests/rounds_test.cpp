// Work in rounds on a few threads: every member runs each round, and no
// round begins before the one before has ended on all.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/os.h"

namespace {

TEST(Rounds, EachRoundBeginsOnceTheOneBeforeHasEndedOnAll)
{
    constexpr int kRounds = 200;
    const struct {
        const char* shows;
        int wanted;
        int last_round;  // the one in which member 0 returns false
    } cases[] = {
        {"one member", 1, 5},
        {"four members", 4, kRounds - 1},
        {"four members, member 0 done at once", 4, 0},
        {"more members than rounds", 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // ran[r][m]: member m has ended round r.
        std::vector<std::vector<std::atomic<int>>> ran(kRounds);
        for (auto& round : ran) round = std::vector<std::atomic<int>>(static_cast<std::size_t>(c.wanted));
        std::vector<int> rounds(static_cast<std::size_t>(c.wanted), 0);
        std::vector<int> early(static_cast<std::size_t>(c.wanted), 0);
        std::atomic<int> told_members{0};
        const int members = os::run_in_rounds(c.wanted, [&](int member, int of) {
            told_members = of;
            const int r = rounds[static_cast<std::size_t>(member)]++;
            if (r >= kRounds) return false;
            // Every member of the round before has ended it, and none has
            // ended this one yet but those that ran before this one did.
            if (r > 0)
                for (int m = 0; m < of; ++m)
                    if (ran[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(m)] == 0)
                        ++early[static_cast<std::size_t>(member)];
            if (r + 1 < kRounds)
                for (int m = 0; m < of; ++m)
                    if (ran[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(m)] != 0)
                        ++early[static_cast<std::size_t>(member)];
            ran[static_cast<std::size_t>(r)][static_cast<std::size_t>(member)] = 1;
            return member != 0 || r < c.last_round;
        });
        ASSERT_GE(members, 1);
        ASSERT_LE(members, c.wanted);
        EXPECT_EQ(told_members, members);
        for (int m = 0; m < c.wanted; ++m) {
            EXPECT_EQ(rounds[static_cast<std::size_t>(m)], m < members ? c.last_round + 1 : 0) << "member " << m;
            EXPECT_EQ(early[static_cast<std::size_t>(m)], 0) << "member " << m;
        }
    }
}

}  // namespace
