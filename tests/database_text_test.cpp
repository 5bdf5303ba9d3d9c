// gamemap over a database text, black-box: the rooms of a text are the
// rooms of the image it was converted from, over every image the project
// keeps and over texts laid out in other ways; a broken text is reported at
// the line of its first fault; a text is told from an image and from
// anything else.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "image/engines.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "image_builder.h"
#include "kept_images.h"
#include "program_runner.h"
#include "recipe.h"
#include "sample_games.h"

namespace {

using image::Game;
using samples::with;
using testing_support::kept_images;
using testing_support::map_of;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::run_gameconv;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

// The DOT of an image as the same graph of its text reads: below the line
// that names the file, each escaped double quote as the grave accent that
// the text holds.
std::string dot_as_text_reads(const std::string& dot)
{
    std::string body = dot.substr(dot.find('\n') + 1), out;
    for (std::size_t k = 0; k < body.size(); ++k) {
        if (body[k] == '\\' && k + 1 < body.size()) {
            if (body[k + 1] == '"')
                out += '`';
            else
                out += body.substr(k, 2);
            ++k;
        } else {
            out += body[k];
        }
    }
    return out;
}

std::string body_of(const std::string& dot)
{
    return dot.substr(dot.find('\n') + 1);
}

// The room JSON without the members that name the file and its kind, every
// text with its double quotes as grave accents.
nlohmann::json rooms_as_text_reads(const std::string& document)
{
    nlohmann::json json = nlohmann::json::parse(document);
    json.erase("file");
    json.erase("engine");
    json.erase("kind");
    const auto grave = [](nlohmann::json& value) {
        if (!value.is_string()) return;
        std::string text = value.get<std::string>();
        for (char& c : text)
            if (c == '"') c = '`';
        value = text;
    };
    for (auto& room : json["rooms"]) {
        grave(room["text"]);
        for (auto& item : room["items"]) grave(item["text"]);
    }
    for (const char* list : {"carried", "nowhere"})
        for (auto& item : json[list]) grave(item["text"]);
    return json;
}

// Whether the image is whole, as gamemap maps it, and its vocabulary free
// of double quotes, which a text cannot tell from the end of its texts.
bool round_trips(const std::string& image, const ScratchDir& dir)
{
    dir.write("image.gam", image);
    const TableMap map = map_of(dir.file("image.gam"));
    if (!map.whole()) return false;
    for (const TableRow& row : map.rows) {
        const std::string name = row.table;
        if ((name == "verbs" || name == "nouns") &&
            image.substr(static_cast<std::size_t>(row.start), static_cast<std::size_t>(row.size())).find('"') !=
                std::string::npos)
            return false;
    }
    return true;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The rooms of image.gam and of text, as -r and -rj print them.
void expect_same_rooms(const ScratchDir& dir, const std::string& text, const std::string& what)
{
    dir.write("game.txt", text);
    const RunResult image_graph = run_gamemap({"gamemap", "-r", "image.gam"}, dir);
    const RunResult text_graph = run_gamemap({"gamemap", "-r", "game.txt"}, dir);
    EXPECT_EQ(text_graph.status, 0) << what << "\n" << text_graph.err;
    EXPECT_EQ(text_graph.out.substr(0, text_graph.out.find('\n')), "// rooms of game.txt (database text)") << what;
    EXPECT_EQ(body_of(text_graph.out), dot_as_text_reads(image_graph.out)) << what;
    EXPECT_EQ(text_graph.err, replaced(image_graph.err, "image.gam", "game.txt")) << what;
    const RunResult image_json = run_gamemap({"gamemap", "-rj", "image.gam"}, dir);
    const RunResult text_json = run_gamemap({"gamemap", "-rj", "game.txt"}, dir);
    EXPECT_EQ(text_json.status, 0) << what;
    EXPECT_EQ(nlohmann::json::parse(text_json.out)["kind"], "database text") << what;
    EXPECT_EQ(rooms_as_text_reads(text_json.out), rooms_as_text_reads(image_json.out)) << what;
}

// Games that show what a text must carry back: double quotes and grave
// accents in room and item texts, a CR LF and a lone CR inside a text, bytes
// above 127, exits to rooms that the game does not have, items carried.
std::vector<Game> sample_games()
{
    Game marks;
    marks.actions = {{1, 2, 3, 4, 5, 6, 7, 8}, {65535, 0, 0, 0, 0, 0, 0, 0}};
    marks.words = {{"GO", "N"}, {"GET", "LAMP"}};
    marks.rooms = {{{0, 0, 0, 0, 0, 0}, ""},
                   {{2, 0, 3, 0, 0, 9}, "Hall \"big\" `small` caf\xe9"},
                   {{0, 1, 2, 0, 0, 0}, "Line one\r\nline two\rthree\nfour"},
                   {{1, 0, 0, 0, 0, 0}, "Attic"}};
    marks.messages = {"", "A \"message\"\r\n"};
    marks.items = {{"Lamp \"lit\"", 255}, {"Key\r\n", 1}, {"Ghost", 9}, {"Nothing", 0}};
    std::vector<Game> games = {samples::worked_example(), marks};
    for (int engine : {1, 2, 3}) {
        Game game = with(marks, [&](Game& g) { g.engine = engine; });
        if (engine == 2) {
            game.actions.clear();
            game.packed = {{298, 0x43, {5, 16, 256, 150, 1}}};
        }
        if (engine == 1) game.skip_markers = {1};
        games.push_back(game);
    }
    return games;
}

// The text with every run of blanks and line ends between its numbers and
// texts laid out by layout(k) for the k-th run; texts are left as they are.
template <typename Layout>
std::string relaid(const std::string& text, Layout layout)
{
    std::string out;
    bool in_text = false;
    int runs = 0;
    for (std::size_t k = 0; k < text.size();) {
        const char c = text[k];
        if (in_text || (c != ' ' && c != '\n')) {
            if (c == '"') in_text = !in_text;
            out += c;
            ++k;
            continue;
        }
        while (k < text.size() && (text[k] == ' ' || text[k] == '\n')) ++k;
        // A text begins with its first number.
        if (!out.empty()) out += layout(runs++);
    }
    return out;
}

struct Layout {
    const char* shows;
    std::string (*make)(const std::string& text);
};

const Layout kLayouts[] = {
    {"as gameconv writes it", [](const std::string& text) { return text; }},
    {"every line end CR LF, inside texts too",
     [](const std::string& text) { return replaced(text, "\n", "\r\n"); }},
    {"numbers without blanks, one a line",
     [](const std::string& text) { return relaid(text, [](int) { return std::string("\n"); }); }},
    {"several numbers to a line, tabs between some",
     [](const std::string& text) {
         return relaid(text, [](int run) { return std::string(run % 7 == 6 ? "\n" : run % 3 ? " " : "\t"); });
     }},
    {"numbers after the comment block",
     [](const std::string& text) { return text + " 1 \n 7 \n-12345 \n"; }},
    {"blank lines and blanks at will, CR LF line ends",
     [](const std::string& text) {
         return replaced(relaid(text, [](int run) { return std::string(run % 2 ? "  \n\n  " : "\n"); }), "\n",
                         "\r\n");
     }},
};

TEST(DatabaseText, TheRoomsOfEveryKeptImageComeBackFromItsText)
{
    ScratchDir dir;
    int compared = 0;
    int marked = 0;
    for (const std::string& path : kept_images()) {
        if (!round_trips(read_file(path), dir)) continue;
        // Each converted onto the text of the one before: a database text
        // is no game image, whatever its room texts put where an engine
        // keeps its marker.
        ASSERT_EQ(run_gameconv({"gameconv", "image.gam", "text.txt"}, dir).status, 0) << path;
        if (map_of(dir.file("text.txt")).engine() >= 0) ++marked;
        expect_same_rooms(dir, dir.read("text.txt"), path);
        ++compared;
    }
    // Some of the texts hold a marker: the test holds them too.
    EXPECT_GE(marked, 1);
    // The corpus and the example hold whole images: the test compares some.
    EXPECT_GE(compared, 10);
}

TEST(DatabaseText, TheRoomsComeBackWhateverTheLayout)
{
    ScratchDir dir;
    for (const Game& game : sample_games()) {
        ASSERT_TRUE(round_trips(image::build_image(game), dir));
        ASSERT_EQ(run_gameconv({"gameconv", "image.gam", "text.txt"}, dir).status, 0);
        const std::string text = dir.read("text.txt");
        for (const Layout& layout : kLayouts)
            expect_same_rooms(dir, layout.make(text),
                              std::string(layout.shows) + ", engine " + std::to_string(game.engine));
    }
}

// A CR LF inside a text of an LF file is part of the text; in a CR LF file
// it is that file's line end.
TEST(DatabaseText, ACrLfInATextStaysInAnLfFile)
{
    ScratchDir dir;
    const std::string lf = samples::worked_example_text;
    const std::string room = "\"A sign says `GO AWAY`\"";
    const std::string with_crlf = replaced(lf, room, "\"A sign\r\nsays\"");
    struct Case {
        const char* shows;
        std::string text;
        std::string room_text;
    } cases[] = {
        {"an LF file", with_crlf, "A sign\r\nsays"},
        {"a CR LF file", replaced(with_crlf, "\n", "\r\n"), "A sign\r\nsays"},
        {"a CR LF file written from a text with LF", replaced(replaced(lf, room, "\"A sign\nsays\""), "\n", "\r\n"),
         "A sign\nsays"},
    };
    for (const Case& c : cases) {
        dir.write("game.txt", c.text);
        const RunResult result = run_gamemap({"gamemap", "-rj", "game.txt"}, dir);
        EXPECT_EQ(result.status, 0) << c.shows;
        EXPECT_EQ(nlohmann::json::parse(result.out)["rooms"][0]["text"], c.room_text) << c.shows;
    }
}

// The worked example's text, a line at a time, with line k changed.
std::string with_line(int k, const std::string& line, int drop = 1)
{
    std::istringstream in(samples::worked_example_text);
    std::string text, each;
    for (int n = 1; std::getline(in, each); ++n) {
        if (n == k) text += line;
        if (n < k || n >= k + drop) text += each + "\n";
    }
    if (k > 50) text += line;
    return text;
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int k = 0; k < times; ++k) all += text;
    return all;
}

std::string first_lines(int count)
{
    return with_line(count + 1, "", 50);
}

struct FaultCase {
    const char* shows;
    std::string text;
    int line;
    std::string message;
};

// The worked example: the header on lines 1 to 13, the action on 14 to 21,
// the vocabulary on 23 to 26, room 0 on 28 to 34, room 1 on 35 to 41, the
// messages on 43 and 44, the items on 46 and 47, the comment on 49.
const FaultCase kFaults[] = {
    {"a letter where an exit stands", with_line(30, " x \n"), 30,
     "expected a number in the room block (room 0 of 2, exit 3)"},
    {"the file ends inside the exits", first_lines(36), 36,
     "expected a number in the room block (room 1 of 2, exit 3), found the end of the file"},
    {"a message whose closing quote is missing runs to the next quote, the item's first",
     with_line(44, "\"The bell rings\n"), 46, "expected a text in the item block (item 0 of 2, its text)"},
    {"the last text with no closing quote", with_line(49, "\"\n"), 49,
     "a text with no closing double quote in the comment block (comment 0 of 1)"},
    {"a header number that runs into a letter, as %d reads it", with_line(6, " 4x \n"), 6,
     "expected a number in the header block (entry 6 of 12)"},
    {"a sign alone", with_line(9, " - 3 \n"), 9, "expected a number in the header block (entry 8 of 12)"},
    {"a number beyond what %d holds", with_line(3, " 2147483648 \n"), 3,
     "a number out of range in the header block (entry 2 of 12)"},
    {"an action one number short", with_line(21, "", 1), 22,
     "expected a number in the action block (action 0 of 1, value 8)"},
    {"with A below 2 a ninth number heads for the 24 of three filler records", with_line(22, " 7 \n", 0), 24,
     "expected a number in the action block (action 1 of 3, value 2)"},
    // Eight numbers make action 0; the ninth heads for the 24 of three
    // filler records.
    {"a number out of range just after the first action", with_line(22, " 2147483648 \n", 0), 22,
     "a number out of range in the action block (action 1 of 3, value 1)"},
    {"an action block longer than any engine writes", with_line(22, repeated(" 7 \n", 17), 0), 38,
     "expected a text in the vocabulary block (pair 0 of 2, the verb)"},
    {"a number where a noun stands", with_line(26, " 5 \n"), 26,
     "expected a text in the vocabulary block (pair 1 of 2, the noun)"},
    {"an item without its location", with_line(46, "\"Old rope\"\n"), 47,
     "expected a number in the item block (item 0 of 2, its location)"},
    {"the file ends before the comments", first_lines(48), 48,
     "expected a text in the comment block (comment 0 of 1), found the end of the file"},
    {"a text after the comment block", with_line(51, "\"x\"\n"), 51,
     "expected a number or the end of the file after the comment block"},
    {"a header of one number", " 0 \n", 1,
     "expected a number in the header block (entry 1 of 12), found the end of the file"},
};

TEST(DatabaseText, ABrokenTextNamesTheLineOfItsFirstFault)
{
    ScratchDir dir;
    for (const FaultCase& c : kFaults) {
        dir.write("game.txt", c.text);
        const std::string fault = "game.txt:" + std::to_string(c.line) + ": " + c.message;
        const RunResult map = run_gamemap({"gamemap", "game.txt"}, dir);
        EXPECT_EQ(map.status, 1) << c.shows;
        EXPECT_NE(map.out.find("\nfault       " + fault + "\nwhole       no\n"), std::string::npos)
            << c.shows << "\n" << map.out;
        const RunResult graph = run_gamemap({"gamemap", "-r", "game.txt"}, dir);
        EXPECT_EQ(graph.status, 1) << c.shows;
        EXPECT_EQ(graph.err.substr(0, graph.err.find('\n') + 1), "gamemap: " + fault + "\n") << c.shows;
        const RunResult json = run_gamemap({"gamemap", "-j", "game.txt"}, dir);
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_EQ(document["fault"]["line"], c.line) << c.shows;
        EXPECT_EQ(document["fault"]["message"], c.message) << c.shows;
        EXPECT_EQ(document["whole"], false) << c.shows;
    }
}

// Each block's first line is that of its first number or text, the line
// where a text begins; a block of no entry has none.
TEST(DatabaseText, TheMapShowsTheBlocksReadWholeAndWhereItStops)
{
    ScratchDir dir;
    const std::string worked = samples::worked_example_text;
    const std::string from_the_rooms = worked.substr(worked.find(" 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n\"\""));
    const std::string actions = " 150 \n 4 \n 0 \n 0 \n 0 \n 0 \n 300 \n 0 \n";
    const std::string head = "kind        database text, LF line ends\n"
                             "counts      I 1, A 0, W 1, R 1, L 3, M 1\n"
                             "\n"
                             "block       first  last  entries  read  state\n"
                             "header          1    12       12    12  whole\n";
    struct Case {
        const char* shows;
        std::string text;
        std::string map;  // after the file line
        int status;
    } cases[] = {
        {"a text that stops in its rooms", with_line(37, " x \n"),
         head +
             "actions        14    21        1     1  whole\n"
             "vocabulary     23    26        2     2  whole\n"
             "rooms          28    36        2     1  stops\n"
             "\n"
             "reading     stops at line 37\n"
             "fault       game.txt:37: expected a number in the room block (room 1 of 2, exit 3)\n"
             "whole       no\n",
         1},
        // As a conversion writes a header read past the end of its image:
        // no action, no vocabulary and no comment, room 0's exits the first
        // numbers after the header.
        {"counts of -1 for the actions and the words",
         " 0 \n 1 \n -1 \n -1 \n 1 \n 4 \n 1 \n 0 \n 3 \n 20 \n 1 \n 0 \n \n\n\n" +
             from_the_rooms.substr(0, from_the_rooms.size() - 4),
         "kind        database text, LF line ends\n"
         "counts      I 1, A -1, W -1, R 1, L 3, M 1\n"
         "\n"
         "block       first  last  entries  read  state\n"
         "header          1    12       12    12  damaged\n"
         "actions         -     -        0     0  whole\n"
         "vocabulary      -     -        0     0  whole\n"
         "rooms          16    29        2     2  whole\n"
         "messages       31    32        2     2  whole\n"
         "items          34    35        2     2  whole\n"
         "comments        -     -        0     0  whole\n"
         "\n"
         "trailing    no numbers after the comment block\n"
         "reading     reads every block\n"
         "damage      game.txt:3: header entry 2 is -1, outside 0 to 65535; a conversion writes -257 to -1 where it "
         "read past the end of its image\n"
         "whole       no\n",
         1},
        {"texts of two lines first in the messages, the items and the comments",
         [&] {
             std::string text = replaced(replaced(worked, "\"\"\n\"The bell", "\"Empty\nmessage\"\n\"The bell"),
                                         "\"Old rope\" 1", "\"Old\nrope\" 1");
             return text.replace(text.size() - 4, 4, "\"A\ncomment\"\n\n");
         }(),
         head +
             "actions        14    21        1     1  whole\n"
             "vocabulary     23    26        2     2  whole\n"
             "rooms          28    41        2     2  whole\n"
             "messages       43    45        2     2  whole\n"
             "items          47    49        2     2  whole\n"
             "comments       51    52        1     1  whole\n"
             "\n"
             "trailing    no numbers after the comment block\n"
             "reading     reads every block\n"
             "whole       yes\n",
         0},
        {"comments cut short: one of two",
         [&] {
             std::string text = with_line(3, " 1 \n");
             text.insert(text.find(actions) + actions.size(), actions);
             return text.substr(0, text.size() - 1);
         }(),
         "kind        database text, LF line ends\n"
         "counts      I 1, A 1, W 1, R 1, L 3, M 1\n"
         "\n"
         "block       first  last  entries  read  state\n"
         "header          1    12       12    12  whole\n"
         "actions        14    29        2     2  whole\n"
         "vocabulary     31    34        2     2  whole\n"
         "rooms          36    49        2     2  whole\n"
         "messages       51    52        2     2  whole\n"
         "items          54    55        2     2  whole\n"
         "comments       57    57        2     1  stops\n"
         "\n"
         "reading     stops at line 57\n"
         "fault       game.txt:57: expected a text in the comment block (comment 1 of 2), found the end of the file\n"
         "whole       no\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        dir.write("game.txt", c.text);
        const RunResult map = run_gamemap({"gamemap", "game.txt"}, dir);
        EXPECT_EQ(map.out, "file        game.txt, " + std::to_string(c.text.size()) + " bytes\n" + c.map);
        EXPECT_EQ(map.status, c.status);
        EXPECT_EQ(map.err, "");
    }
    // Room 0 is read, room 1 is not: nothing to draw.
    dir.write("game.txt", with_line(37, " x \n"));
    const RunResult graph = run_gamemap({"gamemap", "-r", "game.txt"}, dir);
    EXPECT_EQ(graph.err, "gamemap: game.txt:37: expected a number in the room block (room 1 of 2, exit 3)\n"
                         "gamemap: game.txt: nothing to draw: the text stops before room 1 is read whole\n");
}

TEST(DatabaseText, TheMapOfAWholeTextShowsItsTrailingNumbers)
{
    ScratchDir dir;
    dir.write("game.txt", replaced(std::string(samples::worked_example_text), "\n", "\r\n") + "12\r\n-4 99\r\n");
    const RunResult map = run_gamemap({"gamemap", "game.txt"}, dir);
    EXPECT_EQ(map.status, 0);
    EXPECT_NE(map.out.find("kind        database text, CR LF line ends\n"), std::string::npos) << map.out;
    EXPECT_NE(map.out.find("comments       49    49        1     1  whole\n"
                           "\n"
                           "trailing    3 numbers on lines 51 to 52: 12 -4 99\n"
                           "reading     reads every block\n"
                           "whole       yes\n"),
              std::string::npos)
        << map.out;
}

// A text by its header block first, then a game image by its marker (where
// the bytes up to the end of its header are no text alone), then a text by
// its first line or its header block cut short; anything else is no game
// image.
TEST(DatabaseText, IsToldFromAnImageAndFromAnythingElse)
{
    ScratchDir dir;
    const std::string image = image::build_image(samples::worked_example());
    struct Case {
        const char* shows;
        std::string bytes;
        std::string summary_kind;
    } cases[] = {
        {"a database text", samples::worked_example_text, "database text    whole"},
        {"a text whose first line has a sign and tabs", "\t+0\t\r\n", "database text    damaged"},
        // Read as a text, whatever its marker: a text's room texts may put
        // one where an engine looks.
        {"a text whose header block reads whole, with a marker in its actions",
         std::string(samples::worked_example_text).substr(0, 51) + std::string(360, '\x01') + "\nNORT\n",
         "database text    damaged"},
        // The engine's code before the header may begin with a number line.
        {"an image whose first bytes are a number line", " 7 \n" + image.substr(4), "0 (Velmoran)     whole"},
        {"an image whose first bytes are a number line and more", " 7 \n 8 \n 9\t-1\n" + image.substr(14),
         "0 (Velmoran)     whole"},
        {"a file of text alone that says NORTH where an engine keeps its marker",
         " 7 \n" + std::string(408, 'x') + "NORTH\n", "database text    damaged"},
        {"a first line that is no number", "0 x\n" + std::string(samples::worked_example_text),
         "none             not a game image"},
        {"a number with no line end: a text cut inside its header block", "17", "database text    damaged"},
        {"a sign with no digit", "-", "none             not a game image"},
        {"blanks alone", " \n\n", "none             not a game image"},
        // A UTF-16 text is judged by its characters: U+0130 is no digit,
        // whatever its low byte.
        {"a UTF-16 mark and a character whose high byte is not 0",
         [] {
             std::string utf16 = "\xFF\xFE";
             for (char c : std::string(samples::worked_example_text)) utf16 += std::string{c, '\0'};
             utf16[5] = '\x01';  // the header's first 0
             return utf16;
         }(),
         "none             not a game image"},
        {"a text after a blank line", "\n" + std::string(samples::worked_example_text),
         "none             not a game image"},
    };
    for (const Case& c : cases) {
        dir.write("file", c.bytes);
        const RunResult summary = run_gamemap({"gamemap", "-s", "file"}, dir);
        const std::string line = summary.out.substr(0, summary.out.find('\n'));
        EXPECT_NE(line.find(c.summary_kind), std::string::npos) << c.shows << "\n" << line;
    }
    // A text cut inside its first line is named as a text at its line.
    dir.write("file", " 0 1 2");
    const RunResult cut = run_gamemap({"gamemap", "file"}, dir);
    EXPECT_NE(cut.out.find("kind        database text, LF line ends\n"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("fault       file:1: expected a number in the header block (entry 3 of 12), found the end "
                           "of the file\n"),
              std::string::npos)
        << cut.out;
    EXPECT_EQ(cut.status, 1);
}

TEST(DatabaseText, SummariesMixImagesAndTexts)
{
    ScratchDir dir;
    const std::string image = image::build_image(samples::worked_example());
    const std::string text = samples::worked_example_text;
    dir.write("a.gam", image);
    dir.write("b.txt", text);
    dir.write("c.txt", with_line(30, " x \n"));
    // The sizes right-aligned to the image's, the widest.
    const std::string image_size = std::to_string(image.size());
    std::string text_size = std::to_string(text.size());
    text_size = std::string(image_size.size() - text_size.size(), ' ') + text_size;
    const RunResult summary = run_gamemap({"gamemap", "-s", "a.gam", "b.txt", "c.txt"}, dir);
    EXPECT_EQ(summary.status, 1);
    EXPECT_EQ(summary.out,
              "a.gam  " + image_size + "  0 (Velmoran)     whole             -                      converts every table\n"
              "b.txt  " + text_size + "  database text    whole             -                      reads every block\n"
              "c.txt  " + text_size + "  database text    damaged           rooms at line 30       stops at line 30: "
              "expected a number in the room block (room 0 of 2, exit 3)\n"
              "3 files: 2 whole, 1 damaged, 0 not converted, 0 not game images, 0 unreadable\n");
    const RunResult json = run_gamemap({"gamemap", "-sj", "b.txt", "c.txt"}, dir);
    const nlohmann::json lines = nlohmann::json::parse(json.out);
    EXPECT_EQ(lines[0]["kind"], "database text");
    EXPECT_EQ(lines[0]["state"], "whole");
    EXPECT_TRUE(lines[0]["fault"].is_null());
    EXPECT_EQ(lines[1]["state"], "damaged");
    EXPECT_EQ(lines[1]["fault"]["line"], 30);
    EXPECT_EQ(lines[1]["first not whole"]["block"], "rooms");
}

// The map's words for the numbers after the comment block, in the map and
// in the summary.
TEST(DatabaseText, TheMapSaysWhatNumbersFollowTheComments)
{
    ScratchDir dir;
    const struct {
        const char* shows;
        std::string after;
        std::string trailing;  // the map's line
        std::string summary;   // the end of the summary's line
    } cases[] = {
        {"none", "", "trailing    no numbers after the comment block\n", "reads every block\n"},
        {"one", "7\n", "trailing    1 number on lines 51 to 51: 7\n", "reads every block, then 1 number\n"},
        {"nine, eight of them shown", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         "trailing    9 numbers on lines 51 to 59: 1 2 3 4 5 6 7 8 ...\n", "reads every block, then 9 numbers\n"},
        {"eight, all shown", "1 2 3 4\n5 6 7 -8\n", "trailing    8 numbers on lines 51 to 52: 1 2 3 4 5 6 7 -8\n",
         "reads every block, then 8 numbers\n"},
    };
    for (const auto& c : cases) {
        dir.write("game.txt", samples::worked_example_text + c.after);
        const RunResult map = run_gamemap({"gamemap", "game.txt"}, dir);
        EXPECT_NE(map.out.find("\n\n" + c.trailing + "reading     reads every block\nwhole       yes\n"),
                  std::string::npos)
            << c.shows << "\n" << map.out;
        const std::string summary = run_gamemap({"gamemap", "-s", "game.txt"}, dir).out;
        const std::string line = summary.substr(0, summary.find('\n') + 1);
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.summary.size())), c.summary) << c.shows;
    }
}

// Texts as editors and shells save them: the map of each is that of the
// text as gameconv writes it but for the kind line and the size, and its
// rooms are the same.
struct SavedCase {
    const char* shows;
    std::string text;
    std::string kind;  // the map's kind line, less "kind        database text, "
    const char* line_ends;
    const char* mark;  // "byte order mark" in the JSON map; nullptr for null
};

const std::string kMark = "\xEF\xBB\xBF";

const SavedCase kSavedCases[] = {
    {"CR line ends", replaced(samples::worked_example_text, "\n", "\r"), "CR line ends", "CR", nullptr},
    {"a UTF-8 byte order mark", kMark + samples::worked_example_text, "LF line ends, after a UTF-8 byte order mark",
     "LF", "UTF-8"},
    {"a UTF-8 byte order mark and CR LF line ends", kMark + replaced(samples::worked_example_text, "\n", "\r\n"),
     "CR LF line ends, after a UTF-8 byte order mark", "CR LF", "UTF-8"},
    {"a UTF-8 byte order mark and CR line ends", kMark + replaced(samples::worked_example_text, "\n", "\r"),
     "CR line ends, after a UTF-8 byte order mark", "CR", "UTF-8"},
    {"a vertical tab before every line end of a number",
     replaced(samples::worked_example_text, " \n", " \v\n"), "LF line ends", "LF", nullptr},
    {"a form feed before every line end, CR LF",
     replaced(replaced(samples::worked_example_text, "\n", "\r\n"), " \r\n", " \f\r\n"), "CR LF line ends",
     "CR LF", nullptr},
};

TEST(DatabaseText, ReadsTextsAsPeopleSaveThem)
{
    ScratchDir dir;
    const std::string text = samples::worked_example_text;
    dir.write("image.gam", image::build_image(samples::worked_example()));
    dir.write("game.txt", text);
    const RunResult plain = run_gamemap({"gamemap", "game.txt"}, dir);
    ASSERT_EQ(plain.status, 0);
    for (const SavedCase& c : kSavedCases) {
        dir.write("game.txt", c.text);
        const RunResult map = run_gamemap({"gamemap", "game.txt"}, dir);
        const std::string want =
            replaced(replaced(plain.out, std::to_string(text.size()) + " bytes", std::to_string(c.text.size()) + " bytes"),
                     "database text, LF line ends\n", "database text, " + c.kind + "\n");
        EXPECT_EQ(map.out, want) << c.shows;
        EXPECT_EQ(map.status, 0) << c.shows;
        const nlohmann::json json = nlohmann::json::parse(run_gamemap({"gamemap", "-j", "game.txt"}, dir).out);
        EXPECT_EQ(json["line ends"], c.line_ends) << c.shows;
        EXPECT_EQ(json["byte order mark"], c.mark ? nlohmann::json(c.mark) : nlohmann::json()) << c.shows;
        EXPECT_NE(run_gamemap({"gamemap", "-s", "game.txt"}, dir).out.find("  database text    whole  "),
                  std::string::npos)
            << c.shows;
        expect_same_rooms(dir, c.text, c.shows);
    }
}

// The line of a fault is counted in the file's own line ends, after a mark.
TEST(DatabaseText, AFaultInASavedTextIsNamedAtItsLine)
{
    ScratchDir dir;
    const struct {
        const char* shows;
        std::string (*saved)(const std::string& text);
    } forms[] = {
        {"CR line ends", [](const std::string& text) { return replaced(text, "\n", "\r"); }},
        {"a UTF-8 byte order mark", [](const std::string& text) { return kMark + text; }},
        {"a mark and CR LF", [](const std::string& text) { return kMark + replaced(text, "\n", "\r\n"); }},
    };
    for (const auto& form : forms)
        for (const FaultCase& c : kFaults) {
            dir.write("game.txt", form.saved(c.text));
            const RunResult map = run_gamemap({"gamemap", "-j", "game.txt"}, dir);
            EXPECT_EQ(map.status, 1) << form.shows << ": " << c.shows;
            const nlohmann::json document = nlohmann::json::parse(map.out);
            EXPECT_EQ(document["fault"]["line"], c.line) << form.shows << ": " << c.shows;
            EXPECT_EQ(document["fault"]["message"], c.message) << form.shows << ": " << c.shows;
        }
}

// A text in UTF-16 (Windows PowerShell 5's > writes one) cannot be read: the
// map says what it is and how to save it so that it can.
TEST(DatabaseText, ATextInUtf16IsNamedWithTheWayToSaveIt)
{
    const auto utf16 = [](const std::string& text, bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text) out += little ? std::string{c, '\0'} : std::string{'\0', c};
        return out;
    };
    const std::string crlf = replaced(samples::worked_example_text, "\n", "\r\n");
    const std::string fix = ", with its byte order mark), as Windows PowerShell 5's > saves it; it reads in UTF-8 or "
                            "ASCII: have gameconv write the file itself (gameconv GAME FILE), or save it again with "
                            "Get-Content FILE | Set-Content -Encoding utf8 NEWFILE";
    const struct {
        const char* shows;
        std::string bytes;
        std::string kind;
        std::string fault;
    } cases[] = {
        {"little-endian, CR LF, as PowerShell writes it", utf16(crlf, true), "in UTF-16LE, CR LF line ends",
         "the text is in UTF-16 (little-endian" + fix},
        {"big-endian", utf16(samples::worked_example_text, false), "in UTF-16BE, LF line ends",
         "the text is in UTF-16 (big-endian" + fix},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        dir.write("game.txt", c.bytes);
        const RunResult map = run_gamemap({"gamemap", "game.txt"}, dir);
        EXPECT_EQ(map.out, "file        game.txt, " + std::to_string(c.bytes.size()) + " bytes\n"
                           "kind        database text " + c.kind + "\n"
                           "\n"
                           "reading     stops at line 1\n"
                           "fault       game.txt:1: " + c.fault + "\n"
                           "whole       no\n")
            << c.shows;
        EXPECT_EQ(map.status, 1) << c.shows;
        const RunResult summary = run_gamemap({"gamemap", "-sj", "game.txt"}, dir);
        EXPECT_EQ(summary.status, 1) << c.shows;
        EXPECT_EQ(nlohmann::json::parse(summary.out)[0]["fault"]["message"], c.fault) << c.shows;
    }
}

// A value outside its field's range is damage, as a conversion writes it
// where it read past the end of its image: the map names the first one,
// the blocks that hold one are "damaged", the status is 1, and the rooms
// are drawn all the same. The texts of a cut image are gameconv's own.
struct DamageCase {
    const char* shows;
    std::string text;        // or, when empty, the text gameconv makes of the worked example
    const char* cut_in = "";  // cut this many bytes into this table
    int into = 0;
    int line;
    std::string message;
    std::vector<std::string> damaged;  // the blocks
    bool reads_whole = true;
};

const std::string kPastTheEnd = "; a conversion writes -1 where it read past the end of its image";
const std::string kWordPastTheEnd = "; a conversion writes -257 to -1 where it read past the end of its image";

const DamageCase kDamageCases[] = {
    {"an image cut inside its item locations", "", "item locations", 1, 47,
     "the location of item 1 is -1, outside 0 to 255" + kPastTheEnd, {"items"}},
    {"an image cut inside its exits: the rooms and the items after it", "", "exits", 9, 38,
     "exit 4 of room 1 is -1, outside 0 to 255" + kPastTheEnd, {"rooms", "items"}},
    {"an image cut inside its actions, a word half in the file", "", "actions", 5, 16,
     "value 3 of action 0 is -256, outside 0 to 65535" + kWordPastTheEnd, {"actions"}, false},
    {"an exit above 255", with_line(38, " 300 \n"), "", 0, 38, "exit 4 of room 1 is 300, outside 0 to 255",
     {"rooms"}},
    {"an action word above 65535", with_line(20, " 65536 \n"), "", 0, 20,
     "value 7 of action 0 is 65536, outside 0 to 65535", {"actions"}},
    {"a location above 255", with_line(46, "\"Old rope\" 256 \n"), "", 0, 46,
     "the location of item 0 is 256, outside 0 to 255", {"items"}},
    {"a header word below 0", with_line(6, " -257 \n"), "", 0, 6,
     "header entry 5 is -257, outside 0 to 65535" + kWordPastTheEnd, {"header"}},
};

TEST(DatabaseText, AValueOutsideItsRangeIsDamage)
{
    ScratchDir dir;
    const std::string image = image::build_image(samples::worked_example());
    dir.write("image.gam", image);
    const TableMap map = map_of(dir.file("image.gam"));
    for (const DamageCase& c : kDamageCases) {
        std::string text = c.text;
        if (text.empty()) {
            const auto row = std::find_if(map.rows.begin(), map.rows.end(),
                                          [&](const TableRow& r) { return r.table == std::string(c.cut_in); });
            ASSERT_NE(row, map.rows.end()) << c.shows;
            dir.write("cut.gam", image.substr(0, static_cast<std::size_t>(row->start + c.into)));
            std::filesystem::remove(dir.file("game.txt"));
            ASSERT_EQ(run_gameconv({"gameconv", "cut.gam", "game.txt"}, dir).status, 1) << c.shows;
            text = dir.read("game.txt");
        }
        dir.write("game.txt", text);
        const std::string damage = "game.txt:" + std::to_string(c.line) + ": " + c.message;
        const RunResult table = run_gamemap({"gamemap", "game.txt"}, dir);
        EXPECT_EQ(table.status, 1) << c.shows;
        EXPECT_NE(table.out.find("\ndamage      " + damage + "\nwhole       no\n"), std::string::npos)
            << c.shows << "\n" << table.out;
        EXPECT_EQ(table.out.find("reading     reads every block\n") != std::string::npos, c.reads_whole) << c.shows;

        const nlohmann::json json = nlohmann::json::parse(run_gamemap({"gamemap", "-j", "game.txt"}, dir).out);
        EXPECT_EQ(json["damage"], (nlohmann::json{{"line", c.line}, {"block", c.damaged.front()}, {"message", c.message}}))
            << c.shows;
        EXPECT_EQ(json["whole"], false) << c.shows;
        EXPECT_EQ(json["fault"].is_null(), c.reads_whole) << c.shows;
        std::vector<std::string> damaged;
        for (const auto& block : json["blocks"])
            if (block["state"] == "damaged") damaged.push_back(block["block"]);
        EXPECT_EQ(damaged, c.damaged) << c.shows;

        const RunResult summary = run_gamemap({"gamemap", "-sj", "game.txt"}, dir);
        EXPECT_EQ(summary.status, 1) << c.shows;
        const nlohmann::json line = nlohmann::json::parse(summary.out)[0];
        EXPECT_EQ(line["state"], "damaged") << c.shows;
        EXPECT_EQ(line["first not whole"], (nlohmann::json{{"block", c.damaged.front()}, {"line", c.line}}))
            << c.shows;
        EXPECT_EQ(line["damage"], json["damage"]) << c.shows;

        // The rooms read are drawn, the damage said first.
        const RunResult graph = run_gamemap({"gamemap", "-r", "game.txt"}, dir);
        EXPECT_EQ(graph.status, 1) << c.shows;
        if (c.reads_whole) {
            EXPECT_EQ(graph.err, "gamemap: " + damage + "\n") << c.shows;
            EXPECT_NE(graph.out.find("\n  r1 ["), std::string::npos) << c.shows;
        }
    }
}

// The summary's line of a damaged text: the block and line of its first
// value out of range, and what it is.
TEST(DatabaseText, TheSummaryOfADamagedTextNamesItsFirstValueOutOfRange)
{
    ScratchDir dir;
    const std::string text = with_line(38, " -1 \n");
    dir.write("game.txt", text);
    const RunResult summary = run_gamemap({"gamemap", "-s", "game.txt"}, dir);
    EXPECT_EQ(summary.out,
              "game.txt  " + std::to_string(text.size()) +
                  "  database text    damaged           rooms at line 38       reads every block; line 38: exit 4 "
                  "of room 1 is -1, outside 0 to 255" + kPastTheEnd + "\n"
                  "1 file: 0 whole, 1 damaged, 0 not converted, 0 not game images, 0 unreadable\n");
    EXPECT_EQ(summary.status, 1);
}

// Images and texts in one run: each text map under its header, one JSON
// array, one digraph each; the status the highest of them.
TEST(DatabaseText, OneRunMapsImagesAndTextsInTurn)
{
    ScratchDir dir;
    dir.write("a.gam", image::build_image(samples::worked_example()));
    dir.write("b.txt", samples::worked_example_text);
    dir.write("c.txt", with_line(30, " x \n"));
    const RunResult maps = run_gamemap({"gamemap", "a.gam", "b.txt", "c.txt"}, dir);
    EXPECT_EQ(maps.status, 1);
    EXPECT_EQ(maps.out.find("==> a.gam <==\nfile        a.gam"), 0u) << maps.out;
    EXPECT_NE(maps.out.find("whole       yes\n\n==> b.txt <==\nfile        b.txt"), std::string::npos) << maps.out;
    EXPECT_NE(maps.out.find("whole       yes\n\n==> c.txt <==\nfile        c.txt"), std::string::npos) << maps.out;
    const RunResult json = run_gamemap({"gamemap", "-j", "a.gam", "b.txt", "c.txt"}, dir);
    const nlohmann::json documents = nlohmann::json::parse(json.out);
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_FALSE(documents[0].contains("kind"));
    EXPECT_EQ(documents[1]["kind"], "database text");
    EXPECT_EQ(documents[2]["fault"]["line"], 30);
    const RunResult graphs = run_gamemap({"gamemap", "-r", "b.txt", "a.gam"}, dir);
    EXPECT_EQ(graphs.status, 0);
    EXPECT_EQ(graphs.out.find("// rooms of b.txt (database text)\n"), 0u);
    EXPECT_NE(graphs.out.find("}\n// rooms of a.gam (engine 0, Velmoran)\n"), std::string::npos) << graphs.out;
}

}  // namespace

namespace {

// The exits and item locations that an image holds but no engine runs (a
// room beyond R, not the carried location): the text map lists each at its
// line under a warnings line, and in JSON under "warnings", all counted;
// the text is still whole.
TEST(DatabaseText, TheMapListsTheWarningsOfAGameNoEngineWouldRun)
{
    using Listed = std::vector<std::tuple<int, std::string, std::string>>;
    const struct {
        const char* shows;
        std::string text;
        std::string lines;  // the text map's, before "whole"
        Listed listed;
        std::size_t count = listed.size();
    } cases[] = {
        {"an exit to room 7 and an item in room 9",
         [] {
             std::string text = with_line(35, " 7 \n");
             return text.replace(text.find("\"Old rope\" 1"), 12, "\"Old rope\" 9");
         }(),
         "warnings    2, values of a game that no engine would run: an exit or an item beyond the last room\n"
         "            game.txt:35: exit 1 of room 1 leads to room 7, beyond the last room (1)\n"
         "            game.txt:46: item 0 lies in room 9, beyond the last room (1)\n",
         {{35, "rooms", "exit 1 of room 1 leads to room 7, beyond the last room (1)"},
          {46, "items", "item 0 lies in room 9, beyond the last room (1)"}}},
        {"an exit to room 255", with_line(33, " 255 \n"),
         "warnings    1, a value of a game that no engine would run: an exit or an item beyond the last room\n"
         "            game.txt:33: exit 6 of room 0 leads to room 255, beyond the last room (1)\n",
         {{33, "rooms", "exit 6 of room 0 leads to room 255, beyond the last room (1)"}}},
        {"150 items beyond, the first 100 listed",
         [] {
             std::string text = with_line(2, " 149 \n"), coins;
             for (int k = 0; k < 150; ++k) coins += "\"Coin\" 9 \n";
             return text.replace(text.find("\"Old rope\""), 30, coins);
         }(),
         [] {
             std::string lines = "warnings    150, values of a game that no engine would run: an exit or an item "
                                 "beyond the last room\n";
             for (int k = 0; k < 100; ++k)
                 lines += "            game.txt:" + std::to_string(46 + k) + ": item " + std::to_string(k) +
                          " lies in room 9, beyond the last room (1)\n";
             return lines + "            and 50 more, not listed\n";
         }(),
         [] {
             Listed listed;
             for (int k = 0; k < 100; ++k)
                 listed.emplace_back(46 + k, "items",
                                     "item " + std::to_string(k) + " lies in room 9, beyond the last room (1)");
             return listed;
         }(),
         150},
        {"a carried item and an exit to the last room",
         [] {
             std::string text = with_line(35, " 1 \n");
             return text.replace(text.find("\"Old rope\" 1"), 12, "\"Old rope\" 255");
         }(),
         "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game.txt", c.text);
        const RunResult map = run_gamemap({"gamemap", "game.txt"}, dir);
        EXPECT_EQ(map.status, 0);
        EXPECT_NE(map.out.find("reading     reads every block\n" + c.lines + "whole       yes\n"), std::string::npos)
            << map.out;
        const RunResult json = run_gamemap({"gamemap", "-j", "game.txt"}, dir);
        EXPECT_EQ(json.status, 0);
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_EQ(document["warnings"]["count"], std::max(c.count, c.listed.size()));
        Listed listed;
        for (const auto& warning : document["warnings"]["listed"])
            listed.emplace_back(warning["line"], warning["block"], warning["message"]);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(document["whole"], true);
    }
}

}  // namespace

namespace {

// The JSON map's fault carries the notes that say what it probably means.
TEST(DatabaseText, TheJsonMapGivesTheNotesOfItsFault)
{
    const struct {
        const char* shows;
        std::string text;
        nlohmann::json notes;
    } cases[] = {
        {"a room added without raising R", with_line(42, " 0 \n 0 \n 0 \n 0 \n 0 \n 0 \n\"Cellar\"\n\n", 1),
         {{{"line", 5}, {"message", "R, on line 5, is 1, for 2 rooms (0 to 1), but the text holds 3: set R to 2"}}}},
        {"a letter where an exit belongs", with_line(37, " x \n"), nlohmann::json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game.txt", c.text);
        const RunResult json = run_gamemap({"gamemap", "-j", "game.txt"}, dir);
        EXPECT_EQ(json.status, 1);
        EXPECT_EQ(nlohmann::json::parse(json.out)["fault"]["notes"], c.notes);
    }
}

}  // namespace
