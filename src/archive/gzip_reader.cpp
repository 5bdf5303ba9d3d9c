/*
 * Presents a gzip file as an archive with a single member, whose data is that of all the gzip
 * members that follow one another in it, joined. next() reads the first header and starts the
 * pump; data() hands on inflated pieces and, when the pump stops, has end_member() check the
 * trailer and start the next gzip member if there is one. Two flags close the data: done_ where no
 * further member is to be read, ended_ once stop() has recorded how and where the archive ended.
 */
#include "archive/gzip_reader.h"

#include "archive/byte_stream.h"
#include "archive/data_pump.h"
#include "archive/little_endian.h"
#include "archive/member_name.h"

namespace {

constexpr unsigned kHeaderCrc = 2, kExtra = 4, kName = 8, kComment = 16;
// A stored name or comment longer than this is passed over, not kept.
constexpr std::size_t kLongestName = 4096;

class GzipReader : public MemberReader {
public:
    GzipReader(ByteStream& stream, const std::string& fallback) : cursor_(stream), pump_(cursor_), fallback_(fallback)
    {
    }

    bool next(MemberHeader& header) override
    {
        // A second call never yields a member. It reads out the data the caller left, so that the
        // trailers are checked before the end is told.
        if (given_) {
            if (!ended_) {
                pump_drain();
                stop(ended_ ? end_.kind : ArchiveEnd::Kind::whole);
            }
            return false;
        }
        given_ = true;
        std::string name;
        if (!read_header(&name)) return false;
        header = MemberHeader{};
        header.name = name.empty() ? fallback_ : utf8_from_unknown(name);
        data_end_ = DataEnd::whole;
        pump_.start_deflated(-1);
        return true;
    }

    const unsigned char* data(std::size_t& count) override
    {
        count = 0;
        // A gzip member that ends without giving a piece must not end the data, so the loop goes
        // on into the next one until a piece comes or none follows.
        while (!done_ && !ended_) {
            const unsigned char* piece = pump_.next(count);
            if (count > 0) return piece;
            if (!end_member()) break;
        }
        return nullptr;
    }

    DataEnd data_end() const override { return data_end_; }
    ArchiveEnd end() const override { return end_; }

private:
    void pump_drain()
    {
        std::size_t count = 0;
        do data(count);
        while (count > 0);
    }

    bool stop(ArchiveEnd::Kind kind, std::int64_t at = -1, const std::string& what = "")
    {
        ended_ = true;
        // A stream whose read failed looks just like one that ended, so the failure takes the
        // place of whatever kind the caller concluded.
        end_.kind = cursor_.failed() ? ArchiveEnd::Kind::read_failed : kind;
        end_.position = at >= 0 ? at : cursor_.position();
        end_.what = what;
        return false;
    }

    // A gzip member's header; name, where wanted, gets the name it stores.
    // taken: its first bytes that the check for a next member took already
    // (the magic's first byte, at most).
    bool read_header(std::string* name, std::size_t taken = 0)
    {
        const std::int64_t at = cursor_.position() - static_cast<std::int64_t>(taken);
        // The magic's first byte is preset for the case where it was taken already: with taken 1,
        // nine bytes are read in behind it, and at is set one back to point to the header's true
        // start.
        unsigned char fixed[10] = {0x1f};
        if (!cursor_.read(fixed + taken, sizeof fixed - taken)) return stop(ArchiveEnd::Kind::cut);
        if (fixed[0] != 0x1f || fixed[1] != 0x8b) return stop(ArchiveEnd::Kind::damaged, at, "no gzip header");
        if (fixed[2] != 8) return stop(ArchiveEnd::Kind::damaged, at, "a gzip member of a method other than deflate");
        const unsigned flags = fixed[3];
        if (flags & 0xE0) return stop(ArchiveEnd::Kind::damaged, at, "a gzip header of unknown flags");
        // The optional fields stand in a fixed order, extra, name, comment, header CRC, and each
        // must be passed to reach the deflated data.
        if (flags & kExtra) {
            unsigned char length[2];
            if (!cursor_.read(length, 2)) return stop(ArchiveEnd::Kind::cut);
            if (cursor_.skip(field16(length)) != field16(length)) return stop(ArchiveEnd::Kind::cut);
        }
        if (flags & kName && !read_string(name)) return stop(ArchiveEnd::Kind::cut);
        if (flags & kComment && !read_string(nullptr)) return stop(ArchiveEnd::Kind::cut);
        if (flags & kHeaderCrc && cursor_.skip(2) != 2) return stop(ArchiveEnd::Kind::cut);
        return true;
    }

    bool read_string(std::string* into)
    {
        for (;;) {
            unsigned char c;
            if (!cursor_.read(&c, 1)) return false;
            if (c == 0) return true;
            // Past the limit the bytes are still read, up to the closing zero, or the next field
            // would start in the middle of the name.
            if (into && into->size() < kLongestName) *into += static_cast<char>(c);
        }
    }

    // The member's deflated data has ended: its trailer checked, and the
    // next member started where one follows. False once no more data comes.
    bool end_member()
    {
        switch (pump_.end()) {
        case DataPump::End::cut:
            data_end_ = DataEnd::cut;
            return stop(ArchiveEnd::Kind::cut);
        case DataPump::End::damaged:
            data_end_ = DataEnd::damaged;
            done_ = true;
            return stop(ArchiveEnd::Kind::damaged, cursor_.position(), "deflated data that cannot be inflated");
        default: break;
        }
        unsigned char trailer[8];
        if (!cursor_.read(trailer, sizeof trailer)) {
            data_end_ = DataEnd::cut;
            return stop(ArchiveEnd::Kind::cut);
        }
        // A mismatch does not stop the reading, and a later good member does not clear it. The
        // stored size is the length modulo 2^32: 5368709120 bytes are stored as 1073741824.
        if (field32(trailer) != pump_.crc()) data_end_ = DataEnd::crc_mismatch;
        else if (field32(trailer + 4) != (static_cast<std::uint64_t>(pump_.made()) & 0xFFFFFFFFu) &&
                 data_end_ == DataEnd::whole)
            data_end_ = DataEnd::size_mismatch;
        // Another member, or the end; bytes after the last member that
        // begin no member are left, as gzip -d leaves them.
        std::size_t held = 0;
        const unsigned char* after = cursor_.peek(held);
        unsigned char magic[2] = {0, 0};
        if (held >= 2) {
            magic[0] = after[0];
            magic[1] = after[1];
        } else if (held == 1) {
            // The magic is split across two blocks. The first byte is copied before the cursor
            // moves, as fetching the next block may make the old one invalid.
            magic[0] = after[0];
            cursor_.advance(1);
            std::size_t more = 0;
            const unsigned char* next = cursor_.peek(more);
            if (more > 0) magic[1] = next[0];
            if (magic[0] != 0x1f || magic[1] != 0x8b) {
                done_ = true;
                return false;
            }
            // Its first byte is taken already.
            if (!read_header(nullptr, 1)) return false;
            pump_.start_deflated(-1);
            return true;
        }
        if (magic[0] != 0x1f || magic[1] != 0x8b) {
            done_ = true;
            return false;
        }
        if (!read_header(nullptr)) return false;
        // Restarting sets the pump's CRC and count back to 0, so each trailer is held against its
        // own member alone. The limit is -1 because a gzip header gives no compressed size.
        pump_.start_deflated(-1);
        return true;
    }

    // Must stay ahead of pump_, which holds a reference to it, so that it is built first and
    // destroyed last.
    StreamCursor cursor_;
    DataPump pump_;
    std::string fallback_;
    bool given_ = false, done_ = false, ended_ = false;
    DataEnd data_end_ = DataEnd::whole;
    ArchiveEnd end_;
};

}  // namespace

std::unique_ptr<MemberReader> read_gzip(ByteStream& stream, const std::string& fallback)
{
    return std::unique_ptr<MemberReader>(new GzipReader(stream, fallback));
}
