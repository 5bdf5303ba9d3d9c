#pragma once

#include <string_view>

class OutputSink;
class ReadHandle;

// The line forms of the database text. Each writes one line to out.

void write_number_line(OutputSink& out, int value);  // " %d \n"
void write_zero_line(OutputSink& out);               // " 0\n", the action filler
void write_header_end(OutputSink& out);              // " \n"
void write_section_break(OutputSink& out);           // "\n"
// A text held by the caller, written unchanged between double quotes.
void write_quoted_line(OutputSink& out, std::string_view text);

// The next text string of handle between double quotes, by the text rule.
// False when the end of the file cut the text short; the line is closed all
// the same.
bool write_text_line(OutputSink& out, ReadHandle& handle);
// As write_text_line, then a blank and the location: "\"text\" %d \n".
bool write_item_line(OutputSink& out, ReadHandle& handle, int location);
