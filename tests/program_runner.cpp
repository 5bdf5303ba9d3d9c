#include "program_runner.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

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

RunResult run_gameconv(const std::vector<std::string>& argv, const ScratchDir& dir,
                       const std::string& stdout_path)
{
    return run_program(GAMECONV_BINARY, argv, dir, stdout_path);
}

RunResult run_gamemap(const std::vector<std::string>& argv, const ScratchDir& dir,
                      const std::string& stdout_path)
{
    return run_program(GAMEMAP_BINARY, argv, dir, stdout_path);
}

RunResult run_program(const std::string& binary, const std::vector<std::string>& argv,
                      const ScratchDir& dir, const std::string& stdout_path)
{
    const std::string capture_path = dir.path() + "/.stdout";
    const std::string out_path = stdout_path.empty() ? capture_path : stdout_path;
    const std::string err_path = dir.path() + "/.stderr";
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(binary.c_str(), args.data());
        ::_exit(127);
    }
    int wait_status = 0;
    if (::waitpid(child, &wait_status, 0) != child) throw std::runtime_error("lost the child");
    RunResult result;
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    if (stdout_path.empty()) result.out = dir.read(".stdout");
    result.err = dir.read(".stderr");
    std::filesystem::remove(capture_path);
    std::filesystem::remove(err_path);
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
