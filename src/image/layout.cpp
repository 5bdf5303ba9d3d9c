/*
 * Turns header counts into table sizes and starts, each table beginning where the one before ends.
 * Sums and products are done in 64 bits, so large counts cannot overflow.
 */
#include "image/layout.h"

#include "image/engines.h"
#include "image/game_image.h"

std::int64_t stored_actions(const GameImage& image)
{
    if (image.engine == 2) return image.A;
    // With A at 10 this gives 8 records, 128 bytes.
    if (image.engine == 3) return std::int64_t{image.A} - 3 + 1;
    return std::int64_t{image.A} + 1;
}

std::int64_t word_entry_size(const GameImage& image)
{
    return std::int64_t{image.L} + 1;
}

std::int64_t word_table_size(const GameImage& image)
{
    return (std::int64_t{image.W} + 1) * word_entry_size(image);
}

void place_tables(GameImage& image, std::int64_t verb_start)
{
    // With W at 9 and L at 3 each vocabulary table takes 10 * 4 = 40 bytes: verb_start 1000 puts
    // nouns at 1040, room texts at 1080.
    image.verb_offset = verb_start;
    image.noun_offset = verb_start + word_table_size(image);
    image.room_offset = verb_start + 2 * word_table_size(image);
}

bool find_data(GameImage& image)
{
    image.action_offset = image.DATA_START;
    // Engine 2's packed records show their end only when read, so the action
    // conversion places the tables that follow them.
    if (image.engine == 0 || image.engine == 1 || image.engine == 3)
        place_tables(image, image.DATA_START + kActionRecordSize * stored_actions(image));
    return image.engine != kRefusedEngine;
}
