/*
 * Keeps the open archives in one shared record, game_archives, and answers questions about them.
 * find_cd_archive fills the disc entry from the first candidate that opens and holds the wanted
 * file; close_cd_archive empties it again. Candidates go through open_if_it_holds, which closes
 * the ones it rejects, so a non-null result is an open archive that its receiver must close.
 */
#include "base/game_archives.h"

#include <cstring>

#include "platform/files.h"
#include "port/base/port_registry.h"
#include "port/data/port_kovelfile.h"

GameArchives game_archives;

namespace {

// Opens an archive that becomes the disc archive when it holds the file (or any archive without a name).
KovelArchive* open_if_it_holds(const std::string& path, uint32_t priority, uint32_t flags,
                               const char* file_name) {
    KovelArchive* archive = open_game_archive(path, priority, flags);
    if (archive == nullptr) {
        return nullptr;
    }
    if (file_name != nullptr && !game_file_exists(file_name, archive)) {
        kovel_archive_close(archive);
        return nullptr;
    }
    return archive;
}

}  // namespace

KovelArchive* cd_archive() {
    return game_archives.disc;
}

KovelArchive* patch_archive() {
    return game_archives.patch;
}

KovelArchive* main_archive() {
    return game_archives.main;
}

KovelArchive* expansion_archive() {
    return game_archives.expansion;
}

bool expansion_data_present() {
    return game_file_exists(kExpansionCampaigns, nullptr);
}

// Tests by opening the file and closing it at once; a null name counts as absent.
bool game_file_exists(const char* name, KovelArchive* archive) {
    void* file = nullptr;
    if (name == nullptr || !kovel_file_open_ex(archive, name, 0, &file)) {
        return false;
    }
    kovel_file_close(static_cast<KovelFile*>(file));
    return true;
}

std::string game_install_folder() {
    char folder[260] = {};
    get_game_folder(folder, sizeof folder, 0);
    return folder;
}

std::string file_in_game_folder(const std::string& folder, const char* name) {
    if (auto found = plat::find_in_folder(folder, name)) {
        return *found;
    }
    // With no match the plain joined path is returned, so a result does not prove that the file
    // exists.
    return plat::join_path(folder, name);
}

KovelArchive* open_game_archive(const std::string& path, uint32_t priority, uint32_t flags) {
    KovelArchive* archive = nullptr;
    return kovel_archive_open(path.c_str(), priority, flags, &archive) ? archive : nullptr;
}

int find_cd_archive(const char* file_name) {
    // An archive that is already open is accepted without testing it for file_name.
    if (game_archives.disc != nullptr) {
        return 1;
    }
    const std::string folder = game_install_folder();
    // The order matters: the first of the two that holds the file wins, and the disc is tried only
    // when neither does.
    for (const char* name : {"AshenRim.mpq", "Dunmarrow.mpq"}) {
        game_archives.disc =
            open_if_it_holds(file_in_game_folder(folder, name), kPriorityDisc, kArchiveFlags, file_name);
        if (game_archives.disc != nullptr) {
            return 1;
        }
    }
    game_archives.disc = open_cd_archive("\\Install.exe", kPriorityDisc, file_name);
    return game_archives.disc != nullptr ? 1 : 0;
}

KovelArchive* open_cd_archive(const char* path_tail, uint32_t priority, const char* file_name) {
    char stored[260] = {};
    if (kovel_reg_load_string(kClassicRegistryKey, "DunmCD", 0, stored, sizeof stored) && stored[0] != '\0') {
        // The tail's leading separators are skipped, so "\Install.exe" is looked up as
        // "Install.exe" in the stored folder.
        if (KovelArchive* a =
                open_if_it_holds(file_in_game_folder(stored, path_tail + std::strspn(path_tail, "\\/")),
                                 priority, kDiscArchiveFlags, file_name)) {
            return a;
        }
    }
    // There are no drive letters here; a disc shows up as a mounted folder, which the stored value names.
    return nullptr;
}

void close_cd_archive() {
    if (game_archives.disc != nullptr) {
        kovel_archive_close(game_archives.disc);
        // Cleared so that cd_archive returns null and find_cd_archive searches anew.
        game_archives.disc = nullptr;
    }
}
