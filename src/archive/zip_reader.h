#pragma once

#include <memory>

#include "archive/member_reader.h"

class ByteStream;

// A zip read front to back by its local headers, as a stream is read: each
// header, its data (stored or deflated; zip64's sizes; a data descriptor
// after it, as a stream's writer puts it), up to the central directory,
// which ends the members.
std::unique_ptr<MemberReader> read_zip(ByteStream& stream);
