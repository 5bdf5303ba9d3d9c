// The archive reader on archives made from descriptions: what each member
// and each fault reads as, whatever the blocks the bytes come in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_walk.h"
#include "archive/byte_stream.h"
#include "archive/crc32.h"
#include "archive/member_name.h"
#include "archive/zip_directory.h"
#include "archive_builder.h"

#include <zlib.h>

namespace {

// The words are appended to a member's line. The return after the switch serves a value outside
// the enumerators.
std::string data_words(DataEnd end)
{
    switch (end) {
    case DataEnd::whole: return "";
    case DataEnd::crc_mismatch: return " (CRC does not match)";
    case DataEnd::size_mismatch: return " (size does not match)";
    case DataEnd::damaged: return " (damaged)";
    case DataEnd::cut: return " (cut)";
    }
    return "";
}

// Data of up to 40 bytes is shown as it is, longer data as its size and CRC, which keeps a failed
// comparison of 300000 bytes readable. The expected lines go through the same function, so both
// sides shorten alike.
std::string shown(const std::string& data)
{
    if (data.size() <= 40) return data;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(zip_crc(data)));
    return "<" + std::to_string(data.size()) + " bytes, CRC " + crc + ">";
}

// Every entry the walk gives, a line each.
std::vector<std::string> walk(const std::string& bytes, const std::string& name, std::size_t slice)
{
    std::vector<std::string> lines;
    // The kind is judged from the first bytes alone; the minimum keeps a very short input from
    // being read past its end.
    const ArchiveKind kind =
        archive_kind(reinterpret_cast<const unsigned char*>(bytes.data()), std::min(bytes.size(), kKindBytes));
    if (kind == ArchiveKind::none) return {"no archive"};
    MemoryStream stream(bytes.data(), bytes.size(), slice);
    ArchiveWalk archive(stream, kind, name);
    ArchiveEntry entry;
    while (archive.next(entry)) {
        // An entry without a path concerns the outer file itself and is shown as "(file)".
        std::string line = (entry.path.empty() ? "(file)" : entry.path) + (entry.escapes ? " [escapes]" : "") + ": ";
        switch (entry.type) {
        case ArchiveEntry::Type::member: {
            std::string data;
            std::size_t count = 0;
            // A count of 0 ends the member's data. data_end() is asked after that, as a CRC or a
            // size can be judged only against the whole.
            for (const unsigned char* piece = archive.data(count); count > 0; piece = archive.data(count))
                data.append(reinterpret_cast<const char*>(piece), count);
            line += "= " + shown(data) + data_words(archive.data_end());
            break;
        }
        case ArchiveEntry::Type::skipped:
            // Whatever is neither folder nor link is shown as a device, a fifo too.
            line += entry.kind == MemberKind::folder ? "folder" : entry.kind == MemberKind::link ? "link" : "device";
            break;
        case ArchiveEntry::Type::unread: line += entry.method + ", not read"; break;
        case ArchiveEntry::Type::fault:
            // A fault comes in two forms. One concerns the data of a member that was itself read
            // as an archive, whose bytes were never listed and so have no line of their own to
            // carry the remark; the other is the end of an archive, with the position where
            // reading stopped.
            if (entry.data_end != DataEnd::whole) {
                line += "its data" + data_words(entry.data_end);
                break;
            }
            switch (entry.end.kind) {
            case ArchiveEnd::Kind::cut: line += "cut at " + std::to_string(entry.end.position); break;
            case ArchiveEnd::Kind::damaged:
                line += "damaged at " + std::to_string(entry.end.position) + ": " + entry.end.what;
                break;
            default: line += "failed"; break;
            }
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t k = 0; k < times; ++k) out += piece;
    return out;
}

// Bytes no deflate makes much smaller: a deflated member longer than its
// blocks.
std::string noise(std::size_t size)
{
    // The generator starts from a fixed seed, so the bytes are the same on each run, and a shorter
    // noise is the beginning of a longer one. The positions written out in the rows depend on
    // this; changing a constant here changes them.
    std::string out(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        // Takes bits 23 to 30, because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<char>(x >> 23);
    }
    return out;
}

// Must be initialized before rows() first runs. That holds because rows() builds its table inside
// a function, called from a running test.
const std::string kBig = noise(300000);

// One archive and the lines the walk must give for it. The name matters as well as the bytes,
// since a gzip file that stores no name is listed under the file's own, less its ending. The bytes
// come from a function, so each archive is built when its row is tested.
struct Row {
    const char* shows;
    std::string name;
    std::function<std::string()> bytes;
    std::vector<std::string> lines;
};

// A keep beyond the end returns the bytes whole, so a row that wants a cut must stay below the
// size.
std::string cut(const std::string& bytes, std::size_t keep)
{
    return bytes.substr(0, keep);
}

// Works on a copy. The exclusive or with a nonzero value is sure to change the byte, and at must
// lie inside the string.
std::string spoil(std::string bytes, std::size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

// A gzip file whose deflate stream is damaged after its first part: that
// part's bytes, flushed to a block's end, and then a block of the type 3,
// which no stream has.
std::string damaged_late_gzip(const std::string& part)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The spare 16 bytes leave room for what a flush adds, as deflateBound reckons with a
    // finishing call.
    std::string deflated(deflateBound(&stream, part.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    stream.avail_in = static_cast<uInt>(part.size());
    stream.next_out = reinterpret_cast<Bytef*>(&deflated[0]);
    stream.avail_out = static_cast<uInt>(deflated.size());
    // A full flush ends on a byte boundary without a final block, so the next byte appended is
    // read as the start of a new block.
    deflate(&stream, Z_FULL_FLUSH);
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    // The length of 10 keeps the header's zero bytes, at which a plain literal would end. In 0x07
    // the lowest bit marks a final block and the next two give its type, 3. The eight zeros fill
    // the place of the CRC and the size.
    return std::string("\x1f\x8b\x08\0\0\0\0\0\0\3", 10) + deflated + "\x07" + std::string(8, '\0');
}

std::string big_line()
{
    return "big.bin: = " + shown(kBig);
}

const std::vector<Row>& rows()
{
    // Built once, on the first call, and shared from then on.
    static const std::vector<Row> table = {
        {"a zip of stored and deflated members", "games.zip",
         [] { return make_zip({{"a.gam", "stored bytes", 0}, {"disks/side 1.dsk", "deflated bytes"}}); },
         {"a.gam: = stored bytes", "disks/side 1.dsk: = deflated bytes"}},
        {"a deflated member longer than any block", "games.zip", [] { return make_zip({{"big.bin", kBig}}); },
         {big_line()}},
        {"data descriptors, with and without their signature", "s.zip",
         [] {
             // The local headers hold no sizes here, so a reader going front to back finds the
             // next member by where the deflate data ends. The last descriptor has no signature
             // and begins with the CRC itself.
             ZipMember a{"a", "first"}, b{"b", kBig}, c{"c", "third"};
             a.descriptor = b.descriptor = c.descriptor = true;
             c.descriptor_signature = false;
             return make_zip({a, b, c});
         },
         {"a: = first", "b: = " + shown(kBig), "c: = third"}},
        // A deflated member needs no compressed size: its data ends itself.
        {"data descriptors after the uncompressed size alone, zip64 too", "s.zip",
         [] {
             ZipMember a{"a", "first"}, b{"b", kBig}, c{"c", "after a zip64 descriptor"};
             a.descriptor = b.descriptor = c.descriptor = true;
             a.size_before = b.size_before = c.size_before = true;
             c.zip64 = true;
             return make_zip({a, b, c});
         },
         {"a: = first", "b: = " + shown(kBig), "c: = after a zip64 descriptor"}},
        {"zip64 sizes in the header and in a descriptor", "z.zip",
         [] {
             // The first member has its true sizes in the extra field; the second has zeros there
             // and eight-byte sizes after its data.
             ZipMember a{"a", "sixty-four"}, b{"b", "after a zip64 descriptor"};
             a.zip64 = b.zip64 = true;
             b.descriptor = true;
             return make_zip({a, b});
         },
         {"a: = sixty-four", "b: = after a zip64 descriptor"}},
        {"a name without the UTF-8 flag is code page 437", "c.zip",
         [] {
             // In code page 437 the byte 0x82 is e with an acute accent and 0x94 is o with a
             // diaeresis; the expected line has them as the UTF-8 pairs C3 A9 and C3 B6.
             ZipMember m{"caf\x82 \x94.gam", "x"};
             m.utf8 = false;
             return make_zip({m});
         },
         {"caf\xc3\xa9 \xc3\xb6.gam: = x"}},
        {"a folder skipped, an empty member read", "f.zip", [] { return make_zip({{"disks/", ""}, {"empty", ""}}); },
         {"disks/: folder", "empty: = "}},
        {"an encrypted member and methods not read, named and passed over", "m.zip",
         [] {
             // Stored and merely flagged as encrypted. The data of this member and of the unread
             // methods is never looked into, so it needs no real compression; the header's stored
             // size is what leads on to the next member.
             ZipMember e{"secret", "xxxxxxxx", 0};
             e.encrypted = true;
             return make_zip({e, {"b", "bz", 12}, {"l", "lz", 14}, {"z", "zs", 93}, {"x", "xz", 95},
                              {"after", "read on"}});
         },
         {"secret: encrypted, not read", "b: bzip2, not read", "l: LZMA, not read", "z: zstd, not read",
          "x: xz, not read", "after: = read on"}},
        {"a CRC that does not match, the rest read on", "crc.zip",
         [] {
             ZipMember bad{"bad", "spoilt"};
             bad.wrong_crc = true;
             return make_zip({bad, {"good", "fine"}});
         },
         {"bad: = spoilt (CRC does not match)", "good: = fine"}},
        {"a size that is not the header's", "size.zip",
         [] {
             // The data is 11 bytes long and the header says 5. Deflate data marks its own end, so
             // all 11 are still given and the next member is found.
             ZipMember m{"m", "eleven byte"};
             m.claimed_size = 5;
             return make_zip({m, {"next", "read"}});
         },
         {"m: = eleven byte (size does not match)", "next: = read"}},
        {"names that are absolute or climb, listed as stored", "n.zip",
         [] {
             // The explicit length keeps the zero byte inside the name, and the expected line
             // needs one too: 8 bytes of name and 15 of remark and data make 23. The last name is
             // harmless because its dots are only part of a component.
             return make_zip({{"../up.gam", "1"}, {"/abs.gam", "2"}, {"C:\\win.gam", "3"},
                              {std::string("nul\0.gam", 8), "4"}, {"ok/..x", "5"}});
         },
         {"../up.gam [escapes]: = 1", "/abs.gam [escapes]: = 2", "C:\\win.gam [escapes]: = 3",
          std::string("nul\0.gam [escapes]: = 4", 23), "ok/..x: = 5"}},
        {"a zip cut inside its second member: the first read, the cut named", "cut.zip",
         [] {
             // The first member takes 30 + 5 + 7 bytes and the second header 36, so its data
             // starts at 78. Half of the file is 150149 bytes, which leaves 150071 of that data.
             // Noise is kept in stored blocks, and ten block headers of 5 bytes account for the
             // difference from the 150021 bytes read.
             const std::string whole = make_zip({{"first", "whole"}, {"second", kBig}});
             return cut(whole, whole.size() / 2);
         },
         {"first: = whole", "second: = " + shown(kBig.substr(0, 150021)) + " (cut)", "(file): cut at 150149"}},
        {"a zip whose deflated data is damaged, the next member found by its size", "d.zip",
         [] {
             // The first block's type made 3, which no deflate stream has.
             std::string bytes = make_zip({{"bad", repeated("a text that deflates well ", 400)}, {"next", "read"}});
             // Offset 33 is the 30-byte header and the three letters of "bad", hence the first
             // byte of deflate data. Its bits 1 and 2 hold the block type.
             bytes[33] = static_cast<char>(bytes[33] | 6);
             return bytes;
         },
         {"bad: =  (damaged)", "next: = read"}},
        {"bytes that begin no member header", "junk.zip",
         [] { return make_zip({{"a", "one"}}).substr(0, 39) + "junk and more junk"; },
         {"a: = one", "(file): damaged at 36: no member header"}},
        {"a tar: ustar, its prefix, pax and GNU long names", "t.tar",
         [] {
             // At 148 bytes the name is longer than the header's 100, so the full path can come
             // only from the extra header before the member. The gnu one differs by a last "2",
             // which a cut name would lose.
             const std::string long_name = repeated("folder/", 20) + "deep.gam";
             TarMember pax{long_name, "pax"}, gnu{long_name + "2", "gnu"};
             pax.pax = true;
             gnu.gnu_long = true;
             return make_tar({{"plain.gam", "plain"}, pax, gnu, {"big.bin", kBig}});
         },
         {"plain.gam: = plain", repeated("folder/", 20) + "deep.gam: = pax",
          repeated("folder/", 20) + "deep.gam2: = gnu", big_line()}},
        {"a tar's folders, links and devices skipped", "k.tar",
         [] {
             // Types 1 and 2 are hard and symbolic links, 5 is a folder, 3 a character device and
             // 6 a fifo. None of them carries data, so the following header comes straight after.
             TarMember link{"l", "", '2'}, hard{"h", "", '1'};
             link.link = hard.link = "plain";
             return make_tar({{"dir/", "", '5'}, link, hard, {"dev", "", '3'}, {"fifo", "", '6'}, {"f", "file"}});
         },
         {"dir/: folder", "l: link", "h: link", "dev: device", "fifo: device", "f: = file"}},
        {"a tar cut inside a member", "c.tar",
         [] { return cut(make_tar({{"a", "one"}, {"b", kBig}}), 512 * 4 + 1000); },
         {"a: = one", "b: = " + shown(kBig.substr(0, 1512)) + " (cut)", "(file): cut at 3048"}},
        {"a tar header whose checksum is wrong", "s.tar",
         [] { return spoil(make_tar({{"a", "one"}, {"b", "two"}}), 1024 + 10); },
         {"a: = one", "(file): damaged at 1024: a header whose checksum is wrong"}},
        {"a gzip file of one member, named as stored", "disk.gz", [] { return make_gzip({"disk bytes"}, "side1.dsk"); },
         {"side1.dsk: = disk bytes"}},
        {"a gzip file of several members, named for the file", "DISK.DSK.GZ",
         [] { return make_gzip({"first ", "second ", kBig}); }, {"DISK.DSK: = " + shown("first second " + kBig)}},
        {"a gzip file whose CRC does not match", "x.gz", [] { return make_gzip({"spoilt"}, "", true); },
         {"x: = spoilt (CRC does not match)"}},
        {"deflated data damaged late: what came before the damage is read", "late.gz",
         [] { return damaged_late_gzip(repeated("a line of text ", 2000)); },
         {"late: = " + shown(repeated("a line of text ", 2000)) + " (damaged)",
          "(file): damaged at 108: deflated data that cannot be inflated"}},
        {"a gzip file cut short", "c.gz", [] { return cut(make_gzip({kBig}), 1000); },
         {"c: = " + shown(kBig.substr(0, 985)) + " (cut)", "(file): cut at 1000"}},
        {"a .tar.gz: its gzip names no member of its own", "site.tar.gz",
         [] { return make_gzip({make_tar({{"disks/a.dsk", "a"}, {"b.gam", "b"}})}); },
         {"disks/a.dsk: = a", "b.gam: = b"}},
        {"a .tgz", "site.tgz", [] { return make_gzip({make_tar({{"a", "one"}})}); }, {"a: = one"}},
        {"archives inside archives, their paths joined", "outer.zip",
         [] {
             const std::string inner = make_zip({{"disks/a.dsk", "inner a"}});
             // The stored name g.dsk does not show up in the expected path: inside another
             // archive, a gzip file of one plain member is listed under its own name there.
             const std::string gz = make_gzip({"gzipped"}, "g.dsk");
             const std::string tgz = make_gzip({make_tar({{"t.gam", "in tgz"}})});
             return make_zip({{"inner.zip", inner}, {"one.dsk.gz", gz}, {"site.tgz", tgz}, {"last", "outer"}});
         },
         {"inner.zip/disks/a.dsk: = inner a", "one.dsk.gz: = gzipped", "site.tgz/t.gam: = in tgz", "last: = outer"}},
        {"four deep at most: the fifth archive is a member", "1.zip",
         [] {
             std::string archive = make_zip({{"x", "deepest"}});
             // Wraps from the inside out, so 4.zip holds the archive of x and 1.zip is the
             // outermost member. The file itself, 1.zip, 2.zip and 3.zip are the four archives
             // opened, which leaves 4.zip to be given as plain data.
             for (int depth = 4; depth >= 1; --depth) archive = make_zip({{std::to_string(depth) + ".zip", archive}});
             return archive;
         },
         {"1.zip/2.zip/3.zip/4.zip: = " + shown(make_zip({{"x", "deepest"}}))}},
        {"a member read as an archive whose CRC does not match", "o.zip",
         [] {
             // The inner archive is sound and only the CRC stored around it is wrong. That shows
             // once its bytes have run out, so the fault comes after the inner member's line and
             // before the next outer one.
             ZipMember m{"in.zip", make_zip({{"a", "fine"}})};
             m.wrong_crc = true;
             return make_zip({m, {"b", "after"}});
         },
         {"in.zip/a: = fine", "in.zip: its data (CRC does not match)", "b: = after"}},
        {"an escaping name above names those inside it", "o.zip",
         [] { return make_zip({{"../in.zip", make_zip({{"a", "x"}})}}); }, {"../in.zip/a [escapes]: = x"}},
        {"an empty zip", "e.zip", [] { return make_zip({}); }, {}},
        {"a file of no archive kind", "plain.gam", [] { return std::string("NORT and no archive"); }, {"no archive"}},
    };
    return table;
}

TEST(ArchiveWalk, ReadsEveryKindWhateverTheBlocks)
{
    for (const Row& row : rows()) {
        const std::string bytes = row.bytes();
        // The first size hands over everything at once. Blocks of 7 and 1 are smaller than any
        // header, so they split fields, signatures and names across reads, and the lines must come
        // out the same.
        for (const std::size_t slice : {std::size_t(-1), std::size_t(4096), std::size_t(7), std::size_t(1)}) {
            // Single bytes would take too long over the large archives; blocks of 7 still cover
            // those.
            if (slice == 1 && bytes.size() > 100000) continue;
            EXPECT_EQ(walk(bytes, row.name, slice), row.lines) << row.shows << ", in blocks of " << slice;
        }
    }
}

TEST(ArchiveWalk, OurZipsAndTarsAreTheToolsOwn)
{
    // The builder's bytes are what unzip and tar read, so the rows above
    // hold the reader against archives as the tools see them.
    const std::string dir = ::testing::TempDir() + "archive_tools";
    // Starts from an empty directory, so that files of an earlier run cannot satisfy the checks.
    // The test needs a Unix shell with unzip, tar, gzip and grep.
    std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
    const std::string zip = make_zip({{"a.gam", "stored", 0}, {"b", kBig}});
    ZipMember descriptor{"c", "descriptor"};
    descriptor.descriptor = true;
    const std::string zip2 = make_zip({descriptor});
    // The name is 151 bytes long. Cut to the header's 100 it would end in a slash, so the pattern
    // below, which wants a final x, matches only when tar takes the name from the pax header.
    TarMember pax{repeated("long/", 30) + "x", "pax"};
    pax.pax = true;
    const std::string tar = make_tar({{"t", "tar"}, pax});
    for (const auto& [file, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"a.zip", zip}, {"c.zip", zip2}, {"t.tar", tar}, {"g.gz", make_gzip({"one ", "two"})}}) {
        FILE* out = std::fopen((dir + "/" + file).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    EXPECT_EQ(std::system(("cd " + dir + " && unzip -tqq a.zip && unzip -tqq c.zip").c_str()), 0);
    // With -x the whole line must match, so extra or missing bytes in the member fail as well.
    EXPECT_EQ(std::system(("cd " + dir + " && unzip -p a.zip a.gam | grep -qx stored").c_str()), 0);
    EXPECT_EQ(std::system(("cd " + dir + " && tar -tf t.tar | grep -qx 'long/.*x'").c_str()), 0);
    // Gzip members set one after another unpack to their joined contents.
    EXPECT_EQ(std::system(("cd " + dir + " && test \"$(gzip -dc g.gz)\" = 'one two'").c_str()), 0);
}

TEST(ArchiveNames, Cp437AndEscapes)
{
    EXPECT_EQ(utf8_from_cp437("A\x80\xe1\xff"), "A\xc3\x87\xc3\x9f\xc2\xa0");
    EXPECT_EQ(utf8_from_unknown("caf\xc3\xa9"), "caf\xc3\xa9");
    // A lone 0xE9 is not valid UTF-8 and is taken as Latin-1, where it is e with an acute accent;
    // code page 437 has another character there. Valid UTF-8, as in the line above, stays
    // unchanged.
    EXPECT_EQ(utf8_from_unknown("caf\xe9"), "caf\xc3\xa9");
    // Two dots count only as a whole component, with either slash as separator; a leading slash of
    // either kind or a drive letter escapes too.
    const std::vector<std::pair<std::string, bool>> names = {
        {"a/b.gam", false}, {"..", true}, {"a/../b", true}, {"a\\..\\b", true}, {"/etc/x", true},
        {"\\x", true},      {"c:x", true}, {"..a", false},   {"a..", false},    {"a/..b/c", false}};
    for (const auto& [name, escapes] : names) EXPECT_EQ(name_escapes(name), escapes) << name;
}

// The central directory tells where each member's local header starts,
// and its name and size; a directory cut or missing tells nothing, so that
// the members are read front to back.
TEST(ZipDirectory, MembersWhereTheirHeadersStart)
{
    ZipMember zip64{"big.dsk", noise(3000)};
    zip64.zip64 = true;
    ZipMember streamed{"-", noise(2000)};
    // Its local header holds zero for the sizes, so the size expected below can come only from the
    // directory.
    streamed.descriptor = true;
    const std::vector<std::pair<const char*, std::vector<ZipMember>>> rows = {
        {"deflated and stored", {{"a.gam", noise(5000)}, {"b/c.dsk", noise(700), 0}, {"d", ""}}},
        {"zip64", {{"a.gam", noise(100)}, zip64}},
        {"data descriptors", {streamed, {"x", noise(10)}}},
    };
    for (const auto& [shows, members] : rows) {
        SCOPED_TRACE(shows);
        const std::string zip = make_zip(members);
        // Behaves like a positioned file read: fewer bytes than asked for near the end, and 0 from
        // the end on.
        const ReadAt read_at = [&](unsigned char* buffer, std::size_t size, std::int64_t offset) -> std::int64_t {
            if (offset >= static_cast<std::int64_t>(zip.size())) return 0;
            const std::size_t count = std::min(size, zip.size() - static_cast<std::size_t>(offset));
            std::memcpy(buffer, zip.data() + offset, count);
            return static_cast<std::int64_t>(count);
        };
        std::vector<std::int64_t> headers;
        // The expected starts are found by searching for the local header's signature. This works
        // as long as no member's data happens to contain those four bytes, which the fixed noise
        // settles once and for all.
        for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
            headers.push_back(static_cast<std::int64_t>(at));
        EXPECT_EQ(zip_member_starts(read_at, static_cast<std::int64_t>(zip.size())), headers);
        const std::vector<ZipDirectoryEntry> entries = zip_directory(read_at, static_cast<std::int64_t>(zip.size()));
        ASSERT_EQ(entries.size(), members.size());
        // Entries are compared by position, so the directory must also keep the members' order.
        for (std::size_t k = 0; k < members.size(); ++k) {
            EXPECT_EQ(entries[k].name, members[k].name);
            EXPECT_EQ(entries[k].size, static_cast<std::int64_t>(members[k].data.size()));
        }
        // read_at still serves the whole zip; the smaller size alone tells the reader that the
        // file ends early. The end record takes 22 bytes, so one byte less breaks it, and 30 less
        // removes it and reaches into what stands before it.
        for (const std::size_t cut : {zip.size() - 1, zip.size() - 30, zip.size() / 2})
            EXPECT_TRUE(zip_member_starts(read_at, static_cast<std::int64_t>(cut)).empty()) << cut;
    }
}

TEST(ArchiveCrc, MatchesZlibOverPieces)
{
    // Pieces of 13 bytes fall on no word boundary and leave a last piece of 12 (76 * 13 = 988), so
    // odd lengths and the carrying over of the CRC between calls are both tried.
    const std::string data = noise(1000);
    // The build's and the reader's own tables (the page's).
    for (const auto update : {crc32_update, crc32_by_tables}) {
        // As with zlib's crc32, the running value starts at 0 and each result is passed on as it
        // is.
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < data.size(); at += 13)
            crc = update(crc, reinterpret_cast<const unsigned char*>(data.data()) + at,
                         std::min<std::size_t>(13, data.size() - at));
        EXPECT_EQ(crc, zip_crc(data));
    }
}

}  // namespace
