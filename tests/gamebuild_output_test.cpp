// gamebuild's output, black-box: what each kind of name at -o becomes, what
// each ending of a run leaves (for all three programs), and builds raced by
// a second build, a file made meanwhile or a base swapped meanwhile. The
// races hold the program inside one system call with strace's delays; the
// signals come from strace's injection; devices, FIFOs and sockets are made
// in the scratch folder, never the machine's own.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "image_builder.h"
#include "program_runner.h"
#include "sample_games.h"

namespace {

using testing_support::case_name;
using testing_support::ScratchDir;

const std::string kGamebuild = GAMEBUILD_BINARY;
const std::string kGameconv = GAMECONV_BINARY;
const std::string kGamemap = GAMEMAP_BINARY;

struct Ran {
    std::string out, err;
    int status = -1;  // the exit status; -1 when a signal ended it
    int signal = 0;   // the signal that ended it
};

// A program started in the scratch folder: standard output to out_path
// (captured when empty), standard input from input (through a pipe when
// given, else nothing), and a limit on the size of the files it writes
// when fsize is 0 or more.
class Child {
public:
    Child(const std::vector<std::string>& argv, const ScratchDir& dir, const std::string& out_path = "",
          long fsize = -1, const std::string* input = nullptr)
        : dir_(dir), captured_(out_path.empty()), stem_(".run" + std::to_string(++runs_))
    {
        const std::string out = captured_ ? dir.file(stem_ + ".out") : out_path;
        int pipe_ends[2] = {-1, -1};
        if (input && ::pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
        // A program that reads none of its input closes the pipe: the
        // feeder's write then fails rather than ends the test.
        if (input) ::signal(SIGPIPE, SIG_IGN);
        // Standard input, where no pipe feeds it, is an empty file of the
        // folder's: an end at once, as from a null device.
        const std::string empty = dir.file(stem_ + ".in");
        if (!input) std::ofstream(empty, std::ios::binary);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("cannot fork");
        if (pid_ == 0) {
            const int in = input ? pipe_ends[0] : ::open(empty.c_str(), O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(dir.file(stem_ + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            if (input) ::close(pipe_ends[1]);
            ::signal(SIGPIPE, SIG_DFL);
            if (fsize >= 0) {
                const struct rlimit limit = {static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> args;
            for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (input) {
            ::close(pipe_ends[0]);
            const std::string bytes = *input;
            const int fd = pipe_ends[1];
            feeder_ = std::thread([bytes, fd] {
                for (std::size_t at = 0; at < bytes.size();) {
                    const ssize_t done = ::write(fd, bytes.data() + at, bytes.size() - at);
                    if (done <= 0) break;
                    at += static_cast<std::size_t>(done);
                }
                ::close(fd);
            });
        }
    }
    ~Child()
    {
        if (feeder_.joinable()) feeder_.join();
    }

    Ran wait()
    {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("lost the child");
        if (feeder_.joinable()) feeder_.join();
        Ran ran;
        if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
        if (captured_) ran.out = dir_.read(stem_ + ".out");
        ran.err = dir_.read(stem_ + ".err");
        std::filesystem::remove(dir_.file(stem_ + ".out"));
        std::filesystem::remove(dir_.file(stem_ + ".err"));
        std::filesystem::remove(dir_.file(stem_ + ".in"));
        return ran;
    }

private:
    static inline int runs_ = 0;
    const ScratchDir& dir_;
    bool captured_;
    std::string stem_;  // of the files that capture its output
    pid_t pid_ = -1;
    std::thread feeder_;
};

Ran run(const std::vector<std::string>& argv, const ScratchDir& dir, const std::string& out_path = "",
        long fsize = -1, const std::string* input = nullptr)
{
    return Child(argv, dir, out_path, fsize, input).wait();
}

// The program under strace, which writes the calls of the set to the file
// trace, the calls in inject treated as it says ("signal=SIGINT:when=1",
// "delay_enter=2000000"). Only calls that touch path count when one is
// given.
// strace writing to the file trace. LeakSanitizer stops the program it
// checks with ptrace, which a traced program cannot be: the sanitizer
// build's runs here check all else.
std::vector<std::string> strace_words(const ScratchDir& dir)
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") + "detect_leaks=0";
    return {STRACE_PROGRAM, "-f", "-qq", "-o", dir.file("trace"), "-E", "ASAN_OPTIONS=" + options};
}

std::vector<std::string> traced(const ScratchDir& dir, const std::string& set, const std::string& inject,
                                std::vector<std::string> argv, const std::string& path = "")
{
    std::vector<std::string> words = strace_words(dir);
    words.insert(words.end(), {"-e", "trace=" + set});
    if (!path.empty()) words.insert(words.end(), {"-P", dir.file(path)});
    if (!inject.empty()) words.insert(words.end(), {"-e", "inject=" + set + ":" + inject});
    words.insert(words.end(), argv.begin(), argv.end());
    return words;
}

// The program where no file of no name can be given a name (no /proc), so
// that its new files have a temporary name on the way; empty where this
// test cannot hide /proc (it takes a mount namespace of its own), or where
// the programs cannot run quietly without it (a sanitizer build reads it).
std::vector<std::string> without_proc(std::vector<std::string> argv)
{
    static const bool can = [] {
        ScratchDir dir;
        const std::string run = "unshare -m sh -c 'mount -t tmpfs none /proc && exec \"$0\" --version' " +
                                kGamebuild + " >" + dir.file("out") + " 2>" + dir.file("err");
        return std::system(run.c_str()) == 0 && dir.read("err").empty();
    }();
    if (!can) return {};
    std::vector<std::string> words = {"/usr/bin/unshare", "-m", "sh", "-c",
                                      "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
    words.insert(words.end(), argv.begin(), argv.end());
    return words;
}

// What the file holds, or a word for no file, so that a row goes on.
std::string held(const ScratchDir& dir, const std::string& name)
{
    return std::filesystem::is_regular_file(dir.file(name)) ? dir.read(name) : "(no file)";
}

// Waits until the trace shows one of the calls entered (and held there by
// its delay).
void wait_for_call(const ScratchDir& dir, const std::vector<std::string>& calls)
{
    for (int k = 0; k < 3000; ++k) {
        const std::string trace = dir.exists("trace") ? held(dir, "trace") : "";
        for (const std::string& call : calls)
            if (trace.find(call + "(") != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the program never made the call " << calls[0];
}

std::vector<std::string> files_in(const ScratchDir& dir, const std::string& folder = "")
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? dir.path() : dir.file(folder))) {
        const std::string name = entry.path().filename().string();
        if (name != "trace") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file and folder under the folder, by its path there.
std::vector<std::string> tree_of(const ScratchDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        const std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
        if (name != "trace") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the name is now: "absent", "file", "link", "fifo", "char", "socket",
// "folder".
std::string kind_of(const ScratchDir& dir, const std::string& name)
{
    struct stat status;
    if (::lstat(dir.file(name).c_str(), &status) != 0) return "absent";
    if (S_ISLNK(status.st_mode)) return "link";
    if (S_ISFIFO(status.st_mode)) return "fifo";
    if (S_ISCHR(status.st_mode)) return "char";
    if (S_ISSOCK(status.st_mode)) return "socket";
    if (S_ISDIR(status.st_mode)) return "folder";
    return "file";
}

struct stat status_of(const ScratchDir& dir, const std::string& name)
{
    struct stat status {};
    ::stat(dir.file(name).c_str(), &status);
    return status;
}

void make_node(const ScratchDir& dir, const std::string& name, unsigned minor)
{
    if (::mknod(dir.file(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        throw std::runtime_error("cannot make a device node: " + std::string(std::strerror(errno)));
}

// The base and its text: the worked example with bytes after its tables,
// which its text builds back byte for byte.
struct Sources {
    std::string base, text;
    // Another text, and the image it builds: the room's sign changed.
    std::string other_text, other_image;
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

Sources sources()
{
    image::Game game = samples::worked_example();
    game.trailing = "after";
    Sources s;
    s.base = image::build_image(game);
    s.text = samples::worked_example_text;
    s.other_text = replaced(s.text, "AWAY", "HOME");
    s.other_image = replaced(s.base, "AWAY", "HOME");
    return s;
}

void write_sources(const ScratchDir& dir, const Sources& s)
{
    dir.write("base.gam", s.base);
    dir.write("game.txt", s.text);
}

std::vector<std::string> build(bool force, const std::string& output = "new.gam", bool verbose = false)
{
    std::vector<std::string> argv = {kGamebuild};
    if (force) argv.push_back("-f");
    if (verbose) argv.push_back("-v");
    argv.insert(argv.end(), {"game.txt", "-b", "base.gam", "-o", output});
    return argv;
}

// A FIFO's reader or a socket's listener, on a thread of its own, which
// gathers what comes until the writer closes. Released at the end if no
// writer came.
class Receiver {
public:
    Receiver(const ScratchDir& dir, const std::string& name, bool socket) : path_(dir.file(name)), socket_(socket)
    {
        if (socket_) {
            listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            struct sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
            if (::bind(listener_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(listener_, 1) != 0)
                throw std::runtime_error("cannot listen on " + path_);
        } else if (::mkfifo(path_.c_str(), 0644) != 0 || ::link(path_.c_str(), (path_ + ".kept").c_str()) != 0) {
            // The second name reaches the FIFO when the first has been
            // replaced, to release its reader.
            throw std::runtime_error("cannot make " + path_);
        }
        thread_ = std::thread([this] {
            const int fd = socket_ ? ::accept(listener_, nullptr, nullptr) : ::open(path_.c_str(), O_RDONLY);
            char block[4096];
            for (ssize_t got; fd >= 0 && (got = ::read(fd, block, sizeof block)) > 0;)
                got_.append(block, static_cast<std::size_t>(got));
            if (fd >= 0) ::close(fd);
            done_ = true;
        });
    }
    // What came, once the writer has gone (or, when none came, nothing).
    std::string received()
    {
        if (!done_) release();
        thread_.join();
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return got_;
    }
    ~Receiver()
    {
        if (thread_.joinable()) received();
    }

private:
    void release()
    {
        if (socket_) {
            ::shutdown(listener_, SHUT_RDWR);  // ends the wait in accept
        } else {
            const int fd = ::open((path_ + ".kept").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }

    std::string path_;
    bool socket_;
    int listener_ = -1;
    std::thread thread_;
    std::string got_;
    std::atomic<bool> done_{false};
};

mode_t file_creation_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Every kind of name at -o, with -f and without: what it is before, what
// it is after, what is said, the status.
TEST(GamebuildOutput, EachKindOfNameAtTheOutput)
{
    if (::geteuid() != 0) GTEST_SKIP() << "device nodes and another owner need root";
    const Sources s = sources();
    const std::string exists = kGamebuild + ": new.gam: exists; -f writes over it\n";
    enum class Receives { nothing, fifo, socket };
    struct Case {
        const char* shows;
        bool force;
        std::function<void(const ScratchDir&)> make;  // what stands at new.gam before
        Receives receives;
        int status;
        std::string err;
        std::function<void(const ScratchDir&, const std::string& received)> after;
    };
    const auto old_file = [](const ScratchDir& dir) { dir.write("new.gam", "old"); };
    const auto kept_old = [](const ScratchDir& dir, const std::string&) {
        EXPECT_EQ(kind_of(dir, "new.gam"), "file");
        EXPECT_EQ(held(dir, "new.gam"), "old");
    };
    const auto built = [&](mode_t mode, uid_t owner) {
        return [&s, mode, owner](const ScratchDir& dir, const std::string&) {
            EXPECT_EQ(kind_of(dir, "new.gam"), "file");
            EXPECT_EQ(held(dir, "new.gam"), s.base);
            EXPECT_EQ(status_of(dir, "new.gam").st_mode & 07777, mode);
            EXPECT_EQ(status_of(dir, "new.gam").st_uid, owner);
        };
    };
    const auto stays = [](const char* kind, const std::string& bytes) {
        return [kind, bytes](const ScratchDir& dir, const std::string& received) {
            EXPECT_EQ(kind_of(dir, "new.gam"), kind);
            EXPECT_EQ(received, bytes);
        };
    };
    const auto link_to = [](const char* target) {
        return [target](const ScratchDir& dir) {
            std::filesystem::create_symlink(target, dir.file("new.gam"));
        };
    };
    const mode_t made = file_creation_mode();
    const Case cases[] = {
        {"nothing there", false, [](const ScratchDir&) {}, Receives::nothing, 0, "", built(made, 0)},
        {"nothing there, -f", true, [](const ScratchDir&) {}, Receives::nothing, 0, "", built(made, 0)},
        {"a regular file", false, old_file, Receives::nothing, 1, exists, kept_old},
        {"a regular file, -f", true, old_file, Receives::nothing, 0, "", built(made, 0)},
        {"a file of mode 600, -f", true,
         [](const ScratchDir& dir) {
             dir.write("new.gam", "old");
             ::chmod(dir.file("new.gam").c_str(), 0600);
         },
         Receives::nothing, 0, "", built(0600, 0)},
        {"a file of another owner, mode 640, -f", true,
         [](const ScratchDir& dir) {
             dir.write("new.gam", "old");
             ::chmod(dir.file("new.gam").c_str(), 0640);
             if (::chown(dir.file("new.gam").c_str(), 4242, 4242) != 0) throw std::runtime_error("chown");
         },
         Receives::nothing, 0, "",
         [&](const ScratchDir& dir, const std::string&) {
             EXPECT_EQ(held(dir, "new.gam"), s.base);
             EXPECT_EQ(status_of(dir, "new.gam").st_mode & 07777, 0640u);
             EXPECT_EQ(status_of(dir, "new.gam").st_uid, 4242u);
             EXPECT_EQ(status_of(dir, "new.gam").st_gid, 4242u);
         }},
        {"a file with another link", false,
         [](const ScratchDir& dir) {
             dir.write("new.gam", "old");
             std::filesystem::create_hard_link(dir.file("new.gam"), dir.file("other.gam"));
         },
         Receives::nothing, 1, exists,
         [](const ScratchDir& dir, const std::string&) {
             EXPECT_EQ(held(dir, "new.gam"), "old");
             EXPECT_EQ(status_of(dir, "new.gam").st_nlink, 2u);
         }},
        {"a file with another link, -f: replaced by a new file, the other link keeps the old", true,
         [](const ScratchDir& dir) {
             dir.write("new.gam", "old");
             std::filesystem::create_hard_link(dir.file("new.gam"), dir.file("other.gam"));
         },
         Receives::nothing, 0, "",
         [&](const ScratchDir& dir, const std::string&) {
             EXPECT_EQ(held(dir, "new.gam"), s.base);
             EXPECT_EQ(status_of(dir, "new.gam").st_nlink, 1u);
             EXPECT_EQ(held(dir, "other.gam"), "old");
         }},
        {"a symbolic link to a file", false,
         [&](const ScratchDir& dir) {
             dir.write("target.gam", "old");
             link_to("target.gam")(dir);
         },
         Receives::nothing, 1, exists,
         [](const ScratchDir& dir, const std::string&) {
             EXPECT_EQ(kind_of(dir, "new.gam"), "link");
             EXPECT_EQ(held(dir, "target.gam"), "old");
         }},
        {"a symbolic link to a file, -f: the file is written, the link stays", true,
         [&](const ScratchDir& dir) {
             dir.write("target.gam", "old");
             ::chmod(dir.file("target.gam").c_str(), 0600);
             link_to("target.gam")(dir);
         },
         Receives::nothing, 0, "",
         [&](const ScratchDir& dir, const std::string&) {
             EXPECT_EQ(kind_of(dir, "new.gam"), "link");
             EXPECT_EQ(kind_of(dir, "target.gam"), "file");
             EXPECT_EQ(held(dir, "target.gam"), s.base);
             EXPECT_EQ(status_of(dir, "target.gam").st_mode & 07777, 0600u);
         }},
        {"a dangling symbolic link, a name that exists", false, link_to("target.gam"), Receives::nothing, 1,
         exists,
         [](const ScratchDir& dir, const std::string&) {
             EXPECT_EQ(kind_of(dir, "new.gam"), "link");
             EXPECT_EQ(kind_of(dir, "target.gam"), "absent");
         }},
        {"a dangling symbolic link, -f: the file it names is made", true, link_to("target.gam"), Receives::nothing,
         0, "",
         [&](const ScratchDir& dir, const std::string&) {
             EXPECT_EQ(kind_of(dir, "new.gam"), "link");
             EXPECT_EQ(held(dir, "target.gam"), s.base);
         }},
        {"a FIFO with a reader", false, [](const ScratchDir&) {}, Receives::fifo, 0, "", stays("fifo", s.base)},
        {"a FIFO with a reader, -f", true, [](const ScratchDir&) {}, Receives::fifo, 0, "", stays("fifo", s.base)},
        {"a null device node", false, [](const ScratchDir& dir) { make_node(dir, "new.gam", 3); },
         Receives::nothing, 0, "", stays("char", "")},
        {"a null device node, -f", true, [](const ScratchDir& dir) { make_node(dir, "new.gam", 3); },
         Receives::nothing, 0, "", stays("char", "")},
        {"a socket with a listener", false, [](const ScratchDir&) {}, Receives::socket, 0, "",
         stays("socket", s.base)},
        {"a socket with a listener, -f", true, [](const ScratchDir&) {}, Receives::socket, 0, "",
         stays("socket", s.base)},
        {"a socket that nothing listens on", true,
         [](const ScratchDir& dir) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             struct sockaddr_un address {};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, dir.file("new.gam").c_str(), sizeof address.sun_path - 1);
             ::bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
             ::close(fd);
         },
         Receives::nothing, 1, kGamebuild + ": new.gam: Connection refused\n", stays("socket", "")},
        {"a folder", false, [](const ScratchDir& dir) { std::filesystem::create_directory(dir.file("new.gam")); },
         Receives::nothing, 1, exists, stays("folder", "")},
        {"a folder, -f", true,
         [](const ScratchDir& dir) { std::filesystem::create_directory(dir.file("new.gam")); }, Receives::nothing,
         1, kGamebuild + ": new.gam: Is a directory\n", stays("folder", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        write_sources(dir, s);
        c.make(dir);
        std::unique_ptr<Receiver> receiver;
        if (c.receives != Receives::nothing) receiver.reset(new Receiver(dir, "new.gam", c.receives == Receives::socket));
        const Ran ran = run(build(c.force), dir);
        const std::string received = receiver ? receiver->received() : "";
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(ran.out, "");
        c.after(dir, received);
        EXPECT_EQ(held(dir, "base.gam"), s.base);
        for (const std::string& name : files_in(dir))
            EXPECT_TRUE(name.find(".part") == std::string::npos && name[0] != '.') << name;
    }
}

// A name of 254 bytes, the longest a name of its own beside it could not
// have been.
TEST(GamebuildOutput, ANameOf254Bytes)
{
    const Sources s = sources();
    ScratchDir dir;
    write_sources(dir, s);
    const std::string name = std::string(250, 'n') + ".gam";
    const Ran ran = run(build(false, name), dir);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(held(dir, name), s.base);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"base.gam", "game.txt", name}));
}

// A text from a pipe is read whole first; a base from a pipe is refused.
TEST(GamebuildOutput, ATextFromAPipe)
{
    const Sources s = sources();
    struct Case {
        const char* shows;
        std::vector<std::string> argv;
        std::string input;
        int status;
        std::string err;
        std::string image;  // new.gam afterwards; empty when absent
    } cases[] = {
        {"a mended text from a pipe", {kGamebuild, "/dev/stdin", "-b", "base.gam", "-o", "new.gam"}, s.other_text,
         0, "", s.other_image},
        {"a text from a pipe that does not build",
         {kGamebuild, "/dev/stdin", "-b", "base.gam", "-o", "new.gam"}, replaced(s.text, " 150 ", " 70000 "), 1,
         "/dev/stdin:14: an action value of 70000 (action 0, value 1), where the image holds a word of 0 to 65535\n",
         ""},
        {"a base from a pipe", {kGamebuild, "game.txt", "-b", "/dev/stdin", "-o", "new.gam"}, s.base, 1,
         kGamebuild + ": /dev/stdin: not a regular file: a base is read where its tables lie, which a pipe cannot "
                      "give; save it to a file first\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        write_sources(dir, s);
        const Ran ran = run(c.argv, dir, "", -1, &c.input);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(dir.exists("new.gam") ? held(dir, "new.gam") : "", c.image);
    }
}

// gamebuild writes nothing past the image it builds: a limit on the size of
// files of the image's own size lets it build, and a zero byte in a text
// ends the build where it stands, at its own line, before the bytes after
// it are written.
TEST(GamebuildOutput, NothingPastTheImage)
{
    const Sources s = sources();
    const std::string tail(200000, 'x');
    const std::string zero_text = replaced(s.text, "\"A sign says `GO AWAY`\"",
                                           "\"A sign\nsays\n" + std::string("GO\0AWAY", 7) + tail + "\"");
    struct Case {
        const char* shows;
        std::string text;
        long fsize;
        int status;
        std::string err;
    } cases[] = {
        {"a limit of the image's size", s.text, static_cast<long>(s.base.size()), 0, ""},
        {"a zero byte in a room text, its own line named, the bytes after it never written", zero_text,
         static_cast<long>(s.base.size()), 1,
         "game.txt:43: a zero byte inside a text of the rooms, where the image ends its texts\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        write_sources(dir, s);
        dir.write("game.txt", c.text);
        const Ran ran = run(build(false), dir, "", c.fsize);
        EXPECT_EQ(ran.signal, 0);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(dir.exists("new.gam"), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(held(dir, "new.gam"), s.base);
        }
        EXPECT_EQ(files_in(dir).size(), c.status == 0 ? 3u : 2u);
    }
}

// A folder with less free space than the header asks for: both sizes are
// said before anything is written. A small memory file system, mounted for
// the test.
TEST(GamebuildOutput, AnImageLargerThanTheFreeSpaceIsSaidFirst)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("small"));
    if (std::system(("mount -t tmpfs -o size=1m tmpfs " + dir.file("small") + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no file system of our own to mount";
    const Sources s = sources();
    write_sources(dir, s);
    // 65,536 pairs of words of 65,536 bytes: 8 GiB of vocabulary from a text
    // of 384 KiB.
    std::string pairs;
    for (int k = 0; k < 65536; ++k) pairs += "\"\"\n\"\"\n";
    std::string text = replaced(s.text, " 0 \n 1 \n 0 \n 1 \n 1 \n 4 \n 1 \n 0 \n 3 \n",
                                " 0 \n 1 \n 0 \n 65535 \n 1 \n 4 \n 1 \n 0 \n 65535 \n");
    text = replaced(text, "\"GO\"\n\"ROPE\"\n\"RING\"\n\"BELL\"\n", pairs);
    dir.write("game.txt", text);
    const Ran ran = run({kGamebuild, "game.txt", "-b", "base.gam", "-o", "small/new.gam"}, dir);
    const std::vector<std::string> left = files_in(dir, "small");
    const std::int64_t free_space = [&] {
        struct statvfs status;
        ::statvfs(dir.file("small").c_str(), &status);
        return static_cast<std::int64_t>(status.f_bavail) * static_cast<std::int64_t>(status.f_frsize);
    }();
    std::system(("umount " + dir.file("small")).c_str());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, kGamebuild + ": small/new.gam: the text asks for an image of at least 8589940240 bytes, and its "
                                    "folder has " + std::to_string(free_space) + " free\n");
    EXPECT_TRUE(left.empty());
}

// How each of the three programs ends on a signal, a full disk, a limit on
// the size of files and a standard output that takes nothing: what is left
// in the folder, what is said, the status. The signals come at the first
// write of the output; "full" is a device node that takes no byte, "small"
// a memory file system of 8 KiB where the test can mount one.
TEST(GamebuildOutput, EveryEndingOfTheThreePrograms)
{
    if (::geteuid() != 0) GTEST_SKIP() << "device nodes need root";
    const Sources s = sources();
    const std::vector<std::string> sources_only = {"base.gam", "big.txt", "full", "game.txt", "small"};
    const auto plus = [&](std::vector<std::string> names) {
        names.insert(names.end(), sources_only.begin(), sources_only.end());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> gameconv = {kGameconv, "base.gam", "out.txt"};
    const std::vector<std::string> gamemap = {kGamemap, "-o", "map.txt", "base.gam"};
    using Command = std::function<std::vector<std::string>(const ScratchDir&)>;
    const auto signal_at = [](const char* call, const char* signal, std::vector<std::string> argv,
                              const std::string& path = "") -> Command {
        return [=](const ScratchDir& dir) {
            return traced(dir, call, std::string("signal=") + signal + ":when=1", argv, path);
        };
    };
    const auto plain = [](std::vector<std::string> argv) -> Command {
        return [=](const ScratchDir&) { return argv; };
    };
    const auto named_on_the_way = [](Command command) -> Command {
        return [=](const ScratchDir& dir) { return without_proc(command(dir)); };
    };
    struct Case {
        const char* shows;
        Command command;
        const char* out;  // where standard output goes: "" captured, or a file of the folder
        long fsize;
        std::vector<std::string> left;  // the folder's files afterwards, and those of its folders
        std::string said;  // on standard output and standard error (gameconv's messages go to the first)
        int status;
        int signal;
    };
    const std::string big_text = replaced(s.text, "GO AWAY", std::string(12000, 'w'));
    const Case cases[] = {
        {"gamebuild, SIGINT", signal_at("pwrite64", "SIGINT", build(false)), "", -1, sources_only, "", -1, SIGINT},
        {"gamebuild, SIGTERM", signal_at("pwrite64", "SIGTERM", build(false)), "", -1, sources_only, "", -1,
         SIGTERM},
        {"gamebuild, SIGHUP", signal_at("pwrite64", "SIGHUP", build(false)), "", -1, sources_only, "", -1, SIGHUP},
        {"gamebuild, SIGINT, the image under a name of its own on the way",
         named_on_the_way(signal_at("pwrite64", "SIGINT", build(false))), "", -1, sources_only, "", -1, SIGINT},
        {"gamebuild, SIGTERM, the image under a name of its own on the way",
         named_on_the_way(signal_at("pwrite64", "SIGTERM", build(false))), "", -1, sources_only, "", -1, SIGTERM},
        {"gamebuild, a full disk written straight into", plain(build(false, "full")), "", -1, sources_only,
         kGamebuild + ": full: No space left on device\n", 1, 0},
        {"gamebuild, a full disk", plain({kGamebuild, "big.txt", "-b", "base.gam", "-o", "small/new.gam"}), "", -1,
         sources_only, kGamebuild + ": small/new.gam: No space left on device\n", 1, 0},
        {"gamebuild, a limit on the size of files", plain(build(false)), "", 4096, sources_only,
         kGamebuild + ": new.gam: File too large\n", 1, 0},
        {"gamebuild -v, standard output takes nothing", plain(build(false, "new.gam", true)), "full", -1,
         sources_only, kGamebuild + ": standard output: No space left on device; new.gam not written\n", 1, 0},
        {"gameconv, SIGINT", signal_at("write", "SIGINT", gameconv, "out.txt"), "", -1, plus({"out.txt"}), "", -1,
         SIGINT},
        {"gameconv, SIGTERM", signal_at("write", "SIGTERM", gameconv, "out.txt"), "", -1, plus({"out.txt"}), "",
         -1, SIGTERM},
        {"gameconv, SIGHUP", signal_at("write", "SIGHUP", gameconv, "out.txt"), "", -1, plus({"out.txt"}), "", -1,
         SIGHUP},
        {"gameconv, a full disk", plain({kGameconv, "base.gam", "full"}), "", -1, sources_only,
         kGameconv + ": cannot write outfile: No space left on device\n", 1, 0},
        {"gameconv, a limit on the size of files", plain(gameconv), "", 100, plus({"out.txt"}),
         kGameconv + ": cannot write outfile: File too large\n", 1, 0},
        {"gameconv, standard output takes nothing", plain({kGameconv, "base.gam"}), "full", -1, sources_only,
         kGameconv + ": cannot write outfile: No space left on device\n", 1, 0},
        {"gamemap, SIGINT", signal_at("write", "SIGINT", gamemap, "map.txt"), "", -1, plus({"map.txt"}), "", -1,
         SIGINT},
        {"gamemap, SIGTERM", signal_at("write", "SIGTERM", gamemap, "map.txt"), "", -1, plus({"map.txt"}), "", -1,
         SIGTERM},
        {"gamemap, SIGHUP", signal_at("write", "SIGHUP", gamemap, "map.txt"), "", -1, plus({"map.txt"}), "", -1,
         SIGHUP},
        {"gamemap --extract, SIGINT, the image under a name of its own on the way",
         named_on_the_way(signal_at("write", "SIGINT", {kGamemap, "--extract", "out", "base.gam"})), "", -1,
         plus({"out"}), "", -1, SIGINT},
        {"gamemap, a full disk", plain({kGamemap, "-o", "full", "base.gam"}), "", -1, sources_only,
         kGamemap + ": cannot write full: No space left on device\n", 2, 0},
        {"gamemap, a limit on the size of files", plain(gamemap), "", 100, plus({"map.txt"}),
         kGamemap + ": cannot write map.txt: File too large\n", 2, 0},
        {"gamemap --extract, a limit on the size of files", plain({kGamemap, "--extract", "out", "base.gam"}), "",
         100, plus({"out"}), kGamemap + ": cannot write out/base@0.gam: File too large\n", 2, 0},
        {"gamemap, standard output takes nothing", plain({kGamemap, "base.gam"}), "full", -1, sources_only,
         kGamemap + ": cannot write standard output: No space left on device\n", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        write_sources(dir, s);
        dir.write("big.txt", big_text);
        make_node(dir, "full", 7);
        std::filesystem::create_directory(dir.file("small"));
        const bool mounted =
            std::system(("mount -t tmpfs -o size=8k tmpfs " + dir.file("small") + " 2>/dev/null").c_str()) == 0;
        const std::vector<std::string> argv = c.command(dir);
        const bool on_small = argv.end() != std::find_if(argv.begin(), argv.end(), [](const std::string& word) {
                                  return word.rfind("small/", 0) == 0;
                              });
        if ((on_small && !mounted) || argv.empty()) {
            if (mounted) std::system(("umount " + dir.file("small")).c_str());
            continue;  // this machine cannot make the row's setting
        }
        const Ran ran = run(argv, dir, *c.out ? dir.file(c.out) : "", c.fsize);
        EXPECT_EQ(ran.out + ran.err, c.said);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.signal, c.signal);
        EXPECT_EQ(tree_of(dir), c.left);
        EXPECT_EQ(kind_of(dir, "full"), "char");
        if (mounted) std::system(("umount " + dir.file("small")).c_str());
    }
}

// Builds raced while one is held inside a call by strace's delay: the
// held build's output is named, or the rest of its base read, only after
// what happens meanwhile.
TEST(GamebuildOutput, BuildsRacedMeanwhile)
{
    const Sources s = sources();
    const std::string exists = kGamebuild + ": new.gam: exists; -f writes over it\n";
    struct Case {
        const char* shows;
        const char* held;          // the calls the build is held in
        const char* path;          // the file whose calls count; "" for any
        std::function<void(const ScratchDir&)> meanwhile;
        int status;
        std::string err;
        std::function<void(const ScratchDir&)> after;
    };
    const std::string swapped = replaced(s.base, "after", "AFTER");
    const Case cases[] = {
        {"a second build meanwhile", "linkat,rename", "",
         [&](const ScratchDir& dir) {
             dir.write("other.txt", s.other_text);
             const Ran second = run({kGamebuild, "other.txt", "-b", "base.gam", "-o", "new.gam"}, dir);
             EXPECT_EQ(second.status, 0) << second.err;
         },
         1, exists, [&](const ScratchDir& dir) { EXPECT_EQ(held(dir, "new.gam"), s.other_image); }},
        {"a file made meanwhile", "linkat,rename", "", [](const ScratchDir& dir) { dir.write("new.gam", "mine"); },
         1, exists, [](const ScratchDir& dir) { EXPECT_EQ(held(dir, "new.gam"), "mine"); }},
        {"a symbolic link made meanwhile", "linkat,rename", "",
         [](const ScratchDir& dir) { std::filesystem::create_symlink("mine.gam", dir.file("new.gam")); }, 1, exists,
         [](const ScratchDir& dir) {
             EXPECT_EQ(kind_of(dir, "new.gam"), "link");
             EXPECT_FALSE(dir.exists("mine.gam"));
         }},
        {"the base swapped for another meanwhile", "pread64", "game.txt",
         [&](const ScratchDir& dir) {
             dir.write("swap.gam", swapped);
             std::filesystem::rename(dir.file("swap.gam"), dir.file("base.gam"));
         },
         0, "",
         [&](const ScratchDir& dir) {
             EXPECT_EQ(held(dir, "new.gam"), s.base);
             EXPECT_EQ(held(dir, "base.gam"), swapped);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c.shows));
        ScratchDir dir;
        write_sources(dir, s);
        const std::string path = *c.path ? std::filesystem::canonical(dir.file(c.path)).string() : "";
        std::vector<std::string> argv = strace_words(dir);
        argv.insert(argv.end(), {"-e", std::string("trace=") + c.held});
        if (!path.empty()) argv.insert(argv.end(), {"-P", path});
        argv.insert(argv.end(), {"-e", std::string("inject=") + c.held + ":delay_enter=2000000:when=1"});
        const std::vector<std::string> command = build(false);
        argv.insert(argv.end(), command.begin(), command.end());
        Child held(argv, dir);
        std::vector<std::string> calls;
        for (std::string set = c.held; !set.empty();) {
            const std::size_t comma = set.find(',');
            calls.push_back(set.substr(0, comma));
            set = comma == std::string::npos ? "" : set.substr(comma + 1);
        }
        wait_for_call(dir, calls);
        c.meanwhile(dir);
        const Ran ran = held.wait();
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        c.after(dir);
        for (const std::string& name : files_in(dir))
            EXPECT_TRUE(name.find(".part") == std::string::npos && name[0] != '.') << name;
    }
}

}  // namespace
