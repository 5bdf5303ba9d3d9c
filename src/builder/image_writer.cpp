/*
 * Turns the text reader's callbacks into the bytes of an image, with counters of what has been
 * read deciding where each value or text belongs. The last header value triggers begin, which
 * checks the counts and writes the prefix; action values then go straight out, and the first
 * vocabulary text ends the action table. From there the first handle moves through the tables in
 * image order while the second fills the nouns, and exits and item locations wait in memory for
 * their turn. A fault stops the later callbacks from writing. The caller ends with end_text and
 * then finish, which adds the base's tail and flushes both handles.
 */
#include "builder/image_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "builder/image_output.h"
#include "database/fault_notes.h"
#include "image/header.h"
#include "image/layout.h"
#include "image/read_handle.h"

namespace {

constexpr int kActionValues = 8;
constexpr int kExits = 6;
constexpr std::int64_t kLargestWord = 65535;
constexpr std::int64_t kLargestByte = 255;
constexpr std::int64_t kSkipMarker = 3379;
// The first handle writes nearly every byte; the second the nouns and the
// held tables, a small part of most images.
constexpr std::size_t kLargeBlock = 32 * 1024;
constexpr std::size_t kSmallBlock = 4 * 1024;

std::string decimal(std::int64_t value)
{
    return std::to_string(value);
}

// Engine 3 stores three records fewer than its text holds, engine 2 one.
std::int64_t filler_records(int engine)
{
    return engine == 3 ? 3 : engine == 2 ? 1 : 0;
}

// What a text for engine 2 or 3 needs that a text of another engine lacks:
// the filler records the engine wants last in the action block, and what
// they hold. A is the text's action count, on line.
TextNote filler_note(int engine, std::int64_t A, std::int64_t line)
{
    const std::int64_t fillers = filler_records(engine);
    const bool one = fillers == 1;
    // For engine 3 and A = 10 the note tells the user to add three records and raise A to 13; for
    // engine 2 it is one record and 11.
    return {line, "engine " + decimal(engine) + " stores " + (one ? "A" : "A - 2") + " of the text's A + 1 action " +
                      "records: the last " + (one ? "is a filler" : "three are fillers") + " of eight 0s, which " +
                      "the image does not hold; to a text of another engine add " +
                      (one ? "one record" : "three records") + " of eight 0s after its last action, raise A, on line " +
                      decimal(line) + ", from " + decimal(A) + " to " + decimal(A + fillers) + ", and add " +
                      (one ? "an empty comment" : "three empty comments") + " (\"\") at the end"};
}

}  // namespace

ImageWriter::ImageWriter(const BaseImage& base, ImageOutput& output)
    : base_(base), output_(output), first_(output, kLargeBlock), second_(output, kSmallBlock)
{
}

void ImageWriter::fail(std::int64_t line, std::string message)
{
    // The first fault stands. faulted() looks at the message alone, so a fault has to come with a
    // message that is not empty.
    if (faulted()) return;
    fault_.line = line;
    fault_.message = std::move(message);
}

int ImageWriter::write_error() const
{
    return first_.failed() ? first_.error() : second_.failed() ? second_.error() : tail_error_;
}

// The size stays 0 until close_table. The name is kept as a pointer, so it must outlive the
// writer, as the string literals passed here do.
void ImageWriter::open_table(const char* table, std::int64_t start)
{
    tables_.push_back({table, start, 0});
}

void ImageWriter::close_table(std::int64_t end)
{
    // Only the table opened last can be closed this way, so each table is closed before the next
    // is opened. The verbs, open at the same time as the nouns, get their size in begin_text
    // instead.
    tables_.back().size = end - tables_.back().start;
}

void ImageWriter::number(TextBlock block, std::int64_t value, std::int64_t line)
{
    if (faulted()) return;
    switch (block) {
    case TextBlock::header:
        if (header_read_ == kHeaderEntries) return;
        // The line is kept because later faults, found in begin or among the actions, point back
        // to the header value that caused them.
        header_lines_[static_cast<std::size_t>(header_read_)] = line;
        image_.header[header_read_] = static_cast<std::int32_t>(value);
        if (header_read_ > 0 && (value < 0 || value > kLargestWord))
            return fail(line, "a header value of " + decimal(value) + ", where the image holds a word of 0 to 65535");
        if (header_read_ == 0 && value != 0)
            return fail(line, "a first header value of " + decimal(value) + ", which is 0 in every image");
        if (base_.engine == 1 && value == kSkipMarker)
            return fail(line, "a header value of 3379, which engine 1 reads as its skip marker");
        // The count moves on only after the checks, and the last value runs begin at once, so the
        // prefix is out before the first action value is handled.
        if (++header_read_ == kHeaderEntries) begin();
        return;
    case TextBlock::actions: return action_value(value, line);
    case TextBlock::rooms:
    case TextBlock::items: return held_number(block, value, line);
    // Numbers of other blocks have no place in the image.
    default: return;
    }
}

// An exit or an item location, held until the texts before its table have
// ended.
void ImageWriter::held_number(TextBlock block, std::int64_t value, std::int64_t line)
{
    if (block == TextBlock::rooms) {
        // The running count gives the place: with 20 exits read, the next is room 3, exit 3.
        if (value < 0 || value > kLargestByte)
            return fail(line, "an exit of " + decimal(value) + " (room " + decimal(exits_read_ / kExits) + ", exit " +
                                  decimal(exits_read_ % kExits + 1) + "), where the image holds 0 to 255");
        // Exits beyond six for each of the rooms 0 to R are counted but not held, so the table
        // cannot outgrow its size.
        if (exits_read_++ < kExits * (std::int64_t{image_.R} + 1)) exits_.push_back(static_cast<unsigned char>(value));
        return;
    }
    if (value < 0 || value > kLargestByte)
        return fail(line, "an item location of " + decimal(value) + " (item " + decimal(locations_read_) +
                              "), where the image holds 0 to 255");
    if (locations_read_ > image_.I) return;
    locations_.push_back(static_cast<unsigned char>(value));
    // The last location writes the table at once, where the first handle stands, so the last item
    // text must have ended before it comes.
    if (++locations_read_ == std::int64_t{image_.I} + 1) put_held(locations_, "item locations");
}

// A held table in its place, where the first handle stands.
void ImageWriter::put_held(std::vector<unsigned char>& held, const char* table)
{
    open_table(table, first_.tell());
    first_.put(held.data(), held.size());
    close_table(first_.tell());
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<unsigned char>().swap(held);
}

// The fewest bytes the image the counts describe can take: each room,
// message and item text at least its zero byte, engine 2's packed actions
// at least three bytes each.
std::int64_t ImageWriter::least_size() const
{
    const std::int64_t actions = stored_actions(image_) * (image_.engine == 2 ? 3 : kActionRecordSize);
    // A room counts seven bytes, its zero byte and six exits, and an item two, its zero byte and
    // its location: R = 3 gives 28. The counts are widened to 64 bits before one is added.
    return image_.DATA_START + actions + 2 * word_table_size(image_) + (1 + kExits) * (std::int64_t{image_.R} + 1) +
           (std::int64_t{image_.M} + 1) + 2 * (std::int64_t{image_.I} + 1) + base_.tail_size;
}

// The header is whole: the counts place the tables, and the prefix goes out
// with the text's header words in it.
void ImageWriter::begin()
{
    image_.engine = base_.engine;
    image_.DATA_START = static_cast<std::int64_t>(base_.prefix.size());
    image_.clay = base_.clay;
    image_.header[12] = 0;
    // The counts used below, such as A, L and R, are those of the new header only after this call.
    take_counts(image_);
    // With A = 1 the table would hold -1 records, so this is refused before any size is worked out
    // from it.
    if (image_.engine == 3 && image_.A < 2) {
        fail(header_lines_[2], "an action count of " + decimal(image_.A) +
                                   ", where engine 3, which stores A - 2 records, needs 2 or more");
        fault_.notes.push_back(filler_note(3, image_.A, header_lines_[2]));
        return;
    }
    // The base's stored pair 0 is copied as it is, L + 1 bytes for each word; with another word
    // length every entry after it would lie in the wrong place.
    if (base_.clay && image_.L != base_.L)
        return fail(header_lines_[8], "a word length of " + decimal(image_.L) + ", where the base's pair 0, which "
                                      "the text holds as AUTO and ANY, has the word length " + decimal(base_.L));
    find_data(image_);
    const std::int64_t least = least_size();
    // A negative free_space_ means no limit was set. The test comes before the first put, so a
    // refused image leaves the output untouched.
    if (free_space_ >= 0 && least > free_space_) {
        refused_size_ = least;
        return fail(header_lines_[kHeaderEntries - 1], "an image larger than the free space");
    }
    exits_.reserve(static_cast<std::size_t>(kExits * (std::int64_t{image_.R} + 1)));
    locations_.reserve(static_cast<std::size_t>(std::int64_t{image_.I} + 1));
    // A copy is changed, since the base is only borrowed and const.
    std::vector<unsigned char> prefix = base_.prefix;
    for (int n = 1; n < kHeaderEntries; ++n) {
        const std::size_t at = static_cast<std::size_t>(base_.header_at[static_cast<std::size_t>(n)]);
        // Low byte first: 1000 is stored as 232 and 3. Two bytes are enough because number() has
        // refused anything above 65535.
        prefix[at] = static_cast<unsigned char>(image_.header[n] & 0xFF);
        prefix[at + 1] = static_cast<unsigned char>(image_.header[n] >> 8);
    }
    first_.put(prefix.data(), prefix.size());
    open_table("actions", image_.DATA_START);
}

void ImageWriter::action_value(std::int64_t value, std::int64_t line)
{
    if (header_read_ < kHeaderEntries) return;
    // Value 19, counted from 0, is slot 3 of record 2, which a message calls value 4 of action 2.
    const std::int64_t k = action_values_++;
    const std::int64_t record = k / kActionValues;
    const int slot = static_cast<int>(k % kActionValues);
    const std::int64_t records = std::int64_t{image_.A} + 1;
    // The reader takes 24 numbers for an action count below 2, as engine 3
    // writes its fillers; every engine here holds 8 for each action.
    if (record >= records) {
        fail(line, "a value beyond the action block's " + decimal(kActionValues * records) +
                       ", 8 for each of its A + 1 actions");
        fault_.notes.push_back({header_lines_[2], action_added_note(image_.A, header_lines_[2])});
        return;
    }
    if (value < 0 || value > kLargestWord)
        return fail(line, "an action value of " + decimal(value) + " (action " + decimal(record) + ", value " +
                              decimal(slot + 1) + "), where the image holds a word of 0 to 65535");
    const std::int64_t fillers = filler_records(image_.engine);
    // With engine 3 and A = 10 the text has 11 records, of which 0 to 7 are stored and 8 to 10 are
    // fillers. A filler has to be all 0, as any other value would be lost without a word.
    if (record >= records - fillers) {
        if (value != 0) {
            fail(line, "a value of " + decimal(value) + " in action " + decimal(record) + ", where engine " +
                           decimal(image_.engine) + " stores " + (fillers == 3 ? "A - 2" : "A") +
                           " records and the text's last " + (fillers == 3 ? "three are fillers" : "is a filler") +
                           ", all 0");
            fault_.notes.push_back(filler_note(image_.engine, image_.A, header_lines_[2]));
        }
        return;
    }
    // Other engines store plain words, so each value can go out as it comes. Engine 2 packs a
    // record as a whole, so its values wait in record_ until the eighth is there.
    if (image_.engine != 2) return first_.put_word(static_cast<unsigned>(value));
    record_[static_cast<std::size_t>(slot)] = static_cast<std::uint16_t>(value);
    if (slot == kActionValues - 1) {
        unsigned char packed[kLongestPacked];
        // pack_action fills the buffer and returns how many bytes of it to write, as packed
        // records differ in length.
        first_.put(packed, pack_action(record_, packed));
    }
}

// The vocabulary begins: the action table has ended, so engine 2's tables
// after it can be placed.
void ImageWriter::end_actions()
{
    // The packed length is known only now, and the offsets used below depend on it.
    if (image_.engine == 2) place_tables(image_, first_.tell());
    close_table(first_.tell());
    first_.seek(image_.verb_offset);
    second_.seek(image_.noun_offset);
    open_table("verbs", image_.verb_offset);
    // The nouns are opened after the verbs so that they are the last in the list; begin_text
    // relies on this order when it sets both sizes.
    open_table("nouns", image_.noun_offset);
}

void ImageWriter::begin_text()
{
    // Both text_piece and text_end call this, so a text with no pieces is still classified, and
    // further pieces of the same text change nothing.
    if (in_text_) return;
    in_text_ = true;
    text_size_ = 0;
    pair0_.clear();
    // Pairs run from 0 to W, two words each. The kind of a text follows from these counts and not
    // from its block: an even count of words read means a verb is next, an odd one a noun.
    const std::int64_t words = 2 * (std::int64_t{image_.W} + 1);
    if (words_read_ < words) {
        if (words_read_ == 0) end_actions();
        text_ = words_read_ % 2 == 0 ? Text::verb : Text::noun;
    } else if (rooms_read_ <= image_.R) {
        if (rooms_read_ == 0) {
            // The verbs are the last table but one, and their table ends where the nouns begin.
            tables_[tables_.size() - 2].size = image_.noun_offset - image_.verb_offset;
            close_table(image_.room_offset);
            first_.seek(image_.room_offset);
            open_table("room texts", image_.room_offset);
        }
        text_ = Text::room;
    } else if (messages_read_ <= image_.M) {
        text_ = Text::message;
    } else if (items_read_ <= image_.I) {
        // The first item text ends the messages, whereas the messages were opened by the last
        // room, since the exits lie between.
        if (items_read_ == 0) {
            close_table(first_.tell());
            open_table("item texts", first_.tell());
        }
        text_ = Text::item;
    } else {
        text_ = Text::comment;
    }
}

void ImageWriter::text_begin(TextBlock block, std::int64_t first_line)
{
    // Only the place is noted; the kind is settled by begin_text, with the first piece or at the
    // end.
    text_block_ = block;
    text_line_ = first_line;
}

void ImageWriter::text_piece(const char* bytes, std::size_t size)
{
    if (faulted() || header_read_ < kHeaderEntries) return;
    begin_text();
    if (text_ == Text::comment) return;
    // A zero byte ends the build where it stands: nothing of the text after
    // it is written, nor read beyond the reader's block.
    if (const void* zero = std::memchr(bytes, '\0', size)) {
        const auto* stop = static_cast<const char*>(zero);
        const std::string place =
            std::string("the ") + (text_block_ == TextBlock::vocabulary ? "vocabulary" : block_name(text_block_));
        // text_line_ is the line on which this piece starts, so adding the newlines before the
        // zero byte gives the line of the byte itself.
        return fail(text_line_ + std::count(bytes, stop, '\n'),
                    "a zero byte inside a text of " + place + ", where the image ends its texts");
    }
    text_line_ += std::count(bytes, bytes + size, '\n');
    const auto* from = reinterpret_cast<const unsigned char*>(bytes);
    if (text_ == Text::verb || text_ == Text::noun) {
        if (base_.clay && words_read_ < 2) {
            // At most 15 bytes are held, which is enough: a text cut short here already has 8 or
            // more and so cannot match AUTO or ANY.
            if (pair0_.size() < 8) pair0_.append(bytes, size < 8 ? size : 8);
        } else {
            const std::int64_t entry = std::int64_t{image_.L} + 1;
            // Only what fits the entry is written, so a long word cannot run into its neighbour,
            // but all of it is counted. With L = 3 an entry has 4 bytes: pieces of 3 and 4 bytes
            // write 3 and 1, and the size of 7 makes end_entry report the fault.
            const std::int64_t room = entry > text_size_ ? entry - text_size_ : 0;
            const std::size_t part = static_cast<std::int64_t>(size) < room ? size : static_cast<std::size_t>(room);
            (text_ == Text::verb ? first_ : second_).put(from, part);
        }
        text_size_ += static_cast<std::int64_t>(size);
        return;
    }
    // The text rule backwards: a grave accent stands for a double quote.
    const unsigned char* end = from + size;
    // Runs between graves go out whole, so a`b becomes a, a double quote and b. Vocabulary words
    // have returned above and keep their graves.
    while (from != end) {
        const void* grave = std::memchr(from, '`', static_cast<std::size_t>(end - from));
        const unsigned char* stop = grave ? static_cast<const unsigned char*>(grave) : end;
        first_.put(from, static_cast<std::size_t>(stop - from));
        if (!grave) break;
        first_.put('"');
        from = stop + 1;
    }
    text_size_ += static_cast<std::int64_t>(size);
}

void ImageWriter::text_end(TextBlock, std::int64_t first_line)
{
    if (faulted() || header_read_ < kHeaderEntries) return;
    // An empty text had no piece to start it, yet it still needs its entry or zero byte.
    begin_text();
    in_text_ = false;
    if (text_ == Text::comment) return;
    end_entry(first_line);
}

// The text has ended: its entry is whole.
void ImageWriter::end_entry(std::int64_t line)
{
    switch (text_) {
    case Text::verb:
    case Text::noun: {
        const bool verb = text_ == Text::verb;
        // Words 6 and 7 are the verb and the noun of pair 3.
        const std::int64_t pair = words_read_++ / 2;
        WriteHandle& handle = verb ? first_ : second_;
        if (base_.clay && pair == 0) {
            if (pair0_ != (verb ? "AUTO" : "ANY"))
                return fail(line, std::string("a ") + (verb ? "verb" : "noun") + " other than " +
                                      (verb ? "AUTO" : "ANY") + " in pair 0, which the base's skip marker holds");
            // The base's own bytes take the place of the words AUTO and ANY, which only stand for
            // them in the text.
            const auto& stored = verb ? base_.verb0 : base_.noun0;
            return handle.put(stored.data(), stored.size());
        }
        const std::int64_t entry = std::int64_t{image_.L} + 1;
        if (text_size_ > entry)
            return fail(line, std::string("a ") + (verb ? "verb" : "noun") + " of " + decimal(text_size_) +
                                  " bytes in pair " + decimal(pair) + ", where an entry holds " + decimal(entry));
        // With L = 3, GO gets two zeros, while a word of 4 bytes fills its entry and gets none.
        return handle.put_zeros(entry - text_size_);
    }
    case Text::room:
        first_.put(0);
        if (++rooms_read_ == std::int64_t{image_.R} + 1) {
            // The order matters: the room texts are closed, the exits are written right behind
            // them, and only then does the first handle stand where the messages begin.
            close_table(first_.tell());
            // Exits that did not come count as 0, so the table has its full size and the messages
            // start where they should.
            exits_.resize(static_cast<std::size_t>(kExits * (std::int64_t{image_.R} + 1)));
            put_held(exits_, "exits");
            open_table("messages", first_.tell());
        }
        return;
    case Text::message:
        first_.put(0);
        ++messages_read_;
        return;
    case Text::item:
        first_.put(0);
        // Closed here, before the last location opens the next table.
        if (++items_read_ == std::int64_t{image_.I} + 1) close_table(first_.tell());
        return;
    case Text::comment: return;
    }
}

bool ImageWriter::end_text(const DatabaseText& text)
{
    if (faulted()) return false;
    if (!text.whole()) {
        // The reader's fault is taken over only when the writer has found none of its own.
        fault_ = text.fault;
        return false;
    }
    return true;
}

bool ImageWriter::finish()
{
    if (base_.tail_size > 0) {
        open_table("after the tables", first_.tell());
        ReadHandle file;
        file.open(*base_.file);
        const bool whole = each_block(file, base_.tail_start, base_.tail_size,
                                      [this](const unsigned char* bytes, std::size_t count) {
                                          first_.put(bytes, count);
                                          // The copy is not stopped from here, so an incomplete
                                          // one is put down to the base: a read error, or a file
                                          // that has become shorter.
                                          return true;
                                      });
        if (!whole) {
            base_problem_ = file.read_failed() ? std::strerror(file.read_error())
                                               : "the image is shorter than when it was first read";
            return false;
        }
        close_table(first_.tell());
    }
    // The first handle writes the last table and the tail, so its place is the image's size; the
    // nouns lie before it.
    size_ = first_.tell();
    // Two statements, so that the second handle is flushed even when the first one fails; joined
    // by && it would be skipped.
    const bool first_whole = first_.flush();
    const bool second_whole = second_.flush();
    return first_whole && second_whole;
}
