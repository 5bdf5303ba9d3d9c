#pragma once

#include <cstdint>
#include <string>

#include "image/candidate.h"
#include "image/engines.h"

// Finding the game images inside a file of any size: one pass front to back
// in large blocks for the engine markers, and the candidates they give
// classed one at a time, in the order of their offsets. Every "NORT" at
// position P gives the starts P - id_start of the engines (where that is 0
// or more), every "SAVE" the start P - 7269; each start is tried once.

class InputFile;

// Hears of each candidate as it is classed, in the order of their offsets.
class CandidateReport {
public:
    virtual ~CandidateReport() = default;
    virtual void candidate(const Candidate& candidate) = 0;
    // Whether the scan is to end here, the listing no longer wanted (its
    // output failed, say); asked after each candidate.
    virtual bool stopped() const { return false; }
};

struct ScanTotals {
    std::int64_t size = 0;  // of the file
    std::int64_t games = 0;
    std::int64_t no_game = 0;
    std::int64_t ostrabane = 0;
    // errno when the file could not be read; the totals then count what was
    // classed before.
    int error = 0;
    // The report stopped the scan before the end of the file.
    bool stopped = false;

    bool failed() const { return error != 0; }
};

// Scans the input, a regular file, through its descriptor. Memory stays the
// same whatever its size and whatever it holds: the candidates wait only
// until every marker that could give their start has been seen, a few KiB
// later, and a turn of a round keeps a bounded number of markers and
// classed candidates.
ScanTotals scan_for_images(const InputFile& input, const EngineTable& engines, CandidateReport& report);
