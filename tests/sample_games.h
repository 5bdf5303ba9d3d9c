#pragma once

// Games that several tests share, and the database text they convert to.

#include <string>

#include "image_builder.h"

namespace samples {

// The game with one change made to it, for a row of a table.
template <typename Change>
image::Game with(image::Game game, Change change)
{
    change(game);
    return game;
}

// A game of the engine with one entry in each table: one vocabulary pair,
// one room, one message and one item, and no action record.
inline image::Game one_of_each(int engine)
{
    image::Game game;
    game.engine = engine;
    game.words = {{"V", "N"}};
    game.rooms = {{{0, 0, 0, 0, 0, 0}, "R"}};
    game.messages = {"M"};
    game.items = {{"I", 0}};
    return game;
}

// A made-up engine-0 game: one action, two vocabulary pairs, two rooms, two
// messages and two items. Header 0 1 0 1 1 4 1 0 3 20 1 0.
inline image::Game worked_example()
{
    image::Game game;
    game.engine = 0;
    game.word_length = 3;
    game.entries = {{5, 4}, {6, 1}, {7, 0}, {9, 20}, {11, 0}};
    game.actions = {{150, 4, 0, 0, 0, 0, 300, 0}};
    game.words = {{"GO", "ROPE"}, {"RING", "BELL"}};
    game.rooms = {{{0, 0, 0, 0, 0, 0}, ""}, {{0, 0, 0, 1, 0, 0}, "A sign says \"GO AWAY\""}};
    game.messages = {"", "The bell rings"};
    game.items = {{"Old rope", 1}, {"Small bell", 0}};
    return game;
}

// Its database text, 50 lines.
// A game of each engine that the scan takes for a game: R, W and L of at
// least 1 and a few actions, as games have them (engine 2's packed), and a
// room text that holds the word NORTH.
inline image::Game scanned_game(int engine)
{
    image::Game game = worked_example();
    game.engine = engine;
    for (int k = 1; k < 8; ++k) game.actions.push_back({150 + k, 4, 0, 0, 0, 0, 300 + k, 0});
    game.rooms[1].text = "A path leads NORTH";
    if (engine == 2) {
        game.actions.clear();
        game.packed = {{298, 0x43, {5, 16, 256, 150, 1}}, {9, 0x21, {10, 15}}};
    }
    return game;
}

inline const std::string worked_example_text =
    " 0 \n 1 \n 0 \n 1 \n 1 \n 4 \n 1 \n 0 \n 3 \n 20 \n 1 \n 0 \n \n"
    " 150 \n 4 \n 0 \n 0 \n 0 \n 0 \n 300 \n 0 \n\n"
    "\"GO\"\n\"ROPE\"\n\"RING\"\n\"BELL\"\n\n"
    " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n\"\"\n"
    " 0 \n 0 \n 0 \n 1 \n 0 \n 0 \n\"A sign says `GO AWAY`\"\n\n"
    "\"\"\n\"The bell rings\"\n\n"
    "\"Old rope\" 1 \n\"Small bell\" 0 \n\n"
    "\"\"\n\n";

// What a header-only run of the worked example shows on standard output.
inline std::string header_progress_text(const char* engine_name = "Velmoran")
{
    return std::string("Opening files...\nChecking version of file...\nEngine: ") + engine_name +
           "\nFinding header...\n"
           "Number of items =\t1\nNumber of actions =\t0\nNumber of words =\t1\n"
           "Number of rooms =\t1\nWord length =\t3\nNumber of messages =\t1\n";
}

// The same with the database text, the header end line alone, on standard
// output too.
inline std::string header_only_text(const char* engine_name = "Velmoran")
{
    return header_progress_text(engine_name) + " \n";
}

// Exits north, south, east, west, up, down. Rooms 1 and 2 lead to each
// other both ways, 1 to 3 and 3 to 1 only one way each (east, then north),
// room 2 east to itself, room 1 down to room 9 that the game does not have;
// items carried, in a room, in a room the game does not have, and nowhere.
inline image::Game every_kind_of_exit()
{
    image::Game game;
    game.actions = {{0, 0, 0, 0, 0, 0, 0, 0}};
    game.words = {{"V", "N"}};
    game.rooms = {{{0, 0, 0, 0, 0, 0}, ""},
                  {{2, 0, 3, 0, 0, 9}, "Hall \"big\" \\ caf\xe9\nsecond line"},
                  {{0, 1, 2, 0, 0, 0}, "A very long description that goes on and on past forty characters"},
                  {{1, 0, 0, 0, 0, 0}, "Attic"}};
    game.messages = {""};
    game.items = {{"Lamp", 255}, {"Key", 1}, {"Ghost", 9}, {"Nothing", 0}};
    return game;
}

// The same cut inside room 2's exits.
inline image::Game every_kind_of_exit_cut_in_exits()
{
    image::Game game = every_kind_of_exit();
    std::size_t texts = 0;
    for (const auto& room : game.rooms) texts += room.text.size() + 1;
    game.size = 5607 + 16 + 8 + texts + 2 * 6 + 3;
    return game;
}

}  // namespace samples
