#include "driver.h"

#include <functional>

#include "command_line.h"
#include "image/engines.h"
#include "image/game_image.h"
#include "image/header.h"
#include "image/layout.h"
#include "image/read_handle.h"
#include "writer/actions.h"
#include "writer/header_block.h"
#include "writer/items.h"
#include "writer/output_sink.h"
#include "writer/phase_output.h"
#include "writer/rooms.h"
#include "writer/vocabulary.h"

namespace {

// The two read handles on the input, closed in the order opened.
struct Inputs {
    ReadHandle input1, input2;
    ~Inputs()
    {
        input1.close();
        input2.close();
    }
};

// The run from the opening of the input to the comment block. Both read
// handles are closed when this returns, before the output.
Ending convert(const Settings& settings, const PhaseOutput& out)
{
    EngineTable table;
    setupengines(table);

    out.note("Opening files...\n");
    Inputs inputs;
    ReadHandle& input1 = inputs.input1;
    ReadHandle& input2 = inputs.input2;
    if (!input1.open(settings.infile)) return out.failure("%s: Cannot open input file\n");
    if (!input2.open(settings.infile)) return out.failure("%s: Cannot open input file\n");

    out.note("Checking version of file...\n");
    GameImage image;
    image.engine = find_version(input1, table, image);
    if (image.engine < 0) return out.failure("%s: Cannot understand the engine!\n");
    const char* engine_name = table.engines[image.engine].name;
    out.note(format_message("Engine: %s\n", engine_name));

    out.note("Finding header...\n");
    if (!input1.seek(image.HEADER_START)) return out.failure("%s: cannot find header\n");
    readheader(input1, image);
    write_header_block(image, settings.headers, out);
    if (settings.headers) return Ending{};

    using Phase = std::function<std::optional<Ending>()>;
    // In the order of the blocks they write. Once a write of the database
    // text has failed, each phase stops at its next record or text and the
    // run ends after it; the closing reports the failure.
    const Phase phases[] = {
        [&]() -> std::optional<Ending> {
            out.note("Finding data...\n");
            if (!find_data(image)) return out.failure("%s: cannot convert %s engine\n", engine_name);
            return std::nullopt;
        },
        [&] { return convert_actions(input1, image, out); },
        [&] { return convert_words(input1, input2, image, out); },
        [&] { return convert_rooms(input1, input2, image, out); },
        [&] { return convert_messages(input2, image, out); },
        [&] { return convert_items(input1, input2, image, out); },
        [&] { return place_comments(image, out); },
    };
    for (const Phase& phase : phases) {
        if (auto ending = phase()) return *ending;
        if (out.text.failed()) return Ending{1, ""};
    }
    if (image.text_cut_short) return out.failure("%s: game image ends inside a text\n");
    return Ending{};
}

}  // namespace

int run_conversion(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error)
{
    Settings settings;
    settings.invocation = argc > 0 && argv[0] ? argv[0] : "gameconv";

    Ending ending;
    if (auto parsed = parse_arguments(argc, argv, settings)) {
        ending = *parsed;
    } else {
        OutputSink& text = settings.output_file ? *settings.output_file : standard_output;
        const PhaseOutput out{text, settings.verbose ? &standard_output : nullptr,
                              settings.invocation};
        ending = convert(settings, out);
    }
    standard_output.write(ending.message);

    // The output file closes after the input handles; a write, flush or close
    // that failed means the database text is not whole.
    int status = ending.status;
    if (settings.output_file && !settings.output_file->close()) {
        standard_output.write(settings.failure("%s: cannot write outfile\n").message);
        status = 1;
    }
    if (!standard_output.flush()) {
        const char* what = settings.output_file ? "%s: cannot write standard output\n"
                                                : "%s: cannot write outfile\n";
        standard_error.write(settings.failure(what).message);
        status = 1;
    }
    standard_error.flush();
    return status;
}
