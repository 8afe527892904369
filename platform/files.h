// Files and folders on POSIX, in the terms the program uses.
//
// The game's data and the engine name files the classic way: "\" separators and names that match whatever
// their case on disk. Inside an install or data folder those names are resolved here, one component at a
// time, case-insensitively (ASCII), so that "Maps\Ashfall.KXM" finds "maps/ashfall.kxm" on a case-sensitive
// file system. Nothing outside platform/ touches the file system directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Native separator of this platform.
inline constexpr char kPathSeparator = '/';

struct DirEntry {
    std::string name;
    bool        is_directory = false;
    bool        is_regular   = false;  // a regular file (not a folder, pipe, device or link to nothing)
    bool        is_link      = false;  // the name is a symbolic link (the kinds above are its target's)
    uint64_t    size         = 0;
    int64_t     write_time   = 0;  // the last write in nanoseconds since 1970; 0 when it does not read
};

// Turns a classic name ("a\b\c.txt") into the native form ("a/b/c.txt"); "/" stays as it is.
std::string classic_to_native(std::string_view classic_name);

// Joins a folder and a name with exactly one separator between them. An empty folder yields the name.
std::string join_path(std::string_view folder, std::string_view name);

// Resolves a relative classic name inside a folder, matching each component case-insensitively.
// Returns the existing path, or nothing when a component is missing. An exact match is preferred.
// A name with ".." components or an absolute part is refused (returns nothing): callers resolve names
// that may come from outside, and the result must stay inside the folder.
std::optional<std::string> find_in_folder(std::string_view folder, std::string_view classic_name);

// True when the relative name stays inside its folder: not absolute, no drive letter, no ".." component.
bool is_contained_name(std::string_view classic_name);

bool                    file_exists(const std::string& path);       // a regular file
bool                    directory_exists(const std::string& path);  // a folder
std::optional<uint64_t> file_size(const std::string& path);
// The last-write time of a file or folder in nanoseconds since the epoch, so that two changes within one
// second differ; nothing when its attributes do not read.
std::optional<uint64_t> file_write_time(const std::string& path);

// Creates a folder and its parents. Returns false with a plain error text when that fails.
bool create_directories(const std::string& path, std::string* error = nullptr);

// Lists a folder (without "." and ".."), sorted by name so that callers see a stable order.
std::vector<DirEntry> list_directory(const std::string& path);
// The same listing with each entry's name and kind only (size and write time left 0): a folder's own record
// gives most kinds without asking each entry, so a walk of many files that needs no more costs far less.
std::vector<DirEntry> list_directory_kinds(const std::string& path);

// Reads a whole file. Refuses files larger than max_size (a cap for untrusted inputs).
bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string* error = nullptr,
               uint64_t max_size = UINT64_MAX);

// Writes a file through "<path>.new", flushed and renamed over the old file, so that a crash leaves either
// the old or the new contents, never a half-written file.
bool write_file_atomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
bool write_file_atomic(const std::string& path, std::string_view text, std::string* error = nullptr);
// As write_file_atomic, for a file only its owner may read or write (mode 0600): one that holds a secret.
bool write_private_file_atomic(const std::string& path, std::string_view text, std::string* error = nullptr);

bool remove_file(const std::string& path);
bool rename_file(const std::string& from, const std::string& to, std::string* error = nullptr);
// Moves a file to a name that nothing holds yet, the test and the move one step, so that no other file is
// ever replaced: false with both names as they were when the new one is taken. Where the file system cannot
// move that way, a hard link under the new name and then the old name's removal do the same.
bool rename_file_no_replace(const std::string& from, const std::string& to, std::string* error = nullptr);
// Whether anything stands at the path: a file, a folder, even a link to nothing.
bool path_exists(const std::string& path);
// Whether two paths name one file (the same device and inode); false when either does not exist.
bool same_file(const std::string& a, const std::string& b);

// The folder part of a path with its trailing separator ("a/b/c.txt" -> "a/b/"), or "" for a bare name.
std::string parent_folder(std::string_view path);

// Ensures exactly one trailing separator.
std::string with_trailing_separator(std::string_view folder);

// --- paths made whole, folders removed, files read in chunks
// --------------------------------------------------

// The absolute form of a path, relative to the current folder, with "." and ".." resolved by text alone
// (links are not followed and the path need not exist). A trailing separator stays. Empty in, empty out.
std::string full_path(std::string_view path);

// Whether a folder lies on a network file system (NFS, SMB): the music is not streamed from one.
bool on_network_drive(const std::string& folder);

// Removes an empty folder; false when it is not empty or cannot be removed.
bool remove_directory(const std::string& path);

// The current folder with a trailing separator ("" when unknown).
std::string current_folder();

// The system's temporary folder ($TMPDIR, else /tmp), with a trailing separator.
std::string temp_folder();

// Copies a file's bytes into a new file written through write_file_atomic.
bool copy_file(const std::string& from, const std::string& to, std::string* error = nullptr);

// A file open for reading in chunks, so that large files are never held whole.
class InputFile {
public:
    InputFile() = default;
    explicit InputFile(const std::string& path) { open(path); }
    ~InputFile() { close(); }
    InputFile(const InputFile&)            = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::string& path);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // Reads up to size bytes; returns the count read (0 at the end), or -1 on a read error.
    long long read(void* buffer, size_t size);

private:
    int fd_ = -1;
};

}  // namespace plat
