#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/input_file.h"

// What a built image takes from elsewhere than its text: the base image it
// mends, or, for a bare image, zero bytes and the engine's marker.
struct BaseImage {
    int engine = -1;
    std::string engine_name;
    // Every byte before the data area: the engine's own bytes, its marker
    // and the header words, which the text's header replaces.
    std::vector<unsigned char> prefix;
    // Where header entries 1 to 11 go in the prefix; an engine-1 header's
    // skip markers keep their places between them.
    std::array<std::int64_t, 12> header_at{};
    bool clay = false;  // the skip marker: pair 0 is AUTO and ANY in the text
    // The stored bytes of pair 0 where clay is set, the base's word length
    // plus one each.
    std::int64_t L = 0;
    std::vector<unsigned char> verb0, noun0;
    // The bytes after the base's last table (none when a table is cut),
    // which follow the new last table; read at the end through the
    // descriptor the base was first read by, never its name again.
    std::shared_ptr<InputFile> file;
    std::int64_t tail_start = 0, tail_size = 0;
    std::int64_t size = 0;  // the base's size; 0 for a bare image
};

// Reads what the base named gives, opened once and kept open (in file, also
// when it gives nothing, so that what it is can be said through it); an
// empty string, or the reason it gives nothing ("not a game image of
// engines 0 to 3"). A pipe is no base: its tables are read where they lie.
std::string read_base(const std::string& name, BaseImage& base);

// A bare image of the engine (0 to 3): zero bytes, the marker in its place.
BaseImage bare_base(int engine);
