// The engine's window procedure and message pump: window messages become the engine's input events, which
// go first to the classic dialogs and then to the input handler that the current mode (menus, dialogs, the
// game) has installed (the events' kinds and the key-state table are base/input_events.h's, the handlers,
// the accelerators' choice and the pointer's position base/input_handlers.h's). Also the
// keyboard accelerator tables, the quit request and the screenshot key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/network_texts.h"

// The game menu's quit command, and the network text of the screenshot's file name.
inline constexpr int kGameQuitCommand  = 40043;
inline constexpr int kScreenshotTextId = 110;

intptr_t engine_window_proc(void* window, uint32_t message, uint64_t wparam, int64_t lparam);
void     pump_messages(int flags);
void     mouse_button_down(uint16_t bit, InputEventType type, InputHandler handler, int64_t position);
void     mouse_button_up(uint16_t bit, InputEventType type, InputHandler handler, int64_t position);
uint32_t modifier_key_bits();
void     request_quit();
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
int  accelerator_count(int table);  // 0 A, 1 B, 2 C; the selected one is 3
// True when the message is a key that the selected table binds, with the modifiers it was queued with (0:
// the keyboard's now); its command then goes out as a command message.
bool translate_accelerator(void* window, uint32_t message, uint64_t wparam, uint32_t modifiers = 0);

// The screenshot file's name for a time: "KXScrnShot_MMDDYY_HHMMSS.png".
void screenshot_name(char* buffer, size_t size);
