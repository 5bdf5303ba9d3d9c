#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class MapForm { table_text, table_json, room_graph, room_json, map_dot, map_json };

// What gamemap's command line asks for.
struct MapOptions {
    MapForm form = MapForm::table_text;
    bool summary = false;  // a line for each image instead of its map
    std::vector<std::string> images;  // in the order named, at least one
    std::string output;  // empty: standard output
    // Where the image starts in each file: every form maps the file from
    // there on, as if that byte were its first.
    std::int64_t at = 0;
    bool scan = false;     // list the game images inside each file instead
    std::string extract;   // the folder to write the images found to; empty: none
    bool all = false;      // with scan, the markers without a game too

    bool scans() const { return scan || !extract.empty(); }

    bool json() const
    {
        return form == MapForm::table_json || form == MapForm::room_json || form == MapForm::map_json;
    }
    // The forms that read the rooms: the room graph and the map.
    bool rooms() const
    {
        return form == MapForm::room_graph || form == MapForm::room_json || form == MapForm::map_dot ||
               form == MapForm::map_json;
    }
};

// How a parse that does not go on ends: what goes to standard output
// (--help, --version) or standard error (the rest), and the status.
struct OptionsEnding {
    int status = 0;
    std::string out;
    std::string err;
};

// Parses with getopt_long (which prints its own one-line message for a bad
// option on standard error). Either the options or how the run ends.
std::optional<OptionsEnding> parse_map_options(int argc, char** argv, MapOptions& options);

std::string map_usage(const std::string& invocation);
