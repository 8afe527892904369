#include "base/game_archives.h"

#include "port/data/port_kovelfile.h"

GameArchives game_archives;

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

bool game_file_exists(const char* name, KovelArchive* archive) {
    void* file = nullptr;
    if (name == nullptr || !kovel_file_open_ex(archive, name, 0, &file)) {
        return false;
    }
    kovel_file_close(static_cast<KovelFile*>(file));
    return true;
}
