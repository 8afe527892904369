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
