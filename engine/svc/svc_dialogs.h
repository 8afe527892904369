// What the engine shell uses of the classic dialogs.
#pragma once

// --- the palette and the screen layers ---
// Draws one frame of the classic screen and presents it.
void refresh_screen();
// Marks every open dialog for redrawing.
void mark_dialogs_dirty();

// --- the start-up's and the engine shell's block -------------------------------------------------------
#include <cstdint>
#include <vector>

// The classic options record's flags word (0x200 "intro" and 0x800 "introX": an intro not played yet).
inline constexpr uint32_t kOptionIntroNotPlayed          = 0x200;
inline constexpr uint32_t kOptionExpansionIntroNotPlayed = 0x800;

struct ClassicOptions {
    uint32_t flags;
    uint32_t game_speed;
    uint32_t mouse_scroll_speed;
    uint32_t key_scroll_speed;
    uint32_t multiplayer_mouse_scroll_speed;
    uint32_t multiplayer_key_scroll_speed;
    uint32_t music_volume;  // 0xFFFFFFFF: not chosen yet
    uint32_t sound_volume;
    uint32_t next_tip;
};
extern ClassicOptions classic_options;

// Switches the mouse cursor.
void set_cursor(int cursor);

// The pairs of a classic code address and the function of this program that stands for it, so that data
// storing code addresses (dialog handlers, button actions) calls this program's functions.
struct ClassicFunction {
    uint32_t address;
    void*    function;
};
const std::vector<ClassicFunction>& get_classic_function_table();

// --- the engine's initialisation ---
void load_cursors();
void dialogs_init();
struct CBitmap;
void set_dialog_background(CBitmap* screen);
void init_context_help();
void free_context_help(uint8_t exit_code);

// --- the window procedure and the message pump ---
// The input event handed to dialogs and input handlers.
struct DialogEvent {
    uint32_t modifiers;
    uint16_t type;
    uint16_t code;
    int16_t  x;
    int16_t  y;
};
// True when an open dialog took the event.
bool dialogs_handle_event(DialogEvent* event);
void run_dialog_timers();
// True when a modal dialog asked the pump to stop; the request is cleared.
bool take_pump_stop_request();
bool ingame_text_box_open();
void cursor_follow_mouse(int x, int y);
void show_system_message(const char* text, int milliseconds);
struct KovelRect;
void clip_cursor_to_rect(const KovelRect* rect);
bool selection_box_dragging();

// --- the map loader's block ---
// show_beep_message: a message line in the given text colour, with the message sound.
void show_beep_message(const char* text, int colour);
