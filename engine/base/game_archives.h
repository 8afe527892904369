// The game's archives the start-up opened: the main data archive, the patch, the expansion's and the disc's
// (each null while not open). The shell opens and closes them (shell/init.h); the menus ask whether the data
// or the disc is there, and whether an archive holds a file, here, without calling up into the shell.
#pragma once

struct KovelArchive;

struct GameArchives {
    KovelArchive* main      = nullptr;
    KovelArchive* patch     = nullptr;
    KovelArchive* expansion = nullptr;
    KovelArchive* disc      = nullptr;
};
extern GameArchives game_archives;

KovelArchive* cd_archive();
KovelArchive* patch_archive();
KovelArchive* main_archive();
KovelArchive* expansion_archive();

// game_file_exists: the file opens from the archive (none: from any archive in the search order).
bool game_file_exists(const char* name, KovelArchive* archive);
