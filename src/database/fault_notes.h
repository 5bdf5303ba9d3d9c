#pragma once

#include <cstdint>
#include <string>

#include "database/text_reader.h"

// The words of the notes that follow a fault of a database text: what it
// probably means and what to do.

// A count of the header against the entries the text holds: its letter,
// its value, the line it stands on, what its entries are called, and how
// many of them the text holds.
struct CountMismatch {
    char letter = 'R';
    std::int64_t value = 0;
    std::int64_t line = 0;
    const char* entry = "room";     // one of them
    const char* entries = "rooms";  // several
    std::int64_t held = 0;
};

// "R, on line 5, is 4, for 5 rooms (0 to 4), but the text holds 6: set R to 5"
std::string count_note(const CountMismatch& count);

// Where a text ended at a double quote and a letter follows: one typed as
// part of the text. In the vocabulary no grave accent stands for one.
std::string stray_quote_note(TextBlock block);

// The action block holds 8 numbers for each of A + 1 actions; held numbers
// stand before the vocabulary.
std::string action_count_note(std::int64_t A, std::int64_t line, std::int64_t held);

// A value beyond the action block that A asks for: A is raised for each
// action added.
std::string action_added_note(std::int64_t A, std::int64_t line);

// The comment block holds one comment for each of A + 1 actions; the text
// ends after held.
std::string comment_count_note(std::int64_t A, std::int64_t line, std::int64_t held);

// A text after the comment block, which holds as many as there are
// actions: a count of the header (I on i_line, A on a_line) not raised for
// an entry added.
std::string more_texts_note(std::int64_t i_line, std::int64_t a_line);

// The vocabulary holds a verb and a noun for each of W + 1 pairs.
std::string word_count_note(std::int64_t W, std::int64_t line, std::int64_t held_words);
