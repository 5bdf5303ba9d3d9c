#include "gamemap/member_scans.h"

#include <atomic>
#include <cstdlib>

#include "platform/os.h"

namespace {
// The members each thread scans in a round: a round ends when its slowest
// member does, so a few each lets the others take up the time.
constexpr int kMembersPerThread = 2;
}  // namespace

HeldStreams::HeldStreams(HeldScan& held)
    : held_(held), out_into_(*this, false), err_into_(*this, true), out_(out_into_), err_(err_into_)
{
}

bool HeldStreams::Into::consume(const char* data, std::size_t size)
{
    HeldScan& held = streams_.held_;
    streams_.size_ += size;
    if (streams_.size_ > kHeldText) {
        held.over = true;
        return false;
    }
    if (!held.pieces.empty() && held.pieces.back().message == message_)
        held.pieces.back().text.append(data, size);
    else
        held.pieces.push_back({message_, std::string(data, size)});
    return true;
}

int members_at_once()
{
    const std::string given = os::environment_value("GAMEMAP_MEMBERS");
    if (given.empty() || given.find_first_not_of("0123456789") != std::string::npos || given.size() > 4)
        return kMembersAtOnce;
    return std::max(1, std::atoi(given.c_str()));
}

std::size_t scan_side_by_side(std::size_t count, int at_once, const std::function<void(std::size_t, HeldScan&)>& scan,
                              const std::function<bool(std::size_t, HeldScan&)>& take)
{
    // Two sets of results: one round's scanned while the round before's
    // are taken.
    std::vector<HeldScan> held(static_cast<std::size_t>(2 * at_once * kMembersPerThread));
    std::vector<std::int64_t> round(static_cast<std::size_t>(at_once), 0);
    std::atomic<int> given_in[2] = {{0}, {0}};
    std::atomic<bool> ended{false};
    std::size_t taken = 0;
    os::run_in_rounds(at_once, [&](int member, int members) {
        const std::int64_t r = round[static_cast<std::size_t>(member)]++;
        const int per_round = members * kMembersPerThread;
        const auto slot = [&](std::int64_t of_round, int k) -> HeldScan& {
            return held[static_cast<std::size_t>((of_round % 2) * per_round + k)];
        };
        const auto index = [&](std::int64_t of_round, int k) {
            return static_cast<std::size_t>(of_round * per_round + k);
        };
        if (member == 0) {
            given_in[(r + 1) % 2] = 0;
            for (int k = 0; r > 0 && k < per_round && index(r - 1, k) < count; ++k) {
                if (!take(index(r - 1, k), slot(r - 1, k))) {
                    ended = true;
                    return false;
                }
                ++taken;
            }
            if (index(r, 0) >= count) {
                ended = true;
                return false;
            }
        }
        for (int k = given_in[r % 2]++; k < per_round && index(r, k) < count && !ended; k = given_in[r % 2]++) {
            HeldScan& into = slot(r, k);
            into = HeldScan{};
            scan(index(r, k), into);
        }
        return true;
    });
    return taken;
}
