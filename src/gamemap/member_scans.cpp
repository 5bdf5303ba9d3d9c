/*
 * Lets several threads scan a zip's members at once while one thread takes the results in member
 * order. HeldStreams and ImageHolder collect into a HeldScan what a scan prints and the game
 * images it finds, each up to a limit; past it they set over and keep no more. HeldBytes serves
 * the held images back at their old offsets. scan_side_by_side keeps two sets of HeldScans, so
 * that take works through one round's results while scan fills the next.
 */
#include "gamemap/member_scans.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

// Both streams add to the one size_, so kHeldText bounds output and messages together: 600,000
// bytes of each pass 1,048,576 and set over. size_ never goes down, so later calls are refused
// too.
bool HeldStreams::Into::consume(const char* data, std::size_t size)
{
    HeldScan& held = streams_.held_;
    streams_.size_ += size;
    if (streams_.size_ > kHeldText) {
        held.over = true;
        return false;
    }
    // Text of the same kind grows the last piece; a switch between output and messages starts a
    // new one, which keeps the order in which the two were flushed.
    if (!held.pieces.empty() && held.pieces.back().message == message_)
        held.pieces.back().text.append(data, size);
    else
        held.pieces.push_back({message_, std::string(data, size)});
    return true;
}

ImageHolder::ImageHolder(const InputFile& input, HeldScan& held, HeldImages& images)
    : input_(input), held_(held), images_(images)
{
}

void ImageHolder::candidate(const Candidate& candidate)
{
    if (candidate.kind != CandidateClass::game || held_.over) return;
    size_ += static_cast<std::size_t>(candidate.extent);
    if (size_ > kHeldImages) {
        held_.over = true;
        return;
    }
    // A read may return fewer bytes than asked, so the loop goes on from where it got to. The
    // image is pushed only once complete, which keeps games and bytes at matching indexes.
    std::string bytes(static_cast<std::size_t>(candidate.extent), '\0');
    for (std::size_t held = 0; held < bytes.size();) {
        const std::int64_t got = input_.read_at(reinterpret_cast<unsigned char*>(&bytes[held]), bytes.size() - held,
                                                candidate.offset + static_cast<std::int64_t>(held));
        if (got <= 0) {
            held_.over = true;
            return;
        }
        held += static_cast<std::size_t>(got);
    }
    images_.games.push_back(candidate);
    images_.bytes.push_back(std::move(bytes));
}

// With size 100 and a game of extent 20 at 40, a read of 30 bytes at 30 zeroes all 30, copies the
// game's 20 to buffer + 10 and returns 30. A read that runs past size is cut there.
std::int64_t HeldBytes::read_at(unsigned char* buffer, std::size_t size, std::int64_t offset)
{
    if (offset >= images_.size) return 0;
    const std::int64_t end = std::min(images_.size, offset + static_cast<std::int64_t>(size));
    std::memset(buffer, 0, static_cast<std::size_t>(end - offset));
    for (std::size_t k = 0; k < images_.games.size(); ++k) {
        const std::int64_t from = std::max(offset, images_.games[k].offset);
        const std::int64_t to = std::min(end, images_.games[k].offset + images_.games[k].extent);
        if (from < to)
            std::memcpy(buffer + (from - offset), images_.bytes[k].data() + (from - images_.games[k].offset),
                        static_cast<std::size_t>(to - from));
    }
    return end - offset;
}

int members_at_once()
{
    // At most four digits keep atoi within 9999; "-1", "4x" and "10000" fall back to
    // kMembersAtOnce, and "0" becomes 1.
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
        // Even and odd rounds use different halves: with 4 members per_round is 8, and round 3
        // puts indexes 24 to 31 in slots 8 to 15.
        const auto slot = [&](std::int64_t of_round, int k) -> HeldScan& {
            return held[static_cast<std::size_t>((of_round % 2) * per_round + k)];
        };
        const auto index = [&](std::int64_t of_round, int k) {
            return static_cast<std::size_t>(of_round * per_round + k);
        };
        if (member == 0) {
            // The next round's counter is zeroed a round early, because any member may draw from
            // it as soon as that round starts.
            given_in[(r + 1) % 2] = 0;
            for (int k = 0; r > 0 && k < per_round && index(r - 1, k) < count; ++k) {
                if (!take(index(r - 1, k), slot(r - 1, k))) {
                    ended = true;
                    return false;
                }
                ++taken;
            }
            // Nothing is left to scan and the round before has just been taken. With 10 members
            // and 8 a round, round 1 scans the last two, and round 2 takes them and stops here.
            if (index(r, 0) >= count) {
                ended = true;
                return false;
            }
        }
        // The atomic increment gives each k to one thread alone; member 0 joins in after its
        // taking. Once ended is set, no further scan is started.
        for (int k = given_in[r % 2]++; k < per_round && index(r, k) < count && !ended; k = given_in[r % 2]++) {
            HeldScan& into = slot(r, k);
            into = HeldScan{};
            scan(index(r, k), into);
        }
        return true;
    });
    return taken;
}
