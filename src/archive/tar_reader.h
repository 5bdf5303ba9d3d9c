#pragma once

#include <memory>

#include "archive/member_reader.h"

class ByteStream;

// A tar read header by header: ustar (its prefix joined to the name), pax
// extended headers (path, size) and GNU long names.
std::unique_ptr<MemberReader> read_tar(ByteStream& stream);

// Whether a 512-byte block is a tar header: "ustar" at 257 and its checksum
// right.
bool is_tar_header(const unsigned char* block);
