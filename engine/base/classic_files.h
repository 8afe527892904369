// The engine's classic file routines: buffered streams by numbered mode (saved games, replays, profiles),
// whole reads and writes, forced deletion and folder creation along a path.
//
// A stream opened for writing goes to a temporary file beside its target and replaces the target only when
// it is closed, so a run that dies while a saved game or a replay is written leaves the old file whole.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr int    kPfopenRead        = 1;
inline constexpr int    kPfopenWrite       = 14;
inline constexpr int    kPfopenWriteToo    = 22;
inline constexpr int    kPfopenReadWrite   = 23;  // created anew
inline constexpr size_t kPfopenBufferBytes = 0x8000;
inline constexpr size_t kMaxClassicPath    = 260;

// pfopen: a stream with a 32 KB buffer, or none when the file cannot be opened. Any other mode is fatal.
FILE* pfopen(const char* path, int mode);
// pfclose: closes the stream; a written stream then replaces its target. False when that failed.
bool pfclose(FILE* file);
// pfabandon: closes a stream without replacing its target: a write that failed part-way leaves the old
// file as it was, and the temporary goes.
void pfabandon(FILE* file);
int  pfgetc(FILE* file);
int  pfseek(FILE* file, long offset, int origin);

bool fread_all(void* buffer, size_t count, FILE* file);
bool fwrite_all(const void* buffer, size_t count, FILE* file);

// delete_file_forced: deletes the file, first clearing its read-only mark when asked.
bool delete_file_forced(const char* path, bool clear_read_only);
// create_folder_path: creates every folder along the path (see the routine for what counts as success).
bool create_folder_path(const char* path);

// may_replace_file: a file at that (classic or native) path may be replaced by a new one: it is missing, or
// the user has not made it read-only. A read-only save or replay is kept.
bool may_replace_file(const char* path);

// resolve_map_path: the file a map name leads to. A name with a drive letter, starting with two backslashes
// or (here) with the root folder's separator is taken as given; any other name is looked for under the base
// folder, then under the game folder, then as "maps\..." under the maps folders. True (and the path in out)
// for the first that is an existing file, never a folder.
bool resolve_map_path(const char* name, char* out, size_t room);
