// The base library's file layer: every game file the engine reads comes through here.
//
// Data archives (a classic install's MPQ archives, or the Vividset storage standing in as one archive under
// a reserved name) sit in one search list, highest priority first; a name is served by the first archive
// that has it. A loose file on disk is used only where the caller allows it, and a name under the mod
// prefix "vqmod\<id>\" goes to that mod's folder. One recursive lock serialises the whole layer, so that
// the streaming thread and the main thread never see a file or archive half changed.
//
// Functions return 1 on success and 0 on failure with the base library's last error set, unless said
// otherwise. Blocks handed out by kovel_file_load* are released with kovel_file_unload and nothing else.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "port/base/port_error.h"

namespace plat {
class Event;
}

struct KovelArchive;
struct KovelFile;

// In place of the system's OVERLAPPED record: the layer reads only the offset and the event.
struct KovelReadRequest {
    uint64_t     offset = 0;
    plat::Event* event  = nullptr;
};

inline constexpr const char* kVividsetArchiveName = "<Dunmarrow Vividset>";

// Open flags of kovel_file_open_ex.
inline constexpr uint32_t KOVEL_OPEN_LOOSE          = 1;  // a loose file on disk may answer
inline constexpr uint32_t KOVEL_OPEN_PROGRAM_FOLDER = 2;  // the bare file name in the program's folder first
inline constexpr uint32_t KOVEL_OPEN_SYSTEM_HANDLE  = 4;  // answer a plat::SysFile* in place of a KovelFile*

// Archive flag: asynchronous reads through the archive's files report success without checking the count.
inline constexpr uint32_t KOVEL_ARCHIVE_ASYNC_READS = 2;

/*
 kovel_archive_open: opens an MPQ archive (or the storage, by its reserved name) and enters it into the
 search list in front of the first archive whose priority is not above its own. A relative path that names
 no file is taken relative to the program's folder; a ".vqm" map is compiled and the classic map opened.
*/
int kovel_archive_open(const char* path, uint32_t priority, uint32_t flags, KovelArchive** out);

/*
 kovel_archive_close: takes the archive out of the search list and drops one reference; open files keep it
 alive until they close. A missing or invalid handle does nothing and returns 1.
*/
int kovel_archive_close(KovelArchive* archive);

/*
 kovel_file_open_ex: opens a game file from the given archive (or the search list). With
 KOVEL_OPEN_SYSTEM_HANDLE, *out is a plat::SysFile* (close it with plat::close_file), else a KovelFile*.
*/
int kovel_file_open_ex(KovelArchive* archive, const char* name, uint32_t flags, void** out);

/*
 kovel_last_refusal: why the last kovel_archive_open or kovel_file_open_ex on this thread was refused for
 the archive's own structures (a damaged or crafted table, block or sector), or "" when it was not. Such an
 archive is not opened (KOVEL_ERROR_NOT_ARCHIVE); such a file is not opened nor looked for in other
 archives (ERROR_FILE_CORRUPT).
*/
const char* kovel_last_refusal();

// kovel_file_open: loose files are allowed only while no archive is open.
int kovel_file_open(const char* name, KovelFile** out);

// kovel_file_close: a missing or invalid handle does nothing and returns 1.
int kovel_file_close(KovelFile* file);

/*
 kovel_file_read: reads count bytes at the file's position, or at the request's offset when a request is
 given (the request's event is set after every read). A short read fails with ERROR_HANDLE_EOF.
*/
int kovel_file_read(KovelFile* file, void* buffer, uint32_t count, uint32_t* out_read,
                    KovelReadRequest* request);

// kovel_file_size: the file's size; 0xFFFFFFFF for a missing file. The high half goes to out_high.
uint32_t kovel_file_size(KovelFile* file, uint32_t* out_high);

// kovel_file_name: the name the file was opened with (an archive's is its path).
int kovel_file_name(KovelFile* file, char* buffer, uint32_t size);
int kovel_file_name(KovelArchive* archive, char* buffer, uint32_t size);

// kovel_file_archive: the archive that holds the file (none for a loose file).
int kovel_file_archive(KovelFile* file, KovelArchive** out);

/*
 kovel_file_load_ex: reads a whole file into a new block of size + extra bytes (the extra ones zero) and
 gives the file's size without the extra. Release the block with kovel_file_unload.
*/
int kovel_file_load_ex(KovelArchive* archive, const char* name, void** out_block, uint32_t* out_size,
                       uint32_t extra, uint32_t flags, KovelReadRequest* request);
int kovel_file_load(const char* name, void** out_block, uint32_t* out_size, uint32_t extra,
                    KovelReadRequest* request);
int kovel_file_unload(void* block);
// kovel_file_read_whole: the file's bytes as kovel_file_load finds it, into `out`; false, `out` untouched,
// when it does not load.
bool kovel_file_read_whole(const std::string& name, std::vector<uint8_t>* out);

// The base folder where the engine writes its own files (the data folder, set at start).
int      kovel_set_base_path(const char* path);
uint32_t kovel_get_base_path(char* buffer, uint32_t size, int with_separator);

/*
 get_game_folder: VANTRELL_GAME when set to 1..259 characters (trailing separators removed), else the
 program's folder; with the flag it ends in one separator, without it in none. Returns the length copied.
*/
uint32_t get_game_folder(char* buffer, uint32_t size, int with_separator);

// The locale used to pick localised files inside MPQ archives.
void kovel_file_set_locale(uint16_t locale);

// Notes a file name once per run in "vantrell_files.log" when VANTRELL_FILE_LOG asks for it.
void kovel_file_log(const char* name, uint32_t flags, const char* source);

// --- positions and the lock, for the direct-disk streaming -------------------------------------------------

// The layer's one lock: the streaming thread holds it while it touches streams, files and buffers.
std::recursive_mutex& kovel_file_layer_lock();

// The read position of a file (0 for a missing one).
uint32_t kovel_file_position(KovelFile* file);

// file_skip: moves the position of a file of an archive by a signed count, not below 0 and not past its
// last byte. Returns 1, or 0 for a missing or loose file.
int file_skip(KovelFile* file, int64_t count);
