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

}  // namespace samples
