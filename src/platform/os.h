#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The one seam to the operating system: opening, reading at a position,
// describing and writing files, and the program's arguments. The build
// links os_posix.cpp or os_windows.cpp; nothing above this header knows
// which. A call that fails leaves the reason in errno, so that
// std::strerror names it in the C library's words on every system.
namespace os {

// A file the system has opened: a descriptor or a handle.
using File = std::intptr_t;
constexpr File kNoFile = -1;

// Which file it is, whatever name reached it (another letter case, a path
// through "..", a link): device and inode, or volume serial and file index.
// A handle whose volume the system cannot tell has the index alone, which
// then matches that index on any volume: a refusal too many rather than a
// file written over.
struct FileIdentity {
    bool known = false;
    bool volume_known = true;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

inline bool same_file(const FileIdentity& a, const FileIdentity& b)
{
    const bool same_volume = a.volume == b.volume || !a.volume_known || !b.volume_known;
    return a.known && b.known && same_volume && a.index == b.index;
}

struct FileInfo {
    bool regular = false;   // bytes with a size: no folder, pipe or device
    std::int64_t size = 0;  // of a regular file
    FileIdentity identity;
};

// Opens the file named (UTF-8) for reading its bytes as stored. Never waits
// for a writer, as opening a pipe would.
File open_for_reading(const std::string& name);
// Creates the file named, or empties it, for writing.
File create_for_writing(const std::string& name);
// Creates the file named for writing its bytes as they are, only when no
// file of that name exists (errno EEXIST then): never over another file.
File create_new_for_writing(const std::string& name);
// The same, for reading back what was written as well.
File create_new_for_updating(const std::string& name);
bool close(File file);

// Whether the file can be read at any position, as a file on a disk can
// (a folder and a device that seeks too); a pipe, a socket or a terminal
// cannot: its bytes come once, in order.
bool can_position(File file);
// Reads up to size bytes from where a file that cannot be positioned
// stands, waiting for them (also where it was opened without waiting): the
// count read, 0 at its end, -1 when the read failed.
std::int64_t read_on(File file, unsigned char* buffer, std::size_t size);
// A temporary file for reading and writing bytes, which no name reaches and
// which goes however the program ends: made nameless (or its name removed
// at once) in TMPDIR, else /tmp, on POSIX; in the folder of temporary files,
// deleted when closed, on Windows.
File create_temporary();
// The bytes free where create_temporary makes its files; -1 where the
// system does not tell.
std::int64_t temporary_free_space();

// Creates the folder named and every folder above it that is missing; true
// when it is a folder, made now or there already.
bool make_folders(const std::string& path);
// Whether c separates folders in a name: '/', and on Windows '\\' too (on
// POSIX a backslash is a letter of a name like any other).
bool is_folder_separator(char c);
// Where the last part of a path (the file's own name) starts: after its
// last folder separator, and on Windows after a drive's colon.
std::size_t name_start(const std::string& path);

// A file written before it has its name, so that the name never stands
// for a file half written: nameless where the system can make such a file,
// else under a temporary name of its own in the same folder.
struct NewFile {
    File file = kNoFile;
    std::string temporary;  // its name meanwhile; empty when it has none
};
// Creates one in the folder, for writing bytes.
bool create_new_file(const std::string& folder, NewFile& file);
// Closes the file and gives it the name, only when no file of that name
// exists (errno EEXIST then); on any failure the file goes.
bool name_new_file(NewFile& file, const std::string& name);
// Closes the file and removes it.
void discard_new_file(NewFile& file);

// Reads up to size bytes from offset on: the count read, 0 at or beyond the
// end of the file, -1 when the read failed.
std::int64_t read_at(File file, unsigned char* buffer, std::size_t size, std::int64_t offset);
// Writes all of data as text: where the system's text mode ends lines with
// CR LF, every LF goes out as CR LF; a console that shows letters rather
// than bytes is handed the letters of the UTF-8. False when any of it
// failed.
bool write_text(File file, const char* data, std::size_t size);
// Writes all of data byte for byte, with no text mode. False when any of it
// failed.
bool write_bytes(File file, const unsigned char* data, std::size_t size);
// Writes all of data byte for byte at offset, wherever the file stands (a
// file shorter than offset grows, with zero bytes between). False when any
// of it failed.
bool write_bytes_at(File file, const unsigned char* data, std::size_t size, std::int64_t offset);
// Puts the file named from in the place of the one named to, replacing it
// where there is one, in one step: a reader of to finds the old file or the
// new, never part of one. Both names lie in one folder.
bool rename_over(const std::string& from, const std::string& to);
// Removes the file named.
bool remove_file(const std::string& name);
// Cuts the file, or lets it grow with zero bytes, to size bytes.
bool set_size(File file, std::int64_t size);

// Tells the system that the file will be read front to back, so that it
// reads ahead. Only a hint: nothing changes where the system takes none.
void expect_reading_in_order(File file);

// Work shared by threads in rounds: work(member) runs on every member at
// once, member 0 on the calling thread, and a round begins on all of them
// only once the round before has ended on all. The rounds end with the one
// in which member 0 returns false. There are at most the members wanted:
// fewer where the machine runs fewer threads side by side, one alone where
// the program runs on one thread (as the page does), and then work(0) is
// all that runs. Returns how many members there were.
int run_in_rounds(int wanted, const std::function<bool(int member, int members)>& work);

bool describe(File file, FileInfo& info);
bool describe(const std::string& name, FileInfo& info);
// A name by which an open file can be opened again to read what it holds
// (standard output sent to a file with >>, which is open for writing
// alone); empty where the system gives none.
std::string name_of(File file);

File standard_output();
File standard_error();
// Whether the file is a terminal (a console), where a line may be redrawn.
bool is_terminal(File file);

// The program's arguments in UTF-8, argv[0] first, with a vector of
// pointers for the parsers. Where a shell expands patterns (POSIX), as the
// system delivers them; on Windows, where none does, each argument with *
// or ? that is no option (begins with no -) is the names it matches, as
// Windows programs have it, and /? is -h.
class Arguments {
public:
    Arguments(int argc, char** argv);
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    int count() const { return static_cast<int>(words_.size()); }
    char** vector() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

}  // namespace os
