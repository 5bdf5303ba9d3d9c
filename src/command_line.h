#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ending.h"
#include "writer/output_sink.h"

// What the command line decides, and where the run's words go.
struct Settings {
    std::string invocation;  // argv[0], at the head of every message
    std::string infile;      // empty until an input name is given
    // Standard output: the usage text, progress lines and messages.
    OutputSink* console = nullptr;
    // Where the database text goes: the console, or output_file when named.
    OutputSink* outfile = nullptr;
    std::unique_ptr<OutputSink> output_file;
    bool verbose = false;
    bool headers = false;

    void progress(const char* line) const
    {
        if (verbose) console->write(line);
    }
    // An ending of status 1 whose message is format filled with the
    // invocation name and arg.
    Ending failure(const char* format, const char* arg = nullptr) const;
};

// Reads the words after argv[0] into settings, opening the output file when
// one is named. An ending when the run ends here; nothing when it goes on,
// and then infile is non-empty.
std::optional<Ending> parse_arguments(int argc, char** argv, Settings& settings);

// The usage text, its first line naming the program as invoked.
std::string syntax(const std::string& invocation);
