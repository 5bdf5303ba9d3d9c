#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_walk.h"
#include "archive/byte_stream.h"

class InputFile;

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
