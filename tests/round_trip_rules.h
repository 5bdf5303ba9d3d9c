#pragma once

// What a database text carries back, for the round trip's checks in the
// tests and the fuzz targets: the rules by which a whole image cannot come
// back from its text, and the text as gameconv writes it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/text_reader.h"
#include "image/table_map.h"

namespace round_trip {

inline std::string bytes_of(const std::string& image, const TableRow& row)
{
    return image.substr(static_cast<std::size_t>(row.start), static_cast<std::size_t>(row.size()));
}

// The packed actions of engine 2, each stored at its shortest: counts of at
// most five and two words, the last word of each group not 0.
inline bool packed_at_shortest(const std::string& actions)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(actions[k]); };
    for (std::size_t k = 0; k + 3 <= actions.size();) {
        const int first = byte(k + 2) & 0x1F, second = byte(k + 2) >> 5;
        if (first > 5 || second > 2) return false;
        const std::size_t words = k + 3;
        const auto zero_word = [&](std::size_t w) { return byte(words + 2 * w) == 0 && byte(words + 2 * w + 1) == 0; };
        if (first > 0 && zero_word(static_cast<std::size_t>(first - 1))) return false;
        if (second > 0 && zero_word(static_cast<std::size_t>(first + second - 1))) return false;
        k = words + 2 * static_cast<std::size_t>(first + second);
    }
    return true;
}

inline const std::string kQuoteInVocabulary = "a double quote in a vocabulary entry";

// Whether an image that rule leaves out can never come back. Every rule but
// one loses or changes a byte for certain; a double quote in a vocabulary
// entry makes the text read otherwise from there, and the quotes after it
// may by chance pair up again into the same image.
inline bool never_comes_back(const std::string& rule)
{
    return rule != kQuoteInVocabulary;
}

// The rule by which a whole image of engines 0 to 3 cannot come back from
// its text; empty when it must.
inline std::string excluded_by(const std::string& image, const TableMap& map)
{
    const GameImage& game = map.image;
    if (game.engine == 3 && game.A < 2) return "engine 3 with an action count below 2, whose records overlap";
    for (const char* table : {"verbs", "nouns"}) {
        const std::string entries = bytes_of(image, *map.row(table));
        if (entries.find('"') != std::string::npos) return kQuoteInVocabulary;
        const std::size_t size = static_cast<std::size_t>(game.L) + 1;
        for (std::size_t k = 0; k < entries.size(); k += size) {
            const std::string entry = entries.substr(k, size);
            const std::size_t last = entry.find_last_not_of('\0');
            if (last != std::string::npos && entry.find('\0') < last &&
                !(game.clay && k == 0))  // pair 0 comes from the base
                return "a zero byte before the last letter of a vocabulary entry";
        }
    }
    for (const char* table : {"room texts", "messages", "item texts"})
        if (bytes_of(image, *map.row(table)).find('`') != std::string::npos)
            return "a grave accent in a room, message or item text";
    if (game.engine == 2 && !packed_at_shortest(bytes_of(image, *map.row("actions"))))
        return "a packed action stored longer than its shortest packing";
    return "";
}

// The text as gameconv writes it, from what the reader reads of it: the
// same numbers and texts in gameconv's line forms, engine 2's and 3's
// filler records as zero lines, empty comments, nothing after them.
class CanonicalText : public TextListener {
public:
    explicit CanonicalText(int engine) : engine_(engine) {}
    bool takes_everything() const override { return true; }
    void room(std::int64_t, const std::array<std::int64_t, 6>&, TextHead&&) override {}
    void item(std::int64_t, TextHead&&, std::int64_t) override {}
    void number(TextBlock block, std::int64_t value, std::int64_t) override
    {
        if (block == TextBlock::header) {
            header_.push_back(value);
            text_ += " " + std::to_string(value) + " \n";
            if (header_.size() == 12) text_ += " \n";
            return;
        }
        if (block == TextBlock::actions) {
            const std::int64_t record = actions_++ / 8, fillers = engine_ == 3 ? 3 : engine_ == 2 ? 1 : 0;
            text_ += record >= header_[2] + 1 - fillers ? " 0\n" : " " + std::to_string(value) + " \n";
            return;
        }
        if (block == TextBlock::items) {
            text_ += "\" " + std::to_string(value) + " \n";
            if (++items_ == header_[1] + 1) text_ += "\n";
            return;
        }
        text_ += " " + std::to_string(value) + " \n";
    }
    void text_piece(const char* bytes, std::size_t size) override
    {
        if (!in_text_) open_text();
        // Comments come once every item has its location.
        if (items_ <= header_[1]) text_.append(bytes, size);
    }
    void text_end(TextBlock block, std::int64_t) override
    {
        if (!in_text_) open_text();
        in_text_ = false;
        if (block == TextBlock::items) return;
        text_ += "\"\n";
        const std::int64_t ends[] = {0, 0, 2 * (header_[3] + 1), header_[4] + 1, header_[10] + 1, 0, header_[2] + 1};
        if (++in_block_[static_cast<int>(block)] == ends[static_cast<int>(block)]) text_ += "\n";
    }
    std::string text() const { return text_; }

private:
    void open_text()
    {
        in_text_ = true;
        // The text's block shows at its end; whether it opens one shows here.
        if (actions_ > 0 && !actions_closed_) {
            text_ += "\n";
            actions_closed_ = true;
        }
        text_ += "\"";
    }

    int engine_;
    std::vector<std::int64_t> header_;
    std::int64_t actions_ = 0, items_ = 0;
    std::int64_t in_block_[7] = {};
    bool in_text_ = false, actions_closed_ = false;
    std::string text_;
};

}  // namespace round_trip
