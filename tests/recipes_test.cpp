// The game images the project ships are what their recipes make, and the
// bundled example converts to its database text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "image_builder.h"
#include "program_runner.h"
#include "recipe.h"

namespace {

const std::string kSource = GAMECONV_SOURCE_DIR;

// A file that cannot be opened gives "" and no error, so a test that compares what it read has to
// rule that out itself.
std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(Recipes, TheBundledExampleConvertsExactly)
{
    const std::string examples = kSource + "/examples/";
    const std::string game = read(examples + "lighthouse.gam");
    ASSERT_FALSE(game.empty());
    EXPECT_EQ(image::build_image(image::parse_recipe(read(examples + "lighthouse.recipe"))), game);

    testing_support::ScratchDir dir;
    auto result = testing_support::run_gameconv({"gameconv", examples + "lighthouse.gam", "out.txt"}, dir);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.read("out.txt"), read(examples + "lighthouse.txt"));
}

// Pairs each seeds/NAME.recipe with corpus/NAME.gam by its stem and builds the image anew, so a
// change to the parser or the builder that alters one byte of an image fails here until the corpus
// is made again.
TEST(Recipes, TheFuzzCorpusIsWhatItsRecipesMake)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/fuzz/seeds")) {
        if (entry.path().extension() != ".recipe") continue;
        ++seeds;
        const std::string image_path =
            kSource + "/fuzz/corpus/" + entry.path().stem().string() + ".gam";
        EXPECT_EQ(image::build_image(image::parse_recipe(read(entry.path().string()))), read(image_path))
            << entry.path();
    }
    // Without the count, a folder that holds no recipe would pass with nothing compared.
    EXPECT_GT(seeds, 0);
}

// Puts the number forms and escapes through the parser in one text, then gives it three lines that
// it must refuse.
TEST(Recipes, ReadTheirDirectives)
{
    image::Game game = image::parse_recipe(
        "# a comment\n"
        "engine 2   # trailing comment\n"
        "wordlength 4\n"
        "entry 5 0x10\n"
        "entry 6 010\n"
        "packed 298 0x43 5 16\n"
        "word \"G\\\"O\" \"\\x41\\0B\"\n"
        "room 1 2 3 4 5 6 \"a\\nb\\r\\t\\\\\"\n"
        "message \"\"\n"
        "item 255 \"Lamp\"\n"
        "trailing \"\\xff\"\n"
        "size 9000\n");
    EXPECT_EQ(game.engine, 2);
    EXPECT_EQ(game.word_length, 4);
    EXPECT_EQ(game.entries.at(5), 16);
    // The leading zero does not make it octal, which would give 8.
    EXPECT_EQ(game.entries.at(6), 10);
    ASSERT_EQ(game.packed.size(), 1u);
    EXPECT_EQ(game.packed[0].count_byte, 0x43);
    EXPECT_EQ(game.packed[0].words, (std::vector<int>{5, 16}));
    EXPECT_EQ(game.words.at(0).first, "G\"O");
    // The length is given because the literal alone would end at its zero byte: \x41 is A, \0 the
    // zero byte, then B.
    EXPECT_EQ(game.words.at(0).second, std::string("A\0B", 3));
    EXPECT_EQ(game.rooms.at(0).text, "a\nb\r\t\\");
    EXPECT_EQ(game.rooms.at(0).exits[5], 6);
    EXPECT_EQ(game.messages.at(0), "");
    EXPECT_EQ(game.items.at(0).location, 255);
    EXPECT_EQ(game.trailing, "\xff");
    EXPECT_EQ(game.size, 9000u);
    // Three of the six exits: the fourth finds no number on the line.
    EXPECT_THROW(image::parse_recipe("room 1 2 3\n"), std::invalid_argument);
    EXPECT_THROW(image::parse_recipe("bogus 1\n"), std::invalid_argument);
    EXPECT_THROW(image::parse_recipe("message \"open\n"), std::invalid_argument);
}

}  // namespace
