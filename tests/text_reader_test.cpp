// The database text reader in-process: the same bytes read the same in
// blocks of any size; the action block's length as the engines write it,
// counts below 0 included; texts and their heads as they read in LF and in
// CR LF files; numbers as %d reads them; work bounded by the file whatever
// the counts say.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/byte_source.h"
#include "database/text_reader.h"
#include "sample_games.h"

namespace {

// Hands the bytes over in blocks of a fixed size.
class SlicedSource : public ByteSource {
public:
    SlicedSource(const std::string& bytes, std::size_t slice) : bytes_(bytes), slice_(slice) {}
    const unsigned char* next(std::size_t& count) override
    {
        count = std::min(slice_, bytes_.size() - at_);
        const auto* block = reinterpret_cast<const unsigned char*>(bytes_.data()) + at_;
        at_ += count;
        return block;
    }

private:
    const std::string& bytes_;
    std::size_t slice_, at_ = 0;
};

struct Room {
    std::int64_t number;
    std::array<std::int64_t, 6> exits;
    std::string head;
};

class Collector : public TextListener {
public:
    void room(std::int64_t number, const std::array<std::int64_t, 6>& exits, TextHead&& text) override
    {
        rooms.push_back({number, exits, text.head});
        starts.push_back(text.start);
    }
    void item(std::int64_t number, TextHead&& text, std::int64_t location) override
    {
        items.push_back({number, {location}, text.head});
        starts.push_back(text.start);
    }
    std::vector<Room> rooms, items;
    std::vector<std::int64_t> starts;
};

struct Read {
    DatabaseText text;
    Collector collected;
};

Read read(const std::string& bytes, std::size_t slice = 1 << 16, std::size_t head = 16)
{
    SlicedSource source(bytes, slice);
    Read result;
    result.text = read_database_text(source, &result.collected, head);
    return result;
}

// A database text laid out as gameconv lays it out, from its parts: the
// header's counts, the number of action values, and the texts of each block.
struct Parts {
    std::int64_t I = 0, A = 0, W = 0, R = 0, M = 0;
    int action_values = 8;
    std::vector<std::string> rooms = {"R"};
    std::vector<std::string> items = {"I"};
};

// Parts with a change made to them, for a row of a table.
template <typename Change>
Parts parts(Change change)
{
    Parts p;
    change(p);
    return p;
}

// At most this many entries are written of a block, whatever its count.
constexpr std::int64_t kWritten = 100;

std::string text_of(const Parts& p)
{
    std::string text;
    const std::int64_t header[12] = {0, p.I, p.A, p.W, p.R, 0, 0, 0, 3, 0, p.M, 0};
    for (std::int64_t value : header) text += " " + std::to_string(value) + " \n";
    text += " \n";
    for (int k = 0; k < p.action_values; ++k) text += " " + std::to_string(k + 1) + " \n";
    text += "\n";
    for (std::int64_t k = 0; k <= std::min(p.W, kWritten); ++k) text += "\"V\"\n\"N\"\n";
    text += "\n";
    for (std::size_t k = 0; k < p.rooms.size(); ++k) {
        for (int e = 0; e < 6; ++e) text += " " + std::to_string(e + static_cast<int>(k)) + " \n";
        text += "\"" + p.rooms[k] + "\"\n";
    }
    text += "\n";
    for (std::int64_t k = 0; k <= std::min(p.M, kWritten); ++k) text += "\"M\"\n";
    text += "\n";
    for (std::size_t k = 0; k < p.items.size(); ++k) text += "\"" + p.items[k] + "\" " + std::to_string(k) + " \n";
    text += "\n";
    for (std::int64_t k = 0; k <= std::min(p.A, kWritten); ++k) text += "\"\"\n";
    return text + "\n";
}

std::string crlf(std::string text)
{
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.replace(at, 1, "\r\n");
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string utf16le(const std::string& text)
{
    std::string out = "\xFF\xFE";
    for (char c : text) out += std::string{c, '\0'};
    return out;
}

TEST(TextReader, ReadsTheSameInBlocksOfAnySize)
{
    const std::string texts[] = {
        samples::worked_example_text,
        crlf(samples::worked_example_text),
        text_of(parts([](Parts& p) { p.R = 1; p.rooms = {"a\r\nb\rc", "A room whose text is longer than a head"}; })),
        crlf(text_of(parts([](Parts& p) { p.R = 1; p.rooms = {"a\r\n", "\r"}; }))),
        samples::worked_example_text + " 1 \n 22 \n-333 \n",
        samples::worked_example_text.substr(0, 300),
        "+0\t-0\v1\f2 3 4 5 6 7 8 9 10 11 12 13 14",
        // Saved by other editors: CR line ends, a UTF-8 mark, UTF-16.
        replaced(samples::worked_example_text, "\n", "\r"),
        "\xEF\xBB\xBF" + crlf(samples::worked_example_text),
        utf16le(crlf(samples::worked_example_text)),
        // Its first line end past the first 4 KiB, which alone tell.
        utf16le(std::string(2100, ' ') + "0\r\n"),
        // Values out of their range: the first is named.
        replaced(replaced(samples::worked_example_text, "\"Small bell\" 0", "\"Small bell\" -1"), " 300 ", " 70000 "),
    };
    for (const std::string& text : texts) {
        const Read whole = read(text, text.size() + 1);
        for (std::size_t slice : {1, 2, 5, 13}) {
            const Read sliced = read(text, slice);
            EXPECT_EQ(sliced.text.fault.message, whole.text.fault.message) << slice << "\n" << text;
            EXPECT_EQ(sliced.text.fault.line, whole.text.fault.line) << slice;
            EXPECT_EQ(sliced.text.crlf, whole.text.crlf) << slice;
            EXPECT_EQ(sliced.text.cr, whole.text.cr) << slice;
            EXPECT_EQ(sliced.text.mark, whole.text.mark) << slice;
            EXPECT_EQ(sliced.text.damage.line, whole.text.damage.line) << slice;
            EXPECT_EQ(sliced.text.damage.message, whole.text.damage.message) << slice;
            ASSERT_EQ(sliced.text.blocks.size(), whole.text.blocks.size()) << slice;
            for (std::size_t k = 0; k < whole.text.blocks.size(); ++k) {
                EXPECT_EQ(sliced.text.blocks[k].first_line, whole.text.blocks[k].first_line) << slice;
                EXPECT_EQ(sliced.text.blocks[k].last_line, whole.text.blocks[k].last_line) << slice;
                EXPECT_EQ(sliced.text.blocks[k].read, whole.text.blocks[k].read) << slice;
            }
            ASSERT_EQ(sliced.collected.rooms.size(), whole.collected.rooms.size()) << slice;
            for (std::size_t k = 0; k < whole.collected.rooms.size(); ++k)
                EXPECT_EQ(sliced.collected.rooms[k].head, whole.collected.rooms[k].head) << slice;
            EXPECT_EQ(sliced.collected.starts, whole.collected.starts) << slice;
            EXPECT_EQ(sliced.text.trailing_values, whole.text.trailing_values) << slice;
        }
    }
}

struct HeadCase {
    const char* shows;
    std::string text;
    std::vector<std::string> heads;  // of the rooms
};

TEST(TextReader, HandsOverTheHeadsOfTextsAsTheyRead)
{
    const HeadCase cases[] = {
        {"a CR LF in a text of an LF file stays", text_of(parts([](Parts& p) { p.R = 1; p.rooms = {"a\r\nb", "c\rd"}; })), {"a\r\nb", "c\rd"}},
        {"a CR LF file's texts in LF form, a lone CR kept",
         crlf(text_of(parts([](Parts& p) { p.R = 1; p.rooms = {"a\nb", "c\rd\r"}; }))), {"a\nb", "c\rd\r"}},
        {"a head of 16 bytes, cut where a CR LF would be one byte",
         crlf(text_of(parts([](Parts& p) { p.R = 1; p.rooms = {"0123456789abcde\nfgh", "0123456789abcdef\nX"}; }))),
         {"0123456789abcde\n", "0123456789abcdef"}},
        {"a double quote ends the text; the grave accent is the text's own",
         text_of(parts([](Parts& p) { p.R = 1; p.rooms = {"say `hi`", ""}; })), {"say `hi`", ""}},
    };
    for (const HeadCase& c : cases) {
        const Read result = read(c.text, 3);
        EXPECT_TRUE(result.text.whole()) << c.shows << ": " << result.text.fault.message;
        std::vector<std::string> heads;
        for (const Room& room : result.collected.rooms) heads.push_back(room.head);
        EXPECT_EQ(heads, c.heads) << c.shows;
    }
}

struct ActionCase {
    const char* shows;
    Parts parts;
    std::int64_t entries;  // of the action block, or -1 where the text breaks
    std::string fault = "";
};

TEST(TextReader, TakesTheActionBlockAsTheEnginesWriteIt)
{
    const ActionCase cases[] = {
        {"A + 1 actions of eight numbers", parts([](Parts& p) { p.A = 4; p.action_values = 40; }), 5},
        {"three filler records where A is below 2", parts([](Parts& p) { p.A = 1; p.action_values = 24; }), 3},
        {"A = 1 with its two actions", parts([](Parts& p) { p.A = 1; p.action_values = 16; }), 2},
        {"no number where A is below 0", parts([](Parts& p) { p.A = -1; p.action_values = 0; }), 0},
        {"one filler record where A is below 0", parts([](Parts& p) { p.A = -1; p.action_values = 8; }), 1},
        {"three filler records where A is below 0", parts([](Parts& p) { p.A = -1; p.action_values = 24; }), 3},
        {"with A = 4, 39 numbers are one short", parts([](Parts& p) { p.A = 4; p.action_values = 39; }), -1,
         "expected a number in the action block (action 4 of 5, value 8)"},
        {"with A = 4, 41 numbers are one too many", parts([](Parts& p) { p.A = 4; p.action_values = 41; }), -1,
         "expected a text in the vocabulary block (pair 0 of 1, the verb)"},
        {"with A = 4, a whole action too many reads the five", parts([](Parts& p) { p.A = 4; p.action_values = 48; }), -1,
         "expected a text in the vocabulary block (pair 0 of 1, the verb)"},
        {"with A below 0, 5 numbers head for a filler record", parts([](Parts& p) { p.A = -1; p.action_values = 5; }), -1,
         "expected a number in the action block (action 0 of 1, value 6)"},
        {"with no vocabulary, room 0's exits follow the actions", parts([](Parts& p) { p.W = -1; p.R = 1; p.rooms = {"a", "b"}; }), 1},
        {"with A and W below 0 and no action number, room 0's exits come first",
         parts([](Parts& p) { p.A = p.W = -1; p.R = 1; p.rooms = {"a", "b"}; p.action_values = 0; }), 0},
        {"with no vocabulary and a short action block, the exits count as actions",
         parts([](Parts& p) { p.W = -1; p.R = 0; p.action_values = 7; }), -1,
         "expected a number in the action block (action 0 of 1, value 8)"},
    };
    for (const ActionCase& c : cases) {
        const Read result = read(text_of(c.parts), 7);
        EXPECT_EQ(result.text.fault.message, c.fault) << c.shows;
        const BlockRow* actions = result.text.row(TextBlock::actions);
        ASSERT_NE(actions, nullptr) << c.shows;
        EXPECT_LE(actions->read, actions->entries) << c.shows;
        if (c.entries >= 0) {
            EXPECT_EQ(actions->entries, c.entries) << c.shows;
            EXPECT_EQ(result.collected.rooms.size(), c.parts.rooms.size()) << c.shows;
        }
    }
}

// The second room's exits were the numbers 1 to 6 (text_of numbers room k's
// exits from k): with no vocabulary they are handed back to the room block.
TEST(TextReader, HandsRoomZerosExitsBackWhenThereIsNoVocabulary)
{
    const Read result = read(text_of(parts([](Parts& p) { p.W = -1; p.R = 1; p.rooms = {"a", "b"}; })), 4);
    ASSERT_TRUE(result.text.read_whole()) << result.text.fault.message;
    // A word count below 0 is what a header read past the end gives.
    EXPECT_EQ(result.text.damage.message, "header entry 3 is -1, outside 0 to 65535; a conversion writes -257 to -1 "
                                          "where it read past the end of its image");
    ASSERT_EQ(result.collected.rooms.size(), 2u);
    EXPECT_EQ(result.collected.rooms[0].exits, (std::array<std::int64_t, 6>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(result.collected.rooms[1].exits, (std::array<std::int64_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(result.text.row(TextBlock::vocabulary)->entries, 0);
    // An exit out of its range among them is the room block's damage, not
    // the action block's.
    std::string text = text_of(parts([](Parts& p) { p.W = -1; p.R = 1; p.rooms = {"a", "b"}; }));
    const std::size_t exit_1 = text.find(" 5 \n\"a\"") - 5 * 4;
    ASSERT_EQ(text.substr(exit_1, 4), " 0 \n");
    text.replace(exit_1, 4, " -1 \n");
    const Read damaged = read(text, 4);
    ASSERT_TRUE(damaged.text.read_whole()) << damaged.text.fault.message;
    EXPECT_EQ(damaged.collected.rooms[0].exits, (std::array<std::int64_t, 6>{-1, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(damaged.text.row(TextBlock::actions)->damaged);
    EXPECT_TRUE(damaged.text.row(TextBlock::rooms)->damaged);
}

// The text_of text with its header entry 5, a number that no count reads,
// spelled as given.
std::string with_entry_5(const std::string& spelled)
{
    std::string text = text_of(Parts{});
    std::size_t at = 0;
    for (int line = 0; line < 5; ++line) at = text.find('\n', at) + 1;
    return text.substr(0, at) + spelled + text.substr(text.find('\n', at));
}

// Numbers as %d reads them: every blank it passes over, a sign, the two
// ends of int and just past them.
TEST(TextReader, ReadsNumbersAsPercentDReadsThem)
{
    constexpr std::int64_t largest = 2147483647;
    const struct {
        const char* shows;
        std::string spelled;
        std::int64_t value;  // when it reads
        std::string fault = "";
    } cases[] = {
        {"every blank %d passes over before it", "\n \t\v\f\r\n17", 17},
        {"a plus sign", "+17", 17},
        {"minus zero", "-0", 0},
        {"the largest int", "+2147483647", largest},
        {"the smallest int", "-2147483648", -largest - 1},
        {"one past the largest", "2147483648", 0, "a number out of range in the header block (entry 5 of 12)"},
        {"one past the smallest", "-2147483649", 0, "a number out of range in the header block (entry 5 of 12)"},
        {"the smallest with a digit more", "-21474836480", 0,
         "a number out of range in the header block (entry 5 of 12)"},
        {"digits beyond any integer", "99999999999999999999999999", 0,
         "a number out of range in the header block (entry 5 of 12)"},
        {"two signs", "--5", 0, "expected a number in the header block (entry 5 of 12)"},
        {"a sign and a blank", "+ 5", 0, "expected a number in the header block (entry 5 of 12)"},
    };
    for (const auto& c : cases) {
        const Read result = read(with_entry_5(c.spelled), 3);
        EXPECT_EQ(result.text.fault.message, c.fault) << c.shows;
        if (c.fault.empty()) {
            EXPECT_EQ(result.text.header[5], c.value) << c.shows;
        }
    }
}

// A count below 0, as a header read past the end gives it (-1, -257), asks
// for no entry: every block after the header is empty and reads whole.
TEST(TextReader, ACountBelowZeroAsksForNoEntry)
{
    for (std::int64_t count : {-1, -257, -2147483647 - 1}) {
        Parts p;
        p.I = p.W = p.R = p.M = count;
        p.A = count;
        p.action_values = 0;
        p.rooms.clear();
        p.items.clear();
        const Read result = read(text_of(p), 5);
        EXPECT_TRUE(result.text.read_whole()) << count << ": " << result.text.fault.message;
        ASSERT_EQ(result.text.blocks.size(), 7u) << count;
        for (const BlockRow& row : result.text.blocks) {
            if (row.block == TextBlock::header) continue;
            EXPECT_EQ(row.entries, 0) << count << ", " << block_name(row.block);
            EXPECT_EQ(row.read, 0) << count << ", " << block_name(row.block);
            EXPECT_EQ(row.first_line, 0) << count << ", " << block_name(row.block);
        }
        EXPECT_EQ(result.text.damage.message.substr(0, 18 + std::to_string(count).size()),
                  "header entry 1 is " + std::to_string(count))
            << count;
    }
}

// The line of a fault: after texts of many lines, long and short, in each
// kind of line end, and at the end of a file with or without a last line
// end.
TEST(TextReader, NamesTheLineOfAFaultWhereverItStands)
{
    std::string many;
    for (int k = 0; k < 700; ++k) many += k % 3 ? "x\n" : std::string(300, 'y') + "\n";
    // Room 1's third exit is a letter; every line end before it counts.
    const std::string broken = [&] {
        std::string text = text_of(parts([&](Parts& p) {
            p.R = 1;
            p.rooms = {many, many};
        }));
        const std::size_t room_1 = text.find("\"\n", text.find(many)) + 2;
        const std::size_t exit_3 = text.find('\n', text.find('\n', room_1) + 1) + 1;
        return text.substr(0, exit_3) + " x \n" + text.substr(text.find('\n', exit_3) + 1);
    }();
    const std::int64_t line = 1 + std::count(broken.begin(), broken.begin() + broken.find(" x "), '\n');
    ASSERT_GT(line, 700);
    const std::string example = samples::worked_example_text;
    const std::string until_bell = example.substr(0, example.find("\"Small bell\" 0") + 14);
    const std::string comments = "expected a text in the comment block (comment 0 of 1), found the end of the file";
    const struct {
        const char* shows;
        std::string text;
        std::int64_t line;
        std::string fault;
    } cases[] = {
        {"after texts of many lines", broken, line, "expected a number in the room block (room 1 of 2, exit 3)"},
        {"the same with CR LF", crlf(broken), line, "expected a number in the room block (room 1 of 2, exit 3)"},
        {"the same with CR", replaced(broken, "\n", "\r"), line,
         "expected a number in the room block (room 1 of 2, exit 3)"},
        {"a file whose last line has no line end", until_bell, 47, comments},
        {"a file whose last line has one", until_bell + " \n", 47, comments},
        {"a file that ends in an empty line", until_bell + " \n\n", 48, comments},
        {"the same with CR", replaced(until_bell + " \n", "\n", "\r"), 47, comments},
        {"a text cut by the end, many lines after it starts", example.substr(0, example.find("\"\"\n\n")) + "\"" + many,
         49, "a text with no closing double quote in the comment block (comment 0 of 1)"},
    };
    for (const auto& c : cases)
        for (std::size_t slice : {std::size_t{7}, std::size_t{1} << 16}) {
            const Read result = read(c.text, slice);
            EXPECT_EQ(result.text.fault.message, c.fault) << c.shows;
            EXPECT_EQ(result.text.fault.line, c.line) << c.shows << ", blocks of " << slice;
        }
}

// Numbers after the comment block: counted, the first eight kept, with the
// lines they stand on; anything but a number there is a fault.
TEST(TextReader, ReadsTheNumbersAfterTheCommentBlock)
{
    const std::string example = samples::worked_example_text;
    const struct {
        const char* shows;
        std::string after;
        std::int64_t count, first_line, last_line;
        std::vector<std::int64_t> values;
        std::string fault = "";
    } cases[] = {
        {"none", "", 0, 0, 0, {}},
        {"one, signed, without a line end", "+7", 1, 51, 51, {7}},
        {"nine on as many lines: the first eight kept", "1\n2\n3\n4\n5\n6\n7\n8\n-9\n", 9, 51, 59,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"several to a line after blank lines", "\n\n 12 -4\t99 \n", 3, 53, 53, {12, -4, 99}},
        {"one out of range", "1\n2147483648\n", 1, 51, 51, {1}, "a number out of range after the comment block"},
        {"a text", "1\n\"x\"\n", 1, 51, 51, {1}, "expected a number or the end of the file after the comment block"},
    };
    for (const auto& c : cases) {
        const Read result = read(example + c.after, 4);
        EXPECT_EQ(result.text.fault.message, c.fault) << c.shows;
        EXPECT_EQ(result.text.trailing, c.count) << c.shows;
        EXPECT_EQ(result.text.trailing_first_line, c.first_line) << c.shows;
        EXPECT_EQ(result.text.trailing_last_line, c.last_line) << c.shows;
        EXPECT_EQ(result.text.trailing_values, c.values) << c.shows;
    }
}

// Counts as large as a number can be, in a file of a few hundred bytes: the
// reading ends at the end of the file, in the first block whose entries it
// cannot hold.
TEST(TextReader, WorkIsBoundedByTheFileWhateverTheCounts)
{
    constexpr std::int64_t most = 2147483647;
    struct Case {
        const char* shows;
        Parts parts;
        std::string fault;
    } cases[] = {
        {"rooms", parts([](Parts& p) { p.R = most; }), "expected a number in the room block (room 1 of 2147483648, exit 1), "
                               "found the end of the file"},
        {"messages", parts([](Parts& p) { p.M = most; }), "expected a text in the message block (message 1 of 2147483648), found the end "
                                  "of the file"},
        {"actions", parts([](Parts& p) { p.A = most; }), "expected a number in the action block (action 1 of 2147483648, value 1)"},
    };
    for (const Case& c : cases) {
        std::string text = text_of(c.parts);
        // Cut after the block the count is for.
        const std::string after = c.parts.R == most ? "\"R\"\n" : c.parts.M == most ? "\"M\"\n" : "";
        if (!after.empty()) text = text.substr(0, text.find(after) + after.size());
        const Read result = read(text, 64);
        EXPECT_EQ(result.text.fault.message, c.fault) << c.shows;
    }
}

}  // namespace

namespace {

// The worked example's text with line k (from 1) replaced by line.
std::string example_with(int k, const std::string& line)
{
    std::string text, each;
    std::size_t from = 0;
    for (int n = 1; from < samples::worked_example_text.size(); ++n) {
        const std::size_t end = samples::worked_example_text.find('\n', from);
        each = samples::worked_example_text.substr(from, end - from);
        text += (n == k ? line : each) + "\n";
        from = end + 1;
    }
    return text;
}

// An exit or an item location that an image holds but no game does (a room
// beyond R, not the carried location): a warning at its line, in every
// layout and block size, the first hundred in words and all counted; a value
// no byte holds is damage, not a warning.
TEST(TextReader, NamesTheValuesNoGameHoldsAsWarnings)
{
    std::string coins;
    for (int k = 0; k < 150; ++k) coins += "\"Coin\" 9 \n";
    std::string many = example_with(2, " 149 ");
    many.replace(many.find("\"Old rope\""), std::string("\"Old rope\" 1 \n\"Small bell\" 0 \n").size(), coins);
    const struct {
        const char* shows;
        std::string text;
        std::int64_t count;
        std::vector<std::int64_t> lines;  // of the first ones kept
        std::string first;                // the first one's words
    } cases[] = {
        {"an exit to room 7", example_with(35, " 7 "), 1, {35},
         "exit 1 of room 1 leads to room 7, beyond the last room (1)"},
        {"an item in room 9", example_with(46, "\"Old rope\" 9 "), 1, {46},
         "item 0 lies in room 9, beyond the last room (1)"},
        {"an item carried", example_with(46, "\"Old rope\" 255 "), 0, {}, ""},
        {"an exit to room 1 of 1", example_with(35, " 1 "), 0, {}, ""},
        {"an exit of 300, which is damage", example_with(35, " 300 "), 0, {}, ""},
        {"an exit of -1, which is damage", example_with(35, " -1 "), 0, {}, ""},
        {"150 items beyond", many, 150, [] {
             std::vector<std::int64_t> lines;
             for (int k = 0; k < kShownWarnings; ++k) lines.push_back(46 + k);
             return lines;
         }(),
         "item 0 lies in room 9, beyond the last room (1)"},
    };
    for (const auto& c : cases)
        for (const std::string& text : {c.text, crlf(c.text), replaced(c.text, "\n", "\r")})
            for (std::size_t slice : {std::size_t{7}, std::size_t{1} << 16}) {
                const Read result = read(text, slice);
                EXPECT_TRUE(result.text.read_whole()) << c.shows;
                EXPECT_EQ(result.text.warning_count, c.count) << c.shows;
                std::vector<std::int64_t> lines;
                for (const TextWarning& warning : result.text.warnings) lines.push_back(warning.line);
                EXPECT_EQ(lines, c.lines) << c.shows << ", blocks of " << slice;
                if (!c.first.empty()) {
                    EXPECT_EQ(result.text.warnings.front().message, c.first) << c.shows;
                }
            }
}

// A fault that a block longer or shorter than its count makes, or a double
// quote inside a text, is followed by a note at the line it concerns: the
// count's, or the line where the text ended; read on as far as the block
// goes, in every layout and block size.
TEST(TextReader, NotesWhatAFaultProbablyMeansAtTheLineItConcerns)
{
    std::string added = samples::worked_example_text;
    const std::string room = " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n";
    added.insert(added.find("\n\n\"\"\n\"The bell") + 1, room + "\"Cellar\"\n" + room + "\"Loft\"\n");
    const struct {
        const char* shows;
        std::string text;
        std::int64_t line;  // of the fault
        std::vector<std::pair<std::int64_t, std::string>> notes;
    } cases[] = {
        {"two rooms added without raising R", added, 42,
         {{5, "R, on line 5, is 1, for 2 rooms (0 to 1), but the text holds 4: set R to 3"}}},
        {"a double quote inside a room's text", example_with(41, "\"A sign says \"\nGO AWAY\"\""), 42,
         {{41, "the text before ends at this line's double quote, and what follows is read as the next field: a text "
               "ends at a double quote; inside a text, type a grave accent (`) for each double quote, which the "
               "image holds as one"}}},
        {"a letter where a number belongs, after a number", example_with(36, " x "), 36, {}},
        {"a text cut short", added.substr(0, added.find("\"A sign")), 0, {}},
    };
    for (const auto& c : cases)
        for (const std::string& text : {c.text, crlf(c.text), replaced(c.text, "\n", "\r")})
            for (std::size_t slice : {std::size_t{7}, std::size_t{1} << 16}) {
                const Read result = read(text, slice);
                ASSERT_FALSE(result.text.read_whole()) << c.shows;
                if (c.line > 0) {
                    EXPECT_EQ(result.text.fault.line, c.line) << c.shows;
                }
                std::vector<std::pair<std::int64_t, std::string>> notes;
                for (const TextNote& note : result.text.fault.notes) notes.emplace_back(note.line, note.message);
                EXPECT_EQ(notes, c.notes) << c.shows << ", blocks of " << slice;
            }
}

}  // namespace
