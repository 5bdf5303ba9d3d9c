#include "archive/data_pump.h"

#include "archive/crc32.h"

namespace {
// The inflated bytes handed on at a time.
constexpr std::size_t kPiece = 64 * 1024;
}

DataPump::DataPump(StreamCursor& cursor) : cursor_(cursor) {}

void DataPump::start_stored(std::int64_t size)
{
    deflated_ = false;
    limit_ = size;
    used_ = made_ = 0;
    crc_ = 0;
    end_ = End::going;
}

void DataPump::start_deflated(std::int64_t limit)
{
    if (!inflater_) inflater_ = make_inflater();
    if (!out_) out_.reset(new unsigned char[kPiece]);
    inflater_->restart();
    deflated_ = true;
    limit_ = limit;
    used_ = made_ = 0;
    crc_ = 0;
    end_ = End::going;
}

const unsigned char* DataPump::next(std::size_t& count)
{
    count = 0;
    if (end_ != End::going) return nullptr;
    const unsigned char* piece = deflated_ ? next_deflated(count) : next_stored(count);
    if (count > 0) {
        crc_ = crc32_update(crc_, piece, count);
        made_ += static_cast<std::int64_t>(count);
    }
    return piece;
}

const unsigned char* DataPump::next_stored(std::size_t& count)
{
    if (used_ == limit_) {
        end_ = End::whole;
        return nullptr;
    }
    const unsigned char* bytes = cursor_.peek(count);
    if (count == 0) {
        end_ = End::cut;
        return nullptr;
    }
    if (static_cast<std::int64_t>(count) > limit_ - used_) count = static_cast<std::size_t>(limit_ - used_);
    cursor_.advance(count);
    used_ += static_cast<std::int64_t>(count);
    return bytes;
}

const unsigned char* DataPump::next_deflated(std::size_t& count)
{
    for (;;) {
        std::size_t held = 0;
        const unsigned char* input = cursor_.peek(held);
        if (limit_ >= 0 && static_cast<std::int64_t>(held) > limit_ - used_)
            held = static_cast<std::size_t>(limit_ - used_);
        const Inflater::Step step = inflater_->inflate(input, held, out_.get(), kPiece);
        cursor_.advance(step.used);
        used_ += static_cast<std::int64_t>(step.used);
        // What was inflated before the damage was found is handed on first.
        if (step.made > 0) {
            count = step.made;
            return out_.get();
        }
        if (step.state == Inflater::State::damaged) {
            end_ = End::damaged;
            return nullptr;
        }
        if (step.state == Inflater::State::ended) {
            end_ = End::whole;
            return nullptr;
        }
        if (step.used == 0) {
            // No input taken and nothing made: the bytes have run out.
            // Where the header's claim ran out the stream is damaged (it
            // goes on past its member); where the archive did, it is cut.
            const bool claim_ran_out = limit_ >= 0 && used_ == limit_;
            end_ = held == 0 && !claim_ran_out ? End::cut : End::damaged;
            return nullptr;
        }
    }
}

void DataPump::drain()
{
    std::size_t count = 0;
    do next(count);
    while (count > 0);
}
