#include "gamebuild/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "builder/base_image.h"
#include "builder/image_output.h"
#include "builder/image_writer.h"
#include "builder/whole_file.h"
#include "database/byte_source.h"
#include "gamebuild/command_line.h"
#include "gamebuild/diagnostics.h"
#include "gamebuild/report.h"
#include "image/input_file.h"
#include "image/read_handle.h"
#include "platform/os.h"
#include "writer/output_sink.h"

namespace {

// The text's blocks as they are read, until the writer meets a fault: then
// the text ends there for the reader, which need read no further.
class TextSource : public ByteSource {
public:
    TextSource(ReadHandle& handle, const ImageWriter& writer) : handle_(handle), writer_(writer) {}

    const unsigned char* next(std::size_t& count) override
    {
        count = 0;
        if (writer_.faulted()) return nullptr;
        const unsigned char* block = handle_.peek(count);
        // The reader keeps a copy of what comes before the first line end:
        // a small first block keeps the copy small.
        if (first_) count = std::min(count, kFirstBlock);
        first_ = false;
        handle_.advance(count);
        return block;
    }

private:
    static constexpr std::size_t kFirstBlock = 4096;
    bool first_ = true;
    ReadHandle& handle_;
    const ImageWriter& writer_;
};

class Run {
public:
    Run(const BuildOptions& options, OutputSink& out, OutputSink& err, std::string invocation)
        : options_(options), out_(out), err_(err), invocation_(std::move(invocation))
    {
    }
    int build();

private:
    int refuse(const std::string& file, const std::string& message)
    {
        err_.write(invocation_ + ": " + file + ": " + message + "\n");
        return 1;
    }
    std::string output_refusal() const;

    const BuildOptions& options_;
    OutputSink& out_;
    OutputSink& err_;
    std::string invocation_;
};

// Why the output may not be written, or nothing: the text and the base are
// never written over, whatever name reaches them. Whether another file may
// be is the whole file's to say.
std::string Run::output_refusal() const
{
    os::FileInfo output;
    if (!os::describe(options_.output, output)) return "";
    for (const auto& [name, what] : {std::pair{options_.text, "the text"}, {options_.base, "the base"}}) {
        os::FileInfo info;
        if (name.empty()) continue;
        if (name == options_.output || (os::describe(name, info) && os::same_file(info.identity, output.identity)))
            return std::string("is ") + what + ", which gamebuild never writes over";
    }
    return "";
}

int Run::build()
{
    const std::string refusal = output_refusal();
    if (!refusal.empty()) return refuse(options_.output, refusal);
    BaseImage base;
    if (options_.engine >= 0) {
        base = bare_base(options_.engine);
    } else {
        const std::string reason = read_base(options_.base, base);
        if (!reason.empty()) {
            refuse(options_.base, reason);
            // Opened here for the notes alone, once: the run ends with them.
            InputFile text_file;
            const bool text_open = text_file.open(options_.text, false);
            err_.write(base_notes(invocation_, options_, text_open ? &text_file : nullptr, base.file.get()));
            return 1;
        }
    }
    // The text is read through one descriptor; a pipe is read whole into a
    // temporary file first.
    InputFile text_file;
    if (!text_file.open(options_.text)) return refuse(options_.text, std::strerror(text_file.error()));
    if (!text_file.regular()) return refuse(options_.text, "not a regular file");
    WholeFile file;
    const std::string output_problem = file.open(options_.output, options_.force);
    if (!output_problem.empty()) return refuse(options_.output, output_problem);
    FileImageOutput output(file.file());
    ImageWriter writer(base, output);
    writer.set_free_space(file.free_space());
    std::int64_t warnings = 0;
    {
        // The text's handle goes before the base is read again for what
        // follows its tables, so that the two buffers are never held at once.
        ReadHandle text;
        text.open(text_file);
        TextSource source(text, writer);
        const DatabaseText read_text = read_database_text(source, &writer);
        const bool read = writer.end_text(read_text);
        if (text.read_failed()) return refuse(options_.text, std::strerror(text.read_error()));
        if (writer.refused_size() > 0)
            return refuse(options_.output, "the text asks for an image of at least " +
                                               std::to_string(writer.refused_size()) +
                                               " bytes, and its folder has " + std::to_string(file.free_space()) +
                                               " free");
        if (!read) {
            err_.write(warning_lines(options_.text, read_text, writer.fault().line));
            err_.write(fault_lines(options_.text, writer.fault()));
            if (!read_text.has_counts) err_.write(text_notes(invocation_, options_, text_file));
            return 1;
        }
        err_.write(warning_lines(options_.text, read_text));
        warnings = read_text.warning_count;
    }
    if (!writer.finish()) {
        if (!writer.base_problem().empty()) return refuse(options_.base, writer.base_problem());
        return refuse(options_.output, std::strerror(writer.write_error()));
    }
    // -v's lines go out before the image takes its name: a status of 1
    // always leaves the output as it was.
    if (options_.verbose) {
        out_.write(build_report(writer, base, options_.base, options_.output, warnings));
        if (!out_.flush())
            return refuse("standard output", std::string(std::strerror(out_.error() ? out_.error() : EIO)) + "; " +
                                                 options_.output + " not written");
    }
    const std::string placed = file.commit(writer.size());
    if (!placed.empty()) return refuse(options_.output, placed);
    err_.write(warning_count_line(invocation_, options_.output, warnings));
    return 0;
}

}  // namespace

int run_gamebuild(int argc, char** argv, OutputSink& out, OutputSink& err)
{
    BuildOptions options;
    const std::string invocation = argc > 0 && argv[0] ? argv[0] : "gamebuild";
    int status = 0;
    if (const auto ending = parse_build_options(argc, argv, options)) {
        out.write(ending->out);
        err.write(ending->err);
        status = ending->status;
    } else {
        status = Run(options, out, err, invocation).build();
    }
    const bool out_whole = out.flush();
    err.flush();
    return status == 0 && !out_whole ? 1 : status;
}
