#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Archives made from readable descriptions, for the tests and the fuzz
// target: zip, tar and gzip bytes, deflated by zlib.

std::string deflate_raw(const std::string& data);
std::uint32_t zip_crc(const std::string& data);

struct ZipMember {
    ZipMember(std::string name_, std::string data_, int method_ = 8) : name(name_), data(data_), method(method_) {}
    std::string name;
    std::string data;
    int method = 8;                   // 0 stored, 8 deflated; any other is written stored under that number
    bool descriptor = false;          // sizes and CRC after the data, the header's zero
    bool descriptor_signature = true;
    bool size_before = false;         // with a descriptor: the uncompressed size in the header, as a
                                      // writer that knows its input but not its output puts it
    bool zip64 = false;               // zip64 sizes (0xFFFFFFFF in the header, the extra field's)
    bool utf8 = true;                 // the UTF-8 flag; without it the name is code page 437
    bool encrypted = false;           // the flag alone; the data as given
    bool wrong_crc = false;           // the CRC stored one more than the data's
    std::int64_t claimed_size = -1;   // the uncompressed size stored, where not the data's
};
// The members with a central directory and its end record (zip64's too
// where any member is zip64).
std::string make_zip(const std::vector<ZipMember>& members);

struct TarMember {
    TarMember(std::string name_, std::string data_, char type_ = '0') : name(name_), data(data_), type(type_) {}
    std::string name;
    std::string data;
    char type = '0';
    bool pax = false;        // the name in a pax header, the header's own cut to 100 bytes
    bool gnu_long = false;   // the name in a GNU long name header
    bool gnu_magic = false;  // "ustar  " rather than "ustar" and version "00"
    std::string link;        // a link's target
};
// The members and the two blocks of zeros that end a tar.
std::string make_tar(const std::vector<TarMember>& members);

// A gzip file of one member for each part, the first storing name where it
// is not empty; wrong_crc spoils the last member's CRC.
std::string make_gzip(const std::vector<std::string>& parts, const std::string& name = "", bool wrong_crc = false);
