// The README's pipeline for an archive too large for one run: the tree's
// images split among gamemap --summary --json runs by GNU parallel, their
// arrays merged with jq. The merged array must be the one run's.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "image_builder.h"
#include "program_runner.h"

namespace {

using testing_support::ScratchDir;

bool installed(const char* program)
{
    ScratchDir dir;
    return testing_support::run_program("/bin/sh", {"sh", "-c", "command -v \"$0\"", program}, dir).status == 0;
}

// A hundred images in three folders: every engine, whole ones, damaged ones
// (cut inside a table), a file that is no game image and an empty one.
void make_tree(const ScratchDir& dir)
{
    const char* folders[] = {"games/north", "games/south", "games/south/old"};
    for (const char* folder : folders) std::filesystem::create_directories(dir.file(folder));
    for (int k = 0; k < 100; ++k) {
        const std::string name = std::string(folders[k % 3]) + "/game" + std::to_string(k) + ".gam";
        if (k == 50) {
            dir.write(name, "no game image here\n");
            continue;
        }
        if (k == 51) {
            dir.write(name, "");
            continue;
        }
        image::Game game;
        game.engine = k % 5;
        if (game.engine != 2) game.actions.push_back({150, 4, 0, 0, 0, 0, 300, 0});
        game.words = {{"GO", "UP"}, {"GET", "LAMP"}};
        game.rooms = {{{0, 0, 0, 0, 0, 0}, ""}, {{2, 0, 0, 0, 0, 0}, "on a shore"}, {{0, 1, 0, 0, 0, 0}, "in a cave"}};
        game.messages = {"", "It is dark", "Room " + std::to_string(k)};
        game.items = {{"Lamp", 1}, {"*Gold*", 2}};
        std::string bytes = image::build_image(game);
        if (k % 7 == 3) bytes.resize(bytes.size() - 12);  // the item locations cut
        dir.write(name, bytes);
    }
}

TEST(Parallel, TheMergedSummaryIsOneRunsArray)
{
    if (!installed("parallel") || !installed("jq"))
        GTEST_SKIP() << "GNU parallel or jq is not installed (Debian's parallel and jq): "
                        "the README's pipeline over many runs is not tried";
    ScratchDir dir;
    make_tree(dir);
    // The list of images in one order for both: parallel -k keeps it.
    const std::string list = "find games -type f -name '*.gam' | LC_ALL=C sort";
    auto one = testing_support::run_program(
        "/bin/sh", {"sh", "-c", "\"$0\" --summary --json $(" + list + ")", GAMEMAP_BINARY}, dir);
    // Seven images a run, four runs at a time: fifteen runs.
    auto split = testing_support::run_program(
        "/bin/sh",
        {"sh", "-c", list + " | parallel --jobs 4 -n 7 -k \"$0\" --summary --json | jq -s add", GAMEMAP_BINARY},
        dir);
    ASSERT_EQ(one.status, 1) << one.err;  // some images are damaged
    const auto whole = nlohmann::json::parse(one.out);
    ASSERT_EQ(whole.size(), 100u);
    EXPECT_EQ(nlohmann::json::parse(split.out), whole) << split.err;
    EXPECT_EQ(split.status, 0) << split.err;
}

}  // namespace
