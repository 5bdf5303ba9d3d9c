#include "image/table_map.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "image/header.h"
#include "image/layout.h"
#include "image/packed_action.h"
#include "image/read_handle.h"
#include "image/text_string.h"

namespace {

constexpr std::int64_t kHeaderWords = 11;
constexpr std::int64_t kExitRecordSize = 6;

// Fills in the state of a row whose start, end, entries and intact are set;
// whole says whether every entry was found complete.
void settle(TableRow& row, std::int64_t file_size, bool whole)
{
    if (row.start < 0)
        row.state = TableState::before;
    else if (whole && row.start <= file_size)
        row.state = TableState::whole;
    else if (row.start >= file_size)
        row.state = TableState::beyond;
    else
        row.state = TableState::cut;
}

// A table whose size follows from the counts: entries of entry_size bytes.
// Its bytes lie in the file when it ends there or has no bytes at all.
TableRow placed(const char* name, std::int64_t start, std::int64_t entries,
                std::int64_t entry_size, std::int64_t file_size)
{
    TableRow row{name, start, start + entries * entry_size, entries};
    const bool whole = row.end <= file_size || row.end <= row.start;
    settle(row, file_size, whole);
    const bool inside = row.state == TableState::whole || row.state == TableState::cut;
    // A table of entries of no bytes has no bytes: it is whole.
    if (entries <= 0 || !inside)
        row.intact = 0;
    else if (whole)
        row.intact = entries;
    else
        row.intact = (file_size - start) / entry_size;
    return row;
}

// A table of entries records of record_size bytes read byte by byte from
// start: a read at the end of the file leaves the handle there.
TableRow read_records(const char* name, std::int64_t start, std::int64_t entries,
                      std::int64_t record_size, std::int64_t file_size)
{
    TableRow row = placed(name, start, entries, record_size, file_size);
    if (entries > 0 && row.end > file_size) row.end = std::max(start, file_size);
    if (entries <= 0) row.end = start;
    return row;
}

// A table of entries text strings from the handle's position.
TableRow read_texts(const char* name, ReadHandle& handle, std::int64_t entries,
                    std::int64_t file_size)
{
    TableRow row{name, handle.tell(), 0, entries};
    for (std::int64_t n = 0; n < entries; ++n) {
        if (!skip_text(handle)) break;  // every later text is cut at the end too
        ++row.intact;
    }
    row.end = handle.tell();
    settle(row, file_size, row.intact == std::max<std::int64_t>(entries, 0));
    return row;
}

// The header words, skip markers and all, as readheader has read them.
TableRow header_row(const GameImage& image, std::int64_t header_start, std::int64_t file_size)
{
    const std::int64_t stored = kHeaderWords + image.skip_markers;
    TableRow row = placed("header", header_start, stored, 2, file_size);
    row.entries = kHeaderWords;
    row.intact = std::clamp<std::int64_t>(row.intact - image.skip_markers, 0, kHeaderWords);
    if (row.end > file_size) row.end = std::max(header_start, file_size);
    return row;
}

// The packed action records of engine 2, as the action conversion reads them.
TableRow packed_actions(ReadHandle& handle, std::int64_t start, std::int64_t records,
                        std::int64_t file_size)
{
    TableRow row{"actions", start, start, records};
    handle.seek(start);
    for (std::int64_t r = 0; r < records; ++r) {
        const std::int64_t before = handle.tell();
        if (before >= file_size) break;  // the rest read nothing
        const PackedAction action = read_packed_action(handle);
        if (handle.tell() - before == action.stored_size) ++row.intact;
    }
    row.end = handle.tell();
    settle(row, file_size, row.intact == std::max<std::int64_t>(records, 0));
    return row;
}

// How the conversion's ending names a table of the data area when a read of
// it meets the end of the file; null for the verbs and nouns, which it checks
// before it reads them. (The header reader notes a cut header itself.)
const char* cut_name(const char* table)
{
    static const char* const names[][2] = {
        {"actions", "the actions"}, {"room texts", "a text"},  {"exits", "the exits"},
        {"messages", "a text"},     {"item texts", "a text"}, {"item locations", "the item locations"},
    };
    for (const auto& name : names)
        if (std::strcmp(name[0], table) == 0) return name[1];
    return nullptr;
}

class Walk {
public:
    Walk(TableMap& map, ReadHandle& handle) : map_(map), handle_(handle) {}

    // Adds the row; false when the conversion cannot go on past it, since it
    // cannot position a handle there. A table it reads with fewer intact
    // entries than it has is one it reads into the end of the file.
    bool add(const TableRow& row)
    {
        map_.rows.push_back(row);
        if (row.end < row.start) map_.overlap = true;
        if (row.state == TableState::before) return false;
        if (row.intact < std::max<std::int64_t>(row.entries, 0))
            if (const char* name = cut_name(row.table)) map_.image.note_cut(name);
        return true;
    }

    void stop(std::string message) { map_.stop = std::move(message); }

    void data_area();

private:
    TableMap& map_;
    ReadHandle& handle_;
};

void Walk::data_area()
{
    GameImage& image = map_.image;
    const std::int64_t size = map_.file_size;

    TableRow actions = image.engine == 2
                           ? packed_actions(handle_, image.action_offset, stored_actions(image), size)
                           : placed("actions", image.action_offset, stored_actions(image),
                                    kActionRecordSize, size);
    if (image.engine == 2) place_tables(image, actions.end);
    if (!add(actions)) return stop("cannot find data");

    const std::int64_t words = std::int64_t{image.W} + 1;
    const TableRow verbs = placed("verbs", image.verb_offset, words, word_entry_size(image), size);
    if (!add(verbs)) return stop("cannot find verbs");
    const TableRow nouns = placed("nouns", image.noun_offset, words, word_entry_size(image), size);
    if (!add(nouns)) return stop("cannot find nouns");
    // As the conversion checks it: a table of no entries, or of entries of
    // no bytes, always fits.
    const bool empty = words <= 0 || word_entry_size(image) <= 0;
    if (!empty && (verbs.end > size || nouns.end > size))
        return stop("game image ends inside the vocabulary");

    const std::int64_t rooms = std::int64_t{image.R} + 1;
    if (image.room_offset < 0) {
        add(TableRow{"room texts", image.room_offset, image.room_offset, rooms, 0, TableState::before});
        return stop("cannot find room descriptions");
    }
    handle_.seek(image.room_offset);
    const TableRow room_texts = read_texts("room texts", handle_, rooms, size);
    add(room_texts);
    const TableRow exits = read_records("exits", room_texts.end, rooms, kExitRecordSize, size);
    add(exits);
    handle_.seek(exits.end);
    const TableRow messages = read_texts("messages", handle_, std::int64_t{image.M} + 1, size);
    add(messages);
    const std::int64_t items = std::int64_t{image.I} + 1;
    const TableRow item_texts = read_texts("item texts", handle_, items, size);
    add(item_texts);
    const TableRow locations = read_records("item locations", item_texts.end, items, 1, size);
    add(locations);

    if (locations.state == TableState::whole) map_.trailing = std::max<std::int64_t>(size - locations.end, 0);
}

// The conversion's ending: the first cut table when there is one, the stop
// otherwise.
void settle_conversion(TableMap& map)
{
    if (map.image.cut_inside)
        map.conversion = std::string("game image ends inside ") + map.image.cut_inside;
    else
        map.conversion = map.stop;
}

}  // namespace

const char* state_name(TableState state)
{
    static const char* const names[] = {"whole", "cut", "beyond", "before"};
    return names[static_cast<int>(state)];
}

bool TableMap::whole() const
{
    if (engine() < 0 || !conversion.empty()) return false;
    return std::all_of(rows.begin(), rows.end(),
                       [](const TableRow& row) { return row.state == TableState::whole; });
}

const TableRow* TableMap::row(const char* table) const
{
    for (const TableRow& r : rows)
        if (std::strcmp(r.table, table) == 0) return &r;
    return nullptr;
}

TableMap map_tables(ReadHandle& handle, const EngineTable& engines)
{
    TableMap map;
    map.file_size = handle.size();
    map.image_offset = handle.origin();
    map.container_size = map.image_offset + map.file_size;
    GameImage& image = map.image;
    image.engine = find_version(handle, engines, image);
    if (image.engine < 0) {
        map.conversion = map.stop = "Cannot understand the engine!";
        return map;
    }
    const engine_def& engine = engines.engines[image.engine];
    const std::int64_t header_start = image.HEADER_START;
    handle.seek(header_start);
    readheader(handle, image);

    Walk walk(map, handle);
    TableRow marker = placed("marker", engine.id_start, 1, kMarkerSize, map.file_size);
    TableRow header = header_row(image, header_start, map.file_size);
    if (marker.start < header.start) {
        walk.add(marker);
        walk.add(header);
    } else {
        walk.add(header);
        walk.add(marker);
    }
    if (!find_data(image))
        walk.stop(std::string("cannot convert ") + engine.name + " engine");
    else
        walk.data_area();
    settle_conversion(map);
    return map;
}
