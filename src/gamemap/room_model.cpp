/*
 * Reads rooms, exits and items from an image into a RoomModel, and reads a whole text back later
 * on request. read_rooms takes the room texts, then their exits, then the items, and last has
 * find_undrawn gather the rooms that are named but not held. A text is kept as its start in the
 * image and a label cut from its first bytes. add_room and add_item pass through keep_label, which
 * stores the label and counts the memory held, so reading stops once the bound is passed.
 */
#include "gamemap/room_model.h"

#include <algorithm>

#include "gamemap/escape.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "image/text_string.h"

namespace {

constexpr std::size_t kLabelWidth = 40;  // characters
// What a new location costs in the map of items, beside its items: the
// map's node and the deque's first block.
constexpr std::int64_t kLocationBytes = 720;

PlacedText read_placed_text(ReadHandle& handle, std::string& head)
{
    // The start is noted before the read moves the handle. Callers seek once and then call this
    // for text after text, so they rely on read_text_head to leave the handle where the next text
    // begins. head is a buffer they reuse.
    PlacedText text;
    text.start = handle.tell();
    head.clear();
    read_text_head(handle, kHeadBytes, head);
    return text;
}

void read_items(ReadHandle& handle, const TableRow& texts, const TableRow& locations, RoomModel& model)
{
    // An item needs both its text and its location: 10 whole texts with 7 whole locations give 7
    // items. A negative count becomes 0 before it is used as a size.
    const std::int64_t count = std::max<std::int64_t>(std::min(texts.intact, locations.intact), 0);
    std::vector<int> location(static_cast<std::size_t>(count));
    // The locations are all read before the texts, so one handle serves both tables with a single
    // seek to each.
    handle.seek(locations.start);
    for (int& at : location) at = handle.read_byte();
    handle.seek(texts.start);
    std::string head;
    for (std::size_t k = 0; k < location.size(); ++k) {
        ItemRecord item;
        item.number = static_cast<int>(k);
        item.text = read_placed_text(handle, head);
        if (!model.add_item(location[k], item, head)) return;
    }
}

}  // namespace

std::string label_line(const std::string& text)
{
    // Without a line break find_first_of gives npos, and substr then takes the whole text.
    const std::string line = text.substr(0, text.find_first_of("\r\n"));
    std::size_t width = 0;  // the bytes of the first kLabelWidth characters
    for (std::size_t characters = 0; width < line.size() && characters < kLabelWidth; ++characters)
        width += character_length(line, width);
    // The line ended within the 40 characters, so nothing was cut and no dots are added.
    if (width >= line.size()) return line;
    // The search starts at width itself, so a word that ends exactly there is kept whole. With no
    // space, or just one at the very start, the cut falls at width: a word of 50 plain letters
    // gives its first 40 and "...".
    std::size_t cut = line.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    return line.substr(0, cut) + "...";
}

const ItemList& RoomModel::items_at(int location) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const ItemList none;
    const auto found = items.find(location);
    return found == items.end() ? none : found->second;
}

const ItemList& RoomModel::items_in_room(int room) const
{
    static const ItemList none;
    return room == kNowhere || room == kCarried ? none : items_at(room);
}

namespace {

// Puts the label of head among the labels, and counts what the record and
// the labels take, as allocated; false once that passes the bound.
bool keep_label(RoomModel& model, PlacedText& text, const std::string& head, std::int64_t record)
{
    const std::string label = label_line(head);
    std::int64_t grown = record;
    // A label that would not fit starts a new part. With 1,048,570 bytes used and a label of 20,
    // the last 6 stay unused and the label goes to place 0 of the next part. The reserve keeps the
    // part from moving as it fills.
    if (model.labels.empty() || model.labels.back().size() + label.size() > RoomModel::kLabelPart) {
        model.labels.emplace_back();
        model.labels.back().reserve(RoomModel::kLabelPart);
        grown += RoomModel::kLabelPart;
    }
    std::string& part = model.labels.back();
    // Part number and place in one value, which label() takes apart again by division and
    // remainder by kLabelPart. Unused bytes at the end of a part are counted too, so the sum
    // holds.
    text.label_at = static_cast<std::uint32_t>((model.labels.size() - 1) * RoomModel::kLabelPart + part.size());
    text.label_size = static_cast<std::uint32_t>(label.size());
    part += label;
    model.held += grown;
    if (model.held > kHeldBound) model.over_bound = true;
    return !model.over_bound;
}

}  // namespace

bool RoomModel::add_room(RoomRecord room, const std::string& head)
{
    // The graph's edges keep a mark for each exit of each room.
    if (over_bound || !keep_label(*this, room.text, head, sizeof(RoomRecord) + kDirections)) return false;
    rooms.push_back(room);
    return true;
}

bool RoomModel::add_item(int location, ItemRecord item, const std::string& head)
{
    // Must be worked out before items[location] below creates the entry, or the first item at a
    // location would not be charged for it.
    const std::int64_t record = sizeof(ItemRecord) + (items.count(location) ? 0 : kLocationBytes);
    if (over_bound || !keep_label(*this, item.text, head, record)) return false;
    items[location].push_back(item);
    ++items_read;
    return true;
}

RoomModel read_rooms(ReadHandle& handle, const TableMap& map)
{
    RoomModel model;
    model.counted = map.image.R;
    model.counts_known = map.engine() >= 0 && map.row("header") && map.row("header")->state == TableState::whole;
    // Widened to 64 bits before the 1 is added, so the largest count cannot overflow; a count of
    // -1 or less gives 0 items.
    model.items_counted = std::max<std::int64_t>(std::int64_t{map.image.I} + 1, 0);
    const TableRow* texts = map.row("room texts");
    const TableRow* exits = map.row("exits");
    if (!texts || !exits) {
        model.nothing_to_draw = map.conversion;
        return model;
    }
    // Only the rooms whose exit records the file holds: room 0 and then
    // rooms 1 on, whatever the room count says.
    const std::int64_t whole = std::min<std::int64_t>(exits->intact, model.counted + 1);
    if (model.counted < 1) {
        model.nothing_to_draw = "the game has no room but room 0";
        return model;
    }
    // Record 0 is room 0, so drawing room 1 takes two. With 6 rooms counted and 4 whole exit
    // records, rooms 0 to 3 are read and 3 are drawn.
    if (whole < 2) {
        model.nothing_to_draw = "the file ends before the exits of room 1";
        return model;
    }
    handle.seek(texts->start);
    std::string head;
    for (std::int64_t k = 0; k < whole; ++k)
        if (!model.add_room({read_placed_text(handle, head), {}}, head)) return model;
    // The rooms must all be in the model by now, since this pass fills the exits of those it finds
    // there.
    handle.seek(exits->start);
    for (RoomRecord& room : model.rooms)
        for (int& to : room.exits) to = handle.read_byte();

    const TableRow* item_texts = map.row("item texts");
    const TableRow* locations = map.row("item locations");
    if (item_texts && locations) read_items(handle, *item_texts, *locations, model);

    find_undrawn(model);
    return model;
}

void find_undrawn(RoomModel& model)
{
    // Exits of room 0 are not followed. The set merges repeats: with 3 rooms drawn, an exit to 5
    // and an item at 5 add one entry. An item location of 255 means carried, but an exit to 255
    // counts as a room.
    const int drawn = model.drawn();
    for (int room = 1; room <= drawn; ++room)
        for (int to : model.rooms[static_cast<std::size_t>(room)].exits)
            if (to > drawn) model.undrawn.insert(to);
    for (const auto& [location, placed] : model.items)
        if (location != kCarried && location > drawn) model.undrawn.insert(location);
}

void whole_text(ReadHandle& handle, const PlacedText& text, const std::function<void(std::string_view)>& piece)
{
    handle.seek(text.start);
    for (;;) {
        std::size_t count = 0;
        const unsigned char* block = handle.peek(count);
        if (count == 0) return;
        // The text ends at a zero byte or at the end of the input. A zero at place 30 of a block
        // of 100 hands on 30 bytes and stops; a block without one is handed on whole and the loop
        // goes on. The piece points into the block, so it is used before the handle advances.
        const std::size_t length = before_zero(block, count);
        piece(std::string_view(reinterpret_cast<const char*>(block), length));
        handle.advance(length);
        if (length < count) return;
    }
}
