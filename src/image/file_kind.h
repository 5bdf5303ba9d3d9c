#pragma once

#include <string>

#include "platform/os.h"

class ReadHandle;
struct EngineTable;

// Text or game image: the one rule that every program asks, of an input
// before it maps it and of an output before it writes over it.
//
// A file is a database text where its header block reads whole (twelve
// numbers and the header end line). Where it does not and an engine's
// marker stands at its offset, it is a game image, unless the bytes from
// its start to the end of that engine's marker and header are text alone
// (letters, blanks, line ends: a file of notes that says "NORTH" there).
// Else a file that begins as a text does (a first line of numbers, or a
// header block cut short by the end of the file) is a database text, damaged
// or cut; anything else is neither.
enum class FileKind { database_text, game_image, neither };

// The kind of the file on handle, from its origin on. A read that fails
// leaves the handle's read_failed() set; the kind is then as far as it read.
FileKind file_kind(ReadHandle& handle, const EngineTable& engines);

// What an output holds, asked before it is written over: the kind of a
// regular file, read through the descriptor that is to be written; neither
// for anything else (a terminal, a pipe, a device holds nothing a write could
// lose) and for a file that cannot be read.
FileKind output_kind(os::File file, const EngineTable& engines);
// The same for a file that only a name reaches (standard output, open for
// writing alone, through os::name_of; an output checked before it is made).
FileKind output_kind(const std::string& name, const EngineTable& engines);
