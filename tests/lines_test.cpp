// The line forms of the database text and the text rule, written into
// memory.

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>

#include "image/read_handle.h"
#include "image/text_string.h"
#include "program_runner.h"
#include "writer/lines.h"
#include "writer/output_sink.h"
#include "writer/text.h"

namespace {

using testing_support::Device;
using testing_support::kNoDevices;
using testing_support::ScratchDir;

// Runs one writer against a sink over a string and hands back the exact bytes, so a test can
// compare spaces and line ends too. What the writer returns is dropped here; a test that needs it
// captures a variable by reference in its lambda.
template <typename Write>
std::string written(Write write)
{
    std::string text;
    {
        OutputSink out(text);
        write(out);
        // The sink buffers, so without the flush the string could still lack the end of the output
        // when it is compared.
        out.flush();
    }
    return text;
}

TEST(Lines, NumberAndFixedForms)
{
    struct Case {
        int value;
        const char* line;
    } cases[] = {{0, " 0 \n"}, {-1, " -1 \n"}, {-257, " -257 \n"}, {65535, " 65535 \n"},
                 {INT_MIN, " -2147483648 \n"}, {INT_MAX, " 2147483647 \n"}};
    for (const auto& c : cases)
        EXPECT_EQ(written([&](OutputSink& out) { write_number_line(out, c.value); }), c.line);
    // The zero line is one character shorter than the number line of 0.
    EXPECT_EQ(written([](OutputSink& out) { write_zero_line(out); }), " 0\n");
    // These two differ by a single space: the header end is a space and a newline, the section
    // break a bare newline.
    EXPECT_EQ(written([](OutputSink& out) { write_header_end(out); }), " \n");
    EXPECT_EQ(written([](OutputSink& out) { write_section_break(out); }), "\n");
    EXPECT_EQ(written([](OutputSink& out) { write_quoted_line(out, "AUTO"); }), "\"AUTO\"\n");
    EXPECT_EQ(written([](OutputSink& out) { write_quoted_line(out, ""); }), "\"\"\n");
}

// The stored bytes include the closing zero byte, so their count is also the offset where the next
// text starts.
struct TextCase {
    const char* shows;
    std::string stored;  // the bytes of the text table
    std::string text_line;
    std::string item_line;  // the same text with location 7
};

// Each length is spelled out because a string built from the bare literal would stop at the zero
// byte: "Old rope" is 8 characters, 9 with its zero.
const TextCase kTextCases[] = {
    {"plain", std::string("Old rope\0", 9), "\"Old rope\"\n", "\"Old rope\" 7 \n"},
    {"empty", std::string("\0", 1), "\"\"\n", "\"\" 7 \n"},
    {"double quote to grave accent, grave accent kept", std::string("say \"hi\" `x`\0", 13),
     "\"say `hi` `x`\"\n", "\"say `hi` `x`\" 7 \n"},
    {"newline and carriage return unchanged", std::string("a\nb\rc\0", 6), "\"a\nb\rc\"\n",
     "\"a\nb\rc\" 7 \n"},
    {"bytes 128 to 255 unchanged", std::string("\x80\xc8\xff\0", 4), "\"\x80\xc8\xff\"\n",
     "\"\x80\xc8\xff\" 7 \n"},
};

TEST(Lines, TextRule)
{
    for (const auto& c : kTextCases) {
        ScratchDir dir;
        // The tail has no zero byte, so a reader that missed the end of the text would run to the
        // end of the file: offset 13 instead of 9 for the plain case.
        dir.write("f", c.stored + "rest");
        ReadHandle handle;
        ASSERT_TRUE(handle.open(dir.file("f")));
        // Starts as the opposite of the expected result, so only the call can make the check below
        // pass.
        bool whole = false;
        EXPECT_EQ(written([&](OutputSink& out) { whole = write_text_line(out, handle); }),
                  c.text_line)
            << c.shows;
        EXPECT_TRUE(whole);
        // The handle stands on the byte after the zero byte.
        EXPECT_EQ(handle.tell(), static_cast<std::int64_t>(c.stored.size())) << c.shows;
        handle.seek(0);
        EXPECT_EQ(written([&](OutputSink& out) { write_item_line(out, handle, 7); }), c.item_line)
            << c.shows;
        handle.seek(0);
        // Skipping must stop exactly where writing does, or whatever is read next would start at
        // the wrong byte.
        EXPECT_TRUE(skip_text(handle));
        EXPECT_EQ(handle.tell(), static_cast<std::int64_t>(c.stored.size())) << c.shows;
    }
}

TEST(Lines, ATextCutShortEndsAtTheEndOfTheFile)
{
    ScratchDir dir;
    dir.write("f", "no end");
    ReadHandle handle;
    ASSERT_TRUE(handle.open(dir.file("f")));
    bool whole = true;
    EXPECT_EQ(written([&](OutputSink& out) { whole = write_text_line(out, handle); }), "\"no end\"\n");
    EXPECT_FALSE(whole);
    EXPECT_EQ(handle.tell(), 6);
    // Every later text is empty.
    EXPECT_EQ(written([&](OutputSink& out) { whole = write_item_line(out, handle, -1); }),
              "\"\" -1 \n");
    EXPECT_FALSE(whole);
    // Starts inside the text, with 4 of its 6 bytes left: skipping reports the missing zero byte
    // as writing does, and also stops at offset 6.
    handle.seek(2);
    EXPECT_FALSE(skip_text(handle));
    EXPECT_EQ(handle.tell(), 6);
}

TEST(Lines, ATextOfAnyLengthCrossesBufferedBlocks)
{
    // Long enough to cross the read buffer and the output buffer several
    // times, with quotes on and around the block edges.
    std::string text(1 << 20, 'a');
    // The opening quote shifts the output by one, so the character at file offset 65535 is written
    // at 65536. The last offset, 1048575, is the character just before the zero byte.
    for (std::size_t at : {0u, 1u, 65535u, 65536u, 262143u, 262144u, 262145u, 524288u, 1048575u})
        text[at] = '"';
    std::string expected = text;
    for (char& c : expected)
        if (c == '"') c = '`';
    ScratchDir dir;
    dir.write("f", text + '\0' + "next" + '\0');
    ReadHandle handle;
    ASSERT_TRUE(handle.open(dir.file("f")));
    EXPECT_EQ(written([&](OutputSink& out) { write_text_line(out, handle); }),
              "\"" + expected + "\"\n");
    // No seek comes before this: the first call must have left the handle just past its zero byte,
    // at offset 1048577.
    EXPECT_EQ(written([&](OutputSink& out) { write_text_line(out, handle); }), "\"next\"\n");
    handle.seek(0);
    EXPECT_TRUE(skip_text(handle));
    EXPECT_EQ(handle.tell(), static_cast<std::int64_t>(text.size() + 1));
}

TEST(OutputSink, NoticesAFailedWrite)
{
    ScratchDir dir;
    if (!dir.make_device("full", Device::full)) GTEST_SKIP() << kNoDevices;
    // Opening the full device succeeds; it is writing to it that fails, so the error can first
    // appear when the buffer is flushed.
    int fd = ::open(dir.file("full").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputSink out(fd, true);
    out.write("a line\n");
    EXPECT_FALSE(out.failed());  // still buffered
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(out.failed());
    // The failure sticks: closing reports it again although the flush already did.
    EXPECT_FALSE(out.close());
}

}  // namespace
