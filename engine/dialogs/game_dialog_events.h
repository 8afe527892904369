// What the dialogs over a running game tell the folders above them: one record per happening and one list
// of listeners each (base/event_list.h). The dialogs raise them and never name who hears; the console and the
// menus place their listeners at start.
#pragma once

#include "base/event_list.h"

// A modeless dialog or the game menu's panels let go of the game: one closes, one failed to open, or one
// that is opening first closed what was open. Outside a multiplayer game the pause they set ends, its time
// left out of the game clock.
struct GameDialogReleased {};
enum class GameDialogReleasedPlace {
    console,  // the pause ends
    count
};
extern EventList<GameDialogReleased, GameDialogReleasedPlace> game_dialog_released;

// A modeless dialog or the game menu's panels are about to take the input, the drag box already erased.
struct GameDialogTakingInput {};
enum class GameDialogTakingInputPlace {
    console,  // the arrow cursor; outside a multiplayer game the pause; while a game runs the building
              // placement and the target selection end
    count
};
extern EventList<GameDialogTakingInput, GameDialogTakingInputPlace> game_dialog_taking_input;

// A dialog that stops the play opens over the game: the victory or defeat box, or a fatal error's box.
struct PlayStoppedByDialog {};
enum class PlayStoppedByDialogPlace {
    console,  // the building placement ends and the chat box closes
    count
};
extern EventList<PlayStoppedByDialog, PlayStoppedByDialogPlace> play_stopped_by_dialog;

// The help menu's tips button was pressed in the game.
struct TipsAsked {};
enum class TipsAskedPlace {
    menus,  // the tips dialog opens over the game
    count
};
extern EventList<TipsAsked, TipsAskedPlace> tips_asked;

// The in-game menus close where the engine's modeless dialog closes, the classic menu's panels first: a
// modeless dialog or panel about to open over the game found no modeless dialog open, or the modeless
// dialog's close found none to close.
struct IngameMenusClosed {};
enum class IngameMenusClosedPlace {
    new_menu,  // the new in-game menu closes its panels
    count
};
extern EventList<IngameMenusClosed, IngameMenusClosedPlace> ingame_menus_closed;

// A single-player game is left for the menus' own screens, not the score screen (an expansion game's leave
// through the game menu or a replay's end): not a multiplayer game's end, a restart or a next mission.
struct GameLeftForMenus {};
enum class GameLeftForMenusPlace {
    menus,  // the menus' loop comes back to the screen an expansion game returns to
    count
};
extern EventList<GameLeftForMenus, GameLeftForMenusPlace> game_left_for_menus;
