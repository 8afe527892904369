// The engine's window procedure and message pump: window messages become the engine's input events, which
// go first to the classic dialogs and then to the input handler that the current mode (menus, dialogs, the
// game) has installed. Also the keyboard accelerator tables, the key-state table, the quit request, the
// screenshot key and the network texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/dlg_event.h"
#include "svc/svc_dialogs.h"

// Event types.
enum InputEventType : uint16_t {
    kEventKeyDown      = 0,
    kEventKeyRepeat    = 1,
    kEventKeyUp        = 2,
    kEventMouseMove    = 3,
    kEventLeftDown     = 4,
    kEventLeftUp       = 5,
    kEventLeftDouble   = 6,
    kEventRightDown    = 7,
    kEventRightUp      = 8,
    kEventRightDouble  = 9,
    kEventMiddleDown   = 10,
    kEventMiddleUp     = 11,
    kEventMiddleDouble = 12,
    kEventTimer        = 13,
    kEventChar         = 15,
    kEventCommand      = 16,
    kEventWheelUp      = 17,
    kEventWheelDown    = 18,
    kEventTypeCount    = 19,
};

// Mouse state bits.
inline constexpr uint16_t kMouseMoved       = 0x01;
inline constexpr uint16_t kMouseLeftHeld    = 0x02;
inline constexpr uint16_t kMouseRightHeld   = 0x08;
inline constexpr uint16_t kMouseMiddleHeld  = 0x20;
inline constexpr int      kGameQuitCommand  = 40043;
inline constexpr int      kScreenshotTextId = 110;

using InputHandler = void (*)(DialogEvent* event);

extern uint8_t  key_state[256];
extern uint16_t mouse_state;
// Whether the program's window is the active one (the message pump waits, and cinematics pause, without it).
extern bool program_active;

// The handler of an event type (the command handler is the selected accelerator table's).
void         set_input_handler(InputEventType type, InputHandler handler);
InputHandler input_handler(InputEventType type);
void         set_cancel_handler(InputHandler handler);
void         reset_input_handlers();

intptr_t engine_window_proc(void* window, uint32_t message, uint64_t wparam, int64_t lparam);
void     pump_messages(int flags);
void     mouse_button_down(uint16_t bit, InputEventType type, InputHandler handler, int64_t position);
void     mouse_button_up(uint16_t bit, InputEventType type, InputHandler handler, int64_t position);
uint32_t modifier_key_bits();
void     request_quit();
void     last_mouse_position(int* x, int* y);
// window_has_focus: the program's window is the active application (the activation message sets it).
bool window_has_focus();

// Accelerator tables: A (101 with the program's 113), B (102), C (103), each with its command handler.
struct AccelEntry {
    uint16_t flags;
    uint16_t key;
    uint16_t command;
};
void load_accelerator_tables();
void free_accelerator_tables(uint8_t exit_code = 0);
void refresh_accelerator_tables();
void save_accelerators();
void restore_accelerators();
void use_default_accelerators();    // table C with the menus' command handler
void use_game_accelerators();       // table A with the game's
void use_game_accelerators_b();     // table B with the game's
int  accelerator_count(int table);  // 0 A, 1 B, 2 C; the selected one is 3
// True when the message is a key that the selected table binds, with the modifiers it was queued with (0:
// the keyboard's now); its command then goes out as a command message.
bool translate_accelerator(void* window, uint32_t message, uint64_t wparam, uint32_t modifiers = 0);
void set_command_handlers(InputHandler menus, InputHandler game);

int  set_ime_for_language(int on);
void load_network_texts();
void free_network_texts(uint8_t exit_code = 0);
// Network text n (1-based), or none.
const char* get_network_text(int n);

// The screenshot file's name for a time: "KXScrnShot_MMDDYY_HHMMSS.png".
void screenshot_name(char* buffer, size_t size);
