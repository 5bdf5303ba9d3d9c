/*
 * Feeds an archive to ArchiveWalk in blocks and gives out a member's data in one of two ways: at
 * positions, through a 4 MiB ring, or inflated into a temporary file. In the first, pull moves
 * data from the walk into the ring and read_at copies out of it; a read behind the ring makes
 * reopen walk the archive again with a stream and walk of its own. Until then the caller's walk is
 * borrowed, so it must stay at the member while its bytes are read. The rest puts refusals and
 * faults into words.
 */
#include "gamemap/archive_members.h"

#include <algorithm>
#include <cerrno>

#include "gamemap/file_probe.h"
#include "gamemap/offsets.h"
#include "image/input_file.h"
#include "platform/os.h"

namespace {
constexpr std::size_t kBlock = 256 * 1024;
}

InputStream::InputStream(const InputFile& input) : input_(input), block_(new unsigned char[kBlock]) {}

// A count of 0 means the end or a failure, which failed() tells apart. The block is reused, so a
// piece holds only until the next call. A failure sticks: later calls return without reading.
const unsigned char* InputStream::next(std::size_t& count)
{
    count = 0;
    if (error_ != 0) return block_.get();
    const std::int64_t got = os::read_at(input_.file(), block_.get(), kBlock, at_);
    if (got < 0) {
        // EIO stands in where errno is 0, since an error_ of 0 would pass for the end of the file.
        error_ = errno != 0 ? errno : EIO;
        return block_.get();
    }
    count = static_cast<std::size_t>(got);
    at_ += got;
    return block_.get();
}

MemberBytes::MemberBytes(ArchiveWalk& walk, InputStream& stream, const InputFile& archive, ArchiveKind kind,
                         const std::string& name, std::int64_t index)
    : walk_(&walk), stream_(&stream), archive_(archive), kind_(kind), name_(name), index_(index),
      ring_(new unsigned char[kWindow])
{
}

bool MemberBytes::reopen()
{
    // The old walk goes before the old stream because it was built on that stream.
    own_walk_.reset();
    own_stream_.reset(new InputStream(archive_));
    own_walk_.reset(new ArchiveWalk(*own_stream_, kind_, name_));
    walk_ = own_walk_.get();
    stream_ = own_stream_.get();
    start_ = end_ = 0;
    ended_ = false;
    ArchiveEntry entry;
    // The walk only goes forward, so the entries before the member are passed again: index 2 takes
    // three calls of next.
    for (std::int64_t k = 0; k <= index_; ++k)
        if (!walk_->next(entry)) return false;
    return entry.type == ArchiveEntry::Type::member;
}

bool MemberBytes::pull()
{
    if (ended_) return false;
    std::size_t count = 0;
    const unsigned char* piece = walk_->data(count);
    if (count == 0) {
        ended_ = true;
        // How the data ended is asked only once the walk gives no more of it, so data_end_ means
        // something only while ended_ is true.
        data_end_ = walk_->data_end();
        return false;
    }
    // Pieces are far smaller than the ring; a larger one keeps its end.
    if (static_cast<std::int64_t>(count) > kWindow) {
        piece += count - static_cast<std::size_t>(kWindow);
        // The bytes passed over still count in end_, so that positions in the ring stay positions
        // in the member.
        end_ += static_cast<std::int64_t>(count) - kWindow;
        count = static_cast<std::size_t>(kWindow);
    }
    // Byte p of the member lies at p % kWindow, so a piece may wrap and is copied in two parts.
    // Once end_ is 5 MiB, start_ is 1 MiB and the first MiB has been overwritten.
    const std::size_t at = static_cast<std::size_t>(end_ % kWindow);
    const std::size_t first = std::min(count, static_cast<std::size_t>(kWindow) - at);
    std::copy(piece, piece + first, ring_.get() + at);
    std::copy(piece + first, piece + count, ring_.get());
    end_ += static_cast<std::int64_t>(count);
    start_ = std::max(start_, end_ - kWindow);
    return true;
}

std::int64_t MemberBytes::read_at(unsigned char* buffer, std::size_t size, std::int64_t offset)
{
    // Behind what the ring holds: from the member's start again.
    if (offset < start_ && !reopen()) return 0;
    // The reads are far smaller than the ring, so that the bytes asked for
    // stay in it.
    while (end_ < offset + static_cast<std::int64_t>(size) && pull()) {
    }
    // Bytes already in the ring are given out before a failure is reported; -1 comes only when
    // nothing is held at offset.
    if (offset >= end_) {
        if (stream_->failed()) {
            errno = stream_->error();
            return -1;
        }
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), end_ - offset));
    const std::size_t at = static_cast<std::size_t>(offset % kWindow);
    // With 16 bytes asked for at 4194300, 4 come from the ring's end and 12 from its beginning.
    const std::size_t first = std::min(count, static_cast<std::size_t>(kWindow) - at);
    std::copy(ring_.get() + at, ring_.get() + at + first, buffer);
    std::copy(ring_.get(), ring_.get() + (count - first), buffer + first);
    return static_cast<std::int64_t>(count);
}

std::int64_t MemberBytes::count()
{
    // This leaves the ring at the member's end, so a later read at 0 of a member over 4 MiB
    // inflates it a second time.
    while (pull()) {
    }
    return end_;
}

ArchiveKind input_archive_kind(const InputFile& input)
{
    unsigned char first[kKindBytes];
    std::size_t held = 0;
    // A read may give fewer bytes than asked for, so it is repeated until the buffer is full, the
    // file ends or a read fails; archive_kind judges what was held.
    while (held < sizeof first) {
        const std::int64_t got = os::read_at(input.file(), first + held, sizeof first - held,
                                             static_cast<std::int64_t>(held));
        if (got <= 0) break;
        held += static_cast<std::size_t>(got);
    }
    return archive_kind(first, held);
}

std::string hold_member(ArchiveWalk& walk, const ArchiveEntry& entry, InputFile& held)
{
    const std::int64_t free = os::temporary_free_space();
    // A negative free space sets no limit of its own, which leaves the fixed bound.
    const std::int64_t limit = free >= 0 ? std::min(free, kLargestHeldMember) : kLargestHeldMember;
    const std::string too_large = "it takes more than " + byte_count(limit) +
                                  " inflated, more than the free space of the temporary folder or " +
                                  byte_count(kLargestHeldMember) + "; not read";
    // A size known from the header is refused before a file is made. A negative one, where the
    // header gives none, passes here and is caught by the running total below.
    if (entry.size > limit) return too_large;
    const os::File file = os::create_temporary();
    if (file == os::kNoFile) return "cannot make a temporary file: " + error_text(errno);
    std::int64_t written = 0;
    std::size_t count = 0;
    for (const unsigned char* piece = walk.data(count); count > 0; piece = walk.data(count)) {
        written += static_cast<std::int64_t>(count);
        if (written > limit) {
            os::close(file);
            return too_large;
        }
        if (!os::write_bytes(file, piece, count)) {
            // Kept before the close, which may change errno.
            const int error = errno;
            os::close(file);
            return "cannot inflate it into a temporary file: " + error_text(error);
        }
    }
    if (!held.hold(file)) return "cannot inflate it into a temporary file: " + error_text(held.error());
    // Empty also for data that ended damaged or cut, as the loop stops at the first empty piece;
    // map_member asks walk.data_end() afterwards.
    return "";
}

std::string unread_words(const ArchiveEntry& entry)
{
    if (entry.method == "encrypted") return "it is encrypted; not read";
    return "it is compressed by " + entry.method + ", which gamemap does not read; not read";
}

std::string data_end_words(DataEnd end)
{
    switch (end) {
    case DataEnd::crc_mismatch: return "its CRC does not match";
    case DataEnd::size_mismatch: return "its size is not the size its header gives";
    case DataEnd::damaged: return "its compressed data is damaged";
    case DataEnd::cut: return "it is cut short";
    case DataEnd::whole: break;
    }
    return "";
}

std::string fault_words(const ArchiveEntry& entry)
{
    // A fault in the member's own data is named before one of the archive, which has a byte
    // position to give.
    if (entry.data_end != DataEnd::whole) return data_end_words(entry.data_end);
    switch (entry.end.kind) {
    case ArchiveEnd::Kind::cut: return "it is cut short at byte " + std::to_string(entry.end.position);
    case ArchiveEnd::Kind::damaged:
        return "it is damaged at byte " + std::to_string(entry.end.position) + ": " + entry.end.what;
    case ArchiveEnd::Kind::read_failed: return "it could not be read to its end";
    case ArchiveEnd::Kind::whole: break;
    }
    return "";
}
