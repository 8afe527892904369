/*
 * Keeps one handler per event type, a one-shot cancel handler and the current accelerator choice.
 * A reset runs the cancel handler, empties the table, raises the reset event and selects the menu
 * accelerators. Selecting copies the command handler of that moment, so set_command_handlers
 * affects later selections only.
 */
#include "base/input_handlers.h"

#include <algorithm>
#include <iterator>

InputHandler      input_handlers[kEventTypeCount];
AcceleratorChoice accelerator_choice;
MousePoint        last_mouse;

namespace {

InputHandler cancel_handler = nullptr;

}  // namespace

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<InputHandlersReset, InputHandlersResetPlace> input_handlers_reset;

void set_input_handler(InputEventType type, InputHandler handler) {
    // kEventTypeCount is itself a value of the enum, so without this check it would index past the
    // table.
    if (type < kEventTypeCount) {
        input_handlers[type] = handler;
    }
}

InputHandler input_handler(InputEventType type) {
    return type < kEventTypeCount ? input_handlers[type] : nullptr;
}

void set_cancel_handler(InputHandler handler) {
    cancel_handler = handler;
}

void reset_input_handlers() {
    if (InputHandler cancel = cancel_handler) {
        // Cleared before the call, so that a cancel handler which resets the handlers again does
        // not run twice.
        cancel_handler = nullptr;
        DialogEvent e  = input_event(kEventCommand, 0, 0);
        cancel(&e);
    }
    // Emptied after the cancel call, so handlers which that call installs are dropped too.
    std::fill(std::begin(input_handlers), std::end(input_handlers), nullptr);
    input_handlers_reset.raise({});
    use_default_accelerators();
}

void set_command_handlers(InputHandler menus, InputHandler game) {
    accelerator_choice.menus_command = menus;
    accelerator_choice.game_command  = game;
}

// Holds one level: a second save before a restore replaces the first.
void save_accelerators() {
    accelerator_choice.remembered_table   = accelerator_choice.selected_table;
    accelerator_choice.remembered_command = accelerator_choice.selected_command;
}

void restore_accelerators() {
    accelerator_choice.selected_table   = accelerator_choice.remembered_table;
    accelerator_choice.selected_command = accelerator_choice.remembered_command;
}

void use_default_accelerators() {
    accelerator_choice.selected_table   = 2;
    accelerator_choice.selected_command = accelerator_choice.menus_command;
}

void use_game_accelerators() {
    accelerator_choice.selected_table   = 0;
    accelerator_choice.selected_command = accelerator_choice.game_command;
}

void use_game_accelerators_b() {
    accelerator_choice.selected_table   = 1;
    accelerator_choice.selected_command = accelerator_choice.game_command;
}

void last_mouse_position(int* x, int* y) {
    *x = last_mouse.x;
    *y = last_mouse.y;
}

void set_last_mouse_position(int x, int y) {
    // A plain cast would wrap: 40000 is kept as 32767, not -25536.
    last_mouse.x = static_cast<int16_t>(std::clamp<int>(x, INT16_MIN, INT16_MAX));
    last_mouse.y = static_cast<int16_t>(std::clamp<int>(y, INT16_MIN, INT16_MAX));
}

DialogEvent input_event(InputEventType type, uint16_t code, uint32_t modifiers) {
    // Modifier bits above the low 16 are dropped, and over_console keeps its default of false.
    return {0, 0, code, static_cast<uint16_t>(modifiers), type, last_mouse.x, last_mouse.y};
}
