// What the engine's folders and the program's start ask of the shell above them (the window procedure is
// given to the game window by the shell as it makes it, port/window/port_window.h; the message pump runs when
// a loop waits on the window, base/input_events.h's WindowMessagesAwaited; the input handlers it hands events
// to, the accelerators' choice and the pointer's position are records of base/input_handlers.h, the window's
// focus base/input_events.h's, the input method for the language's typing base/library_language.h's, the
// orderly exit base/exit_callbacks.h's, the error log base/error_log.h's): the language library the start-up
// opened (the disc's archive and whether an archive holds a file are base/game_archives.h's); the engine's
// entry and the early archives (the game window is base/program_state.h's, the seed of a new game
// game/game_seed.h's; the game's font set is loaded by the shell as it hears the game's set-up,
// game/game_events.h, and the mod data as it hears a demo install's images read,
// port/start/port_start_events.h). The shell (shell/) sits at the top of the engine and runs
// every other folder, and the start (port/start) parses the options the shell reads, so neither those folders
// nor the start name it: they call this table, which the shell defines with its routines (each entry carries
// the routine's own name). The entries are constant from the start, and every call does exactly what the
// routine called by name did.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/input_events.h"

struct KovelArchive;

struct ShellCalls {
    // --- the language library (shell/language_library.h; the archives are base/game_archives.h's, the
    // library's language base/library_language.h's)
    // One of the language library's resources by name and type (none when missing).
    const uint8_t* (*load_dialog_data)(const char* name, const char* type, uint32_t* size);

    // --- the entry and what the start's tools ask (shell/engine_main.h, shell/init.h)
    // The engine's entry, which never returns (the game window it makes is base/program_state.h's).
    int (*engine_main)(void* module, int unused, const char* command_tail, int show_command);
    // The game's archives opened before the entry when the main one is there, for a joining copy's data
    // fingerprint (shell/init.h); the entry's start leaves them open.
    bool (*open_game_archives_early)();
};
extern const ShellCalls shell_calls;
