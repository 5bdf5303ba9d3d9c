#pragma once

// What a phase run in-process needs around it: the engine table, and
// settings whose standard output and database text go into strings.

#include <string>

#include "command_line.h"
#include "image/engines.h"
#include "writer/output_sink.h"

namespace testing_support {

struct PhaseContext {
    EngineTable table;
    std::string console_text;
    std::string database_text;
    OutputSink console{console_text};
    OutputSink text{database_text};
    Settings settings;

    PhaseContext()
    {
        setupengines(table);
        settings.invocation = "gameconv";
        settings.console = &console;
        settings.outfile = &text;
    }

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
