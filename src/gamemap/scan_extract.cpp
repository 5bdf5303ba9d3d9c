#include "gamemap/scan_extract.h"

#include <algorithm>
#include <cerrno>

#include "gamemap/escape.h"
#include "gamemap/file_probe.h"
#include "gamemap/offsets.h"
#include "image/read_handle.h"
#include "platform/os.h"
#include "writer/output_sink.h"

std::string file_stem(const std::string& file_name)
{
    const auto slash = std::find_if(file_name.rbegin(), file_name.rend(), os::is_folder_separator);
    std::string stem(slash.base(), file_name.end());
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    return stem;
}

ImageExtraction::ImageExtraction(OutputSink& out, const EngineTable& engines, const std::string& folder,
                                 std::function<void(const std::string&)> note)
    : out_(out), engines_(engines), folder_path_(folder), note_(std::move(note))
{
    // One separator throughout: the one the folder's name uses already, or
    // the slash, which every system takes.
    const auto last = std::find_if(folder.rbegin(), folder.rend(), os::is_folder_separator);
    if (folder.empty() || !os::is_folder_separator(folder.back())) folder_path_ += last != folder.rend() ? *last : '/';
}

void ImageExtraction::begin(const std::string& file_name)
{
    file_name_ = file_name;
    stem_ = file_stem(file_name);
}

void ImageExtraction::candidate(const Candidate& candidate)
{
    if (candidate.kind != CandidateClass::game) return;
    const std::string path = folder_path_ + stem_ + "@" + std::to_string(candidate.offset) + ".gam";
    if (!copy(path, candidate)) return;
    // Names escaped as in the maps, so that none can split the line.
    out_.write("wrote " + line_text(path) + ": engine " + std::to_string(candidate.engine) + " (" +
               engines_.engines[candidate.engine].name + "), " + std::to_string(candidate.extent) +
               " bytes from " + offset_text(candidate.offset) + " of " + line_text(file_name_) + "\n");
}

// The extent through a read handle of its own, a block at a time.
bool ImageExtraction::copy(const std::string& path, const Candidate& candidate)
{
    const os::File file = os::create_new_for_writing(path);
    if (file == os::kNoFile) {
        const int error = errno;
        note_(error == EEXIST ? path + " exists; not writing over it"
                              : "cannot create " + path + ": " + error_text(error));
        status_ = std::max(status_, error == EEXIST ? 1 : 2);
        return false;
    }
    ReadHandle handle;
    bool written = handle.open(file_name_);
    handle.seek(candidate.offset);
    for (std::int64_t left = candidate.extent; written && left > 0;) {
        std::size_t count;
        const unsigned char* block = handle.peek(count);
        if (count == 0) break;
        if (static_cast<std::int64_t>(count) > left) count = static_cast<std::size_t>(left);
        written = os::write_bytes(file, block, count);
        handle.advance(count);
        left -= static_cast<std::int64_t>(count);
    }
    const bool whole = written && handle.tell() == candidate.offset + candidate.extent && !handle.read_failed();
    if (!os::close(file) || !whole) {
        note_("cannot write " + path);
        status_ = 2;
        return false;
    }
    return true;
}
