/*
 * Reads a zip front to back by its local headers; the first record of the central directory ends
 * the reading. next() finishes the member before, parses a header and decides whether its data can
 * be read. data() starts the pump at its first call and passes on its pieces, and when they end
 * settle() reads the descriptor, if one follows, and compares CRC and sizes. The cursor is shared
 * with the pump, so each step has to leave it where the next record starts.
 */
#include "archive/zip_reader.h"

#include <string>

#include "archive/byte_stream.h"
#include "archive/data_pump.h"
#include "archive/little_endian.h"
#include "archive/member_name.h"

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kDescriptor = 0x08074b50;  // also a split archive's first four bytes
constexpr std::size_t kLocalFixed = 26;            // after the signature

constexpr std::uint32_t kEncrypted = 1u << 0;
constexpr std::uint32_t kDescriptorFollows = 1u << 3;
constexpr std::uint32_t kStrongEncryption = 1u << 6;
constexpr std::uint32_t kUtf8Names = 1u << 11;

// The methods that are named where they are not read.
std::string method_name(std::uint32_t method)
{
    switch (method) {
    case 1: return "Shrink";
    case 2: case 3: case 4: case 5: return "Reduce";
    case 6: return "Implode";
    case 9: return "Deflate64";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "zstd";
    case 95: return "xz";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    default: return "method " + std::to_string(method);
    }
}

class ZipReader : public MemberReader {
public:
    explicit ZipReader(ByteStream& stream) : cursor_(stream), pump_(cursor_) {}

    bool next(MemberHeader& header) override
    {
        if (ended_) return false;
        if (in_member_) finish_member();
        // Finishing the member before can itself end the archive, when its rest is cut or cannot
        // be passed over.
        if (ended_) return false;
        header = MemberHeader{};
        unsigned char fixed[kLocalFixed];
        std::uint32_t signature = 0;
        if (!read_signature(signature)) return false;
        // The marker counts only as the archive's first four bytes, which leave the position at 4;
        // the first header's signature then follows it.
        if (signature == kDescriptor && cursor_.position() == 4 && !read_signature(signature)) return false;
        // An archive without members has the end record at once, so that one also counts as a
        // whole end.
        if (signature == kCentralHeader || signature == kEndRecord || signature == kZip64EndRecord)
            return stop(ArchiveEnd::Kind::whole);
        if (signature != kLocalHeader) return stop(ArchiveEnd::Kind::damaged, cursor_.position() - 4, "no member header");
        const std::int64_t at = cursor_.position() - 4;
        if (!cursor_.read(fixed, kLocalFixed)) return stop(ArchiveEnd::Kind::cut);
        // Offsets here count from after the signature, 4 less than in the whole header: the flags
        // are at 2, not 6.
        flags_ = field16(fixed + 2);
        method_ = field16(fixed + 4);
        crc_ = field32(fixed + 10);
        compressed_ = field32(fixed + 14);
        size_ = field32(fixed + 18);
        std::string name(field16(fixed + 22), '\0');
        std::string extra(field16(fixed + 24), '\0');
        if (!cursor_.read(reinterpret_cast<unsigned char*>(&name[0]), name.size()) ||
            !cursor_.read(reinterpret_cast<unsigned char*>(&extra[0]), extra.size()))
            return stop(ArchiveEnd::Kind::cut);
        zip64_ = false;
        // Has to come before the sizes are judged below, as it puts the 64-bit sizes in place of
        // 0xFFFFFFFF.
        read_zip64(extra);
        header.name = flags_ & kUtf8Names ? utf8_from_unknown(name) : utf8_from_cp437(name);
        const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
        header.kind = folder ? MemberKind::folder : MemberKind::file;
        // A writer to a stream may know the member's size but not yet what it
        // compresses to: each size is known where the header gives it.
        compressed_known_ = !(flags_ & kDescriptorFollows) || compressed_ != 0;
        // Where a descriptor follows, a size of 0 means not yet known and is given as -1;
        // otherwise 0 is the real size of an empty member.
        header.size = !(flags_ & kDescriptorFollows) || size_ != 0 ? static_cast<std::int64_t>(size_) : -1;
        // Method 99 stands for AES encryption in the method field, so it counts as encrypted
        // whatever the flags say.
        header.encrypted = (flags_ & (kEncrypted | kStrongEncryption)) != 0 || method_ == 99;
        if (header.encrypted) header.unread_method = "encrypted";
        else if (method_ != 0 && method_ != 8) header.unread_method = method_name(method_);
        readable_ = header.unread_method.empty() && !folder;
        if (!readable_ && !compressed_known_ && method_ != 8)
            return stop(ArchiveEnd::Kind::damaged, at, "a member whose size is not stored before its data");
        // Stored data has no end mark of its own, as deflate has, so without a size there is no
        // telling where it stops.
        if (readable_ && method_ == 0 && !compressed_known_)
            return stop(ArchiveEnd::Kind::damaged, at, "a stored member whose size is not stored before its data");
        in_member_ = true;
        data_end_ = DataEnd::whole;
        // The pump is not started until data() or finish_member() needs it; start_data() then
        // clears settled_ as well.
        started_ = false;
        return true;
    }

    const unsigned char* data(std::size_t& count) override
    {
        count = 0;
        if (!in_member_ || !readable_) return nullptr;
        if (!started_) start_data();
        const unsigned char* piece = pump_.next(count);
        // Only once for each member: settling again would read a second descriptor out of the
        // bytes that follow.
        if (count == 0 && !settled_) settle();
        return piece;
    }

    DataEnd data_end() const override { return data_end_; }
    ArchiveEnd end() const override { return end_; }

    // Finishes the present member without reading the next header, and returns the position after
    // it, or -1 if the archive has ended.
    std::int64_t pass_member() override
    {
        if (in_member_ && !ended_) finish_member();
        return ended_ ? -1 : cursor_.position();
    }

private:
    bool read_signature(std::uint32_t& signature)
    {
        unsigned char bytes[4];
        // Taken off the position after a short read, so the end is placed where the signature
        // began: 2 bytes got and a position of 1002 give 1000.
        std::size_t got = 0;
        if (cursor_.read(bytes, 4, &got)) {
            signature = field32(bytes);
            return true;
        }
        // A stream that ends where a header would start, with no central
        // directory, was cut there.
        return stop(cursor_.failed() ? ArchiveEnd::Kind::read_failed : ArchiveEnd::Kind::cut,
                    cursor_.position() - static_cast<std::int64_t>(got));
    }

    // Returns false for next() to pass on. Clearing in_member_ makes data() give nothing more, and
    // a failed read overrides the kind given.
    bool stop(ArchiveEnd::Kind kind, std::int64_t at = -1, const std::string& what = "")
    {
        ended_ = true;
        in_member_ = false;
        end_.kind = cursor_.failed() ? ArchiveEnd::Kind::read_failed : kind;
        end_.position = at >= 0 ? at : cursor_.position();
        end_.what = what;
        return false;
    }

    // zip64's sizes, in the local header's extra field both of them, where
    // either of the header's own is 0xFFFFFFFF.
    void read_zip64(const std::string& extra)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
        for (std::size_t k = 0; k + 4 <= extra.size();) {
            const std::uint32_t id = field16(p + k), length = field16(p + k + 2);
            // A field said to run past the extra data ends the walk; the sizes found before it
            // stay.
            if (k + 4 + length > extra.size()) break;
            if (id == 0x0001) {
                zip64_ = true;
                std::size_t at = k + 4;
                // Only a size that is full in the header is taken, and at moves on only past one
                // taken. With both full the inflated size is at k + 4 and the compressed at k +
                // 12.
                if (size_ == 0xFFFFFFFFu && at + 8 <= k + 4 + length) {
                    size_ = field64(p + at);
                    at += 8;
                }
                if (compressed_ == 0xFFFFFFFFu && at + 8 <= k + 4 + length) compressed_ = field64(p + at);
            }
            k += 4 + length;
        }
    }

    void start_data()
    {
        started_ = true;
        settled_ = false;
        // A compressed size not known is passed as -1; deflate data marks its own end.
        if (method_ == 8) pump_.start_deflated(compressed_known_ ? static_cast<std::int64_t>(compressed_) : -1);
        else pump_.start_stored(static_cast<std::int64_t>(compressed_));
    }

    // The data has ended: its descriptor read where one follows, what came
    // held against the header's claims.
    void settle()
    {
        // Set before the switch, since several paths below return early.
        settled_ = true;
        switch (pump_.end()) {
        case DataPump::End::cut: data_end_ = DataEnd::cut; stop(ArchiveEnd::Kind::cut); return;
        case DataPump::End::damaged:
            data_end_ = DataEnd::damaged;
            // Past data that cannot be inflated the next header is found by
            // the compressed size alone.
            if (!compressed_known_) stop(ArchiveEnd::Kind::damaged, cursor_.position(), "deflated data that cannot be inflated");
            else cursor_.skip(static_cast<std::int64_t>(compressed_) - pump_.used());
            return;
        default: break;
        }
        // Skipping what the claimed size still holds brings the cursor to the descriptor or the
        // next header.
        if (pump_.ended_early()) cursor_.skip(static_cast<std::int64_t>(compressed_) - pump_.used());
        // Read before the comparison below, because it replaces the header's crc_, compressed_ and
        // size_.
        if (flags_ & kDescriptorFollows) {
            if (!read_descriptor()) {
                data_end_ = DataEnd::cut;
                stop(ArchiveEnd::Kind::cut);
                return;
            }
        }
        // The CRC is compared first, so data wrong in both CRC and size is reported as
        // crc_mismatch.
        if (pump_.crc() != crc_) data_end_ = DataEnd::crc_mismatch;
        else if (static_cast<std::uint64_t>(pump_.made()) != size_ ||
                 static_cast<std::uint64_t>(pump_.used()) != compressed_)
            data_end_ = DataEnd::size_mismatch;
    }

    // The CRC and sizes after the data, with or without their signature,
    // the sizes 8 bytes each in zip64.
    bool read_descriptor()
    {
        unsigned char bytes[24];
        if (!cursor_.read(bytes, 4)) return false;
        if (field32(bytes) == kDescriptor) {
            // The CRC overwrites the signature in the same four bytes, so the offsets below hold
            // with or without one.
            if (!cursor_.read(bytes, 4)) return false;
        }
        const std::size_t sizes = zip64_ ? 16 : 8;
        if (!cursor_.read(bytes + 4, sizes)) return false;
        crc_ = field32(bytes);
        // The compressed size comes first here, the other way round from zip64's extra field in
        // the local header.
        compressed_ = zip64_ ? field64(bytes + 4) : field32(bytes + 4);
        size_ = zip64_ ? field64(bytes + 12) : field32(bytes + 8);
        return true;
    }

    void finish_member()
    {
        in_member_ = false;
        if (!readable_) {
            // Passed over by its claimed size, which the header gave.
            if (cursor_.skip(static_cast<std::int64_t>(compressed_)) != static_cast<std::int64_t>(compressed_)) {
                stop(ArchiveEnd::Kind::cut);
                return;
            }
            if (flags_ & kDescriptorFollows && !read_descriptor()) stop(ArchiveEnd::Kind::cut);
            return;
        }
        if (!started_) start_data();
        if (!settled_) {
            // A member left unread or read in part is run through the pump to its end: a deflated
            // one of unknown size can be passed only by inflating it. This also brings data_end_
            // up to date.
            pump_.drain();
            settle();
        }
    }

    // Declared before pump_, which is built from it: members are initialised in the order of
    // declaration.
    StreamCursor cursor_;
    DataPump pump_;
    std::uint32_t flags_ = 0, method_ = 0, crc_ = 0;
    // 64 bits wide so that zip64's sizes fit; the header's 32-bit fields are widened into them.
    std::uint64_t compressed_ = 0, size_ = 0;
    bool zip64_ = false, compressed_known_ = false, readable_ = false;
    bool in_member_ = false, started_ = false, settled_ = false, ended_ = false;
    DataEnd data_end_ = DataEnd::whole;
    ArchiveEnd end_;
};

}  // namespace

std::unique_ptr<MemberReader> read_zip(ByteStream& stream)
{
    return std::unique_ptr<MemberReader>(new ZipReader(stream));
}
