#include "database/text_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "database/byte_source.h"
#include "database/fault_notes.h"
#include "image/room_values.h"

namespace {

constexpr int kExits = 6;
constexpr std::size_t kLineEndSeen = 4096;
constexpr int kActionValues = 8;
constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<int>::min();

// The blank bytes that %d passes over: isspace in the C locale.
bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// The line ends (bytes eol) in [from, to). Counted 255 bytes at a time into
// a byte, which the compiler turns into vector compares and adds.
std::int64_t count_lines(const unsigned char* from, const unsigned char* to, unsigned char eol)
{
    std::int64_t lines = 0;
    while (to - from >= 255) {
        unsigned char in_run = 0;
        for (int k = 0; k < 255; ++k) in_run = static_cast<unsigned char>(in_run + (from[k] == eol));
        lines += in_run;
        from += 255;
    }
    for (; from != to; ++from) lines += *from == eol;
    return lines;
}

// The ranges of the fields a conversion writes, and what it writes where it
// reads past the end of its image: -1 for a byte; for a word -257, or its
// first byte less 256 where the second alone lies past the end.
constexpr std::int64_t kLargestByte = 255;
constexpr std::int64_t kLargestWord = 65535;
constexpr std::int64_t kWordPastTheEnd = -257;

// "exit 3 of room 9 is -1, outside 0 to 255; ...": what field holds value,
// and why it may be so.
std::string out_of_range(const std::string& field, std::int64_t value, std::int64_t largest)
{
    std::string message = field + " is " + std::to_string(value) + ", outside 0 to " + std::to_string(largest);
    if (largest == kLargestByte && value == -1)
        message += "; a conversion writes -1 where it read past the end of its image";
    else if (largest == kLargestWord && value >= kWordPastTheEnd && value < 0)
        message += "; a conversion writes -257 to -1 where it read past the end of its image";
    return message;
}

// The block as a fault names it, and what its entries are called.
const char* block_in_message(TextBlock block)
{
    static const char* const names[] = {"header", "action", "vocabulary", "room", "message", "item", "comment"};
    return names[static_cast<int>(block)];
}

const char* entry_word(TextBlock block)
{
    static const char* const words[] = {"entry", "action", "pair", "room", "message", "item", "comment"};
    return words[static_cast<int>(block)];
}

// Where in the text a number or a text is expected: the entry (numbered from
// 0, as the game numbers them) of how many, and the field of the entry.
struct Place {
    TextBlock block;
    std::int64_t entry = 0;
    std::int64_t of = 0;
    const char* field = nullptr;  // "exit", "its description"
    std::int64_t field_number = 0;  // from 1; 0 when the field has none

    std::string text() const
    {
        std::string place = std::string("the ") + block_in_message(block) + " block (" + entry_word(block) + " " +
                            std::to_string(entry) + " of " + std::to_string(of);
        if (field) place += std::string(", ") + field;
        if (field_number > 0) place += " " + std::to_string(field_number);
        return place + ")";
    }
};

class Reader {
public:
    // The first line end decides how the file's line ends read, if it comes
    // within kLineEndSeen bytes; the blocks up to it are kept meanwhile.
    Reader(ByteSource& source, TextListener* listener, std::size_t head_bytes)
        : source_(source), listener_(listener), head_bytes_(head_bytes),
          everything_(listener && listener->takes_everything())
    {
        while (first_.size() < kLineEndSeen) {
            std::size_t count = 0;
            const unsigned char* block = source_.next(count);
            if (count == 0) break;
            first_.insert(first_.end(), block, block + count);
            if (std::memchr(block, '\n', count)) break;
        }
        const std::size_t seen = std::min(first_.size(), kLineEndSeen);
        const auto lf = std::find(first_.begin(), first_.begin() + static_cast<std::ptrdiff_t>(seen), '\n');
        text_.crlf = lf != first_.begin() + static_cast<std::ptrdiff_t>(seen) && lf != first_.begin() && lf[-1] == '\r';
        // A file saved with the line ends of old Macs: CR alone.
        text_.cr = lf == first_.begin() + static_cast<std::ptrdiff_t>(seen) &&
                   std::find(first_.begin(), lf, '\r') != lf;
        if (text_.cr) eol_ = '\r';
        text_.mark = byte_order_mark(first_.data(), first_.size());
    }

    DatabaseText read();

private:
    enum class Next { number, text, end, other };

    bool refill()
    {
        offset_ += end_ - block_;
        std::size_t count = 0;
        if (!first_handed_) {
            first_handed_ = true;
            block_ = first_.data();
            count = first_.size();
        } else {
            block_ = source_.next(count);
        }
        if (count == 0) block_ = nullptr;
        p_ = block_;
        end_ = block_ ? block_ + count : nullptr;
        return count > 0;
    }
    int peek() { return p_ != end_ || refill() ? *p_ : -1; }
    void take()
    {
        last_was_lf_ = *p_ == eol_;
        if (last_was_lf_) ++line_;
        ++p_;
    }
    std::int64_t offset() const { return offset_ + (p_ - block_); }
    // The line the file ends on: the one its last line end closes.
    std::int64_t end_line() const { return last_was_lf_ && line_ > 1 ? line_ - 1 : line_; }

    Next next();
    bool number(const Place& place, std::int64_t& value);
    void check_range(std::int64_t value, std::int64_t largest, std::int64_t line, const std::string& field);
    bool read_number(std::int64_t& value, bool& in_range);
    bool number_in_range(const Place& place, std::int64_t& value, std::int64_t first_line);
    bool text(const Place& place, TextHead* head);
    void keep_head(const unsigned char* from, const unsigned char* to, std::string& head);
    void hand_on(const unsigned char* from, const unsigned char* to);
    void expected(const char* what, const Place& place);
    void fail(std::int64_t line, std::string message);
    void warn(std::int64_t line, RoomValue kind, std::int64_t value, std::int64_t entry, int exit = 0);

    // The notes of a fault: what it probably means, with what lies ahead
    // of it read but not kept.
    void note(std::int64_t line, std::string message);
    void note_fault(const Place& place, Next found);
    void note_count(char letter, const char* entry, const char* entries, std::int64_t held);
    bool skip_number();
    bool skip_text();
    std::int64_t rooms_ahead();
    std::int64_t texts_ahead();
    std::int64_t items_ahead();

    BlockRow& open_block(TextBlock block, std::int64_t count);
    void mark_token(std::int64_t first_line);

    bool header();
    bool actions();
    bool vocabulary();
    bool rooms();
    bool plain_texts(TextBlock block, std::int64_t count);
    bool items();
    void trailing();
    void utf16();

    ByteSource& source_;
    std::vector<unsigned char> first_;  // the first blocks, up to the first line end
    bool first_handed_ = false;
    TextListener* listener_;
    std::size_t head_bytes_;
    bool everything_;  // the listener is told of every number and text
    bool piece_cr_ = false;  // a CR kept back from a piece, as pending_cr_ is from a head
    const unsigned char* block_ = nullptr;
    const unsigned char* p_ = nullptr;
    const unsigned char* end_ = nullptr;
    std::int64_t offset_ = 0;  // of block_[0] in the file
    std::int64_t line_ = 1;
    unsigned char eol_ = '\n';  // the byte that ends a line
    bool last_was_lf_ = false;  // the last byte taken ended a line
    bool pending_cr_ = false;  // a CR kept back from a head, to see whether LF follows
    // Numbers read ahead and handed back (the action block's last ones,
    // when they turn out to be room 0's exits), with their lines.
    std::vector<std::pair<std::int64_t, std::int64_t>> pending_;
    std::size_t pending_next_ = 0;
    std::array<std::int64_t, kHeaderEntries> header_lines_{};
    // The last number or text read: a text, in which block, and the line
    // of its closing quote.
    bool last_was_text_ = false;
    TextBlock last_text_block_ = TextBlock::header;
    std::int64_t last_text_line_ = 0;
    DatabaseText text_;
};

// Passes the blanks and line ends, and tells what comes next.
Reader::Next Reader::next()
{
    if (pending_next_ < pending_.size()) return Next::number;
    for (;;) {
        while (p_ != end_ && is_space(*p_)) take();
        if (p_ != end_ || !refill()) break;
    }
    const int c = peek();
    if (c < 0) return Next::end;
    if (c == '"') return Next::text;
    if (is_digit(c) || c == '+' || c == '-') return Next::number;
    return Next::other;
}

void Reader::fail(std::int64_t line, std::string message)
{
    text_.fault.line = line;
    text_.fault.message = std::move(message);
    if (!text_.blocks.empty()) text_.blocks.back().whole = false;
}

void Reader::expected(const char* what, const Place& place)
{
    const Next found = next();
    const std::string message = std::string("expected ") + what + " in " + place.text();
    if (found == Next::end)
        fail(end_line(), message + ", found the end of the file");
    else
        fail(line_, message);
    note_fault(place, found);
}

// An exit (1 to 6) of room entry, or the location of item entry, in the
// range of its field but of no game: the first kShownWarnings in words,
// the rest counted.
void Reader::warn(std::int64_t line, RoomValue kind, std::int64_t value, std::int64_t entry, int exit)
{
    if (value < 0 || value > kLargestByte || text_.R < 0 || in_the_game(kind, value, text_.R)) return;
    if (text_.warning_count++ >= kShownWarnings) return;
    const std::string beyond = std::to_string(value) + ", beyond the last room (" + std::to_string(text_.R) + ")";
    if (kind == RoomValue::exit)
        text_.warnings.push_back({line, TextBlock::rooms,
                                  "exit " + std::to_string(exit) + " of room " + std::to_string(entry) +
                                      " leads to room " + beyond});
    else
        text_.warnings.push_back({line, TextBlock::items, "item " + std::to_string(entry) + " lies in room " + beyond});
}

void Reader::note(std::int64_t line, std::string message)
{
    text_.fault.notes.push_back({line, std::move(message)});
}

void Reader::note_count(char letter, const char* entry, const char* entries, std::int64_t held)
{
    const int at = letter == 'I' ? 1 : letter == 'A' ? 2 : letter == 'W' ? 3 : letter == 'R' ? 4 : 10;
    note(header_lines_[static_cast<std::size_t>(at)],
         count_note({letter, text_.header[static_cast<std::size_t>(at)], header_lines_[static_cast<std::size_t>(at)],
                     entry, entries, held}));
}

// The reading has stopped where it expected something else than it found:
// a letter just after a text is the rest of that text, which a double quote
// inside it ended; a number where a text belongs, or a text where a number
// does, is where a block holds more or fewer entries than its count. What
// the text holds is read on, as far as the block goes, and not kept.
void Reader::note_fault(const Place& place, Next found)
{
    if (found == Next::other && last_was_text_) return note(last_text_line_, stray_quote_note(last_text_block_));
    const bool location = place.field && std::strcmp(place.field, "its location") == 0;
    switch (place.block) {
    case TextBlock::vocabulary:
        if (found == Next::number) {
            const bool noun = std::strcmp(place.field, "the noun") == 0;
            note(header_lines_[3], word_count_note(text_.W, header_lines_[3], 2 * place.entry + (noun ? 1 : 0)));
        }
        return;
    case TextBlock::rooms:
        if (place.field_number != 1 || found != Next::text) return;
        if (place.entry > 0) return note_count('R', "room", "rooms", place.entry);
        if (text_.W >= 0)
            note(header_lines_[3], word_count_note(text_.W, header_lines_[3], 2 * (text_.W + 1) + texts_ahead()));
        return;
    case TextBlock::messages:
        if (found != Next::number) return;
        if (place.entry == 0) return note_count('R', "room", "rooms", text_.R + 1 + rooms_ahead());
        // The last text read as a message is the first item's.
        if (text_.I >= 0) note_count('M', "message", "messages", place.entry - 1);
        return;
    case TextBlock::items:
        // The last message read was the first item's text, and this its
        // location.
        if (!location && place.entry == 0 && found == Next::number && text_.M >= 0)
            return note_count('M', "message", "messages", text_.M);
        if (!location) return;
        // The first item's text was a message, and the texts up to the
        // first number are messages but the last.
        if (place.entry == 0 && found == Next::text)
            return note_count('M', "message", "messages", text_.M + 1 + texts_ahead());
        if (place.entry > 0 && found != Next::number) note_count('I', "item", "items", place.entry);
        return;
    case TextBlock::comments:
        // The first comment read was an item's text, and the number its
        // location.
        if (found == Next::number && place.entry == 1)
            return note_count('I', "item", "items", text_.I + 2 + items_ahead());
        if (found == Next::end) note(header_lines_[2], comment_count_note(text_.A, header_lines_[2], place.entry));
        return;
    default: return;
    }
}

bool Reader::skip_number()
{
    if (pending_next_ < pending_.size()) {
        ++pending_next_;
        return true;
    }
    std::int64_t value = 0;
    bool in_range = false;
    return next() == Next::number && read_number(value, in_range);
}

bool Reader::skip_text()
{
    if (next() != Next::text) return false;
    take();
    for (;;) {
        if (p_ == end_ && !refill()) return false;
        const void* quote = std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_));
        const unsigned char* stop = quote ? static_cast<const unsigned char*>(quote) : end_;
        line_ += count_lines(p_, stop, eol_);
        p_ = stop;
        if (quote) break;
    }
    take();
    return true;
}

// Rooms, six numbers and a text each, from here on.
std::int64_t Reader::rooms_ahead()
{
    std::int64_t rooms = 0;
    for (;; ++rooms) {
        for (int exit = 0; exit < kExits; ++exit)
            if (!skip_number()) return rooms;
        if (!skip_text()) return rooms;
    }
}

std::int64_t Reader::texts_ahead()
{
    std::int64_t texts = 0;
    while (skip_text()) ++texts;
    return texts;
}

// A location here, then items, a text and a number each: the items whose
// location is ahead.
std::int64_t Reader::items_ahead()
{
    if (!skip_number()) return 0;
    std::int64_t items = 0;
    while (skip_text() && skip_number()) ++items;
    return items;
}

BlockRow& Reader::open_block(TextBlock block, std::int64_t count)
{
    BlockRow row;
    row.block = block;
    row.entries = std::max<std::int64_t>(count, 0);
    text_.blocks.push_back(row);
    return text_.blocks.back();
}

void Reader::mark_token(std::int64_t first_line)
{
    BlockRow& row = text_.blocks.back();
    if (row.first_line == 0) row.first_line = first_line;
    row.last_line = line_;
}

// A number as %d reads it; false, with in_range untouched, when the bytes
// here are none. The value is kept within reach of int when out of range.
bool Reader::read_number(std::int64_t& value, bool& in_range)
{
    bool negative = false;
    int c = peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        take();
        c = peek();
    }
    if (!is_digit(c)) return false;
    std::int64_t magnitude = 0;
    for (; is_digit(c); c = peek()) {
        if (magnitude <= kLargest + 1) magnitude = magnitude * 10 + (c - '0');
        take();
    }
    value = negative ? -magnitude : magnitude;
    in_range = value >= kSmallest && value <= kLargest;
    return true;
}

bool Reader::number(const Place& place, std::int64_t& value)
{
    if (pending_next_ < pending_.size()) {
        const auto [kept, line] = pending_[pending_next_++];
        value = kept;
        last_was_text_ = false;
        BlockRow& row = text_.blocks.back();
        if (row.first_line == 0) row.first_line = line;
        row.last_line = line;
        if (everything_) listener_->number(place.block, value, line);
        return true;
    }
    if (next() != Next::number) {
        expected("a number", place);
        return false;
    }
    const std::int64_t first_line = line_;
    if (!number_in_range(place, value, first_line)) return false;
    mark_token(first_line);
    last_was_text_ = false;
    if (everything_) listener_->number(place.block, value, first_line);
    return true;
}

// A value outside 0 to largest marks its block damaged; the first one is
// the text's damage.
void Reader::check_range(std::int64_t value, std::int64_t largest, std::int64_t line, const std::string& field)
{
    if (value >= 0 && value <= largest) return;
    BlockRow& row = text_.blocks.back();
    row.damaged = true;
    if (!text_.damage.message.empty()) return;
    text_.damage.line = line;
    text_.damage.block = row.block;
    text_.damage.message = out_of_range(field, value, largest);
}

// The number that starts on first_line, read whole; a fault at place when
// it does not read or does not fit.
bool Reader::number_in_range(const Place& place, std::int64_t& value, std::int64_t first_line)
{
    bool in_range = false;
    if (!read_number(value, in_range)) {
        fail(first_line, "expected a number in " + place.text());
        return false;
    }
    if (!in_range) {
        fail(first_line, "a number out of range in " + place.text());
        return false;
    }
    return true;
}

// The first bytes of a text as they read: in a CR LF file each CR LF as LF.
void Reader::keep_head(const unsigned char* from, const unsigned char* to, std::string& head)
{
    if (text_.cr) {
        for (; from != to && head.size() < head_bytes_; ++from) head += *from == '\r' ? '\n' : static_cast<char>(*from);
        return;
    }
    if (!text_.crlf) {
        const std::size_t room = head_bytes_ - std::min(head_bytes_, head.size());
        head.append(reinterpret_cast<const char*>(from), std::min(room, static_cast<std::size_t>(to - from)));
        return;
    }
    for (; from != to && head.size() < head_bytes_; ++from) {
        const char c = static_cast<char>(*from);
        if (pending_cr_) {
            pending_cr_ = false;
            if (c != '\n') head += '\r';
            if (head.size() >= head_bytes_) break;
        }
        if (text_.crlf && c == '\r')
            pending_cr_ = true;
        else
            head += c;
    }
}

bool Reader::text(const Place& place, TextHead* head)
{
    if (next() != Next::text) {
        expected("a text", place);
        return false;
    }
    const std::int64_t first_line = line_;
    take();
    if (everything_) listener_->text_begin(place.block, first_line);
    if (head) {
        head->start = offset();
        head->head.clear();
        pending_cr_ = false;
    }
    for (;;) {
        if (p_ == end_ && !refill()) {
            fail(first_line, "a text with no closing double quote in " + place.text());
            return false;
        }
        const void* quote = std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_));
        const unsigned char* stop = quote ? static_cast<const unsigned char*>(quote) : end_;
        line_ += count_lines(p_, stop, eol_);
        if (stop != p_) last_was_lf_ = stop[-1] == eol_;
        if (head) keep_head(p_, stop, head->head);
        if (everything_) hand_on(p_, stop);
        p_ = stop;
        if (quote) break;
    }
    if (head && pending_cr_ && head->head.size() < head_bytes_) head->head += '\r';
    if (everything_) {
        if (piece_cr_) listener_->text_piece("\r", 1);
        piece_cr_ = false;
        listener_->text_end(place.block, first_line);
    }
    last_was_text_ = true;
    last_text_block_ = place.block;
    last_text_line_ = line_;
    take();
    mark_token(first_line);
    return true;
}

// A piece of a text for a listener that takes it whole, in the form the
// heads have: in a CR LF file each CR LF as LF, in a CR file each CR.
void Reader::hand_on(const unsigned char* from, const unsigned char* to)
{
    const auto piece = [&](const unsigned char* bytes, std::size_t size) {
        if (size > 0) listener_->text_piece(reinterpret_cast<const char*>(bytes), size);
    };
    if (text_.cr) {
        while (from != to) {
            const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(to - from));
            const unsigned char* stop = cr ? static_cast<const unsigned char*>(cr) : to;
            piece(from, static_cast<std::size_t>(stop - from));
            if (!cr) break;
            listener_->text_piece("\n", 1);
            from = stop + 1;
        }
        return;
    }
    if (!text_.crlf) return piece(from, static_cast<std::size_t>(to - from));
    while (from != to) {
        if (piece_cr_) {
            piece_cr_ = false;
            if (*from != '\n') listener_->text_piece("\r", 1);
        }
        const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(to - from));
        const unsigned char* stop = cr ? static_cast<const unsigned char*>(cr) : to;
        piece(from, static_cast<std::size_t>(stop - from));
        if (!cr) break;
        piece_cr_ = true;
        from = stop + 1;
    }
}

bool Reader::header()
{
    open_block(TextBlock::header, kHeaderEntries);
    for (int entry = 0; entry < kHeaderEntries; ++entry) {
        if (!number({TextBlock::header, entry, kHeaderEntries}, text_.header[entry])) return false;
        ++text_.blocks.back().read;
        header_lines_[static_cast<std::size_t>(entry)] = text_.blocks.back().last_line;
        // Entry 0 is no word of the image.
        if (entry > 0)
            check_range(text_.header[entry], kLargestWord, text_.blocks.back().last_line,
                        "header entry " + std::to_string(entry));
    }
    const auto& h = text_.header;
    text_.has_counts = true;
    text_.I = h[1];
    text_.A = h[2];
    text_.W = h[3];
    text_.R = h[4];
    text_.L = h[8];
    text_.M = h[10];
    return true;
}

// Every number before the vocabulary's first text. How many there are
// follows from A and the engine, which the text does not name: 8 for each
// of the A + 1 actions; or 24, the filler where an engine stores three
// fewer records and A is below 2; or, where A is below 0, no number or the
// 8 of one filler record.
bool Reader::actions()
{
    const std::int64_t a = text_.A;
    std::vector<std::int64_t> allowed;
    if (a >= 0) allowed.push_back(kActionValues * (a + 1));
    if (a < 2) allowed.push_back(3 * kActionValues);
    if (a < 0) allowed.insert(allowed.end(), {0, kActionValues});
    std::sort(allowed.begin(), allowed.end());
    const std::int64_t most = allowed.back();
    // The count that the numbers read so far are heading for.
    const auto target = [&](std::int64_t count) {
        const auto above = std::upper_bound(allowed.begin(), allowed.end(), count);
        return above == allowed.end() ? most : *above;
    };
    BlockRow& row = open_block(TextBlock::actions, 0);
    // With no vocabulary the room block's numbers follow straight on: room
    // 0's six exits come before the first text, and are handed back.
    const bool exits_follow = text_.W < 0 && text_.R >= 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> last;  // the last seven, value and line
    std::int64_t count = 0, surplus_line = 0;
    // The first value outside a word's range: its place, value and line.
    std::int64_t bad_at = -1, bad_value = 0, bad_line = 0;
    while (next() == Next::number) {
        const std::int64_t first_line = line_;
        std::int64_t value = 0;
        const Place place{TextBlock::actions, count / kActionValues, target(count) / kActionValues, "value",
                          count % kActionValues + 1};
        if (!number_in_range(place, value, first_line)) return false;
        if (bad_at < 0 && (value < 0 || value > kLargestWord)) {
            bad_at = count;
            bad_value = value;
            bad_line = first_line;
        }
        if (everything_) listener_->number(TextBlock::actions, value, first_line);
        if (++count == most + 1) surplus_line = first_line;
        if (last.size() == kExits + 1) last.erase(last.begin());
        last.emplace_back(value, first_line);
        if (row.first_line == 0) row.first_line = first_line;
        row.last_line = first_line;
    }
    if (exits_follow && count >= kExits) {
        count -= kExits;
        pending_.assign(last.end() - kExits, last.end());
        row.last_line = count > 0 ? last[last.size() - kExits - 1].second : 0;
        if (count == 0) row.first_line = 0;
    }
    // Unless it was one of room 0's exits, handed back.
    if (bad_at >= 0 && bad_at < count)
        check_range(bad_value, kLargestWord, bad_line,
                    "value " + std::to_string(bad_at % kActionValues + 1) + " of action " +
                        std::to_string(bad_at / kActionValues));
    if (std::binary_search(allowed.begin(), allowed.end(), count)) {
        row.entries = row.read = count / kActionValues;
        return true;
    }
    row.read = count / kActionValues;
    if (count < most) {
        row.entries = target(count) / kActionValues;
        expected("a number", {TextBlock::actions, count / kActionValues, row.entries, "value",
                              count % kActionValues + 1});
        if (a >= 0 && text_.fault.notes.empty()) note(header_lines_[2], action_count_note(a, header_lines_[2], count));
        return false;
    }
    // The numbers up to the longest block read; the first beyond is the fault.
    row.entries = row.read = most / kActionValues;
    if (text_.W >= 0)
        fail(surplus_line, "expected a text in " + Place{TextBlock::vocabulary, 0, text_.W + 1, "the verb"}.text());
    else
        fail(surplus_line, "a number beyond the action block's " + std::to_string(most));
    if (a >= 0) note(header_lines_[2], action_count_note(a, header_lines_[2], count));
    return false;
}

bool Reader::vocabulary()
{
    BlockRow& row = open_block(TextBlock::vocabulary, text_.W + 1);
    for (std::int64_t pair = 0; pair < row.entries; ++pair) {
        if (!text({TextBlock::vocabulary, pair, row.entries, "the verb"}, nullptr)) return false;
        if (!text({TextBlock::vocabulary, pair, row.entries, "the noun"}, nullptr)) return false;
        ++row.read;
    }
    return true;
}

bool Reader::rooms()
{
    BlockRow& row = open_block(TextBlock::rooms, text_.R + 1);
    std::array<std::int64_t, kExits> exits{};
    TextHead head;
    for (std::int64_t room = 0; room < row.entries; ++room) {
        for (int exit = 0; exit < kExits; ++exit) {
            if (!number({TextBlock::rooms, room, row.entries, "exit", exit + 1}, exits[exit])) return false;
            check_range(exits[exit], kLargestByte, row.last_line,
                        "exit " + std::to_string(exit + 1) + " of room " + std::to_string(room));
            warn(row.last_line, RoomValue::exit, exits[exit], room, exit + 1);
        }
        if (!text({TextBlock::rooms, room, row.entries, "its description"}, listener_ ? &head : nullptr))
            return false;
        ++row.read;
        if (listener_) listener_->room(room, exits, std::move(head));
    }
    return true;
}

// The message and the comment blocks: texts alone, none of them kept.
bool Reader::plain_texts(TextBlock block, std::int64_t count)
{
    BlockRow& row = open_block(block, count);
    for (std::int64_t entry = 0; entry < row.entries; ++entry) {
        if (!text({block, entry, row.entries}, nullptr)) return false;
        ++row.read;
    }
    return true;
}

bool Reader::items()
{
    BlockRow& row = open_block(TextBlock::items, text_.I + 1);
    TextHead head;
    for (std::int64_t item = 0; item < row.entries; ++item) {
        if (!text({TextBlock::items, item, row.entries, "its text"}, listener_ ? &head : nullptr)) return false;
        std::int64_t location = 0;
        if (!number({TextBlock::items, item, row.entries, "its location"}, location)) return false;
        check_range(location, kLargestByte, row.last_line, "the location of item " + std::to_string(item));
        warn(row.last_line, RoomValue::item_location, location, item);
        ++row.read;
        if (listener_) listener_->item(item, std::move(head), location);
    }
    return true;
}


// Other tools end the text with numbers of their own (a version, a game
// number, a check number): read and counted, the first ones kept.
void Reader::trailing()
{
    for (Next found = next(); found != Next::end; found = next()) {
        const std::int64_t first_line = line_;
        std::int64_t value = 0;
        bool in_range = false;
        if (found != Next::number || !read_number(value, in_range)) {
            fail(first_line, "expected a number or the end of the file after the comment block");
            if (found == Next::text) note(header_lines_[1], more_texts_note(header_lines_[1], header_lines_[2]));
            return;
        }
        if (!in_range) {
            fail(first_line, "a number out of range after the comment block");
            return;
        }
        if (text_.trailing++ == 0) text_.trailing_first_line = first_line;
        text_.trailing_last_line = first_line;
        if (text_.trailing_values.size() < kShownTrailing) text_.trailing_values.push_back(value);
    }
}

// A text in UTF-16 is named as such, with the way to save it as the reader
// reads it; its line ends are told by its first one.
void Reader::utf16()
{
    const bool little = text_.mark == ByteOrderMark::utf16le;
    text_.crlf = text_.cr = false;
    // Its first line end may lie past the first LF byte (the low byte of
    // another character, or one that has not come yet).
    while (first_.size() < kLineEndSeen) {
        std::size_t count = 0;
        const unsigned char* block = source_.next(count);
        if (count == 0) break;
        first_.insert(first_.end(), block, block + count);
    }
    // Only the first 4 KiB tell, as in a file of bytes.
    const std::size_t seen = std::min(first_.size(), kLineEndSeen);
    for (std::size_t k = 2; k + 1 < seen; k += 2) {
        const unsigned unit = little ? first_[k] | first_[k + 1] << 8 : first_[k] << 8 | first_[k + 1];
        if (unit != '\r' && unit != '\n') continue;
        const std::size_t after = k + 2;
        const bool lf_follows = after + 1 < seen && (little ? first_[after] : first_[after + 1]) == '\n' &&
                                (little ? first_[after + 1] : first_[after]) == 0;
        text_.crlf = unit == '\r' && lf_follows;
        text_.cr = unit == '\r' && !lf_follows;
        break;
    }
    fail(1, std::string("the text is in UTF-16 (") + (little ? "little" : "big") +
                "-endian, with its byte order mark), as Windows PowerShell 5's > saves it; it reads in UTF-8 or "
                "ASCII: have gameconv write the file itself (gameconv GAME FILE), or save it again with "
                "Get-Content FILE | Set-Content -Encoding utf8 NEWFILE");
}

DatabaseText Reader::read()
{
    if (text_.mark == ByteOrderMark::utf16le || text_.mark == ByteOrderMark::utf16be) {
        utf16();
        return std::move(text_);
    }
    for (std::size_t k = 0; k < mark_size(text_.mark); ++k) {
        peek();
        take();
    }
    if (header() && actions() && vocabulary() && rooms() && plain_texts(TextBlock::messages, text_.M + 1) &&
        items() && plain_texts(TextBlock::comments, text_.A + 1))
        trailing();
    return std::move(text_);
}

}  // namespace

const char* block_name(TextBlock block)
{
    static const char* const names[] = {"header", "actions", "vocabulary", "rooms", "messages", "items", "comments"};
    return names[static_cast<int>(block)];
}

const BlockRow* DatabaseText::row(TextBlock block) const
{
    for (const BlockRow& row : blocks)
        if (row.block == block) return &row;
    return nullptr;
}

DatabaseText read_database_text(ByteSource& source, TextListener* listener, std::size_t head_bytes)
{
    return Reader(source, listener, head_bytes).read();
}
