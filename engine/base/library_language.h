// The install's language library as the shell holds it: its language and its resources, noted by the shell
// when it loads or lets go of the library (shell/language_library.h). A record of the engine's ground, so
// that the network layer names the game's language, the typing boxes switch the input method for it and the
// menus read their popups from the library, without asking the shell above them.
#pragma once

#include <cstdint>

class PortPeResources;

inline constexpr uint16_t kDefaultLanguageId = 1033;

// The library's language, the classic default (1033) without one.
extern uint16_t library_language_id;
// The library's resources (port/formats/port_pe_resources.h) while the shell holds it open, none without
// one; the reader lives as long as the shell keeps the library.
extern const PortPeResources* library_resources;

// set_ime_for_language: the input method for the language's typing on (1) or off (0); answers the language.
int set_ime_for_language(int on);
