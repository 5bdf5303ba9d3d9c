/*
 * Keeps one input behind a single descriptor, or behind a PositionedBytes object that is borrowed
 * and not owned. Each way of taking an input first closes the one before and resets the recorded
 * state. A source that cannot be read at a position goes through hold_whole, whose temporary copy
 * then takes the descriptor's place.
 */
#include "image/input_file.h"

#include <cerrno>
#include <memory>

namespace {
constexpr std::size_t kCopyBlock = 256 * 1024;
}

InputFile::~InputFile()
{
    close();
}

// Leaves failure_ and error_ alone, so that fail() can close and the caller can still ask what
// went wrong.
void InputFile::close()
{
    if (file_ != os::kNoFile) os::close(file_);
    file_ = os::kNoFile;
    bytes_ = nullptr;
}

void InputFile::stream(PositionedBytes& bytes, std::int64_t size)
{
    close();
    bytes_ = &bytes;
    info_ = os::FileInfo{};
    info_.regular = true;
    info_.size = size;
    identity_ = os::FileIdentity{};
    held_ = false;
    failure_ = Failure::none;
    error_ = 0;
}

bool InputFile::fail(Failure failure)
{
    // Taken before close(), which may change errno.
    error_ = errno;
    failure_ = failure;
    close();
    return false;
}

bool InputFile::open(const std::string& name)
{
    close();
    info_ = os::FileInfo{};
    identity_ = os::FileIdentity{};
    held_ = false;
    failure_ = Failure::none;
    error_ = 0;
    file_ = os::open_for_reading(name);
    if (file_ == os::kNoFile) return fail(Failure::opening);
    if (!os::describe(file_, info_)) return fail(Failure::opening);
    identity_ = info_.identity;
    if (info_.regular || os::can_position(file_)) return true;
    return hold_whole();
}

bool InputFile::hold(os::File temporary)
{
    close();
    info_ = os::FileInfo{};
    identity_ = os::FileIdentity{};
    failure_ = Failure::none;
    error_ = 0;
    file_ = temporary;
    held_ = true;
    // The descriptor is owned from here on, so a failure closes the temporary file too.
    if (!os::describe(file_, info_)) return fail(Failure::holding);
    identity_ = info_.identity;
    return true;
}

// The stream's bytes into a temporary file, which stands for it from then
// on; the stream is closed.
bool InputFile::hold_whole()
{
    const os::File copy = os::create_temporary();
    if (copy == os::kNoFile) return fail(Failure::holding);
    std::unique_ptr<unsigned char[]> block(new unsigned char[kCopyBlock]);
    for (;;) {
        const std::int64_t got = os::read_on(file_, block.get(), kCopyBlock);
        if (got == 0) break;
        const bool read = got > 0;
        // A failed read gives -1 and skips the write, so read tells below which side failed.
        if (!read || !os::write_bytes(copy, block.get(), static_cast<std::size_t>(got))) {
            const int error = errno;
            os::close(copy);
            errno = error;
            return fail(read ? Failure::holding : Failure::reading);
        }
    }
    close();
    file_ = copy;
    held_ = true;
    os::FileInfo held;
    if (!os::describe(file_, held)) return fail(Failure::holding);
    // Only the kind and size come from the copy; identity_ stays the stream's.
    info_.regular = held.regular;
    info_.size = held.size;
    return true;
}
