#pragma once

#include <cstddef>

// How the first bytes of a file tell a database text, for the one rule of
// text or game image (image/file_kind.h) that gameconv, gamemap and
// gamebuild all ask, so that they never disagree on what a text is.

// A byte order mark that an editor or a shell may put before the text.
enum class ByteOrderMark { none, utf8, utf16le, utf16be };

// The mark that bytes begin with, and its size in bytes.
ByteOrderMark byte_order_mark(const unsigned char* bytes, std::size_t size);
std::size_t mark_size(ByteOrderMark mark);

// Whether bytes, the start of a file, begin as a database text does: after
// a byte order mark, if any, a first line of one number or more (an optional
// sign and digits) with blanks, tabs, vertical tabs or form feeds around
// them, ended by LF, CR LF or a lone CR. A text in UTF-16 is judged by its
// characters, so that it can be named for what it is.
bool begins_as_database_text(const unsigned char* bytes, std::size_t size);

// How far the first bytes read as the header block of a database text: its
// twelve numbers as %d reads them (blanks and line ends between them, an
// optional sign, a value that fits an int), then the rest of the last
// number's line blank and the header end line, a line of blanks alone
// (after a byte order mark, if any; not in UTF-16).
enum class HeaderBlock {
    whole,  // all of it
    cut,    // the file ends inside it: every byte up to its end reads as it,
            // and a digit is among them
    none,   // anything else
};

// at_end: the bytes are all the file holds.
HeaderBlock header_block(const unsigned char* bytes, std::size_t size, bool at_end);

// Whether bytes hold text alone: no control byte but the blanks and the line
// ends (tab, LF, VT, FF, CR), no zero byte and no DEL. Letters above 127
// (UTF-8, Latin-1) are text.
bool text_bytes_only(const unsigned char* bytes, std::size_t size);
