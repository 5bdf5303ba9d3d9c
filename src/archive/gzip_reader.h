#pragma once

#include <memory>
#include <string>

#include "archive/member_reader.h"

class ByteStream;

// A gzip file as an archive of one member: the data of all its gzip
// members one after another, as gzip -d gives them, each member's CRC and
// size checked. The member's name is the one its header stores, else
// fallback.
std::unique_ptr<MemberReader> read_gzip(ByteStream& stream, const std::string& fallback);
