#pragma once

#include <optional>

#include "writer/ending.h"

class ReadHandle;
struct GameImage;
struct PhaseOutput;

// Writes the action block: A + 1 records of eight lines. Engines 0, 1 and 3
// store plain records of eight words, engine 2 packed records that expand to
// eight values; the records a table does not store are filler. For engine 2
// it places the tables after the packed records, where they end.
std::optional<Ending> convert_actions(ReadHandle& input1, GameImage& image, const PhaseOutput& out);
