#pragma once

#include <cstdint>

struct GameImage;

// Places the tables whose starts follow from the header counts: the action
// table at DATA_START and, for engines 0, 1 and 3, the verb, noun and room
// text tables after it. False for engine 4, whose tables cannot be placed.
bool find_data(GameImage& image);

// How many action records the action table really holds: A + 1 for engines
// 0 and 1, A - 2 for engine 3 (its header counts three actions the table
// does not hold), A packed records for engine 2.
std::int64_t stored_actions(const GameImage& image);

// The bytes of a plain action record (engines 0, 1 and 3): eight words.
constexpr std::int64_t kActionRecordSize = 16;

// The bytes of one verb or noun entry, and of the verb table (the noun table
// is as large).
std::int64_t word_entry_size(const GameImage& image);
std::int64_t word_table_size(const GameImage& image);

// Places the verb table at verb_start and the noun and room text tables
// after it, each vocabulary table (W + 1) entries of (L + 1) bytes.
void place_tables(GameImage& image, std::int64_t verb_start);
