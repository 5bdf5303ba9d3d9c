#include "gamemap/options.h"

#include <getopt.h>

namespace {

const char kVersion[] = "gamemap 1.1.0\n";

const option kLongOptions[] = {
    {"json", no_argument, nullptr, 'j'},     {"rooms", no_argument, nullptr, 'r'},
    {"summary", no_argument, nullptr, 's'},  {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},     {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

OptionsEnding usage_error(const std::string& invocation, const std::string& message)
{
    return OptionsEnding{2, "", message + map_usage(invocation)};
}

}  // namespace

std::string map_usage(const std::string& invocation)
{
    return "Usage: " + invocation +
           " [options] IMAGE...\n"
           "Maps the tables of text adventure game images, one after another.\n"
           "  -j, --json         the table map as one JSON document\n"
           "  -r, --rooms        the room graph in Graphviz DOT; with -j, as JSON\n"
           "  -s, --summary      one line for each image and a count; with -j, as JSON\n"
           "  -o, --output FILE  write to FILE instead of standard output\n"
           "  -h, --help         show this text\n"
           "  -V, --version      show the version\n"
           "Without -j or -r, the table map as aligned text.\n";
}

std::optional<OptionsEnding> parse_map_options(int argc, char** argv, MapOptions& options)
{
    const std::string invocation = argc > 0 && argv[0] ? argv[0] : "gamemap";
    bool json = false, rooms = false, summary = false;
    optind = 0;  // a fresh scan, also when called again in one process
    int c;
    while ((c = ::getopt_long(argc, argv, "jrso:hV", kLongOptions, nullptr)) != -1) {
        switch (c) {
        case 'j': json = true; break;
        case 'r': rooms = true; break;
        case 's': summary = true; break;
        case 'o':
            if (!*optarg) return usage_error(invocation, invocation + ": an empty name after -o\n");
            options.output = optarg;
            break;
        case 'h': return OptionsEnding{0, map_usage(invocation), ""};
        case 'V': return OptionsEnding{0, kVersion, ""};
        default: return usage_error(invocation, "");  // getopt_long has said what is wrong
        }
    }
    if (summary && rooms)
        return usage_error(invocation, invocation + ": --summary and --rooms exclude each other\n");
    if (optind >= argc) return usage_error(invocation, invocation + ": no IMAGE named\n");
    options.images.assign(argv + optind, argv + argc);
    options.summary = summary;
    if (rooms)
        options.form = json ? MapForm::room_json : MapForm::room_graph;
    else
        options.form = json ? MapForm::table_json : MapForm::table_text;
    return std::nullopt;
}
