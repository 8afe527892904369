// The game's archives the start-up opened: the main data archive, the patch, the expansion's and the disc's
// (each null while not open). The shell opens and closes them (shell/init.h); the menus ask whether the data
// or the disc is there, whether an archive holds a file, and look for the disc's archive here, without
// calling up into the shell.
#pragma once

#include <cstdint>
#include <string>

struct KovelArchive;

// Search priorities of the archives the engine keeps, and the flags it opens them with.
inline constexpr uint32_t kPriorityVividsetBeside = 8000;
inline constexpr uint32_t kPriorityPatch          = 7000;
inline constexpr uint32_t kPriorityExpansion      = 2500;
inline constexpr uint32_t kPriorityMain           = 2000;
inline constexpr uint32_t kPriorityDisc           = 1000;
inline constexpr uint32_t kArchiveFlags           = 2;
inline constexpr uint32_t kDiscArchiveFlags       = 3;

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

// The expansion's campaign screen, whose file tells that the expansion's data are installed.
inline constexpr const char* kExpansionCampaigns = "rez\\gluexpcmpgn.bin";
// expansion_data_present: the expansion's data are installed.
bool expansion_data_present();

// The game folder (no trailing separator), and a classic file name in a folder, matched without regard to
// case as the classic file system did.
std::string game_install_folder();
std::string file_in_game_folder(const std::string& folder, const char* name);
// An archive opened at a priority; null when it does not open.
KovelArchive* open_game_archive(const std::string& path, uint32_t priority, uint32_t flags);

// find_cd_archive: the disc's archive is open, or opens now when one holding the file (any, without a name)
// is found: the game folder's expansion or classic archive, else the disc the settings name; nonzero then.
int           find_cd_archive(const char* file_name);
KovelArchive* open_cd_archive(const char* path_tail, uint32_t priority, const char* file_name);
void          close_cd_archive();
