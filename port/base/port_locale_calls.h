// What the choice of languages asks of the file layer above it: whether the game reads the Vividset
// edition's storage, the install's own text and speech languages and whether it holds a text in the chosen
// one. The file layer (port/data) sits above this folder, so the locales never name it: they call this table,
// which the file layer defines with its routines (each entry carries the routine's own name). The entries are
// constant from the start. The choice made is an event of port_locale.h's.
#pragma once

#include <string>

struct LocaleCalls {
    // The game reads the Vividset edition's storage (a data source other than the classic files).
    bool (*reads_vividset)();
    // The storage is open; its install's text and speech languages; whether it holds one of its files whole
    // (the file is read and let go).
    bool (*casc_available)();
    std::string (*casc_install_text_locale)();
    std::string (*casc_speech_locale)();
    bool (*casc_holds_file)(const char* name);
};
extern const LocaleCalls locale_calls;
