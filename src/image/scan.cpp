#include "image/scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "image/read_handle.h"
#include "platform/os.h"

namespace {

// Large enough that the system calls cost nothing beside the copying, small
// enough that a block is still in the cache when it is scanned.
constexpr std::size_t kBlock = 256 * 1024;
// The bytes kept before each block: the candidates still waiting (a start
// is settled once the scan has read kSettled bytes past it) read their
// markers and header out of the bytes kept, without a system call.
// (Ostrabane's marker lies 7269 bytes on, its header ends 8268 bytes on.)
constexpr std::int64_t kSettled = 9 * 1024;
constexpr std::size_t kKept = 16 * 1024;
static_assert(kSettled + kMarkerSize < static_cast<std::int64_t>(kKept), "a waiting start lies in the bytes kept");

constexpr unsigned char kNort[] = {'N', 'O', 'R', 'T'};
constexpr unsigned char kSave[] = {'S', 'A', 'V', 'E'};
// Positions looked at in one go before a closer look: a loop the compiler
// makes into vector compares.
constexpr std::size_t kStride = 64;

// Whether a marker may start among the n positions from p on: the first two
// bytes of "NORT" or "SAVE". Reads p[n].
bool may_hold_marker(const unsigned char* p, std::size_t n)
{
    unsigned char any = 0;
    for (std::size_t k = 0; k < n; ++k)
        any |= static_cast<unsigned char>(((p[k] == 'N') & (p[k + 1] == 'O')) | ((p[k] == 'S') & (p[k + 1] == 'A')));
    return any != 0;
}

class Scan {
public:
    Scan(const EngineTable& engines, CandidateReport& report, ScanTotals& totals, ReadHandle& check)
        : engines_(engines), report_(report), totals_(totals), check_(check)
    {
    }

    // The markers that start among the first count positions of data, which
    // holds the file from position start on and at least 3 bytes more.
    void find_markers(const unsigned char* data, std::int64_t start, std::size_t count)
    {
        std::size_t k = 0;
        for (; k + kStride <= count; k += kStride)
            if (may_hold_marker(data + k, kStride)) look_closer(data, start, k, k + kStride);
        look_closer(data, start, k, count);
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
    void look_closer(const unsigned char* data, std::int64_t start, std::size_t from, std::size_t to)
    {
        for (std::size_t k = from; k < to; ++k) {
            if (data[k] != 'N' && data[k] != 'S') continue;
            const std::int64_t at = start + static_cast<std::int64_t>(k);
            if (std::memcmp(data + k, kNort, kMarkerSize) == 0) {
                for (int e = 0; e < engines_.no_engines; ++e) wait(at - engines_.engines[e].id_start);
            } else if (std::memcmp(data + k, kSave, kMarkerSize) == 0) {
                wait(at - engines_.engines[kRefusedEngine].id_start);
            }
        }
    }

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
    unsigned char* const block = buffer.get() + kKept;
    std::size_t kept = 0;     // bytes before block
    std::size_t carried = 0;  // of them, the last positions not yet looked at
    std::int64_t next = 0;    // file position of block[0]
    Scan scan(engines, report, totals, check);
    for (;;) {
        const std::int64_t got = os::read_at(file, block, kBlock, next);
        if (got < 0) {
            totals.error = errno;
            break;
        }
        const unsigned char* data = block - kept;
        const std::int64_t data_start = next - static_cast<std::int64_t>(kept);
        const std::size_t held = kept + static_cast<std::size_t>(got);
        if (got == 0) {
            scan.settle_all(data, data_start, held);
            break;
        }
        // Every position that has 3 bytes after it in what is held.
        const std::size_t first = kept - carried;
        const std::size_t last = held >= kMarkerSize - 1 ? held - (kMarkerSize - 1) : 0;
        if (last > first) scan.find_markers(data + first, data_start + static_cast<std::int64_t>(first), last - first);
        carried = held - std::max(first, last);
        next += got;
        scan.settle(data_start + static_cast<std::int64_t>(last), data, data_start, held);
        kept = std::min(held, kKept);
        std::memmove(buffer.get() + kKept - kept, data + held - kept, kept);
    }
    if (!totals.failed() && check.read_failed()) totals.error = check.read_error();
    os::close(file);
    return totals;
}
