#pragma once

#include <string>
#include <string_view>

// How a run ends: the exit status and what it shows on standard output as it
// ends. Every phase hands its ending back; only main ends the process.
struct Ending {
    int status = 0;
    std::string message;
};

// A message from a printf format whose first placeholder is the invocation
// name, as every failure message of the program has it.
std::string format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An ending of status 1 whose message is format filled with the invocation
// name and arg.
Ending failure_ending(std::string_view invocation, const char* format, const char* arg = nullptr);
