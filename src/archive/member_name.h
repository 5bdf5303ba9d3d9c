#pragma once

#include <string>

// Names as archives store them, made UTF-8, and the names that must never
// be used as a path.

// Code page 437 (zip's names without the UTF-8 flag) as UTF-8.
std::string utf8_from_cp437(const std::string& bytes);
// Bytes that are UTF-8 kept as they are; any other as Latin-1 (tar's and
// gzip's names, which carry no encoding).
std::string utf8_from_unknown(const std::string& bytes);
// Whether a name is absolute or climbs out of where it would be put: a
// leading / or \, a drive (C:), a part "..", or a NUL.
bool name_escapes(const std::string& name);
