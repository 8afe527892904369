// The language of the install's language library: noted by the shell when it loads or lets go of the
// library (shell/language_library.h), the classic default (1033) without one. A record of the engine's
// ground, so that the network layer names the game's language, and the typing boxes switch the input
// method for it, without asking the shell above them.
#pragma once

#include <cstdint>

inline constexpr uint16_t kDefaultLanguageId = 1033;

extern uint16_t library_language_id;

// set_ime_for_language: the input method for the language's typing on (1) or off (0); answers the language.
int set_ime_for_language(int on);
