// What the choice of languages needs of the file layer above it: the language setting, the install's own
// text and speech languages and whether it holds a text in the chosen one, and the start-up log's line and
// fact of the choice. The file layer (port/data) sits above this folder, so the locales never name it: they
// call this table, which the file layer defines with its routines (each entry carries the routine's own
// name). The entries are constant from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LocaleCalls {
    // A text of the settings store ("" when missing), cut to room - 1 characters.
    std::string (*setting_text)(const char* section, const char* key, size_t room);
    // The game reads the Vividset edition's storage (a data source other than the classic files).
    bool (*reads_vividset)();
    // The storage is open; its install's text and speech languages; one of its files whole (null for none),
    // released with casc_free.
    bool (*casc_available)();
    std::string (*casc_install_text_locale)();
    std::string (*casc_speech_locale)();
    void* (*casc_load_file)(const char* name, uint64_t* out_size);
    void (*casc_free)(void* buffer);
    // One line of the start-up log under a step's name, and a fact for logs and crash reports.
    void (*log_startup_step)(const char* step, const std::string& text);
    void (*note_system_fact)(const char* section, const char* key, const std::string& text);
};
extern const LocaleCalls locale_calls;
