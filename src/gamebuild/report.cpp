/*
 * Formats the verbose report of a finished image as one string: the engine and base, the counts, a
 * table of offsets and sizes, and a closing size line. The driver asks for it after the writer has
 * finished and before the image takes its name.
 */
#include "gamebuild/report.h"

#include <cstdio>

#include "builder/base_image.h"
#include "builder/image_writer.h"

namespace {

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// A row is 41 characters and a newline as long as its values fit their columns; snprintf cuts
// anything beyond the buffer.
std::string table_line(const char* table, std::int64_t offset, std::int64_t size)
{
    char line[96];
    std::snprintf(line, sizeof line, "%-17s %11lld %11lld\n", table, static_cast<long long>(offset),
                  static_cast<long long>(size));
    return line;
}

}  // namespace

std::string build_report(const ImageWriter& writer, const BaseImage& base, const std::string& base_name,
                         const std::string& output, std::int64_t warnings)
{
    const GameImage& image = writer.image();
    std::string report = "engine " + number(base.engine) + " (" + base.engine_name + "), " +
                         (base_name.empty() ? std::string("a bare image") : "base " + base_name) + "\n";
    report += "items " + number(image.I) + ", actions " + number(image.A) + ", words " + number(image.W) +
              ", rooms " + number(image.R) + ", word length " + number(image.L) + ", messages " + number(image.M) +
              "\n";
    // The heading reuses a row's padding: the 23 characters from position 18 are the two number
    // columns and the space between them, and the newline after them stays.
    report += table_line("table", 0, 0).replace(18, 23, "     offset        size");
    report += table_line("before the data", 0, image.DATA_START);
    for (const BuiltTable& table : writer.tables()) report += table_line(table.table, table.start, table.size);
    report += output + ": " + number(writer.size()) + " bytes";
    if (!base_name.empty()) {
        // A base of 1000 bytes and an image of 960 give a change of -40, printed as "40 fewer than
        // the base's 1000".
        const std::int64_t change = writer.size() - base.size;
        if (change == 0)
            report += ", as many as the base";
        else
            report += ", " + number(change > 0 ? change : -change) + (change > 0 ? " more" : " fewer") +
                      " than the base's " + number(base.size);
    }
    if (warnings > 0) report += "; " + number(warnings) + (warnings == 1 ? " warning" : " warnings");
    return report + "\n";
}
