#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct EngineTable;
struct TableMap;

// A line for each image of a run, instead of its map, and a closing count.
// A database text has a line of its own kind among them.

// The engine column of a database text.
constexpr const char* kDatabaseTextKind = "database text";

// not_converted: an Ostrabane image, whole as far as a map can see, whose
// data area holds no table that converts.
enum class ImageClass { whole, damaged, not_converted, not_a_game_image, unreadable };

const char* class_name(ImageClass kind);

// The fields of an image's line; all that is kept of its map.
struct ImageSummary {
    std::string file;
    std::int64_t offset = 0;  // where the image starts in the file
    ImageClass kind = ImageClass::unreadable;
    std::int64_t size = 0;
    std::string engine;        // "0 (Velmoran)" or "none"; empty when unreadable
    std::string first_broken;  // "messages cut": the first table not whole; empty when none
    std::string conversion;    // the map's conversion line, or why the image cannot be read
    std::string engine_json, first_broken_json, conversion_json;  // the same, as JSON values
    bool database_text = false;  // a database text rather than a game image
    std::string fault_json;      // a text's first fault, as JSON; "null" when none
    std::string damage_json;     // its first value out of range, as JSON; "null" when none
};

ImageSummary summarize(const TableMap& map, const EngineTable& engines, std::string_view file_name);
ImageSummary unreadable(std::string_view file_name, const std::string& message);

// How wide the columns are, fixed before the first line so that no line is
// kept: the widest name and the widest size are known from the command line
// and the files' sizes.
struct SummaryColumns {
    std::size_t name = 0;
    std::size_t size = 1;
    std::size_t engine = 0;

    explicit SummaryColumns(const EngineTable& engines);
    void fit(std::string_view file_name, std::int64_t size);
};

std::string summary_line(const ImageSummary& summary, const SummaryColumns& columns);
std::string summary_json(const ImageSummary& summary);

// How many images of each class a run has met.
class SummaryCount {
public:
    void add(ImageClass kind, bool database_text = false)
    {
        ++counts_[static_cast<int>(kind)];
        texts_ += database_text ? 1 : 0;
    }
    // "6 images: 2 whole, 1 damaged, 1 not converted, 1 not a game image,
    // 1 unreadable"; "6 files: ..." when database texts are among them.
    std::string line() const;

private:
    std::int64_t counts_[5] = {};
    std::int64_t texts_ = 0;
};
