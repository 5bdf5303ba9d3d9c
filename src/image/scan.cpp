#include "image/scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "image/read_handle.h"
#include "platform/os.h"

namespace {

// The file is read a block at a time, each block in parts that are searched
// for markers while the cache still holds them; a block is small enough to
// stay in the cache while its candidates are classed. (Blocks read and
// searched side by side on threads of their own gained nothing: the copy
// from the system's cache is what a scan waits for.)
constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kPart = 128 * 1024;
// The bytes kept before each block: the candidates still waiting (a start
// is settled once the scan has read kSettled bytes past it) read their
// markers and header out of the bytes kept, without a system call.
// (Ostrabane's marker lies 7269 bytes on, its header ends 8268 bytes on.)
constexpr std::int64_t kSettled = 9 * 1024;
constexpr std::size_t kKept = 16 * 1024;
static_assert(kSettled + kMarkerSize < static_cast<std::int64_t>(kKept), "a waiting start lies in the bytes kept");

constexpr unsigned char kNort[] = {'N', 'O', 'R', 'T'};
constexpr unsigned char kSave[] = {'S', 'A', 'V', 'E'};
// Bytes looked at in one go before a closer look: in random bytes one in
// about 130 such runs holds a pair the test below looks for.
constexpr std::size_t kStride = 256;

// Eight 16-bit words, which g++ and clang make into vector compares as wide
// as the build allows (and into plain ones where it allows none).
using Words = std::uint16_t __attribute__((vector_size(16)));
constexpr std::size_t kWordsSize = sizeof(Words);

constexpr std::uint16_t pair_word(unsigned char first, unsigned char second)
{
    return static_cast<std::uint16_t>(first | second << 8);
}

// Whether a marker may start among the positions p - 1 to p + kStride - 2:
// a marker at an even distance from p holds "NO" or "SA" in a pair of bytes
// at an even distance, one at an odd distance "OR" or "AV", so the pairs at
// even distances are all there is to look at. Reads p[0] to p[kStride - 1].
bool may_hold_marker(const unsigned char* p)
{
    // The words as the bytes lie, low byte first.
    Words nort_even, nort_odd, save_even, save_odd;
    for (std::size_t k = 0; k < kWordsSize / 2; ++k) {
        nort_even[k] = pair_word('N', 'O');
        nort_odd[k] = pair_word('O', 'R');
        save_even[k] = pair_word('S', 'A');
        save_odd[k] = pair_word('A', 'V');
    }
    Words any = {};
    for (std::size_t k = 0; k < kStride; k += kWordsSize) {
        Words w;
        std::memcpy(&w, p + k, kWordsSize);
        any |= reinterpret_cast<Words>((w == nort_even) | (w == nort_odd) | (w == save_even) | (w == save_odd));
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &any, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The markers that start among the count positions from data on (which
// holds 3 bytes more), in order, as their offsets from data, twice over and
// plus 1 for "SAVE".
void find_markers(const unsigned char* data, std::size_t count, std::vector<std::int64_t>& found)
{
    const auto look_closer = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (std::memcmp(data + k, kNort, kMarkerSize) == 0) found.push_back(2 * static_cast<std::int64_t>(k));
            if (std::memcmp(data + k, kSave, kMarkerSize) == 0) found.push_back(2 * static_cast<std::int64_t>(k) + 1);
        }
    };
    // The run of bytes from k on tells of the positions k - 1 to
    // k + kStride - 2; the positions left after the last whole run are
    // looked at one by one.
    std::size_t k = 0;
    for (; k + kStride <= count; k += kStride)
        if (may_hold_marker(data + k)) look_closer(k == 0 ? 0 : k - 1, k + kStride - 1);
    look_closer(k == 0 ? 0 : k - 1, count);
}

// A block as it is read and searched.
struct BlockRead {
    os::File file = os::kNoFile;
    unsigned char* into = nullptr;
    std::int64_t at = 0;
    std::int64_t got = 0;  // bytes read; -1 when the read failed
    int error = 0;
    std::vector<std::int64_t> markers;  // as find_markers gives them
};

void read_and_search(BlockRead& block)
{
    block.got = 0;
    block.markers.clear();
    // A part at a time. The last 3 positions of a part need bytes of the
    // next; those of the block are looked at with the next block.
    std::size_t searched = 0;
    while (block.got < static_cast<std::int64_t>(kBlock)) {
        const std::size_t part = std::min(kPart, kBlock - static_cast<std::size_t>(block.got));
        const std::int64_t got = os::read_at(block.file, block.into + block.got, part, block.at + block.got);
        if (got < 0) {
            block.error = errno;
            block.got = -1;
            return;
        }
        if (got == 0) break;
        block.got += got;
        const std::size_t held = static_cast<std::size_t>(block.got);
        if (held > searched + (kMarkerSize - 1)) {
            const std::size_t before = block.markers.size();
            find_markers(block.into + searched, held - (kMarkerSize - 1) - searched, block.markers);
            for (std::size_t m = before; m < block.markers.size(); ++m)
                block.markers[m] += 2 * static_cast<std::int64_t>(searched);
            searched = held - (kMarkerSize - 1);
        }
    }
}

class Scan {
public:
    Scan(const EngineTable& engines, CandidateReport& report, ScanTotals& totals, ReadHandle& check)
        : engines_(engines), report_(report), totals_(totals), check_(check)
    {
    }

    // A marker at position at, in file order: every start that no later
    // marker can give is classed first, out of the bytes from start on.
    void marker(std::int64_t at, bool save, const unsigned char* data, std::int64_t start, std::size_t size)
    {
        settle(at, data, start, size);
        if (save) return wait(at - engines_.engines[kRefusedEngine].id_start);
        for (int e = 0; e < engines_.no_engines; ++e) wait(at - engines_.engines[e].id_start);
    }

    // The markers found at the offsets from position from on.
    void markers(const std::vector<std::int64_t>& found, std::int64_t from, const unsigned char* data,
                 std::int64_t start, std::size_t size)
    {
        for (std::int64_t m : found) marker(from + m / 2, m % 2 != 0, data, start, size);
    }

    // Classes every waiting start that no marker from position frontier on
    // can give, reading them out of the bytes from start on.
    void settle(std::int64_t frontier, const unsigned char* data, std::int64_t start, std::size_t size)
    {
        while (!waiting_.empty() && *waiting_.begin() + kSettled <= frontier) {
            classify(*waiting_.begin(), data, start, size);
            waiting_.erase(waiting_.begin());
        }
    }

    void settle_all(const unsigned char* data, std::int64_t start, std::size_t size)
    {
        settle(std::numeric_limits<std::int64_t>::max() - kSettled, data, start, size);
    }

private:
    void wait(std::int64_t offset)
    {
        if (offset >= 0) waiting_.insert(offset);
    }

    void classify(std::int64_t offset, const unsigned char* data, std::int64_t start, std::size_t size)
    {
        Candidate candidate;
        if (const auto decided = decided_.find(offset); decided != decided_.end()) {
            candidate = decided->second;
            decided_.erase(decided);
        } else {
            check_.view(data, start, size);
            candidate = class_candidate(check_, offset, engines_);
            share_marker(candidate, data, start, size);
        }
        switch (candidate.kind) {
        case CandidateClass::game: {
            ++totals_.games;
            // The images found earlier whose extent reaches past this start;
            // the first of them is the one it lies in.
            for (auto k = open_.begin(); k != open_.end();) k = k->second <= offset ? open_.erase(k) : std::next(k);
            if (!open_.empty()) candidate.inside = open_.begin()->first;
            open_[offset] = offset + candidate.extent;
            break;
        }
        case CandidateClass::ostrabane: ++totals_.ostrabane; break;
        case CandidateClass::no_game: ++totals_.no_game; break;
        }
        report_.candidate(candidate);
    }

    // A marker belongs to one image. Engines 0 and 3 keep their header as
    // far before their marker, so an image of one is also read as a start of
    // the other 256 bytes away, which the zeros around a small image let
    // pass. Of the games that one marker gives, the one whose texts hold the
    // most is the game (the first of them when they hold as much); the other
    // starts are classed at once, and reported in their turn.
    void share_marker(Candidate& candidate, const unsigned char* data, std::int64_t start, std::size_t size)
    {
        const std::int64_t marker = candidate.marker(engines_);
        for (int e = 0; e < engines_.no_engines && candidate.kind == CandidateClass::game; ++e) {
            const std::int64_t other = marker - engines_.engines[e].id_start;
            if (other <= candidate.offset || !waiting_.count(other) || decided_.count(other)) continue;
            check_.view(data, start, size);
            Candidate rival = class_candidate(check_, other, engines_);
            if (rival.kind == CandidateClass::game && rival.marker(engines_) == marker) {
                if (rival.text_bytes > candidate.text_bytes)
                    lose(candidate, rival);
                else
                    lose(rival, candidate);
            }
            decided_[other] = rival;
        }
    }

    static void lose(Candidate& loser, const Candidate& winner)
    {
        loser.kind = CandidateClass::no_game;
        loser.extent = 0;
        loser.reason = "its marker is that of the game image at " + std::to_string(winner.offset);
    }

    const EngineTable& engines_;
    CandidateReport& report_;
    ScanTotals& totals_;
    ReadHandle& check_;
    std::set<std::int64_t> waiting_;
    std::map<std::int64_t, std::int64_t> open_;  // found images by start: their ends
    std::map<std::int64_t, Candidate> decided_;  // starts classed before their turn
};

}  // namespace

ScanTotals scan_for_images(const std::string& name, const EngineTable& engines, CandidateReport& report)
{
    ScanTotals totals;
    ReadHandle check;
    const os::File file = os::open_for_reading(name);
    if (file == os::kNoFile || !check.open(name)) {
        totals.error = errno;
        if (file != os::kNoFile) os::close(file);
        return totals;
    }
    os::FileInfo info;
    if (os::describe(file, info)) totals.size = info.size;

    // The bytes kept from before, then the block: a marker cut by the end
    // of a block is found whole at the start of the next.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kKept + kBlock]);
    BlockRead block;
    block.file = file;
    block.into = buffer.get() + kKept;
    std::vector<std::int64_t> carried_markers;
    std::size_t kept = 0;     // bytes before the block
    std::size_t carried = 0;  // of them, the last positions not yet looked at
    Scan scan(engines, report, totals, check);
    for (;;) {
        read_and_search(block);
        if (block.got < 0) {
            totals.error = block.error;
            break;
        }
        const std::size_t got = static_cast<std::size_t>(block.got);
        const unsigned char* data = block.into - kept;
        const std::int64_t data_start = block.at - static_cast<std::int64_t>(kept);
        const std::size_t held = kept + got;
        if (got == 0) {
            scan.settle_all(data, data_start, held);
            break;
        }
        // Every position that has 3 bytes after it in what is held, in file
        // order: those carried from before, then the block's.
        const std::size_t last = held >= kMarkerSize - 1 ? held - (kMarkerSize - 1) : 0;
        const std::size_t from = kept - carried, to = std::min(kept, last);
        carried_markers.clear();
        if (to > from) find_markers(data + from, to - from, carried_markers);
        scan.markers(carried_markers, data_start + static_cast<std::int64_t>(from), data, data_start, held);
        scan.markers(block.markers, block.at, data, data_start, held);
        carried = held - std::max(from, last);
        block.at += block.got;
        scan.settle(data_start + static_cast<std::int64_t>(last), data, data_start, held);
        kept = std::min(held, kKept);
        std::memmove(buffer.get() + kKept - kept, data + held - kept, kept);
    }
    if (!totals.failed() && check.read_failed()) totals.error = check.read_error();
    os::close(file);
    return totals;
}
