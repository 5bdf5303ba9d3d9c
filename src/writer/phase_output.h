#pragma once

#include <string_view>

#include "writer/ending.h"
#include "writer/output_sink.h"

// What a phase of the conversion writes to: the database text, the progress
// lines (nowhere when the run is quiet), and the program's name as the
// front end that prints the messages has it.
struct PhaseOutput {
    OutputSink& text;
    OutputSink* progress = nullptr;
    std::string_view invocation;

    void note(std::string_view line) const
    {
        if (progress) progress->write(line);
    }
    Ending failure(const char* format, const char* arg = nullptr) const
    {
        return failure_ending(invocation, format, arg);
    }
};
