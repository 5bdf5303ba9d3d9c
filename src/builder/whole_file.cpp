/*
 * Builds an output under a provisional file and puts it in place at the end. open() picks one of
 * three ways, by link, by replacement or into a stream, and keeps the choice in way_; the caller
 * then writes through file(), and commit() acts on that choice, so it needs an open() that
 * succeeded. Failures travel as strings, empty for success, with their words largely taken from
 * errno.
 */
#include "builder/whole_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr const char kExists[] = "exists; -f writes over it";
constexpr std::size_t kCopyBlock = 64 * 1024;

std::string folder_of(const std::string& name)
{
    const std::string folder = name.substr(0, os::name_start(name));
    // A bare name has no folder part, and stands for the current folder.
    return folder.empty() ? "." : folder;
}

std::string reason()
{
    return std::strerror(errno);
}

}  // namespace

std::string WholeFile::open(const std::string& name, bool force)
{
    discard();
    name_ = name;
    const os::NameKind kind = os::kind_of(name, false);
    // Tested through links and before force, so a link to a device is written into without -f.
    if (os::kind_of(name, true) == os::NameKind::stream) {
        way_ = Way::stream;
        building_ = os::create_temporary();
        if (building_ == os::kNoFile) return "cannot make the image's temporary file: " + reason();
        free_space_ = -1;
        return "";
    }
    // kind is that of the name itself, so even a link that leads nowhere counts as existing.
    if (kind != os::NameKind::absent && !force) return kExists;
    if (kind == os::NameKind::link) {
        name_ = os::end_of_links(name);
        if (name_.empty()) return reason();
    }
    const os::NameKind end = os::kind_of(name_, false);
    if (end == os::NameKind::folder) return std::strerror(EISDIR);
    way_ = force ? Way::replace : Way::link;
    if (end == os::NameKind::regular) access_ = os::access_of(name_);
    // The same folder as the final name, because neither a link nor a rename can cross file
    // systems.
    const std::string folder = folder_of(name_);
    if (!os::create_new_file(folder, new_)) return "cannot create it: " + reason();
    free_space_ = os::free_space(folder);
    return "";
}

std::string WholeFile::commit(std::int64_t size)
{
    if (way_ == Way::stream) {
        const std::string failure = copy_into_stream(size);
        discard();
        return failure;
    }
    if (!os::give_access(new_.file, access_)) {
        // Taken before discard(), whose own calls may change errno.
        const std::string failure = reason();
        discard();
        return failure;
    }
    const bool named = way_ == Way::link ? os::name_new_file(new_, name_) : os::name_new_file_over(new_, name_);
    if (named) return "";
    // EEXIST here means that the name was taken after open() looked.
    return errno == EEXIST ? kExists : reason();
}

// The stream takes the image front to back, as it lies in the file built.
std::string WholeFile::copy_into_stream(std::int64_t size)
{
    const os::File stream = os::open_stream_for_writing(name_);
    if (stream == os::kNoFile) return reason();
    std::unique_ptr<unsigned char[]> block(new unsigned char[kCopyBlock]);
    std::string failure;
    for (std::int64_t done = 0; done < size && failure.empty();) {
        const std::size_t part = static_cast<std::size_t>(
            size - done < static_cast<std::int64_t>(kCopyBlock) ? size - done : static_cast<std::int64_t>(kCopyBlock));
        const std::int64_t got = os::read_at(building_, block.get(), part, done);
        if (got <= 0) {
            // A read that meets the end early sets no errno, so one is supplied.
            if (got == 0) errno = EIO;
            failure = "cannot read the image back: " + reason();
        } else if (!os::write_bytes(stream, block.get(), static_cast<std::size_t>(got))) {
            failure = reason();
        }
        // Advances by what was read, so a short read is carried on from there: 150000 bytes go as
        // 65536, 65536 and 18928 when reads are full.
        done += got;
    }
    // The close runs in either case, but an earlier failure keeps its words.
    if (!os::close(stream) && failure.empty()) failure = reason();
    return failure;
}

void WholeFile::discard()
{
    if (building_ != os::kNoFile) os::close(building_);
    // Cleared so that a second call, as from the destructor after commit(), does not close it
    // twice.
    building_ = os::kNoFile;
    if (new_.file != os::kNoFile) os::discard_new_file(new_);
}
