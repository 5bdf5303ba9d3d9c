#pragma once

// The game images the project keeps (the bundled example, the corpus and
// the kept fuzz inputs), for the tests that run over all of them, and the
// two reads they make of each: its bytes and its table map.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/engines.h"
#include "image/read_handle.h"
#include "image/table_map.h"

namespace testing_support {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The map of the file as gamemap reads it; an empty map if it cannot be
// opened.
inline TableMap map_of(const std::string& path)
{
    EngineTable engines;
    setupengines(engines);
    ReadHandle handle;
    if (!handle.open(path)) return {};
    return map_tables(handle, engines);
}

inline std::vector<std::string> kept_images()
{
    const std::string source = GAMECONV_SOURCE_DIR;
    std::vector<std::string> paths = {source + "/examples/lighthouse.gam"};
    for (const char* folder : {"/fuzz/corpus", "/fuzz/found/conversion", "/fuzz/found/gamemap"})
        for (const auto& entry : std::filesystem::directory_iterator(source + folder))
            if (entry.is_regular_file()) paths.push_back(entry.path().string());
    return paths;
}

}  // namespace testing_support
