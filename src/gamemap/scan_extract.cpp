#include "gamemap/scan_extract.h"

#include <algorithm>
#include <cerrno>

#include "gamemap/escape.h"
#include "gamemap/file_probe.h"
#include "gamemap/offsets.h"
#include "image/input_file.h"
#include "image/read_handle.h"
#include "writer/output_sink.h"

namespace {

// A write that failed for want of space: every later one would too.
bool want_of_space(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

}  // namespace

std::string file_stem(const std::string& file_name)
{
    // A member of an archive: the stem of its own name, whatever it is. Its
    // path is the archive's, never a path here: its last part alone, with
    // neither kind of folder separator, nor a drive's or a stream's colon,
    // nor a control character, so that its images go inside the folder.
    const std::size_t member = file_name.find(kMemberSeparator);
    if (member != std::string::npos) {
        std::string name = file_name.substr(member + 1);
        const std::size_t last = name.find_last_of("/\\");
        if (last != std::string::npos) name.erase(0, last + 1);
        for (char& c : name)
            if (c == ':' || static_cast<unsigned char>(c) < 0x20) c = '_';
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.erase(dot);
        return name;
    }
    std::string stem = file_name.substr(os::name_start(file_name));
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    return stem;
}

ImageExtraction::ImageExtraction(OutputSink& out, const EngineTable& engines, const std::string& folder,
                                 std::function<void(const std::string&)> note)
    : out_(out), engines_(engines), folder_(folder), folder_path_(folder), note_(std::move(note))
{
    // One separator throughout: the one the folder's name uses already, or
    // the slash, which every system takes.
    const auto last = std::find_if(folder.rbegin(), folder.rend(), os::is_folder_separator);
    if (folder.empty() || !os::is_folder_separator(folder.back())) folder_path_ += last != folder.rend() ? *last : '/';
}

// Inputs of the same name in different folders (a/disk.img, b/disk.img)
// would write the same names: an input whose stem an earlier input of the
// run (another file) took has the first of STEM~2, STEM~3, ... that none
// took.
void ImageExtraction::begin(const std::string& file_name, const InputFile& input)
{
    file_name_ = file_name;
    input_ = &input;
    const std::string stem = file_stem(file_name);
    // Each member of an archive is an input of its own: the temporary file
    // it is held in says nothing (the system may give the next one the same
    // identity).
    const os::FileIdentity identity =
        file_name.find(kMemberSeparator) == std::string::npos ? input.identity() : os::FileIdentity{};
    for (int k = 1;; ++k) {
        stem_ = k == 1 ? stem : stem + "~" + std::to_string(k);
        const auto taken = std::find_if(stems_.begin(), stems_.end(), [&](const auto& s) { return s.first == stem_; });
        if (taken == stems_.end()) {
            stems_.push_back({stem_, identity});
            return;
        }
        if (os::same_file(taken->second, identity)) return;
    }
}

bool ImageExtraction::stopped() const
{
    return ended_ || out_.failed();
}

void ImageExtraction::candidate(const Candidate& candidate)
{
    if (candidate.kind != CandidateClass::game || ended_) return;
    if (!folder_made_) {
        // A folder not there is made, with the folders above it.
        if (!os::make_folders(folder_)) {
            note_("cannot create " + folder_ + ": " + error_text(errno));
            status_ = 2;
            ended_ = true;
            return;
        }
        folder_made_ = true;
    }
    const std::string path = folder_path_ + stem_ + "@" + std::to_string(candidate.offset) + ".gam";
    if (!copy(path, candidate)) return;
    // Names escaped as in the maps, so that none can split the line.
    out_.write("wrote " + line_text(path) + ": engine " + std::to_string(candidate.engine) + " (" +
               engines_.engines[candidate.engine].name + "), " + byte_count(candidate.extent) + " from " +
               offset_text(candidate.offset) + " of " + line_text(file_name_) + "\n");
}

void ImageExtraction::cannot_write(const std::string& path, int error)
{
    note_("cannot write " + path + ": " + error_text(error));
    status_ = 2;
    if (want_of_space(error)) ended_ = true;
}

// The extent through a read handle of its own on the input the scan reads,
// a block at a time, into a file that has its name only once it is whole.
bool ImageExtraction::copy(const std::string& path, const Candidate& candidate)
{
    const auto exists = [&] {
        note_(path + " exists; not writing over it");
        status_ = std::max(status_, 1);
        return false;
    };
    // Not copied only to be refused; the naming refuses it all the same.
    if (probe_file(path).error == 0) return exists();
    os::NewFile file;
    if (!os::create_new_file(folder_, file)) {
        cannot_write(path, errno);
        return false;
    }
    ReadHandle handle;
    handle.open(*input_);
    int error = 0;
    const auto write = [&](const unsigned char* block, std::size_t count) {
        if (os::write_bytes(file.file, block, count)) return true;
        error = errno;
        return false;
    };
    const bool whole = each_block(handle, candidate.offset, candidate.extent, write);
    if (error != 0) {
        os::discard_new_file(file);
        cannot_write(path, error);
        return false;
    }
    if (!whole) {
        os::discard_new_file(file);
        note_("cannot read " + file_name_ + (handle.read_failed() ? ": " + error_text(handle.read_error()) : "") +
              "; " + path + " not written");
        status_ = 2;
        return false;
    }
    if (!os::name_new_file(file, path)) {
        if (errno == EEXIST) return exists();
        cannot_write(path, errno);
        return false;
    }
    return true;
}
