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
// never written over, whatever name reaches them; another file only with -f.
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
    if (!options_.force) return "exists; -f writes over it";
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
        os::FileInfo info;
        if (os::describe(options_.base, info) && !info.regular) return refuse(options_.base, "not a regular file");
        const std::string reason = read_base(options_.base, base);
        if (!reason.empty()) {
            refuse(options_.base, reason);
            err_.write(base_notes(invocation_, options_));
            return 1;
        }
    }
    os::FileInfo text_info;
    if (!os::describe(options_.text, text_info)) return refuse(options_.text, std::strerror(errno));
    if (!text_info.regular) return refuse(options_.text, "not a regular file");
    WholeFile file;
    if (!file.create(options_.output))
        return refuse(options_.output, std::string("cannot create it: ") + std::strerror(errno));
    FileImageOutput output(file.file());
    ImageWriter writer(base, output, text_info.size);
    std::int64_t warnings = 0;
    {
        // The text's handle goes before the base is read again for what
        // follows its tables, so that the two buffers are never held at once.
        ReadHandle text;
        if (!text.open(options_.text)) return refuse(options_.text, std::strerror(errno));
        TextSource source(text, writer);
        const DatabaseText read_text = read_database_text(source, &writer);
        const bool read = writer.end_text(read_text);
        if (text.read_failed()) return refuse(options_.text, std::strerror(text.read_error()));
        if (!read) {
            err_.write(warning_lines(options_.text, read_text, writer.fault().line));
            err_.write(fault_lines(options_.text, writer.fault()));
            if (!read_text.has_counts) err_.write(text_notes(invocation_, options_));
            return 1;
        }
        err_.write(warning_lines(options_.text, read_text));
        warnings = read_text.warning_count;
    }
    if (!writer.finish()) {
        if (!writer.base_problem().empty()) return refuse(options_.base, writer.base_problem());
        return refuse(options_.output, std::strerror(writer.write_error()));
    }
    if (!file.commit()) return refuse(options_.output, std::strerror(errno));
    if (options_.verbose) out_.write(build_report(writer, base, options_.base, options_.output, warnings));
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
