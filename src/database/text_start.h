#pragma once

#include <cstddef>

// How the first bytes of a file tell a database text: the one test that
// gameconv (before it writes over a file) and gamemap (before it looks for
// an engine marker) both ask, so that they never disagree on what a text is.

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
