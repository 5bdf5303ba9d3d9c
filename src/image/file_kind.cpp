/*
 * Sorts a file into database text, game image or neither by its content alone. The first 64 KiB
 * are gathered into one buffer for the text tests, while find_version seeks on the same handle for
 * an engine's marker. The tests run from strongest to weakest evidence, and the first that holds
 * decides. Both output_kind overloads turn away whatever is not a regular file, then leave the
 * decision to file_kind.
 */
#include "image/file_kind.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "database/text_start.h"
#include "image/engines.h"
#include "image/game_image.h"
#include "image/read_handle.h"

namespace {

// The first bytes looked at: the header block of any text that a person
// wrote, and every engine's marker and header words.
constexpr std::int64_t kLooked = 64 * 1024;
// The header's eleven words, and where an engine-1 header's skip markers
// would put them.
constexpr std::int32_t kHeaderBytes = 24;

}  // namespace

FileKind file_kind(ReadHandle& handle, const EngineTable& engines)
{
    const std::int64_t size = handle.size();
    std::vector<unsigned char> first;
    first.reserve(static_cast<std::size_t>(std::min(size, kLooked)));
    each_block(handle, 0, std::min(size, kLooked), [&](const unsigned char* block, std::size_t count) {
        first.insert(first.end(), block, block + count);
        return true;
    });
    // Bytes cut short by a failed read could pass for a short text, so no test runs on them.
    if (handle.read_failed()) return FileKind::neither;
    const HeaderBlock header = header_block(first.data(), first.size(), static_cast<std::int64_t>(first.size()) >= size);
    if (header == HeaderBlock::whole) return FileKind::database_text;
    GameImage image;
    const int engine = find_version(handle, engines, image);
    if (handle.read_failed()) return FileKind::neither;
    if (engine >= 0) {
        const engine_def& found = engines.engines[engine];
        // Whichever of marker and header ends later bounds the region: 412 + 4 = 416 against 279 +
        // 24 = 303 gives 416 for engine 0, while engine 1's header ends it at 6701 + 24 = 6725.
        const std::int64_t region = std::max(found.id_start + kMarkerSize, found.header_start + kHeaderBytes);
        const std::size_t held = static_cast<std::size_t>(std::min<std::int64_t>(region, first.size()));
        if (!text_bytes_only(first.data(), held)) return FileKind::game_image;
    }
    if (header == HeaderBlock::cut || begins_as_database_text(first.data(), first.size()))
        return FileKind::database_text;
    return FileKind::neither;
}

FileKind output_kind(os::File file, const EngineTable& engines)
{
    os::FileInfo info;
    if (file == os::kNoFile || !os::describe(file, info) || !info.regular) return FileKind::neither;
    ReadHandle handle;
    handle.open_descriptor(file);
    const FileKind kind = file_kind(handle, engines);
    return handle.read_failed() ? FileKind::neither : kind;
}

FileKind output_kind(const std::string& name, const EngineTable& engines)
{
    os::FileInfo info;
    // The name is described before it is opened, so a pipe or device is turned away without being
    // opened.
    if (name.empty() || !os::describe(name, info) || !info.regular) return FileKind::neither;
    ReadHandle handle;
    if (!handle.open(name)) return FileKind::neither;
    const FileKind kind = file_kind(handle, engines);
    return handle.read_failed() ? FileKind::neither : kind;
}
