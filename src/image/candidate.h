#pragma once

#include <cstdint>
#include <string>

#include "image/engines.h"

class ReadHandle;

// A place in a file where a game image may start: a marker lies where an
// engine puts one, counted from there. What the bytes from there on are.
enum class CandidateClass {
    game,       // an image a game can be: its table map is whole and its
                // counts, exits and item locations make sense
    ostrabane,  // an Ostrabane header that passes the same bounds; its
                // tables are not laid out, so nothing more can be checked
    no_game,    // a marker without a game
};

const char* candidate_class_name(CandidateClass kind);

struct Candidate {
    std::int64_t offset = 0;  // in the file
    int engine = -1;          // as recognition from offset on gives it
    CandidateClass kind = CandidateClass::no_game;
    // The bytes from offset to the end of the last table (for Ostrabane: to
    // its data offset); 0 for a marker without a game.
    std::int64_t extent = 0;
    // The offset of the game image found earlier whose extent holds this
    // one's start; -1 when none does.
    std::int64_t inside = -1;
    // For a marker without a game, the first rule it breaks, in the order
    // the image is read.
    std::string reason;
    // For a game, what a person who read it would see, to choose between
    // two games that one marker gives (class_candidate says how they are
    // counted): the bytes of its texts that are no text and the entries of
    // its vocabulary that are no word, and its entries that are words.
    std::int64_t unlike = 0;
    std::int64_t words = 0;

    // Where its engine marker lies in the file.
    std::int64_t marker(const EngineTable& engines) const { return offset + engines.engines[engine].id_start; }
};

// The highest room number a game can have: rooms are numbered in one byte,
// and 255 means carried.
constexpr int kHighestRoom = 254;

// Whether a reads more as a game than b, as a person would read two games
// that one marker gives: fewer bytes that are no text and entries that are
// no word; then more words; then the one that starts first.
bool reads_better(const Candidate& a, const Candidate& b);

// Classes the candidate at offset of the file open on handle, which the
// call leaves with that origin. The cheap rules come first: the header and
// its counts, then the exits, which the room texts lead to, and only then
// the rest of the table map.
Candidate class_candidate(ReadHandle& handle, std::int64_t offset, const EngineTable& engines);
