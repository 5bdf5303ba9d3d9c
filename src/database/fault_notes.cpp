/*
 * Turns the counts and line numbers that the text reader gathered at a fault into sentences, with
 * no state and no order of calls. A header count is the number of the last entry, so the entries
 * asked for are the value plus one, and the value to suggest is the entries held less one. The
 * notes that weigh or explain a header count open with the same phrase from what_it_counts().
 */
#include "database/fault_notes.h"

namespace {

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// "1 room", "5 rooms"
std::string counted(std::int64_t count, const char* one, const char* several)
{
    // Only 1 takes the singular, so an empty block reads "0 rooms".
    return number(count) + " " + (count == 1 ? one : several);
}

// "R, on line 5, is 4, for 5 rooms (0 to 4)"
std::string what_it_counts(char letter, std::int64_t value, std::int64_t line, const char* one, const char* several)
{
    std::string words = std::string(1, letter) + ", on line " + number(line) + ", is " + number(value) + ", for " +
                        counted(value + 1, one, several);
    // Left out below 1: a value of 0 means a single entry, and -1 means none, so there is no range
    // to show.
    if (value >= 1) words += " (0 to " + number(value) + ")";
    return words;
}

}  // namespace

std::string count_note(const CountMismatch& count)
{
    std::string note = what_it_counts(count.letter, count.value, count.line, count.entry, count.entries) +
                       ", but the text holds " + number(count.held);
    // With nothing held the advice would be to set the count to -1, so the note stops at the bare
    // numbers.
    if (count.held > 0) note += ": set " + std::string(1, count.letter) + " to " + number(count.held - 1);
    return note;
}

std::string stray_quote_note(TextBlock block)
{
    if (block == TextBlock::vocabulary)
        return "the word before ends at this line's double quote, and what follows is read as the next field: "
               "a text ends at a double quote, and a word of the vocabulary cannot hold one";
    return "the text before ends at this line's double quote, and what follows is read as the next field: a text "
           "ends at a double quote; inside a text, type a grave accent (`) for each double quote, which the "
           "image holds as one";
}

std::string action_count_note(std::int64_t A, std::int64_t line, std::int64_t held)
{
    std::string note = what_it_counts('A', A, line, "action", "actions") + ", 8 numbers each (" +
                       number(8 * (A + 1)) + "), but the text holds " + number(held) + " before its vocabulary";
    // With A at 4 the block asks for 40 numbers. If 43 are held, no value of A fits and none is
    // suggested; if 48 are held, they make 6 actions and the advice is to set A to 5.
    if (held % 8 != 0) return note + ", which is no whole number of actions";
    return note + ", " + counted(held / 8, "action", "actions") + ": set A to " + number(held / 8 - 1) +
           ", with one comment for each action at the end of the text";
}

// Here the advice is to add comments and leave A alone, since the action block was already read by
// the same count. With A at 4 and 3 comments held, two empty ones are lacking.
std::string comment_count_note(std::int64_t A, std::int64_t line, std::int64_t held)
{
    return "the comment block holds one comment for each action: " +
           what_it_counts('A', A, line, "action", "actions") + ", but the text ends after " +
           counted(held, "comment", "comments") + ": add an empty one (\"\") for each action without one";
}

std::string word_count_note(std::int64_t W, std::int64_t line, std::int64_t held_words)
{
    std::string note = what_it_counts('W', W, line, "pair of words", "pairs of words") +
                       ", a verb and a noun each, but the text holds " +
                       counted(held_words, "word", "words");
    // Halving an odd count would silently drop a word, so the note ends before naming any W: 7
    // words get no advice, while 10 make 5 pairs and give W as 4.
    if (held_words % 2 != 0) return note + ", which is no whole number of pairs";
    note += " (" + counted(held_words / 2, "pair", "pairs") + ")";
    if (held_words > 0) note += ": set W to " + number(held_words / 2 - 1);
    return note;
}

// A surplus text does not tell by itself which count is too low, so both are named with their
// lines and no value is proposed.
std::string more_texts_note(std::int64_t i_line, std::int64_t a_line)
{
    return "the text holds more entries than its header counts: an item added without raising I (on line " +
           number(i_line) + "), or an action or its comment without raising A (on line " + number(a_line) +
           "); each block holds as many entries as its count in the header, plus one";
}

// Takes no count of what is held, so it states the rule for raising A instead of a value to set.
std::string action_added_note(std::int64_t A, std::int64_t line)
{
    return what_it_counts('A', A, line, "action", "actions") +
           ": an action added raises A by one, and takes a comment at the end of the text";
}
