// windows_launch NOTE PROGRAM ARGV0 [ARG...]: starts PROGRAM with exactly
// the argument vector ARGV0 ARG..., on this process's standard handles, and
// exits with its status. Started under Wine, a program would see the
// launching path as argv[0]; the tests name argv[0] themselves. The file
// NOTE says "started" once the launcher runs and then the program's status,
// so that the tests tell a start that Wine failed from the program's run.

#include <cstdio>
#include <string>

#include <windows.h>
#include <shellapi.h>

namespace {

// One argument as the C runtime and CommandLineToArgvW read it back:
// quoted when it holds a blank, a tab or a quote, or is empty; backslashes
// doubled where a quote follows them.
std::wstring quoted(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

HANDLE inheritable(DWORD which)
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(which), ::GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
    return copy;
}

}  // namespace

int main()
{
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!words || count < 4) return 125;
    std::FILE* note = ::_wfopen(words[1], L"w");
    if (!note) return 125;
    std::fputs("started\n", note);
    std::fflush(note);
    // argv[0] is read up to its first blank or between quotes, without
    // backslash escapes, so it is quoted plainly.
    std::wstring command = words[3];
    if (command.empty() || command.find_first_of(L" \t") != std::wstring::npos) command = L"\"" + command + L"\"";
    for (int k = 4; k < count; ++k) command += L" " + quoted(words[k]);

    // The standard handles go to the program as inheritable copies, which
    // is what handing them over asks for.
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inheritable(STD_INPUT_HANDLE);
    start.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    start.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Wine now and then fails a start under load with an internal error;
    // the start alone is tried again, never the program's run.
    for (int attempt = 1;; ++attempt) {
        if (::CreateProcessW(words[2], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process))
            break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 5) {
            std::fprintf(stderr, "windows_launch: cannot start the program: error %lu\n", error);
            return 126;
        }
        ::Sleep(100 * attempt);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 127;
    ::GetExitCodeProcess(process.hProcess, &status);
    std::fprintf(note, "%lu\n", status);
    std::fclose(note);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
