/*
 * Boils a table map down to a few fields and prints them as an aligned line or a JSON object.
 * summarize, or unreadable when there is no map, fills an ImageSummary, and summary_line and
 * summary_json work from that alone, so the map need not be kept. SummaryColumns must have been
 * fitted to the files before the first line is printed, or the columns shift. SummaryCount tallies
 * the classes for the closing line.
 */
#include "gamemap/summary.h"

#include <algorithm>

#include "gamemap/display_width.h"
#include "gamemap/escape.h"
#include "gamemap/offsets.h"
#include "gamemap/table_json.h"
#include "gamemap/table_text.h"
#include "image/engines.h"
#include "image/table_map.h"

namespace {

constexpr std::size_t kClassWidth = 16;   // "not a game image"
constexpr std::size_t kBrokenWidth = 21;  // "item locations before"
const char kNone[] = "-";

std::string engine_text(int number, const char* name)
{
    return std::to_string(number) + " (" + name + ")";
}

// Columns, not bytes, so that a UTF-8 name lines up, a wide letter too.
std::size_t width_of(std::string_view text)
{
    return display_width(text);
}

// The min keeps the unsigned subtraction from wrapping: a text 7 columns wide in a column of 5
// gets no padding and stands whole, pushing the rest of its line to the right.
std::string left(const std::string& text, std::size_t width)
{
    return text + std::string(width - std::min(width, width_of(text)), ' ');
}

// Bytes serve as columns here, because what is set to the right is digits or the dash.
std::string right(const std::string& text, std::size_t width)
{
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

std::string counted(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool every_row_whole(const TableMap& map)
{
    return std::all_of(map.rows.begin(), map.rows.end(),
                       [](const TableRow& row) { return row.state == TableState::whole; });
}

// The first test that holds decides, so the order matters. An image of the refused engine counts
// as not converted only when it is not cut inside and its rows are all whole; with one row cut it
// is damaged.
ImageClass class_of(const TableMap& map)
{
    if (map.engine() < 0) return ImageClass::not_a_game_image;
    if (map.whole()) return ImageClass::whole;
    // Nothing in an Ostrabane image is damaged for want of a conversion.
    if (map.engine() == kRefusedEngine && !map.image.cut_inside && every_row_whole(map))
        return ImageClass::not_converted;
    return ImageClass::damaged;
}

}  // namespace

const char* class_name(ImageClass kind)
{
    // In the order of ImageClass, whose value is the index: a class added or moved there must be
    // added or moved here, and in the counts of SummaryCount too.
    static const char* const names[] = {"whole", "damaged", "not converted", "not a game image", "unreadable"};
    return names[static_cast<int>(kind)];
}

ImageSummary summarize(const TableMap& map, const EngineTable& engines, std::string_view file_name)
{
    ImageSummary summary;
    summary.file = file_name;
    summary.offset = map.image_offset;
    summary.size = map.file_size;
    summary.kind = class_of(map);
    // A negative engine number means that none was found, and must not reach the engine table as
    // an index.
    summary.engine = map.engine() < 0 ? "none" : engine_text(map.engine(), engines.engines[map.engine()].name);
    summary.engine_json = engine_json(map, engines);
    // The first in the order of the map's rows; later tables that are not whole go unmentioned.
    const auto broken = std::find_if(map.rows.begin(), map.rows.end(),
                                     [](const TableRow& row) { return row.state != TableState::whole; });
    if (broken != map.rows.end()) {
        summary.first_broken = std::string(broken->table) + " " + state_name(broken->state);
        summary.first_broken_json = "{" + json_member("table", json_string(broken->table)) + ", " +
                                    json_member("state", json_string(state_name(broken->state))) + "}";
    }
    summary.conversion = conversion_text(map);
    summary.conversion_json = conversion_json(map);
    return summary;
}

// The message travels in conversion, where both forms of output look for it once they see the
// class. The JSON fields stay empty and come out as null.
ImageSummary unreadable(std::string_view file_name, const std::string& message)
{
    ImageSummary summary;
    summary.file = file_name;
    summary.kind = ImageClass::unreadable;
    summary.conversion = message;
    return summary;
}

SummaryColumns::SummaryColumns(const EngineTable& engines)
{
    // The column starts at the width of the database text label, which also leaves room for "none"
    // and the dash, then widens to the longest engine in the table.
    engine = std::string(kDatabaseTextKind).size();
    for (int number = 0; number < engines.no_engines; ++number)
        engine = std::max(engine, engine_text(number, engines.engines[number].name).size());
}

void SummaryColumns::fit(std::string_view file_name, std::int64_t file_size)
{
    // Measured after escaping, as the name is printed, since an escape can make it longer.
    name = std::max(name, width_of(line_text(file_name)));
    size = std::max(size, std::to_string(file_size).size());
}

std::string summary_line(const ImageSummary& summary, const SummaryColumns& columns)
{
    // An unreadable image has no size or engine to show, so both columns get a dash rather than a
    // 0 or a blank.
    const bool read = summary.kind != ImageClass::unreadable;
    std::string line = left(line_text(image_name(summary.file, summary.offset)), columns.name) + "  " +
                       right(read ? std::to_string(summary.size) : kNone, columns.size) + "  " +
                       left(read ? summary.engine : kNone, columns.engine) + "  " +
                       left(class_name(summary.kind), kClassWidth) + "  " +
                       left(summary.first_broken.empty() ? kNone : summary.first_broken, kBrokenWidth) + "  " +
                       line_text(summary.conversion);  // the message of an unreadable image names it
    return line + "\n";
}

std::string summary_json(const ImageSummary& summary)
{
    const bool read = summary.kind != ImageClass::unreadable;
    // An empty value would leave a member with nothing after its colon, which is not valid JSON.
    const auto or_null = [](const std::string& value) { return value.empty() ? std::string("null") : value; };
    // A database text has neither engine nor conversion, so these are null whatever the summary
    // holds, and fault and damage are added.
    if (summary.database_text)
        return "{" + json_file(summary.file) + ", " + json_member("size", summary.size) +
               ", " + json_member("kind", json_string(kDatabaseTextKind)) + ", " + json_member("engine", "null") +
               ", " + json_member("state", json_string(class_name(summary.kind))) + ", " +
               json_member("first not whole", or_null(summary.first_broken_json)) + ", " +
               json_member("conversion", "null") + ", " + json_member("fault", or_null(summary.fault_json)) + ", " +
               json_member("damage", or_null(summary.damage_json)) + ", " + json_member("error", "null") + "}";
    // An image at the start of its file has no offset member. For an unreadable one the size is
    // null and the message goes under error, not under conversion.
    return "{" + json_file(summary.file) + ", " +
           (summary.offset != 0 ? json_member("offset", summary.offset) + ", " : std::string()) +
           json_member("size", read ? std::to_string(summary.size) : "null") + ", " +
           json_member("engine", or_null(summary.engine_json)) + ", " +
           json_member("state", json_string(class_name(summary.kind))) + ", " +
           json_member("first not whole", or_null(summary.first_broken_json)) + ", " +
           json_member("conversion", or_null(summary.conversion_json)) + ", " +
           json_member("error", read ? "null" : json_string(summary.conversion)) + "}";
}

std::string SummaryCount::line() const
{
    // Database texts are already in the class counts, so texts_ is not added to the sum; it only
    // chooses the noun.
    std::int64_t all = 0;
    for (std::int64_t count : counts_) all += count;
    // A database text is no image, but a file like the others.
    const std::string files = texts_ > 0 ? counted(all, "file", "files") : counted(all, "image", "images");
    // The indices follow ImageClass. Only the fourth count changes its wording with the number: "1
    // not a game image", "2 not game images".
    return files + ": " + std::to_string(counts_[0]) + " whole, " +
           std::to_string(counts_[1]) + " damaged, " + std::to_string(counts_[2]) + " not converted, " +
           counted(counts_[3], "not a game image", "not game images") + ", " + std::to_string(counts_[4]) +
           " unreadable\n";
}
