#pragma once

#include <optional>

#include "writer/ending.h"

class ReadHandle;
struct GameImage;
struct PhaseOutput;

// Writes the message block, reading on with input2 from the end of the exit
// table, and leaves input2 at the first item text. It never fails.
std::optional<Ending> convert_messages(ReadHandle& input2, GameImage& image, const PhaseOutput& out);

// Writes the item block: each item text, read on input1, with its location,
// read on input2 after input2 has read through the item texts.
std::optional<Ending> convert_items(ReadHandle& input1, ReadHandle& input2, GameImage& image,
                                    const PhaseOutput& out);

// Writes the comment block: an empty comment for each of the A + 1 actions.
// It reads nothing and never fails.
std::optional<Ending> place_comments(const GameImage& image, const PhaseOutput& out);
