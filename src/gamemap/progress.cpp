#include "gamemap/progress.h"

#include <utility>

#include "writer/output_sink.h"

namespace {

constexpr std::chrono::milliseconds kRefresh{200};

}  // namespace

ProgressLine::ProgressLine(OutputSink& err, std::string invocation, std::size_t total, bool shown)
    : err_(err), invocation_(std::move(invocation)), total_(total), shown_(shown)
{
}

void ProgressLine::done(std::size_t count)
{
    if (!shown_ || count == total_) return;
    // The first image shows the line; later ones only when it is due.
    const auto now = std::chrono::steady_clock::now();
    if (width_ != 0 && now < next_) return;
    next_ = now + kRefresh;
    const std::string line =
        invocation_ + ": " + std::to_string(count) + " of " + std::to_string(total_) + " images";
    // A carriage return puts the line over the last; the new one is never
    // shorter, since the count only grows.
    err_.write("\r" + line);
    err_.flush();
    width_ = line.size();
}

void ProgressLine::erase()
{
    if (width_ == 0) return;
    err_.write("\r" + std::string(width_, ' ') + "\r");
    err_.flush();
    width_ = 0;
}
