#pragma once

#include <cstdint>

// Which bytes an image can hold as a game's exits and item locations, the
// one rule that the scan asks of an image and that gamebuild and gamemap
// ask of a database text. Rooms are numbered 0 to R in one byte: an exit
// leads to a room (0 is no exit); an item lies in a room (0 is nowhere) or
// is carried.

enum class RoomValue { exit, item_location };

// The location of a carried item.
constexpr int kCarriedLocation = 255;

// Whether the byte value (0 to 255) is one of a game's with R rooms after
// room 0: a room 0 to R, or for an item the carried location.
constexpr bool in_the_game(RoomValue kind, std::int64_t value, std::int64_t R)
{
    return value <= R || (kind == RoomValue::item_location && value == kCarriedLocation);
}
