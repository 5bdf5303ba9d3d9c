// libFuzzer target: the fuzzer's bytes are an archive (its seeds are the
// corpus's images in zip, tar, gzip and .tar.gz files, and zips inside
// zips), read by the archive reader alone, and every reading is checked:
//   - the same bytes handed over in blocks of other sizes (one byte, a few,
//     a few thousand) read the same: every entry, its path, kind, method
//     and escaping, every member's data and how it ended, every fault and
//     where it lies;
//   - a fault of the file itself lies within its bytes.
// The members' data is read to 8 MiB in all, so that a small input that
// inflates to gigabytes costs no more than a large one.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_walk.h"
#include "archive/byte_stream.h"
#include "archive/crc32.h"

namespace {

constexpr std::int64_t kDataRead = 8 << 20;

struct Seen {
    std::string entry;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    int data_end = 0;
    bool operator==(const Seen& other) const
    {
        return entry == other.entry && crc == other.crc && size == other.size && data_end == other.data_end;
    }
};

std::vector<Seen> read_all(const std::uint8_t* data, std::size_t size, ArchiveKind kind, std::size_t slice)
{
    std::vector<Seen> seen;
    MemoryStream stream(data, size, slice);
    ArchiveWalk walk(stream, kind, "fuzz.tar.gz");
    ArchiveEntry entry;
    std::int64_t read = 0;
    while (walk.next(entry)) {
        Seen one;
        one.entry = std::to_string(static_cast<int>(entry.type)) + " " + entry.path + " " +
                    std::to_string(static_cast<int>(entry.kind)) + " " + entry.method + " " +
                    (entry.escapes ? "e" : "-") + " " + std::to_string(static_cast<int>(entry.end.kind)) + " " +
                    std::to_string(entry.end.position) + " " + entry.end.what + " " +
                    std::to_string(static_cast<int>(entry.data_end)) + " " + std::to_string(entry.depth);
        if (entry.type == ArchiveEntry::Type::fault && entry.depth == 1 &&
            (entry.end.position < 0 || entry.end.position > static_cast<std::int64_t>(size)))
            std::abort();
        if (entry.type == ArchiveEntry::Type::member && read < kDataRead) {
            std::size_t count = 0;
            for (const unsigned char* piece = walk.data(count); count > 0 && read < kDataRead;
                 piece = walk.data(count)) {
                // Cut at the bound itself, wherever the pieces end.
                if (static_cast<std::int64_t>(count) > kDataRead - read)
                    count = static_cast<std::size_t>(kDataRead - read);
                one.crc = crc32_update(one.crc, piece, count);
                one.size += static_cast<std::int64_t>(count);
                read += static_cast<std::int64_t>(count);
            }
            one.data_end = read < kDataRead ? static_cast<int>(walk.data_end()) + 1 : 0;
        }
        seen.push_back(one);
        if (read >= kDataRead) break;
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ArchiveKind kind = archive_kind(data, size < kKindBytes ? size : kKindBytes);
    if (kind == ArchiveKind::none) return 0;
    const std::vector<Seen> whole = read_all(data, size, kind, static_cast<std::size_t>(-1));
    for (const std::size_t slice : {std::size_t(1), std::size_t(3), std::size_t(61), std::size_t(4096)})
        if (!(read_all(data, size, kind, slice) == whole)) std::abort();
    return 0;
}
