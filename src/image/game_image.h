#pragma once

#include <cstdint>

// What the header and the layout decide about the game image at hand, and
// what reading it has found. Offsets are 64-bit so that no header count can
// wrap a position around.
struct GameImage {
    int engine = -1;
    // Engine 0's offsets until recognition sets the recognised engine's.
    std::int64_t HEADER_START = 279;
    std::int64_t DATA_START = 5607;

    // Entries 0 to 11 are the header block's values in output order; entry
    // 12 is always 0 and read by nothing.
    std::int32_t header[13] = {};
    // Set when an engine-1 header carried the skip marker.
    int clay = 0;
    // How many skip markers the header carried.
    std::int64_t skip_markers = 0;

    // The header counts. All but L are highest indices: N stands for N + 1
    // entries. L is the length of a vocabulary entry less one.
    std::int32_t I = 0;  // items
    std::int32_t A = 0;  // actions
    std::int32_t W = 0;  // words
    std::int32_t R = 0;  // rooms
    std::int32_t L = 0;  // word length
    std::int32_t M = 0;  // messages

    std::int64_t action_offset = 0;
    std::int64_t verb_offset = 0;
    std::int64_t noun_offset = 0;
    std::int64_t room_offset = 0;

    // The first table, in the order the conversion reads them, in which a
    // read met the end of the file, named as the run's ending names it ("the
    // header", "the actions", "a text", "the exits", "the item locations");
    // null while every read found its byte.
    const char* cut_inside = nullptr;

    void note_cut(const char* table)
    {
        if (!cut_inside) cut_inside = table;
    }
};
