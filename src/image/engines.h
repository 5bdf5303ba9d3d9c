#pragma once

#include <cstdint>

class ReadHandle;
struct GameImage;

// One engine that wrote game images: its name and where its marker, its
// header words and its data area lie, counted from the first byte.
struct engine_def {
    char name[52];
    std::int32_t id_start;
    std::int32_t header_start;
    std::int32_t data_start;
};

// The engine whose data area holds no table this program converts.
constexpr int kRefusedEngine = 4;

// The bytes of an engine marker.
constexpr int kMarkerSize = 4;

struct EngineTable {
    engine_def engines[5];
    std::int32_t no_engines = 5;  // records the scan for "NORT" tries
};

void setupengines(EngineTable& table);

// The engine number 0 to 4 of the image on handle, or -1. On success sets
// HEADER_START and DATA_START of image. Leaves handle wherever it last read.
int find_version(ReadHandle& handle, const EngineTable& table, GameImage& image);
