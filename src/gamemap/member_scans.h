#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/candidate.h"
#include "image/input_file.h"
#include "image/scan.h"
#include "writer/output_sink.h"

// The members of a zip scanned side by side, a few threads each inflating
// and scanning members of its own, and what each scan printed held until
// the member's turn comes, in the order of the members, so that the output
// is the one a scan of one member after another prints.

// What a member's scan printed, as it printed it: its lines, its messages
// between them, and how it ended.
// The game images a member's scan for --extract found, each with its bytes,
// to be written in the member's turn.
struct HeldImages {
    std::string name;  // the member's, as it is named
    std::int64_t size = 0;
    std::vector<Candidate> games;
    std::vector<std::string> bytes;  // each game's extent
    ScanTotals totals;
};

struct HeldScan {
    struct Piece {
        bool message = false;  // standard error's, else the output's
        std::string text;
        int images = -1;  // else the images of images[images]
    };
    std::vector<Piece> pieces;
    std::vector<HeldImages> images;
    // It printed more than is held: scanned again in its turn.
    bool over = false;
    int status = 0;
    std::int64_t skipped = 0;  // folders, links and devices
    // Where the archive's next member starts; -1 where the archive ended.
    std::int64_t next = -1;
    bool array_open = false, mapped_any = false;
};

// The output and the messages of one member's scan into a HeldScan, each
// flush a piece, within kHeldText bytes.
class HeldStreams {
public:
    static constexpr std::size_t kHeldText = 1 << 20;
    explicit HeldStreams(HeldScan& held);
    OutputSink& out() { return out_; }
    OutputSink& err() { return err_; }

private:
    class Into : public BlockConsumer {
    public:
        Into(HeldStreams& streams, bool message) : streams_(streams), message_(message) {}
        bool consume(const char* data, std::size_t size) override;

    private:
        HeldStreams& streams_;
        bool message_;
    };
    HeldScan& held_;
    std::size_t size_ = 0;
    Into out_into_, err_into_;
    OutputSink out_, err_;
};

// --extract in a member's scan: each game image found held with its
// bytes, within kHeldImages bytes; past them, or where its bytes cannot be
// read, the scan stops and the member is scanned again in its turn.
class ImageHolder : public CandidateReport {
public:
    static constexpr std::size_t kHeldImages = 2 << 20;
    ImageHolder(const InputFile& input, HeldScan& held, HeldImages& images);
    void candidate(const Candidate& candidate) override;
    bool stopped() const override { return held_.over; }

private:
    const InputFile& input_;
    HeldScan& held_;
    HeldImages& images_;
    std::size_t size_ = 0;
};

// The images held, read at positions as the member's bytes: the bytes of
// each extent as they were, zeros elsewhere, for the extraction to copy
// out in the member's turn.
class HeldBytes : public PositionedBytes {
public:
    explicit HeldBytes(const HeldImages& images) : images_(images) {}
    std::int64_t read_at(unsigned char* buffer, std::size_t size, std::int64_t offset) override;

private:
    const HeldImages& images_;
};

// How many members are scanned side by side at most: GAMEMAP_MEMBERS where
// it is set to a number (1: one after another), else kMembersAtOnce; fewer
// where the machine runs fewer threads.
constexpr int kMembersAtOnce = 8;
int members_at_once();

// scan(k, held) for each of count members, on up to at_once threads, a few
// members a thread in each round; take(k, held) on the calling thread for
// each in order, a round behind, until it returns false. Each member's
// HeldScan is cleared before its scan. How many were taken.
std::size_t scan_side_by_side(std::size_t count, int at_once, const std::function<void(std::size_t, HeldScan&)>& scan,
                              const std::function<bool(std::size_t, HeldScan&)>& take);
