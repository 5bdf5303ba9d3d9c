#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class OutputSink;

// "gamemap: 120 of 3000 images" on a terminal, rewritten in place a few
// times a second while a long run goes on, and erased before anything else
// is written there and at the end. Shown only where asked; never into a
// pipe or a file.
class ProgressLine {
public:
    ProgressLine(OutputSink& err, std::string invocation, std::size_t total, bool shown);

    // After each image.
    void done(std::size_t count);
    // Before a message goes to the same terminal, and at the end.
    void erase();

private:
    OutputSink& err_;
    std::string invocation_;
    std::size_t total_;
    bool shown_;
    std::size_t width_ = 0;  // of the line on screen; 0 when none is
    std::chrono::steady_clock::time_point next_;
};
