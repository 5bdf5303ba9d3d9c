#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ReadHandle;
struct TableMap;

// The rooms, exits and items of an image as the room graph draws them, in
// DOT or in JSON, read where the table map places their tables.

constexpr int kDirections = 6;
// The exits of a room in the order the database text has them.
constexpr const char* kDirectionNames[kDirections] = {"n", "s", "e", "w", "u", "d"};
constexpr int kCarried = 255;  // an item location: carried at the start
constexpr int kNowhere = 0;    // room 0 holds the items not yet in play

// A label is cut to about 40 characters, each of up to 4 bytes; one more
// shows whether there is more.
constexpr std::size_t kHeadBytes = 4 * 41;

// The most that the rooms and items held take, as allocated, their labels
// with them: a room 40 bytes and its label, an item 24 and its label (at
// most kHeadBytes, most often the 40 characters). The room forms of a file
// that holds more end with a message; gamemap(1) states the bound.
constexpr std::int64_t kHeldBound = std::int64_t{128} << 20;

// A text of the image: where it starts, and where its label, the first line
// cut to about 40 characters, lies among the model's labels. The whole of
// it is read again only when it is printed whole.
struct PlacedText {
    std::int64_t start = 0;
    std::uint32_t label_at = 0;
    std::uint32_t label_size = 0;
};

struct RoomRecord {
    PlacedText text;
    std::array<int, kDirections> exits{};  // 0 where there is none
};

struct ItemRecord {
    int number = 0;  // its place in the item table, from 0
    PlacedText text;
};

// The items at one location. A deque grows without copying what it holds.
using ItemList = std::deque<ItemRecord>;

struct RoomModel {
    std::int64_t counted = 0;       // R: the highest room the game counts
    bool counts_known = false;      // whether R and I are the game's
    std::int64_t items_counted = 0; // I + 1, the items the game has (0 for a count below 0)
    std::int64_t items_read = 0;    // those held, with their locations
    std::deque<RoomRecord> rooms;   // room 0 on; rooms 1 on are drawn
    std::map<int, ItemList> items;  // by location
    std::set<int> undrawn;          // rooms named by exits or items, not drawn
    std::string nothing_to_draw;    // why no room is drawn; empty when one is
    // Every label, one after another, in parts of kLabelPart bytes that
    // are never moved, so that the labels of a large file are not copied
    // as they grow; a label lies within one part.
    static constexpr std::uint32_t kLabelPart = 1u << 20;
    std::vector<std::string> labels;
    std::int64_t held = 0;          // the bytes the rooms, items and labels take
    bool over_bound = false;        // held passed kHeldBound: the forms are not written

    int drawn() const { return rooms.empty() ? 0 : static_cast<int>(rooms.size()) - 1; }
    // The items that start in the room: none in room 0 or 255, whose
    // locations mean not in play and carried.
    const ItemList& items_in_room(int room) const;
    // The items at a location, whatever it means.
    const ItemList& items_at(int location) const;
    // How the graph marks a room that it does not draw.
    const char* undrawn_state(int room) const { return room <= counted ? "not in the file" : "missing"; }

    std::string_view label(const PlacedText& text) const
    {
        return std::string_view(labels[text.label_at / kLabelPart]).substr(text.label_at % kLabelPart, text.label_size);
    }
    // Keeps a room or an item with the label of its text's first bytes;
    // false, with nothing kept, when it would pass kHeldBound.
    bool add_room(RoomRecord room, const std::string& head);
    bool add_item(int location, ItemRecord item, const std::string& head);

    // Whether the rooms were read: none is read when the file ends or stops
    // before room 1, or no game is known.
    bool rooms_read() const { return drawn() > 0 || (counts_known && counted < 1); }
    // Whether any item was read, or the game has none.
    bool items_known() const { return items_read > 0 || (counts_known && items_counted == 0); }
    // Rooms 1 to R or items the game has that were not read.
    bool rooms_unread() const { return counts_known && drawn() < counted; }
    bool items_unread() const { return counts_known && items_read < items_counted; }
};

// The first line of a text, cut at a word to about 40 characters; never
// inside a character, which would leave a stray byte.
std::string label_line(const std::string& text);

// Reads only the rooms whose exit records the file holds, and the items
// whose texts and locations it holds, so work is bounded by the file.
RoomModel read_rooms(ReadHandle& handle, const TableMap& map);

// The rooms that exits and items name but that are not drawn, once the
// rooms and items are in.
void find_undrawn(RoomModel& model);

// The whole of a text, read again from the image and handed to piece a part
// at a time, so that a text of any length is never held whole.
void whole_text(ReadHandle& handle, const PlacedText& text, const std::function<void(std::string_view)>& piece);
