#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where a zip's members start, as its central directory gives them, so
// that they can be read apart from one another. The archive's bytes are
// read at positions (read_at as os::read_at: the count read, 0 at the end,
// -1 when the read failed) within its size. Sorted, each start once; empty
// where the directory is not there whole, lies outside the file, or holds
// more than kMostStarts members: the members are then read front to back.
using ReadAt = std::function<std::int64_t(unsigned char* buffer, std::size_t size, std::int64_t offset)>;
constexpr std::size_t kMostStarts = 1 << 20;
std::vector<std::int64_t> zip_member_starts(const ReadAt& read_at, std::int64_t size);

// What the directory says of each member, in its order: its name (UTF-8,
// as the reader makes it), its size inflated, where its header starts.
struct ZipDirectoryEntry {
    std::string name;
    std::int64_t size = 0;
    std::int64_t start = 0;
};
// Empty where the directory is not there whole, as above.
std::vector<ZipDirectoryEntry> zip_directory(const ReadAt& read_at, std::int64_t size);
