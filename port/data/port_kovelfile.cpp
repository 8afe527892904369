/*
 * Finds the game's named files and reads them through one interface, whether they lie loose on
 * disk, in an MPQ archive or in the storage. Opened archives form one shared list in order of
 * priority; an open tries the mod's folder, then the disk places its flags allow, then that list.
 * What it finds becomes a KovelFile, which holds a reference on its archive so that the two can be
 * closed in either order. Calls that use the shared list hold one recursive lock, and the load
 * functions are built from the same open, size, read and close that callers use.
 */
#include "port/data/port_kovelfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/threads.h"
#include "port/data/port_casc.h"
#include "port/data/port_data_links.h"
#include "port/data/port_datasource.h"
#include "port/data/port_file_events.h"
#include "port/data/port_moddata.h"
#include "port/data/port_mpq.h"
#include "port/data/port_name_log.h"
#include "port/data/port_vqm_cache.h"

namespace {

// Both marks are set when a record is made and zeroed just before its block is freed;
// valid_archive and valid_file compare against them.
constexpr uint32_t    kArchiveMagic = 0x48435241;  // "ARCH"
constexpr uint32_t    kFileMagic    = 0x454C4946;  // "FILE"
// Counts the closing NUL, so a path or name holds at most 259 characters.
constexpr size_t      kPathRoom     = 260;
constexpr const char* kTag          = "KFile";

// Flags of an MPQ file whose data is not stored whole: compressed, imploded or encrypted. Only a file with
// none of them can be handed out as a raw view into the archive file.
constexpr uint32_t kMpqNotStoredWhole = 0x0001FF00;

}  // namespace

// One opened archive in the layer's list. For the storage `is_storage` is 1 and `mpq` is null, and
// its files are then loaded by name instead of through an MPQ handle.
struct KovelArchive {
    uint32_t      magic;
    char          path[kPathRoom];
    KovelArchive* next;
    uint32_t      priority;
    MpqArchive    mpq;
    // One for the opener plus one for each KovelFile still open from it; release_archive frees the
    // record when the count reaches 0.
    int32_t       references;
    // When 1, a read that carries a request reports neither its byte count nor a short read; see
    // kovel_file_read.
    uint32_t      async_reads;
    uint32_t      is_storage;
};

// An open file in one of three shapes: loose (`system` set, `archive` null), from an MPQ
// (`archive` and `mpq` set) or from the storage (`archive` and `contents` set). Reads and sizes
// choose their way by testing `archive` first and `contents` second.
struct KovelFile {
    uint32_t       magic;
    char           name[kPathRoom];
    plat::SysFile* system;
    KovelArchive*  archive;
    MpqFile        mpq;
    // The next sequential read's offset in an archive's file. Loose files go by the system
    // handle's own position instead.
    uint32_t       position;
    uint8_t*       contents;  // a file of the storage, whole; released with casc_free
    uint32_t       contents_size;
};

namespace {

using data_links::set_last_error;

// The state that all threads share. The lock is recursive because the functions nest while holding
// it: kovel_file_load calls kovel_file_load_ex, which calls kovel_file_open_ex, and each of them
// locks again.
struct LayerState {
    std::recursive_mutex lock;
    KovelArchive*        archives             = nullptr;
    uint16_t             locale               = 0;
    char                 base_path[kPathRoom] = {};
};

LayerState& layer() {
    static LayerState* state = new LayerState;  // lives to the end: files may close during exit
    return *state;
}

// Cuts the text to fit and always ends it with a NUL: with room 4, "abcdef" becomes "abc". Room 0
// writes nothing, which also keeps `room - 1` from wrapping.
void copy_text(char* out, size_t room, std::string_view text) {
    if (room == 0) {
        return;
    }
    size_t n = std::min(room - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// A drive's ":\" or a doubled backslash counts anywhere in the name, not only at its start; a
// single slash or backslash counts only as the first character.
bool is_absolute_name(std::string_view name) {
    return !name.empty() &&
           (name[0] == '\\' || name[0] == '/' || name.find(":\\") != std::string_view::npos ||
            name.find("\\\\") != std::string_view::npos);
}

// Cuts after the last separator of either kind: "a\b/c.txt" gives "c.txt". A name without one
// comes back whole.
std::string last_part(std::string_view name) {
    size_t cut = name.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Drops one reference; the caller holds the lock. With one file open the count is 2: closing the
// archive leaves 1 and the record stays, and closing the file then brings it to 0 and frees it.
void release_archive(KovelArchive* archive) {
    if (--archive->references > 0) {
        return;
    }
    mpq_close_archive(archive->mpq);
    archive->magic = 0;
    data_links::free_block(archive, kTag, 0);
}

bool valid_archive(const KovelArchive* archive) {
    return archive != nullptr && archive->magic == kArchiveMagic;
}

bool valid_file(const KovelFile* file) {
    return file != nullptr && file->magic == kFileMagic;
}

// The mod prefix at the name's start or after a backslash, and whether the rest stays inside the mod's
// folder: a name from a map, replay or peer must never reach the disk outside it.
enum class ModName { none, contained, refused };

ModName classify_mod_name(std::string_view name) {
    size_t at = std::string_view::npos;
    for (size_t i = 0; i + 6 <= name.size(); ++i) {
        if ((i == 0 || name[i - 1] == '\\') && plat::ascii_istarts_with(name.substr(i), "vqmod\\")) {
            at = i;
            break;
        }
    }
    if (at == std::string_view::npos) {
        return ModName::none;
    }
    std::string_view rest = name.substr(at + 6);
    size_t           cut  = rest.find('\\');
    // Without an id, or without anything after the id, this is no mod name, and the ordinary
    // lookup takes it as it stands.
    if (cut == 0 || cut == std::string_view::npos || cut + 1 >= rest.size()) {
        return ModName::none;
    }
    std::string_view id   = rest.substr(0, cut);
    std::string_view path = rest.substr(cut + 1);
    // The id is one folder's name, so "." and "..", which would lead elsewhere, and a forward
    // slash, which would make it two parts, are refused along with a path that leaves the folder.
    if (id == "." || id == ".." || id.find('/') != std::string_view::npos || !plat::is_contained_name(path)) {
        return ModName::refused;
    }
    return ModName::contained;
}

// The retry box of a read that failed on the disk. Without a display the box cannot be shown, which counts
// as Cancel: the caller then sees a short read.
bool ask_retry_read(uint32_t error, const char* what) {
    char text[600];
    std::snprintf(text, sizeof(text), "Error %u reading %s.", error, what);
    int answer = plat::show_message_box(plat::BoxKind::error, "Vantrell", text,
                                        {{1, "Retry", true, false}, {2, "Cancel", false, true}});
    // 1 is the Retry button's id; any other answer ends the read.
    return answer == 1;
}

// Bytes of an archive's file at an offset; the count is cut to what remains.
uint32_t archive_file_read_at(KovelFile* file, uint32_t offset, uint8_t* buffer, uint32_t count) {
    uint32_t size = file->contents ? file->contents_size : mpq_file_size(file->mpq);
    // Has to come before the subtraction below, which is unsigned and would wrap for an offset
    // past the end.
    if (offset >= size) {
        return 0;
    }
    // With size 100 and offset 90, a count of 20 becomes 10.
    count = std::min(count, size - offset);
    if (file->contents) {
        std::memcpy(buffer, file->contents + offset, count);
        return count;
    }
    uint32_t done = 0;
    while (done < count) {
        // Sought anew in each round, so that a retry goes on after the bytes that already came,
        // not from the start.
        mpq_seek_file(file->mpq, offset + done);
        uint32_t read  = 0;
        uint32_t error = 0;
        bool     ok    = mpq_read_file(file->mpq, buffer + done, count - done, &read, &error);
        if (ok) {
            done += read;
            // A read that succeeds with no bytes ends the loop, which would otherwise never
            // finish.
            if (read == 0) {
                break;
            }
            continue;
        }
        // A damaged sector of an MPQ file is taken as read, as the classic layer did: the data is then
        // checked by whoever parses it.
        if (error == data_links::kErrorFileCorrupt) {
            // What the damaged sector did not give stays zero rather than whatever the buffer held.
            std::memset(buffer + done + read, 0, count - done - read);
            // The full count is returned, so callers see a complete read and not an end of file.
            return count;
        }
        // What came before the failure is kept, both for the retry and for the count returned on
        // Cancel.
        done += read;
        if (!ask_retry_read(error, file->archive->path)) {
            break;
        }
    }
    return done;
}

// A loose file's read; success means all bytes came.
bool loose_file_read(KovelFile* file, uint8_t* buffer, uint32_t count, uint32_t* out_read) {
    size_t done = 0;
    for (;;) {
        size_t read = 0;
        bool   ok   = plat::read_file_at_position(file->system, buffer + done, count - done, &read);
        done += read;
        // A call that succeeds ends the loop even when it gave fewer bytes than asked. With 10
        // bytes left and a count of 16, `done` is 10 and the result is false.
        if (ok) {
            break;
        }
        if (!ask_retry_read(static_cast<uint32_t>(plat::last_system_error()), file->name)) {
            break;
        }
    }
    if (out_read) {
        *out_read = static_cast<uint32_t>(done);
    }
    return done == count;
}

// Why this thread's last open was refused for the archive's structures.
thread_local std::string last_refusal;

// Holds the layer's lock until the end of the scope it is declared in.
struct Lock {
    std::unique_lock<std::recursive_mutex> hold{layer().lock};
};

// Opens a disk file found for a name: a system handle with flag 4, else a new KovelFile.
bool open_from_disk(const std::string& path, const char* name, uint32_t flags, void** out) {
    // False lets kovel_file_open_ex go on to its next place. With the system handle flag, `*out`
    // is a plat::SysFile that the caller must close itself; it is no KovelFile.
    plat::SysFile* system = plat::open_file_for_reading(path);
    if (system == nullptr) {
        return false;
    }
    kovel_file_log(name, flags, "disk");
    if (flags & KOVEL_OPEN_SYSTEM_HANDLE) {
        *out = system;
        return true;
    }
    // The fields not set here (`archive`, `mpq`, `contents`, `position`) are read by later calls,
    // so the block has to come zeroed; the null `archive` is what marks the file as loose.
    auto* file  = static_cast<KovelFile*>(data_links::alloc_block(sizeof(KovelFile), kTag, __LINE__));
    file->magic = kFileMagic;
    copy_text(file->name, kPathRoom, name);
    file->system = system;
    *out         = file;
    return true;
}

// Looks a name up in one archive; on success *out is the opened KovelFile or system handle.
enum class Found { no, yes, failed };

// `no` lets the search go on to the next archive, while `failed` ends it. The caller holds the
// lock.
Found open_in_archive(KovelArchive* archive, const char* name, uint32_t flags, void** out) {
    uint8_t* contents      = nullptr;
    uint32_t contents_size = 0;
    MpqFile  mpq           = nullptr;
    if (archive->is_storage) {
        contents = static_cast<uint8_t*>(load_mapped_file(name, &contents_size));
        if (contents == nullptr) {
            return Found::no;
        }
    } else {
        uint32_t    error = 0;
        std::string refused;
        mpq = mpq_open_file(archive->mpq, name, layer().locale, &error, &refused);
        if (mpq == nullptr && !refused.empty()) {
            // The archive holds the name but its data is damaged: never taken from another archive instead.
            last_refusal = std::string(last_part(archive->path)) + ": " + refused;
            kovel_file_log(name, flags, "-");
            set_last_error(data_links::kErrorFileCorrupt);
            return Found::failed;
        }
        if (mpq == nullptr) {
            return Found::no;
        }
    }
    kovel_file_log(name, flags, last_part(archive->path).c_str());
    if (flags & KOVEL_OPEN_SYSTEM_HANDLE) {
        if (contents) {
            // No KovelFile will own the loaded bytes, so they are released here. They lie in
            // memory and have no place in a disk file that a handle could point at.
            casc_free(contents);
            set_last_error(data_links::kErrorFileInvalid);
            return Found::failed;
        }
        uint32_t mpq_flags = 0;
        uint32_t position  = 0;
        // The flags and the position are taken before the MPQ file is closed. Flags 0x80000000
        // pass the mask; 0x80000200 has a bit inside it, so the stored bytes are not the file's
        // own and the open is refused.
        bool     whole =
            mpq_file_info(archive->mpq, mpq, &mpq_flags, &position) && (mpq_flags & kMpqNotStoredWhole) == 0;
        mpq_close_file(mpq);
        if (!whole) {
            set_last_error(data_links::kErrorFileInvalid);
            return Found::failed;
        }
        // A fresh handle on the whole archive file, moved to where the entry's data starts. Its
        // size is the archive's, not the entry's, and it holds no reference on the KovelArchive.
        plat::SysFile* system = plat::open_file_for_reading(archive->path);
        if (system == nullptr) {
            return Found::failed;
        }
        plat::seek_file(system, position);
        *out = system;
        return Found::yes;
    }
    auto* file  = static_cast<KovelFile*>(data_links::alloc_block(sizeof(KovelFile), kTag, __LINE__));
    file->magic = kFileMagic;
    copy_text(file->name, kPathRoom, name);
    file->archive       = archive;
    file->mpq           = mpq;
    file->contents      = contents;
    file->contents_size = contents_size;
    // Keeps the archive's record and its MPQ handle alive after kovel_archive_close, until this
    // file closes.
    ++archive->references;
    *out = file;
    return Found::yes;
}

}  // namespace

// Opens an archive and puts it in the search list. The storage is known by its exact name and
// skips all the path work; any other path is tried as given and then, when it is not absolute, in
// the program's folder.
int kovel_archive_open(const char* path, uint32_t priority, uint32_t flags, KovelArchive** out) {
    if (out == nullptr || path == nullptr || *path == 0) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    *out = nullptr;
    Lock lock;
    last_refusal.clear();
    MpqArchive  mpq        = nullptr;
    bool        is_storage = std::strcmp(path, kVividsetArchiveName) == 0;
    std::string opened     = path;
    if (!is_storage) {
        if (!plat::file_exists(opened) && !is_absolute_name(path)) {
            if (auto found = plat::find_in_folder(data_links::program_folder(), path)) {
                opened = *found;
            }
        }
        // A vqm path is compiled to an archive first, and the record then keeps the compiled
        // file's path instead of the one asked for.
        if (is_vqm_path(opened.c_str())) {
            // The archive's record keeps its path in kPathRoom characters: a cache path past them is refused
            // by the compile, never cut here to another file's name.
            char compiled[kPathRoom] = {};
            if (!vqm_compile_cached(opened.c_str(), compiled, sizeof(compiled))) {
                set_last_error(KOVEL_ERROR_NOT_ARCHIVE);
                return 0;
            }
            opened = compiled;
        }
        // The record reopens its archive by this path for every read: one cut to fit would name another file.
        if (opened.size() >= kPathRoom) {
            last_refusal = "its path is longer than the " + std::to_string(kPathRoom - 1) +
                           " characters an archive's path holds";
            set_last_error(KOVEL_ERROR_NOT_ARCHIVE);
            return 0;
        }
        // Tells a path that cannot be opened from one that opens but is no MPQ archive; of the
        // two, only the second gets KOVEL_ERROR_NOT_ARCHIVE.
        plat::SysFile* probe = plat::open_file_for_reading(opened);
        if (probe == nullptr) {
            return 0;
        }
        plat::close_file(probe);
        uint32_t error = 0;
        mpq            = mpq_open_archive(opened.c_str(), &error, &last_refusal);
        if (mpq == nullptr) {
            set_last_error(KOVEL_ERROR_NOT_ARCHIVE);
            return 0;
        }
    }
    auto* archive = static_cast<KovelArchive*>(data_links::alloc_block(sizeof(KovelArchive), kTag, __LINE__));
    archive->magic = kArchiveMagic;
    copy_text(archive->path, kPathRoom, is_storage ? std::string(kVividsetArchiveName) : opened);
    archive->priority    = priority;
    archive->mpq         = mpq;
    // The opener's own reference, which kovel_archive_close gives back.
    archive->references  = 1;
    archive->async_reads = (!is_storage && (flags & KOVEL_ARCHIVE_ASYNC_READS)) ? 1 : 0;
    archive->is_storage  = is_storage ? 1 : 0;
    // Among equal priorities the newest is searched first.
    KovelArchive** link = &layer().archives;
    // Passes only strictly higher priorities: in a list of 10, 5, 5 a new 5 goes right after the
    // 10.
    while (*link != nullptr && (*link)->priority > priority) {
        link = &(*link)->next;
    }
    archive->next = *link;
    *link         = archive;
    *out          = archive;
    return 1;
}

// Takes the archive out of the search at once, but its record stays until the last file opened
// from it closes. Null or a record without the mark counts as closed already and gives 1.
int kovel_archive_close(KovelArchive* archive) {
    Lock lock;
    if (!valid_archive(archive)) {
        return 1;
    }
    for (KovelArchive** link = &layer().archives; *link != nullptr; link = &(*link)->next) {
        if (*link == archive) {
            *link         = archive->next;
            archive->next = nullptr;
            break;
        }
    }
    release_archive(archive);
    return 1;
}

// Tries the places in a fixed order: the mod's folder, the program's folder, the loose path, the
// archives. The first hit wins, so a file on disk hides one of the same name in an archive. `*out`
// is a KovelFile, or a system handle when the flag asks for one.
int kovel_file_open_ex(KovelArchive* archive, const char* name, uint32_t flags, void** out) {
    if (out == nullptr || name == nullptr || *name == 0) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    *out = nullptr;
    Lock lock;
    last_refusal.clear();
    switch (classify_mod_name(name)) {
        // Refused before any lookup, so neither the disk nor an archive is asked for such a name.
        case ModName::refused:
            kovel_file_log(name, flags, "-");
            set_last_error(data_links::kErrorAccessDenied);
            return 0;
        case ModName::contained: {
            char mod_path[kPathRoom] = {};
            // A mod's file that is not on disk is no failure: the search goes on below with the
            // same name.
            if (resolve_mod_path(name, mod_path, sizeof(mod_path)) && plat::file_exists(mod_path) &&
                open_from_disk(mod_path, name, flags, out)) {
                return 1;
            }
            break;
        }
        case ModName::none:
            break;
    }
    if (flags & KOVEL_OPEN_PROGRAM_FOLDER) {
        // Only the name's last part is looked for: "rez\a.txt" is sought as "a.txt".
        auto found = plat::find_in_folder(data_links::program_folder(), last_part(name));
        if (found && plat::file_exists(*found) && open_from_disk(*found, name, flags, out)) {
            return 1;
        }
    }
    if (flags & KOVEL_OPEN_LOOSE) {
        std::optional<std::string> found;
        if (is_absolute_name(name)) {
            std::string native = plat::classic_to_native(name);
            if (plat::file_exists(native)) {
                found = native;
            }
        } else {
            // A relative name keeps its folders here, unlike the lookup by last part above.
            found = plat::find_in_folder(data_links::program_folder(), name);
        }
        if (found && plat::file_exists(*found) && open_from_disk(*found, name, flags, out)) {
            return 1;
        }
    }
    // With an archive given, only that one is searched, since the step then yields null; otherwise
    // the whole list is walked from the highest priority down.
    for (KovelArchive* at = archive ? archive : layer().archives; at != nullptr;
         at               = archive ? nullptr : at->next) {
        if (!valid_archive(at)) {
            continue;
        }
        switch (open_in_archive(at, name, flags, out)) {
            case Found::yes:
                return 1;
            // The error is already set, and a copy in an archive of lower priority must not stand
            // in for the damaged one.
            case Found::failed:
                return 0;
            case Found::no:
                break;
        }
    }
    kovel_file_log(name, flags, "-");
    set_last_error(data_links::kErrorFileNotFound);
    return 0;
}

// The text belongs to the calling thread, and its next archive or file open clears it, so copy it
// before opening anything else.
const char* kovel_last_refusal() {
    return last_refusal.c_str();
}

int kovel_file_open(const char* name, KovelFile** out) {
    Lock     lock;
    // Loose files are looked for only while no archive is open. The lock is held from this test
    // through the open, so the list cannot change in between.
    uint32_t flags = layer().archives == nullptr ? KOVEL_OPEN_LOOSE : 0;
    return kovel_file_open_ex(nullptr, name, flags, reinterpret_cast<void**>(out));
}

int kovel_file_close(KovelFile* file) {
    Lock lock;
    if (!valid_file(file)) {
        return 1;
    }
    // Raised first, while the record, its handles and its archive are still whole for the
    // listeners.
    kovel_file_closing.raise(KovelFileClosing{file});
    plat::close_file(file->system);
    mpq_close_file(file->mpq);
    if (file->contents) {
        casc_free(file->contents);
    }
    if (file->archive) {
        // After the MPQ file's close, because dropping the last reference closes the archive that
        // the file belongs to.
        release_archive(file->archive);
    }
    file->magic = 0;
    data_links::free_block(file, kTag, 0);
    return 1;
}

// Reads on from the file's position or, with a request, at the request's offset. The work is done
// before the return in either case; a request changes where the bytes come from and how the result
// is told.
int kovel_file_read(KovelFile* file, void* buffer, uint32_t count, uint32_t* out_read,
                    KovelReadRequest* request) {
    if (out_read) {
        *out_read = 0;
    }
    if (file == nullptr || buffer == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    Lock lock;
    // Run on each way out once the lock is held, a short read included, so that a thread waiting
    // on the event is not left waiting.
    auto signal = [&] {
        if (request && request->event) {
            request->event->set();
        }
    };
    if (count == 0) {
        signal();
        return 1;
    }
    auto* bytes  = static_cast<uint8_t*>(buffer);
    int   result = 1;
    if (file->archive == nullptr) {
        if (request == nullptr) {
            result = loose_file_read(file, bytes, count, out_read) ? 1 : 0;
        } else {
            // The handle itself is moved, so a later sequential read goes on from behind these
            // bytes. The count is not passed on: `*out_read` stays 0 and the result 1.
            plat::seek_file(file->system, request->offset);
            loose_file_read(file, bytes, count, nullptr);
        }
    } else if (request != nullptr) {
        uint32_t read = archive_file_read_at(file, static_cast<uint32_t>(request->offset), bytes, count);
        // An archive opened for async reads gives 1 and leaves `*out_read` at 0 even when fewer
        // bytes came. `position` is not moved by a request on any archive's file.
        if (!file->archive->async_reads) {
            if (out_read) {
                *out_read = read;
            }
            if (read < count) {
                set_last_error(data_links::kErrorHandleEof);
                result = 0;
            }
        }
    } else {
        uint32_t read = archive_file_read_at(file, file->position, bytes, count);
        // Moves by what came, not by what was asked: at position 96 of 100, a count of 8 reads 4,
        // leaves the position at 100 and gives 0 with the end-of-file error.
        file->position += read;
        if (out_read) {
            *out_read = read;
        }
        if (read < count) {
            set_last_error(data_links::kErrorHandleEof);
            result = 0;
        }
    }
    signal();
    return result;
}

// Gives the low 32 bits, or 0xFFFFFFFF on failure. A loose file of 5 GiB gives 1073741824 with
// `*out_high` 1; an archive's file leaves the high part 0.
uint32_t kovel_file_size(KovelFile* file, uint32_t* out_high) {
    if (out_high) {
        *out_high = 0;
    }
    if (file == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0xFFFFFFFF;
    }
    Lock lock;
    if (file->archive == nullptr) {
        uint64_t size = plat::sys_file_size(file->system);
        if (size == UINT64_MAX) {
            return 0xFFFFFFFF;
        }
        if (out_high) {
            *out_high = static_cast<uint32_t>(size >> 32);
        }
        return static_cast<uint32_t>(size);
    }
    return file->contents ? file->contents_size : mpq_file_size(file->mpq);
}

// Gives the name the file was asked for by, not the disk path it was found at.
int kovel_file_name(KovelFile* file, char* buffer, uint32_t size) {
    if (file == nullptr || buffer == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    Lock lock;
    copy_text(buffer, size, file->name);
    return 1;
}

int kovel_file_name(KovelArchive* archive, char* buffer, uint32_t size) {
    if (archive == nullptr || buffer == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    Lock lock;
    copy_text(buffer, size, archive->path);
    return 1;
}

// A loose file gives null and 0. The archive is lent: no reference is added for the caller.
int kovel_file_archive(KovelFile* file, KovelArchive** out) {
    if (file == nullptr || out == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    Lock lock;
    *out = file->archive;
    return file->archive != nullptr ? 1 : 0;
}

// Loads a whole file into a block that the caller gives back with kovel_file_unload. `extra` bytes
// are added behind the contents and not written here; `*out_size` leaves them out.
int kovel_file_load_ex(KovelArchive* archive, const char* name, void** out_block, uint32_t* out_size,
                       uint32_t extra, uint32_t flags, KovelReadRequest* request) {
    if (out_size) {
        *out_size = 0;
    }
    if (out_block == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    *out_block = nullptr;
    Lock       lock;
    KovelFile* file = nullptr;
    // The system handle flag is taken off because the size, read and close below need a KovelFile.
    if (!kovel_file_open_ex(archive, name, flags & ~KOVEL_OPEN_SYSTEM_HANDLE,
                            reinterpret_cast<void**>(&file))) {
        return 0;
    }
    uint32_t size = kovel_file_size(file, nullptr);
    // Added in 64 bits: a size of 0xFFFFFFF0 with 0x20 extra would wrap to 0x10 in 32 bits and
    // pass the limit.
    if (size == 0xFFFFFFFF || uint64_t(size) + extra > 0x7FFFFFFFu) {
        kovel_file_close(file);
        // Set after the close, so that nothing the close does can replace the error the caller
        // sees.
        set_last_error(data_links::kErrorFileInvalid);
        return 0;
    }
    auto*    block = static_cast<uint8_t*>(data_links::alloc_block(size_t(size) + extra, kTag, 0));
    uint32_t read  = 0;
    int      ok    = 1;
    // An empty file skips the read, whose outcome would add nothing, and loads with size 0.
    if (size > 0) {
        ok = kovel_file_read(file, block, size, &read, nullptr);
    }
    kovel_file_close(file);
    if (request && request->event) {
        request->event->set();
    }
    if (!ok || read < size) {
        data_links::free_block(block, kTag, 0);
        set_last_error(data_links::kErrorHandleEof);
        return 0;
    }
    *out_block = block;
    if (out_size) {
        *out_size = size;
    }
    return 1;
}

int kovel_file_load(const char* name, void** out_block, uint32_t* out_size, uint32_t extra,
                    KovelReadRequest* request) {
    Lock     lock;
    uint32_t flags = layer().archives == nullptr ? KOVEL_OPEN_LOOSE : 0;
    return kovel_file_load_ex(nullptr, name, out_block, out_size, extra, flags, request);
}

// Takes only blocks that the load functions gave, as it frees them under the same tag.
int kovel_file_unload(void* block) {
    if (block == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    data_links::free_block(block, kTag, 0);
    return 1;
}

// `*out` is replaced only on success; after a failure it still holds what it held before.
bool kovel_file_read_whole(const std::string& name, std::vector<uint8_t>* out) {
    void*    block = nullptr;
    uint32_t size  = 0;
    if (kovel_file_load(name.c_str(), &block, &size, 0, nullptr) == 0 || block == nullptr) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    out->assign(bytes, bytes + size);
    kovel_file_unload(block);
    return true;
}

int kovel_set_base_path(const char* path) {
    if (path == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    Lock lock;
    copy_text(layer().base_path, kPathRoom, path);
    return 1;
}

namespace {

// Copies a folder into a buffer with exactly one trailing separator, or with none.
uint32_t copy_folder(char* buffer, uint32_t size, std::string folder, int with_separator) {
    if (buffer == nullptr || size == 0) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    if (with_separator) {
        if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) {
            // The 2 is for the separator and the NUL. A folder of 8 characters fits a buffer of 10
            // with its separator; one of 9 is copied whole without it.
            if (folder.size() + 2 <= size) {
                folder += plat::kPathSeparator;
            }
        }
    } else if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    copy_text(buffer, size, folder);
    // Measured after the copy, so a folder that was cut gives the cut length.
    return static_cast<uint32_t>(std::strlen(buffer));
}

}  // namespace

uint32_t kovel_get_base_path(char* buffer, uint32_t size, int with_separator) {
    Lock lock;
    return copy_folder(buffer, size, layer().base_path, with_separator);
}

// Prefers the environment's folder when it is set, not empty and at most 259 characters long, and
// otherwise takes the program's folder. The last error and errno are put back at the end, so a
// null buffer shows only in the returned 0.
uint32_t get_game_folder(char* buffer, uint32_t size, int with_separator) {
    const uint32_t saved       = data_links::last_error();
    const int      saved_errno = errno;
    std::string    folder;
    auto           game = plat::get_env("VANTRELL_GAME");
    if (game && !game->empty() && game->size() <= 259) {
        folder = *game;
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
            folder.pop_back();
        }
    } else {
        folder = data_links::program_folder();
        // Stops at one character, so a root folder "/" is not stripped to nothing.
        while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) {
            folder.pop_back();
        }
    }
    uint32_t n = copy_folder(buffer, size, folder, with_separator);
    data_links::set_last_error(saved);
    errno = saved_errno;
    return n;
}

// Counts for MPQ files opened from now on; files already open keep what they were opened with, and
// the storage's lookup does not use it.
void kovel_file_set_locale(uint16_t locale) {
    Lock lock;
    layer().locale = locale;
}

void kovel_file_log(const char* name, uint32_t flags, const char* source) {
    static std::once_flag     decided;
    static data_log::NameLog* log = nullptr;
    // Decided at the first call, once for all threads. When no log is wanted or it cannot be
    // opened, `log` stays null and later calls return at the test below.
    std::call_once(decided, [] {
        if (data_log::file_log_wanted()) {
            auto* made = new data_log::NameLog;
            if (made->open(data_links::data_file_path("vantrell_files.log"))) {
                log = made;
            } else {
                delete made;
            }
        }
    });
    if (log == nullptr || name == nullptr) {
        return;
    }
    // The key is the name in lower case with backslashes, so "Rez/A.txt" and "rez\a.txt" are one
    // entry; the line itself keeps the spelling it was asked with.
    std::string key = name;
    for (char& c : key) {
        c = c == '/' ? '\\' : plat::ascii_lower(c);
    }
    char line[kPathRoom + 64];
    std::snprintf(line, sizeof(line), "%s\t%u\t%s\n", name, flags, source ? source : "-");
    log->write_once(key, line);
}

// Lets other code hold the layer still over several calls; being recursive, the lock does not
// block the same thread when those calls take it again.
std::recursive_mutex& kovel_file_layer_lock() {
    return layer().lock;
}

uint32_t kovel_file_position(KovelFile* file) {
    Lock lock;
    return valid_file(file) ? file->position : 0;
}

// Moves an archive file's position by a signed count; loose files are refused, as their position
// is the system handle's.
int file_skip(KovelFile* file, int64_t count) {
    Lock lock;
    if (!valid_file(file) || file->archive == nullptr) {
        set_last_error(data_links::kErrorInvalidParameter);
        return 0;
    }
    const int64_t size = file->contents ? file->contents_size : mpq_file_size(file->mpq);
    // The furthest place is the last byte, not the end: with size 100 and position 40, a count of
    // 100 lands on 99 and one of -50 on 0. An empty file stays at 0.
    const int64_t last = size > 0 ? size - 1 : 0;
    const int64_t to   = static_cast<int64_t>(file->position) + count;
    file->position     = static_cast<uint32_t>(to < 0 ? 0 : (to > last ? last : to));
    return 1;
}
