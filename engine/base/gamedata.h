// The loaders of game data: every engine table that comes from the game's files is read through here.
//
// They share one policy: a game data file that is missing, unreadable or of the wrong size ends the
// program with a fatal error naming the file (code 24 for a wrong length, else the file layer's last
// error), because a game run on a half-read table would go out of step with every other copy. Only a
// caller that asks for an optional file gets null back instead. Blocks handed out come from the tagged
// allocator under the tag "gamedata" and are released with `free_block`. They sit with the base services
// so that every folder reads its tables without reaching up to the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/data/port_kovelfile.h"

// The wrong-length code of the fatal error.
inline constexpr uint32_t kGameDataWrongLength = 24;

// One column of a .dat table: `count` elements of `size` bytes stored at `destination`. A .dat file is
// its columns one after the other, each column one field of every entry, with no header; a list of
// columns ends with an entry whose destination is null.
struct DatColumn {
    void*    destination;
    uint32_t size;
    uint32_t count;
};

/*
==========
load_dat_file

Fills the columns in list order from the file. The file must hold exactly the list's bytes: one longer,
one that ends inside a column and one that ends after an earlier column are all fatal with code 24 naming
the file, as is an empty or missing one, and no column is touched then.
==========
*/
void load_dat_file(const char* name, const DatColumn* columns);

// One column of a file whose stored element may be wider than the file's: `file_size` bytes per element in
// the file, `stored_size` in memory (1, 2 or 4), `count` rows from row `first`.
struct WideDatColumn {
    void*    destination;
    uint32_t file_size;
    uint32_t stored_size;
    uint32_t count;
    uint32_t first;
};

/*
==========
load_wide_dat_file

Loads a .dat file through load_dat_file into its file-width columns, then widens each into its stored
column (unsigned, except 2-to-4-byte columns of signed stored data are never used). The same size rules
and fatal errors as load_dat_file.
==========
*/
void load_wide_dat_file(const char* name, const WideDatColumn* columns, size_t column_count);

/*
==========
load_file_whole

Reads the whole file and returns its bytes, its length in *size. With a buffer, *size on entry is the
buffer's room and the bytes go there (a longer file is fatal with code 24 rather than overrunning it);
without one a new block tagged "gamedata" and the caller's line is returned. Any failure is fatal, an empty
file too.
==========
*/
void* load_file_whole(const char* name, void* buffer, uint32_t* size, int32_t tag_line);

/*
==========
load_file_whole_opt

As `load_file_whole` with the file layer's open flags. When optional is set, a file that does not exist
(last error 2 or 1006) gives null with *size 0, and an empty file gives null; every other failure is still
fatal.
==========
*/
void* load_file_whole_opt(const char* name, void* buffer, uint32_t* size, bool optional, uint32_t open_flags,
                          const char* tag_file, int32_t tag_line);

// --- open files ------------------------------------------------------------------------------------------
// open_game_file: opens a game file through the archives' search list (open_game_file_ex: from one archive,
// or the list when null, with the file layer's open flags). 1 with the handle; with optional a file that
// does not exist gives 0, and every other failure is fatal naming the file.
int open_game_file(const char* name, KovelFile** out, bool optional);
int open_game_file_ex(const char* name, KovelFile** out, bool optional, KovelArchive* archive,
                      uint32_t open_flags);
// game_file_size: the open file's size (its high half in *high when given); a size that cannot be had is
// fatal with the system's error and the file's name ("*unknown*" when even that cannot be had).
uint32_t game_file_size(KovelFile* file, uint32_t* high);
// read_game_file: reads size bytes at the file's position (or at the request's offset, whose event is set
// after the read); 1 when all of them came. A failed read is fatal with its error, a short one with code 24.
int  read_game_file(KovelFile* file, void* buffer, uint32_t size, KovelReadRequest* request);
void close_game_file(KovelFile* file);
// alloc_game_data: the picture loaders' allocation callback, a block tagged "gamedata".
void* alloc_game_data(uint32_t size);

// free_block: releases a block of the loaders; nothing for null.
void free_block(void* block, const char* tag_file, int32_t tag_line);
