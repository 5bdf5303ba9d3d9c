#include <cstddef>

#include "archive/inflater.h"

// The page's inflater is JavaScript's, joined to the module by the page's
// build (web/src/worker/module_inflate.js): each stream is a handle there,
// and a call hands it input and room for output in the module's memory.
extern "C" {
int page_inflater_open();
void page_inflater_restart(int handle);
// Returns 0 going, 1 ended, 2 damaged; *used and *made as Inflater::Step.
int page_inflater_inflate(int handle, const unsigned char* input, std::size_t size, unsigned char* output,
                          std::size_t room, std::size_t* used, std::size_t* made);
void page_inflater_close(int handle);
}

namespace {

class PageInflater : public Inflater {
public:
    PageInflater() : handle_(page_inflater_open()) {}
    ~PageInflater() override
    {
        if (handle_ > 0) page_inflater_close(handle_);
    }
    PageInflater(const PageInflater&) = delete;
    PageInflater& operator=(const PageInflater&) = delete;

    void restart() override
    {
        if (handle_ > 0) page_inflater_restart(handle_);
    }

    Step inflate(const unsigned char* input, std::size_t size, unsigned char* output, std::size_t room) override
    {
        Step step;
        // A page without an inflater (handle 0) reads deflated data as
        // data that cannot be inflated.
        if (handle_ <= 0) {
            step.state = State::damaged;
            return step;
        }
        const int state = page_inflater_inflate(handle_, input, size, output, room, &step.used, &step.made);
        step.state = state == 0 ? State::going : state == 1 ? State::ended : State::damaged;
        return step;
    }

private:
    int handle_;
};

}  // namespace

std::unique_ptr<Inflater> make_inflater()
{
    return std::unique_ptr<Inflater>(new PageInflater);
}
