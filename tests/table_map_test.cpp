// The table map: for each image, where every table lies and what state the
// file leaves it in, as gamemap prints it in text and JSON, and that the map
// agrees with a conversion of the same image.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "image/engines.h"
#include "image/game_image.h"
#include "image/header.h"
#include "image/layout.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "image_builder.h"
#include "phase_context.h"
#include "program_runner.h"
#include "sample_games.h"
#include "writer/actions.h"
#include "writer/items.h"
#include "writer/rooms.h"
#include "writer/vocabulary.h"

namespace {

using image::Game;
using testing_support::ScratchDir;

// One row that the map must print. The size is not kept here, as the test takes it as end - start,
// which is below 0 where a table runs backwards: 5255 - 5271 = -16 for the actions of engine 3
// with A = 1.
struct Row {
    std::string table;
    // Offsets are from the start of the file and signed, because a damaged header can put a table
    // before byte 0. Entries is the count that the header asks for, intact the count that the file
    // really holds, so a cut table of 2 messages may have 1 intact.
    std::int64_t start, end, entries, intact;
    std::string state;
};

// One image and all that both forms of the map must say of it. A case may name just some of the
// rows, but then the map has to reach the last table, ten rows in all; a case that names as many
// rows as the map has is also checked for their order.
struct MapCase {
    const char* shows;
    Game game;
    std::vector<Row> rows;
    std::string conversion = "";  // the conversion's message, less the program's name
    // Whether the conversion ends early. It is not the same as having a message: a cut text, exit
    // or location table is reported, yet the conversion still runs to the end, so those cases
    // leave this false.
    bool stops = false;
    // Expected exit status 0 of gamemap. Trailing bytes or overlapping tables do not take it away,
    // while any cut table does.
    bool whole = false;
    // Bytes of the file after the last item location, 0 in the cases where the file is cut.
    std::int64_t trailing = 0;
    bool overlap = false;
};

using samples::with;

// A game of the engine with one entry in each table, engines 0 and 1 with
// one empty action record.
Game base(int engine)
{
    Game game = samples::one_of_each(engine);
    // One record of eight 16-bit words, 16 bytes. Engine 2 would take its actions from packed
    // instead, and engine 3 stores no record at this size, so neither gets one.
    if (engine == 0 || engine == 1) game.actions = {{0, 0, 0, 0, 0, 0, 0, 0}};
    return game;
}

// The game with its image cut at size bytes, while its header still counts the full tables. For
// base(0), 5615 keeps 8 of the 16 bytes of the action record at 5607.
Game sized(Game game, std::size_t size)
{
    game.size = size;
    return game;
}

// Joins the rows of a case from shared and special pieces. The right side has to be spelled as
// std::vector<Row>{...} in the cases, since a bare braced list cannot be an operand.
std::vector<Row> operator+(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two rows that come before the data area. The header is 11 words of 2 bytes, so 279 + 22 =
// 301. It stands before the marker here, but after it in the engine 1 and 2 cases: rows go by
// their place in the file, and a case with all its rows checks that order.
const std::vector<Row> kEngine0 = {{"header", 279, 301, 11, 11, "whole"}, {"marker", 412, 416, 1, 1, "whole"}};
const std::vector<Row> kEngine3 = {{"header", 23, 45, 11, 11, "whole"}, {"marker", 156, 160, 1, 1, "whole"}};

// base's tables after an action table that ends at e, all whole.
std::vector<Row> whole_tail(std::int64_t e)
{
    // The sizes follow from base's single entries: a word of length 3 and its zero byte make 4,
    // each one-letter text and its zero byte 2, the exits six bytes and the location one. That is
    // 21 bytes in all, so a change to one_of_each moves every offset after it.
    return {{"verbs", e, e + 4, 1, 1, "whole"},           {"nouns", e + 4, e + 8, 1, 1, "whole"},
            {"room texts", e + 8, e + 10, 1, 1, "whole"}, {"exits", e + 10, e + 16, 1, 1, "whole"},
            {"messages", e + 16, e + 18, 1, 1, "whole"},  {"item texts", e + 18, e + 20, 1, 1, "whole"},
            {"item locations", e + 20, e + 21, 1, 1, "whole"}};
}

// Tables of n entries that a read from the end of the file at p finds.
std::vector<Row> beyond_at(std::int64_t p, std::initializer_list<const char*> tables, std::int64_t n = 1)
{
    // Start and end are both p, for nothing is read there and the next table starts at the same
    // place. Entries still gives the header's count, n, with none of them intact.
    std::vector<Row> rows;
    for (const char* table : tables) rows.push_back({table, p, p, n, 0, "beyond"});
    return rows;
}

// Most cut cases are sizes counted from here. The verbs take bytes 0 to 3 after it, the nouns 4 to
// 7, the room text 8 and 9, the exits 10 to 15, the message 16 and 17, the item text 18 and 19 and
// the location 20, so kA0 + 13 leaves three of the six exits.
constexpr std::int64_t kA0 = 5607 + 16;  // where base(0)'s action table ends
const char kVocabulary[] = "game image ends inside the vocabulary";
// Shared by room texts, messages and item texts: the message does not tell which of them was cut,
// only the rows do.
const char kText[] = "game image ends inside a text";
const char kActions[] = "game image ends inside the actions";
const char kExits[] = "game image ends inside the exits";
const char kHeader[] = "game image ends inside the header";

// The cases show two ways for a cut table to end. Actions of fixed size and vocabulary tables keep
// the end that their counts give, even past the file: two tables of 65536 entries of 65536 bytes
// end at 1LL << 32 and 1LL << 33 from their start, so offsets need 64 bits. Packed actions, texts,
// exits and locations end where the file does, and the tables after them start there.
std::vector<MapCase> map_cases()
{
    // Two derived layouts: a packed action takes 3 bytes and 2 for each word, its counts being the
    // low five and the high three bits of the third byte, so 0x43 means 3 + 2 words and 13 bytes.
    // Counts read as -257 give -256 entries: actions of -256 * 16 = -4096 bytes lead from 6725
    // back to 2629, inside the file of 6000 bytes, which is why the verbs there are cut and not
    // beyond.
    return {
        {"a whole engine-0 image", base(0), kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 1, "whole"}} +
                                               whole_tail(kA0),
         "", false, true},
        {"engine 1 with two skip markers",
         with(base(1), [](Game& g) { g.skip_markers = {1, 7}; }),
         std::vector<Row>{{"marker", 397, 401, 1, 1, "whole"}, {"header", 6701, 6727, 11, 11, "whole"},
                          {"actions", 6729, 6745, 1, 1, "whole"}} +
             whole_tail(6745),
         "", false, true},
        {"engine 2 packed actions of 13 and 7 bytes",
         with(base(2), [](Game& g) { g.packed = {{1, 0x43, {2, 3, 4, 7, 8}}, {9, 0x21, {10, 15}}}; }),
         std::vector<Row>{{"marker", 398, 402, 1, 1, "whole"}, {"header", 6862, 6884, 11, 11, "whole"},
                          {"actions", 6886, 6906, 2, 2, "whole"}} +
             whole_tail(6906),
         "", false, true},
        {"engine 3 with A = 2 stores no action record", base(3),
         kEngine3 + std::vector<Row>{{"actions", 5271, 5271, 0, 0, "whole"}} + whole_tail(5271), "", false, true},
        // S = -1: the verb table lies 16 bytes before the data area, and the
        // item text is the first stored verb.
        {"engine 3 with A below 2 overlaps its tables",
         with(base(3), [](Game& g) { g.entries = {{2, 1}}; }),
         kEngine3 + std::vector<Row>{{"actions", 5271, 5255, -1, 0, "whole"},
                                     {"verbs", 5255, 5259, 1, 1, "whole"},
                                     {"nouns", 5259, 5263, 1, 1, "whole"},
                                     {"room texts", 5263, 5264, 1, 1, "whole"},
                                     {"exits", 5264, 5270, 1, 1, "whole"},
                                     {"messages", 5270, 5271, 1, 1, "whole"},
                                     {"item texts", 5271, 5273, 1, 1, "whole"},
                                     {"item locations", 5273, 5274, 1, 1, "whole"}},
         "", false, true, 5292 - 5274, true},

        // Each table cut in turn by the end of the file.
        {"the end of the file cuts the action table", sized(base(0), 5615),
         kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 0, "cut"},
                                     {"verbs", kA0, kA0 + 4, 1, 0, "beyond"},
                                     {"nouns", kA0 + 4, kA0 + 8, 1, 0, "beyond"}},
         kActions, true},
        {"the end of the file cuts a packed action",
         sized(with(base(2), [](Game& g) { g.packed = {{1, 0x01, {2}}, {3, 0x45, {4, 5, 6, 7, 8, 9, 10}}}; }),
               6886 + 5 + 4),
         std::vector<Row>{{"marker", 398, 402, 1, 1, "whole"}, {"header", 6862, 6884, 11, 11, "whole"},
                          {"actions", 6886, 6895, 2, 1, "cut"}, {"verbs", 6895, 6899, 1, 0, "beyond"},
                          {"nouns", 6899, 6903, 1, 0, "beyond"}},
         kActions, true},
        {"the end of the file cuts the verb table", sized(base(0), kA0 + 2),
         kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 1, "whole"},
                                     {"verbs", kA0, kA0 + 4, 1, 0, "cut"},
                                     {"nouns", kA0 + 4, kA0 + 8, 1, 0, "beyond"}},
         kVocabulary, true},
        {"the end of the file cuts the noun table", sized(base(0), kA0 + 6),
         kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 1, "whole"},
                                     {"verbs", kA0, kA0 + 4, 1, 1, "whole"},
                                     {"nouns", kA0 + 4, kA0 + 8, 1, 0, "cut"}},
         kVocabulary, true},
        {"the end of the file cuts the room text", sized(base(0), kA0 + 9),
         kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 1, "whole"},
                                     {"verbs", kA0, kA0 + 4, 1, 1, "whole"},
                                     {"nouns", kA0 + 4, kA0 + 8, 1, 1, "whole"},
                                     {"room texts", kA0 + 8, kA0 + 9, 1, 0, "cut"}} +
             beyond_at(kA0 + 9, {"exits", "messages", "item texts", "item locations"}),
         kText},
        {"the end of the file cuts the exit table", sized(base(0), kA0 + 13),
         kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 1, "whole"},
                                     {"verbs", kA0, kA0 + 4, 1, 1, "whole"},
                                     {"nouns", kA0 + 4, kA0 + 8, 1, 1, "whole"},
                                     {"room texts", kA0 + 8, kA0 + 10, 1, 1, "whole"},
                                     {"exits", kA0 + 10, kA0 + 13, 1, 0, "cut"}} +
             beyond_at(kA0 + 13, {"messages", "item texts", "item locations"}),
         kExits},
        {"the end of the file cuts the second message",
         sized(with(base(0), [](Game& g) { g.messages = {"M1", "M2"}; }), kA0 + 20),
         kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 1, "whole"},
                                     {"messages", kA0 + 16, kA0 + 20, 2, 1, "cut"}} +
             beyond_at(kA0 + 20, {"item texts", "item locations"}, 1),
         kText},
        {"the end of the file cuts the second item text",
         sized(with(base(0), [](Game& g) { g.items = {{"I", 0}, {"J", 0}}; }), kA0 + 21),
         kEngine0 + std::vector<Row>{{"item texts", kA0 + 18, kA0 + 21, 2, 1, "cut"},
                                     {"item locations", kA0 + 21, kA0 + 21, 2, 0, "beyond"}},
         kText},
        // The conversion reads -1 for the missing location, converts to the
        // end and says where the image ends.
        {"the end of the file cuts the item locations",
         sized(with(base(0), [](Game& g) { g.items = {{"I", 0}, {"J", 0}}; }), kA0 + 23),
         kEngine0 + std::vector<Row>{{"item texts", kA0 + 18, kA0 + 22, 2, 2, "whole"},
                                     {"item locations", kA0 + 22, kA0 + 23, 2, 1, "cut"}},
         "game image ends inside the item locations"},

        // Counts that point past the end. R = 65535 reads every later byte
        // as room texts: R, six empty ones from the exits, M, I and one from
        // the location byte.
        {"a room count past the end reads the rest as room texts",
         with(base(0), [](Game& g) { g.entries = {{4, 65535}}; }),
         kEngine0 + std::vector<Row>{{"room texts", kA0 + 8, kA0 + 21, 65536, 10, "cut"}} +
             beyond_at(kA0 + 21, {"exits"}, 65536) +
             beyond_at(kA0 + 21, {"messages", "item texts", "item locations"}, 1),
         kText},
        {"counts that ask for gigabytes of vocabulary",
         with(base(0), [](Game& g) { g.entries = {{3, 65535}, {8, 65535}}; }),
         kEngine0 + std::vector<Row>{{"actions", 5607, kA0, 1, 1, "whole"},
                                     {"verbs", kA0, kA0 + (1LL << 32), 65536, 0, "cut"},
                                     {"nouns", kA0 + (1LL << 32), kA0 + (1LL << 33), 65536, 0, "beyond"}},
         kVocabulary, true},

        // A header cut after its seventh word reads L = -257: entries of
        // -256 bytes, and tables that step back from the verb table.
        {"a noun table before the start of the file",
         sized(with(base(1), [](Game& g) { g.entries = {{2, 0}, {3, 40}}; }), 6701 + 14),
         std::vector<Row>{{"marker", 397, 401, 1, 1, "whole"},
                          {"header", 6701, 6715, 11, 7, "cut"},
                          {"actions", 6725, 6741, 1, 0, "beyond"},
                          {"verbs", 6741, 6741 - 41 * 256, 41, 0, "beyond"},
                          {"nouns", 6741 - 41 * 256, 6741 - 82 * 256, 41, 0, "before"}},
         kHeader, true, false, 0, true},
        {"a room text table before the start of the file",
         sized(with(base(1), [](Game& g) { g.entries = {{2, 0}, {3, 19}}; }), 6701 + 14),
         std::vector<Row>{{"marker", 397, 401, 1, 1, "whole"},
                          {"header", 6701, 6715, 11, 7, "cut"},
                          {"actions", 6725, 6741, 1, 0, "beyond"},
                          {"verbs", 6741, 6741 - 20 * 256, 20, 0, "beyond"},
                          {"nouns", 6741 - 20 * 256, 6741 - 40 * 256, 20, 20, "whole"},
                          {"room texts", 6741 - 40 * 256, 6741 - 40 * 256, 1, 0, "before"}},
         kHeader, true, false, 0, true},

        // Found by the fuzzer. A header wholly beyond the end reads every
        // count as -257: tables of -256 entries, which the conversion reads
        // nothing of, and a vocabulary of -256 entries of -256 bytes whose
        // size comes out positive, 65536 bytes that the file does not hold.
        // The conversion converts to the end and names the header.
        {"a header beyond the end of the file",
         sized(base(1), 6000),
         std::vector<Row>{{"marker", 397, 401, 1, 1, "whole"},
                          {"header", 6701, 6701, 11, 0, "beyond"},
                          {"actions", 6725, 6725 - 4096, -256, 0, "beyond"},
                          {"verbs", 2629, 2629 + 65536, -256, 0, "cut"},
                          {"nouns", 2629 + 65536, 2629 + 131072, -256, 0, "beyond"}} +
             beyond_at(2629 + 131072, {"room texts", "exits", "messages", "item texts", "item locations"}, -256),
         kHeader, false, false, 0, true},
        {"trailing bytes after the item locations",
         with(samples::worked_example(), [](Game& g) { g.trailing = std::string("\x01junk\"\0", 7); }),
         kEngine0 + std::vector<Row>{{"actions", 5607, 5623, 1, 1, "whole"},
                                     {"verbs", 5623, 5631, 2, 2, "whole"},
                                     {"nouns", 5631, 5639, 2, 2, "whole"},
                                     {"room texts", 5639, 5662, 2, 2, "whole"},
                                     {"exits", 5662, 5674, 2, 2, "whole"},
                                     {"messages", 5674, 5690, 2, 2, "whole"},
                                     {"item texts", 5690, 5710, 2, 2, "whole"},
                                     {"item locations", 5710, 5712, 2, 2, "whole"}},
         "", false, true, 7},
        {"engine 4 cannot be placed",
         with(Game{}, [](Game& g) {
             g.engine = 4;
             // Set by hand, as a game that starts from Game{} does not go through base. It must
             // not be empty: an empty marker is how a case says that no engine can be told, and
             // the test then expects null for engine and header.
             g.marker = "SAVE";
         }),
         {{"marker", 7269, 7273, 1, 1, "whole"}, {"header", 8246, 8268, 11, 11, "whole"}},
         "cannot convert Ostrabane engine", true},
        {"not a game image", with(base(0), [](Game& g) { g.marker = ""; }), {},
         "Cannot understand the engine!", true},
    };
}

// Googletest finds this by the type of its argument and shows the case's own words on a failure,
// in place of the raw bytes of the struct.
void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << c.shows;
}

// The fields of the text map's row for table, after its name.
std::vector<std::string> text_row(const std::string& text, const std::string& table)
{
    // Table names hold single spaces, as in "room texts", so the line is found by the name with
    // two spaces after it, and the name is cut off by its length before the rest is split. The
    // first such line counts.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(table + "  ", 0) == 0) {
            std::istringstream words(line.substr(table.size()));
            std::vector<std::string> fields;
            for (std::string word; words >> word;) fields.push_back(word);
            return fields;
        }
    // No such line gives no fields, which fails the comparison with the six that are expected.
    return {};
}

// Runs the gamemap program on each case. The test further down makes the same images but calls the
// map and the conversion phases directly.
class TableMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(TableMapTest, MapsEveryTable)
{
    const MapCase& c = GetParam();
    ScratchDir dir;
    const std::string bytes = image::build_image(c.game);
    dir.write("game", bytes);

    auto json_run = testing_support::run_gamemap({"gamemap", "--json", "game"}, dir);
    // Even a damaged image leaves standard error empty: what is wrong with it is told by the map
    // itself and by the exit status.
    EXPECT_EQ(json_run.err, "");
    EXPECT_EQ(json_run.status, c.whole ? 0 : 1);
    const auto map = nlohmann::json::parse(json_run.out);
    EXPECT_EQ(map["file"], "game");
    EXPECT_EQ(map["size"], bytes.size());
    EXPECT_EQ(map["whole"], c.whole);
    EXPECT_EQ(map["trailing"], c.trailing);
    EXPECT_EQ(map["overlap"], c.overlap);
    // Complete and status are two answers. With the item locations cut, the conversion is complete
    // and its status is still 1.
    EXPECT_EQ(map["conversion"]["complete"], !c.stops);
    EXPECT_EQ(map["conversion"]["status"], c.conversion.empty() ? 0 : 1);
    // An image that converts without a message has null here, not an empty string.
    if (c.conversion.empty())
        EXPECT_TRUE(map["conversion"]["message"].is_null());
    else
        EXPECT_EQ(map["conversion"]["message"], c.conversion);
    if (c.game.marker.empty()) {
        EXPECT_TRUE(map["engine"].is_null());
        EXPECT_TRUE(map["header"].is_null());
    } else {
        EXPECT_EQ(map["engine"]["number"], c.game.engine);
        const auto entries = image::header_entries(c.game);
        // Compared only where the file is not cut. A header cut short reads other numbers than
        // were built into the image, such as -257 for a count whose word is missing.
        if (!c.game.size) {
            EXPECT_EQ(map["header"]["A"], entries[2]);
            EXPECT_EQ(map["header"]["W"], entries[3]);
        }
        EXPECT_EQ(map["header"]["skip markers"], c.game.skip_markers.size());
    }

    // The second form, run on the same file, has to agree with the JSON in its status and in each
    // row of the case.
    auto text_run = testing_support::run_gamemap({"gamemap", "game"}, dir);
    EXPECT_EQ(text_run.status, json_run.status);
    EXPECT_NE(text_run.out.find(c.whole ? "\nwhole       yes\n" : "\nwhole       no\n"), std::string::npos);

    // Every row of the case, in both forms; the JSON's rows are the map's.
    std::map<std::string, nlohmann::json> json_rows;
    // Keyed by name, so that a case can leave rows out. The order is lost here and is checked from
    // the JSON's own array below.
    for (const auto& row : map["tables"]) json_rows[row["table"]] = row;
    for (const Row& row : c.rows) {
        SCOPED_TRACE(row.table);
        // Comes before the lookup, because operator[] would add a null entry for a missing table
        // and every field would then fail one by one.
        ASSERT_TRUE(json_rows.count(row.table));
        const auto& j = json_rows[row.table];
        EXPECT_EQ(j["start"], row.start);
        EXPECT_EQ(j["end"], row.end);
        EXPECT_EQ(j["size"], row.end - row.start);
        EXPECT_EQ(j["entries"], row.entries);
        EXPECT_EQ(j["intact"], row.intact);
        EXPECT_EQ(j["state"], row.state);
        EXPECT_EQ(text_row(text_run.out, row.table),
                  (std::vector<std::string>{std::to_string(row.start), std::to_string(row.end),
                                            std::to_string(row.end - row.start), std::to_string(row.entries),
                                            std::to_string(row.intact), row.state}));
    }
    // Equal counts mean that the case names every row, so the order can be compared place by
    // place.
    if (c.rows.size() == map["tables"].size()) {
        for (std::size_t k = 0; k < c.rows.size(); ++k) EXPECT_EQ(map["tables"][k]["table"], c.rows[k].table);
    } else {
        // A case that names some rows only: the map reaches the last table.
        EXPECT_EQ(map["tables"].size(), 10u);
    }
}

// The test names come from the cases' descriptions, and googletest wants them unique, so two cases
// may not reduce to the same name.
INSTANTIATE_TEST_SUITE_P(Images, TableMapTest, ::testing::ValuesIn(map_cases()),
                         [](const auto& info) { return testing_support::case_name(info.param.shows); });

// The conversion of each image, phase by phase as the driver runs them, with
// where each table ended for the reading handles and how the run ended.
struct Trace {
    // Where each table ended, by name, for the phases that ran through; a run that stops early
    // leaves the later tables out.
    std::map<std::string, std::int64_t> ends;
    std::string message;
    bool stopped = false;
};

// Runs the phases in one process, without the program around them. Their order matters: each phase
// goes on from the offsets in image and the handle positions that the one before left behind, and
// the ends have to be noted before the next phase moves the handles.
Trace convert_in_process(const std::string& path)
{
    Trace trace;
    testing_support::PhaseContext context;
    // With no program name, an ending's message starts right at the colon, so a fixed number of
    // characters can be taken off below.
    context.out.invocation = "";
    // Two handles on one file, so that two tables can be read side by side: room texts with exits,
    // then item texts with item locations.
    ReadHandle input1, input2;
    EXPECT_TRUE(input1.open(path) && input2.open(path));
    GameImage image;
    image.engine = find_version(input1, context.table, image);
    input1.seek(image.HEADER_START);
    readheader(input1, image);
    // The first cut table makes the ending, wherever the run stops.
    auto named = [&] {
        // A recorded cut replaces the message of the phase that stopped. It is null when nothing
        // was cut, and then the phase's own message stays.
        if (image.cut_inside) trace.message = std::string("game image ends inside ") + image.cut_inside;
        return trace;
    };
    // An image that no engine fits must not reach find_data, and || sees to that. Either way no
    // message is made here, unless the header was cut.
    if (image.engine < 0 || !find_data(image)) {
        trace.stopped = true;
        return named();
    }
    auto ended = [&](std::optional<Ending> ending) {
        // Takes off the two characters before the message and the line end after it: with n
        // characters of message the whole is n + 3 long, and substr(2, n) is left.
        if (ending) trace.message = ending->message.substr(2, ending->message.size() - 3);
        trace.stopped = ending.has_value();
        return trace.stopped;
    };
    if (ended(convert_actions(input1, image, context.out))) return named();
    // The actions end where the verbs begin. The offset is taken only after the phase has run
    // through, as the length of packed actions depends on their bytes.
    trace.ends["actions"] = image.verb_offset;
    if (ended(convert_words(input1, input2, image, context.out))) return named();
    trace.ends["verbs"] = image.noun_offset;
    trace.ends["nouns"] = image.room_offset;
    if (ended(convert_rooms(input1, input2, image, context.out))) return named();
    // From here on the positions of the handles are the ends, one handle for the texts and the
    // other for the exits.
    trace.ends["room texts"] = input1.tell();
    trace.ends["exits"] = input2.tell();
    // Read on input2, which stands at the end of the exits, just where the messages begin. Neither
    // this phase nor the items can stop the run, so no ending is looked at.
    convert_messages(input2, image, context.out);
    trace.ends["messages"] = input2.tell();
    convert_items(input1, input2, image, context.out);
    trace.ends["item texts"] = input1.tell();
    trace.ends["item locations"] = input2.tell();
    return named();
}

// Holds the map against the code that really reads the tables, so that the offsets written in the
// cases are not the only witness. All cases run in one test, and a failed ASSERT leaves out those
// after it.
TEST(TableMap, AgreesWithTheConversion)
{
    for (const MapCase& c : map_cases()) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game", image::build_image(c.game));
        ReadHandle handle;
        ASSERT_TRUE(handle.open(dir.file("game")));
        EngineTable engines;
        setupengines(engines);
        const TableMap map = map_tables(handle, engines);
        const Trace trace = convert_in_process(dir.file("game"));
        EXPECT_EQ(map.stops(), trace.stopped);
        // Without an engine, or with the refused one, the phases above make no message to compare.
        // The exception is a refused engine whose image is cut, since the cut is named on both
        // sides.
        if (map.engine() >= 0 && (map.engine() != kRefusedEngine || map.image.cut_inside)) {
            EXPECT_EQ(map.conversion, trace.message);
        }
        // Compares just the tables that the conversion got through, so a stopped run checks fewer
        // rows, or none.
        for (const auto& [table, end] : trace.ends) {
            const TableRow* row = map.row(table.c_str());
            // Has to end the test when the row is missing, as the next line reads through the
            // pointer.
            ASSERT_TRUE(row) << table;
            EXPECT_EQ(row->end, end) << table;
        }
        // Each table of the data area starts where the one before it ends.
        for (std::size_t k = 3; k < map.rows.size(); ++k)
            EXPECT_EQ(map.rows[k].start, map.rows[k - 1].end) << map.rows[k].table;
    }
}

}  // namespace
