#include "gamemap/room_model.h"

#include <algorithm>
#include <limits>

#include "image/read_handle.h"
#include "image/table_map.h"
#include "image/text_string.h"

namespace {

PlacedText read_placed_text(ReadHandle& handle)
{
    PlacedText text;
    text.start = handle.tell();
    read_text_head(handle, kHeadBytes, text.head);
    return text;
}

void read_items(ReadHandle& handle, const TableRow& texts, const TableRow& locations, RoomModel& model)
{
    const std::int64_t count = std::max<std::int64_t>(std::min(texts.intact, locations.intact), 0);
    std::vector<ItemRecord> items(static_cast<std::size_t>(count));
    handle.seek(texts.start);
    for (std::size_t k = 0; k < items.size(); ++k) {
        items[k].number = static_cast<int>(k);
        items[k].text = read_placed_text(handle);
    }
    handle.seek(locations.start);
    for (ItemRecord& item : items) model.items[handle.read_byte()].push_back(std::move(item));
}

}  // namespace

const std::vector<ItemRecord>& RoomModel::items_at(int location) const
{
    static const std::vector<ItemRecord> none;
    const auto found = items.find(location);
    return found == items.end() ? none : found->second;
}

const std::vector<ItemRecord>& RoomModel::items_in_room(int room) const
{
    static const std::vector<ItemRecord> none;
    return room == kNowhere || room == kCarried ? none : items_at(room);
}

RoomModel read_rooms(ReadHandle& handle, const TableMap& map)
{
    RoomModel model;
    model.counted = map.image.R;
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
    if (whole < 2) {
        model.nothing_to_draw = "the file ends before the exits of room 1";
        return model;
    }
    model.rooms.resize(static_cast<std::size_t>(whole));
    handle.seek(texts->start);
    for (RoomRecord& room : model.rooms) room.text = read_placed_text(handle);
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
    const int drawn = model.drawn();
    for (int room = 1; room <= drawn; ++room)
        for (int to : model.rooms[static_cast<std::size_t>(room)].exits)
            if (to > drawn) model.undrawn.insert(to);
    for (const auto& [location, placed] : model.items)
        if (location != kCarried && location > drawn) model.undrawn.insert(location);
}

std::string whole_text(ReadHandle& handle, const PlacedText& text)
{
    std::string whole;
    handle.seek(text.start);
    read_text_head(handle, std::numeric_limits<std::size_t>::max(), whole);
    return whole;
}
