#pragma once

#include <cstdint>
#include <memory>

#include "archive/byte_stream.h"
#include "archive/inflater.h"

// A member's data as it comes out of the archive's bytes: stored (so many
// bytes as they stand) or deflated (inflated until its stream ends, or
// until the bytes its header claims run out), with the CRC of what came.
class DataPump {
public:
    enum class End { going, whole, damaged, cut };

    explicit DataPump(StreamCursor& cursor);

    void start_stored(std::int64_t size);
    // limit: the compressed bytes the header claims, -1 where it claims
    // none (a data descriptor follows, or a gzip trailer).
    void start_deflated(std::int64_t limit);
    // The next piece; count 0 once the data has ended, as end() tells.
    const unsigned char* next(std::size_t& count);
    End end() const { return end_; }
    // Passes over what is left of the data (bounded as it was started).
    void drain();

    std::int64_t made() const { return made_; }
    // The archive's bytes the data took.
    std::int64_t used() const { return used_; }
    std::uint32_t crc() const { return crc_; }
    // Deflated data whose stream ended before the bytes its header claims.
    bool ended_early() const { return deflated_ && limit_ >= 0 && used_ < limit_; }

private:
    const unsigned char* next_stored(std::size_t& count);
    const unsigned char* next_deflated(std::size_t& count);

    StreamCursor& cursor_;
    std::unique_ptr<Inflater> inflater_;
    std::unique_ptr<unsigned char[]> out_;
    bool deflated_ = false;
    std::int64_t limit_ = 0;
    std::int64_t used_ = 0, made_ = 0;
    std::uint32_t crc_ = 0;
    End end_ = End::whole;
};
