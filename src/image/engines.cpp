#include "image/engines.h"

#include <cstring>

#include "image/game_image.h"
#include "image/read_handle.h"

namespace {

void set_engine(engine_def& engine, const char* name, std::int32_t id_start,
                std::int32_t header_start, std::int32_t data_start)
{
    std::strncpy(engine.name, name, sizeof engine.name - 1);
    engine.name[sizeof engine.name - 1] = '\0';
    engine.id_start = id_start;
    engine.header_start = header_start;
    engine.data_start = data_start;
}

// The markers as numbers, their first byte lowest: the programs then hold
// no string "NORT" among their data, beside whatever tables follow it, that
// a scan of the programs themselves would read as a game's marker.
constexpr std::uint32_t marker_word(const char (&marker)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(marker[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(marker[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(marker[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(marker[3])) << 24;
}
constexpr std::uint32_t kNortWord = marker_word("NORT"), kSaveWord = marker_word("SAVE");

// Whether the four bytes at the handle's position, each byte as its low
// eight bits (so the end of the file reads as 255), are the marker.
bool marker_is(ReadHandle& handle, std::uint32_t marker)
{
    std::uint32_t word = 0;
    for (int k = 0; k < kMarkerSize; ++k) word |= static_cast<std::uint32_t>(handle.read_byte() & 0xFF) << (8 * k);
    return word == marker;
}

}  // namespace

void setupengines(EngineTable& table)
{
    set_engine(table.engines[0], "Velmoran", 412, 279, 5607);
    set_engine(table.engines[1], "Quorvale v1", 397, 6701, 6725);
    set_engine(table.engines[2], "Quorvale v2", 398, 6862, 6886);
    set_engine(table.engines[3], "Velmoran v2", 156, 23, 5271);
    set_engine(table.engines[4], "Ostrabane", 7269, 8246, 8275);
}

int find_version(ReadHandle& handle, const EngineTable& table, GameImage& image)
{
    auto recognise = [&](int number) {
        image.HEADER_START = table.engines[number].header_start;
        image.DATA_START = table.engines[number].data_start;
        return number;
    };
    // Records are tried in index order, not in file order: the first record
    // whose marker offset holds "NORT" wins.
    for (int i = 0; i < table.no_engines; ++i) {
        if (!handle.seek(table.engines[i].id_start)) return -1;
        if (marker_is(handle, kNortWord)) return recognise(i);
    }
    const engine_def& last = table.engines[kRefusedEngine];
    if (!handle.seek(last.id_start)) return -1;
    if (marker_is(handle, kSaveWord)) return recognise(kRefusedEngine);
    return -1;
}
