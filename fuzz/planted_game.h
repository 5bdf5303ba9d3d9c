#pragma once

// A game image as people make them, drawn from the fuzzer's bytes, planted
// in a container: a vocabulary of words (capital letters, a synonym's
// leading *), texts of words and blanks with a full stop or none, exits
// and item locations that lead to rooms, action words as a game's are
// (verb and noun numbers, conditions and commands, most of them 0), in
// zero bytes or the fuzzer's own. The scan must find it at its offset as an
// image of its engine with its extent, whatever other readings of its
// marker stand (the choice between them, src/image/scan.cpp).

#include <cstddef>
#include <cstdint>
#include <string>

#include "image_builder.h"

class PlantBytes {
public:
    PlantBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next byte, 0 once they are used up.
    int next() { return at_ < size_ ? data_[at_++] : 0; }
    int below(int bound) { return bound > 0 ? (next() | next() << 8) % bound : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

inline std::string planted_text(PlantBytes& bytes, bool capitals, int most)
{
    std::string text;
    const int words = bytes.below(most + 1);
    for (int w = 0; w < words; ++w) {
        if (w > 0) text += ' ';
        const int letters = 1 + bytes.below(9);
        for (int k = 0; k < letters; ++k)
            text += static_cast<char>((capitals || (w == 0 && k == 0) ? 'A' : 'a') + bytes.below(26));
    }
    if (words > 0 && bytes.below(2) == 0) text += '.';
    return text;
}

inline image::Game planted_game(PlantBytes& bytes)
{
    image::Game game;
    game.engine = bytes.below(4);
    game.word_length = 1 + bytes.below(8);
    const int rooms = 1 + bytes.below(254);
    const int pairs = 2 + bytes.below(60);
    for (int k = 0; k < pairs; ++k) {
        std::string word[2];
        for (std::string& w : word) {
            const int letters = 1 + bytes.below(game.word_length + 1);
            if (k > 0 && letters > 1 && bytes.below(8) == 0) w += '*';
            while (static_cast<int>(w.size()) < letters) w += static_cast<char>('A' + bytes.below(26));
        }
        game.words.push_back({word[0], word[1]});
    }
    const auto action_word = [&](int kind) {
        if (bytes.below(3) != 0) return 0;
        if (kind == 0) return bytes.below(pairs) * 150 + bytes.below(pairs);  // verb and noun
        if (kind == 1) return bytes.below(rooms + 1) * 20 + bytes.below(20);  // a condition
        return bytes.below(150) * 150 + bytes.below(150);                    // two commands
    };
    const int actions = 1 + bytes.below(40);
    for (int k = 0; k < actions; ++k) {
        if (game.engine == 2) {
            image::PackedAction packed;
            packed.leading = action_word(0);
            const int first = bytes.below(6), second = bytes.below(3);
            packed.count_byte = first | second << 5;
            for (int w = 0; w < first; ++w) packed.words.push_back(action_word(1));
            for (int w = 0; w < second; ++w) packed.words.push_back(action_word(2));
            game.packed.push_back(packed);
        } else {
            game.actions.push_back({action_word(0), action_word(1), action_word(1), action_word(1), action_word(1),
                                    action_word(1), action_word(2), action_word(2)});
        }
    }
    for (int k = 0; k <= rooms; ++k) {
        image::Room room;
        for (int& exit : room.exits) exit = bytes.below(2) ? bytes.below(rooms + 1) : 0;
        room.text = planted_text(bytes, false, 12);
        game.rooms.push_back(room);
    }
    const int messages = 1 + bytes.below(30);
    for (int k = 0; k < messages; ++k) game.messages.push_back(planted_text(bytes, false, 12));
    const int items = 1 + bytes.below(30);
    for (int k = 0; k < items; ++k) {
        const int location = bytes.below(rooms + 2);
        game.items.push_back({planted_text(bytes, bytes.below(2) == 0, 3), location > rooms ? 255 : location});
    }
    return game;
}

// The container: filler (zeros, or bytes drawn from the fuzzer's), the
// image's marker, header and data area written over it at the offset, its
// own unused bytes left as the filler was; the image's offset and extent.
struct PlantedContainer {
    std::string bytes;
    std::size_t offset = 0;
    std::size_t extent = 0;
    int engine = 0;
};

inline PlantedContainer plant(PlantBytes& bytes)
{
    const image::Game game = planted_game(bytes);
    const std::string image = image::build_image(game);
    PlantedContainer c;
    c.engine = game.engine;
    c.offset = static_cast<std::size_t>(bytes.below(1200));
    c.extent = image.size();
    const bool zeros = bytes.below(2) == 0;
    c.bytes.assign(c.offset + image.size() + static_cast<std::size_t>(bytes.below(600)), '\0');
    if (!zeros)
        for (char& byte : c.bytes) byte = static_cast<char>(bytes.next());
    const image::EngineOffsets at = image::offsets_of(game.engine);
    image::put(c.bytes, c.offset + at.marker, image.substr(at.marker, 4));
    image::put(c.bytes, c.offset + at.header, image.substr(at.header, 22));
    const std::size_t data = image::data_start(game);
    image::put(c.bytes, c.offset + data, image.substr(data));
    return c;
}
