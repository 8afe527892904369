// What the console tells the folders above it: one record per happening and one list of listeners each
// (base/event_list.h). The console raises them and never names who hears; the HUD, the view and the modern
// console place their listeners at start. Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct DialogControl;

// The console was set up for a new game (a reload in mid-game keeps the game's state and is not told).
struct ConsoleSetUpForGame {};
enum class ConsoleSetUpForGamePlace {
    hud,  // the HUD starts its per-game state over
    count
};
extern EventList<ConsoleSetUpForGame, ConsoleSetUpForGamePlace> console_set_up_for_game;

// The minimap's picture moves the view: `pressed` as a press on it starts, before the view moves there;
// `moved` as the pointer on it moves the view to another tile, before the view goes there.
struct MinimapMovedView {
    enum class Stage : uint8_t { pressed, moved };
    Stage stage = Stage::pressed;
};
enum class MinimapMovedViewPlace {
    camera,  // the camera's scroll samples: a jump from the minimap glides no scroll
    count
};
extern EventList<MinimapMovedView, MinimapMovedViewPlace> minimap_moved_view;

// The console loads, in three stages: `began` after a new game's set-up was told, before the console race is
// chosen (console_state_record.race_choice); `race_chosen` with the console race, before its picture is
// loaded, when a skin's picture may be handed over (status.h console_use_skin); `picture_chosen` once its
// picture is loaded (a skin or the classic one), with the picture and the console race, before its edges and
// shapes are taken from it.
struct ConsoleLoading {
    enum class Stage : uint8_t { began, race_chosen, picture_chosen };
    Stage          stage  = Stage::began;
    const uint8_t* pixels = nullptr;
    int32_t        width  = 0;
    int32_t        height = 0;
    int            race   = 0;
};
enum class ConsoleLoadingPlace {
    skins,  // the console skin and layout settings are read (`began`); the race's skin, if the mod has
            // one, is handed over (`race_chosen`)
    state,  // the modern state keeps a copy of the picture and whether a HUD design draws it
            // (`picture_chosen`)
    count
};
extern EventList<ConsoleLoading, ConsoleLoadingPlace> console_loading;

// The console was unloaded (its panels closed, its picture's shapes gone).
struct ConsoleUnloaded {};
enum class ConsoleUnloadedPlace {
    state,  // the hidden panels are forgotten and the view gets its normal height back
    count
};
extern EventList<ConsoleUnloaded, ConsoleUnloadedPlace> console_unloaded;

// A selection button of the data panel is drawn at (x, y): `starting` before its parts are drawn, `drawn`
// once they are.
struct ConsoleButtonDrawing {
    enum class Stage : uint8_t { starting, drawn };
    Stage                stage   = Stage::starting;
    const DialogControl* control = nullptr;
    int                  x       = 0;
    int                  y       = 0;
};
enum class ConsoleButtonDrawingPlace {
    hd_console,  // the pixels under the button are kept (`starting`) and what the drawing changed is marked
                 // (`drawn`), for the HD console's own frame
    count
};
extern EventList<ConsoleButtonDrawing, ConsoleButtonDrawingPlace> console_button_drawing;
