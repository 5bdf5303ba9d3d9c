#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/member_reader.h"

class ByteStream;

enum class ArchiveKind { none, zip, tar, gzip };

// The bytes an archive's kind is told by: a tar's first header.
constexpr std::size_t kKindBytes = 512;
// What the first bytes of a file are (size of them, kKindBytes where the
// file has that many): a zip by its first local header (or the end record
// of an empty one), a gzip file by its magic and method, a tar by its
// first header.
ArchiveKind archive_kind(const unsigned char* bytes, std::size_t size);
const char* archive_kind_name(ArchiveKind kind);

// The archives read inside one another, four deep at most (the file
// itself the first): a member that is a zip, a tar or a gzip file is read
// as one, and what comes out are the members that are none (or lie
// deeper), each with its path from the outermost archive.
constexpr int kDeepest = 4;

struct ArchiveEntry {
    enum class Type {
        member,  // a member, its data to read
        skipped, // a folder, a link or a device
        unread,  // encrypted, or compressed by a method not read
        // An archive (the file, or a member read as one) ended by a cut or
        // damage (end), or a member read as an archive whose own data did
        // not end whole (data_end).
        fault,
    };
    Type type = Type::member;
    // Its path inside the file: the names of the archives it lies in and its
    // own, joined by '/'. A gzip file names no member of its own: its data
    // stands where it stands, with the name it stores, or the file's less
    // ".gz", where it is the file itself.
    std::string path;
    MemberKind kind = MemberKind::file;
    std::int64_t size = -1;  // its header's claim
    std::string method;      // unread: the method, or "encrypted"
    // The name, or one of the names it lies in, is absolute or climbs.
    bool escapes = false;
    // fault: what ended the archive at path ("" for the file itself), and
    // where in that archive's bytes; or how its data ended.
    ArchiveEnd end;
    DataEnd data_end = DataEnd::whole;
    // How deep the archive it lies in is (a fault: the archive it names):
    // 1 for the file itself, 2 for an archive inside it (a .tar.gz's tar).
    int depth = 1;
};

class ArchiveWalk {
public:
    // stream: the file's bytes, of the kind given; name: the file's name,
    // for a gzip file that stores none.
    ArchiveWalk(ByteStream& stream, ArchiveKind kind, const std::string& name);
    ~ArchiveWalk();
    ArchiveWalk(const ArchiveWalk&) = delete;
    ArchiveWalk& operator=(const ArchiveWalk&) = delete;

    // The next entry; false once the file has been read to its end.
    bool next(ArchiveEntry& entry);
    // A member's data, front to back; count 0 at its end, which data_end()
    // then tells.
    const unsigned char* data(std::size_t& count);
    DataEnd data_end() const;

private:
    struct Level;
    void push(ByteStream& stream, ArchiveKind kind, const std::string& base, bool escapes,
              const std::string& gzip_name);
    void pop();

    std::vector<std::unique_ptr<Level>> levels_;
    // The member's first bytes, read to tell whether it is an archive,
    // handed out before the rest of its data.
    std::vector<unsigned char> first_;
    bool first_given_ = true;
    std::vector<ArchiveEntry> pending_;
    bool in_member_ = false;
};

// How a gzip file's content is named where it stores no name: its own name
// less ".gz" (".tgz" becoming ".tar").
std::string gzip_content_name(const std::string& file_name);
