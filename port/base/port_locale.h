// The player's language: what the modern layer's own texts are translated into. It is decided once, on
// first use (the main thread during start-up), and kept for the run; a changed setting counts from the next
// start. Following the install, it takes the install's text language from the record the file layer sets as
// it tries the Vividset storage, which the start does before any text is shown. The game's own text and
// speech languages, which follow the storage, are the file layer's (port/data/port_game_locale.h).
#pragma once

#include <string>

// parse_locale_code
// True with the code as the table spells it ("deDE") when the text names a known locale; "-" and "_" are
// skipped and anything after the fourth letter is ignored. "german", "de" and "" give false.
bool parse_locale_code(const std::string& text, std::string* out_code);

// set_install_text_language
// The Vividset install's text language (a code such as "deDE"), or empty when no storage opened: the file
// layer sets it each time it tries the storage.
void set_install_text_language(const std::string& code);

// get_language_choice
// "install" (follow the install's language) or a canonical locale code; decided on the first call from
// VANTRELL_LANGUAGE, then the setting "language" of section "vantrell".
std::string get_language_choice();

// get_text_language
// The user's language code; "enUS" when nothing better is known (following the install, when no storage
// opened before the choice was made).
std::string get_text_language();

// language_display_name
// The native display name of a code (UTF-8), or the code itself when it is not a known locale.
std::string language_display_name(const std::string& code);
