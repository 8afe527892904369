// The input handlers the current mode (the menus, the dialogs, the game) installs, the accelerator table
// selected with its command handler, and the pointer's last position: plain records of the engine's shared
// ground. The window procedure (shell/wndproc.h) reads them as it turns window messages into input events,
// so the modes below the shell install their handlers and read the pointer without calling up into it.
#pragma once

#include <cstdint>

#include "base/event_list.h"
#include "base/input_events.h"

// The handlers by event type, and the cancel handler, which reset_input_handlers calls once before it
// clears them.
extern InputHandler input_handlers[kEventTypeCount];
void                set_input_handler(InputEventType type, InputHandler handler);
InputHandler        input_handler(InputEventType type);
void                set_cancel_handler(InputHandler handler);
// reset_input_handlers: the cancel handler called (and forgotten) first, then every handler none, the
// pointer's clip let go (InputHandlersReset) and the default accelerators selected.
void reset_input_handlers();

// The handlers went back to none; the pointer's clip is to be let go.
struct InputHandlersReset {};
enum class InputHandlersResetPlace {
    dialogs,  // the pointer may leave the rectangle it was held in
    count
};
extern EventList<InputHandlersReset, InputHandlersResetPlace> input_handlers_reset;

// The accelerator tables' choice: which of the tables A (0), B (1) and C (2) is selected (-1 none), the
// command handler its commands go to, the choice save_accelerators keeps, and the menus' and the game's
// command handlers.
struct AcceleratorChoice {
    int          selected_table     = -1;
    InputHandler selected_command   = nullptr;
    int          remembered_table   = -1;
    InputHandler remembered_command = nullptr;
    InputHandler menus_command      = nullptr;
    InputHandler game_command       = nullptr;
};
extern AcceleratorChoice accelerator_choice;
void                     set_command_handlers(InputHandler menus, InputHandler game);
void                     save_accelerators();
void                     restore_accelerators();
void                     use_default_accelerators();  // table C with the menus' command handler
void                     use_game_accelerators();     // table A with the game's
void                     use_game_accelerators_b();   // table B with the game's

// The pointer's last position in game-screen pixels, as the mouse messages left it.
struct MousePoint {
    int16_t x = 0;
    int16_t y = 0;
};
extern MousePoint last_mouse;
void              last_mouse_position(int* x, int* y);
// set_last_mouse_position: the position as given (held to 16 bits, not to the screen), until the next mouse
// message; the pointer on the screen stays where it is. For code that shows the engine a point of its own
// for a while and puts the position back.
void set_last_mouse_position(int x, int y);
// input_event: an event of the type at the pointer's last position.
DialogEvent input_event(InputEventType type, uint16_t code, uint32_t modifiers);
