#pragma once

// The way back in-process, for the fuzz targets: a database text built into
// an image in memory on a base, and the check that a whole image converted
// and built again on itself is itself, but for what its text cannot carry.

#include <algorithm>
#include <cstdint>
#include <string>

#include "builder/base_image.h"
#include "builder/image_output.h"
#include "builder/image_writer.h"
#include "database/byte_source.h"
#include "database/text_reader.h"
#include "image/table_map.h"
#include "round_trip_rules.h"
#include "stream_check.h"

// The bytes handed over slice bytes at a time, or whole for 0, until the
// writer meets a fault.
class BuildSource : public ByteSource {
public:
    BuildSource(const std::string& text, std::size_t slice, const ImageWriter& writer)
        : text_(text), slice_(slice ? slice : text.size()), writer_(writer)
    {
    }
    const unsigned char* next(std::size_t& count) override
    {
        count = writer_.faulted() ? 0 : std::min(slice_, text_.size() - at_);
        const unsigned char* block = reinterpret_cast<const unsigned char*>(text_.data()) + at_;
        at_ += count;
        return block;
    }

private:
    const std::string& text_;
    std::size_t slice_, at_ = 0;
    const ImageWriter& writer_;
};

struct Built {
    bool built = false;
    std::string image;
    TextFault fault;
};

inline Built build_in_memory(const std::string& text, const BaseImage& base, std::size_t slice = 0)
{
    Built result;
    MemoryImageOutput output(result.image);
    ImageWriter writer(base, output);
    BuildSource source(text, slice, writer);
    result.built = writer.end_text(read_database_text(source, &writer)) && writer.finish();
    result.fault = writer.fault();
    if (!result.built && result.fault.message.empty()) invariant_broken("a build in memory failed with no fault");
    return result;
}

// image names the file of data; text is what gameconv made of it.
inline void check_rebuild(const std::string& image, const std::uint8_t* data, std::size_t size, const TableMap& map,
                          const std::string& text)
{
    if (!map.whole() || map.engine() < 0 || map.engine() > 3) return;
    BaseImage base;
    const std::string refusal = read_base(image, base);
    if (!refusal.empty()) invariant_broken("a whole image refused as a base", refusal);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Built built = build_in_memory(text, base);
    const bool same = built.built && built.image == bytes;
    const std::string rule = round_trip::excluded_by(bytes, map);
    if (rule.empty() && !same)
        invariant_broken("a whole image that does not come back from its text",
                         std::to_string(built.fault.line) + ": " + built.fault.message);
    if (!rule.empty() && same && round_trip::never_comes_back(rule))
        invariant_broken("an image that a rule leaves out comes back", rule);
}
