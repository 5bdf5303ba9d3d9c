/*
 * Computes a CRC-32 piece by piece, eight bytes a step through tables built on the first call,
 * then byte by byte for the rest.
 */
#include "archive/crc32.h"

#include <array>

namespace {

// Eight tables, so that eight bytes go through in one step (slicing by 8).
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

Tables make_tables()
{
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    // tables[t][n] is the effect of byte n with t zero bytes after it, so tables[0] must be
    // complete first.
    for (std::uint32_t n = 0; n < 256; ++n)
        for (std::size_t t = 1; t < 8; ++t) tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFF];
    return tables;
}

const Tables& tables()
{
    static const Tables made = make_tables();
    return made;
}

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    const Tables& t = tables();
    // Inverted here and again on return, so a returned value can be passed back in to carry on.
    std::uint32_t c = ~crc;
    for (; size >= 8; size -= 8, data += 8) {
        const std::uint32_t low = c ^ (data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24);
        // The first byte has seven behind it in the step, hence t[7]; the last has none, hence
        // t[0].
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    for (; size > 0; --size) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    return ~c;
}
