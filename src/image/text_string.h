#pragma once

#include <cstddef>
#include <string>

class ReadHandle;

// Text strings of the game image end with a zero byte and store no length.
// Readers scan for the zero a buffered block at a time.

// How many bytes of the block come before its first zero byte; all of them
// when it holds none.
std::size_t before_zero(const unsigned char* block, std::size_t available);

// Reads past the next text string, up to and including its zero byte. False
// when the end of the file comes first: the text then ends there, and the
// handle stays at the end.
bool skip_text(ReadHandle& handle);

// As skip_text, keeping the text's first bytes, up to limit of them, in head.
bool read_text_head(ReadHandle& handle, std::size_t limit, std::string& head);
