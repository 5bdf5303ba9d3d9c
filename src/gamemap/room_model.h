#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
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

// A text of the image: where it starts, and its first bytes, enough for a
// label. The whole of it is read again only when it is printed whole.
struct PlacedText {
    std::int64_t start = 0;
    std::string head;
};

struct RoomRecord {
    PlacedText text;
    std::array<int, kDirections> exits{};  // 0 where there is none
};

struct ItemRecord {
    int number = 0;  // its place in the item table, from 0
    PlacedText text;
};

struct RoomModel {
    std::int64_t counted = 0;       // R: the highest room the game counts
    std::vector<RoomRecord> rooms;  // room 0 on; rooms 1 on are drawn
    std::map<int, std::vector<ItemRecord>> items;  // by location
    std::set<int> undrawn;          // rooms named by exits or items, not drawn
    std::string nothing_to_draw;    // why no room is drawn; empty when one is

    int drawn() const { return rooms.empty() ? 0 : static_cast<int>(rooms.size()) - 1; }
    // The items that start in the room: none in room 0 or 255, whose
    // locations mean not in play and carried.
    const std::vector<ItemRecord>& items_in_room(int room) const;
    // The items at a location, whatever it means.
    const std::vector<ItemRecord>& items_at(int location) const;
    // How the graph marks a room that it does not draw.
    const char* undrawn_state(int room) const { return room <= counted ? "not in the file" : "missing"; }
};

// Reads only the rooms whose exit records the file holds, and the items
// whose texts and locations it holds, so work is bounded by the file.
RoomModel read_rooms(ReadHandle& handle, const TableMap& map);

// The rooms that exits and items name but that are not drawn, once the
// rooms and items are in.
void find_undrawn(RoomModel& model);

// The whole of a text, read again from the image.
std::string whole_text(ReadHandle& handle, const PlacedText& text);
