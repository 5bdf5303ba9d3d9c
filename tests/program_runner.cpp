#include "program_runner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The Wine suite names the launcher, Wine and its prefix; the native suite
// none of them.
#ifndef WINDOWS_LAUNCHER
#define WINDOWS_LAUNCHER ""
#define WINE_PROGRAM ""
#define WINE_PREFIX ""
#endif

namespace testing_support {

namespace {

// Z: is the whole Linux file system under Wine.
std::string windows_path(const std::string& path)
{
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

// The text as the test expects it from what text mode wrote: false when an
// LF came without the CR before it.
bool from_text_mode(const std::string& written, std::string& text)
{
    text.clear();
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (written[k] != '\n') {
            text += written[k];
        } else if (k > 0 && written[k - 1] == '\r') {
            text.back() = '\n';
        } else {
            return false;
        }
    }
    return true;
}

std::string from_text_mode(const std::string& written, const std::string& what)
{
    std::string text;
    if (from_text_mode(written, text)) return text;
    ADD_FAILURE() << what << " holds a line end without CR:\n" << written;
    return written;
}

// When each regular file under the folder was last written, and its size;
// not its bytes, since an image may be larger than memory.
using FileStamps = std::map<std::string, std::pair<std::filesystem::file_time_type, std::uintmax_t>>;

FileStamps files_in(const ScratchDir& dir)
{
    FileStamps files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
        if (name != ".stdout" && name != ".stderr") files[name] = {entry.last_write_time(), entry.file_size()};
    }
    return files;
}

// Each file the run wrote in the folder, as the test expects it. The game
// images that gamemap --extract writes are bytes, written with no text mode.
void written_files_from_text_mode(const ScratchDir& dir, const FileStamps& before)
{
    for (const auto& [name, stamp] : files_in(dir)) {
        const auto old = before.find(name);
        if (old != before.end() && old->second == stamp) continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gam") == 0) continue;
        dir.write(name, from_text_mode(dir.read(name), name));
    }
}

}  // namespace

bool under_wine()
{
    return WINDOWS_LAUNCHER[0] != '\0';
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gameconv-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string ScratchDir::read(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    if (!in) throw std::runtime_error("no file " + file(name));
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const
{
    return std::filesystem::exists(file(name));
}

bool ScratchDir::make_device(const std::string& name, Device device) const
{
    return testing_support::make_device(file(name), device);
}

RunResult run_gameconv(const std::vector<std::string>& argv, const ScratchDir& dir,
                       const std::string& stdout_path, Redirect redirect)
{
    return run_program(GAMECONV_BINARY, argv, dir, stdout_path, redirect);
}

RunResult run_gamemap(const std::vector<std::string>& argv, const ScratchDir& dir,
                      const std::string& stdout_path, Redirect redirect)
{
    return run_program(GAMEMAP_BINARY, argv, dir, stdout_path, redirect);
}

namespace {

// A run's standard input, which ends at once: a null device in the folder,
// there for the run alone as the captures are; where no device can be
// made, a pipe that nothing writes to.
class EmptyInput {
public:
    explicit EmptyInput(const ScratchDir& dir) : path_(dir.file(".stdin"))
    {
        std::filesystem::remove(path_);
        if (make_device(path_, Device::null)) {
            fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        } else {
            path_.clear();
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) == 0) {
                ::close(ends[1]);
                fd_ = ends[0];
            }
        }
        if (fd_ < 0) throw std::runtime_error("cannot open standard input");
    }
    ~EmptyInput()
    {
        ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    EmptyInput(const EmptyInput&) = delete;
    EmptyInput& operator=(const EmptyInput&) = delete;

    int fd() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Runs the program on the words with dir as its working folder, standard
// output to out_path and standard error to err_path, with Wine's settings
// when wine is set; its exit status, -1 when it did not exit normally.
int run_in(const std::string& program, const std::vector<std::string>& words, const ScratchDir& dir,
           const std::string& out_path, Redirect redirect, const std::string& err_path, bool wine = false,
           long* peak_kb = nullptr)
{
    const EmptyInput input(dir);
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& arg : words) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const int how = redirect == Redirect::append ? O_APPEND : O_TRUNC;
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::dup2(input.fd(), 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (wine) {
            ::setenv("WINEPREFIX", WINE_PREFIX, 1);
            ::setenv("WINEDEBUG", "-all", 1);
            // Names outside ASCII reach Windows as the UTF-8 they are.
            ::setenv("LC_ALL", "C.UTF-8", 1);
        }
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    int wait_status = 0;
    struct rusage usage {};
    if (::wait4(child, &wait_status, 0, &usage) != child) throw std::runtime_error("lost the child");
    if (peak_kb) *peak_kb = usage.ru_maxrss;
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// The Windows program through the launcher, which notes in a file of its
// own that it started the program and how the program ended. Wine now and
// then fails to start under load before the launcher runs: the program has
// not run then, and the start is tried again.
int run_under_wine(const std::string& binary, const std::vector<std::string>& argv, const ScratchDir& dir,
                   const std::string& out_path, Redirect redirect, const std::string& err_path)
{
    const std::string launch_note = dir.path() + ".launch";
    std::vector<std::string> words = {"wine", WINDOWS_LAUNCHER, windows_path(launch_note), windows_path(binary)};
    words.insert(words.end(), argv.begin(), argv.end());
    for (int attempt = 1;; ++attempt) {
        std::filesystem::remove(launch_note);
        const int status = run_in(WINE_PROGRAM, words, dir, out_path, redirect, err_path, true);
        std::ifstream note(launch_note);
        std::string started, ended;
        note >> started >> ended;
        std::filesystem::remove(launch_note);
        if (started == "started" && ended == std::to_string(status)) return status;
        if (started == "started" || attempt == 3) {
            ADD_FAILURE() << "under Wine, the launcher noted \"" << started << " " << ended << "\", status "
                          << status << ", errors: " << dir.read(".stderr");
            return status;
        }
    }
}

}  // namespace

RunResult run_program(const std::string& binary, const std::vector<std::string>& argv,
                      const ScratchDir& dir, const std::string& stdout_path, Redirect redirect)
{
    const std::string capture_path = dir.path() + "/.stdout";
    const std::string out_path = stdout_path.empty() ? capture_path : stdout_path;
    const std::string err_path = dir.path() + "/.stderr";
    RunResult result;
    FileStamps before;
    const bool windows_program = under_wine() && binary.size() > 4 && binary.substr(binary.size() - 4) == ".exe";
    if (windows_program) {
        before = files_in(dir);
        result.status = run_under_wine(binary, argv, dir, out_path, redirect, err_path);
    } else {
        result.status = run_in(binary, argv, dir, out_path, redirect, err_path, false, &result.peak_kb);
    }
    if (stdout_path.empty()) result.printed = result.out = dir.read(".stdout");
    result.err = dir.read(".stderr");
    std::filesystem::remove(capture_path);
    std::filesystem::remove(err_path);
    if (windows_program) {
        result.out = from_text_mode(result.out, "standard output");
        result.err = from_text_mode(result.err, "standard error");
        written_files_from_text_mode(dir, before);
    }
    return result;
}

std::string case_name(const char* shows)
{
    std::string name;
    for (const char* p = shows; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

std::string usage_text(const std::string& invocation)
{
    return "Syntax: " + invocation +
           " [flags] <infile> [outfile]\n"
           "Flags are:\n"
           "\t-h|-?      - this message\n"
           "\t-s         - show the headers only\n"
           "\t-v         - verbose listing\n";
}

}  // namespace testing_support
