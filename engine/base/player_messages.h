// The words the game has for the local player's screen: one record, one list of listeners (event_list.h).
// It lies at the bottom of the engine so that the units, the computer players, the game and its dialogs
// raise the same happening; the console, far above, places its listener at start and shows the words.
// Nothing that hears this changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// The game, its units or a computer player's script have words for the local player's screen, of one kind
// each:
// - `system`: `text` as a system message for `ms` (0: the usual seven seconds), with the message sound;
// - `text_line`: a trigger's or script's `text` for `ms`, without a sound;
// - `beep`: `text` for seven seconds in the colour `colour`, with the beep;
// - `error_line`: `text` on the status line, in place of what it held;
// - `player_error`: game text `stat_txt` on the status line when `player` is the local player and the
//   command being carried out is the local one;
// - `status_text`: game text `stat_txt` on the status line when `player` is the local player (the notices
//   the game logic gives a unit's owner between commands);
// - `chat`: `text` as a chat line in `player`'s name (-1: the status line), its sender named by the replay's
//   record while a replay plays unless `show_in_replay`.
struct PlayerMessageGiven {
    enum class Kind : uint8_t { system, text_line, beep, error_line, player_error, status_text, chat };
    Kind        kind           = Kind::system;
    const char* text           = nullptr;
    uint32_t    ms             = 0;
    int         player         = 0;
    int         stat_txt       = 0;
    int         colour         = 0;
    bool        show_in_replay = false;
};
enum class PlayerMessageGivenPlace {
    console,  // the message lines and the status line
    count
};
extern EventList<PlayerMessageGiven, PlayerMessageGivenPlace> player_message_given;
