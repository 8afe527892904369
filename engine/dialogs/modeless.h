// The state of the in-game modeless dialogs: the one modeless dialog open over a game, the count of nested
// in-game menu dialogs and the flag that says an in-game dialog or menu holds the input (the scroll step
// and the game's input wait while it is set).
#pragma once

#include <cstdint>

struct DialogControl;

// The one open modeless in-game dialog, or none.
extern DialogControl* open_modeless_dialog;
// The count of nested in-game menu dialogs.
extern uint8_t ingame_menu_depth;

bool ingame_input_held();
void set_ingame_input_held();
void clear_ingame_input_held();
