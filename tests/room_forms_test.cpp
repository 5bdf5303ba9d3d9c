// The room forms on what could break them: characters that Graphviz or XML
// read as markup, tables not read, texts of any length and counts past what
// the forms hold.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using image::Game;
using testing_support::run_gamemap;
using testing_support::RunResult;
using testing_support::ScratchDir;

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int k = 0; k < times; ++k) all += text;
    return all;
}

Game with_room_text(const std::string& text)
{
    Game game = samples::worked_example();
    game.rooms[1].text = text;
    return game;
}

// The worked example's text up to and with line `count`.
std::string first_lines(int count)
{
    std::istringstream in(samples::worked_example_text);
    std::string text, line;
    for (int n = 1; n <= count && std::getline(in, line); ++n) text += line + "\n";
    return text;
}

int shell(const std::string& command)
{
    return std::system(command.c_str());
}

struct LabelCase {
    const char* shows;
    std::string room_text;
    std::string drawn;  // the first line of room 1's node in the SVG
};

// Each room text through gamemap -r and dot -Tsvg gives an SVG that an XML
// parser reads, and room 1's node shows the text's own characters.
TEST(RoomForms, LabelsDrawTheRoomsOwnCharactersInAnSvgThatParses)
{
    const LabelCase cases[] = {
        {"U+FFFE, which XML cannot hold", "A\xef\xbf\xbe" "B", "1: A\xef\xbf\xbd" "B"},
        {"U+FFFF, which XML cannot hold", "A\xef\xbf\xbf" "B", "1: A\xef\xbf\xbd" "B"},
        {"a control character", "A\x01" "B", "1: A B"},
        {"a character reference to one", "x &#1; y", "1: x &#1; y"},
        {"entities, drawn as written", "&lt;b&gt;", "1: &lt;b&gt;"},
        {"a reference to character 0", "before &#x0; after", "before &#x0; after"},
        {"an ampersand alone", "Fish & chips", "1: Fish & chips"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game", image::build_image(with_room_text(c.room_text)));
        const RunResult graph = run_gamemap({"gamemap", "-r", "-o", "graph.dot", "game"}, dir);
        EXPECT_EQ(graph.status, 0);
        ASSERT_EQ(shell("dot -Tsvg -o '" + dir.file("graph.svg") + "' '" + dir.file("graph.dot") + "'"), 0);
        EXPECT_EQ(shell("xmllint --noout '" + dir.file("graph.svg") + "' 2>'" + dir.file("xml.err") + "'"), 0)
            << dir.read("xml.err");
        const std::string node = "//*[local-name()='g'][@class='node'][*[local-name()='title']='r1']";
        shell("xmllint --xpath \"string(" + node + "/*[local-name()='text'][1])\" '" + dir.file("graph.svg") +
              "' >'" + dir.file("drawn.txt") + "' 2>/dev/null");
        const std::string drawn = dir.read("drawn.txt");
        EXPECT_NE(drawn.find(c.drawn), std::string::npos) << drawn;
    }
}

struct UnreadCase {
    const char* shows;
    std::string text;
    const char* json;
    std::string note;  // the graph's note of what was not read
};

// A list that holds nothing because nothing of it was read is null, and
// what was not read is said, in the JSON and in the graph.
TEST(RoomForms, WhatWasNotReadIsSaidNeverAnEmptyList)
{
    const UnreadCase cases[] = {
        {"a text that stops in its messages", first_lines(43),
         R"({"file": "game.txt", "kind": "database text", "not read": {"items": {"read": 0, "of": 2}},
             "rooms": [{"room": 1, "state": "in the file", "text": "A sign says `GO AWAY`",
                        "exits": [{"direction": "w", "room": 1}], "items": null}],
             "carried": null, "nowhere": null})",
         "  unread [shape=note, label=\"not read: items 0 of 2\"];\n"},
        {"a text that stops after its first item", first_lines(46),
         R"({"file": "game.txt", "kind": "database text", "not read": {"items": {"read": 1, "of": 2}},
             "rooms": [{"room": 1, "state": "in the file", "text": "A sign says `GO AWAY`",
                        "exits": [{"direction": "w", "room": 1}], "items": [{"item": 0, "text": "Old rope"}]}],
             "carried": [], "nowhere": []})",
         "  unread [shape=note, label=\"not read: items 1 of 2\"];\n"},
        {"a text that stops before room 1", first_lines(36),
         R"({"file": "game.txt", "kind": "database text",
             "nothing to draw": "the text stops before room 1 is read whole",
             "not read": {"rooms": {"read": 0, "of": 1}, "items": {"read": 0, "of": 2}},
             "rooms": null, "carried": null, "nowhere": null})",
         ""},
        {"a text read whole", samples::worked_example_text,
         R"({"file": "game.txt", "kind": "database text",
             "rooms": [{"room": 1, "state": "in the file", "text": "A sign says `GO AWAY`",
                        "exits": [{"direction": "w", "room": 1}], "items": [{"item": 0, "text": "Old rope"}]}],
             "carried": [], "nowhere": [{"item": 1, "text": "Small bell"}]})",
         ""},
    };
    for (const UnreadCase& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game.txt", c.text);
        const RunResult json = run_gamemap({"gamemap", "-rj", "game.txt"}, dir);
        EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(c.json)) << json.out;
        const RunResult graph = run_gamemap({"gamemap", "-r", "game.txt"}, dir);
        const std::size_t note = graph.out.find("  unread [");
        EXPECT_EQ(note == std::string::npos ? "" : graph.out.substr(note, graph.out.find('\n', note) + 1 - note),
                  c.note);
        EXPECT_EQ(graph.status, json.status);
    }
}

// A text of any length comes out whole in the JSON, streamed a part at a
// time: letters split between parts stay letters, Latin-1 bytes become
// letters, and a CR LF of a CR LF file split between blocks is one line end.
TEST(RoomForms, ALongTextComesOutWhole)
{
    const std::string umlauts = "x" + repeated("\xc3\xa4", 200000);
    const std::string latin1 = repeated("caf\xe9 ", 40000);
    const struct {
        const char* shows;
        std::string image_text;
        std::string json_text;
    } cases[] = {
        {"two-byte letters over many parts", umlauts, umlauts},
        {"Latin-1 bytes over many parts", latin1, repeated("caf\xc3\xa9 ", 40000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        dir.write("game", image::build_image(with_room_text(c.image_text)));
        const RunResult result = run_gamemap({"gamemap", "-rj", "game"}, dir);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(nlohmann::json::parse(result.out)["rooms"][0]["text"], c.json_text);
    }
    // A CR LF file whose room text holds line ends at every offset around
    // the end of a 64 KiB block: the text, shifted a byte at a time, puts a
    // CR and its LF on either side of it once.
    std::string lines;
    for (int k = 0; k < 2000; ++k) lines += repeated("y", 30) + "\n";
    ScratchDir dir;
    for (int shift = 0; shift < 33; ++shift) {
        SCOPED_TRACE(shift);
        const std::string room_text = repeated("z", shift) + lines;
        std::string text = samples::worked_example_text;
        const std::string room = "\"A sign says `GO AWAY`\"";
        text.replace(text.find(room), room.size(), "\"" + room_text + "\"");
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        dir.write("game.txt", crlf);
        const RunResult result = run_gamemap({"gamemap", "-rj", "game.txt"}, dir);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(nlohmann::json::parse(result.out)["rooms"][0]["text"], room_text);
    }
}

// A text of millions of items held as the room forms hold them passes their
// bound: a message and status 2, and nothing written for it, in each form.
// The bound counts the labels' bytes as well as the records: 2.5 million
// items take 60 MB as records, and 100 MB more with labels of 40 letters.
TEST(RoomForms, PastTheirBoundEndWithAMessage)
{
    const struct {
        const char* shows;
        std::string item;  // each item's line
        int items;
    } cases[] = {
        {"six million items of no text", "\"\"1\n", 6000000},
        {"two and a half million items of 40 letters", "\"" + repeated("abcdefghij", 4) + "\" 1\n", 2500000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        std::string text = first_lines(45);
        text.replace(text.find(" 1 \n 0 \n 1 \n"), 12, " 2147483647 \n 0 \n 1 \n");
        text += repeated(c.item, c.items);
        ScratchDir dir;
        dir.write("game.txt", text);
        for (const char* form : {"-r", "-rj", "-m", "-mj"}) {
            SCOPED_TRACE(form);
            const RunResult result = run_gamemap({"gamemap", form, "game.txt"}, dir);
            EXPECT_EQ(result.status, 2);
            // Not printed where it is not empty: it would be the whole form.
            EXPECT_TRUE(result.out.empty()) << result.out.size() << " bytes written";
            EXPECT_EQ(result.err,
                      "gamemap: game.txt: too many rooms and items to draw: they take more than 128 MiB\n");
        }
    }
}

}  // namespace
