/*
 * Turns archives nested in one another into one flat run of entries by keeping a stack of open
 * readers. next() asks the innermost reader for a member, reads its first bytes and either hands
 * the member out or opens it as a further level, fed by the reader around it. When a reader runs
 * out, pop() takes its level off and queues what went wrong as fault entries, which next() gives
 * out before it reads on. The levels share a single forward stream, so data() belongs to the
 * latest entry and is gone once next() is called again.
 */
#include "archive/archive_walk.h"

#include <cstring>

#include "archive/byte_stream.h"
#include "archive/gzip_reader.h"
#include "archive/member_name.h"
#include "archive/tar_reader.h"
#include "archive/zip_reader.h"

namespace {

std::string last_part(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// end must be given in lower case, as only the letters of text are folded: "A.TGZ" ends with
// ".tgz".
bool ends_with(const std::string& text, const std::string& end)
{
    if (text.size() < end.size()) return false;
    for (std::size_t k = 0; k < end.size(); ++k) {
        char c = text[text.size() - end.size() + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[k]) return false;
    }
    return true;
}

// A member's data as a stream for the archive read inside it: its first
// bytes, held already, then the rest.
class MemberStream : public ByteStream {
public:
    MemberStream(MemberReader& outer, std::vector<unsigned char> first) : outer_(outer), first_(std::move(first)) {}
    const unsigned char* next(std::size_t& count) override
    {
        if (!first_given_) {
            first_given_ = true;
            count = first_.size();
            // An empty first block must not be handed out, since a count of 0 would tell the inner
            // reader that its stream has ended.
            if (count > 0) return first_.data();
        }
        return outer_.data(count);
    }

private:
    MemberReader& outer_;
    std::vector<unsigned char> first_;
    bool first_given_ = false;
};

}  // namespace

std::string gzip_content_name(const std::string& file_name)
{
    const std::string name = last_part(file_name);
    if (ends_with(name, ".tgz")) return name.substr(0, name.size() - 4) + ".tar";
    if (ends_with(name, ".gz")) return name.substr(0, name.size() - 3);
    if (ends_with(name, ".z")) return name.substr(0, name.size() - 2);
    return name;
}

ArchiveKind archive_kind(const unsigned char* bytes, std::size_t size)
{
    // The marker 7, 8 counts only with a local header right behind it, so it needs eight bytes
    // where the other two need four.
    if (size >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
        ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6) ||
         (bytes[2] == 7 && bytes[3] == 8 && size >= 8 && bytes[4] == 'P' && bytes[5] == 'K' && bytes[6] == 3 &&
          bytes[7] == 4)))
        return ArchiveKind::zip;
    if (size >= 10 && bytes[0] == 0x1f && bytes[1] == 0x8b && bytes[2] == 8 && (bytes[3] & 0xE0) == 0)
        return ArchiveKind::gzip;
    if (size >= kKindBytes && is_tar_header(bytes)) return ArchiveKind::tar;
    return ArchiveKind::none;
}

const char* archive_kind_name(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::zip: return "zip";
    case ArchiveKind::tar: return "tar";
    case ArchiveKind::gzip: return "gzip";
    case ArchiveKind::none: break;
    }
    return "none";
}

struct ArchiveWalk::Level {
    // Declared before reader so that it is destroyed after it: a gzip reader, for one, keeps a
    // reference to its stream.
    std::unique_ptr<ByteStream> owned;  // a member's data, for an archive inside one
    std::unique_ptr<MemberReader> reader;
    ArchiveKind kind = ArchiveKind::none;
    std::string base;  // its own path, "" for the file
    bool escapes = false;
};

ArchiveWalk::ArchiveWalk(ByteStream& stream, ArchiveKind kind, const std::string& name)
{
    push(stream, kind, "", false, gzip_content_name(name));
}

// Defined here, where Level is complete, as deleting through the unique_ptrs in levels_ requires.
ArchiveWalk::~ArchiveWalk() = default;

void ArchiveWalk::push(ByteStream& stream, ArchiveKind kind, const std::string& base, bool escapes,
                       const std::string& gzip_name)
{
    std::unique_ptr<Level> level(new Level);
    level->kind = kind;
    level->base = base;
    level->escapes = escapes;
    switch (kind) {
    case ArchiveKind::zip: level->reader = read_zip(stream); break;
    case ArchiveKind::tar: level->reader = read_tar(stream); break;
    // Whatever is neither zip nor tar is read as gzip, so callers must not pass none.
    default: level->reader = read_gzip(stream, gzip_name); break;
    }
    levels_.push_back(std::move(level));
}

// The innermost archive has ended: its end named where it was cut or
// damaged, and, for one read inside a member, the rest of that member's data
// read and its own end named where it is not whole.
void ArchiveWalk::pop()
{
    const int depth = static_cast<int>(levels_.size());
    std::unique_ptr<Level> level = std::move(levels_.back());
    levels_.pop_back();
    ArchiveEntry fault;
    fault.depth = depth;
    fault.type = ArchiveEntry::Type::fault;
    fault.path = level->base;
    fault.escapes = level->escapes;
    fault.end = level->reader->end();
    if (fault.end.kind != ArchiveEnd::Kind::whole) pending_.push_back(fault);
    if (levels_.empty()) return;
    MemberReader& outer = *levels_.back()->reader;
    std::size_t count = 0;
    // The inner archive may end before the member that holds it does, and data_end() tells how
    // that data ended only once it has been read out.
    do outer.data(count);
    while (count > 0);
    // A cut shows as the outer archive's own end.
    const DataEnd data = outer.data_end();
    if (data == DataEnd::whole || data == DataEnd::cut) return;
    fault.end = ArchiveEnd{};
    fault.data_end = data;
    // With three levels open, the inner archive's own fault has depth 3 and comes first; this one,
    // about the member that held it, has depth 2.
    fault.depth = depth - 1;
    pending_.push_back(fault);
}

bool ArchiveWalk::next(ArchiveEntry& entry)
{
    in_member_ = false;
    for (;;) {
        if (!pending_.empty()) {
            entry = pending_.front();
            pending_.erase(pending_.begin());
            return true;
        }
        if (levels_.empty()) return false;
        Level& level = *levels_.back();
        MemberHeader header;
        // False covers both a finished and a broken archive. pop() tells them apart, and the loop
        // then gives out the faults or goes on in the level around it.
        if (!level.reader->next(header)) {
            pop();
            continue;
        }
        entry = ArchiveEntry{};
        // For "a.tar.gz" the gzip level and the tar in it both have base "", so a tar member
        // "b.zip" keeps that path, and a file "c.txt" in it becomes "b.zip/c.txt" at depth 3.
        if (level.kind == ArchiveKind::gzip) entry.path = level.base.empty() ? header.name : level.base;
        else entry.path = level.base.empty() ? header.name : level.base + "/" + header.name;
        entry.escapes = level.escapes || name_escapes(header.name);
        entry.kind = header.kind;
        entry.size = header.size;
        entry.depth = static_cast<int>(levels_.size());
        if (header.kind != MemberKind::file) {
            entry.type = ArchiveEntry::Type::skipped;
            return true;
        }
        if (!header.unread_method.empty()) {
            entry.type = ArchiveEntry::Type::unread;
            entry.method = header.unread_method;
            return true;
        }
        first_.clear();
        // Pieces may be short, so they are gathered until there is enough to tell the kind or the
        // data ends. Each goes in whole, since it cannot be read again: two pieces of 300 bytes
        // leave 600 here.
        while (first_.size() < kKindBytes) {
            std::size_t count = 0;
            const unsigned char* piece = level.reader->data(count);
            if (count == 0) break;
            first_.insert(first_.end(), piece, piece + count);
        }
        // With four levels open nothing more is unpacked, and an archive found there comes out as
        // a plain member.
        const ArchiveKind kind = levels_.size() < static_cast<std::size_t>(kDeepest)
                                     ? archive_kind(first_.data(), first_.size())
                                     : ArchiveKind::none;
        if (kind != ArchiveKind::none) {
            // A gzip file's content stands in its place.
            const std::string base = level.kind == ArchiveKind::gzip ? level.base : entry.path;
            std::unique_ptr<ByteStream> stream(new MemberStream(*level.reader, std::move(first_)));
            first_.clear();
            ByteStream& inner = *stream;
            push(inner, kind, base, entry.escapes, gzip_content_name(entry.path));
            // The new level must own the stream its reader draws from. Only the pointer moves, so
            // the reference given to push() stays good.
            levels_.back()->owned = std::move(stream);
            continue;
        }
        in_member_ = true;
        first_given_ = false;
        return true;
    }
}

const unsigned char* ArchiveWalk::data(std::size_t& count)
{
    count = 0;
    if (!in_member_) return nullptr;
    if (!first_given_) {
        first_given_ = true;
        count = first_.size();
        if (count > 0) return first_.data();
    }
    return levels_.back()->reader->data(count);
}

DataEnd ArchiveWalk::data_end() const
{
    return in_member_ ? levels_.back()->reader->data_end() : DataEnd::whole;
}
