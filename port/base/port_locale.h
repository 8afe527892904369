// The three languages a player meets in one run.
//
// The user's language is what the modern layer's own texts are translated into. The game text locale is
// the language of the classic texts read from the Vividset storage: it follows the user only when the
// install carries texts in that language. The speech locale follows the install alone, and only for the
// four languages the edition has re-recorded speech in. Each is decided once, on first use (the main
// thread during start-up), and kept for the run; a changed setting counts from the next start.
//
// The choice made, the locales tell it as an event: the start above them writes its start-up log's line and
// keeps the run's fact.
#pragma once

#include <string>

#include "port/base/port_event_list.h"

// The game text and speech locales were decided: the start-up log's "language" line and the run's fact.
struct LanguageChosen {
    const std::string& line;
    const std::string& fact;
};
enum class LanguageChosenPlace {
    start_log,  // written to the start-up log under "language"
    facts,      // kept as the run's "language" fact, which the start-up log and the crash reports open with
    count
};
extern EventList<LanguageChosen, LanguageChosenPlace> language_chosen;

// parse_locale_code
// True with the code as the table spells it ("deDE") when the text names a known locale; "-" and "_" are
// skipped and anything after the fourth letter is ignored. "german", "de" and "" give false.
bool parse_locale_code(const std::string& text, std::string* out_code);

// get_language_choice
// "install" (follow the install's language) or a canonical locale code; decided on the first call from
// VANTRELL_LANGUAGE, then the setting "language" of section "vantrell".
std::string get_language_choice();

// get_text_language
// The user's language code; "enUS" when nothing better is known.
std::string get_text_language();

// resolve_game_text_locale
// Decides the game text and speech locales once and raises language_chosen.
void resolve_game_text_locale();

// The game text locale and the speech locale (codes such as "enUS").
std::string get_game_text_locale();
std::string get_speech_locale();

// language_display_name
// The native display name of a code (UTF-8), or the code itself when it is not a known locale.
std::string language_display_name(const std::string& code);
