#include "driver.h"

#include <cstring>
#include <functional>
#include <memory>

#include "command_line.h"
#include "image/engines.h"
#include "image/file_kind.h"
#include "image/game_image.h"
#include "image/header.h"
#include "image/input_file.h"
#include "image/layout.h"
#include "image/read_handle.h"
#include "platform/os.h"
#include "writer/actions.h"
#include "writer/header_block.h"
#include "writer/items.h"
#include "writer/output_sink.h"
#include "writer/phase_output.h"
#include "writer/rooms.h"
#include "writer/vocabulary.h"

namespace {

// The input, opened once, and the two read handles on it, each at its own
// position.
struct Inputs {
    InputFile file;
    ReadHandle input1, input2;

    // The ending of a run whose reads failed, nothing when none did: bytes
    // that could not be read are no end of the file.
    std::optional<Ending> read_failure(const PhaseOutput& out) const
    {
        for (const ReadHandle* input : {&input1, &input2})
            if (input->read_failed())
                return out.failure("%s: cannot read input file: %s\n", std::strerror(input->read_error()));
        return std::nullopt;
    }
};

// Where the database text goes: the output file, created only once the
// input's engine is known, or standard output.
struct Destination {
    OutputSink& standard_output;
    std::unique_ptr<OutputSink> file;
    bool opened = false;  // the database text has a destination

    OutputSink& text() { return file ? *file : standard_output; }
};

// The run from the opening of the input to the comment block. Both read
// handles are closed when this returns, before the output. A run that ends
// before the engine is known opens no output, so it leaves an existing file
// as it was.
Ending convert(const Settings& settings, OutputSink* progress, Destination& destination)
{
    EngineTable table;
    setupengines(table);

    // Until the output is open, nothing but progress lines and the ending.
    const PhaseOutput before_text{destination.standard_output, progress, settings.invocation};
    before_text.note("Opening files...\n");
    Inputs inputs;
    ReadHandle& input1 = inputs.input1;
    ReadHandle& input2 = inputs.input2;
    // A pipe or a terminal is read whole into a temporary file first.
    if (!inputs.file.open(settings.infile)) {
        if (!inputs.file.opened()) return before_text.failure("%s: Cannot open input file\n");
        return before_text.failure(inputs.file.holding_failed() ? "%s: cannot hold input file in a temporary file: %s\n"
                                                                : "%s: cannot read input file: %s\n",
                                   std::strerror(inputs.file.error()));
    }
    input1.open(inputs.file);
    input2.open(inputs.file);

    before_text.note("Checking version of file...\n");
    GameImage image;
    image.engine = find_version(input1, table, image);
    if (auto failed = inputs.read_failure(before_text)) return *failed;
    if (image.engine < 0) return before_text.failure("%s: Cannot understand the engine!\n");
    const char* engine_name = table.engines[image.engine].name;
    before_text.note(format_message("Engine: %s\n", engine_name));

    if (settings.outfile) {
        // The output is opened once, asked through that descriptor whether it
        // is the input or holds a game image, and emptied through it: whatever
        // its name comes to stand for meanwhile, the file written is the file
        // checked. (The names were held against each other before the run.)
        const os::File file = os::open_output(*settings.outfile);
        if (file == os::kNoFile) return before_text.failure("%s: Cannot open outfile; aborting\n");
        os::FileInfo output;
        const bool described = os::describe(file, output);
        const char* refusal = nullptr;
        if (described && os::same_file(output.identity, inputs.file.identity()))
            refusal = "%s: outfile is the input file; aborting\n";
        else if (output_kind(file, table) == FileKind::game_image)
            refusal = "%s: outfile holds a game image; aborting\n";
        else if (described && output.regular && output.size > 0 && !os::empty_file(file))
            refusal = "%s: Cannot open outfile; aborting\n";
        if (refusal) {
            os::close(file);
            return before_text.failure(refusal);
        }
        destination.file = std::make_unique<OutputSink>(file, true);
    }
    destination.opened = true;
    const PhaseOutput out{destination.text(), progress, settings.invocation};

    out.note("Finding header...\n");
    if (!input1.seek(image.HEADER_START)) return out.failure("%s: cannot find header\n");
    readheader(input1, image);
    if (auto failed = inputs.read_failure(out)) return *failed;
    // Where the run ends (a failure, the header alone, the last block) a
    // read that met the end of the file makes the ending, naming the first
    // table it cut: the image is not whole, whatever else stopped the run.
    auto ending_at = [&](Ending ending) {
        if (!image.cut_inside) return ending;
        return out.failure("%s: game image ends inside %s\n", image.cut_inside);
    };
    write_header_block(image, settings.headers, out);
    if (settings.headers) return ending_at(Ending{});

    using Phase = std::function<std::optional<Ending>()>;
    // In the order of the blocks they write. Once a write of the database
    // text has failed, each phase stops at its next record or text and the
    // run ends after it; the closing reports the failure. A read that failed
    // ends the run when its phase ends.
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
        const std::optional<Ending> ending = phase();
        if (auto failed = inputs.read_failure(out)) return *failed;
        if (ending) return ending_at(*ending);
        if (out.text.failed()) return Ending{1, ""};
    }
    return ending_at(Ending{});
}

// Whether sink writes to the regular file named (standard output sent
// there with >>, say), under whatever name. A terminal, a pipe or a device
// holds nothing a write could lose.
bool writes_into(const OutputSink& sink, const std::string& name)
{
    os::FileInfo target, file;
    return sink.file() != os::kNoFile && os::describe(sink.file(), target) && target.regular &&
           os::describe(name, file) && os::same_file(target.identity, file.identity);
}

// Whether sink writes to a regular file that holds a game image (standard
// output sent to one with >>): no byte may go there, as into an output file
// that holds one.
bool writes_into_an_image(const OutputSink& sink)
{
    os::FileInfo target;
    if (sink.file() == os::kNoFile || !os::describe(sink.file(), target) || !target.regular) return false;
    EngineTable table;
    setupengines(table);
    return output_kind(os::name_of(sink.file()), table) == FileKind::game_image;
}

}  // namespace

int run_conversion(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error)
{
    return run_conversion(argc, argv, standard_output, standard_error, standard_output);
}

int run_conversion(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error,
                   OutputSink& messages)
{
    Settings settings;
    settings.invocation = argc > 0 && argv[0] ? argv[0] : "gameconv";

    Ending ending;
    Destination destination{standard_output, nullptr};
    const std::optional<Ending> parsed = parse_arguments(argc, argv, settings);
    // Not a byte of any kind goes into the input, not even a message.
    if (!settings.infile.empty() && writes_into(standard_output, settings.infile)) {
        standard_error.write(settings.failure("%s: standard output is the input file; aborting\n").message);
        standard_error.flush();
        return 1;
    }
    if (writes_into_an_image(standard_output)) {
        // Standard output is the outfile when it would carry the text.
        const bool carries_text = !parsed && !settings.outfile;
        const char* what = carries_text ? "%s: outfile holds a game image; aborting\n"
                                        : "%s: standard output holds a game image; aborting\n";
        standard_error.write(settings.failure(what).message);
        standard_error.flush();
        return 1;
    }
    if (parsed)
        ending = *parsed;
    else
        ending = convert(settings, settings.verbose ? &standard_output : nullptr, destination);
    messages.write(ending.message);

    // The output file closes after the input handles; a write, flush or close
    // that failed means the database text is not whole.
    int status = ending.status;
    // The system's reason follows where it gave one.
    if (destination.file && !destination.file->close()) {
        const int error = destination.file->error();
        messages.write(error ? settings.failure("%s: cannot write outfile: %s\n", std::strerror(error)).message
                             : settings.failure("%s: cannot write outfile\n").message);
        status = 1;
    }
    if (!standard_output.flush()) {
        const bool carries_text = destination.opened && !destination.file;
        const int error = standard_output.error();
        const char* what = carries_text ? error ? "%s: cannot write outfile: %s\n" : "%s: cannot write outfile\n"
                           : error      ? "%s: cannot write standard output: %s\n"
                                        : "%s: cannot write standard output\n";
        standard_error.write(settings.failure(what, error ? std::strerror(error) : nullptr).message);
        status = 1;
    }
    standard_error.flush();
    return status;
}
