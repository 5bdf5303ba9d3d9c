#include "driver.h"

#include <functional>

#include "command_line.h"
#include "image/engines.h"
#include "image/game_image.h"
#include "image/header.h"
#include "image/layout.h"
#include "image/read_handle.h"
#include "writer/actions.h"
#include "writer/items.h"
#include "writer/output_sink.h"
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

// The run from the command line to the comment block. Both read handles are
// closed when this returns, before the output.
Ending convert(int argc, char** argv, Settings& settings)
{
    if (auto ending = parse_arguments(argc, argv, settings)) return *ending;

    EngineTable table;
    setupengines(table);

    settings.progress("Opening files...\n");
    Inputs inputs;
    ReadHandle& input1 = inputs.input1;
    ReadHandle& input2 = inputs.input2;
    if (!input1.open(settings.infile)) return settings.failure("%s: Cannot open input file\n");
    if (!input2.open(settings.infile)) return settings.failure("%s: Cannot open input file\n");

    GameImage image;
    image.engine = find_version(input1, table, image, settings);
    if (image.engine < 0) return settings.failure("%s: Cannot understand the engine!\n");
    if (settings.verbose)
        settings.console->write(format_message("Engine: %s\n", table.engines[image.engine].name));

    settings.progress("Finding header...\n");
    if (!input1.seek(image.HEADER_START)) return settings.failure("%s: cannot find header\n");
    readheader(input1, image);
    write_header_block(image, settings);
    if (settings.headers) return Ending{};

    using Phase = std::function<std::optional<Ending>()>;
    // In the order of the blocks they write. A failed write of the database
    // text ends the run between them; the closing reports it.
    const Phase phases[] = {
        [&] { return find_data(image, table, settings); },
        [&] { return convert_actions(input1, image, settings); },
        [&] { return convert_words(input1, input2, image, settings); },
        [&] { return convert_rooms(input1, input2, image, settings); },
        [&] { return convert_messages(input2, image, settings); },
        [&] { return convert_items(input1, input2, image, settings); },
        [&] { return place_comments(image, settings); },
    };
    for (const Phase& phase : phases) {
        if (auto ending = phase()) return *ending;
        if (settings.outfile->failed()) return Ending{1, ""};
    }
    if (image.text_cut_short) return settings.failure("%s: game image ends inside a text\n");
    return Ending{};
}

}  // namespace

int run_conversion(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error)
{
    Settings settings;
    settings.invocation = argc > 0 && argv[0] ? argv[0] : "gameconv";
    settings.console = &standard_output;
    settings.outfile = &standard_output;

    Ending ending = convert(argc, argv, settings);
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
