/*
 * Counts the game images inside a file, keeps the offsets of the first few, and words the result
 * as a line of text or a JSON value. images_inside runs the scan with a small report that fills
 * the ImagesInside, and the two wording functions work from that alone. Neither of them prints its
 * error, which is left to the caller.
 */
#include "gamemap/scan_note.h"

#include "gamemap/escape.h"
#include "image/scan.h"

namespace {

// Enough to show where they lie; the scan lists the rest.
constexpr std::size_t kNamed = 8;

class FirstImages : public CandidateReport {
public:
    explicit FirstImages(ImagesInside& inside) : inside_(inside) {}
    void candidate(const Candidate& candidate) override
    {
        if (candidate.kind != CandidateClass::game) return;
        ++inside_.count;
        // The count goes on after the list is full: with 11 images, 8 offsets are kept and the
        // text ends "and 3 more".
        if (inside_.first.size() < kNamed) inside_.first.push_back(candidate.offset);
    }

private:
    ImagesInside& inside_;
};

}  // namespace

ImagesInside images_inside(const std::string& file_name, const InputFile& input, const EngineTable& engines,
                           const std::string& invocation)
{
    ImagesInside inside;
    // The report holds a reference to inside, so inside must outlive the scan.
    FirstImages report(inside);
    inside.error = scan_for_images(input, engines, report).error;
    // A member's images are listed by a scan of its archive.
    inside.command = invocation + " --scan " + file_name.substr(0, file_name.find(kMemberSeparator));
    return inside;
}

std::string images_inside_text(const ImagesInside& inside)
{
    std::string line = "inside      " + std::to_string(inside.count) +
                       (inside.count == 1 ? " game image, at " : " game images, at ");
    for (std::size_t k = 0; k < inside.first.size(); ++k) line += (k ? ", " : "") + std::to_string(inside.first[k]);
    if (inside.count > static_cast<std::int64_t>(inside.first.size()))
        line += " and " + std::to_string(inside.count - static_cast<std::int64_t>(inside.first.size())) + " more";
    return line + "; " + line_text(inside.command) + " lists them\n";
}

std::string images_inside_json(const ImagesInside& inside)
{
    std::string offsets = "[";
    // The array is built by hand, as the offsets are plain numbers that need no escaping.
    for (std::size_t k = 0; k < inside.first.size(); ++k) offsets += (k ? ", " : "") + std::to_string(inside.first[k]);
    return "{" + json_member("count", inside.count) + ", " + json_member("first offsets", offsets + "]") + ", " +
           json_member("command", json_string(inside.command)) + "}";
}
