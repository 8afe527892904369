// The Settings dialog: a modal window over the front end or over a game that shows the settings table one
// tab at a time, keeps every change as a pending value until Accept, and hosts the confirmation boxes of
// Restore Defaults, the restart offer and the display confirmation (and two of the mods screen's boxes).
//
// The dialog keeps one static record for the whole run (the current tab survives a closing). The front
// end's frame loop, or the in-game menu's frame over a game, calls settings_dialog once a frame while it is
// open, then settings_confirmations, and routes the frame's keys to settings_keys. The displays it offers
// are the window's, which the window keeps in SettingsDisplays (port_settings_table.h) as they change; the
// dialog tells what it chose through its events (port_settings_events.h): the HUD chooser, the window and
// the shell (the restart) hear those. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_settings_table.h"
#include "port/front/port_theme.h"

using SettingsRowDrawer = void (*)(int32_t row);

// Confirmation states.
inline constexpr int32_t  kSettingsBoxNone       = 0;
inline constexpr int32_t  kSettingsBoxRestore    = 1;
inline constexpr int32_t  kSettingsBoxRestart    = 2;
inline constexpr int32_t  kSettingsBoxDisplay    = 3;
inline constexpr int32_t  kSettingsBoxModRestart = 4;
inline constexpr int32_t  kSettingsBoxModChannel = 5;
inline constexpr uint64_t kSettingsDisplayKeepMs = 15'000;

// settings_open: opens the dialog, over a game or not, on the tab with that id (null or unknown: the
// current tab stays).
void settings_open(bool over_game, const char* tab_id);
// settings_set_tab: the tab with that id becomes the current one; false for an unknown id.
bool settings_set_tab(const char* tab_id);
bool settings_is_open();
bool settings_over_game();
// settings_accept_waiting: an Accept over a game waits for the game's next frame.
bool settings_accept_waiting();
// settings_dialog: lays the dialog out and handles the pointer (the caller's layout pass is open).
void settings_dialog();
// settings_keys: the frame's keys while the dialog is open or a box shows.
void settings_keys();
// settings_close: closes without applying; the stored theme comes back.
void settings_close();
// settings_accept: applies every changed row that can change now, then closes and opens a box when one is
// due.
void settings_accept();
// settings_accept_deferred: the game's frame step: an Accept asked for over a game is carried out now.
void settings_accept_deferred();
// settings_confirmations: the box of the current confirmation state, once a frame, open dialog or not.
void    settings_confirmations();
int32_t settings_confirmation_state();
// settings_set_confirmation: the mods screen's boxes (4 and 5) are set from outside, with their text.
void settings_set_confirmation(int32_t state, const std::string& text);
// settings_mod_channel_answer: the answer state 5 handed on (the mods screen's, set by it; null: none).
void    set_settings_mod_channel_answer(void (*answer)(bool allowed));
int32_t settings_current_tab();
// settings_first_column: the rows the last frame stood in the first column.
const std::vector<int32_t>& settings_first_column();
// settings_tab_rows: the rows of a tab in the dialog's order (unavailable ones last behind the heading,
// except on the HUD tab, which has no heading).
std::vector<int32_t> settings_tab_rows(int32_t tab);
// settings_split_columns: how many of those rows stand in the first column.
size_t  settings_split_columns(const std::vector<int32_t>& rows);
int32_t settings_hovered_note();
int32_t settings_open_dropdown();
int32_t settings_dropdown_first();
int32_t settings_first_restart_row();
// settings_key_capture_row: the key row waiting for a key (-1 none); settings_key_message: the message
// under a key row's field and that row (-1 none).
int32_t            settings_key_capture_row();
int32_t            settings_key_message_row();
const std::string& settings_key_message();
// folder_dialog_done: the folder chooser's answer, on its own thread: a chosen folder is kept for the
// dialog's next frame (null: cancelled, nothing changes).
void folder_dialog_done(void* context, const char* folder);
// settings_pending_custom_theme: the dialog's edit copy of the custom theme's colours.
PortThemeColours& settings_pending_custom_theme();
// settings_folder_message: the message under a folder row's field (0 classic, 1 install, 2 mods).
const std::string& settings_folder_message(int32_t at);
// settings_dialog_reset: closed, tab 0, no box (tests and the menus' return).
void settings_dialog_reset();

// --- the rows --------------------------------------------------------------------------------------------
// setting_row_draw: draws one row (the dialog's columns and the HUD chooser call it).
void        setting_row_draw(int32_t row);
std::string setting_label(int32_t row);
// display_mode_choices: the entries of Monitor and resolution for the Display row's pending kind, their
// words and the current one (-1 for an empty list), which becomes the pending display.
struct SettingsDisplayChoices {
    std::vector<SettingsDisplayPick> entries;
    std::vector<std::string>         words;
    int32_t                          current = -1;
};
SettingsDisplayChoices display_mode_choices();
// setting_value_text: the text the field of a key, folder or theme row shows.
std::string setting_value_text(int32_t row);
// setting_dropdown_first_shown: the first word shown when a list of count words opens at index.
int32_t setting_dropdown_first_shown(int32_t index, int32_t count);
// setting_uses_radios: whether a choice row shows radio buttons rather than a drop-down.
bool setting_uses_radios(int32_t row);
// setting_slider_steps: the steps of a slider or steps row; 0 continuous.
int32_t setting_slider_steps(int32_t row);

// --- the notes -------------------------------------------------------------------------------------------
struct SettingNoteText {
    std::string description;  // translated, or empty
    std::string status;
};
SettingNoteText setting_note_text(int32_t row);
void            note_append(std::string& note, const std::string& text);
// setting_note: the note box of a row, fastened to its marker, opening to the left or to the right.
void setting_note(int32_t row, bool on_the_left);
