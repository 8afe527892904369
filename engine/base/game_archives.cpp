#include "base/game_archives.h"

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
