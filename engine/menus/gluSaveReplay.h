// The save-replay dialog of the score screen: the last replay copied to a name of the player's own in the
// replay folder ("rez\savegame.bin": the named replays listed, a name box, Save and Cancel), asking before a
// replay of that name is replaced.
#pragma once

#include <cstdint>

/*
==========
save_last_replay_as

1 at once for the name "LastReplay" (in any case); a name that cannot be a replay's gives 0. When a replay
of that name exists, an OK/Cancel box asks (network text 3 with the name, cut to 230 pixels): -1 when the
player declines. Otherwise the last replay is copied to the name: 1, or 0 on failure.
==========
*/
int save_last_replay_as(const char* name);

/*
==========
run_save_replay_dialog

The dialog run modally over the menus with the tiles of the race (0 Skor, 1 Velkar, 2 Aurelic), their
victory look when selector is set. True when a replay was saved; a failed copy is told in an OK box
(network text 101).
==========
*/
bool run_save_replay_dialog(int race, bool selector);

// The tile picture the dialog and its questions are drawn with for a race and selector.
const char* save_replay_tile_file(int race, bool selector);
