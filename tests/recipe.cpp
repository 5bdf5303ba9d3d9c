/*
 * Turns recipe text into a Game, reading it a line at a time. parse_recipe hands each line to a
 * fresh LineReader, whose position moves from left to right as the keyword, numbers and texts are
 * taken off it, so values have to be asked for in the order they are written. The keyword picks
 * the part of the Game that the values go to. Whatever does not fit ends in fail, which throws, so
 * no half-filled Game is returned.
 */
#include "recipe.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace image {

namespace {

class LineReader {
public:
    LineReader(const std::string& line, int number) : line_(line), number_(number) {}

    // Runs to the next white space, so a text needs a space before it: message"Hi" is read as one
    // unknown keyword.
    std::string keyword()
    {
        skip_space();
        std::size_t start = pos_;
        while (pos_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[pos_]))) ++pos_;
        return line_.substr(start, pos_ - start);
    }

    // Steps over white space first, so asking moves the position. A '#' ends the line between
    // values; one inside quotes has been taken by text() before this looks.
    bool done()
    {
        skip_space();
        return pos_ >= line_.size() || line_[pos_] == '#';
    }

    long number()
    {
        skip_space();
        std::size_t used = 0;
        long value = 0;
        // Decimal, or hex after 0x; never octal, whatever zeros lead.
        const std::string rest = line_.substr(pos_);
        // Base 10 alone would read 0x10 as 0 and leave x10 behind.
        const bool hex = rest.rfind("0x", 0) == 0 || rest.rfind("0X", 0) == 0;
        try {
            value = std::stol(rest, &used, hex ? 16 : 10);
        } catch (const std::exception&) {
            // stol throws for text without digits and for a value past the range of long; both
            // leave here as std::invalid_argument with the line's number.
            fail("a number");
        }
        pos_ += used;
        return value;
    }

    std::string text()
    {
        skip_space();
        if (pos_ >= line_.size() || line_[pos_] != '"') fail("a text in double quotes");
        ++pos_;
        std::string result;
        while (pos_ < line_.size() && line_[pos_] != '"') {
            char c = line_[pos_++];
            if (c != '\\') {
                result += c;
                continue;
            }
            if (pos_ >= line_.size()) fail("an escape");
            char e = line_[pos_++];
            switch (e) {
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            case 't': result += '\t'; break;
            // Takes one digit, so \012 is a zero byte followed by the characters 12.
            case '0': result += '\0'; break;
            case 'x': {
                std::string hex = line_.substr(pos_, 2);
                if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(hex[1])))
                    fail("two hex digits after \\x");
                result += static_cast<char>(std::stoi(hex, nullptr, 16));
                pos_ += 2;
                break;
            }
            default: result += e; break;
            }
        }
        if (pos_ >= line_.size()) fail("the closing double quote");
        ++pos_;
        return result;
    }

    [[noreturn]] void fail(const std::string& wanted) const
    {
        throw std::invalid_argument("recipe line " + std::to_string(number_) + ": expected " +
                                    wanted + ": " + line_);
    }

private:
    void skip_space()
    {
        while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_]))) ++pos_;
    }

    const std::string& line_;
    int number_;
    std::size_t pos_ = 0;
};

}  // namespace

Game parse_recipe(const std::string& text)
{
    Game game;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        LineReader in(line, number);
        if (in.done()) continue;
        std::string keyword = in.keyword();
        auto value = [&] { return static_cast<int>(in.number()); };
        if (keyword == "engine") {
            game.engine = value();
        } else if (keyword == "marker") {
            game.marker = in.text();
        } else if (keyword == "wordlength") {
            game.word_length = value();
        } else if (keyword == "entry") {
            // The index is read in a statement of its own: in entries[value()] = value() the right
            // side would run first and swap the two numbers.
            int entry = value();
            game.entries[entry] = value();
        } else if (keyword == "skipmarker") {
            game.skip_markers.push_back(value());
        } else if (keyword == "action") {
            std::array<int, 8> record{};
            for (int& slot : record) slot = value();
            game.actions.push_back(record);
        } else if (keyword == "packed") {
            PackedAction action;
            action.leading = value();
            action.count_byte = value();
            while (!in.done()) action.words.push_back(value());
            game.packed.push_back(action);
        } else if (keyword == "word") {
            // Read before the call for the same reason: the order in which a call's arguments are
            // evaluated is not fixed.
            std::string verb = in.text();
            game.words.emplace_back(verb, in.text());
        } else if (keyword == "room") {
            Room room;
            for (int& exit : room.exits) exit = value();
            room.text = in.text();
            game.rooms.push_back(room);
        } else if (keyword == "message") {
            game.messages.push_back(in.text());
        } else if (keyword == "item") {
            Item item;
            item.location = value();
            item.text = in.text();
            game.items.push_back(item);
        } else if (keyword == "trailing") {
            // Adds to what earlier lines gave, where a repeated engine, marker or size replaces
            // the value before it.
            game.trailing += in.text();
        } else if (keyword == "size") {
            game.size = static_cast<std::size_t>(in.number());
        } else {
            in.fail("a directive");
        }
        // Catches a value too many, such as a ninth number after action.
        if (!in.done()) in.fail("the end of the line");
    }
    return game;
}

}  // namespace image
