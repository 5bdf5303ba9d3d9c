#pragma once

#include <optional>

#include "writer/ending.h"

class ReadHandle;
struct GameImage;
struct PhaseOutput;

// Writes the vocabulary block: each verb on input1 beside its noun on
// input2, every zero byte of an entry dropped and every other byte kept.
std::optional<Ending> convert_words(ReadHandle& input1, ReadHandle& input2, const GameImage& image,
                                    const PhaseOutput& out);
