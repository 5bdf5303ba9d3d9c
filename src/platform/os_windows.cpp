#include "platform/os.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <windows.h>
#include <shellapi.h>

namespace os {

namespace {

HANDLE handle_of(File file)
{
    return reinterpret_cast<HANDLE>(file);
}

File file_of(HANDLE handle)
{
    return reinterpret_cast<File>(handle);
}

// The system's error as the C library's, so that messages read as on the
// other systems.
void set_errno_from_last_error()
{
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: errno = EPIPE; break;
    case ERROR_INVALID_HANDLE: errno = EBADF; break;
    // What reading a folder's handle gives.
    case ERROR_INVALID_FUNCTION: errno = EISDIR; break;
    default: errno = EIO; break;
    }
}

std::wstring widen(const std::string& text)
{
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(const wchar_t* text)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminator
    return utf8;
}

// A name as the wide calls take it. A path longer than the classic limit
// of 260 characters is opened as the absolute path with the "\\?\" prefix,
// which lifts the limit, so that a name of any length opens.
std::wstring path_of(const std::string& name)
{
    std::wstring wide = widen(name);
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\", 0) == 0) return wide;
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return wide;
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_console(HANDLE handle)
{
    DWORD mode;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// The length of the UTF-8 sequence at data[0] and its code point; 0 when
// none starts there (a stray byte, an overlong form, a surrogate).
std::size_t utf8_sequence(const unsigned char* data, std::size_t size, char32_t& point)
{
    const unsigned char lead = data[0];
    std::size_t length;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (size < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((data[k] & 0xC0) != 0x80) return 0;
        point = (point << 6) | (data[k] & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

// A console shows UTF-16, not bytes: names and texts in UTF-8 show as their
// letters, every other byte as the Latin-1 letter it would be, as gamemap
// reads game bytes. A sequence cut by the end of one write shows as bytes.
bool write_console(HANDLE handle, const char* data, std::size_t size)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    std::wstring text;
    text.reserve(size + size / 8);
    for (std::size_t k = 0; k < size;) {
        char32_t point;
        const std::size_t length = utf8_sequence(bytes + k, size - k, point);
        if (length == 0) {
            if (bytes[k] == '\n') text += L'\r';
            text += static_cast<wchar_t>(bytes[k++]);
            continue;
        }
        if (point > 0xFFFF) {
            text += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
            text += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            text += static_cast<wchar_t>(point);
        }
        k += length;
    }
    // Consoles take writes of a bounded size.
    constexpr std::size_t kPart = 8192;
    for (std::size_t at = 0; at < text.size();) {
        const DWORD part = static_cast<DWORD>(text.size() - at < kPart ? text.size() - at : kPart);
        DWORD done = 0;
        if (!::WriteConsoleW(handle, text.data() + at, part, &done, nullptr) || done == 0) {
            set_errno_from_last_error();
            return false;
        }
        at += done;
    }
    return true;
}

bool describe_handle(HANDLE handle, FileInfo& info)
{
    info = FileInfo{};
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        set_errno_from_last_error();
        return false;
    }
    if (type != FILE_TYPE_DISK) return true;
    BY_HANDLE_FILE_INFORMATION details;
    if (::GetFileInformationByHandle(handle, &details)) {
        info.regular = (details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        if (info.regular)
            info.size = static_cast<std::int64_t>((std::uint64_t{details.nFileSizeHigh} << 32) | details.nFileSizeLow);
        info.identity.known = true;
        info.identity.volume = details.dwVolumeSerialNumber;
        info.identity.index = (std::uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow;
        return true;
    }
    // A handle on a file whose volume the system cannot name (Wine's
    // standard handles on a host file, redirected with >>): the file's own
    // index, whose low half is the one above, and no volume.
    FILE_STANDARD_INFO standard;
    if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) return true;
    info.regular = !standard.Directory;
    if (info.regular) info.size = standard.EndOfFile.QuadPart;
    FILE_ID_INFO id;
    if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return true;
    std::uint64_t index = 0;
    for (int k = 7; k >= 0; --k) index = (index << 8) | id.FileId.Identifier[k];
    info.identity.known = true;
    info.identity.volume_known = false;
    info.identity.index = index;
    return true;
}

}  // namespace

File open_for_reading(const std::string& name)
{
    // A folder opens too, as it does elsewhere; reading it then fails.
    HANDLE handle = ::CreateFileW(path_of(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) set_errno_from_last_error();
    return file_of(handle);
}

File create_for_writing(const std::string& name)
{
    const std::wstring path = path_of(name);
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        // Windows refuses a folder as access denied; say what it is.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return file_of(handle);
}

File open_output(const std::string& name)
{
    const std::wstring path = path_of(name);
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file or a device that may be written but not read (the console's
    // CON opens one way only): its bytes stay unread.
    if (handle == INVALID_HANDLE_VALUE)
        handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return file_of(handle);
}

bool empty_file(File file)
{
    // A read at a position moves the handle's own position: back to the start.
    LARGE_INTEGER start{};
    if (::SetFilePointerEx(handle_of(file), start, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle_of(file)))
        return true;
    set_errno_from_last_error();
    return false;
}

bool close(File file)
{
    if (::CloseHandle(handle_of(file))) return true;
    set_errno_from_last_error();
    return false;
}

bool can_position(File file)
{
    return ::GetFileType(handle_of(file)) == FILE_TYPE_DISK;
}

std::int64_t read_on(File file, unsigned char* buffer, std::size_t size)
{
    const DWORD wanted = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (::ReadFile(handle_of(file), buffer, wanted, &got, nullptr)) return got;
    // A pipe whose writer has gone has ended.
    if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) return 0;
    set_errno_from_last_error();
    return -1;
}

namespace {

// A name of its own in the folder: the process and a count.
std::wstring temporary_name(const std::wstring& folder, const wchar_t* stem)
{
    static volatile LONG count = 0;
    std::wstring name = folder;
    if (!name.empty() && name.back() != L'\\' && name.back() != L'/') name += L'\\';
    return name + stem + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::InterlockedIncrement(&count)) + L".tmp";
}

}  // namespace

std::string environment_value(const char* name)
{
    const std::wstring wide = widen(name);
    const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (length == 0) return "";
    std::wstring value(length, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(wide.c_str(), &value[0], length);
    if (got == 0 || got >= length) return "";
    value.resize(got);
    return narrow(value.c_str());
}

namespace {

// The bytes that the caller may take on the volume that holds folder; -1
// where it does not tell.
std::int64_t bytes_free_in(const wchar_t* folder)
{
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(folder, &available, nullptr, nullptr)) return -1;
    return static_cast<std::int64_t>(available.QuadPart);
}

}  // namespace

std::int64_t temporary_free_space()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return -1;
    return bytes_free_in(folder);
}

File create_temporary()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    const std::wstring in = length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : L".";
    for (int tries = 0; tries < 100; ++tries) {
        HANDLE handle = ::CreateFileW(temporary_name(in, L"gameconv-input-").c_str(), GENERIC_READ | GENERIC_WRITE,
                                      kShareAll, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) continue;
        if (handle == INVALID_HANDLE_VALUE) set_errno_from_last_error();
        return file_of(handle);
    }
    errno = EEXIST;
    return kNoFile;
}

bool is_folder_separator(char c)
{
    return c == '/' || c == '\\';
}

std::size_t name_start(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    // C:name is name on drive C's current folder.
    if (start == 0 && path.size() >= 2 && path[1] == ':') start = 2;
    return start;
}

bool make_folders(const std::string& path)
{
    const std::wstring wide = widen(path);
    // The folders from the top down, past a drive (C:\) or a share
    // (\\server\share\), which no one creates.
    std::size_t from = 0;
    if (wide.size() >= 2 && wide[1] == L':') from = 2;
    if (wide.rfind(L"\\\\", 0) == 0 || wide.rfind(L"//", 0) == 0) {
        from = wide.find_first_of(L"\\/", 2);
        if (from != std::wstring::npos) from = wide.find_first_of(L"\\/", from + 1);
        if (from == std::wstring::npos) from = wide.size();
    }
    for (std::size_t end = wide.find_first_of(L"\\/", from + 1);; end = wide.find_first_of(L"\\/", end + 1)) {
        const std::wstring folder = wide.substr(0, end);
        const std::wstring at = path_of(narrow(folder.c_str()));
        if (folder.size() > from && folder.back() != L'\\' && folder.back() != L'/' &&
            !::CreateDirectoryW(at.c_str(), nullptr)) {
            // There already (a folder, or a file where one should be), or
            // not ours to make.
            const DWORD error = ::GetLastError();
            const DWORD attributes = ::GetFileAttributesW(at.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                errno = ENOTDIR;
                return false;
            }
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                ::SetLastError(error);
                set_errno_from_last_error();
                return false;
            }
        }
        if (end == std::wstring::npos) break;
    }
    const DWORD attributes = ::GetFileAttributesW(path_of(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        set_errno_from_last_error();
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

namespace {

// The temporary names that Ctrl-C, Ctrl-Break or the console's closing
// remove before the program ends, as a signal does elsewhere.
struct NameOnEnding {
    volatile LONG set = 0;
    std::wstring path;
};
NameOnEnding names_on_ending[4];

BOOL WINAPI remove_names_on_ending(DWORD)
{
    for (NameOnEnding& slot : names_on_ending)
        if (slot.set) ::DeleteFileW(slot.path.c_str());
    return FALSE;  // and the program ends as it would
}

void remove_on_ending(const std::string& name)
{
    static bool handled = false;
    if (!handled) handled = ::SetConsoleCtrlHandler(remove_names_on_ending, TRUE) != 0;
    for (NameOnEnding& slot : names_on_ending) {
        if (slot.set) continue;
        slot.path = path_of(name);
        ::InterlockedExchange(&slot.set, 1);
        return;
    }
}

void forget_on_ending(const std::string& name)
{
    const std::wstring path = path_of(name);
    for (NameOnEnding& slot : names_on_ending)
        if (slot.set && slot.path == path) ::InterlockedExchange(&slot.set, 0);
}

}  // namespace

bool create_new_file(const std::string& folder, NewFile& file)
{
    file = NewFile{};
    const std::wstring in = widen(folder.empty() ? "." : folder);
    for (int tries = 0; tries < 100; ++tries) {
        const std::wstring name = temporary_name(in, L".gamemap-");
        HANDLE handle = ::CreateFileW(path_of(narrow(name.c_str())).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) continue;
        if (handle == INVALID_HANDLE_VALUE) {
            set_errno_from_last_error();
            return false;
        }
        file.file = file_of(handle);
        file.temporary = narrow(name.c_str());
        remove_on_ending(file.temporary);
        return true;
    }
    errno = EEXIST;
    return false;
}

bool name_new_file(NewFile& file, const std::string& name)
{
    int error = 0;
    if (!close(file.file)) error = errno;
    // Without MOVEFILE_REPLACE_EXISTING a name that exists is never replaced.
    if (error == 0 && !::MoveFileExW(path_of(file.temporary).c_str(), path_of(name).c_str(), 0)) {
        set_errno_from_last_error();
        error = errno;
    }
    if (error != 0) ::DeleteFileW(path_of(file.temporary).c_str());
    forget_on_ending(file.temporary);
    file = NewFile{};
    errno = error;
    return error == 0;
}

void discard_new_file(NewFile& file)
{
    if (file.file != kNoFile) close(file.file);
    if (!file.temporary.empty()) {
        ::DeleteFileW(path_of(file.temporary).c_str());
        forget_on_ending(file.temporary);
    }
    file = NewFile{};
}

bool name_new_file_over(NewFile& file, const std::string& name)
{
    int error = 0;
    if (!close(file.file)) error = errno;
    if (error == 0 && !::MoveFileExW(path_of(file.temporary).c_str(), path_of(name).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        set_errno_from_last_error();
        error = errno;
    }
    if (error != 0) ::DeleteFileW(path_of(file.temporary).c_str());
    forget_on_ending(file.temporary);
    file = NewFile{};
    errno = error;
    return error == 0;
}

NameKind kind_of(const std::string& name, bool follow_links)
{
    const std::wstring path = path_of(name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !follow_links && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return NameKind::link;
    // A device (NUL, CON) has no attributes of its own: its handle says
    // what it is.
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return NameKind::absent;
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (type != FILE_TYPE_DISK) return NameKind::stream;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return NameKind::folder;
    return NameKind::regular;
}

std::string end_of_links(const std::string& name)
{
    // A link here is replaced as a file is: its target is not written.
    return name;
}

File open_stream_for_writing(const std::string& name)
{
    HANDLE handle = ::CreateFileW(path_of(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) set_errno_from_last_error();
    return file_of(handle);
}

FileAccess access_of(const std::string&)
{
    // A new file takes its folder's permissions, as the old one did.
    return FileAccess{};
}

bool give_access(File, const FileAccess&)
{
    return true;
}

std::int64_t free_space(const std::string& folder)
{
    return bytes_free_in(path_of(folder.empty() ? "." : folder).c_str());
}

void keep_running_past_file_size_limit()
{
    // No limit of the kind ends a program here.
}

std::int64_t read_at(File file, unsigned char* buffer, std::size_t size, std::int64_t offset)
{
    const DWORD wanted = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (::ReadFile(handle_of(file), buffer, wanted, &got, &at)) return got;
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    set_errno_from_last_error();
    return -1;
}

// Text mode as the C runtime has it: each LF goes out as CR LF, every other
// byte as it is.
// Windows reads ahead what is read in order without being told.
void expect_reading_in_order(File) {}

namespace {

// Where the members of a round wait for the others; member 0's answer
// travels with the round, so that every member learns it even when member
// 0 has gone on to the next.
class RoundEnd {
public:
    explicit RoundEnd(int members) : members_(members)
    {
        ::InitializeSRWLock(&lock_);
        ::InitializeConditionVariable(&ended_);
    }

    bool arrive(int member, bool more)
    {
        ::AcquireSRWLockExclusive(&lock_);
        if (member == 0) more_ = more;
        const long round = round_;
        if (++arrived_ == members_) {
            arrived_ = 0;
            decided_ = more_;
            ++round_;
            ::WakeAllConditionVariable(&ended_);
        } else {
            while (round_ == round) ::SleepConditionVariableSRW(&ended_, &lock_, INFINITE, 0);
        }
        const bool decided = decided_;
        ::ReleaseSRWLockExclusive(&lock_);
        return decided;
    }

private:
    SRWLOCK lock_;
    CONDITION_VARIABLE ended_;
    const int members_;
    int arrived_ = 0;
    long round_ = 0;
    bool more_ = false;
    bool decided_ = false;
};

struct Member {
    const std::function<bool(int, int)>* work;
    RoundEnd* end;
    int member;
    int members;
};

void run_member(const Member& m)
{
    while (m.end->arrive(m.member, (*m.work)(m.member, m.members))) {
    }
}

DWORD WINAPI member_thread(LPVOID parameter)
{
    run_member(*static_cast<const Member*>(parameter));
    return 0;
}

}  // namespace

int run_in_rounds(int wanted, const std::function<bool(int member, int members)>& work)
{
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    const int machine = std::max(1, std::min(wanted, static_cast<int>(system.dwNumberOfProcessors)));
    std::vector<Member> each(static_cast<std::size_t>(machine), Member{&work, nullptr, 0, 0});
    // The threads start held, so that they learn how many members there
    // are once every one that could be made is made.
    std::vector<HANDLE> threads;
    for (int m = 1; m < machine; ++m) {
        each[static_cast<std::size_t>(m)].member = m;
        HANDLE thread = ::CreateThread(nullptr, 0, member_thread, &each[static_cast<std::size_t>(m)],
                                       CREATE_SUSPENDED, nullptr);
        if (thread == nullptr) break;
        threads.push_back(thread);
    }
    const int members = static_cast<int>(threads.size()) + 1;
    if (members == 1) {
        while (work(0, 1)) {
        }
        return 1;
    }
    RoundEnd end(members);
    for (int m = 0; m < members; ++m) {
        each[static_cast<std::size_t>(m)].end = &end;
        each[static_cast<std::size_t>(m)].members = members;
    }
    for (HANDLE thread : threads) ::ResumeThread(thread);
    run_member(each[0]);
    for (HANDLE thread : threads) {
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
    }
    return members;
}

bool write_text(File file, const char* data, std::size_t size)
{
    if (is_console(handle_of(file))) return write_console(handle_of(file), data, size);
    constexpr std::size_t kChunk = 32 * 1024;
    std::unique_ptr<char[]> lines(new char[2 * kChunk]);
    while (size > 0) {
        const std::size_t part = size < kChunk ? size : kChunk;
        std::size_t used = 0;
        for (std::size_t k = 0; k < part; ++k) {
            if (data[k] == '\n') lines[used++] = '\r';
            lines[used++] = data[k];
        }
        const char* next = lines.get();
        while (used > 0) {
            DWORD done = 0;
            if (!::WriteFile(handle_of(file), next, static_cast<DWORD>(used), &done, nullptr) || done == 0) {
                set_errno_from_last_error();
                return false;
            }
            next += done;
            used -= done;
        }
        data += part;
        size -= part;
    }
    return true;
}

bool write_bytes(File file, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD part = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!::WriteFile(handle_of(file), data, part, &done, nullptr) || done == 0) {
            set_errno_from_last_error();
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

bool write_bytes_at(File file, const unsigned char* data, std::size_t size, std::int64_t offset)
{
    while (size > 0) {
        const DWORD part = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        DWORD done = 0;
        if (!::WriteFile(handle_of(file), data, part, &done, &at) || done == 0) {
            set_errno_from_last_error();
            return false;
        }
        data += done;
        size -= done;
        offset += done;
    }
    return true;
}

bool describe(File file, FileInfo& info)
{
    return describe_handle(handle_of(file), info);
}

bool describe(const std::string& name, FileInfo& info)
{
    // Asking for attributes alone opens any file without waiting on it.
    HANDLE handle = ::CreateFileW(path_of(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return false;
    }
    const bool described = describe_handle(handle, info);
    ::CloseHandle(handle);
    return described;
}

std::string name_of(File file)
{
    const HANDLE handle = handle_of(file);
    const DWORD length = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return "";
    std::wstring path(length, L'\0');
    const DWORD written = ::GetFinalPathNameByHandleW(handle, path.data(), length, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= length) return "";
    path.resize(written);
    return narrow(path.c_str());
}

File standard_output()
{
    return file_of(::GetStdHandle(STD_OUTPUT_HANDLE));
}

File standard_error()
{
    return file_of(::GetStdHandle(STD_ERROR_HANDLE));
}

bool is_terminal(File file)
{
    return is_console(handle_of(file));
}

namespace {

// A word with * or ? in it is a pattern for the program to expand, as no
// Windows shell expands one; an option (-?, --output=*.txt) is none, nor
// is the ? of the \\?\ and \\.\ prefixes.
bool is_pattern(const std::wstring& word)
{
    if (word.empty() || word[0] == L'-') return false;
    const bool prefixed = word.rfind(L"\\\\?\\", 0) == 0 || word.rfind(L"\\\\.\\", 0) == 0;
    return word.find_first_of(L"*?", prefixed ? 4 : 0) != std::wstring::npos;
}

// The names that the pattern matches in its folder, each behind the folder
// as the pattern wrote it, in the order of their letters whatever their
// case; none when nothing matches (or the folder itself holds a pattern,
// which Windows does not expand).
std::vector<std::wstring> matches_of(const std::wstring& pattern)
{
    const std::size_t end_of_folder = pattern.find_last_of(L"\\/:");
    const std::wstring folder = end_of_folder == std::wstring::npos ? L"" : pattern.substr(0, end_of_folder + 1);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(folder + name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        const int order = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                 static_cast<int>(b.size()), TRUE);
        return order == CSTR_LESS_THAN || (order == CSTR_EQUAL && a < b);
    });
    return names;
}

}  // namespace

// The command line as Windows keeps it, in UTF-16, rather than the C
// runtime's argv in the ANSI code page, which loses every letter outside it.
// Each argument after the program's name that is a pattern stands for the
// names it matches, as Windows programs expand theirs (a pattern that
// matches nothing stays as it is), and /?, the Windows way of asking a
// program for its usage text, is -h to both programs.
Arguments::Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide) {
        for (int k = 0; k < count; ++k) {
            const std::wstring word = wide[k];
            if (k > 0 && word == L"/?") {
                words_.push_back("-h");
                continue;
            }
            std::vector<std::wstring> names;
            if (k > 0 && is_pattern(word)) names = matches_of(word);
            if (names.empty()) {
                words_.push_back(narrow(word.c_str()));
                continue;
            }
            for (const std::wstring& name : names) words_.push_back(narrow(name.c_str()));
        }
        ::LocalFree(wide);
    } else {
        words_.assign(argv, argv + argc);
    }
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

}  // namespace os
