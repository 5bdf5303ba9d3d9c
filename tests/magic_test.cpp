// The magic(5) file that names the engine of a game image for file(1): it
// must name the engine that gameconv itself recognises, for every image.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "image/engines.h"
#include "image/game_image.h"
#include "image/read_handle.h"
#include "image_builder.h"
#include "program_runner.h"

namespace {

using testing_support::ScratchDir;

const std::string kSource = GAMECONV_SOURCE_DIR;
const std::string kMagic = kSource + "/packaging/gameconv.magic";

// What file(1) should say of the image at path: the engine recognition
// finds, or nothing of a game image.
std::string recognised_engine(const std::string& path)
{
    EngineTable table;
    setupengines(table);
    ReadHandle handle;
    if (!handle.open(path)) return "";
    GameImage game;
    const int engine = find_version(handle, table, game);
    return engine < 0 ? "" : table.engines[engine].name;
}

// file -b -m MAGIC PATH, its one line without the line end.
std::string file_says(const std::string& path)
{
    ScratchDir dir;
    auto result = testing_support::run_program(FILE_PROGRAM, {"file", "-b", "-m", kMagic, path}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string line = result.out;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

void expect_named_as_recognised(const std::string& path, const std::string& shows)
{
    const std::string engine = recognised_engine(path);
    const std::string said = file_says(path);
    if (engine.empty())
        EXPECT_EQ(said.find("game image"), std::string::npos) << shows << ": " << said;
    else
        EXPECT_EQ(said, "text adventure game image, " + engine + " engine") << shows;
}

struct MarkerCase {
    const char* shows;
    std::vector<std::pair<std::size_t, std::string>> markers;  // offset, bytes
    std::size_t size;                                          // of the whole file
};

// file(1) tries its entries by strength, not in the file's order: the rows
// where two offsets hold a marker show that the engines are still tried as
// gameconv tries them, and the short files that a test past the end of the
// file matches nothing.
const MarkerCase kMarkerCases[] = {
    {"NORT at 412", {{412, "NORT"}}, 8000},
    {"NORT at 397", {{397, "NORT"}}, 8000},
    {"NORT at 398", {{398, "NORT"}}, 8000},
    {"NORT at 156", {{156, "NORT"}}, 8000},
    {"NORT at 7269", {{7269, "NORT"}}, 8000},
    {"SAVE at 7269", {{7269, "SAVE"}}, 8000},
    {"NORT at 156 and 412", {{156, "NORT"}, {412, "NORT"}}, 8000},
    {"NORT at 397 and 412", {{397, "NORT"}, {412, "NORT"}}, 8000},
    {"NORT at 398 and 412", {{398, "NORT"}, {412, "NORT"}}, 8000},
    {"NORT at 156 and 397", {{156, "NORT"}, {397, "NORT"}}, 8000},
    {"NORT at 156 and 7269", {{156, "NORT"}, {7269, "NORT"}}, 8000},
    {"NORT at 156, SAVE at 7269", {{156, "NORT"}, {7269, "SAVE"}}, 8000},
    {"NORT at 412, SAVE at 7269", {{412, "NORT"}, {7269, "SAVE"}}, 8000},
    {"SAVE at 412", {{412, "SAVE"}}, 8000},
    {"lower case", {{412, "nort"}}, 8000},
    {"a zero byte in the marker", {{412, std::string("NOR\0", 4)}}, 8000},
    {"a marker that ends with the file", {{156, "NORT"}}, 160},
    {"a marker that the end of the file cuts", {{412, "NOR"}}, 415},
    {"SAVE that the end of the file cuts", {{7269, "SAV"}}, 7272},
    {"an empty file", {}, 0},
};

TEST(Magic, NamesTheEngineThatRecognitionFinds)
{
    for (const auto& c : kMarkerCases) {
        std::string bytes;
        for (const auto& [offset, marker] : c.markers) image::put(bytes, offset, marker);
        bytes.resize(c.size, '\0');
        ScratchDir dir;
        dir.write("image", bytes);
        expect_named_as_recognised(dir.file("image"), c.shows);
    }
}

// Every engine's image as the image builder makes it, with its tables.
TEST(Magic, NamesEachEngineOfABuiltImage)
{
    for (int engine = 0; engine < 5; ++engine) {
        image::Game game;
        game.engine = engine;
        ScratchDir dir;
        dir.write("image", image::build_image(game));
        const std::string said = file_says(dir.file("image"));
        EXPECT_NE(said.find("game image"), std::string::npos) << "engine " << engine << ": " << said;
        expect_named_as_recognised(dir.file("image"), "engine " + std::to_string(engine));
    }
}

// The kept fuzz inputs (made from the seeds' recipes, and what long runs
// found) and the bundled example.
TEST(Magic, AgreesWithRecognitionOverTheCorpus)
{
    int files = 0;
    for (const char* folder : {"/fuzz/corpus", "/fuzz/found", "/examples"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kSource + folder)) {
            const std::string path = entry.path().string();
            if (std::string(folder) == "/examples" && entry.path().extension() != ".gam") continue;
            expect_named_as_recognised(path, path);
            ++files;
        }
    }
    EXPECT_GT(files, 10);
}

}  // namespace
