/*
 * Inflates raw deflate data through zlib, behind the calls the archive readers use. One z_stream
 * is set up for the object's life; restart resets it for a new stream, and each inflate call
 * points it at the caller's buffers afresh. The ended and damaged flags carry over between calls,
 * so a finished or broken stream gives the same answer until restart clears them.
 */
#include <zlib.h>

#include <climits>

#include "archive/inflater.h"

namespace {

class ZlibInflater : public Inflater {
public:
    ZlibInflater()
    {
        // Raw deflate, the largest window (-15): no zlib or gzip wrapping.
        ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
    }
    ~ZlibInflater() override
    {
        if (ready_) inflateEnd(&stream_);
    }
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    void restart() override
    {
        ended_ = false;
        damaged_ = !ready_ || inflateReset(&stream_) != Z_OK;
    }

    Step inflate(const unsigned char* input, std::size_t size, unsigned char* output, std::size_t room) override
    {
        Step step;
        if (damaged_ || ended_) {
            step.state = damaged_ ? State::damaged : State::ended;
            return step;
        }
        // zlib counts in unsigned int.
        const uInt in = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
        const uInt out = room > UINT_MAX ? UINT_MAX : static_cast<uInt>(room);
        stream_.next_in = const_cast<unsigned char*>(input);
        stream_.avail_in = in;
        stream_.next_out = output;
        stream_.avail_out = out;
        const int result = ::inflate(&stream_, Z_NO_FLUSH);
        // zlib counts avail_in and avail_out down, so the difference is what moved: 100 bytes
        // offered and 30 left means 70 used.
        step.used = in - stream_.avail_in;
        step.made = out - stream_.avail_out;
        if (result == Z_STREAM_END) {
            ended_ = true;
            step.state = State::ended;
        } else if (result == Z_OK || (result == Z_BUF_ERROR && step.used == 0 && step.made == 0)) {
            // Z_BUF_ERROR with nothing taken or made only says that zlib needs more input or more
            // room, so the stream can still go on.
            step.state = State::going;
        } else {
            damaged_ = true;
            step.state = State::damaged;
        }
        return step;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    bool damaged_ = false;
};

}  // namespace

std::unique_ptr<Inflater> make_inflater()
{
    return std::unique_ptr<Inflater>(new ZlibInflater);
}
