/*
 * Reads a tar front to back, one 512-byte header block at a time. next() passes over what remains
 * of the member before, gathers long names and pax records until a member's own header comes, and
 * works out how many data and padding bytes follow it. data() hands out pieces peeked from the
 * cursor and counts them off, so that next() knows how far the next header is. Once stop() has
 * recorded an end, next() keeps returning false.
 */
#include "archive/tar_reader.h"

#include <cstring>
#include <limits>
#include <string>

#include "archive/byte_stream.h"
#include "archive/member_name.h"

namespace {

constexpr std::size_t kBlock = 512;
// A pax header or a GNU long name held whole, at most this; a longer one is
// passed over and its member keeps the name of its own header.
constexpr std::int64_t kLongestHeld = 1 << 20;

// Stops at the first NUL or at the field's full size, since a name that fills its field has no NUL
// after it.
std::string field_text(const unsigned char* field, std::size_t size)
{
    std::size_t length = 0;
    while (length < size && field[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

// An octal number, space- or NUL-ended, or GNU's base 256 (the first byte's
// high bit set). -1 where it is neither.
std::int64_t field_number(const unsigned char* field, std::size_t size)
{
    if (field[0] & 0x80) {
        if (field[0] & 0x40) return -1;  // negative
        std::uint64_t value = field[0] & 0x3F;
        for (std::size_t k = 1; k < size; ++k) {
            // Checked before the shift, which would push the top byte out of any value above 2^56
            // - 1.
            if (value > (std::numeric_limits<std::uint64_t>::max() >> 8)) return -1;
            value = value << 8 | field[k];
        }
        return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? -1
                   : static_cast<std::int64_t>(value);
    }
    std::size_t k = 0;
    while (k < size && field[k] == ' ') ++k;
    std::int64_t value = 0;
    bool digits = false;
    for (; k < size && field[k] >= '0' && field[k] <= '7'; ++k) {
        // The same check for a shift of three bits, so the result stays a positive int64.
        if (value > (std::numeric_limits<std::int64_t>::max() >> 3)) return -1;
        value = value << 3 | (field[k] - '0');
        digits = true;
    }
    // Digits must be followed by a space, a NUL or the field's end: "17 " gives 15, "17x" gives
    // -1. A blank field gives 0.
    if (k < size && field[k] != ' ' && field[k] != 0) return -1;
    return digits ? value : 0;
}

// The sum takes the checksum's own eight bytes, 148 to 155, as spaces. Some old writers added the
// bytes as signed char, so either sum is accepted: a byte 0xE9 adds 233 to one and -23 to the
// other, while plain ASCII gives the same in both.
bool checksum_right(const unsigned char* block)
{
    const std::int64_t stored = field_number(block + 148, 8);
    std::int64_t unsigned_sum = 0, signed_sum = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
        const bool in_field = k >= 148 && k < 156;
        unsigned_sum += in_field ? ' ' : block[k];
        signed_sum += in_field ? ' ' : static_cast<signed char>(block[k]);
    }
    return stored >= 0 && (stored == unsigned_sum || stored == signed_sum);
}

bool all_zero(const unsigned char* block)
{
    for (std::size_t k = 0; k < kBlock; ++k)
        if (block[k]) return false;
    return true;
}

// Rounds up to whole blocks: 0 stays 0, 1 and 512 give 512, 513 gives 1024.
std::int64_t padded(std::int64_t size)
{
    return (size + static_cast<std::int64_t>(kBlock) - 1) / static_cast<std::int64_t>(kBlock) *
           static_cast<std::int64_t>(kBlock);
}

class TarReader : public MemberReader {
public:
    explicit TarReader(ByteStream& stream) : cursor_(stream) {}

    bool next(MemberHeader& header) override
    {
        if (ended_) return false;
        // Without this the unread data of the member before would be taken for a header.
        if (in_member_ && !pass_rest()) return false;
        // Kept across the loop's rounds because a long name or pax header stands before the member
        // it describes; being local, they are forgotten once that member is returned.
        std::string long_name, pax_path;
        std::int64_t pax_size = -1;
        for (;;) {
            unsigned char block[kBlock];
            // Noted before the read, so that a fault is placed at the header's start and not after
            // it.
            const std::int64_t at = cursor_.position();
            std::size_t got = 0;
            if (!cursor_.read(block, kBlock, &got)) {
                // A tar may end without its blocks of zeros, but not inside
                // a header.
                return stop(got == 0 && !cursor_.failed() ? ArchiveEnd::Kind::whole : ArchiveEnd::Kind::cut, at);
            }
            // The first block of zeros ends the archive; what follows it is not looked at.
            if (all_zero(block)) return stop(ArchiveEnd::Kind::whole, at);
            if (!checksum_right(block)) return stop(ArchiveEnd::Kind::damaged, at, "a header whose checksum is wrong");
            const std::int64_t size = field_number(block + 124, 12);
            if (size < 0) return stop(ArchiveEnd::Kind::damaged, at, "a header whose size is no number");
            const char type = static_cast<char>(block[156]);
            if (type == 'x' || type == 'L' || type == 'g' || type == 'K') {
                std::string content;
                // The content of 'g' and 'K' blocks is passed over unread; only 'x' and 'L' are
                // kept.
                if (!take_content(size, type == 'x' || type == 'L', content)) return stop(ArchiveEnd::Kind::cut);
                if (type == 'L') long_name = field_text(reinterpret_cast<const unsigned char*>(content.data()), content.size());
                if (type == 'x') read_pax(content, pax_path, pax_size);
                continue;
            }
            header = MemberHeader{};
            std::string name = field_text(block, 100);
            // The NUL after "ustar" marks the POSIX layout, which has a name prefix at 345. GNU's
            // magic has a space there, and its header uses those bytes otherwise.
            if (std::memcmp(block + 257, "ustar\0", 6) == 0) {
                const std::string prefix = field_text(block + 345, 155);
                if (!prefix.empty()) name = prefix + "/" + name;
            }
            if (!long_name.empty()) name = long_name;
            // The pax path wins over the GNU long name, which wins over the header's own. Pax text
            // is UTF-8 by its standard, so only the other two are converted.
            if (!pax_path.empty()) name = pax_path;
            header.name = pax_path.empty() ? utf8_from_unknown(name) : name;
            // A pax size replaces the header's, whose eleven octal digits reach only to 8 GiB less
            // one byte.
            left_ = pax_size >= 0 ? pax_size : size;
            // Set before links and devices have left_ zeroed, so it keeps the header's claim.
            header.size = left_;
            switch (type) {
            case '5': case 'D': header.kind = MemberKind::folder; break;
            case '1': case '2': header.kind = MemberKind::link; left_ = type == '2' ? 0 : left_; break;
            case '3': case '4': case '6': header.kind = MemberKind::device; break;
            case 'S': header.unread_method = "sparse"; break;
            default:
                // Old tars mark a folder only by the slash at the end of its name.
                if (!name.empty() && name.back() == '/') header.kind = MemberKind::folder;
                break;
            }
            // A link or a device holds no data, whatever its size says.
            if (type == '1' || type == '3' || type == '4' || type == '6') left_ = 0;
            // Computed after left_ may have become 0, so a member without data has no padding
            // either: 700 bytes leave 324, 0 leave 0.
            padding_ = padded(left_) - left_;
            readable_ = header.kind == MemberKind::file && header.unread_method.empty();
            in_member_ = true;
            data_end_ = DataEnd::whole;
            return true;
        }
    }

    const unsigned char* data(std::size_t& count) override
    {
        count = 0;
        if (!in_member_ || !readable_ || left_ == 0) return nullptr;
        const unsigned char* bytes = cursor_.peek(count);
        if (count == 0) {
            data_end_ = DataEnd::cut;
            stop(ArchiveEnd::Kind::cut);
            return nullptr;
        }
        // The peeked bytes may run on into the padding and the next header, so the count is held
        // to what the member still has.
        if (static_cast<std::int64_t>(count) > left_) count = static_cast<std::size_t>(left_);
        cursor_.advance(count);
        left_ -= static_cast<std::int64_t>(count);
        return bytes;
    }

    DataEnd data_end() const override { return data_end_; }
    ArchiveEnd end() const override { return end_; }

private:
    // Returns false so that next() can return its result directly. A failed read overrides the
    // kind given, and at = -1 stands for the cursor's present position.
    bool stop(ArchiveEnd::Kind kind, std::int64_t at = -1, const std::string& what = "")
    {
        ended_ = true;
        in_member_ = false;
        end_.kind = cursor_.failed() ? ArchiveEnd::Kind::read_failed : kind;
        end_.position = at >= 0 ? at : cursor_.position();
        end_.what = what;
        return false;
    }

    bool pass_rest()
    {
        in_member_ = false;
        // For a member read to its end left_ is 0, and only the padding remains to be skipped.
        const std::int64_t rest = left_ + padding_;
        if (cursor_.skip(rest) != rest) return stop(ArchiveEnd::Kind::cut);
        return true;
    }

    // Leaves the cursor at the next block whether or not the content is kept. Content over the
    // limit is skipped and left empty, which the caller then takes as no name and no records.
    bool take_content(std::int64_t size, bool wanted, std::string& content)
    {
        if (wanted && size <= kLongestHeld) {
            content.resize(static_cast<std::size_t>(size));
            if (!cursor_.read(reinterpret_cast<unsigned char*>(&content[0]), content.size())) return false;
            const std::int64_t rest = padded(size) - size;
            return cursor_.skip(rest) == rest;
        }
        return cursor_.skip(padded(size)) == padded(size);
    }

    // Records "LENGTH KEY=VALUE\n"; path and size are what a member takes.
    static void read_pax(const std::string& content, std::string& path, std::int64_t& size)
    {
        // LENGTH counts the whole record, its own digits, the space and the newline included: "12
        // path=a/b\n" is 12 bytes. A malformed length ends the walk, and what earlier records gave
        // stays.
        for (std::size_t at = 0; at < content.size();) {
            std::size_t length = 0, k = at;
            while (k < content.size() && content[k] >= '0' && content[k] <= '9' && length < content.size())
                length = length * 10 + static_cast<std::size_t>(content[k++] - '0');
            if (length == 0 || k >= content.size() || content[k] != ' ' || at + length > content.size()) return;
            const std::string record = content.substr(k + 1, at + length - (k + 1));
            const std::size_t equals = record.find('=');
            if (equals != std::string::npos && !record.empty() && record.back() == '\n') {
                const std::string key = record.substr(0, equals);
                // The 2 taken off are the '=' and the newline: "path=a/b\n" has 9 bytes and its
                // '=' at 4, which leaves 3 for "a/b".
                const std::string value = record.substr(equals + 1, record.size() - equals - 2);
                if (key == "path") path = value;
                if (key == "size") {
                    std::int64_t number = 0;
                    bool digits = !value.empty();
                    for (const char c : value) {
                        // The bound leaves room for the largest digit, so number * 10 + 9 cannot
                        // overflow.
                        if (c < '0' || c > '9' || number > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
                            digits = false;
                            break;
                        }
                        number = number * 10 + (c - '0');
                    }
                    if (digits) size = number;
                }
            }
            at += length;
        }
    }

    StreamCursor cursor_;
    // While in_member_ holds, left_ is the data not yet handed out and padding_ the fill after it;
    // their sum is the distance to the next header.
    std::int64_t left_ = 0, padding_ = 0;
    bool in_member_ = false, readable_ = false, ended_ = false;
    DataEnd data_end_ = DataEnd::whole;
    ArchiveEnd end_;
};

}  // namespace

// Compares five characters only, so both the POSIX and the GNU magic pass. The block must hold 512
// bytes, as the checksum runs over them.
bool is_tar_header(const unsigned char* block)
{
    return std::memcmp(block + 257, "ustar", 5) == 0 && checksum_right(block);
}

std::unique_ptr<MemberReader> read_tar(ByteStream& stream)
{
    return std::unique_ptr<MemberReader>(new TarReader(stream));
}
