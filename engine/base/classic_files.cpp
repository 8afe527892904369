/*
 * Opens, closes, deletes and finds files named by classic paths, which are turned into native ones
 * first. A stream opened for writing goes to a temporary file, and pending_writes remembers which
 * target it stands for. That stream must end in pfclose, which puts the temporary in the target's
 * place, or in pfabandon, which deletes it and leaves the target alone. pending_lock guards both
 * the pending list and the set of swept folders.
 */
#include "base/classic_files.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "platform/files.h"
#include "platform/write_through.h"
#include "port/base/port_launch_record.h"
#include "port/data/port_kovelfile.h"

namespace {

// The streams being written, each with its target and temporary name.
struct PendingWrite {
    // The key by which pfclose and pfabandon find the entry; a stream opened for reading has none.
    FILE*       file;
    std::string target;
    std::string temporary;
};
std::mutex                pending_lock;
std::vector<PendingWrite> pending_writes;

// The folders this process has written into; the first write into each removes the temporaries a killed
// earlier run left there.
std::set<std::string> swept_folders;

std::string temporary_name_of(const std::string& target) {
    const std::string folder = plat::parent_folder(target);
    {
        std::lock_guard<std::mutex> hold(pending_lock);
        // The insert fails for a folder already in the set, so only the first write into it goes
        // on to the sweep.
        if (!swept_folders.insert(folder).second) {
            return plat::stream_temporary_name(target);
        }
    }
    plat::remove_stale_temporaries(folder);
    return plat::stream_temporary_name(target);
}

}  // namespace

FILE* pfopen(const char* path, int mode) {
    const char* how = nullptr;
    switch (mode) {
        case kPfopenRead:
            how = "rb";
            break;
        case kPfopenWrite:
        case kPfopenWriteToo:
            how = "wb";
            break;
        case kPfopenReadWrite:
            how = "wb+";
            break;
        default:
            fatal_errorf("bad pfopen mode (is %d)", mode);
    }
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    const std::string target = plat::classic_to_native(path);
    std::string       opened = target;
    // Read-write mode also works on a fresh temporary: its stream starts empty and does not show
    // the target's present contents.
    if (mode != kPfopenRead) {
        opened = temporary_name_of(target);
    }
    FILE* file = std::fopen(opened.c_str(), how);
    if (file == nullptr) {
        return nullptr;
    }
    // The buffer has to be set before any other operation on the stream.
    std::setvbuf(file, nullptr, _IOFBF, kPfopenBufferBytes);
    if (mode != kPfopenRead) {
        std::lock_guard<std::mutex> hold(pending_lock);
        pending_writes.push_back({file, target, opened});
    }
    return file;
}

// For a written file, true means that flush, sync, close and replacement all succeeded; for a read
// one, only the close counts. The stream is gone either way.
bool pfclose(FILE* file) {
    if (file == nullptr) {
        return false;
    }
    PendingWrite pending{nullptr, {}, {}};
    {
        // The entry is taken out before fclose, since the C library may hand the same FILE pointer
        // to the next open, which would then match a stale entry.
        std::lock_guard<std::mutex> hold(pending_lock);
        for (auto it = pending_writes.begin(); it != pending_writes.end(); ++it) {
            if (it->file == file) {
                pending = *it;
                pending_writes.erase(it);
                break;
            }
        }
    }
    // ferror also catches a write that failed earlier, even when this last flush succeeds.
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // A written file reaches the disk before it takes its target's place.
    flushed           = flushed && (pending.file == nullptr || plat::sync_file_data(fileno(file)));
    const bool closed = std::fclose(file) == 0;
    if (pending.file == nullptr) {
        return closed;
    }
    // The target still has its previous contents here, so a failed write costs only the temporary.
    if (!flushed || !closed) {
        plat::remove_file(pending.temporary);
        return false;
    }
    return plat::replace_with_temporary(pending.temporary, pending.target);
}

void pfabandon(FILE* file) {
    if (file == nullptr) {
        return;
    }
    std::string temporary;
    {
        std::lock_guard<std::mutex> hold(pending_lock);
        for (auto it = pending_writes.begin(); it != pending_writes.end(); ++it) {
            if (it->file == file) {
                temporary = it->temporary;
                pending_writes.erase(it);
                break;
            }
        }
    }
    std::fclose(file);
    if (!temporary.empty()) {
        plat::remove_file(temporary);
    }
}

int pfgetc(FILE* file) {
    return file ? std::fgetc(file) : EOF;
}

int pfseek(FILE* file, long offset, int origin) {
    return file ? std::fseek(file, offset, origin) : -1;
}

// Reads count bytes as one item, so a short read fails: asking for 10 bytes with 6 left gives 0
// items and false. A count of 0 succeeds even with a null buffer, but not with a null file.
bool fread_all(void* buffer, size_t count, FILE* file) {
    if (file == nullptr || (buffer == nullptr && count > 0)) {
        return false;
    }
    return count == 0 || std::fread(buffer, count, 1, file) == 1;
}

// True means the stream took the bytes; buffered data can still fail to reach the disk, which
// pfclose reports.
bool fwrite_all(const void* buffer, size_t count, FILE* file) {
    if (file == nullptr || (buffer == nullptr && count > 0)) {
        return false;
    }
    return count == 0 || std::fwrite(buffer, count, 1, file) == 1;
}

bool delete_file_forced(const char* path, bool clear_read_only) {
    if (path == nullptr) {
        return false;
    }
    const std::string native = plat::classic_to_native(path);
    if (clear_read_only) {
        std::error_code ignored;
        std::filesystem::permissions(native, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    }
    return plat::remove_file(native);
}

// Makes each missing folder from the top down: "a/b" stops at 1 for "a" and at 3 for "a/b".
// Folders made before a failure stay.
bool create_folder_path(const char* path) {
    if (path == nullptr) {
        return false;
    }
    const std::string native = plat::classic_to_native(path);
    const size_t      length = native.size();
    for (size_t i = 0; i <= length; ++i) {
        const bool at_separator = i < length && native[i] == '/';
        const bool at_end       = i == length && length > 0 && native[length - 1] != '/';
        if (!at_separator && !at_end) {
            continue;
        }
        if (i == 0) {
            continue;  // the root of an absolute path
        }
        if (i >= kMaxClassicPath) {
            return false;
        }
        const std::string part = native.substr(0, i);
        if (plat::directory_exists(part)) {
            continue;
        }
        if (plat::file_exists(part)) {
            return false;
        }
        std::error_code made;
        std::filesystem::create_directory(part, made);
        // Tests for the folder itself, so one that another process made in the meantime counts as
        // success.
        if (!plat::directory_exists(part)) {
            return false;
        }
    }
    return true;
}

bool may_replace_file(const char* path) {
    const std::string native = plat::classic_to_native(path != nullptr ? path : "");
    if (!plat::file_exists(native)) {
        return true;
    }
    std::error_code                    error;
    const std::filesystem::file_status status = std::filesystem::status(native, error);
    return !error &&
           (status.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

bool resolve_map_path(const char* name, char* out, size_t room) {
    if (name == nullptr || *name == '\0' || out == nullptr || room == 0) {
        return false;
    }
    const std::string given(name);
    auto              take = [&](const std::string& path) {
        // A path as long as the room is refused, not cut, because the terminator needs a byte: a
        // room of 260 takes 259 characters.
        if (path.empty() || path.size() >= room || !plat::file_exists(path)) {
            return false;
        }
        std::snprintf(out, room, "%s", path.c_str());
        return true;
    };
    const bool absolute =
        (given.size() > 1 && given[1] == ':') || given.rfind("\\\\", 0) == 0 || given[0] == '/';
    if (absolute) {
        return take(plat::classic_to_native(given));
    }
    char folder[kMaxClassicPath];
    // A name that fails this test skips both folders and is left to find_maps_file.
    if (plat::is_contained_name(given)) {
        if (kovel_get_base_path(folder, sizeof folder, 0) != 0 && folder[0] != '\0' &&
            take(plat::join_path(folder, plat::classic_to_native(given)))) {
            return true;
        }
        if (get_game_folder(folder, sizeof folder, 0) != 0 && folder[0] != '\0' &&
            take(plat::join_path(folder, plat::classic_to_native(given)))) {
            return true;
        }
    }
    const std::optional<std::string> in_maps = find_maps_file(given);
    return in_maps.has_value() && take(*in_maps);
}
