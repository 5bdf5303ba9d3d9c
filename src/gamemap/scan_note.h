#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/engines.h"

// What the map of a file that is no game image says about the game images
// inside it: how many, where the first few start, and the command that
// lists them all.
struct ImagesInside {
    std::int64_t count = 0;
    std::vector<std::int64_t> first;  // the offsets of the first few
    std::string command;              // "gamemap --scan NAME"
    int error = 0;                    // errno when the file could not be read through
};

class InputFile;

// The images inside the input, open already, named file_name.
ImagesInside images_inside(const std::string& file_name, const InputFile& input, const EngineTable& engines,
                           const std::string& invocation);

// The map's line, "inside      ...\n", and its JSON value.
std::string images_inside_text(const ImagesInside& inside);
std::string images_inside_json(const ImagesInside& inside);
