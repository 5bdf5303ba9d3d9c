// The page's entry points: one run of gameconv or of gamemap on the image
// that the worker has mounted in the working directory, with the programs'
// own command lines, so the page shows exactly what they print.

#include <cstddef>
#include <emscripten/emscripten.h>
#include <string>
#include <vector>

#include "gameconv/driver.h"
#include "gamemap/gamemap.h"
#include "web/page_stream.h"
#include "writer/output_sink.h"

namespace {

// Where the worker finds the database text: a device whose writes it
// collects, so the text never gathers in the heap.
constexpr const char* kTextDevice = "/dev/page-text";

}  // namespace

// gameconv FLAGS -- IMAGE into the text device; FLAGS is "", "-v" or "-s".
// "--" keeps a file name that begins with '-' a name.
extern "C" EMSCRIPTEN_KEEPALIVE int page_gameconv(const char* image, const char* flags)
{
    std::vector<std::string> words{"gameconv"};
    if (*flags) words.push_back(flags);
    words.insert(words.end(), {"--", image, kTextDevice});
    std::vector<char*> argv = argument_vector(words);
    PageStream out_stream(1), err_stream(2), message_stream(3);
    OutputSink standard_output(out_stream), standard_error(err_stream), messages(message_stream);
    const int status = run_conversion(static_cast<int>(words.size()), argv.data(), standard_output,
                                      standard_error, messages);
    messages.flush();
    return status;
}

// gamemap FLAGS -- IMAGE; FLAGS is "" (the text map), "--json", "--rooms",
// "--rooms --json" or "--map".
extern "C" EMSCRIPTEN_KEEPALIVE int page_gamemap(const char* image, const char* flags)
{
    std::vector<std::string> words{"gamemap"};
    std::string rest = flags;
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find(' ', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) words.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    words.insert(words.end(), {"--", image});
    std::vector<char*> argv = argument_vector(words);
    PageStream out_stream(1), err_stream(2);
    OutputSink standard_output(out_stream), standard_error(err_stream);
    return run_gamemap(static_cast<int>(words.size()), argv.data(), standard_output, standard_error);
}
