/*
 * Turns the argument vector into filled options or into an ending that holds a status and the text
 * to print. Options are scanned first, then the one operand is taken, and last come the checks
 * that need the whole line, such as base against engine. Nothing is printed here except by
 * getopt_long itself; usage errors carry the usage text after their message.
 */
#include "gamebuild/command_line.h"

#include <getopt.h>

#include <cstring>

namespace {

const char kVersion[] = "gamebuild 1.1.0\n";

// Lies above every character value, so the long-only option can't collide with a short option's
// letter in the switch.
enum : int { kEngine = 256 };

// With a null flag, getopt_long returns the last field, so long and short spellings reach the same
// case. The all-null entry ends the table.
const option kLongOptions[] = {
    {"base", required_argument, nullptr, 'b'},  {"output", required_argument, nullptr, 'o'},
    {"engine", required_argument, nullptr, kEngine}, {"force", no_argument, nullptr, 'f'},
    {"verbose", no_argument, nullptr, 'v'},     {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},     {nullptr, 0, nullptr, 0},
};

BuildEnding usage_error(const std::string& invocation, const std::string& message)
{
    return BuildEnding{2, "", message + build_usage(invocation)};
}

}  // namespace

std::string build_usage(const std::string& invocation)
{
    return "Usage: " + invocation +
           " [-v] [-f] TEXT -b BASE -o NEW\n"
           "       " + invocation +
           " [-v] [-f] TEXT --engine N -o NEW\n"
           "Builds a text adventure game image from its database text.\n"
           "  -b, --base BASE    the image the text was converted from: its engine, its\n"
           "                     own bytes and what follows its tables\n"
           "      --engine N     a bare image of engine N (0 to 3) instead\n"
           "  -o, --output NEW   the image to write\n"
           "  -f, --force        write over NEW where it exists\n"
           "  -v, --verbose      show the counts and where each table lies\n"
           "  -h, --help         show this text\n"
           "  -V, --version      show the version\n";
}

std::optional<BuildEnding> parse_build_options(int argc, char** argv, BuildOptions& options)
{
    const std::string invocation = argc > 0 && argv[0] ? argv[0] : "gamebuild";
    optind = 0;  // a fresh scan, also when called again in one process
    int c;
    while ((c = ::getopt_long(argc, argv, "b:o:fvhV", kLongOptions, nullptr)) != -1) {
        switch (c) {
        case 'b':
            // An empty name must stop here, because the checks after the loop take an empty string
            // as option not given.
            if (!*optarg) return usage_error(invocation, invocation + ": an empty name after -b\n");
            options.base = optarg;
            break;
        case 'o':
            if (!*optarg) return usage_error(invocation, invocation + ": an empty name after -o\n");
            options.output = optarg;
            break;
        case kEngine:
            // The length test comes first: "12" is refused though it starts with a valid digit,
            // while "2" passes and gives 2.
            if (std::strlen(optarg) != 1 || optarg[0] < '0' || optarg[0] > '3')
                return usage_error(invocation, invocation + ": --engine wants 0, 1, 2 or 3: '" + optarg + "'\n");
            options.engine = optarg[0] - '0';
            break;
        case 'f': options.force = true; break;
        case 'v': options.verbose = true; break;
        case 'h': return BuildEnding{0, build_usage(invocation), ""};
        case 'V': return BuildEnding{0, kVersion, ""};
        default: return usage_error(invocation, "");  // getopt_long has said what is wrong
        }
    }
    if (optind >= argc) return usage_error(invocation, invocation + ": no TEXT named\n");
    if (argc - optind > 1) return usage_error(invocation, invocation + ": one TEXT only: '" + argv[optind + 1] + "'\n");
    options.text = argv[optind];
    // True when both or neither are given: -b X with --engine 2 compares false with false, and no
    // option at all compares true with true.
    if (options.base.empty() == (options.engine < 0))
        return usage_error(invocation, invocation + ": either -b BASE or --engine N\n");
    if (options.output.empty()) return usage_error(invocation, invocation + ": no -o NEW named\n");
    return std::nullopt;
}
