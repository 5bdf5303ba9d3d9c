#pragma once

// What a phase run in-process needs around it: the engine table, and a
// phase output whose progress lines and database text go into strings.

#include <string>

#include "image/engines.h"
#include "writer/output_sink.h"
#include "writer/phase_output.h"

namespace testing_support {

struct PhaseContext {
    EngineTable table;
    std::string console_text;
    std::string database_text;
    OutputSink console{console_text};
    OutputSink text{database_text};
    PhaseOutput out{text, nullptr, "gameconv"};

    PhaseContext() { setupengines(table); }

    void set_verbose(bool verbose) { out.progress = verbose ? &console : nullptr; }

    // What each stream has received so far.
    const std::string& shown()
    {
        console.flush();
        return console_text;
    }
    const std::string& written()
    {
        text.flush();
        return database_text;
    }
};

}  // namespace testing_support
