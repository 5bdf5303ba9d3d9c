/*
 * Builds the line forms of the database text from small writes to the sink, which buffers them.
 * Numbers share one formatter, and quoted texts either come from the caller or stream from a
 * handle through copy_text.
 */
#include "writer/lines.h"

#include <cstdint>

#include "writer/output_sink.h"
#include "writer/text.h"

namespace {

// "%d \n", formatted by hand: most lines of an action block are numbers.
void write_value_end(OutputSink& out, int value)
{
    // The longest line, -2147483648 with its blank and line feed, takes 13 bytes.
    char line[16];
    char* end = line + sizeof line;
    char* p = end;
    *--p = '\n';
    *--p = ' ';
    // Negating as unsigned keeps the lowest int defined, since its positive value does not fit an
    // int.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                        : static_cast<std::uint32_t>(value);
    // Digits come out last first, which is why the line fills from its end; testing after the body
    // gives 0 its one digit.
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    out.write(p, static_cast<std::size_t>(end - p));
}

}  // namespace

void write_number_line(OutputSink& out, int value)
{
    out.put(' ');
    write_value_end(out, value);
}

void write_zero_line(OutputSink& out)
{
    out.write(" 0\n");
}

void write_header_end(OutputSink& out)
{
    out.write(" \n");
}

void write_section_break(OutputSink& out)
{
    out.put('\n');
}

void write_quoted_line(OutputSink& out, std::string_view text)
{
    out.put('"');
    out.write(text);
    out.write("\"\n");
}

bool write_text_line(OutputSink& out, ReadHandle& handle)
{
    out.put('"');
    bool whole = copy_text(handle, out);
    out.write("\"\n");
    return whole;
}

bool write_item_line(OutputSink& out, ReadHandle& handle, int location)
{
    out.put('"');
    bool whole = copy_text(handle, out);
    // The location brings no blank of its own before its digits.
    out.write("\" ");
    write_value_end(out, location);
    return whole;
}
