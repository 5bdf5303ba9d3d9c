#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What one level of an archive (a zip, a tar, a gzip file) says of each of
// its members, read front to back: each member's header, then its data in
// pieces, then the next. A member's data not asked for is passed over.

enum class MemberKind { file, folder, link, device };

struct MemberHeader {
    std::string name;  // UTF-8, as stored (after code page 437 or Latin-1)
    MemberKind kind = MemberKind::file;
    std::int64_t size = -1;  // its header's claim, -1 where it makes none
    // Why its data cannot be read, where it cannot: the method's name
    // ("bzip2", "LZMA", "zstd", "xz", ...) or "encrypted".
    std::string unread_method;
    bool encrypted = false;
};

// How a member's data ended.
enum class DataEnd {
    whole,
    crc_mismatch,   // the CRC of what came is not its header's
    size_mismatch,  // more or fewer bytes than its header claims
    damaged,        // its compressed data cannot be inflated
    cut,            // the archive ends inside it
};

// How the archive ended: at its own end, or at a cut or a fault, which
// ends its reading; position is then where in the archive's bytes.
struct ArchiveEnd {
    enum class Kind { whole, cut, damaged, read_failed };
    Kind kind = Kind::whole;
    std::int64_t position = 0;
    std::string what;  // for damaged: what was found there
};

class MemberReader {
public:
    virtual ~MemberReader() = default;
    // The next member's header; false at the archive's end, which end()
    // then tells.
    virtual bool next(MemberHeader& header) = 0;
    // The member's next data bytes, valid until the next call; count 0 once
    // they have ended, which data_end() then tells.
    virtual const unsigned char* data(std::size_t& count) = 0;
    virtual DataEnd data_end() const = 0;
    virtual ArchiveEnd end() const = 0;
};
