#pragma once

#include <string>

#include "image/scan.h"

class OutputSink;

// gamemap --scan: the game images found in a file, a line or a JSON object
// each, as the scan finds them, and the file's closing count.
class ScanListing : public CandidateReport {
public:
    // all: the markers without a game and the possible Ostrabane headers
    // too, in the order of their offsets among the images.
    ScanListing(OutputSink& out, const EngineTable& engines, bool json, bool all);

    // The file's object up to its list (JSON; text has no opening).
    void open(const std::string& file_name, std::int64_t size);
    void candidate(const Candidate& candidate) override;
    // A listing whose output has failed ends there: the rest of the file is
    // not scanned for a listing no one reads.
    bool stopped() const override;
    // The count line, or the rest of the object; error is why the scan did
    // not reach the end of the file, empty when it did.
    void close(const ScanTotals& totals, const std::string& error);

private:
    OutputSink& out_;
    const EngineTable& engines_;
    const bool json_;
    const bool all_;
    bool listed_any_ = false;
};

// "3 game images, 10 markers without a game", and the possible Ostrabane
// headers when there are any.
std::string scan_count_line(const ScanTotals& totals);
