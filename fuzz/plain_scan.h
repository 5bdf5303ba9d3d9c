#pragma once

// The scan held to a plain search over the same bytes: every position
// looked at in turn on one thread, every start a marker gives classed alone
// from one handle on the whole file. The threaded scan, its blocks, turns
// and rounds, must find the same candidates in the same order and class
// them alike; only its choice between games of one marker is its own.

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/candidate.h"
#include "image/engines.h"
#include "image/input_file.h"
#include "image/read_handle.h"
#include "image/scan.h"
#include "stream_check.h"

namespace plain_scan {

class Collect : public CandidateReport {
public:
    void candidate(const Candidate& candidate) override { found.push_back(candidate); }
    std::vector<Candidate> found;
};

// Every start that a marker gives: a "NORT" at P gives P - id_start of each
// engine, a "SAVE" P - id_start of the refused engine; 0 or more.
inline std::set<std::int64_t> starts(const std::uint8_t* data, std::size_t size, const EngineTable& engines)
{
    std::set<std::int64_t> found;
    for (std::size_t p = 0; p + kMarkerSize <= size; ++p) {
        const auto at = static_cast<std::int64_t>(p);
        if (std::memcmp(data + p, "NORT", kMarkerSize) == 0)
            for (int e = 0; e < engines.no_engines; ++e)
                if (at >= engines.engines[e].id_start) found.insert(at - engines.engines[e].id_start);
        if (std::memcmp(data + p, "SAVE", kMarkerSize) == 0 && at >= engines.engines[kRefusedEngine].id_start)
            found.insert(at - engines.engines[kRefusedEngine].id_start);
    }
    return found;
}

inline std::string describe(const Candidate& c)
{
    return "offset " + std::to_string(c.offset) + " engine " + std::to_string(c.engine) + " " +
           candidate_class_name(c.kind) + " extent " + std::to_string(c.extent) + " inside " +
           std::to_string(c.inside) + " unlike " + std::to_string(c.unlike) + " words " + std::to_string(c.words) +
           " (" + c.reason + ")";
}

}  // namespace plain_scan

// The scan of the file named, whose bytes are data, is the plain search's.
inline void check_scan_equals_plain_search(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    EngineTable engines;
    setupengines(engines);
    plain_scan::Collect scanned;
    InputFile input;
    if (!input.open(name)) invariant_broken("cannot open the memory file");
    const ScanTotals totals = scan_for_images(input, engines, scanned);
    const std::set<std::int64_t> starts = plain_scan::starts(data, size, engines);
    const std::vector<Candidate>& found = scanned.found;
    if (totals.failed() || totals.size != static_cast<std::int64_t>(size))
        invariant_broken("a scan that fails or misses the size", std::to_string(totals.error));
    if (found.size() != starts.size())
        invariant_broken("a scan that lists other starts than the plain search",
                         std::to_string(found.size()) + " against " + std::to_string(starts.size()));

    ReadHandle handle;
    if (!handle.open(name)) invariant_broken("cannot open the memory file");
    // The games each marker position gives, as the scan chose them.
    std::map<std::int64_t, int> games_of_marker;
    for (const Candidate& c : found)
        if (c.kind == CandidateClass::game) ++games_of_marker[c.marker(engines)];
    std::int64_t games = 0, no_game = 0, ostrabane = 0;
    std::map<std::int64_t, std::int64_t> open;  // games before, by start: their ends
    auto start = starts.begin();
    for (const Candidate& scan : found) {
        const Candidate plain = class_candidate(handle, *start++, engines);
        const std::string both = plain_scan::describe(scan) + " against " + plain_scan::describe(plain);
        if (scan.offset != plain.offset || scan.engine != plain.engine)
            invariant_broken("a scan whose start or engine is not the plain search's", both);
        // A game may lose to another game of the same marker, and is then
        // no game, with a reason; any other class is the plain search's.
        const bool lost = plain.kind == CandidateClass::game && scan.kind == CandidateClass::no_game;
        if (lost) {
            if (scan.extent != 0 || scan.reason.empty() || games_of_marker[scan.marker(engines)] != 1)
                invariant_broken("a game that lost to no game of its marker", both);
        } else if (scan.kind != plain.kind || scan.extent != plain.extent || scan.reason != plain.reason ||
                   scan.unlike != plain.unlike || scan.words != plain.words) {
            invariant_broken("a scan that classes other than the plain search", both);
        }
        switch (scan.kind) {
        case CandidateClass::game: {
            ++games;
            // The first of the games before whose extent reaches past it.
            for (auto k = open.begin(); k != open.end();) k = k->second <= scan.offset ? open.erase(k) : std::next(k);
            const std::int64_t inside = open.empty() ? -1 : open.begin()->first;
            if (scan.inside != inside) invariant_broken("a game inside another, or not, as the plain search has it", both);
            open[scan.offset] = scan.offset + scan.extent;
            break;
        }
        case CandidateClass::ostrabane: ++ostrabane; break;
        case CandidateClass::no_game: ++no_game; break;
        }
    }
    if (totals.games != games || totals.no_game != no_game || totals.ostrabane != ostrabane)
        invariant_broken("scan totals that are not its list's");
}
