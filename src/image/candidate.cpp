#include "image/candidate.h"

#include <algorithm>

#include "image/game_image.h"
#include "image/header.h"
#include "image/layout.h"
#include "image/packed_action.h"
#include "image/read_handle.h"
#include "image/room_values.h"
#include "image/table_map.h"
#include "image/text_string.h"

namespace {

constexpr std::int64_t kExitRecord = 6;

std::string count_text(const char* letter, std::int64_t value)
{
    return std::string(letter) + " is " + std::to_string(value);
}

// The first of the bounds on the counts that the header breaks; empty when
// it keeps them all.
std::string broken_bound(const GameImage& image)
{
    if (image.R < 1 || image.R > kHighestRoom)
        return count_text("R", image.R) + ", not from 1 to " + std::to_string(kHighestRoom);
    if (image.W < 1) return count_text("W", image.W) + ", below 1";
    if (image.L < 1) return count_text("L", image.L) + ", below 1";
    return "";
}

// Where the room texts begin, as the conversion places them; -1 when the
// tables before them do not lie whole in the file, which the table map then
// says in its own words.
std::int64_t room_texts_start(ReadHandle& handle, GameImage& image)
{
    if (!find_data(image)) return -1;
    if (image.engine == 2) {
        handle.seek(image.action_offset);
        if (!skip_packed_actions(handle, stored_actions(image))) return -1;
        place_tables(image, handle.tell());
    }
    if (image.verb_offset < 0 || image.room_offset > handle.size()) return -1;
    return image.room_offset;
}

// The first exit that leads past room R, where the exits lie whole in the
// file; empty when every one leads to a room, or when the tables up to the
// exits do not lie whole (the table map says so then).
std::string broken_exit(ReadHandle& handle, GameImage& image)
{
    const std::int64_t start = room_texts_start(handle, image);
    if (start < 0) return "";
    handle.seek(start);
    for (std::int64_t room = 0; room <= image.R; ++room)
        if (!skip_text(handle)) return "";
    if (handle.tell() + (std::int64_t{image.R} + 1) * kExitRecord > handle.size()) return "";
    for (std::int64_t room = 0; room <= image.R; ++room)
        for (int direction = 0; direction < kExitRecord; ++direction) {
            const int to = handle.read_byte();
            if (!in_the_game(RoomValue::exit, to, image.R))
                return "room " + std::to_string(room) + " has an exit to room " + std::to_string(to) +
                       ", beyond R (" + std::to_string(image.R) + ")";
        }
    return "";
}

// Why the table map is not whole: its first table that is not, else how its
// conversion ends.
std::string unwhole_map(const TableMap& map)
{
    for (const TableRow& row : map.rows)
        if (row.state != TableState::whole)
            return std::string("the table map is not whole: ") + row.table + " " + state_name(row.state);
    return "the table map is not whole: " + map.conversion;
}

std::string broken_location(ReadHandle& handle, const TableMap& map)
{
    const TableRow* locations = map.row("item locations");
    handle.seek(locations->start);
    for (std::int64_t item = 0; item < locations->entries; ++item) {
        const int room = handle.read_byte();
        if (!in_the_game(RoomValue::item_location, room, map.image.R))
            return "item " + std::to_string(item) + " lies in room " + std::to_string(room) + ", beyond R (" +
                   std::to_string(map.image.R) + ")";
    }
    return "";
}

// The first table of negative size, which makes the next overlap it (the
// verbs then start before the actions do); empty when there is none.
std::string overlapping_table(const TableMap& map)
{
    for (const TableRow& row : map.rows)
        if (row.end < row.start)
            return std::string("the tables overlap: ") + row.table + " of " + std::to_string(row.entries) +
                   " entries, " + std::to_string(row.size()) + " bytes";
    return "";
}

// A byte a text of a game holds: a letter, a digit, a sign, a blank or a
// line end, or a byte of 128 or more (a letter of a code page, a part of a
// UTF-8 sequence). The rest (the control bytes, 127) are what room numbers,
// counts and action words are made of.
bool is_text_byte(int byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte != 0x7F);
}

// A byte of a word: a text byte that is no blank.
bool is_word_byte(int byte)
{
    return is_text_byte(byte) && byte > 0x20;
}

// Calls each(byte) for the bytes of the row, read through the handle.
template <typename Each>
void each_byte(ReadHandle& handle, const TableRow& row, Each each)
{
    each_block(handle, row.start, row.size(), [&each](const unsigned char* block, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) each(block[k]);
        return true;
    });
}

// What a person reading the game would see: the entries of its vocabulary
// that are words (word bytes, then only zeros or blanks to the end of the
// entry) and those that are not, and the bytes of its texts that are no
// text. Engine 1's pair 0, which a skip marker makes AUTO and ANY whatever
// it holds, is a pair of words.
void read_as_a_person(ReadHandle& handle, const TableMap& map, Candidate& candidate)
{
    const std::int64_t entry_size = word_entry_size(map.image);
    for (const char* table : {"verbs", "nouns"}) {
        const TableRow* row = map.row(table);
        std::int64_t at = 0;
        int state = 0;  // 0: no word byte yet, 1: in the word, 2: in the padding, 3: no word
        each_byte(handle, *row, [&](int byte) {
            if (state == 0 && is_word_byte(byte))
                state = 1;
            else if (state == 0 || (state == 2 && byte != 0 && byte != ' '))
                state = 3;
            else if (state == 1 && (byte == 0 || byte == ' '))
                state = 2;
            else if (state == 1 && !is_word_byte(byte))
                state = 3;
            if (++at % entry_size != 0) return;
            const bool word = state == 1 || state == 2 || (map.image.clay && at == entry_size);
            ++(word ? candidate.words : candidate.unlike);
            state = 0;
        });
    }
    for (const char* table : {"room texts", "messages", "item texts"})
        each_byte(handle, *map.row(table), [&](int byte) {
            if (byte != 0 && !is_text_byte(byte)) ++candidate.unlike;
        });
}

Candidate rejected(Candidate candidate, std::string reason)
{
    candidate.reason = std::move(reason);
    return candidate;
}

}  // namespace

const char* candidate_class_name(CandidateClass kind)
{
    static const char* const names[] = {"whole", "not converted", "no game"};
    return names[static_cast<int>(kind)];
}

Candidate class_candidate(ReadHandle& handle, std::int64_t offset, const EngineTable& engines)
{
    Candidate candidate;
    candidate.offset = offset;
    handle.set_origin(offset);
    GameImage image;
    image.engine = candidate.engine = find_version(handle, engines, image);
    if (image.engine < 0) return rejected(candidate, "no engine marker");
    handle.seek(image.HEADER_START);
    readheader(handle, image);
    if (image.cut_inside) return rejected(candidate, "the header is cut by the end of the file");
    if (std::string bound = broken_bound(image); !bound.empty()) return rejected(candidate, bound);
    if (image.engine == kRefusedEngine) {
        candidate.kind = CandidateClass::ostrabane;
        candidate.extent = std::min<std::int64_t>(image.DATA_START, handle.size());
        return candidate;
    }
    if (std::string exit = broken_exit(handle, image); !exit.empty()) return rejected(candidate, exit);

    handle.seek(0);
    const TableMap map = map_tables(handle, engines);
    if (!map.whole()) return rejected(candidate, unwhole_map(map));
    if (std::string overlap = overlapping_table(map); !overlap.empty()) return rejected(candidate, overlap);
    if (std::string location = broken_location(handle, map); !location.empty())
        return rejected(candidate, location);
    candidate.kind = CandidateClass::game;
    for (const TableRow& row : map.rows) candidate.extent = std::max(candidate.extent, row.end);
    read_as_a_person(handle, map, candidate);
    return candidate;
}

bool reads_better(const Candidate& a, const Candidate& b)
{
    if (a.unlike != b.unlike) return a.unlike < b.unlike;
    if (a.words != b.words) return a.words > b.words;
    return a.offset < b.offset;
}
