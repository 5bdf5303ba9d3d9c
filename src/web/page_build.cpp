// The page's build: gamebuild on a database text and a base image that the
// build worker has put in the module's memory file system, with its own
// command line, so the page builds exactly what the program builds.

#include <cstddef>
#include <emscripten/emscripten.h>
#include <string>
#include <vector>

#include "gamebuild/driver.h"
#include "web/page_stream.h"
#include "writer/output_sink.h"

// gamebuild -v -- TEXT -b BASE -o OUTPUT; BASE empty: --engine ENGINE.
extern "C" EMSCRIPTEN_KEEPALIVE int page_gamebuild(const char* text, const char* base, int engine, const char* output)
{
    std::vector<std::string> words{"gamebuild", "-v", "-o", output};
    if (*base)
        words.insert(words.end(), {"-b", base});
    else
        words.insert(words.end(), {"--engine", std::to_string(engine)});
    words.insert(words.end(), {"--", text});
    std::vector<char*> argv = argument_vector(words);
    PageStream out_stream(1), err_stream(2);
    OutputSink standard_output(out_stream), standard_error(err_stream);
    return run_gamebuild(static_cast<int>(words.size()), argv.data(), standard_output, standard_error);
}
