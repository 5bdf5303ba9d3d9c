#pragma once

#include <memory>
#include <optional>
#include <string>

#include "writer/ending.h"
#include "writer/output_sink.h"

// What the command line decides.
struct Settings {
    std::string invocation;  // argv[0], at the head of every message
    std::string infile;      // empty until an input name is given
    // The output file when one is named; the database text goes to
    // standard output otherwise.
    std::unique_ptr<OutputSink> output_file;
    bool verbose = false;
    bool headers = false;

    Ending failure(const char* format, const char* arg = nullptr) const
    {
        return failure_ending(invocation, format, arg);
    }
};

// Reads the words after argv[0] into settings, opening the output file when
// one is named. An ending when the run ends here; nothing when it goes on,
// and then infile is non-empty.
std::optional<Ending> parse_arguments(int argc, char** argv, Settings& settings);

// The usage text, its first line naming the program as invoked.
std::string syntax(const std::string& invocation);
