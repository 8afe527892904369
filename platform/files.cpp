/*
 * Resolves names inside a folder, lists and reads what is there, and writes files so that the
 * target changes by a single rename. Name resolution splits a name into components, refuses one
 * that leaves the folder, then walks the disk component by component. A write fills a temporary
 * beside the target, flushes it and hands it to replace_with_temporary, which renames it and syncs
 * the folder. Names from stream_temporary_name carry the writer's process id, by which
 * remove_stale_temporaries tells leftovers from files still being written.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/write_through.h"

namespace plat {

namespace {

#if defined(VANTRELL_FUZZ_NO_SYNC)
constexpr bool kSyncWrites = false;  // the fuzz build's switch, never the program's
#else
constexpr bool kSyncWrites = true;
#endif

// Reads errno, so it must be called before a close or unlink that could change the value.
std::string errno_text(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The views point into name, whose text must outlive them. Empty components vanish: "a\b//c/"
// gives "a", "b" and "c". The loop runs one step past the last character so that the final
// component is cut too.
std::vector<std::string_view> split_components(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t                        start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (i > start) {
                parts.push_back(name.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

std::string classic_to_native(std::string_view classic_name) {
    std::string out(classic_name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string join_path(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    std::string out(folder);
    // Leading separators are dropped, so "a/" and "/b" give "a/b" and an absolute name still lands
    // under the folder. With an empty folder the name has already been returned unchanged, its
    // leading separators included.
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
        name.remove_prefix(1);
    }
    if (out.back() != '/') {
        out.push_back('/');
    }
    out.append(name);
    return out;
}

bool is_contained_name(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    if (name.front() == '/' || name.front() == '\\') {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return false;  // a drive letter
    }
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    for (std::string_view part : split_components(name)) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

std::optional<std::string> find_in_folder(std::string_view folder, std::string_view classic_name) {
    if (!is_contained_name(classic_name)) {
        return std::nullopt;
    }
    std::string current = folder.empty() ? std::string(".") : std::string(folder);
    // current grows by one component a round. Take "Maps\Ashfall.KXM" in "data", where the disk
    // has "data/maps/ashfall.kxm": the stat of "data/Maps" fails, the scan of "data" finds "maps",
    // and the next round looks for "Ashfall.KXM" in "data/maps" the same way.
    for (std::string_view part : split_components(classic_name)) {
        if (part == ".") {
            continue;
        }
        std::string exact = join_path(current, part);
        struct stat st {};
        // The exact spelling wins over names that differ in case, and a hit saves reading the
        // folder.
        if (::stat(exact.c_str(), &st) == 0) {
            current = std::move(exact);
            continue;
        }
        DIR* dir = ::opendir(current.c_str());
        // A plain file in the middle of the name ends here, since opendir takes only folders.
        if (dir == nullptr) {
            return std::nullopt;
        }
        std::optional<std::string> match;
        while (dirent* entry = ::readdir(dir)) {
            if (ascii_iequal(entry->d_name, part)) {
                // Several names can differ only in case; take the smallest so the choice never depends on
                // the order the directory happens to list them in.
                if (!match || std::strcmp(entry->d_name, match->c_str()) < 0) {
                    match = entry->d_name;
                }
            }
        }
        ::closedir(dir);
        if (!match) {
            return std::nullopt;
        }
        current = join_path(current, *match);
    }
    return current;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directory_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> file_size(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(st.st_size);
}

std::optional<uint64_t> file_write_time(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ULL +
           static_cast<uint64_t>(st.st_mtim.tv_nsec);
}

bool create_directories(const std::string& path, std::string* error) {
    if (path.empty()) {
        return true;
    }
    std::string partial;
    partial.reserve(path.size());
    // For "a/b/c" this tests "a", "a/b" and "a/b/c", each once the separator after it or the end
    // is reached, so a parent exists before its child is made. Folders made before a failure stay.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && partial != "/" && !directory_exists(partial)) {
                // EEXIST with no folder there means a file stands in the way: the folder is not made.
                if (::mkdir(partial.c_str(), 0755) != 0 && (errno != EEXIST || !directory_exists(partial))) {
                    // The text for EEXIST would say that the path exists, which misleads when a
                    // file holds the name; ENOTDIR says that it is not a folder.
                    if (errno == EEXIST) {
                        errno = ENOTDIR;
                    }
                    if (error) {
                        *error = errno_text("cannot create folder", partial);
                    }
                    return false;
                }
            }
        }
        if (i < path.size()) {
            partial.push_back(path[i]);
        }
    }
    return true;
}

namespace {

// One listing for both forms: with `attributes` every entry is asked for its size and time; without, only an
// entry whose kind the folder's own record leaves open (a link, or a file system that does not say) is.
// Asked relative to the open folder, so no entry's lookup walks the folder's whole path again.
std::vector<DirEntry> list_entries(const std::string& path, bool attributes) {
    std::vector<DirEntry> entries;
    DIR*                  dir = ::opendir(path.c_str());
    // A folder that does not open gives the same empty list as a folder with nothing in it.
    if (dir == nullptr) {
        return entries;
    }
    // This descriptor belongs to dir: closedir ends it, so it must not be closed on its own or
    // used after that.
    const int fd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        DirEntry e;
        e.name = entry->d_name;
        if (!attributes && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
            e.is_directory = entry->d_type == DT_DIR;
            e.is_regular   = entry->d_type == DT_REG;
            entries.push_back(std::move(e));
            continue;
        }
        e.is_link = entry->d_type == DT_LNK;
        // The folder's record did not give the kind, so the entry itself is asked without
        // following it. The lookup below follows links and could not tell that the name is one.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat own {};
            e.is_link = ::fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        }
        // A link is followed, as a path's lookup would.
        struct stat st {};
        // An entry that fails here, such as a link to nothing or a file deleted since it was
        // listed, is still returned, with both kinds false and its size and time 0.
        if (::fstatat(fd, entry->d_name, &st, 0) == 0) {
            e.is_directory = S_ISDIR(st.st_mode);
            e.is_regular   = S_ISREG(st.st_mode);
            if (attributes) {
                e.size       = e.is_regular ? static_cast<uint64_t>(st.st_size) : 0;
                e.write_time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            }
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace

std::vector<DirEntry> list_directory(const std::string& path) {
    return list_entries(path, true);
}

std::vector<DirEntry> list_directory_kinds(const std::string& path) {
    return list_entries(path, false);
}

bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string* error, uint64_t max_size) {
    // Cleared before anything can fail, so old bytes do not remain in out after a false.
    out.clear();
    // Opened without blocking, so that a named pipe in the file's place is refused below instead of holding
    // the caller until a writer comes; a regular file reads the same either way.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error) {
            *error = errno_text("cannot open", path);
        }
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) {
            *error = "not a regular file: " + path;
        }
        ::close(fd);
        return false;
    }
    // Checked before the resize, so a file over the limit costs no memory. A size equal to
    // max_size passes.
    if (static_cast<uint64_t>(st.st_size) > max_size) {
        if (error) {
            *error = "file too large: " + path;
        }
        ::close(fd);
        return false;
    }
    // The size was taken once, above; bytes appended to the file after that are not read.
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank while it was read is read as far as it goes.
    out.resize(done);
    return true;
}

namespace {

bool write_atomic_with_mode(const std::string& path, const void* data, size_t size, std::string* error,
                            mode_t mode) {
    // The temporary stands in the target's own folder because rename cannot cross file systems.
    // Until the rename the old target is untouched.
    const std::string temp = path + ".new";
    int               fd   = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error) {
            *error = errno_text("cannot create", temp);
        }
        return false;
    }
    // A temporary left by a killed write keeps its old mode through O_TRUNC: a private file's mode is set
    // again, so that it is never readable by others, not even for a moment under its temporary name. An
    // ordinary file keeps the mode the user's umask gives it.
    if (mode == 0600 && ::fchmod(fd, mode) != 0) {
        if (error) {
            *error = errno_text("cannot set the mode of", temp);
        }
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t      done  = 0;
    // write may take fewer bytes than it was given, so each round goes on from done. With size 0
    // the loop is skipped and the result is an empty file.
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (error) {
                *error = errno_text("cannot write", temp);
            }
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (!sync_file_data(fd) || ::close(fd) != 0) {
        if (error) {
            *error = errno_text("cannot flush", temp);
        }
        ::unlink(temp.c_str());
        return false;
    }
    return replace_with_temporary(temp, path, error);
}

}  // namespace

bool write_file_atomic(const std::string& path, const void* data, size_t size, std::string* error) {
    return write_atomic_with_mode(path, data, size, error, 0644);
}

bool write_private_file_atomic(const std::string& path, std::string_view text, std::string* error) {
    return write_atomic_with_mode(path, text.data(), text.size(), error, 0600);
}

// Call this after the last write and before replace_with_temporary. Otherwise a power loss after
// the rename could leave the target's name on contents that had not reached the disk. With
// kSyncWrites false it reports success without flushing.
bool sync_file_data(int fd) {
    return !kSyncWrites || ::fsync(fd) == 0;
}

bool replace_with_temporary(const std::string& temporary, const std::string& target, std::string* error) {
    // The temporary is used up either way: it becomes the target, or it is removed when the rename
    // fails, so the caller has nothing to clean up.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        if (error) {
            *error = errno_text("cannot replace", target);
        }
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk before the caller counts the file as written.
    if (!kSyncWrites) {
        return true;
    }
    // A bare file name has no folder part; the entry then lives in the current folder, which is
    // synced instead.
    const std::string folder = parent_folder(target);
    const int dir_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

// The process id keeps two processes apart, and the atomic counter keeps threads and repeated
// calls apart. In process 4711 the first name for "song.ogg" is "song.ogg.new4711-1".
// remove_stale_temporaries parses this form, so the two must change together.
std::string stream_temporary_name(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".new" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter);
}

int remove_stale_temporaries(const std::string& folder) {
    int removed = 0;
    for (const DirEntry& entry : list_directory(folder.empty() ? "." : folder)) {
        if (entry.is_directory) {
            continue;
        }
        // "<target>.new<pid>-<n>": the writer's process id between ".new" and the last '-'.
        const size_t at   = entry.name.rfind(".new");
        const size_t dash = entry.name.rfind('-');
        // In "a.ogg.new4711-1" at is 5 and dash is 13, so the id is the 4 characters from 9 and
        // the serial starts at 14. The tests refuse an empty target name, an empty id and an empty
        // serial. A plain "a.ogg.new" from write_file_atomic has no dash and is left alone.
        if (at == std::string::npos || at == 0 || dash == std::string::npos || dash < at + 5 ||
            dash + 1 == entry.name.size()) {
            continue;
        }
        const std::string_view pid_text(entry.name.data() + at + 4, dash - at - 4);
        const std::string_view serial(entry.name.data() + dash + 1, entry.name.size() - dash - 1);
        const auto             all_digits = [](std::string_view t) {
            // INT32_MAX has ten digits, so a longer text is refused before it is converted.
            return !t.empty() && t.size() <= 10 &&
                   std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (!all_digits(pid_text) || !all_digits(serial)) {
            continue;
        }
        const long pid = std::strtol(std::string(pid_text).c_str(), nullptr, 10);
        // kill takes 0 as the caller's own process group, not as a process, so 0 must not reach
        // the question below.
        if (pid <= 0 || pid > INT32_MAX) {
            continue;
        }
        // Signal 0 only asks whether the process exists; EPERM is a running process of another user.
        if (pid == static_cast<long>(::getpid()) || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH) {
            continue;
        }
        if (::unlink(join_path(folder, entry.name).c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

bool write_file_atomic(const std::string& path, std::string_view text, std::string* error) {
    return write_file_atomic(path, text.data(), text.size(), error);
}

bool remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool rename_file(const std::string& from, const std::string& to, std::string* error) {
    // An existing file under the new name is replaced, unlike in rename_file_no_replace.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        if (error) {
            *error = errno_text("cannot rename", from);
        }
        return false;
    }
    return true;
}

bool rename_file_no_replace(const std::string& from, const std::string& to, std::string* error) {
    // The kernel tests and moves in one step. A separate check for the name would leave a gap in
    // which another process could take it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Other errors, such as EEXIST for a taken name, go straight to the report below.
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system has no such move: a link fails the same way when the new name is taken.
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) {
                return true;
            }
            // The old name could not be removed, so the new link is taken back and the file keeps
            // its old name alone. errno is saved because this unlink may overwrite the cause that
            // is reported below.
            const int why = errno;
            ::unlink(to.c_str());
            errno = why;
        }
    }
    if (error) {
        *error = errno_text("cannot rename", from);
    }
    return false;
}

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Inode numbers are unique only within one device, so both are compared. stat follows links,
    // so a link and its target count as one file.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string parent_folder(std::string_view path) {
    // The last separator of either kind decides: "/file" gives "/", and "a/b/" gives itself back,
    // not "a/".
    size_t pos = path.find_last_of("/\\");
    if (pos == std::string_view::npos) {
        return std::string();
    }
    return std::string(path.substr(0, pos + 1));
}

std::string with_trailing_separator(std::string_view folder) {
    if (folder.empty()) {
        return std::string();
    }
    std::string out(folder);
    // The size test keeps the root: "a//" becomes "a/", while "/" stays "/".
    while (out.size() > 1 && (out.back() == '/' || out.back() == '\\')) {
        out.pop_back();
    }
    if (out.empty() || out.back() != '/') {
        out.push_back('/');
    }
    return out;
}

// --- paths made whole, folders removed, files read in chunks
// --------------------------------------------------

std::string full_path(std::string_view path) {
    if (path.empty()) {
        return std::string();
    }
    std::string text = classic_to_native(path);
    // current_folder ends in a separator, so plain joining is enough: "x" in "/home/u" becomes
    // "/home/u/x".
    if (text[0] != '/') {
        std::string here = current_folder();
        if (here.empty()) {
            return std::string();
        }
        text = here + text;
    }
    // Noted before the split, which drops the empty part after a final separator.
    bool                     trailing = text.back() == '/';
    std::vector<std::string> parts;
    size_t                   start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            std::string part = text.substr(start, i - start);
            start            = i + 1;
            if (part.empty() || part == ".") {
                continue;
            }
            // ".." takes back the part before it and does nothing at the root: "/a/./b/../c/"
            // gives "/a/c/", and "/../a" gives "/a".
            if (part == "..") {
                if (!parts.empty()) {
                    parts.pop_back();
                }
                continue;
            }
            parts.push_back(std::move(part));
        }
    }
    std::string out = "/";
    for (size_t i = 0; i < parts.size(); ++i) {
        out += parts[i];
        if (i + 1 < parts.size() || trailing) {
            out.push_back('/');
        }
    }
    return out;
}

bool remove_directory(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

std::string current_folder() {
    std::vector<char> buffer(4096);
    // This fails when the path does not fit the buffer or the folder has been removed. full_path
    // then gives an empty text for a relative path.
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return std::string();
    }
    return with_trailing_separator(buffer.data());
}

std::string temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, since its meaning would change with the current folder.
    if (tmp != nullptr && tmp[0] == '/') {
        return with_trailing_separator(tmp);
    }
    return "/tmp/";
}

bool copy_file(const std::string& from, const std::string& to, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!read_file(from, bytes, error)) {
        return false;
    }
    // The whole source is in memory at this point. The target gets the mode of a newly written
    // file, not the source's.
    return write_file_atomic(to, bytes.data(), bytes.size(), error);
}

bool InputFile::open(const std::string& path) {
    // A file that was open before is closed first, so the object holds one descriptor at most, and
    // none after a failed open.
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    return true;
}

void InputFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

long long InputFile::read(void* buffer, size_t size) {
    if (fd_ < 0) {
        return -1;
    }
    // Only an interrupted call is repeated; a short read is returned as it is, without filling the
    // buffer. A size of 0 also returns 0, which looks like the end of the file.
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

bool on_network_drive(const std::string& folder) {
    struct statfs info {};
    // A folder that cannot be asked, for instance a missing one, counts as local.
    if (statfs(folder.empty() ? "." : folder.c_str(), &info) != 0) {
        return false;
    }
    switch (static_cast<uint64_t>(info.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
            return true;
        default:
            return false;
    }
}

}  // namespace plat
