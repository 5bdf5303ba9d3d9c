/*
 * Turns the command line into a MapOptions, or into an OptionsEnding with the text to print and
 * the exit status. parse_map_options first reads the options, keeping those that choose the form
 * in local flags, then refuses combinations that clash, and only then sets images, summary and
 * form. Refusals go through usage_error, which gives status 2 and puts the usage text after the
 * message. Some fields are written while options are still being read, so the MapOptions counts
 * only when std::nullopt comes back.
 */
#include "gamemap/options.h"

#include <getopt.h>

#include <limits>

namespace {

const char kVersion[] = "gamemap " GAMECONV_VERSION "\n";

// The long options that have no letter.
enum : int { kScan = 256, kAll, kAt, kExtract };

// A null flag makes getopt_long return the last column, so --json and -j meet in one case. The
// values from 256 up lie above the letters and cannot clash with them, and the all-zero entry ends
// the table.
const option kLongOptions[] = {
    {"json", no_argument, nullptr, 'j'},     {"rooms", no_argument, nullptr, 'r'},
    {"map", no_argument, nullptr, 'm'},
    {"summary", no_argument, nullptr, 's'},  {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},     {"version", no_argument, nullptr, 'V'},
    {"scan", no_argument, nullptr, kScan},   {"all", no_argument, nullptr, kAll},
    {"at", required_argument, nullptr, kAt}, {"extract", required_argument, nullptr, kExtract},
    {nullptr, 0, nullptr, 0},
};

OptionsEnding usage_error(const std::string& invocation, const std::string& message)
{
    return OptionsEnding{2, "", message + map_usage(invocation)};
}

// An offset in decimal, or in hex after 0x; false for anything else, a
// negative one included.
bool parse_offset(const char* text, std::int64_t& offset)
{
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // Catches both an empty text and a bare "0x", which would otherwise pass as offset 0.
    if (!*text) return false;
    std::int64_t value = 0;
    for (; *text; ++text) {
        int digit;
        if (*text >= '0' && *text <= '9')
            digit = *text - '0';
        else if (base == 16 && *text >= 'a' && *text <= 'f')
            digit = *text - 'a' + 10;
        else if (base == 16 && *text >= 'A' && *text <= 'F')
            digit = *text - 'A' + 10;
        else
            return false;
        // Tested before the multiplication, since signed overflow is undefined: value * base +
        // digit fits exactly when value is at most this quotient. For "0x1B" value goes from 0 to
        // 1 and then to 1 * 16 + 11 = 27.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / base) return false;
        value = value * base + digit;
    }
    // Set only on success, so a refused text leaves the caller's offset as it was.
    offset = value;
    return true;
}

}  // namespace

std::string map_usage(const std::string& invocation)
{
    return "Usage: " + invocation +
           " [options] IMAGE...\n"
           "Maps the tables of text adventure game images, one after another.\n"
           "  -j, --json         the table map as one JSON document\n"
           "  -r, --rooms        the room graph in Graphviz DOT; with -j, as JSON\n"
           "  -m, --map          the rooms on a grid by their exits' directions, in DOT\n"
           "                     with every room pinned (neato -n2); with -j, as JSON\n"
           "  -s, --summary      one line for each image and a count; with -j, as JSON\n"
           "  -o, --output FILE  write to FILE instead of standard output\n"
           "      --at OFFSET    map the image that starts at OFFSET (0x for hex)\n"
           "      --scan         list the game images inside each file; with -j, as JSON\n"
           "      --extract DIR  write each game image found to DIR as STEM@OFFSET.gam\n"
           "      --all          with --scan, the markers without a game too\n"
           "  -h, --help         show this text\n"
           "  -V, --version      show the version\n"
           "Without -j, -r or -m, the table map as aligned text.\n";
}

std::optional<OptionsEnding> parse_map_options(int argc, char** argv, MapOptions& options)
{
    const std::string invocation = argc > 0 && argv[0] ? argv[0] : "gamemap";
    bool json = false, rooms = false, map = false, summary = false, at = false;
    optind = 0;  // a fresh scan, also when called again in one process
    int c;
    while ((c = ::getopt_long(argc, argv, "jrmso:hV", kLongOptions, nullptr)) != -1) {
        switch (c) {
        case 'j': json = true; break;
        case 'r': rooms = true; break;
        case 'm': map = true; break;
        case 's': summary = true; break;
        case 'o':
            // An empty output stands for standard output in MapOptions, so an empty name let
            // through here would silently mean that. An empty --extract would likewise read as no
            // --extract.
            if (!*optarg) return usage_error(invocation, invocation + ": an empty name after -o\n");
            options.output = optarg;
            break;
        case kScan: options.scan = true; break;
        case kAll: options.all = true; break;
        case kAt:
            if (!parse_offset(optarg, options.at))
                return usage_error(invocation, invocation + ": --at wants an offset, decimal or hex after 0x: '" +
                                                   optarg + "'\n");
            // Kept apart from the value, because --at 0 leaves options.at equal to its default and
            // must still clash with --scan and --extract.
            at = true;
            break;
        case kExtract:
            if (!*optarg) return usage_error(invocation, invocation + ": an empty name after --extract\n");
            options.extract = optarg;
            break;
        // Ends the parse at once, so nothing after --help is read and no clash is reported, while
        // a bad option before it has already ended the run with status 2.
        case 'h': return OptionsEnding{0, map_usage(invocation), ""};
        case 'V': return OptionsEnding{0, kVersion, ""};
        default: return usage_error(invocation, "");  // getopt_long has said what is wrong
        }
    }
    if (summary && rooms)
        return usage_error(invocation, invocation + ": --summary and --rooms exclude each other\n");
    if (map && rooms) return usage_error(invocation, invocation + ": --map and --rooms exclude each other\n");
    if (summary && map) return usage_error(invocation, invocation + ": --summary and --map exclude each other\n");
    if (options.scan && !options.extract.empty())
        return usage_error(invocation, invocation + ": --scan and --extract exclude each other\n");
    // At most one of the two can be set by now, so it can name itself in the message. With neither
    // set, scans() is false and the loop below refuses nothing.
    const char* scanning = options.scan ? "--scan" : "--extract";
    for (const auto& [given, name] : {std::pair{rooms, "--rooms"}, {map, "--map"}, {summary, "--summary"}, {at, "--at"}})
        if (options.scans() && given)
            return usage_error(invocation, invocation + ": " + scanning + " and " + name + " exclude each other\n");
    if (!options.extract.empty() && json)
        return usage_error(invocation, invocation + ": --extract and --json exclude each other\n");
    if (options.all && !options.scan) return usage_error(invocation, invocation + ": --all goes with --scan\n");
    // GNU getopt_long moves the names behind the options in argv as it goes, so optind now marks
    // the first name and everything from there to argc is an image.
    if (optind >= argc) return usage_error(invocation, invocation + ": no IMAGE named\n");
    options.images.assign(argv + optind, argv + argc);
    options.summary = summary;
    // With --summary neither map nor rooms can be set, so -j then gives table_json, and json()
    // still tells that -j was given.
    if (map)
        options.form = json ? MapForm::map_json : MapForm::map_dot;
    else if (rooms)
        options.form = json ? MapForm::room_json : MapForm::room_graph;
    else
        options.form = json ? MapForm::table_json : MapForm::table_text;
    return std::nullopt;
}
