// In-game cinematics: the numbered full-screen movies (the maker's logo, the intros, the campaigns' and the
// expansion's cinematics), played until they end or the player skips them.
//
// The table's names are those of our install's movies. A movie that cannot be opened is logged and skipped:
// the intros are optional anyway, and an install whose movies are named otherwise still plays its campaigns.
#pragma once

#include <cstdint>

struct DialogEvent;

inline constexpr int kCinematicCount = 28;

// The game data path of entry n ("smk\...smk"), or null outside 0 to 27.
const char* cinematic_path(int n);
// play_cinematic: plays entry n full screen; 1 when the player skipped it or the program is quitting.
// A number outside 0 to 27 plays nothing.
int play_cinematic(int n);
// The entry a VANTRELL_CINEMATIC value names: -1 unless it is a whole number 0 to 27.
int cinematic_from_text(const char* text);
// skip_cinematic: ends the cinematic that plays (the quit request calls it).
void skip_cinematic();
// The input handler of characters and button releases while a cinematic plays: Enter, Escape and Space
// skip it, as does releasing a mouse button.
void cinematic_input(DialogEvent* event);

// Runs once in every pass of the cinematic's loop, after the messages (tests drive input and time there).
using CinematicPassHook = void (*)();
void set_cinematic_pass_hook(CinematicPassHook hook);
