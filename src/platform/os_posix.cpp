#include "platform/os.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

void fill_info(const struct stat& status, FileInfo& info)
{
    info.regular = S_ISREG(status.st_mode);
    info.size = info.regular ? static_cast<std::int64_t>(status.st_size) : 0;
    info.identity.known = true;
    info.identity.volume = static_cast<std::uint64_t>(status.st_dev);
    info.identity.index = static_cast<std::uint64_t>(status.st_ino);
}

}  // namespace

// O_NONBLOCK: a FIFO opens without waiting for a writer (and its first read
// fails rather than waits); a regular file ignores the flag.
File open_for_reading(const std::string& name)
{
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

File create_for_writing(const std::string& name)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

File create_new_for_writing(const std::string& name)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

File create_new_for_updating(const std::string& name)
{
    return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool close(File file)
{
    return ::close(static_cast<int>(file)) == 0;
}

std::int64_t read_at(File file, unsigned char* buffer, std::size_t size, std::int64_t offset)
{
    ssize_t got;
    do {
        got = ::pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool write_bytes_at(File file, const unsigned char* data, std::size_t size, std::int64_t offset)
{
    while (size > 0) {
        const ssize_t done = ::pwrite(static_cast<int>(file), data, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = ENOSPC;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        offset += done;
    }
    return true;
}

bool rename_over(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string& name)
{
    return ::unlink(name.c_str()) == 0;
}

bool set_size(File file, std::int64_t size)
{
    int done;
    do {
        done = ::ftruncate(static_cast<int>(file), static_cast<off_t>(size));
    } while (done != 0 && errno == EINTR);
    return done == 0;
}

void expect_reading_in_order(File file)
{
    ::posix_fadvise(static_cast<int>(file), 0, 0, POSIX_FADV_SEQUENTIAL);
}

namespace {

// Where the members of a round wait for the others; member 0's answer
// travels with the round, so that every member learns it even when member
// 0 has gone on to the next.
class RoundEnd {
public:
    explicit RoundEnd(int members) : members_(members) {}

    bool arrive(int member, bool more)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (member == 0) more_ = more;
        const long round = round_;
        if (++arrived_ == members_) {
            arrived_ = 0;
            decided_ = more_;
            ++round_;
            ended_.notify_all();
        } else {
            ended_.wait(lock, [&] { return round_ != round; });
        }
        return decided_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    const int members_;
    int arrived_ = 0;
    long round_ = 0;
    bool more_ = false;
    bool decided_ = false;
};

int members_side_by_side(int wanted)
{
#ifdef __EMSCRIPTEN__
    // The page's module runs on the worker's one thread.
    (void)wanted;
    return 1;
#else
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, std::min(wanted, machine));
#endif
}

}  // namespace

int run_in_rounds(int wanted, const std::function<bool(int member, int members)>& work)
{
    const int members = members_side_by_side(wanted);
    if (members == 1) {
        while (work(0, 1)) {
        }
        return 1;
    }
    RoundEnd end(members);
    const auto member = [&](int m) {
        while (end.arrive(m, work(m, members))) {
        }
    };
    std::vector<std::thread> threads;
    for (int m = 1; m < members; ++m) threads.emplace_back(member, m);
    member(0);
    for (std::thread& thread : threads) thread.join();
    return members;
}

bool write_text(File file, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t done = ::write(static_cast<int>(file), data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool write_bytes(File file, const unsigned char* data, std::size_t size)
{
    // No text mode here: the bytes go out as write_text writes them.
    return write_text(file, reinterpret_cast<const char*>(data), size);
}

bool describe(File file, FileInfo& info)
{
    struct stat status;
    if (::fstat(static_cast<int>(file), &status) != 0) return false;
    fill_info(status, info);
    return true;
}

bool describe(const std::string& name, FileInfo& info)
{
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return false;
    fill_info(status, info);
    return true;
}

bool is_folder_separator(char c)
{
    return c == '/';
}

std::string name_of(File file)
{
    // Opening /dev/fd/N opens the file anew on Linux but copies the
    // descriptor, with its write-only mode, elsewhere.
    const std::string proc = "/proc/self/fd/" + std::to_string(file);
    if (::access(proc.c_str(), F_OK) == 0) return proc;
    return "/dev/fd/" + std::to_string(file);
}

File standard_output()
{
    return STDOUT_FILENO;
}

File standard_error()
{
    return STDERR_FILENO;
}

bool is_terminal(File file)
{
    return ::isatty(static_cast<int>(file)) == 1;
}

Arguments::Arguments(int argc, char** argv) : words_(argv, argv + argc)
{
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

}  // namespace os
