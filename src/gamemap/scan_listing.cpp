/*
 * Prints what a scan finds as text lines or as one JSON object per file, piece by piece as the
 * candidates arrive. For a file the calls run open, then candidate for each find, then close. In
 * JSON these write consecutive parts of a single object, so a call left out or moved breaks its
 * brackets. candidate notes in listed_any_ that an entry is out, and close reads it; nothing sets
 * it back, so a listing serves one file.
 */
#include "gamemap/scan_listing.h"

#include "gamemap/escape.h"
#include "gamemap/offsets.h"
#include "writer/output_sink.h"

namespace {

// Zero takes the plural: "0 game images".
std::string counted(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string scan_count_line(const ScanTotals& totals)
{
    std::string line = counted(totals.games, "game image", "game images") + ", " +
                       counted(totals.no_game, "marker without a game", "markers without a game");
    if (totals.ostrabane > 0)
        line += ", " + counted(totals.ostrabane, "possible Ostrabane header", "possible Ostrabane headers");
    return line;
}

ScanListing::ScanListing(OutputSink& out, const EngineTable& engines, bool json, bool all)
    : out_(out), engines_(engines), json_(json), all_(all)
{
}

void ScanListing::open(const std::string& file_name, std::int64_t size)
{
    if (json_)
        out_.write("{\n  " + json_file(file_name, ",\n  ") + ",\n  " + json_member("size", size) +
                   ",\n  " + json_string("images") + ": [");
}

void ScanListing::candidate(const Candidate& candidate)
{
    // Kinds passed over here still count in the closing line, which close takes from the scan's
    // totals.
    if (candidate.kind != CandidateClass::game && !all_) return;
    const char* name = engines_.engines[candidate.engine].name;
    const bool no_game = candidate.kind == CandidateClass::no_game;
    const std::string reason = candidate.kind == CandidateClass::ostrabane ? "possible Ostrabane header"
                                                                           : candidate.reason;
    if (json_) {
        std::string entry = "{" + json_member("offset", candidate.offset) + ", " +
                            json_member("engine", candidate.engine) + ", " + json_member("name", json_string(name));
        // A marker without a game has no extent to give; a possible Ostrabane header keeps its
        // own.
        if (!no_game) entry += ", " + json_member("extent", candidate.extent);
        entry += ", " + json_member("class", json_string(candidate_class_name(candidate.kind)));
        // Offset 0 is a place like any other, so the field is left out only for a negative value.
        if (candidate.inside >= 0) entry += ", " + json_member("inside", candidate.inside);
        if (candidate.kind != CandidateClass::game) entry += ", " + json_member("reason", json_string(reason));
        // The comma goes before an entry, since nothing here knows yet whether another will
        // follow.
        out_.write((listed_any_ ? ",\n    " : "\n    ") + entry + "}");
    } else {
        std::string line = std::to_string(candidate.offset) + "  " + hex_offset(candidate.offset) + "  engine " +
                           std::to_string(candidate.engine) + " (" + name + ")  ";
        if (!no_game) line += byte_count(candidate.extent) + "  ";
        line += candidate_class_name(candidate.kind);
        if (candidate.inside >= 0) line += ", inside " + std::to_string(candidate.inside);
        if (candidate.kind != CandidateClass::game) line += ": " + reason;
        out_.write(line + "\n");
    }
    listed_any_ = true;
}

bool ScanListing::stopped() const
{
    return out_.failed();
}

void ScanListing::close(const ScanTotals& totals, const std::string& error)
{
    if (!json_) {
        out_.write(scan_count_line(totals) + (error.empty() ? "" : "; then: " + error) + "\n");
        return;
    }
    // With no entry the bracket closes on the line that opened it, as "images": [].
    std::string text = listed_any_ ? "\n  ],\n  " : "],\n  ";
    text += json_member("game images", totals.games) + ",\n  " +
            json_member("markers without a game", totals.no_game) + ",\n  " +
            json_member("possible Ostrabane headers", totals.ostrabane);
    if (!error.empty()) text += ",\n  " + json_member("error", json_string(error));
    out_.write(text + "\n}\n");
}
