#pragma once

#include <optional>

#include "writer/ending.h"

class ReadHandle;
struct GameImage;
struct PhaseOutput;

// Writes the room block: for each room its six exits, read on input2, and
// its description, read on input1. The exit table lies after the last
// description, so input1 first reads through them all to find it. Leaves
// input2 at the start of the message table.
std::optional<Ending> convert_rooms(ReadHandle& input1, ReadHandle& input2, GameImage& image,
                                    const PhaseOutput& out);
