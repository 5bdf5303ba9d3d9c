/*
 * Turns member descriptions into archive bytes held in a string, writing each header field by hand
 * and leaving deflating and CRCs to zlib. The zip and gzip writers append integers through the
 * little-endian put helpers, while tar numbers go out as octal text in 512-byte blocks. make_zip
 * fills two strings in one pass over the members, the local parts and the central directory, and
 * joins them at the end, so that each directory entry can hold an offset already known. make_gzip
 * shares the raw deflate and CRC functions with it.
 */
#include "archive_builder.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Bits above the sixteenth are dropped without notice, so a caller must pass a value that fits.
void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// The low half goes first: 0x04034b50 comes out as the bytes 50 4B 03 04, "PK\3\4".
void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
void put64(std::string& out, std::uint64_t value)
{
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace

std::string deflate_raw(const std::string& data)
{
    // Negative window bits ask zlib for bare deflate data without its own header and checksum,
    // since zip and gzip put their own around it.
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst case for this stream, so one call with Z_FINISH has room to end
    // it; any other result throws.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t zip_crc(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string make_zip(const std::vector<ZipMember>& members)
{
    std::string out, central;
    bool any_zip64 = false;
    for (const ZipMember& m : members) {
        const std::string stored = m.method == 8 ? deflate_raw(m.data) : m.data;
        // The CRC is that of the uncompressed data. The spoilt value goes to the header or
        // descriptor and to the directory alike, so the two agree with each other but not with the
        // data.
        const std::uint32_t crc = zip_crc(m.data) + (m.wrong_crc ? 1 : 0);
        const std::uint64_t size = m.claimed_size >= 0 ? static_cast<std::uint64_t>(m.claimed_size) : m.data.size();
        std::uint32_t flags = 0;
        if (m.encrypted) flags |= 1;
        if (m.descriptor) flags |= 8;
        if (m.utf8) flags |= 1u << 11;
        std::string extra;
        if (m.zip64) {
            any_zip64 = true;
            // Extra field 1 is zip64's: 16 bytes, the uncompressed size before the stored one.
            put16(extra, 1);
            put16(extra, 16);
            put64(extra, m.descriptor && !m.size_before ? 0 : size);
            put64(extra, m.descriptor ? 0 : stored.size());
        }
        // Taken before the header is appended, because the directory must point at the header's
        // first byte.
        const std::uint64_t offset = out.size();
        put32(out, 0x04034b50);
        put16(out, m.zip64 ? 45 : 20);
        put16(out, flags);
        put16(out, static_cast<std::uint32_t>(m.method));
        put32(out, 0);  // time and date
        put32(out, m.descriptor ? 0 : crc);
        // All ones sends a reader to the extra field. Without zip64, a zero says that the size
        // follows in the descriptor.
        put32(out, m.zip64 ? 0xFFFFFFFFu : m.descriptor ? 0 : static_cast<std::uint32_t>(stored.size()));
        put32(out, m.zip64 ? 0xFFFFFFFFu : m.descriptor && !m.size_before ? 0 : static_cast<std::uint32_t>(size));
        put16(out, static_cast<std::uint32_t>(m.name.size()));
        put16(out, static_cast<std::uint32_t>(extra.size()));
        out += m.name + extra + stored;
        if (m.descriptor) {
            if (m.descriptor_signature) put32(out, 0x08074b50);
            put32(out, crc);
            // The descriptor's sizes are eight bytes wide for a zip64 member and four otherwise;
            // nothing in the descriptor itself tells which.
            if (m.zip64) {
                put64(out, stored.size());
                put64(out, size);
            } else {
                put32(out, static_cast<std::uint32_t>(stored.size()));
                put32(out, static_cast<std::uint32_t>(size));
            }
        }
        std::string central_extra;
        if (m.zip64) {
            put16(central_extra, 1);
            put16(central_extra, 24);
            put64(central_extra, size);
            put64(central_extra, stored.size());
            put64(central_extra, offset);
        }
        put32(central, 0x02014b50);
        // The upper byte, 3, names Unix as the host, which is what makes the file mode in the
        // external attributes below count.
        put16(central, 0x031e);
        put16(central, m.zip64 ? 45 : 20);
        put16(central, flags);
        put16(central, static_cast<std::uint32_t>(m.method));
        put32(central, 0);
        put32(central, crc);
        put32(central, m.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(stored.size()));
        put32(central, m.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
        put16(central, static_cast<std::uint32_t>(m.name.size()));
        put16(central, static_cast<std::uint32_t>(central_extra.size()));
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        // The Unix mode sits in the upper 16 bits; a name ending in a slash becomes a folder, with
        // the DOS folder bit 0x10 as well.
        put32(central, m.name.size() && m.name.back() == '/' ? 040755u << 16 | 0x10 : 0100644u << 16);
        put32(central, m.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(offset));
        central += m.name + central_extra;
    }
    const std::uint64_t central_at = out.size();
    out += central;
    if (any_zip64) {
        const std::uint64_t record_at = out.size();
        put32(out, 0x06064b50);
        // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, members.size());
        put64(out, members.size());
        put64(out, central.size());
        put64(out, central_at);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record_at);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // With zip64 the counts and the offset are saturated, so that a reader takes them from the
    // zip64 record instead.
    put16(out, any_zip64 ? 0xFFFF : static_cast<std::uint32_t>(members.size()));
    put16(out, any_zip64 ? 0xFFFF : static_cast<std::uint32_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, any_zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(central_at));
    put16(out, 0);
    return out;
}

namespace {

// Fills the field with size - 1 digits and a zero byte: 0644 in 8 bytes is "0000644".
void put_octal(char* field, std::size_t size, std::uint64_t value)
{
    std::snprintf(field, size, "%0*llo", static_cast<int>(size - 1), static_cast<unsigned long long>(value));
}

std::string tar_header(const std::string& name, std::uint64_t size, char type, bool gnu_magic,
                       const std::string& link = "")
{
    char block[512] = {};
    std::memcpy(block, name.data(), std::min<std::size_t>(name.size(), 100));
    put_octal(block + 100, 8, 0644);
    put_octal(block + 108, 8, 0);
    put_octal(block + 116, 8, 0);
    put_octal(block + 124, 12, size);
    put_octal(block + 136, 12, 0);
    block[156] = type;
    std::memcpy(block + 157, link.data(), std::min<std::size_t>(link.size(), 100));
    // The plain form is two literals because "\000" in one would be read as a single octal escape.
    if (gnu_magic) std::memcpy(block + 257, "ustar  ", 8);
    else std::memcpy(block + 257, "ustar\0" "00", 8);
    // A tar checksum counts its own field as eight blanks, so they must be in place before the
    // summing. The six digits and a zero byte then overwrite seven of them.
    std::memset(block + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : block) sum += c;
    std::snprintf(block + 148, 7, "%06o", sum);
    return std::string(block, 512);
}

// The outer remainder keeps data that already fills its blocks, or is empty, from gaining a block:
// 3 bytes get 509 zeros, 512 get none.
std::string padded(const std::string& data)
{
    return data + std::string((512 - data.size() % 512) % 512, '\0');
}

}  // namespace

std::string make_tar(const std::vector<TarMember>& members)
{
    std::string out;
    for (const TarMember& m : members) {
        if (m.pax) {
            std::string record = " path=" + m.name + "\n";
            // A pax record starts with its own length, digits included, so the number is searched
            // for upwards. For a name of 148 bytes the rest is 155 bytes, and the search runs 156,
            // 157, 158, where 3 + 155 fits.
            std::size_t length = record.size() + 1;
            while (std::to_string(length).size() + record.size() != length) ++length;
            record = std::to_string(length) + record;
            out += tar_header("PaxHeaders/x", record.size(), 'x', false) + padded(record);
        }
        if (m.gnu_long) {
            const std::string name = m.name + '\0';
            out += tar_header("././@LongLink", name.size(), 'L', true) + padded(name);
        }
        // Other types get size 0 and no blocks, whatever data the description holds.
        const bool has_data = m.type == '0' || m.type == '7';
        out += tar_header(m.name, has_data ? m.data.size() : 0, m.type, m.gnu_magic || m.gnu_long, m.link);
        if (has_data) out += padded(m.data);
    }
    return out + std::string(1024, '\0');
}

std::string make_gzip(const std::vector<std::string>& parts, const std::string& name, bool wrong_crc)
{
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const bool named = k == 0 && !name.empty();
        out += "\x1f\x8b\x08";
        // Zero bytes are appended as single characters, since appending a literal stops at its
        // first zero. Flag 8 announces the name, which a zero byte ends.
        out += static_cast<char>(named ? 8 : 0);
        put32(out, 0);
        out += '\0';
        out += '\3';
        if (named) out += name + '\0';
        out += deflate_raw(parts[k]);
        put32(out, zip_crc(parts[k]) + (wrong_crc && k + 1 == parts.size() ? 1 : 0));
        put32(out, static_cast<std::uint32_t>(parts[k].size()));
    }
    return out;
}
