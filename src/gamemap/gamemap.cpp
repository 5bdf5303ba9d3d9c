#include "gamemap/gamemap.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "gamemap/options.h"
#include "gamemap/room_graph.h"
#include "gamemap/room_json.h"
#include "gamemap/room_model.h"
#include "gamemap/table_json.h"
#include "gamemap/table_text.h"
#include "image/engines.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

constexpr int kBadRun = 2;

struct Streams {
    OutputSink& out;
    OutputSink& err;
    std::string invocation;

    int fail(const std::string& message)
    {
        err.write(invocation + ": " + message + "\n");
        return kBadRun;
    }
};

std::string reason()
{
    return std::strerror(errno);
}

// Maps the image in the form asked for; the exit status.
int map_image(const MapOptions& options, Streams& streams)
{
    // Only a regular file has a size to map against; and opening a pipe
    // would wait for a writer.
    struct stat image;
    if (::stat(options.image.c_str(), &image) != 0)
        return streams.fail("cannot open " + options.image + ": " + reason());
    if (!S_ISREG(image.st_mode)) return streams.fail(options.image + ": not a regular file");
    ReadHandle handle;
    if (!handle.open(options.image)) return streams.fail("cannot open " + options.image + ": " + reason());

    std::unique_ptr<OutputSink> output_file;
    if (!options.output.empty()) {
        // Never empty the image that is to be mapped, under any name.
        struct stat out;
        if (::stat(options.output.c_str(), &out) == 0 && out.st_dev == image.st_dev &&
            out.st_ino == image.st_ino)
            return streams.fail(options.output + " is the image itself; not writing over it");
        output_file = OutputSink::create_file(options.output);
        if (!output_file) return streams.fail("cannot open " + options.output + ": " + reason());
    }
    OutputSink& out = output_file ? *output_file : streams.out;

    EngineTable engines;
    setupengines(engines);
    const TableMap map = map_tables(handle, engines);
    switch (options.form) {
    case MapForm::table_text: write_table_text(out, map, engines, options.image); break;
    case MapForm::table_json: write_table_json(out, map, engines, options.image); break;
    case MapForm::room_graph:
    case MapForm::room_json: {
        const RoomModel rooms = read_rooms(handle, map);
        if (!rooms.nothing_to_draw.empty())
            streams.err.write(streams.invocation + ": " + options.image + ": nothing to draw: " +
                              rooms.nothing_to_draw + "\n");
        if (options.form == MapForm::room_graph)
            write_room_graph(out, rooms, map, engines, options.image);
        else
            write_room_json(out, handle, rooms, map, engines, options.image);
        break;
    }
    }
    if (handle.read_failed()) return streams.fail("cannot read " + options.image);
    if (output_file && !output_file->close()) return streams.fail("cannot write " + options.output);
    return map.whole() ? 0 : 1;
}

}  // namespace

int run_gamemap(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error)
{
    Streams streams{standard_output, standard_error, argc > 0 && argv[0] ? argv[0] : "gamemap"};
    MapOptions options;
    int status;
    if (auto ending = parse_map_options(argc, argv, options)) {
        standard_output.write(ending->out);
        standard_error.write(ending->err);
        status = ending->status;
    } else {
        status = map_image(options, streams);
    }
    if (!standard_output.flush()) status = streams.fail("cannot write standard output");
    standard_error.flush();
    return status;
}
