#pragma once

// A consumer that checks a stream of output as it goes past, keeping only
// what the checks need: its size, a hash, its line count, its first bytes
// (the header block) and its last bytes (the message, the last section
// break). Past the bound it stops the fuzzer at once.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "writer/output_sink.h"

[[noreturn]] inline void invariant_broken(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// FNV-1a, continued from hash over more bytes.
inline std::uint64_t fnv(std::uint64_t hash, const char* data, std::size_t size)
{
    for (std::size_t k = 0; k < size; ++k) hash = (hash ^ static_cast<unsigned char>(data[k])) * 0x100000001b3ULL;
    return hash;
}
constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ULL;

class StreamCheck : public BlockConsumer {
public:
    static constexpr std::size_t kKept = 512;

    // Without hashing, for a stream that is held against no other.
    explicit StreamCheck(std::size_t bound, bool hashing = true) : bound_(bound), hashing_(hashing) {}

    bool consume(const char* data, std::size_t size) override
    {
        bytes += size;
        if (bytes > bound_) invariant_broken("output beyond the bound", std::to_string(bytes));
        if (hashing_) hash = fnv(hash, data, size);
        const char* end = data + size;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) ++lines;
        if (head.size() < kKept) head.append(data, std::min(size, kKept - head.size()));
        tail.append(size > kKept ? data + size - kKept : data, std::min(size, kKept));
        if (tail.size() > kKept) tail.erase(0, tail.size() - kKept);
        return true;
    }

    // The last line, with its newline; empty when the stream does not end
    // with one or the line is longer than what is kept.
    std::string last_line() const
    {
        if (tail.empty() || tail.back() != '\n') return "";
        const std::size_t start = tail.rfind('\n', tail.size() - 2);
        if (start == std::string::npos) return tail.size() == bytes ? tail : "";
        return tail.substr(start + 1);
    }

    std::size_t bytes = 0;
    std::uint64_t hash = kFnvStart;
    std::size_t lines = 0;
    std::string head;
    std::string tail;

private:
    std::size_t bound_;
    bool hashing_;
};
