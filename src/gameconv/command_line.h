#pragma once

#include <optional>
#include <string>

#include "writer/ending.h"

// What the command line decides.
struct Settings {
    std::string invocation;  // argv[0], at the head of every message
    std::string infile;      // empty until an input name is given
    // The output file's name when one is given; the database text goes to
    // standard output otherwise. Nothing here opens it.
    std::optional<std::string> outfile;
    bool verbose = false;
    bool headers = false;

    Ending failure(const char* format, const char* arg = nullptr) const
    {
        return failure_ending(invocation, format, arg);
    }
};

// Reads the words after argv[0] into settings. An ending when the run ends
// here; nothing when it goes on, and then infile is non-empty and outfile,
// when named, is not the input under any name.
std::optional<Ending> parse_arguments(int argc, char** argv, Settings& settings);

// The usage text, its first line naming the program as invoked.
std::string syntax(const std::string& invocation);
