#include "command_line.h"

#include "platform/os.h"

namespace {

const char kQuotation[] =
    "Here's the quote then:\n"
    "\"Water, water, every where,\n"
    " And all the boards did shrink;\n"
    " Water, water, every where,\n"
    " Nor any drop to drink.\"\n"
    " - Samuel Taylor Coleridge, 'The Rime of the Ancient Mariner'\n";

// Whether the file named path exists and is the input file, under any name.
bool is_input(const std::string& path, const std::string& infile)
{
    os::FileInfo out, in;
    return os::describe(path, out) && os::describe(infile, in) && os::same_file(out.identity, in.identity);
}

Ending with_usage(const Settings& settings, std::string message)
{
    return Ending{1, message + syntax(settings.invocation)};
}

// A word of two hyphens and a letter on: a long option, never a cluster of
// flags (--quiet would otherwise be the flags -, q, u, ...).
bool is_long_option(const std::string& word)
{
    return word.size() > 2 && word[0] == '-' && word[1] == '-' &&
           ((word[2] >= 'a' && word[2] <= 'z') || (word[2] >= 'A' && word[2] <= 'Z'));
}

Ending long_option(const std::string& word, const Settings& settings)
{
    if (word == "--help") return Ending{0, syntax(settings.invocation)};
    if (word == "--version") return Ending{0, "gameconv " GAMECONV_VERSION "\n"};
    return with_usage(settings,
                      format_message("%s: Invalid option: %s\n", settings.invocation.c_str(), word.c_str()));
}

}  // namespace

std::string syntax(const std::string& invocation)
{
    return format_message("Syntax: %s [flags] <infile> [outfile]\n", invocation.c_str()) +
           "Flags are:\n"
           "\t-h|-?      - this message\n"
           "\t-s         - show the headers only\n"
           "\t-v         - verbose listing\n";
}

std::optional<Ending> parse_arguments(int argc, char** argv, Settings& settings)
{
    const char* name = settings.invocation.c_str();
    settings.infile.clear();
    int next = 1;
    while (next < argc) {
        const std::string word = argv[next++];
        if (is_long_option(word)) {
            return long_option(word, settings);
        } else if (word[0] == '-') {
            for (std::size_t k = 1; k < word.size(); ++k) {
                switch (word[k]) {
                case 'h':
                case '?':
                    return Ending{0, syntax(settings.invocation)};
                case 'q':
                    return Ending{0, kQuotation};
                case 's':
                    settings.headers = true;
                    settings.verbose = true;
                    break;
                case 'v':
                    settings.verbose = true;
                    break;
                case '-':
                    // Each '-' takes the next word not yet taken as the input
                    // name, whatever it begins with. With no word left the
                    // name stays as it was.
                    if (next < argc) settings.infile = argv[next++];
                    break;
                default:
                    return with_usage(settings,
                                      format_message("%s: Invalid flag: -%c\n", name, word[k]));
                }
            }
        } else if (settings.infile.empty()) {
            settings.infile = word;
        } else if (!settings.outfile) {
            // Never create or empty the very file that is to be converted.
            if (is_input(word, settings.infile))
                return settings.failure("%s: outfile is the input file; aborting\n");
            settings.outfile = word;
        } else {
            return with_usage(settings,
                              format_message("%s: Invalid argument: %s\n", name, word.c_str()));
        }
    }
    if (settings.infile.empty())
        return with_usage(settings, format_message("%s: No input file specified\n", name));
    // A later '-' may have named the output file as input. When neither
    // name exists there is nothing to protect: the input cannot be opened.
    if (settings.outfile && is_input(*settings.outfile, settings.infile))
        return settings.failure("%s: outfile is the input file; aborting\n");
    return std::nullopt;
}
