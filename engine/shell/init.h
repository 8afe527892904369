// The engine's initialisation: the classic command-line words, archives in their search order, the data
// version, registry-style settings, network texts and accelerators, fonts, the image layer, cursors,
// dialogs and map data; the language library; video and sound once the window exists.
//
// Every resource acquired here registers its release as an exit callback, so an orderly exit releases
// them newest first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/game_archives.h"
#include "video/font.h"

struct KovelArchive;

inline constexpr int kExpectedDataVersion = 17;

// What the saved-game header records of the archives in use.
struct ArchiveInfo {
    uint32_t size;  // 40, the classic record's size
    char     version[260];
    char     program_path[260];
    char     archive_list[520];
    char     patch_path[260];
};
extern ArchiveInfo archive_info;

extern bool sound_switched_off;

void engine_init();
void open_game_archives();
// The archives opened before the engine's start, when the main one is there: a copy joining a room hashes
// their files into the data fingerprint of its hello. False when they could not open (the start reports it).
bool open_game_archives_early();
// check_data_version: returns only when the file holds the version 17 (else fatal).
void check_data_version(const char* name);
// The disc's archive is base/game_archives.h's (find_cd_archive, close_cd_archive).
void close_game_archives(uint8_t exit_code);

void load_language_library();
void load_game_fonts();
void load_menu_fonts();
void free_fonts(uint8_t exit_code = 0);

void start_video_and_sound();

// The classic command line's words: blanks and tabs separate them, a word opening with a double quote runs
// to the next one. Returns false at the end; *position moves on.
bool next_classic_word(const char** position, char* word, size_t room);
// The classic words' effect on one word: "nosound" (or any leading part) switches sound off; only the
// whole word "crash" forces the access fault that tests the crash handler.
void apply_classic_word(const char* word);
