#pragma once

#include <optional>
#include <string>

// What gamebuild's command line asks for.
struct BuildOptions {
    std::string text;    // the database text
    std::string base;    // the base image; empty with engine
    int engine = -1;     // 0 to 3 for a bare image; -1 with base
    std::string output;  // the new image
    bool verbose = false;
    bool force = false;  // write over an existing output
};

// How a parse that does not go on ends: what goes to standard output
// (--help, --version) or standard error, and the status.
struct BuildEnding {
    int status = 0;
    std::string out;
    std::string err;
};

// Parses with getopt_long, which prints its own line for a bad option.
std::optional<BuildEnding> parse_build_options(int argc, char** argv, BuildOptions& options);

std::string build_usage(const std::string& invocation);
