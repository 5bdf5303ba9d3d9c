// Whole conversions of small games, black-box: each row a game and the
// database text after its header block, byte for byte.

#include <gtest/gtest.h>

#include "expected_text.h"
#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using namespace expected;
using image::Game;

// Runs the converter on images built from small game descriptions and compares its whole output
// with text put together by hand. A row starts from a game with one word pair, room, message and
// item, changes the tables or header words it is about, and may cut the image short through its
// size. The test builds that image in a scratch directory, runs the program there, and puts the
// header block in front of the row's text before comparing. A new row therefore needs the text of
// each block after the header, in printed order, and status 1 if the image is cut.
struct ConversionCase {
    const char* shows;
    Game game;
    std::string after_header;  // standard output after the header block
    int status = 0;
    // Empty means that the test works the block out from the game. A row whose size cuts into the
    // header must spell it out, because words past the end print as -257 whatever the game holds.
    std::string header = "";  // the header block of an image that cuts it short
};

using samples::with;

// Rows replace the tables they are about.
Game base(int engine)
{
    return samples::one_of_each(engine);
}

// The blocks of base's tables.
const std::string kVocabulary = quoted({"V", "N"}) + "\n";
// A room prints its six exits before its description, but the image stores all descriptions ahead
// of the exit table. The cut sizes below count in the stored order.
const std::string kRooms = numbers({0, 0, 0, 0, 0, 0}) + quoted({"R"}) + "\n";
const std::string kMessages = quoted({"M"}) + "\n";
// An item's text and location share a line, with a blank after the number; the second line end
// closes the block.
const std::string kItems = "\"I\" 0 \n\n";

// For rows that change only the actions. A is the highest action index, not a count, so the
// comments number A + 1: one for 0, five for 4.
std::string after_actions(int A)
{
    return kVocabulary + kRooms + kMessages + kItems + comments(A);
}

// An engine-0 game of one empty action record.
Game one_action()
{
    // The single record keeps the action table at 16 bytes, which the cut sizes of later rows
    // count on.
    return with(base(0), [](Game& g) { g.actions = {{0, 0, 0, 0, 0, 0, 0, 0}}; });
}
const std::string kOneAction = numbers({0, 0, 0, 0, 0, 0, 0, 0}) + "\n";

// Offset of the first action record in an engine-0 image. Cut sizes start here and add the bytes
// of the tables in stored order: actions, vocabulary, room texts, exits, messages, item texts,
// item locations.
const std::size_t kData0 = 5607;
// A cut vocabulary stops the run, so this message follows the action block directly. A cut in a
// later table lets the conversion finish, and its message comes after the comments.
const std::string kVocabularyFailure = "gameconv: game image ends inside the vocabulary\n";
const std::string kTextFailure = "gameconv: game image ends inside a text\n";
const std::string kActionsFailure = "gameconv: game image ends inside the actions\n";

std::vector<ConversionCase> conversion_cases()
{
    return {
        // Actions.
        {"engine 0 with A = 0 copies one plain record",
         with(base(0), [](Game& g) { g.actions = {{1, 2, 3, 4, 5, 6, 7, 65535}}; }),
         numbers({1, 2, 3, 4, 5, 6, 7, 65535}) + "\n" + after_actions(0)},
        {"engine 1 copies its plain records",
         with(base(1), [](Game& g) { g.actions = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}; }),
         numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) + "\n" + after_actions(1)},
        {"engine 3 with A = 2 stores no record", base(3), zeros(24) + "\n" + after_actions(2)},
        // With A = 1 the verb table lies 16 bytes before the data area, in
        // the zero bytes between header and data: the vocabulary, the room,
        // its exits and the message are read there, and the item text is the
        // first stored verb.
        {"engine 3 with A below 2 gets three filler records all the same",
         with(base(3), [](Game& g) { g.entries = {{2, 1}}; }),
         zeros(24) + "\n" + quoted({"", ""}) + "\n" + numbers({0, 0, 0, 0, 0, 0}) + quoted({""}) + "\n" +
             quoted({""}) + "\n" + "\"V\" 0 \n\n" + comments(1)},
        {"engine 3 with A = 3 stores one record",
         with(base(3), [](Game& g) { g.actions = {{1, 2, 3, 4, 5, 6, 7, 8}}; }),
         numbers({1, 2, 3, 4, 5, 6, 7, 8}) + zeros(24) + "\n" + after_actions(3)},
        {"engine 2 worked example places the vocabulary after its 13 bytes",
         with(base(2),
              [](Game& g) {
                  // A packed record is a leading word, a count byte and the counted words: 2 + 1 +
                  // 5 * 2 = 13 bytes. In 0x43 the low digit 3 sends 5, 16 and 256 to slots 1 to 3,
                  // and the high digit 4 stands for two words, 150 and 1, in slots 6 and 7. Slots
                  // 4 and 5 stay zero.
                  g.packed = {{298, 0x43, {5, 16, 256, 150, 1}}};
                  g.words = {{"GO", "LAMP"}};
              }),
         numbers({298, 5, 16, 256, 0, 0, 150, 1}) + zeros(8) + "\n" + quoted({"GO", "LAMP"}) + "\n" +
             kRooms + kMessages + kItems + comments(1)},
        {"engine 2 packed records of 13 and 7 bytes",
         with(base(2),
              [](Game& g) {
                  // 0x21 puts one word, 10, in slot 1 and one, 15, in slot 6, so the second record
                  // takes 2 + 1 + 2 * 2 = 7 bytes. The vocabulary is found only if both sizes are
                  // right, 20 bytes into the table.
                  g.packed = {{1, 0x43, {2, 3, 4, 7, 8}}, {9, 0x21, {10, 15}}};
                  g.word_length = 4;
                  g.words = {{"TAKE", "KEY"}};
              }),
         numbers({1, 2, 3, 4, 0, 0, 7, 8, 9, 10, 0, 0, 0, 0, 15, 0}) + zeros(8) + "\n" +
             quoted({"TAKE", "KEY"}) + "\n" + kRooms + kMessages + kItems + comments(2)},
        {"count byte 0x00: the leading word and seven zero values",
         with(base(2), [](Game& g) { g.packed = {{7, 0x00, {}}}; }),
         numbers({7, 0, 0, 0, 0, 0, 0, 0}) + zeros(8) + "\n" + after_actions(1)},
        {"count byte 0x45 fills every slot",
         with(base(2), [](Game& g) { g.packed = {{1, 0x45, {2, 3, 4, 5, 6, 7, 8}}}; }),
         numbers({1, 2, 3, 4, 5, 6, 7, 8}) + zeros(8) + "\n" + after_actions(1)},
        // The count byte 0x06 claims six first-group words: the sixth, 99,
        // is read as the leading word of the next record.
        {"count byte 0x06: the sixth word leads the next record",
         with(base(2), [](Game& g) { g.packed = {{10, 0x06, {1, 2, 3, 4, 5}}, {99, 0x00, {}}}; }),
         numbers({10, 1, 2, 3, 4, 5, 0, 0, 99, 0, 0, 0, 0, 0, 0, 0}) + zeros(8) + "\n" + after_actions(2)},
        {"a count byte beyond the end reads five and two words",
         with(base(2),
              [](Game& g) {
                  g.packed = {{5, 0, {}}};
                  // The action table starts at 6886, so only the leading word 5 is left in the
                  // file. The count byte given above is cut off too, and reading past the end
                  // fills both groups to their limits.
                  g.size = 6886 + 2;
              }),
         numbers({5, -257, -257, -257, -257, -257, -257, -257}) + zeros(8) + "\n" + kActionsFailure, 1},
        // The vocabulary check that stops the run names the first table cut.
        {"an image that ends inside a plain action record",
         with(base(0),
              [](Game& g) {
                  g.actions = {{1, 2, 3, 4, 5, 6, 7, 8}};
                  // Five bytes keep two words and the low byte of the third. Its missing high byte
                  // reads -1, giving 3 + 256 * -1 = -253; a word wholly past the end gives -1 +
                  // 256 * -1 = -257.
                  g.size = kData0 + 5;
              }),
         numbers({1, 2, 3 - 256, -257, -257, -257, -257, -257}) + "\n" + kActionsFailure, 1},
        {"engine 2 with A = 0 places the vocabulary at the action table",
         with(base(2),
              [](Game& g) {
                  // Engine 2 stores A packed records and prints one filler record after them, so
                  // here only the filler appears. AB and CD fill their two-byte entries
                  // completely, and a table read from the wrong offset would show shifted letters.
                  g.word_length = 1;
                  g.words = {{"AB", "CD"}};
              }),
         zeros(8) + "\n" + quoted({"AB", "CD"}) + "\n" + kRooms + kMessages + kItems + comments(0)},

        // Vocabulary.
        {"zero bytes are dropped wherever they stand",
         with(one_action(),
              [](Game& g) {
                  // An entry takes word_length + 1 bytes, here five.
                  g.word_length = 4;
                  // The explicit lengths keep the embedded zeros; built from the literal alone, a
                  // string would end at the first one.
                  g.words = {{std::string("GO\0\0\0", 5), std::string("\0LAMP", 5)},
                             {std::string("TA\0KE", 5), std::string("KEY\0\0", 5)}};
              }),
         kOneAction + quoted({"GO", "LAMP", "TAKE", "KEY"}) + "\n" + kRooms + kMessages + kItems + comments(0)},
        {"the skip marker makes pair 0 AUTO and ANY",
         with(one_action(),
              [](Game& g) {
                  // Engine 1 also copies plain records, so the expected action block stays that of
                  // engine 0.
                  g.engine = 1;
                  // Only pair 0 is replaced: GO and LAMP disappear from the output, while TAKE and
                  // KEY print as stored.
                  g.skip_markers = {1};
                  g.word_length = 4;
                  g.words = {{"GO", "LAMP"}, {"TAKE", "KEY"}};
              }),
         kOneAction + quoted({"AUTO", "ANY", "TAKE", "KEY"}) + "\n" + kRooms + kMessages + kItems + comments(0)},
        {"the skip marker with W = 0",
         with(one_action(),
              [](Game& g) {
                  g.engine = 1;
                  // Another marker value than in the row above, with the same effect.
                  g.skip_markers = {7};
                  g.words = {{"XX", "YY"}};
              }),
         kOneAction + quoted({"AUTO", "ANY"}) + "\n" + kRooms + kMessages + kItems + comments(0)},
        {"double quotes and grave accents stay as stored",
         with(one_action(), [](Game& g) { g.words = {{"\"Q\"", "`A`"}}; }),
         kOneAction + "\"\"Q\"\"\n\"`A`\"\n\n" + kRooms + kMessages + kItems + comments(0)},
        {"L = 0: entries of one byte",
         with(one_action(),
              [](Game& g) {
                  g.word_length = 0;
                  // The empty word is stored as a single zero byte, which is dropped and leaves an
                  // empty text. The byte 0xff and the line end print unchanged between their
                  // quotes.
                  g.words = {{"A", ""}, {"\xff", "\n"}};
              }),
         kOneAction + quoted({"A", "", "\xff", "\n"}) + "\n" + kRooms + kMessages + kItems + comments(0)},
        {"an image that ends inside the noun table",
         with(one_action(),
              [](Game& g) {
                  g.word_length = 1;
                  g.words = {{"AB", "CD"}};
                  // The action takes 16 bytes and the verb 2, which leaves one byte of the noun.
                  // Not even the complete verb is printed.
                  g.size = kData0 + 16 + 2 + 1;
              }),
         kOneAction + kVocabularyFailure, 1},
        // The noun table's last byte is the file's last byte: the vocabulary
        // fits, and only the tables after it lie beyond the end.
        {"a vocabulary that ends on the last byte of the file",
         with(one_action(),
              [](Game& g) {
                  g.word_length = 1;
                  g.words = {{"AB", "CD"}};
                  // One byte more than in the row before completes the noun and turns a stop into
                  // a full conversion. Later texts come out empty, exits and the location read -1,
                  // and the room text is the first thing cut.
                  g.size = kData0 + 16 + 2 + 2;
              }),
         kOneAction + quoted({"AB", "CD"}) + "\n" + numbers({-1, -1, -1, -1, -1, -1}) + quoted({""}) +
             "\n" + quoted({""}) + "\n" + "\"\" -1 \n\n" + comments(0) + kTextFailure,
         1},
        {"counts that ask for gigabytes of vocabulary",
         with(one_action(), [](Game& g) { g.entries = {{3, 65535}, {8, 65535}}; }),
         kOneAction + kVocabularyFailure, 1},

        // Rooms.
        {"two rooms, the first with an empty description",
         with(one_action(),
              [](Game& g) { g.rooms = {{{0, 0, 0, 0, 0, 0}, ""}, {{1, 2, 3, 4, 5, 6}, "The tunnel"}}; }),
         kOneAction + kVocabulary + numbers({0, 0, 0, 0, 0, 0}) + quoted({""}) + numbers({1, 2, 3, 4, 5, 6}) +
             quoted({"The tunnel"}) + "\n" + kMessages + kItems + comments(0)},
        {"exits are unsigned bytes",
         with(one_action(), [](Game& g) { g.rooms = {{{200, 255, 0, 128, 127, 1}, "\"Up\" \xc8"}}; }),
         kOneAction + kVocabulary + numbers({200, 255, 0, 128, 127, 1}) + quoted({"`Up` \xc8"}) + "\n" +
             kMessages + kItems + comments(0)},
        {"an image that ends inside the exit table",
         with(one_action(),
              [](Game& g) {
                  g.rooms = {{{1, 2, 3, 4, 5, 6}, "Hall"}};
                  // After the action come 8 bytes of vocabulary, a verb and a noun of 4 each, and
                  // 5 for Hall with its closing zero, so three exits remain. The message and the
                  // item are lost as well, but the exits are cut first and are named.
                  g.size = kData0 + 16 + 8 + 5 + 3;
              }),
         kOneAction + kVocabulary + numbers({1, 2, 3, -1, -1, -1}) + quoted({"Hall"}) + "\n" + quoted({""}) +
             "\n" + "\"\" -1 \n\n" + comments(0) + "gameconv: game image ends inside the exits\n",
         1},

        // Messages, items and comments.
        {"messages, items and five comments of engine 3",
         with(base(3),
              [](Game& g) {
                  // Two stored records and engine 3's three filler records make five, so A is 4.
                  g.actions = {{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}};
                  g.messages = {"", "Done"};
                  g.items = {{"Lamp", 3}, {"Coin", 0}};
              }),
         numbers({1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}) + zeros(24) + "\n" + kVocabulary + kRooms +
             quoted({"", "Done"}) + "\n" + "\"Lamp\" 3 \n\"Coin\" 0 \n" + "\n" + comments(4)},
        {"a message and items, empty, quoted and at 255",
         with(one_action(),
              [](Game& g) {
                  // Double quotes in messages and item texts print as grave accents, unlike those
                  // in the vocabulary.
                  g.messages = {"say \"no\""};
                  g.items = {{"", 5}, {"\"Gem\"", 255}};
              }),
         kOneAction + kVocabulary + kRooms + quoted({"say `no`"}) + "\n" + "\"\" 5 \n\"`Gem`\" 255 \n" +
             "\n" + comments(0)},
        {"an image that ends inside the item locations converts to the end",
         with(one_action(),
              [](Game& g) {
                  g.items = {{"A", 1}, {"B", 2}};
                  // The second 8 is the room: 2 bytes for R and its zero, then six exits. The
                  // message takes 2 and the item texts 4, so one location byte is left, and item B
                  // reads -1.
                  g.size = kData0 + 16 + 8 + 8 + 2 + 4 + 1;
              }),
         kOneAction + kVocabulary + kRooms + kMessages + "\"A\" 1 \n\"B\" -1 \n" + "\n" + comments(0) +
             "gameconv: game image ends inside the item locations\n",
         1},
        // Header words 8 to 11 lie beyond the end and read -257: entries of
        // -256 bytes, no messages, and an action record beyond the end too.
        // The header, the first cut, is named.
        {"an image that ends inside its header converts to the end",
         with(base(1),
              [](Game& g) {
                  g.entries = {{2, 0}};
                  // Seven words from 6701 stay in the file, and word 8 is the first past the end.
                  // With entries of -256 bytes the pair moves the next table back by 512, into
                  // zero bytes of the file, which is why the exits and the location are 0 and not
                  // -1.
                  g.size = 6701 + 7 * 2;
              }),
         repeat(" -257 \n", 8) + "\n" + quoted({"", ""}) + "\n" + numbers({0, 0, 0, 0, 0, 0}) + quoted({""}) +
             "\n\n" + "\"\" 0 \n\n" + comments(0) + "gameconv: game image ends inside the header\n",
         1, numbers({0, 0, 0, 0, 0, 0, 0, 0, -257, -257, -257, -257}) + " \n"},
        {"trailing data is never read",
         with(samples::worked_example(), [](Game& g) { g.trailing = std::string("\x01junk\"\0", 7); }),
         samples::worked_example_text.substr(header_block(samples::worked_example()).size())},
        // Room 1's description is cut after "A sign": it ends there, every
        // later text is empty and every later byte -1, and the run says so.
        {"a text that the end of the file cuts short",
         with(samples::worked_example(), [](Game& g) { g.size = kData0 + 16 + 16 + 1 + 6; }),
         numbers({150, 4, 0, 0, 0, 0, 300, 0}) + "\n" + quoted({"GO", "ROPE", "RING", "BELL"}) + "\n" +
             numbers({-1, -1, -1, -1, -1, -1}) + quoted({""}) + numbers({-1, -1, -1, -1, -1, -1}) +
             quoted({"A sign"}) + "\n" + quoted({"", ""}) + "\n" + "\"\" -1 \n\"\" -1 \n" + "\n" +
             comments(0) + "gameconv: game image ends inside a text\n",
         1},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's description in a
// failure; without it the raw bytes of the struct would appear.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.shows;
}

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, WritesTheDatabaseText)
{
    const ConversionCase& c = GetParam();
    // A directory of its own for each row, so no row can read another's image.
    testing_support::ScratchDir dir;
    dir.write("game", image::build_image(c.game));
    auto result = testing_support::run_gameconv({"gameconv", "game"}, dir);
    EXPECT_EQ(result.out, (c.header.empty() ? header_block(c.game) : c.header) + c.after_header);
    // Failure messages are expected on standard output, as part of after_header, so this holds for
    // failing rows too.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
}

// Test names must be unique within the suite, so no two rows may have descriptions that case_name
// turns into the same name.
INSTANTIATE_TEST_SUITE_P(Games, ConversionTest, ::testing::ValuesIn(conversion_cases()),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

}  // namespace
