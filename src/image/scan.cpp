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

// The file is read in rounds of slices, each slice read and searched for
// markers on a thread of its own, side by side: a slice large enough that
// starting a thread costs little beside its copying and search, small
// enough that the round stays in the cache to be classed.
constexpr std::size_t kSlice = 1024 * 1024;
constexpr int kSlices = 4;
constexpr std::size_t kBlock = kSlice * kSlices;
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
// The markers that start among the count positions from data on (which
// holds 3 bytes more), as their offsets from data, twice over and plus 1
// for "SAVE", in order. The C library's memchr runs through a block as fast
// as the memory gives it; it looks for the second byte of each marker, the
// rest is checked where it stops.
void find_markers(const unsigned char* data, std::size_t count, std::vector<std::int64_t>& found)
{
    const std::size_t first = found.size();
    const auto find = [&](const unsigned char* marker, std::int64_t save) {
        const std::size_t before = found.size();
        const unsigned char* const end = data + count + 1;  // past the second byte of the last start
        for (const unsigned char* at = data + 1; at < end;) {
            const void* hit = std::memchr(at, marker[1], static_cast<std::size_t>(end - at));
            if (!hit) break;
            const unsigned char* second = static_cast<const unsigned char*>(hit);
            if (second[-1] == marker[0] && second[1] == marker[2] && second[2] == marker[3])
                found.push_back(2 * (second - 1 - data) + save);
            at = second + 1;
        }
        return before;
    };
    find(kNort, 0);
    const std::size_t saves = find(kSave, 1);
    std::inplace_merge(found.begin() + static_cast<std::ptrdiff_t>(first), found.begin() + static_cast<std::ptrdiff_t>(saves),
                       found.end());
}

// One slice of a round: read, then searched.
struct Slice {
    os::File file = os::kNoFile;
    unsigned char* into = nullptr;
    std::int64_t at = 0;
    std::int64_t got = 0;  // bytes read; -1 when the read failed
    int error = 0;
    std::vector<std::int64_t> markers;  // as find_markers gives them
};

void read_and_search(void* slices, int k)
{
    Slice& slice = static_cast<Slice*>(slices)[k];
    slice.got = 0;
    slice.markers.clear();
    // A part at a time, each searched while the cache still holds it. The
    // last 3 positions of a part need bytes of the next; those of the slice
    // the round looks at once every slice is read.
    std::size_t searched = 0;
    while (slice.got < static_cast<std::int64_t>(kSlice)) {
        const std::size_t part = std::min(kPart, kSlice - static_cast<std::size_t>(slice.got));
        const std::int64_t got = os::read_at(slice.file, slice.into + slice.got, part, slice.at + slice.got);
        if (got < 0) {
            slice.error = errno;
            slice.got = -1;
            return;
        }
        if (got == 0) break;
        slice.got += got;
        const std::size_t held = static_cast<std::size_t>(slice.got);
        if (held > searched + (kMarkerSize - 1)) {
            const std::size_t before = slice.markers.size();
            find_markers(slice.into + searched, held - (kMarkerSize - 1) - searched, slice.markers);
            for (std::size_t m = before; m < slice.markers.size(); ++m)
                slice.markers[m] += 2 * static_cast<std::int64_t>(searched);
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

    // The bytes kept from before, then the round's slices: a marker cut by
    // the end of a slice is found whole once the next one is read.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kKept + kBlock]);
    unsigned char* const block = buffer.get() + kKept;
    Slice slices[kSlices];
    std::vector<std::int64_t> seams;  // markers across the ends of slices
    std::size_t kept = 0;     // bytes before block
    std::size_t carried = 0;  // of them, the last positions not yet looked at
    std::int64_t next = 0;    // file position of block[0]
    Scan scan(engines, report, totals, check);
    for (;;) {
        // As many slices as the file has bytes left, so that a small file
        // starts no thread.
        const std::int64_t left = std::max<std::int64_t>(totals.size - next, 1);
        const int count = static_cast<int>(std::min<std::int64_t>(kSlices, (left + kSlice - 1) / kSlice));
        for (int k = 0; k < count; ++k) {
            slices[k].file = file;
            slices[k].into = block + k * kSlice;
            slices[k].at = next + static_cast<std::int64_t>(k * kSlice);
        }
        os::run_side_by_side(count, read_and_search, slices);
        // The bytes read in a row: a slice cut short by the end of the file
        // ends the round.
        std::size_t got = 0;
        int used = 0;
        for (; used < count; ++used) {
            if (slices[used].got < 0) {
                totals.error = slices[used].error;
                break;
            }
            got += static_cast<std::size_t>(slices[used].got);
            if (slices[used].got < static_cast<std::int64_t>(kSlice)) {
                ++used;
                break;
            }
        }
        if (totals.failed()) break;
        const unsigned char* data = block - kept;
        const std::int64_t data_start = next - static_cast<std::int64_t>(kept);
        const std::size_t held = kept + got;
        if (got == 0) {
            scan.settle_all(data, data_start, held);
            break;
        }
        // Every position that has 3 bytes after it in what is held, in file
        // order: those carried from before, each slice's and the seams after
        // each slice.
        const std::size_t last = held >= kMarkerSize - 1 ? held - (kMarkerSize - 1) : 0;
        const auto seam = [&](std::size_t from, std::size_t to) {
            seams.clear();
            if (to > from) find_markers(data + from, to - from, seams);
            scan.markers(seams, data_start + static_cast<std::int64_t>(from), data, data_start, held);
        };
        seam(kept - carried, std::min(kept, last));
        for (int k = 0; k < used; ++k) {
            const std::size_t begin = kept + k * kSlice, end = begin + static_cast<std::size_t>(slices[k].got);
            scan.markers(slices[k].markers, data_start + static_cast<std::int64_t>(begin), data, data_start, held);
            seam(std::max(begin, end >= kMarkerSize - 1 ? end - (kMarkerSize - 1) : 0), std::min(end, last));
        }
        carried = held - std::max(kept - carried, last);
        next += static_cast<std::int64_t>(got);
        scan.settle(data_start + static_cast<std::int64_t>(last), data, data_start, held);
        kept = std::min(held, kKept);
        std::memmove(buffer.get() + kKept - kept, data + held - kept, kept);
    }
    if (!totals.failed() && check.read_failed()) totals.error = check.read_error();
    os::close(file);
    return totals;
}
