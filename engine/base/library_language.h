// The language of the install's language library: noted by the shell when it loads or lets go of the
// library (shell/language_library.h), the classic default (1033) without one. A record of the engine's
// ground, so that the network layer names the game's language without asking the shell above it.
#pragma once

#include <cstdint>

inline constexpr uint16_t kDefaultLanguageId = 1033;

extern uint16_t library_language_id;
