// gamemap on archives, black-box: each member of a zip, a tar, a gzip file,
// a .tar.gz and an archive inside an archive is a file of a collection to
// every form; every refusal and fault is named and the rest read on; a
// member of 4 GiB of zeros is scanned in little memory and leaves nothing.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "archive_builder.h"
#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using nlohmann::json;
using testing_support::RunResult;
using testing_support::run_gamemap;
using testing_support::ScratchDir;

std::string lighthouse()
{
    static const std::string bytes = [] {
        ScratchDir dir;
        std::filesystem::copy_file(GAMECONV_SOURCE_DIR "/examples/lighthouse.gam", dir.file("l.gam"));
        return dir.read("l.gam");
    }();
    return bytes;
}

// A game of the engine that the scan finds as a game.
std::string engine_game(int engine)
{
    return image::build_image(samples::scanned_game(engine));
}

// Bytes that hold no marker.
std::string filler(std::size_t size, unsigned seed)
{
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>('a' + (seed >> 16) % 20);
    }
    return out;
}

// A disk with the image planted at offset.
std::string disk(const std::string& image, std::size_t offset, unsigned seed)
{
    return filler(offset, seed) + image + filler(3000, seed + 1);
}

struct Planted {
    std::string member;  // its path in the archive, as gamemap names it
    std::int64_t offset;
    std::string image;
};

struct KindRow {
    const char* kind;
    std::string file;
    std::function<std::string()> bytes;
    std::size_t members;
    std::vector<Planted> planted;
};

const std::vector<KindRow>& kind_rows()
{
    static const std::vector<KindRow> rows = {
        {"zip, deflated", "games.zip",
         [] { return make_zip({{"a.gam", lighthouse()}, {"disks/side 1.dsk", disk(engine_game(1), 4000, 1)}}); }, 2,
         {{"a.gam", 0, lighthouse()}, {"disks/side 1.dsk", 4000, engine_game(1)}}},
        {"zip, stored", "stored.zip", [] { return make_zip({{"b.dsk", disk(lighthouse(), 777, 2), 0}}); }, 1,
         {{"b.dsk", 777, lighthouse()}}},
        {"zip written to a stream (data descriptors)", "stream.zip",
         [] {
             ZipMember m{"-", disk(engine_game(2), 100, 3)};
             m.descriptor = true;
             return make_zip({m});
         },
         1, {{"-", 100, engine_game(2)}}},
        {"zip64", "z64.zip",
         [] {
             ZipMember m{"big.dsk", disk(engine_game(3), 9000, 4)};
             m.zip64 = true;
             return make_zip({m});
         },
         1, {{"big.dsk", 9000, engine_game(3)}}},
        {"tar (ustar, pax name)", "site.tar",
         [] {
             TarMember pax{std::string(120, 'p') + ".gam", lighthouse()};
             pax.pax = true;
             return make_tar({{"dir/", "", '5'}, {"x.dsk", disk(engine_game(0), 512, 5)}, pax});
         },
         3, {{"x.dsk", 512, engine_game(0)}, {std::string(120, 'p') + ".gam", 0, lighthouse()}}},
        {"gzip, two members", "disk.dsk.gz",
         [] {
             const std::string whole = disk(lighthouse(), 2000, 6);
             return make_gzip({whole.substr(0, 3000), whole.substr(3000)});
         },
         1, {{"disk.dsk", 2000, lighthouse()}}},
        {"gzip larger than the bytes the scan holds of it: inflated again from its start", "big.dsk.gz",
         [] { return make_gzip({disk(lighthouse(), 5 << 20, 11)}); }, 1, {{"big.dsk", 5 << 20, lighthouse()}}},
        {".tar.gz", "site.tar.gz",
         [] { return make_gzip({make_tar({{"a/one.dsk", disk(lighthouse(), 10, 7)}, {"two.gam", engine_game(1)}})}); },
         2, {{"a/one.dsk", 10, lighthouse()}, {"two.gam", 0, engine_game(1)}}},
        {"zip inside a zip, gzip inside a zip", "outer.zip",
         [] {
             return make_zip({{"inner.zip", make_zip({{"disks/a.dsk", disk(lighthouse(), 300, 8)}})},
                              {"c.dsk.gz", make_gzip({disk(engine_game(1), 50, 9)})}});
         },
         2, {{"inner.zip/disks/a.dsk", 300, lighthouse()}, {"c.dsk.gz", 50, engine_game(1)}}},
    };
    return rows;
}

TEST(GamemapArchives, EveryKindScannedAndExtractedByteForByte)
{
    for (const KindRow& row : kind_rows()) {
        SCOPED_TRACE(row.kind);
        ScratchDir dir;
        dir.write(row.file, row.bytes());
        const RunResult scan = run_gamemap({"gamemap", "--scan", "-j", row.file}, dir);
        ASSERT_EQ(scan.status, 0) << scan.err << scan.out;
        const json listing = json::parse(scan.out);
        std::size_t members = 0, found = 0;
        for (const json& member : listing) {
            ++members;
            EXPECT_EQ(member["file"], row.file);
            for (const json& image : member["images"])
                for (const Planted& planted : row.planted)
                    if (member["member"] == planted.member && image["offset"] == planted.offset &&
                        image["extent"] == static_cast<std::int64_t>(planted.image.size()))
                        ++found;
        }
        EXPECT_EQ(members, row.members - (row.file == "site.tar" ? 1 : 0));
        EXPECT_EQ(found, row.planted.size()) << scan.out;
        const RunResult extract = run_gamemap({"gamemap", "--extract", "out", row.file}, dir);
        EXPECT_EQ(extract.status, 0) << extract.err;
        for (const Planted& planted : row.planted) {
            std::string stem = planted.member.substr(planted.member.find_last_of('/') + 1);
            if (stem.rfind('.') != std::string::npos && stem.rfind('.') > 0) stem.erase(stem.rfind('.'));
            const std::string name = "out/" + stem + "@" + std::to_string(planted.offset) + ".gam";
            ASSERT_TRUE(dir.exists(name)) << name << "\n" << extract.out;
            EXPECT_EQ(dir.read(name), planted.image) << name;
        }
    }
}

TEST(GamemapArchives, EachFormNamesArchiveAndMember)
{
    ScratchDir dir;
    dir.write("games.zip", make_zip({{"disks/side 1.dsk", lighthouse()}, {"notes.txt", "no game here\n"}}));
    std::filesystem::create_directory(dir.file("disks"));
    dir.write("disks/side 1.dsk", lighthouse());
    dir.write("notes.txt", "no game here\n");
    // The table map of a member is the map of the file it holds, under a
    // heading that names both.
    const RunResult single = run_gamemap({"gamemap", "disks/side 1.dsk", "notes.txt"}, dir);
    std::string expected = single.out;
    for (const std::string name : {"disks/side 1.dsk", "notes.txt"})
        for (std::size_t at = expected.find(name); at != std::string::npos; at = expected.find(name, at + name.size() + 11))
            expected.insert(at, "games.zip: ");
    const RunResult map = run_gamemap({"gamemap", "games.zip"}, dir);
    EXPECT_EQ(map.out, expected);
    EXPECT_EQ(map.status, single.status);
    EXPECT_NE(map.out.find("==> games.zip: disks/side 1.dsk <==\n"), std::string::npos);

    // The map of a member is the map of the file it holds, its title and
    // its messages naming both.
    const RunResult single_map = run_gamemap({"gamemap", "-m", "disks/side 1.dsk", "notes.txt"}, dir);
    std::string expected_map = single_map.out, expected_err = single_map.err;
    for (std::string* text : {&expected_map, &expected_err})
        for (const std::string name : {"disks/side 1.dsk", "notes.txt"})
            for (std::size_t at = text->find(name); at != std::string::npos; at = text->find(name, at + name.size() + 11))
                text->insert(at, "games.zip: ");
    const RunResult map_dot = run_gamemap({"gamemap", "-m", "games.zip"}, dir);
    EXPECT_EQ(map_dot.out, expected_map);
    EXPECT_EQ(map_dot.err, expected_err);
    EXPECT_EQ(map_dot.status, single_map.status);
    EXPECT_NE(map_dot.out.find("// map of games.zip: disks/side 1.dsk (engine 0, "), std::string::npos) << map_dot.out;

    // Every JSON document has the file and the member.
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"-j"}, {"-r", "-j"}, {"-m", "-j"}, {"-s", "-j"}, {"--scan", "-j"}}) {
        std::vector<std::string> argv = {"gamemap"};
        argv.insert(argv.end(), form.begin(), form.end());
        argv.push_back("games.zip");
        const RunResult run = run_gamemap(argv, dir);
        const json documents = json::parse(run.out);
        ASSERT_EQ(documents.size(), 2u) << form[0];
        EXPECT_EQ(documents[0]["file"], "games.zip") << form[0];
        EXPECT_EQ(documents[0]["member"], "disks/side 1.dsk") << form[0];
        EXPECT_EQ(documents[1]["member"], "notes.txt") << form[0];
    }
    // The summary: a row for each member.
    const RunResult summary = run_gamemap({"gamemap", "-s", "games.zip"}, dir);
    EXPECT_NE(summary.out.find("games.zip: disks/side 1.dsk"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("games.zip: notes.txt"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("2 images: 1 whole"), std::string::npos) << summary.out;
}

// The aligned summary: a zip's rows fitted to its widest member, as its
// central directory names them, before its first row; a member that only
// its row names (inside a .tar.gz) widens the columns from its row on. A
// plain file's row keeps the width its own name gives.
TEST(GamemapArchives, SummaryRowsOfMembersAligned)
{
    ScratchDir dir;
    dir.write("a.gam", lighthouse());
    dir.write("g.zip", make_zip({{"disks/side 1.dsk", lighthouse()}, {"notes.txt", "no game here\n"}}));
    dir.write("t.tgz", make_gzip({make_tar({{"disks/side 1.dsk", lighthouse()}, {"a/a much longer name.txt", "no game here\n"}})}));
    const RunResult summary = run_gamemap({"gamemap", "-s", "a.gam", "g.zip", "t.tgz"}, dir);
    const std::string game = "  6142  0 (Velmoran)     whole             -                      converts every table\n";
    const std::string none = "    13  none             not a game image  -                      stops: Cannot understand the engine!\n";
    EXPECT_EQ(summary.out, "a.gam" + game +
                               "g.zip: disks/side 1.dsk" + game +
                               "g.zip: notes.txt       " + none +
                               "t.tgz: disks/side 1.dsk" + game +
                               "t.tgz: a/a much longer name.txt" + none +
                               "5 images: 3 whole, 0 damaged, 0 not converted, 2 not game images, 0 unreadable\n");
}

struct RefusalRow {
    const char* shows;
    std::function<std::string()> bytes;
    std::string err;  // what standard error says, the invocation "gamemap"; {size}: the archive's
    int status;
    std::vector<std::string> written;  // by --extract, inside out/
};

const std::vector<RefusalRow>& refusal_rows()
{
    static const std::vector<RefusalRow> rows = {
        {"a CRC that does not match: what was read listed, then named",
         [] {
             ZipMember m{"bad.dsk", disk(lighthouse(), 64, 1)};
             m.wrong_crc = true;
             return make_zip({m, {"good.gam", lighthouse()}});
         },
         "gamemap: a.zip: bad.dsk: its CRC does not match\n", 2, {"bad@64.gam", "good@0.gam"}},
        {"an archive cut short: the members before the cut read, the cut named",
         [] {
             const std::string whole = make_zip({{"first.gam", lighthouse()}, {"second", filler(50000, 3), 0}});
             return whole.substr(0, whole.size() - 30000);
         },
         "gamemap: a.zip: second: it is cut short\ngamemap: a.zip: it is cut short at byte {size}\n", 2,
         {"first@0.gam"}},
        {"an encrypted member, named and skipped",
         [] {
             ZipMember m{"secret.gam", lighthouse(), 0};
             m.encrypted = true;
             return make_zip({m, {"open.gam", lighthouse()}});
         },
         "gamemap: a.zip: secret.gam: it is encrypted; not read\n", 2, {"open@0.gam"}},
        {"methods not read, named and skipped",
         [] { return make_zip({{"b.gam", "x", 12}, {"l.gam", "x", 14}, {"z.gam", "x", 93}, {"x.gam", "x", 95},
                               {"open.gam", lighthouse()}}); },
         "gamemap: a.zip: b.gam: it is compressed by bzip2, which gamemap does not read; not read\n"
         "gamemap: a.zip: l.gam: it is compressed by LZMA, which gamemap does not read; not read\n"
         "gamemap: a.zip: z.gam: it is compressed by zstd, which gamemap does not read; not read\n"
         "gamemap: a.zip: x.gam: it is compressed by xz, which gamemap does not read; not read\n",
         2, {"open@0.gam"}},
        {"names that climb or are absolute: listed as stored, written inside the folder",
         [] {
             return make_zip({{"../../up.gam", lighthouse()}, {"/abs/root.gam", lighthouse()},
                              {"C:\\win\\drive.gam", lighthouse()}, {"../", ""}});
         },
         "gamemap: a.zip: 1 folder, link or device skipped\n", 0, {"up@0.gam", "root@0.gam", "drive@0.gam"}},
        {"members of one stem in different folders kept apart",
         [] { return make_zip({{"a/disk.dsk", lighthouse()}, {"b/disk.dsk", lighthouse()}, {"c/disk.img", lighthouse()}}); },
         "", 0, {"disk@0.gam", "disk~2@0.gam", "disk~3@0.gam"}},
    };
    return rows;
}

TEST(GamemapArchives, RefusalsNamedTheRestReadOn)
{
    for (const RefusalRow& row : refusal_rows()) {
        SCOPED_TRACE(row.shows);
        ScratchDir dir;
        const std::string bytes = row.bytes();
        dir.write("a.zip", bytes);
        std::string err = row.err;
        if (const std::size_t at = err.find("{size}"); at != std::string::npos)
            err.replace(at, 6, std::to_string(bytes.size()));
        const RunResult scan = run_gamemap({"gamemap", "--scan", "a.zip"}, dir);
        EXPECT_EQ(scan.err, err);
        EXPECT_EQ(scan.status, row.status);
        const RunResult extract = run_gamemap({"gamemap", "--extract", "out", "a.zip"}, dir);
        EXPECT_EQ(extract.err, err);
        std::vector<std::string> written;
        for (const auto& file : std::filesystem::recursive_directory_iterator(dir.path()))
            if (file.is_regular_file() && file.path().filename() != "a.zip")
                written.push_back(std::filesystem::relative(file.path(), dir.path()).string());
        std::vector<std::string> expected;
        for (const std::string& name : row.written) expected.push_back("out/" + name);
        std::sort(written.begin(), written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected);
    }
}

// An archive with nothing in it (a zip of its end record alone) is said in
// every form, as a file without a game is, with
// status 1; the JSON forms print an empty array. A tar of a folder alone
// counts what it skipped, and its JSON is an empty array too. (A tar's end
// blocks alone are zeros, which name no kind of file.)
TEST(GamemapArchives, AnArchiveOfNoMembersIsSaid)
{
    const struct {
        const char* shows;
        std::string name, bytes, err;
    } archives[] = {
        {"a zip of no members", "e.zip", make_zip({}), "gamemap: e.zip: an archive of no members\n"},
        {"a tar of a folder alone", "f.tar", make_tar({{"disks/", "", '5'}}),
         "gamemap: f.tar: 1 folder, link or device skipped\n"},
    };
    const struct {
        std::vector<std::string> flags;
        bool json;
    } forms[] = {{{}, false},      {{"-j"}, true},     {{"-r"}, false},         {{"-r", "-j"}, true},
                 {{"-m"}, false},  {{"-m", "-j"}, true}, {{"--scan"}, false},  {{"--scan", "-j"}, true},
                 {{"-s", "-j"}, true}};
    for (const auto& archive : archives) {
        SCOPED_TRACE(archive.shows);
        ScratchDir dir;
        dir.write(archive.name, archive.bytes);
        for (const auto& form : forms) {
            std::vector<std::string> argv = {"gamemap"};
            argv.insert(argv.end(), form.flags.begin(), form.flags.end());
            argv.push_back(archive.name);
            SCOPED_TRACE(argv[1 % argv.size()]);
            const RunResult run = run_gamemap(argv, dir);
            EXPECT_EQ(run.out, form.json ? "[]\n" : "");
            EXPECT_EQ(run.err, archive.err);
            EXPECT_EQ(run.status, archive.name == "f.tar" ? 0 : 1);
        }
    }
}

// A zip of many members: disks with games planted at places of their own,
// files of no game, a folder, an encrypted member, one whose CRC does not
// match, a zip inside, one written to a stream, and one whose listing is
// longer than a member's scan holds for its turn.
std::string many_members_zip(std::size_t disks)
{
    std::vector<ZipMember> members;
    for (std::size_t k = 0; k < disks; ++k) {
        const std::string image = k % 3 == 0 ? lighthouse() : engine_game(static_cast<int>(k % 4));
        members.push_back({"disks/disk " + std::to_string(k) + ".dsk",
                           disk(image, 1000 + 97 * k, static_cast<unsigned>(k)), k % 5 == 4 ? 0 : 8});
        if (k % 7 == 3) members.push_back({"notes " + std::to_string(k) + ".txt", filler(5000 + k, 40u + k)});
    }
    members.insert(members.begin() + 2, {"folder/", ""});
    ZipMember secret{"secret.gam", lighthouse(), 0};
    secret.encrypted = true;
    members.insert(members.begin() + 5, secret);
    ZipMember bad{"bad.dsk", disk(lighthouse(), 64, 1)};
    bad.wrong_crc = true;
    members.insert(members.begin() + 9, bad);
    members.insert(members.begin() + 11, {"inner.zip", make_zip({{"a.dsk", disk(lighthouse(), 300, 8)}, {"b.gam", engine_game(1)}})});
    ZipMember streamed{"-", disk(engine_game(2), 100, 3)};
    streamed.descriptor = true;
    members.insert(members.begin() + 13, streamed);
    std::string markers;
    for (int k = 0; k < 40000; ++k) markers += "NORT" + filler(60, 7u + static_cast<unsigned>(k % 13));
    members.push_back({"markers.bin", markers});
    members.push_back({"last.gam", lighthouse()});
    return make_zip(members);
}

// A zip with bytes between its first two members, its directory moved on
// past them: the members it tells start where they stand, but the first
// does not end where the second starts, and a reading front to back finds
// the bytes there. From there on one member after another.
std::string gap_zip()
{
    std::string first = make_zip({{"one.gam", lighthouse()}});
    first.erase(first.find("PK\x01\x02"));
    std::string zip = make_zip({{"one.gam", lighthouse()}, {"two.dsk", disk(engine_game(1), 40, 2)},
                                {"three.gam", lighthouse()}});
    const std::uint32_t gap = 100, cut = static_cast<std::uint32_t>(first.size());
    const auto field = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(k)]);
        return value;
    };
    const auto move_on = [&](std::size_t at) {
        const std::uint32_t value = field(at);
        if (value < cut) return;
        for (int k = 0; k < 4; ++k) zip[at + static_cast<std::size_t>(k)] = static_cast<char>(((value + gap) >> (8 * k)) & 0xFF);
    };
    const std::size_t end = zip.size() - 22;
    for (std::size_t at = field(end + 16); at < end; at += 46 + (field(at + 28) & 0xFFFF) + (field(at + 30) & 0xFFFF) + (field(at + 32) & 0xFFFF))
        move_on(at + 42);
    move_on(end + 16);
    return zip.substr(0, cut) + std::string(gap, 'x') + zip.substr(cut);
}

struct SideBySideRow {
    const char* shows;
    std::function<std::string()> bytes;
    std::vector<std::string> options;
    const char* existing = nullptr;  // a file in the way of an image, made before each run
};

// The scan takes the members of a zip side by side, a few at once, and
// prints each in its turn: what it prints, to either stream, and its
// status are those of one member after another (GAMEMAP_MEMBERS=1).
TEST(GamemapArchives, MembersScannedSideBySideAsOneAfterAnother)
{
    const std::vector<SideBySideRow> rows = {
        {"listing", [] { return many_members_zip(40); }, {"--scan"}},
        {"JSON", [] { return many_members_zip(40); }, {"--scan", "-j"}},
        {"every candidate, after a file", [] { return many_members_zip(40); }, {"--scan", "--all", "lighthouse.gam"}},
        {"JSON after a file, into a file", [] { return many_members_zip(12); },
         {"--scan", "-j", "-o", "list.json", "lighthouse.gam"}},
        {"two members", [] { return make_zip({{"a.gam", lighthouse()}, {"b.dsk", disk(engine_game(1), 9, 4)}}); },
         {"--scan"}},
        {"bytes between members", gap_zip, {"--scan", "-j"}},
        {"a member of no stored size, larger than the bytes the scan holds: inflated again from its start",
         [] {
             ZipMember streamed{"big.dsk", disk(lighthouse(), 5 << 20, 12)};
             streamed.descriptor = true;
             return make_zip({{"a.gam", lighthouse()}, streamed, {"c.gam", engine_game(1)}});
         },
         {"--scan", "-j"}},
        {"an archive cut short",
         [] {
             const std::string whole = many_members_zip(20);
             return whole.substr(0, whole.size() / 2);
         },
         {"--scan"}},
        {"extraction: the images written, their stems kept apart in member order",
         [] {
             std::vector<ZipMember> members;
             for (int k = 0; k < 24; ++k)
                 members.push_back({(k % 2 ? "a/" : "b/") + std::string("disk.dsk"), disk(lighthouse(), 10 + 3 * static_cast<std::size_t>(k), static_cast<unsigned>(k))});
             return make_zip(members);
         },
         {"--extract", "out"}},
        {"extraction of every kind of member, after a file", [] { return many_members_zip(30); },
         {"--extract", "out", "lighthouse.gam"}},
        {"extraction, a file in the way of one image", [] { return many_members_zip(20); }, {"--extract", "out"},
         "out/disk 7@1679.gam"},
    };
    for (const SideBySideRow& row : rows) {
        SCOPED_TRACE(row.shows);
        ScratchDir dir;
        dir.write("many.zip", row.bytes());
        dir.write("lighthouse.gam", lighthouse());
        std::vector<std::string> argv = {"gamemap"};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        argv.push_back("many.zip");
        // What a run wrote (the listing's file, the images extracted), by
        // name, and then removed.
        const auto written = [&] {
            std::map<std::string, std::string> files;
            for (const auto& file : std::filesystem::recursive_directory_iterator(dir.path())) {
                const std::string name = std::filesystem::relative(file.path(), dir.path()).string();
                if (file.is_regular_file() && name != "many.zip" && name != "lighthouse.gam") files[name] = dir.read(name);
            }
            std::filesystem::remove_all(dir.file("out"));
            std::filesystem::remove(dir.file("list.json"));
            return files;
        };
        if (row.existing) {
            std::filesystem::create_directory(dir.file("out"));
            dir.write(row.existing, "taken");
        }
        ::setenv("GAMEMAP_MEMBERS", "1", 1);
        const RunResult one = run_gamemap(argv, dir);
        const std::map<std::string, std::string> one_files = written();
        ::unsetenv("GAMEMAP_MEMBERS");
        if (row.existing) {
            std::filesystem::create_directory(dir.file("out"));
            dir.write(row.existing, "taken");
        }
        const RunResult many = run_gamemap(argv, dir);
        const std::map<std::string, std::string> many_files = written();
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many_files, one_files);
        EXPECT_FALSE(one.out.empty() && one_files.empty());
    }
    // The listing holds every member, in the order they lie.
    ScratchDir dir;
    dir.write("many.zip", many_members_zip(40));
    const RunResult scan = run_gamemap({"gamemap", "--scan", "-j", "many.zip"}, dir);
    const json listing = json::parse(scan.out);
    std::vector<std::string> disks;
    for (const json& member : listing)
        if (member.contains("member") && member["member"].get<std::string>().rfind("disks/", 0) == 0) {
            disks.push_back(member["member"]);
            ASSERT_EQ(member["images"].size(), 1u) << member.dump();
        }
    ASSERT_EQ(disks.size(), 40u);
    for (std::size_t k = 0; k < disks.size(); ++k) EXPECT_EQ(disks[k], "disks/disk " + std::to_string(k) + ".dsk");
}

// 4 GiB of zeros deflated, a gzip file of a few MiB.
std::string zeros_gzip()
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string deflated;
    std::string out(1 << 16, '\0');
    for (int k = 0; k < 4096; ++k) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = k == 4095 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            deflated.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    std::string gzip("\x1f\x8b\x08\0\0\0\0\0\x02\x03", 10);
    gzip += deflated;
    std::uint32_t zero_crc = 0;
    for (int k = 0; k < 4096; ++k)
        zero_crc = static_cast<std::uint32_t>(
            crc32_combine(zero_crc, crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size()), zeros.size()));
    for (int shift = 0; shift < 32; shift += 8) gzip += static_cast<char>((zero_crc >> shift) & 0xFF);
    gzip += std::string(4, '\0');  // the size modulo 2^32
    return gzip;
}

TEST(GamemapArchives, FourGibOfZerosInLittleMemoryLeavingNothing)
{
    if (testing_support::under_wine()) GTEST_SKIP() << "4 GiB under Wine takes minutes";
    ScratchDir dir;
    dir.write("zeros.gz", zeros_gzip());
    std::filesystem::create_directory(dir.file("tmp"));
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", dir.file("tmp").c_str(), 1);
    const RunResult scan = run_gamemap({"gamemap", "--scan", "zeros.gz"}, dir);
    if (before) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(scan.out, "==> zeros.gz: zeros <==\n0 game images, 0 markers without a game\n");
    EXPECT_EQ(scan.err, "");
    EXPECT_EQ(scan.status, 1);
    // AddressSanitizer's shadow and quarantine take memory of their own: the
    // bound is the program's, held where it is built without them.
    if (!std::getenv("ASAN_OPTIONS")) {
        EXPECT_LE(scan.peak_kb, 64 * 1024);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
}

}  // namespace
