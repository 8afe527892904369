// What the game and its dialogs ask of the console above them: the message lines of its notices, triggers
// and cheats; the portrait's talk and transmissions; the panel's rebuild; the
// cursor, drawn into a dialog's back buffer too; the building placement and the target selection its input
// ends or goes on with; the chat box; the status list's size; the pause. The
// console's folder sits above the game, which runs it, and above the dialogs, so neither names it: they call
// this table, which the console defines with its routines (each entry carries the routine's own name). The
// entries are constant from the start, and every call does exactly what the routine called by name did. A
// game's set-up and end, a pass's refresh, the countdown and a skipped trigger are events the console hears
// (game_events.h).
#pragma once

#include <cstdint>

struct CBitmap;
struct CUnit;
struct DialogEvent;

struct GameConsoleCalls {
    // --- the message lines
    // The lines drawn into the current surface, over the game view's picture as the view draws it.
    void (*draw_message_lines)();
    // A system message for some milliseconds; a trigger's or script's text; the status line's text.
    void (*show_system_message)(const char* text, int milliseconds);
    void (*show_text_line)(const char* text, uint32_t milliseconds);
    void (*show_error_line)(const char* text);
    // The status text of that number on the status line for the local player while the acting player's
    // command is carried out.
    void (*show_player_error)(int stat_txt, int player);
    // The status text on the status line when the player is the local one, between commands.
    void (*show_status_text)(int player, int stat_txt);
    // A chat line in a player's name (-1: the status line), shown while a replay plays only when asked.
    void (*show_chat_message)(const char* text, int player, bool show_in_replay);

    // --- the portrait
    void (*console_portrait_talk)(const CUnit* unit, uint32_t ms, bool centre, int ping, uint32_t sound);
    int (*console_portrait_transmission)(int unit_type, int32_t x, int32_t y, uint32_t ms);

    // --- the panel
    // The command card, the portrait and the data panel rebuild in the next update.
    void (*console_mark_dirty)();
    // The leaderboard's status list: all rows or only the leading one.
    void (*status_list_toggle_size)();

    // --- the cursor
    void (*set_cursor)(int n);
    int (*get_cursor)();
    void (*cursor_hide)();
    void (*cursor_show)();
    // The cursor's frame into a dialog's back buffer whose top-left lies at (x, y) on the screen.
    void (*draw_cursor_into)(CBitmap* bitmap, int x, int y);
    // The cursor the pointer's place and the game's state ask for.
    int (*cursor_for_mouse)();
    bool (*point_over_console)(int x, int y);
    // The screen's cover shape is the console picture's own while the console's rows go to the game view.
    bool (*is_hidden_console_shape)(int shape);

    // --- the building placement
    bool (*is_placing_building)();
    void (*placement_click)(DialogEvent* event);
    void (*cancel_building_placement)();

    // --- the target selection and the chat box
    bool (*is_targeting)();
    int (*end_target_order)(bool unit_hit, int unit_type);
    void (*cancel_target_order)();
    bool (*ingame_text_box_open)();
    void (*text_box_toggle)(const DialogEvent* event, uint8_t send);

    // --- the pause
    void (*pause_game)();
    void (*resume_game)(bool exclude);
};
extern const GameConsoleCalls game_console_calls;
