#pragma once

#include <cstdint>
#include <string>

struct BaseImage;
class ImageWriter;

// -v's lines: the counts, each table's offset and size, and the new image's
// size against the base's, with the text's warnings counted where it has
// any.
std::string build_report(const ImageWriter& writer, const BaseImage& base, const std::string& base_name,
                         const std::string& output, std::int64_t warnings = 0);
