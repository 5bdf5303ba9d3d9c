// A mutator that knows the game image format, for both fuzz targets. Part
// of the time it hands the input to libFuzzer's own mutations, so that
// nothing is ruled out; the rest of the time it keeps an engine marker at
// its offset and changes the image as fields: header counts that the
// image's size can hold (or just cannot), skip markers, packed action count
// bytes, the zero bytes that end texts, and the size of the file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/engines.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

constexpr int kSkipMarker = 3379;
constexpr int kHeaderWords = 11;
// Header words, numbered from 1, that hold the counts I, A, W, R, L and M.
enum Word { kItems = 1, kActions = 2, kWords = 3, kRooms = 4, kLength = 8, kMessages = 10 };

class Random {
public:
    explicit Random(unsigned seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 16);
    }
    // A number from 0 to n - 1; 0 when n is 0.
    std::int64_t below(std::int64_t n) { return n > 0 ? static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)) : 0; }
    bool one_in(int n) { return below(n) == 0; }

private:
    std::uint64_t state_;
};

const EngineTable& engine_table()
{
    static const EngineTable table = [] {
        EngineTable t;
        setupengines(t);
        return t;
    }();
    return table;
}

class Image {
public:
    Image(const std::uint8_t* data, std::size_t size, std::size_t max_size)
        : bytes(data, data + size), max_size_(max_size)
    {
    }

    std::vector<std::uint8_t> bytes;

    std::int64_t size() const { return static_cast<std::int64_t>(bytes.size()); }
    bool holds(std::int64_t at, std::int64_t n) const { return at >= 0 && at + n <= size(); }
    // Grows the image with zero bytes to hold n bytes at at; false when the
    // fuzzer's size limit does not allow it.
    bool make_room(std::int64_t at, std::int64_t n)
    {
        if (holds(at, n)) return true;
        if (at + n > static_cast<std::int64_t>(max_size_)) return false;
        bytes.resize(static_cast<std::size_t>(at + n), 0);
        return true;
    }
    int word(std::int64_t at) const { return bytes[at] + 256 * bytes[at + 1]; }
    void set_word(std::int64_t at, int value)
    {
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
    bool insert(std::int64_t at, std::initializer_list<std::uint8_t> values)
    {
        if (bytes.size() + values.size() > max_size_ || at > size()) return false;
        bytes.insert(bytes.begin() + at, values);
        return true;
    }

    // The engine whose marker the image holds, as recognition tries them.
    int engine() const
    {
        const EngineTable& table = engine_table();
        for (int e = 0; e < table.no_engines; ++e)
            if (marker_at(table.engines[e].id_start, "NORT")) return e;
        return marker_at(table.engines[kRefusedEngine].id_start, "SAVE") ? kRefusedEngine : -1;
    }

private:
    bool marker_at(std::int64_t at, const char* marker) const
    {
        return holds(at, 4) && std::memcmp(bytes.data() + at, marker, 4) == 0;
    }

    std::size_t max_size_;
};

// Where the header words of the image lie, skip markers passed over as the
// header reader passes them, and where its data area begins.
struct Header {
    std::int64_t word_at[kHeaderWords + 1] = {};  // 1 to 11; -1 beyond the end
    std::vector<std::int64_t> skip_markers;
    std::int64_t data_start = 0;
};

Header read_header(const Image& image, int engine)
{
    const engine_def& def = engine_table().engines[engine];
    Header header;
    std::int64_t at = def.header_start;
    for (int n = 1; n <= kHeaderWords;) {
        if (engine == 1 && image.holds(at, 2) && image.word(at) == kSkipMarker) {
            header.skip_markers.push_back(at);
            at += 2;
            continue;
        }
        header.word_at[n++] = image.holds(at, 2) ? at : -1;
        at += 2;
    }
    header.data_start = def.data_start + 2 * static_cast<std::int64_t>(header.skip_markers.size());
    return header;
}

int count(const Image& image, const Header& header, int word)
{
    const std::int64_t at = header.word_at[word];
    return at >= 0 ? image.word(at) : 0;
}

// A value for one count that the bytes after the data start can hold, or
// now and then one more than they can.
int fitted_count(Random& random, const Image& image, const Header& header, int engine, int word)
{
    const std::int64_t room = image.size() > header.data_start ? image.size() - header.data_start : 0;
    const std::int64_t entry = count(image, header, kLength) + 1;
    std::int64_t most = 0;
    switch (word) {
    case kActions: most = engine == 2 ? room / 3 : engine == 3 ? room / 16 + 2 : room / 16 - 1; break;
    case kWords: most = room / (2 * entry) - 1; break;
    case kRooms: most = room / 7 - 1; break;
    case kLength: most = 8; break;
    default: most = room / 2 - 1; break;
    }
    if (most < 0) most = 0;
    if (most > 65535) most = 65535;
    if (random.one_in(4)) return static_cast<int>(random.one_in(2) ? most : most + 1 > 65535 ? most : most + 1);
    // Mostly small: a few entries make a whole image likelier.
    return static_cast<int>(random.below(random.one_in(2) ? most + 1 : (most < 8 ? most : 8) + 1));
}

const int kCountWords[] = {kItems, kActions, kWords, kRooms, kLength, kMessages};

bool place_marker(Random& random, Image& image)
{
    const int engine = static_cast<int>(random.below(5));
    const engine_def& def = engine_table().engines[engine];
    const bool save = engine == kRefusedEngine && random.one_in(2);
    if (!image.make_room(def.id_start, 4)) return false;
    std::memcpy(image.bytes.data() + def.id_start, save ? "SAVE" : "NORT", 4);
    return true;
}

// One change to the fields of an image whose engine is known.
bool mutate_field(Random& random, Image& image, int engine)
{
    Header header = read_header(image, engine);
    switch (random.below(9)) {
    case 0: {  // a count the file can hold
        const int word = kCountWords[random.below(6)];
        const std::int64_t at = header.word_at[word];
        if (at < 0 && !image.make_room(engine_table().engines[engine].header_start, 2 * kHeaderWords)) return false;
        header = read_header(image, engine);
        if (header.word_at[word] < 0) return false;
        image.set_word(header.word_at[word], fitted_count(random, image, header, engine, word));
        return true;
    }
    case 1: {  // every count fitted: an image that is whole more often
        if (!image.make_room(engine_table().engines[engine].header_start, 2 * kHeaderWords)) return false;
        header = read_header(image, engine);
        for (int word : kCountWords)
            if (header.word_at[word] >= 0)
                image.set_word(header.word_at[word], fitted_count(random, image, header, engine, word));
        return true;
    }
    case 2: {  // a header word with a value the readers treat specially
        static const int values[] = {0, 1, 2, 3, 255, 256, 3379, 65535};
        const std::int64_t at = header.word_at[1 + random.below(kHeaderWords)];
        if (at < 0) return false;
        image.set_word(at, random.one_in(3) ? static_cast<int>(random.below(65536)) : values[random.below(8)]);
        return true;
    }
    case 3: {  // a skip marker in, or one out
        if (!header.skip_markers.empty() && random.one_in(2)) {
            const std::int64_t at = header.skip_markers[random.below(static_cast<std::int64_t>(header.skip_markers.size()))];
            image.bytes.erase(image.bytes.begin() + at, image.bytes.begin() + at + 2);
            return true;
        }
        const std::int64_t at = header.word_at[1 + random.below(kHeaderWords)];
        return at >= 0 && image.insert(at, {0x33, 0x0D});
    }
    case 4: {  // a packed action's count byte
        std::int64_t at = header.data_start;
        const std::int64_t records = count(image, header, kActions);
        const std::int64_t pick = random.below(records < 64 ? records : 64);
        for (std::int64_t r = 0; r < pick && image.holds(at + 2, 1); ++r) {
            const int byte = image.bytes[at + 2];
            at += 3 + 2 * ((byte & 0x1F) < 5 ? (byte & 0x1F) : 5) + 2 * ((byte >> 5) < 2 ? (byte >> 5) : 2);
        }
        if (!image.holds(at + 2, 1)) return false;
        image.bytes[at + 2] = random.one_in(3) ? static_cast<std::uint8_t>(random.below(256))
                                               : static_cast<std::uint8_t>(random.below(8) | random.below(4) << 5);
        return true;
    }
    case 5: {  // a byte of the data area becomes a text's end, or stops being one
        if (image.size() <= header.data_start) return false;
        const std::int64_t at = header.data_start + random.below(image.size() - header.data_start);
        static const std::uint8_t letters[] = {0, 0, 'A', '"', '\n', '\r', 0xFF, 0x80};
        image.bytes[at] = letters[random.below(8)];
        return true;
    }
    case 6: {  // a zero byte inserted or a byte taken out: texts change length
        if (image.size() <= header.data_start) return false;
        const std::int64_t at = header.data_start + random.below(image.size() - header.data_start);
        if (random.one_in(2)) return image.insert(at, {0});
        image.bytes.erase(image.bytes.begin() + at);
        return true;
    }
    case 7: {  // the file cut short, mostly inside the data area
        const std::int64_t from = random.one_in(8) ? 0 : header.data_start;
        if (image.size() <= from) return false;
        image.bytes.resize(static_cast<std::size_t>(from + random.below(image.size() - from)));
        return true;
    }
    default: {  // bytes after the last table
        const std::int64_t more = 1 + random.below(64);
        const std::int64_t at = image.size();
        if (!image.make_room(at, more)) return false;
        for (std::int64_t k = at; k < image.size(); ++k) image.bytes[k] = static_cast<std::uint8_t>(random.below(256));
        return true;
    }
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed)
{
    Random random(seed);
    if (random.one_in(3)) return LLVMFuzzerMutate(data, size, max_size);
    Image image(data, size, max_size);
    int engine = image.engine();
    if (engine < 0 || random.one_in(50)) {
        if (!place_marker(random, image)) return LLVMFuzzerMutate(data, size, max_size);
        engine = image.engine();
    }
    bool changed = false;
    for (std::int64_t n = 1 + random.below(3); n > 0 && engine >= 0; --n) {
        changed = mutate_field(random, image, engine) || changed;
        engine = image.engine();
    }
    if (!changed || image.bytes.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, image.bytes.data(), image.bytes.size());
    return image.bytes.size();
}
