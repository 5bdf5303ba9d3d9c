#pragma once

// Runs the built programs as a user would, in a scratch folder of its own,
// and captures everything it leaves behind.
//
// The Wine suite builds this file against the Windows programs, which
// write text in text mode. There, and only there, what a program printed
// and every file it wrote in the scratch folder is held against text mode
// (each LF must have come as CR LF, or the test fails) and handed to the
// test with the CR of each CR LF taken out; but not the game images
// (*.gam) that gamemap --extract writes, which are bytes. Both steps together are the
// same as translating each expectation to CR LF and comparing byte for
// byte, and every test keeps its expectations as Linux prints them.

#include <string>
#include <vector>

#include "devices.h"

namespace testing_support {

struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string printed;  // standard output as the program wrote it, line ends untouched
    long peak_kb = 0;     // the most memory the program held, in KiB
};

// Whether the programs are the Windows ones, run under Wine.
bool under_wine();

// A scratch folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Makes the device in the folder under the name; false where this
    // process may not make devices, and the test that needs it is then
    // skipped: if (!dir.make_device("full", Device::full)) GTEST_SKIP() << kNoDevices;
    bool make_device(const std::string& name, Device device) const;

private:
    std::string path_;
};

// How standard output goes to stdout_path: the file emptied first, as the
// shell's > does, or written on at its end, as >> does.
enum class Redirect { replace, append };

// Runs the program with this argument vector (argv[0] included, as the
// program sees it) with dir as its working folder. Standard output goes to
// stdout_path when one is given (say a full device the test made), and is
// then not captured. Standard input is a null device of the folder's own.
RunResult run_gameconv(const std::vector<std::string>& argv, const ScratchDir& dir,
                       const std::string& stdout_path = "", Redirect redirect = Redirect::replace);

// The same for gamemap, and for any program.
RunResult run_gamemap(const std::vector<std::string>& argv, const ScratchDir& dir,
                      const std::string& stdout_path = "", Redirect redirect = Redirect::replace);
RunResult run_program(const std::string& binary, const std::vector<std::string>& argv,
                      const ScratchDir& dir, const std::string& stdout_path = "",
                      Redirect redirect = Redirect::replace);

// A test name made of a row's description: its letters and digits, every
// other character an underscore.
std::string case_name(const char* shows);

// The usage text as the program prints it for this invocation name.
std::string usage_text(const std::string& invocation);

}  // namespace testing_support
