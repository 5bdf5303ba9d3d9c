/*
 * Lists a zip's members from the directory near its end, reading by position. zip_directory
 * searches backwards for the end record, goes on to the zip64 record where a field there is full,
 * then loads the directory whole and walks its entries. A failed check gives an empty list, not
 * the entries found so far. zip_member_starts reduces that list to sorted, distinct offsets.
 */
#include "archive/zip_directory.h"

#include <algorithm>
#include <string>

#include "archive/little_endian.h"
#include "archive/member_name.h"

namespace {

constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
// Sizes of the records' fixed parts, their four signature bytes included.
constexpr std::size_t kEndFixed = 22, kLocatorSize = 20, kZip64EndFixed = 56, kCentralFixed = 46;
constexpr std::size_t kLongestComment = 0xFFFF;
// Held whole while it is read: a directory larger is not.
constexpr std::uint64_t kLargestDirectory = 64 << 20;

// Asks again for the remainder when read_at gives less than wanted; an end or a failure before
// size bytes are there returns false, with into only partly filled.
bool read_whole(const ReadAt& read_at, std::string& into, std::int64_t offset, std::size_t size)
{
    into.assign(size, '\0');
    std::size_t held = 0;
    while (held < size) {
        const std::int64_t got = read_at(reinterpret_cast<unsigned char*>(&into[held]), size - held,
                                         offset + static_cast<std::int64_t>(held));
        if (got <= 0) return false;
        held += static_cast<std::size_t>(got);
    }
    return true;
}

const unsigned char* bytes(const std::string& text, std::size_t at = 0)
{
    return reinterpret_cast<const unsigned char*>(text.data()) + at;
}

}  // namespace

std::vector<std::int64_t> zip_member_starts(const ReadAt& read_at, std::int64_t size)
{
    std::vector<std::int64_t> starts;
    for (const ZipDirectoryEntry& entry : zip_directory(read_at, size)) starts.push_back(entry.start);
    std::sort(starts.begin(), starts.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

std::vector<ZipDirectoryEntry> zip_directory(const ReadAt& read_at, std::int64_t size)
{
    std::vector<ZipDirectoryEntry> starts;
    if (size < static_cast<std::int64_t>(kEndFixed)) return starts;
    // The end record is the last thing in the file, its comment after it.
    const std::size_t tail = static_cast<std::size_t>(std::min<std::int64_t>(size, kEndFixed + kLongestComment));
    std::string end;
    if (!read_whole(read_at, end, size - static_cast<std::int64_t>(tail), tail)) return starts;
    // Starts where an end record without a comment would stand and moves towards the front.
    std::size_t at = tail - kEndFixed;
    for (;; --at) {
        // The signature may also turn up inside the comment, so the comment's length must reach
        // exactly to the file's end: with 5 bytes of comment the record starts 27 bytes before it.
        if (field32(bytes(end, at)) == kEndRecord && at + kEndFixed + field16(bytes(end, at + 20)) == tail) break;
        // at is unsigned, so 0 must be caught before the loop's --at would wrap it.
        if (at == 0) return starts;
    }
    const std::int64_t end_at = size - static_cast<std::int64_t>(tail - at);
    const unsigned char* record = bytes(end, at);
    if (field16(record + 4) != 0 || field16(record + 6) != 0) return starts;  // one disk of several
    std::uint64_t count = field16(record + 10), directory_size = field32(record + 12),
                  directory_at = field32(record + 16);
    // The directory has to end at or before the record that follows it: the end record here,
    // zip64's where there is one.
    std::int64_t directory_end = end_at;
    // A field filled with ones says that the real value is in the zip64 record, found through the
    // locator directly before the end record.
    if (count == 0xFFFF || directory_size == 0xFFFFFFFFu || directory_at == 0xFFFFFFFFu) {
        std::string locator, record64;
        if (end_at < static_cast<std::int64_t>(kLocatorSize) ||
            !read_whole(read_at, locator, end_at - static_cast<std::int64_t>(kLocatorSize), kLocatorSize) ||
            field32(bytes(locator)) != kZip64Locator)
            return starts;
        const std::uint64_t record_at = field64(bytes(locator, 8));
        if (record_at + kZip64EndFixed > static_cast<std::uint64_t>(end_at) ||
            !read_whole(read_at, record64, static_cast<std::int64_t>(record_at), kZip64EndFixed) ||
            field32(bytes(record64)) != kZip64EndRecord)
            return starts;
        count = field64(bytes(record64, 32));
        directory_size = field64(bytes(record64, 40));
        directory_at = field64(bytes(record64, 48));
        directory_end = static_cast<std::int64_t>(record_at);
    }
    if (count < 1 || count > kMostStarts || directory_size > kLargestDirectory ||
        directory_at + directory_size > static_cast<std::uint64_t>(directory_end))
        return starts;
    std::string directory;
    if (!read_whole(read_at, directory, static_cast<std::int64_t>(directory_at), static_cast<std::size_t>(directory_size)))
        return starts;
    std::size_t k = 0;
    for (std::uint64_t member = 0; member < count; ++member) {
        // The length is tested first, so the signature is read only where a whole fixed part
        // remains.
        if (k + kCentralFixed > directory.size() || field32(bytes(directory, k)) != kCentralHeader) return {};
        const unsigned char* entry = bytes(directory, k);
        const std::size_t name = field16(entry + 28), extra = field16(entry + 30), comment = field16(entry + 32);
        if (k + kCentralFixed + name + extra + comment > directory.size()) return {};
        std::uint64_t start = field32(entry + 42), inflated = field32(entry + 24);
        const bool long_size = inflated == 0xFFFFFFFFu;
        if (start == 0xFFFFFFFFu || long_size) {
            // zip64's extra field: the sizes, where they are 0xFFFFFFFF,
            // then the start.
            const std::size_t skip = (long_size ? 8 : 0) + (field32(entry + 20) == 0xFFFFFFFFu ? 8 : 0);
            const unsigned char* p = entry + kCentralFixed + name;
            bool found = false;
            for (std::size_t e = 0; e + 4 <= extra && !found;) {
                const std::size_t id = field16(p + e), length = field16(p + e + 2);
                if (e + 4 + length > extra) break;
                if (id == 0x0001) {
                    if (long_size && length >= 8) inflated = field64(p + e + 4);
                    // skip passes the sizes that stand before the start: 16 bytes when both are
                    // full in the entry, 8 for one, 0 for none.
                    if (start == 0xFFFFFFFFu && skip + 8 <= length) start = field64(p + e + 4 + skip);
                    found = true;
                }
                e += 4 + length;
            }
            // A start still at 0xFFFFFFFF was not given by the extra field, and the entry cannot
            // be placed.
            if (!found || start == 0xFFFFFFFFu) return {};
        }
        // Members lie before the directory, so a start at or past it rules out the whole list.
        if (start >= directory_at) return {};
        const std::string stored = directory.substr(k + kCentralFixed, name);
        // Flag bit 11 says that the name is UTF-8; without it the name is read as code page 437.
        starts.push_back({field16(entry + 8) & (1u << 11) ? utf8_from_unknown(stored) : utf8_from_cp437(stored),
                          static_cast<std::int64_t>(inflated), static_cast<std::int64_t>(start)});
        k += kCentralFixed + name + extra + comment;
    }
    return starts;
}
