#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/base_image.h"
#include "builder/packing.h"
#include "builder/write_handle.h"
#include "database/text_reader.h"
#include "image/game_image.h"

class ImageOutput;

// One table of the built image, as -v shows it.
struct BuiltTable {
    const char* table;  // "actions", "verbs", ... "after the tables"
    std::int64_t start = 0;
    std::int64_t size = 0;
};

// Builds a game image from a database text as the reader reads it, front to
// back: the base's prefix with the text's header words, then the eight
// tables. The verbs and the nouns are written side by side on two handles.
// The exits and the item locations, which the image stores after all the
// room and item texts, are held as they come (at most 6 x 65,536 and 65,536
// bytes, the counts being words) and written once the texts before them
// have ended. So what is held does not grow with the text, the text is read
// once, and nothing is written past the image's end. The first value that
// does not fit is the fault, with its line; after it nothing more is
// written.
class ImageWriter : public TextListener {
public:
    ImageWriter(const BaseImage& base, ImageOutput& output);

    // The bytes the output may take: an image that the header's counts
    // make larger is refused before anything of it is written.
    void set_free_space(std::int64_t bytes) { free_space_ = bytes; }
    // The least size of the image the header asks for, where it was more
    // than the free space; 0 else.
    std::int64_t refused_size() const { return refused_size_; }

    bool takes_everything() const override { return true; }
    void room(std::int64_t, const std::array<std::int64_t, 6>&, TextHead&&) override {}
    void item(std::int64_t, TextHead&&, std::int64_t) override {}
    void number(TextBlock block, std::int64_t value, std::int64_t line) override;
    void held_number(TextBlock block, std::int64_t value, std::int64_t line);
    void text_begin(TextBlock block, std::int64_t first_line) override;
    void text_piece(const char* bytes, std::size_t size) override;
    void text_end(TextBlock block, std::int64_t first_line) override;

    // Once the text is read: false with the fault, the reader's when it
    // found the first.
    bool end_text(const DatabaseText& text);
    // The bytes after the tables from the base, and everything flushed.
    // False with a failed write, or a base that can no longer be read.
    bool finish();

    bool faulted() const { return !fault_.message.empty(); }
    const TextFault& fault() const { return fault_; }
    // A write that failed (errno value); 0 when none did.
    int write_error() const;
    // Why the base could not be read for the bytes after its tables; empty
    // when it could.
    const std::string& base_problem() const { return base_problem_; }

    const GameImage& image() const { return image_; }
    const std::vector<BuiltTable>& tables() const { return tables_; }
    std::int64_t size() const { return size_; }

private:
    enum class Text { verb, noun, room, message, item, comment };

    void fail(std::int64_t line, std::string message);
    void begin();
    void action_value(std::int64_t value, std::int64_t line);
    void end_actions();
    void begin_text();
    void end_entry(std::int64_t line);
    void open_table(const char* table, std::int64_t start);
    void close_table(std::int64_t end);
    void put_held(std::vector<unsigned char>& held, const char* table);
    std::int64_t least_size() const;

    const BaseImage& base_;
    ImageOutput& output_;
    WriteHandle first_, second_;  // second_ writes the nouns alone
    GameImage image_;
    std::array<std::int64_t, 12> header_lines_{};
    int header_read_ = 0;
    TextFault fault_;

    std::int64_t action_values_ = 0;  // read so far
    ActionValues record_{};

    // The text being read, and where the texts have got to.
    bool in_text_ = false;
    Text text_ = Text::verb;
    std::int64_t text_size_ = 0;
    TextBlock text_block_ = TextBlock::header;
    std::int64_t text_line_ = 0;  // where the text's bytes have got to
    std::string pair0_;  // the first bytes of pair 0's texts, where clay is set
    std::int64_t words_read_ = 0;  // verbs and nouns
    std::int64_t rooms_read_ = 0, messages_read_ = 0, items_read_ = 0;
    std::int64_t exits_read_ = 0, locations_read_ = 0;
    std::vector<unsigned char> exits_, locations_;  // held until their table begins
    std::int64_t free_space_ = -1;
    std::int64_t refused_size_ = 0;
    int tail_error_ = 0;
    std::string base_problem_;

    std::vector<BuiltTable> tables_;
    std::int64_t size_ = 0;
};
