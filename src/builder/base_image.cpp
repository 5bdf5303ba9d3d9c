/*
 * Gathers what a build takes from outside its text, either from an existing image or, for a bare
 * one, from the engine table. read_base opens the file, maps its tables and only then copies out
 * the prefix, the bytes of pair 0 and the bounds of the tail. The prefix has to be filled before
 * the header words can be located in it. The tail is only measured here, so the file stays open in
 * the BaseImage for a later read.
 */
#include "builder/base_image.h"

#include <cerrno>
#include <cstring>

#include "image/engines.h"
#include "image/game_image.h"
#include "image/read_handle.h"
#include "image/table_map.h"

namespace {

constexpr int kSkipMarker = 3379;  // an engine-1 header word that stands for no entry
constexpr int kHeaderWords = 11;
constexpr const char kMarker[] = "NORT";

// Where the eleven header words lie in prefix, passing over skip markers.
void place_header(BaseImage& base, std::int64_t header_start)
{
    std::int64_t at = header_start;
    for (int n = 1; n <= kHeaderWords; at += 2) {
        const std::size_t k = static_cast<std::size_t>(at);
        const int word = base.prefix[k] + 256 * base.prefix[k + 1];
        // The loop head still moves at on after a continue, while n stays, so a marker shifts the
        // entries behind it: with one marker, at 100 where the header starts, entry 1 lies at 102
        // and entry 11 at 122.
        if (base.engine == 1 && word == kSkipMarker) continue;
        base.header_at[static_cast<std::size_t>(n++)] = at;
    }
}

bool read_bytes(ReadHandle& handle, std::int64_t from, std::int64_t size, std::vector<unsigned char>& bytes)
{
    handle.seek(from);
    bytes.resize(static_cast<std::size_t>(size));
    for (auto& byte : bytes) {
        const int c = handle.read_byte();
        if (c < 0) return false;
        byte = static_cast<unsigned char>(c);
    }
    return true;
}

}  // namespace

std::string read_base(const std::string& name, BaseImage& base)
{
    EngineTable engines;
    setupengines(engines);
    auto file = std::make_shared<InputFile>();
    if (!file->open(name, false)) {
        if (file->error() == ESPIPE)
            return "not a regular file: a base is read where its tables lie, which a pipe cannot give; save it "
                   "to a file first";
        return std::strerror(file->error());
    }
    base.file = file;
    if (!file->regular()) return "not a regular file";
    ReadHandle handle;
    handle.open(*file);
    const TableMap map = map_tables(handle, engines);
    if (handle.read_failed()) return std::strerror(handle.read_error());
    if (map.engine() < 0 || map.engine() == kRefusedEngine) return "not a game image of engines 0 to 3";
    const GameImage& image = map.image;
    base.engine = image.engine;
    base.engine_name = engines.engines[image.engine].name;
    base.size = map.file_size;
    if (!read_bytes(handle, 0, image.DATA_START, base.prefix)) return "the image ends before its data area";
    place_header(base, image.HEADER_START);
    base.clay = image.clay != 0;
    base.L = image.L;
    if (base.clay) {
        const std::int64_t entry = std::int64_t{image.L} + 1;
        if (!read_bytes(handle, image.verb_offset, entry, base.verb0) ||
            !read_bytes(handle, image.noun_offset, entry, base.noun0))
            return "the image ends inside its pair 0, which the text holds as AUTO and ANY";
    }
    const TableRow* locations = map.row("item locations");
    // Without a whole map free of overlaps tail_size stays 0 and nothing is carried over.
    // Locations that end at 9000 in a file of 9100 bytes give a tail of 100.
    if (map.whole() && !map.overlap && locations) {
        base.tail_start = locations->end;
        base.tail_size = map.file_size - locations->end;
    }
    return "";
}

BaseImage bare_base(int engine)
{
    EngineTable engines;
    setupengines(engines);
    const engine_def& def = engines.engines[engine];
    BaseImage base;
    base.engine = engine;
    base.engine_name = def.name;
    base.prefix.assign(static_cast<std::size_t>(def.data_start), 0);
    std::memcpy(&base.prefix[static_cast<std::size_t>(def.id_start)], kMarker, kMarkerSize);
    // No skip markers lie between these entries, so entry 11 is at header_start + 20.
    for (int n = 1; n <= kHeaderWords; ++n)
        base.header_at[static_cast<std::size_t>(n)] = def.header_start + 2 * (n - 1);
    return base;
}
