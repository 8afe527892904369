// The languages of the game's own data in one run: the game text locale is the language of the classic
// texts read from the Vividset storage, which follows the player's language (port/base/port_locale.h) only
// when the game reads the storage and the install carries texts in that language; the speech locale follows
// the install alone, and only for the four languages the edition has re-recorded speech in. Both are decided
// once, on first use (the main thread during start-up), from the data source and the storage this layer
// keeps, and kept for the run.
//
// The choice made, this layer tells it as an event: the start above it writes its start-up log's line and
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

// resolve_game_text_locale
// Decides the game text and speech locales once and raises language_chosen.
void resolve_game_text_locale();

// The game text locale and the speech locale (codes such as "enUS").
std::string get_game_text_locale();
std::string get_speech_locale();
