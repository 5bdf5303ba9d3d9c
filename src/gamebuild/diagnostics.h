#pragma once

#include <string>

#include "database/text_reader.h"

class InputFile;
struct BuildOptions;

// gamebuild's words on standard error beyond the fault itself: the notes
// that follow a fault, the warnings of a text that builds a game no engine
// would run, and what the files named seem to be when one is in the other's
// place.

// "TEXT:LINE: message" and each note after it, "TEXT:LINE: note: ...".
std::string fault_lines(const std::string& text_name, const TextFault& fault);

// "TEXT:LINE: warning: ..." for each warning the text holds up to line
// (every one where line is 0), the first kShownWarnings of them and a line
// for the rest.
std::string warning_lines(const std::string& text_name, const DatabaseText& text, std::int64_t line = 0);

// The run's last line where the image was built with warnings: "gamebuild:
// NEW: built with 2 warnings, ..."; empty where there are none.
std::string warning_count_line(const std::string& invocation, const std::string& output, std::int64_t count);

// Where the base is no game image: what it and the text are, and the
// command probably meant ("gamebuild: note: ..." lines; empty when nothing
// is known to say). Each file is asked through the descriptor it was
// opened by (none where it could not be opened), never by its name again.
std::string base_notes(const std::string& invocation, const BuildOptions& options, const InputFile* text,
                       const InputFile* base);

// Where the text does not read as far as its counts: the note that it is a
// game image, and how to build from it; empty when it is not one.
std::string text_notes(const std::string& invocation, const BuildOptions& options, const InputFile& text);
