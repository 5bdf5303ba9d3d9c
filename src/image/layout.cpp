#include "image/layout.h"

#include "command_line.h"
#include "image/engines.h"
#include "image/game_image.h"

namespace {
constexpr std::int64_t kActionRecordSize = 16;  // eight words
}

std::int64_t stored_actions(const GameImage& image)
{
    if (image.engine == 2) return image.A;
    if (image.engine == 3) return std::int64_t{image.A} - 3 + 1;
    return std::int64_t{image.A} + 1;
}

void place_tables(GameImage& image, std::int64_t verb_start)
{
    const std::int64_t table_size = (std::int64_t{image.W} + 1) * (std::int64_t{image.L} + 1);
    image.verb_offset = verb_start;
    image.noun_offset = verb_start + table_size;
    image.room_offset = verb_start + 2 * table_size;
}

std::optional<Ending> find_data(GameImage& image, const EngineTable& table,
                                const Settings& settings)
{
    image.action_offset = image.DATA_START;
    // Engine 2's packed records show their end only when read, so the action
    // conversion places the tables that follow them.
    if (image.engine == 0 || image.engine == 1 || image.engine == 3)
        place_tables(image, image.DATA_START + kActionRecordSize * stored_actions(image));
    settings.progress("Finding data...\n");
    if (image.engine == kRefusedEngine)
        return settings.failure("%s: cannot convert %s engine\n", table.engines[image.engine].name);
    return std::nullopt;
}
