#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_walk.h"
#include "archive/byte_stream.h"
#include "image/input_file.h"

// An archive's members as gamemap takes them: the file read front to back
// for the archive reader, each member that is read inflated into a file of
// no name, and the words of every refusal.

// An input's bytes from its start, a block at a time, through its
// descriptor.
class InputStream : public ByteStream {
public:
    explicit InputStream(const InputFile& input);
    const unsigned char* next(std::size_t& count) override;
    bool failed() const override { return error_ != 0; }
    int error() const { return error_; }

private:
    const InputFile& input_;
    std::unique_ptr<unsigned char[]> block_;
    std::int64_t at_ = 0;
    int error_ = 0;
};

// A member's data read at positions, for the scan, which reads it in order:
// inflated as the reads go on, the last kWindow bytes kept, and inflated
// again from its start (the archive read again to the member) for a read
// behind them. Nothing of it is held whole, in memory or on the disk.
class MemberBytes : public PositionedBytes {
public:
    // The member the walk stands at, the index-th entry (from 0) that the
    // walk over the archive input of that kind and name gave.
    MemberBytes(ArchiveWalk& walk, InputStream& stream, const InputFile& archive, ArchiveKind kind,
                const std::string& name, std::int64_t index);
    std::int64_t read_at(unsigned char* buffer, std::size_t size, std::int64_t offset) override;
    // Its size, read to its end (for a member whose header gives none).
    std::int64_t count();
    // Whether it has been read to its end, and how its data ended then.
    bool ended() const { return ended_; }
    DataEnd data_end() const { return data_end_; }
    // The archive could not be read; errno of the failure.
    int error() const { return stream_->error(); }

private:
    static constexpr std::int64_t kWindow = 4 << 20;
    bool pull();
    bool reopen();

    ArchiveWalk* walk_;
    InputStream* stream_;
    const InputFile& archive_;
    ArchiveKind kind_;
    std::string name_;
    std::int64_t index_;
    std::unique_ptr<InputStream> own_stream_;
    std::unique_ptr<ArchiveWalk> own_walk_;
    std::unique_ptr<unsigned char[]> ring_;
    std::int64_t start_ = 0, end_ = 0;  // the member's bytes the ring holds
    bool ended_ = false;
    DataEnd data_end_ = DataEnd::whole;
};

// What kind of archive an input is, by its first bytes: none for anything
// else, and for a file that cannot be read.
ArchiveKind input_archive_kind(const InputFile& input);

// The largest member inflated into a temporary file, whatever the free
// space: gamemap(1) states it.
constexpr std::int64_t kLargestHeldMember = std::int64_t(8) << 30;

// The member's data (the walk's current member) into a temporary file that
// held then stands for. Empty when it is held; else why not, in a sentence
// that follows the member's name: too large for the free space of TMPDIR
// or the bound, or a write that failed.
std::string hold_member(ArchiveWalk& walk, const ArchiveEntry& entry, InputFile& held);

// "it is encrypted; not read", "its CRC does not match", "it is cut short at
// byte N", ...: what follows a member's or an archive's name.
std::string unread_words(const ArchiveEntry& entry);
std::string fault_words(const ArchiveEntry& entry);
std::string data_end_words(DataEnd end);
