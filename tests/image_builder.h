#pragma once

// Builds game images from a readable description, for tests, examples, the
// fuzz corpus and the benchmark: the engine, the header and the tables of
// the data area as records and texts. The header counts follow from the
// tables unless set by hand, so a description states only what it shows.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace image {

struct Room {
    std::array<int, 6> exits{};
    std::string text;  // without its ending zero byte
};

struct Item {
    std::string text;
    int location = 0;
};

// Engine 2's packed action: a leading word, a count byte and the words that
// follow it, as many as the test chooses (they need not match the counts).
struct PackedAction {
    int leading = 0;
    int count_byte = 0;
    std::vector<int> words;
};

struct Game {
    int engine = 0;
    // Put at the engine's marker offset; empty for none.
    std::string marker = "NORT";
    int word_length = 3;  // L: vocabulary entries are L + 1 bytes
    // Header entries (1 to 11) set by hand; they win over the counts.
    std::map<int, int> entries;
    // Engine 1: a skip marker is stored before each of these header words,
    // numbered from 1; 12 puts one right after the eleventh word.
    std::vector<int> skip_markers;
    std::vector<std::array<int, 8>> actions;  // plain records: engines 0, 1, 3
    std::vector<PackedAction> packed;         // engine 2
    // Verb and noun entries, each padded with zero bytes to L + 1.
    std::vector<std::pair<std::string, std::string>> words;
    std::vector<Room> rooms;
    std::vector<std::string> messages;
    std::vector<Item> items;
    std::string trailing;             // bytes after the item locations
    std::optional<std::size_t> size;  // cut the image short, or pad it, to this size
};

struct EngineOffsets {
    std::size_t marker;
    std::size_t header;
    std::size_t data;
};
EngineOffsets offsets_of(int engine);

// Header entries 0 to 11 as a reader of the image finds them (entry 0 is
// always 0).
std::array<int, 12> header_entries(const Game& game);

// Where the data area of the image begins: the engine's data offset, two
// bytes on for each skip marker.
std::size_t data_start(const Game& game);

std::string build_image(const Game& game);

// Raw pieces, for images that no description makes.
std::string word(int value);  // little-endian, low 16 bits
void put(std::string& image, std::size_t offset, std::string_view bytes);

}  // namespace image
