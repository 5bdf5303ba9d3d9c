#include "platform/os.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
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

File open_output(const std::string& name)
{
    // A FIFO is opened for writing alone, waiting for its reader as
    // create_for_writing does: opened for reading too it would stand in for
    // the reader, and a reader waiting would find it gone. Anything else is
    // opened for reading as well, without waiting. What the name stood for
    // a moment before only chooses the mode; a file that has turned from a
    // FIFO into another kind, or back, between the look and the opening is
    // opened again, in the mode its kind wants.
    for (int tries = 0; tries < 8; ++tries) {
        struct stat named;
        const bool fifo = ::stat(name.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
        int file = fifo ? ::open(name.c_str(), O_WRONLY | O_CLOEXEC)
                        : ::open(name.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        // A file that may be written but not read: its bytes stay unread.
        if (file < 0 && !fifo && errno == EACCES)
            file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (file < 0) return kNoFile;
        struct stat opened;
        if (::fstat(file, &opened) != 0 || S_ISFIFO(opened.st_mode) == fifo) {
            ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);
            return file;
        }
        ::close(file);
    }
    errno = EAGAIN;
    return kNoFile;
}

bool empty_file(File file)
{
    int done;
    do {
        done = ::ftruncate(static_cast<int>(file), 0);
    } while (done != 0 && errno == EINTR);
    return done == 0 && ::lseek(static_cast<int>(file), 0, SEEK_SET) == 0;
}

bool close(File file)
{
    return ::close(static_cast<int>(file)) == 0;
}

bool can_position(File file)
{
    const int fd = static_cast<int>(file);
    struct stat status;
    if (::fstat(fd, &status) != 0) return true;  // its reads will say what is wrong
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return false;
    if (S_ISCHR(status.st_mode)) return ::isatty(fd) != 1 && ::lseek(fd, 0, SEEK_CUR) >= 0;
    return true;
}

std::int64_t read_on(File file, unsigned char* buffer, std::size_t size)
{
    const int fd = static_cast<int>(file);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        // Opened without waiting (a FIFO): from now on its reads wait.
        const int flags = ::fcntl(fd, F_GETFL);
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && flags >= 0 && (flags & O_NONBLOCK) &&
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
            continue;
        return -1;
    }
}

namespace {

// A name of its own in the folder for a file made there: the process and a
// count, which no other run of the program shares.
std::string temporary_name(const std::string& folder, const char* stem)
{
    static std::atomic<unsigned long> count{0};
    std::string name = folder;
    if (!name.empty() && name.back() != '/') name += '/';
    return name + stem + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++count);
}

// A file made in the folder under such a name, the next name tried while
// one is taken; its name in name. kNoFile if none can be made.
File create_named(const std::string& folder, const char* stem, int access, mode_t mode, std::string& name)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = temporary_name(folder, stem);
        const File file = ::open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (file != kNoFile || errno != EEXIST) return file;
    }
    return kNoFile;
}

// A nameless file in the folder where the system makes one (Linux's
// O_TMPFILE); kNoFile else.
File nameless_file(const std::string& folder, int access, mode_t mode)
{
#ifdef O_TMPFILE
    return ::open(folder.c_str(), O_TMPFILE | access | O_CLOEXEC, mode);
#else
    (void)folder;
    (void)access;
    (void)mode;
    errno = EOPNOTSUPP;
    return kNoFile;
#endif
}

// Whether a nameless file can be given a name: through its entry in
// /proc/self/fd, which linkat follows.
bool names_nameless_files()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

// The temporary names that a signal ending the program removes first: a
// few at a time, in buffers of their own, since a handler may not
// allocate.
struct NameOnSignal {
    volatile std::sig_atomic_t set = 0;
    char name[PATH_MAX];
};
NameOnSignal names_on_signal[4];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_names_and_end(int signal)
{
    for (NameOnSignal& slot : names_on_signal)
        if (slot.set) ::unlink(slot.name);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void remove_on_signal(const std::string& name)
{
    static bool handled = false;
    if (!handled) {
        handled = true;
        for (const int signal : kEndingSignals) {
            struct sigaction now {};
            // A signal ignored when the program started (nohup) stays so.
            if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = remove_names_and_end;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    }
    if (name.size() >= sizeof names_on_signal[0].name) return;
    for (NameOnSignal& slot : names_on_signal) {
        if (slot.set) continue;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.set = 1;
        return;
    }
}

void forget_on_signal(const std::string& name)
{
    for (NameOnSignal& slot : names_on_signal)
        if (slot.set && name == slot.name) slot.set = 0;
}

std::string folder_of(const std::string& name)
{
    const std::string folder = name.substr(0, name_start(name));
    return folder.empty() ? "." : folder;
}

}  // namespace

namespace {

std::string temporary_folder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

std::string environment_value(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

namespace {

// The bytes free in the file system that holds path; -1 where it does not
// tell.
std::int64_t bytes_free_in(const std::string& path)
{
    struct statvfs status;
    if (::statvfs(path.c_str(), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.f_bavail) * static_cast<std::int64_t>(status.f_frsize);
}

}  // namespace

std::int64_t temporary_free_space()
{
    // Asked of the page's memory file system too, which answers with the
    // page's own bound.
    return bytes_free_in(temporary_folder());
}

File create_temporary()
{
    const std::string in = temporary_folder();
    File file = nameless_file(in, O_RDWR | O_EXCL, 0600);
    if (file != kNoFile) return file;
    std::string name;
    file = create_named(in, ".gameconv-input-", O_RDWR, 0600, name);
    if (file != kNoFile) ::unlink(name.c_str());
    return file;
}

bool make_folders(const std::string& path)
{
    struct stat status;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            // A folder above that cannot be made may be there already, only
            // not ours to look into (EACCES) or on a read-only system.
            const int error = errno;
            if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
                errno = error;
                return false;
            }
        }
        if (end == std::string::npos) break;
    }
    if (::stat(path.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool is_folder_separator(char c)
{
    return c == '/';
}

std::size_t name_start(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool create_new_file(const std::string& folder, NewFile& file)
{
    file = NewFile{};
    if (names_nameless_files()) {
        file.file = nameless_file(folder.empty() ? "." : folder, O_WRONLY, 0666);
        if (file.file != kNoFile) return true;
        // A folder that is not there, or not ours, is no better under a name.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS || errno == ENOSPC ||
            errno == EDQUOT)
            return false;
    }
    file.file = create_named(folder.empty() ? "." : folder, ".gamemap-", O_WRONLY, 0666, file.temporary);
    if (file.file != kNoFile) {
        remove_on_signal(file.temporary);
        return true;
    }
    file.temporary.clear();
    return false;
}

bool name_new_file(NewFile& file, const std::string& name)
{
    int error = 0;
    if (file.temporary.empty()) {
        // linkat never replaces a name that exists, a link among them.
        const std::string self = "/proc/self/fd/" + std::to_string(static_cast<int>(file.file));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) error = errno;
        if (!close(file.file) && error == 0) {
            error = errno;
            ::unlink(name.c_str());
        }
    } else {
        if (!close(file.file)) error = errno;
        if (error == 0 && ::link(file.temporary.c_str(), name.c_str()) != 0) error = errno;
        // A file system without hard links (the page's, in memory, says
        // EMLINK): renamed, where nothing has the name (nearly the same
        // promise).
        struct stat status;
        if ((error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK) &&
            ::lstat(name.c_str(), &status) != 0 &&
            errno == ENOENT)
            error = ::rename(file.temporary.c_str(), name.c_str()) == 0 ? 0 : errno;
        ::unlink(file.temporary.c_str());
        forget_on_signal(file.temporary);
    }
    file = NewFile{};
    errno = error;
    return error == 0;
}

void discard_new_file(NewFile& file)
{
    if (file.file != kNoFile) close(file.file);
    if (!file.temporary.empty()) {
        ::unlink(file.temporary.c_str());
        forget_on_signal(file.temporary);
    }
    file = NewFile{};
}

bool name_new_file_over(NewFile& file, const std::string& name)
{
    int error = 0;
    std::string temporary = file.temporary;
    if (temporary.empty()) {
        // rename takes names only: a nameless file is linked under a name
        // of its own beside the one it is for first.
        const std::string self = "/proc/self/fd/" + std::to_string(static_cast<int>(file.file));
        for (int tries = 0; tries < 100; ++tries) {
            temporary = temporary_name(folder_of(name), ".gamebuild-");
            remove_on_signal(temporary);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            error = errno;
            forget_on_signal(temporary);
            temporary.clear();
            if (error != EEXIST) break;
        }
    }
    if (!close(file.file) && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), name.c_str()) != 0) error = errno;
    if (!temporary.empty()) {
        if (error != 0) ::unlink(temporary.c_str());
        forget_on_signal(temporary);
    }
    file = NewFile{};
    errno = error;
    return error == 0;
}

NameKind kind_of(const std::string& name, bool follow_links)
{
    struct stat status;
    if ((follow_links ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status)) != 0) return NameKind::absent;
    if (S_ISREG(status.st_mode)) return NameKind::regular;
    if (S_ISDIR(status.st_mode)) return NameKind::folder;
    if (S_ISLNK(status.st_mode)) return NameKind::link;
    return NameKind::stream;
}

std::string end_of_links(const std::string& name)
{
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::vector<char> target(PATH_MAX);
        const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
        if (got < 0) return "";
        std::string to(target.data(), static_cast<std::size_t>(got));
        if (to.empty() || to[0] != '/') to = path.substr(0, name_start(path)) + to;
        path = to;
    }
    errno = ELOOP;
    return "";
}

File open_stream_for_writing(const std::string& name)
{
    // A reader that goes away makes the next write fail with EPIPE, which
    // is named, rather than end the program without a word.
    ::signal(SIGPIPE, SIG_IGN);
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO) return fd;
    // A socket opens no other way than by connecting to it.
    struct stat status;
    struct sockaddr_un address {};
    if (::stat(name.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || name.size() >= sizeof address.sun_path) {
        errno = ENXIO;
        return kNoFile;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return kNoFile;
    if (::connect(socket, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(socket);
        errno = error;
        return kNoFile;
    }
    return socket;
}

FileAccess access_of(const std::string& name)
{
    FileAccess access;
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return access;
    access.known = true;
    access.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    access.owner = static_cast<std::int64_t>(status.st_uid);
    access.group = static_cast<std::int64_t>(status.st_gid);
    return access;
}

bool give_access(File file, const FileAccess& access)
{
    if (!access.known) return true;
    const int fd = static_cast<int>(file);
    struct stat status;
    if (::fstat(fd, &status) != 0) return false;
    mode_t mode = static_cast<mode_t>(access.mode);
    const bool owner_kept = (static_cast<std::int64_t>(status.st_uid) == access.owner &&
                             static_cast<std::int64_t>(status.st_gid) == access.group) ||
                            ::fchown(fd, static_cast<uid_t>(access.owner), static_cast<gid_t>(access.group)) == 0;
    // Set-user and set-group bits belong to the owner they were given for.
    if (!owner_kept) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    return ::fchmod(fd, mode) == 0;
}

std::int64_t free_space(const std::string& folder)
{
#ifdef __EMSCRIPTEN__
    // The page's files are in memory, which the page bounds itself.
    (void)folder;
    return -1;
#else
    return bytes_free_in(folder.empty() ? "." : folder);
#endif
}

void keep_running_past_file_size_limit()
{
    ::signal(SIGXFSZ, SIG_IGN);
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
