#include "archive/inflater.h"

namespace {

// The page's build has no inflater yet: deflated data reads as data that
// cannot be inflated, and stored members and tars are read as everywhere.
// An inflater of the page's own takes this file's place.
class NoInflater : public Inflater {
public:
    void restart() override {}
    Step inflate(const unsigned char*, std::size_t, unsigned char*, std::size_t) override
    {
        Step step;
        step.state = State::damaged;
        return step;
    }
};

}  // namespace

std::unique_ptr<Inflater> make_inflater()
{
    return std::unique_ptr<Inflater>(new NoInflater);
}
