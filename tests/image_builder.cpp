/*
 * Turns a Game description into the bytes of an image. build_image puts the marker, the stored
 * header and the data area at the engine's offsets, filling the gaps with zero bytes. The header
 * words come from header_entries, which tests can also call to learn what a reader should find, so
 * both rest on the same counts. Nothing is kept between calls.
 */
#include "image_builder.h"

#include <stdexcept>

namespace image {

namespace {

constexpr int kSkipMarker = 3379;
// Engine 4 stores header word n in the header entry kRefusedOrder[n].
constexpr int kRefusedOrder[12] = {0, 8, 3, 2, 1, 10, 4, 5, 6, 7, 9, 11};

// Ten plain records count as 9, or as 12 for engine 3; ten packed actions count as 10. An empty
// plain table gives -1 by default, which header_entries turns into 65535.
int action_count(const Game& game)
{
    switch (game.engine) {
    case 2:
        return static_cast<int>(game.packed.size());
    case 3:
        // The header counts three actions more than the highest stored index.
        return static_cast<int>(game.actions.size()) + 2;
    default:
        return static_cast<int>(game.actions.size()) - 1;
    }
}

std::string padded(const std::string& entry, int word_length)
{
    // A negative L + 1 becomes 0 here, since the cast alone would make it a huge size.
    std::size_t size = word_length + 1 > 0 ? static_cast<std::size_t>(word_length + 1) : 0;
    if (entry.size() > size) throw std::invalid_argument("vocabulary entry longer than L + 1: " + entry);
    return entry + std::string(size - entry.size(), '\0');
}

std::string stored_header(const Game& game)
{
    std::array<int, 12> entries = header_entries(game);
    std::string words;
    for (int n = 1; n <= 11; ++n) {
        for (int marker : game.skip_markers)
            if (marker == n) words += word(kSkipMarker);
        // Engine 4 keeps entry 11 in the second byte of its word: 18 is stored as 4608, the bytes
        // 00 12.
        if (game.engine == 4)
            words += word(n == 11 ? entries[11] * 256 : entries[kRefusedOrder[n]]);
        else
            words += word(entries[n]);
    }
    for (int marker : game.skip_markers)
        if (marker == 12) words += word(kSkipMarker);
    return words;
}

// The tables follow each other without lengths or gaps, so their order is part of the format: all
// verbs before all nouns, and all texts of rooms or items before their exits or locations.
std::string data_area(const Game& game)
{
    std::string data;
    for (const auto& record : game.actions)
        for (int value : record) data += word(value);
    for (const auto& action : game.packed) {
        data += word(action.leading);
        data += static_cast<char>(action.count_byte);
        for (int value : action.words) data += word(value);
    }
    for (const auto& pair : game.words) data += padded(pair.first, game.word_length);
    for (const auto& pair : game.words) data += padded(pair.second, game.word_length);
    for (const auto& room : game.rooms) data += room.text + '\0';
    for (const auto& room : game.rooms)
        for (int exit : room.exits) data += static_cast<char>(exit);
    for (const auto& message : game.messages) data += message + '\0';
    for (const auto& item : game.items) data += item.text + '\0';
    for (const auto& item : game.items) data += static_cast<char>(item.location);
    return data + game.trailing;
}

}  // namespace

EngineOffsets offsets_of(int engine)
{
    static const EngineOffsets table[5] = {
        {412, 279, 5607}, {397, 6701, 6725}, {398, 6862, 6886}, {156, 23, 5271}, {7269, 8246, 8275},
    };
    if (engine < 0 || engine > 4) throw std::invalid_argument("no such engine");
    return table[engine];
}

std::string word(int value)
{
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>((value >> 8) & 0xFF);
    return bytes;
}

// Grows the image with zero bytes when needed but never shrinks it; bytes already in the range are
// overwritten.
void put(std::string& image, std::size_t offset, std::string_view bytes)
{
    if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size(), '\0');
    image.replace(offset, bytes.size(), bytes);
}

std::array<int, 12> header_entries(const Game& game)
{
    std::array<int, 12> entries{};
    entries[1] = static_cast<int>(game.items.size()) - 1;
    entries[2] = action_count(game);
    entries[3] = static_cast<int>(game.words.size()) - 1;
    entries[4] = static_cast<int>(game.rooms.size()) - 1;
    entries[8] = game.word_length;
    entries[10] = static_cast<int>(game.messages.size()) - 1;
    // A number outside 0 to 11 makes at() throw, a negative one too, as the cast turns it into a
    // huge index.
    for (const auto& [entry, value] : game.entries) entries.at(static_cast<std::size_t>(entry)) = value;
    // What a reader sees: the stored words are unsigned 16-bit, so the count
    // of an empty table reads as 65535.
    entries[0] = 0;
    for (std::size_t n = 1; n <= 11; ++n) entries[n] &= 0xFFFF;
    // Only one byte of this entry is stored, so 300 set by hand reads back as 44.
    if (game.engine == 4) entries[11] &= 0xFF;
    return entries;
}

// Skip markers lengthen the header, so the data moves on with it: engine 1 with two markers starts
// at 6725 + 4 = 6729.
std::size_t data_start(const Game& game)
{
    return offsets_of(game.engine).data + 2 * game.skip_markers.size();
}

std::string build_image(const Game& game)
{
    const EngineOffsets at = offsets_of(game.engine);
    std::string image;
    put(image, at.marker, game.marker);
    put(image, at.header, stored_header(game));
    put(image, data_start(game), data_area(game));
    // Done last, so that the cut or the padding applies to the finished image and no later put can
    // grow it again.
    if (game.size) image.resize(*game.size, '\0');
    return image;
}

}  // namespace image
