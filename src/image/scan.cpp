#include "image/scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "image/input_file.h"
#include "image/read_handle.h"
#include "platform/os.h"

namespace {

// The file is read in turns of a block, each turn on a thread of its
// own, a few turns side by side: the copy from the system's cache, the
// search for markers and the classing of the candidates they give are what
// a scan waits for, and each turn does all three while its block is still
// in the cache. The calling thread then goes over the turns in the order of
// the file, for what only that order tells (which start waits for which
// marker, which image lies in which). A block is small enough to stay in
// the cache. The threads meet once a round, so a round holds many turns
// for each thread, each thread taking the next turn not yet taken: a thread
// the system lets wait, or one with more to class, then holds up little of
// the round, and the rounds are few.
// The fuzz build makes the block, the threads, the turns of a thread and
// the candidates a turn classes few (GAMECONV_SCAN_BLOCK, _THREADS, _TURNS,
// _CLASSED), so that inputs of a few KiB cross blocks, turns and rounds;
// the programs keep these defaults.
#ifndef GAMECONV_SCAN_BLOCK
#define GAMECONV_SCAN_BLOCK (512 * 1024)
#endif
#ifndef GAMECONV_SCAN_TURNS
#define GAMECONV_SCAN_TURNS 8
#endif
#ifndef GAMECONV_SCAN_CLASSED
#define GAMECONV_SCAN_CLASSED 1024
#endif
constexpr std::size_t kBlock = GAMECONV_SCAN_BLOCK;
constexpr std::int64_t kTurn = static_cast<std::int64_t>(kBlock);
static_assert(kBlock >= kMarkerSize, "a block holds a marker");
static_assert(2 * (kTurn + kMarkerSize) <= std::numeric_limits<std::uint32_t>::max(), "a marker's place in its turn");
// Up to eight threads, as many as the machine runs side by side: on a
// machine of many cores the copy and the search go as fast as the memory
// allows, past what one thread that copies alone (as cat does) reaches.
#ifndef GAMECONV_SCAN_THREADS
#define GAMECONV_SCAN_THREADS 8
#endif
constexpr int kThreads = GAMECONV_SCAN_THREADS;
constexpr int kTurnsPerThread = GAMECONV_SCAN_TURNS;
// The candidates a turn classes at most; in a file thick with markers the
// calling thread classes the rest, so that memory stays bounded (about
// 100 MB in a file of nothing but markers, a few MB in any other).
constexpr std::size_t kClassedInTurn = GAMECONV_SCAN_CLASSED;
// The bytes read before each block as well: a marker cut by the start of a
// block is found whole there, and the header of a start before it is read
// out of the block, without a system call. (Ostrabane's marker lies 7269
// bytes on, its header ends 8268 bytes on.) A start is settled once the
// scan has searched kSettled bytes past it: no later marker can give it.
constexpr std::int64_t kSettled = 9 * 1024;
constexpr std::size_t kKept = 16 * 1024;
static_assert(kSettled + kMarkerSize < static_cast<std::int64_t>(kKept), "a start lies in the bytes kept");

constexpr unsigned char kNort[] = {'N', 'O', 'R', 'T'};
constexpr unsigned char kSave[] = {'S', 'A', 'V', 'E'};
// Bytes looked at in one go before a closer look: in random bytes one in
// about 130 such runs holds a pair the test below looks for.
constexpr std::size_t kStride = 256;

// Sixteen 16-bit words, which g++ and clang make into vector compares as
// wide as the code is built for (and into plain ones where it allows none).
using Words = std::uint16_t __attribute__((vector_size(32)));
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
    std::uint64_t quarters[4];
    std::memcpy(quarters, &any, sizeof quarters);
    return (quarters[0] | quarters[1] | quarters[2] | quarters[3]) != 0;
}

// The markers that start among the count positions from data on (which
// holds 3 bytes more), in order, as their offsets from data, twice over and
// plus 1 for "SAVE". On x86-64 Linux, g++ builds it twice, for the machines
// with AVX2, whose compares take twice the bytes, and for all others, and
// the loader picks the one the machine runs.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void find_markers(const unsigned char* data, std::size_t count, std::vector<std::uint32_t>& found)
{
    const auto look_closer = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (std::memcmp(data + k, kNort, kMarkerSize) == 0) found.push_back(static_cast<std::uint32_t>(2 * k));
            if (std::memcmp(data + k, kSave, kMarkerSize) == 0) found.push_back(static_cast<std::uint32_t>(2 * k + 1));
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

// The starts a marker at position at gives, which the scan waits for.
template <typename Start>
void starts_of(std::int64_t at, bool save, const EngineTable& engines, Start start)
{
    if (save) {
        start(at - engines.engines[kRefusedEngine].id_start);
        return;
    }
    for (int e = 0; e < engines.no_engines; ++e) start(at - engines.engines[e].id_start);
}

// What one turn found: its markers, in order, as their distances from base
// twice over and plus 1 for "SAVE" (four bytes a marker in a file of
// nothing else), and the candidates they give, classed.
struct Turn {
    std::int64_t base = 0;
    std::vector<std::uint32_t> markers;
    std::map<std::int64_t, Candidate> classed;
    // Where the search stopped: no marker starts before it but those found.
    std::int64_t searched = 0;
    bool ended = false;  // the file ends in the turn
    int error = 0;       // errno when a read failed
};

// A thread's own reading: a block with the kKept bytes before it (fewer at
// the start of the file), and a handle for classing out of it.
class TurnReader {
public:
    TurnReader(const InputFile& input, const EngineTable& engines)
        : input_(input), engines_(engines), bytes_(new unsigned char[kKept + kBlock])
    {
        handle_.open(input);
    }

    ReadHandle& handle() { return handle_; }

    void read(std::int64_t at, Turn& turn)
    {
        turn.markers.clear();
        turn.classed.clear();
        turn.ended = false;
        turn.error = 0;
        turn.searched = at >= kMarkerSize - 1 ? at - (kMarkerSize - 1) : 0;
        turn.base = turn.searched;
        read_block(at, turn);
    }

private:
    void read_block(std::int64_t at, Turn& turn)
    {
        const std::size_t kept = static_cast<std::size_t>(std::min<std::int64_t>(at, kKept));
        const std::int64_t start = at - static_cast<std::int64_t>(kept);
        std::size_t held = 0;
        while (held < kept + kBlock) {
            const std::int64_t got = input_.read_at(bytes_.get() + held, kept + kBlock - held,
                                                    start + static_cast<std::int64_t>(held));
            if (got < 0) {
                turn.error = errno;
                return;
            }
            if (got == 0) break;
            held += static_cast<std::size_t>(got);
        }
        turn.ended = held < kept + kBlock;
        // Every position that has 3 bytes after it in the block, from where
        // the search stopped on.
        const std::size_t from = static_cast<std::size_t>(turn.searched - start);
        const std::size_t first = turn.markers.size();
        if (held > from + (kMarkerSize - 1)) {
            find_markers(bytes_.get() + from, held - (kMarkerSize - 1) - from, turn.markers);
            turn.searched = start + static_cast<std::int64_t>(held - (kMarkerSize - 1));
        }
        handle_.view(bytes_.get(), start, held);
        for (std::size_t m = first; m < turn.markers.size(); ++m) {
            std::uint32_t& marker = turn.markers[m];
            marker += static_cast<std::uint32_t>(2 * (start + static_cast<std::int64_t>(from) - turn.base));
            starts_of(turn.base + marker / 2, marker % 2 != 0, engines_, [&](std::int64_t offset) {
                if (offset < 0 || turn.classed.size() >= kClassedInTurn || turn.classed.count(offset)) return;
                turn.classed.emplace(offset, class_candidate(handle_, offset, engines_));
                handle_.view(bytes_.get(), start, held);
            });
        }
    }

    const InputFile& input_;
    const EngineTable& engines_;
    std::unique_ptr<unsigned char[]> bytes_;
    ReadHandle handle_;
};

class Scan {
public:
    Scan(const EngineTable& engines, CandidateReport& report, ScanTotals& totals, ReadHandle& check)
        : engines_(engines), report_(report), totals_(totals), check_(check)
    {
    }

    // The markers a turn found, in file order: every start that no later
    // marker can give is classed first. False once the file has ended or
    // could not be read.
    bool take(Turn& turn)
    {
        for (std::uint32_t m : turn.markers) {
            const std::int64_t at = turn.base + m / 2;
            settle(at, turn);
            if (totals_.stopped) return false;
            starts_of(at, m % 2 != 0, engines_, [&](std::int64_t offset) {
                if (offset >= 0) waiting_.insert(offset);
            });
        }
        if (turn.error != 0) {
            totals_.error = turn.error;
            return false;
        }
        if (turn.ended) {
            settle(std::numeric_limits<std::int64_t>::max() - kSettled, turn);
            return false;
        }
        settle(turn.searched, turn);
        return !totals_.stopped;
    }

private:
    // Classes every waiting start that no marker from position frontier on
    // can give.
    void settle(std::int64_t frontier, Turn& turn)
    {
        while (!totals_.stopped && !waiting_.empty() && *waiting_.begin() + kSettled <= frontier) {
            classify(*waiting_.begin(), turn);
            waiting_.erase(waiting_.begin());
        }
    }

    // The class of the start at offset: as a turn found it (the turn before
    // the one being taken may have, when a marker of each gives it), else
    // read here.
    Candidate class_of(std::int64_t offset, Turn& turn)
    {
        for (std::map<std::int64_t, Candidate>* classed : {&turn.classed, &earlier_}) {
            const auto found = classed->find(offset);
            if (found == classed->end()) continue;
            Candidate candidate = std::move(found->second);
            classed->erase(found);
            return candidate;
        }
        return class_candidate(check_, offset, engines_);
    }

    void classify(std::int64_t offset, Turn& turn)
    {
        Candidate candidate;
        if (const auto decided = decided_.find(offset); decided != decided_.end()) {
            candidate = decided->second;
            decided_.erase(decided);
        } else {
            candidate = class_of(offset, turn);
            share_marker(candidate, turn);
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
        if (report_.stopped()) totals_.stopped = true;
    }

    // A marker belongs to one image. Engines 0 and 3 keep their header as
    // far before their marker, so an image of one is also read as a start of
    // the other 256 bytes away, and the header of any engine can stand by
    // chance in another's tables. Of the games that one marker gives, the
    // one a person would read as a game is the game (reads_better says
    // which); the other starts are classed at once, and reported in their
    // turn as markers without a game.
    void share_marker(Candidate& candidate, Turn& turn)
    {
        if (candidate.kind != CandidateClass::game) return;
        const std::int64_t marker = candidate.marker(engines_);
        std::vector<Candidate*> games = {&candidate};
        for (int e = 0; e < engines_.no_engines; ++e) {
            const std::int64_t other = marker - engines_.engines[e].id_start;
            if (other <= candidate.offset || !waiting_.count(other) || decided_.count(other)) continue;
            Candidate& rival = decided_[other] = class_of(other, turn);
            if (rival.kind == CandidateClass::game && rival.marker(engines_) == marker) games.push_back(&rival);
        }
        Candidate* game = games.front();
        for (Candidate* rival : games)
            if (reads_better(*rival, *game)) game = rival;
        for (Candidate* rival : games)
            if (rival != game) lose(*rival, *game);
    }

    static void lose(Candidate& loser, const Candidate& winner)
    {
        loser.kind = CandidateClass::no_game;
        loser.extent = 0;
        loser.reason = "its marker is that of the game image at " + std::to_string(winner.offset);
    }

public:
    // The candidates a turn classed that are still waiting when the next
    // turn is taken.
    void keep_for_next(Turn& turn)
    {
        earlier_.clear();
        for (auto& [offset, candidate] : turn.classed)
            if (waiting_.count(offset)) earlier_.emplace(offset, std::move(candidate));
        turn.classed.clear();
    }

private:
    const EngineTable& engines_;
    CandidateReport& report_;
    ScanTotals& totals_;
    ReadHandle& check_;
    std::set<std::int64_t> waiting_;
    std::map<std::int64_t, std::int64_t> open_;  // found images by start: their ends
    std::map<std::int64_t, Candidate> decided_;  // starts classed before their turn
    std::map<std::int64_t, Candidate> earlier_;  // classed by the turn before
};

}  // namespace

ScanTotals scan_for_images(const InputFile& input, const EngineTable& engines, CandidateReport& report)
{
    ScanTotals totals;
    ReadHandle check;
    check.open(input);
    totals.size = input.size();
    if (!input.streamed()) os::expect_reading_in_order(input.file());

    // Each round the threads read the round's turns, each the next not yet
    // taken, into one of two sets of turns, while thread 0 first takes, in
    // order, the turns read in the round before.
    Scan scan(engines, report, totals, check);
    // Each thread makes its own reader, so that a run on fewer threads has
    // the memory of fewer.
    std::vector<std::unique_ptr<TurnReader>> readers(kThreads);
    std::vector<Turn> turns(2 * kThreads * kTurnsPerThread);
    std::vector<std::int64_t> round(kThreads, 0);
    // The turns of a round taken so far, for the rounds of each set; a
    // round's count is set back to 0 in the round before it, once the round
    // before that has ended.
    std::atomic<int> taken_in[2] = {{0}, {0}};
    // No more threads than the file has turns for, kTurnsPerThread each: a
    // small file is read on the calling thread alone.
    const std::int64_t per_thread = kTurnsPerThread * kTurn;
    // Bytes streamed (a member inflated as it is read) are read in order, on
    // the calling thread alone.
    const std::int64_t needed =
        input.streamed() ? 1 : std::max<std::int64_t>(1, (totals.size + per_thread - 1) / per_thread);
    os::run_in_rounds(static_cast<int>(std::min<std::int64_t>(kThreads, needed)), [&](int member, int members) {
        const std::int64_t r = round[static_cast<std::size_t>(member)]++;
        const int per_round = members * kTurnsPerThread;
        const auto turn = [&](std::int64_t of_round, int k) -> Turn& {
            return turns[static_cast<std::size_t>((of_round % 2) * per_round + k)];
        };
        if (member == 0) {
            taken_in[(r + 1) % 2] = 0;
            for (int k = 0; r > 0 && k < per_round; ++k) {
                Turn& taken = turn(r - 1, k);
                if (!scan.take(taken)) return false;
                scan.keep_for_next(taken);
            }
        }
        std::unique_ptr<TurnReader>& reader = readers[static_cast<std::size_t>(member)];
        for (int k = taken_in[r % 2]++; k < per_round; k = taken_in[r % 2]++) {
            if (!reader) reader.reset(new TurnReader(input, engines));
            reader->read((r * per_round + k) * kTurn, turn(r, k));
        }
        return true;
    });
    for (const auto& reader : readers)
        if (reader && !totals.failed() && reader->handle().read_failed()) totals.error = reader->handle().read_error();
    if (!totals.failed() && check.read_failed()) totals.error = check.read_error();
    return totals;
}
