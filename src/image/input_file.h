#pragma once

#include <cstdint>
#include <string>

#include "platform/os.h"

// An input file, opened once. Every read of it and every question about it
// (what it is, how large, which file) goes through the one descriptor that
// opening it gave, never through its name again: a name replaced, moved or
// pointed elsewhere during the run changes nothing that the run reads.
//
// A pipe, a socket or a terminal, whose bytes come once and in order and
// cannot be read at a position, is read whole into a temporary file first
// (as large as the free space lets it be; removed however the run ends),
// and is then read as that file: `cat a.gam | gameconv /dev/stdin a.txt`.
// Bytes read at a position that are no file of their own: a member of an
// archive, inflated as it is read (and again from its start for a position
// behind what it holds).
class PositionedBytes {
public:
    virtual ~PositionedBytes() = default;
    // As os::read_at: the count read, 0 at or beyond the end, -1 when the
    // read failed (errno says why).
    virtual std::int64_t read_at(unsigned char* buffer, std::size_t size, std::int64_t offset) = 0;
};

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when it could not be opened, or (a stream) not read whole into
    // the temporary file; error() says why, and opened() which it was.
    bool open(const std::string& name);
    // Takes a temporary file, written already (a member of an archive
    // inflated into it), as the input, as a stream read whole is taken.
    bool hold(os::File temporary);
    // Takes bytes read at a position, of the size given, as the input: the
    // scan reads them as a file's, in order, on one thread.
    void stream(PositionedBytes& bytes, std::int64_t size);
    void close();

    // Reads at a position, from the file or from the bytes streamed.
    std::int64_t read_at(unsigned char* buffer, std::size_t size, std::int64_t offset) const
    {
        return bytes_ ? bytes_->read_at(buffer, size, offset) : os::read_at(file_, buffer, size, offset);
    }
    bool streamed() const { return bytes_ != nullptr; }

    bool opened() const { return file_ != os::kNoFile || failure_ != Failure::opening; }
    // Opened, but the temporary file could not be made or written (the
    // disk full, say), rather than the stream not read.
    bool holding_failed() const { return failure_ == Failure::holding; }
    int error() const { return error_; }

    os::File file() const { return file_; }
    // A file with a size: a regular file, or a stream read whole.
    bool regular() const { return info_.regular; }
    std::int64_t size() const { return info_.size; }
    // Which file it is, as the system names it: for a stream the stream's.
    const os::FileIdentity& identity() const { return identity_; }
    // Whether it was a stream, read whole into a temporary file.
    bool held() const { return held_; }

private:
    enum class Failure { none, opening, reading, holding };
    bool hold_whole();
    bool fail(Failure failure);

    os::File file_ = os::kNoFile;
    PositionedBytes* bytes_ = nullptr;
    os::FileInfo info_;
    os::FileIdentity identity_;
    bool held_ = false;
    Failure failure_ = Failure::none;
    int error_ = 0;
};
