#pragma once

#include <cstdint>

/*
==========
The end-of-mission dialogs: "rez\\wmission.bin" for a victory or a draw, "rez\\lmission.bin" for a defeat,
each the modeless dialog over the game, opened at most once until answered and never in a replay. The
victory dialog's default button ends the game for program state 6, its control 1 plays on; the defeat
dialog's default button, or its timer after 20 seconds, ends the game for state 7.
==========
*/
inline constexpr const char* kVictoryDialogFile = "rez\\wmission.bin";
inline constexpr const char* kDefeatDialogFile  = "rez\\lmission.bin";
inline constexpr uint32_t    kDefeatDialogMs    = 20000;
void                         open_victory_dialog();
void                         open_defeat_dialog();

// What the new in-game menu's own end panel uses. end_panel_kind: 0 single-player victory, 1 multiplayer
// victory, 2 multiplayer draw, 3 voted out, 4 a replay's end, 5 defeat, 6 an observer's end; *can_continue
// whether the player may play on.
int  end_panel_kind(bool victory, bool* can_continue);
void play_end_sound(bool victory);
void answer_end_panel(bool victory, bool keep_playing);
void end_game_from_panel();
void clear_end_dialog_open();
