// The settings table: every setting the Settings dialog shows, one static row each, with the pair of
// functions that reads and writes it. Rows keep their order and numbers for good: the live channel and the
// dialog name rows by their index.
//
// A getter reads the setting where it lives (the settings store's section "vantrell", the classic options
// record, or the live state of another subsystem); a setter stores the value, hands it on where it can be
// applied at once and answers whether the change needs a restart. Several of those subsystems sit above
// this folder, so the setters reach every one of them through one hook table (SettingsHooks) that the
// program's start fills; an entry left empty has no subsystem to tell in this process (a tool, a test),
// and the value is only stored. Setters run between settings_hold_saves and settings_release_saves, so that
// one Accept writes the file once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The kinds of a row; the channel names kinds 0 to 3 "toggle", "slider", "steps" and "choice".
inline constexpr int32_t kSettingKindToggle  = 0;
inline constexpr int32_t kSettingKindSlider  = 1;
inline constexpr int32_t kSettingKindSteps   = 2;
inline constexpr int32_t kSettingKindChoice  = 3;
inline constexpr int32_t kSettingKindKey     = 4;
inline constexpr int32_t kSettingKindFolder  = 5;
inline constexpr int32_t kSettingKindButton  = 6;
inline constexpr int32_t kSettingKindTheme   = 7;
inline constexpr int32_t kSettingKindHeading = 8;

inline constexpr int kSettingRowCount   = 74;
inline constexpr int kSettingHeadingRow = 73;
// The Language row's words are built at run time into a buffer of this size.
inline constexpr size_t kLanguageWordsSize = 640;

// A row's value: a toggle 0 or 1, a slider 0 to 1, a steps or choice row its word's index, a key row the
// key code; on is the switch of a row that has one and true for every other row.
struct SettingValue {
    float value = 0.0f;
    bool  on    = true;
};

struct SettingRow;
using SettingGetter = SettingValue (*)(const SettingRow& row);
using SettingSetter = bool (*)(const SettingRow& row, SettingValue value);

struct SettingRow {
    const char*   tab;            // the tab's id; "" for the heading row
    const char*   label;          // English; also the row's name on the live channel
    int32_t       kind;           // kSettingKind*
    const char*   words;          // joined by '|'; the Language row points at its run-time buffer
    float         default_value;  // in the row's own units
    bool          has_switch;     // a slider with an on/off switch beside it
    const char*   from;           // "Classic", "KX:V" or "Vantrell"
    const char*   needs;          // what the row waits on (English), or null
    const char*   applies;        // "live", "next game" or "restart"
    int32_t       special;        // the special rule's id, 0 for none
    SettingGetter getter;         // null for rows without one
    SettingSetter setter;
    const char*   key;          // the settings key of the shared pair, or null
    const char*   description;  // the row's note, or null
};

// settings_table: the 74 rows in their order. setting_row: the row at an index, null outside 0..73.
const SettingRow* settings_table();
const SettingRow* setting_row(int index);
int               setting_row_index(const SettingRow& row);
// setting_word_count: the row's words (0 when it has none).
int32_t setting_word_count(const SettingRow& row);

// The tabs in their order: id, title, and the letter that selects the tab in the dialog.
struct SettingTab {
    const char* id;
    const char* title;
    char        key;
};
inline constexpr int kSettingTabCount = 9;
const SettingTab*    setting_tabs();

// The subsystems the setters hand values on to, filled at the program's start. Each entry is named for what
// it hands on; the getters among them read the live state a setting has outside the settings store.
struct SettingsHooks {
    // the frame clock and the loop (frame timing, rest, run in the background, frame rate)
    bool (*frame_timing_on)()              = nullptr;
    void (*set_frame_timing)(bool on)      = nullptr;
    bool (*loop_rest_on)()                 = nullptr;
    void (*set_loop_rest)(bool on)         = nullptr;
    void (*set_run_in_background)(bool on) = nullptr;
    int32_t (*frame_rate)()                = nullptr;
    void (*set_frame_rate)(int32_t value)  = nullptr;
    // the presenter
    void (*set_vsync)(bool on)               = nullptr;
    void (*set_frames_ahead)(int32_t frames) = nullptr;
    void (*set_exact_colours)(bool on)       = nullptr;
    void (*set_art_filter)(int32_t filter)   = nullptr;
    int32_t (*saved_display_kind)()          = nullptr;  // 0 window, 1 full screen, 2 borderless
    // the mouse and cursor
    void (*set_confine_mouse)(bool on)                  = nullptr;
    void (*set_hardware_cursor)(bool on)                = nullptr;
    void (*set_mouse_sensitivity)(bool on, float speed) = nullptr;
    void (*set_drag_scroll)(bool on, float speed)       = nullptr;
    // the view and the function keys
    int32_t (*view_setting)()                               = nullptr;
    void (*set_view_setting)(int32_t view)                  = nullptr;
    uint32_t (*function_key_binding)(int32_t action)        = nullptr;
    void (*set_function_key)(int32_t action, uint32_t code) = nullptr;
    // HD art and lighting
    bool (*hd_art_can_show)()   = nullptr;  // the HD store is ready and the GPU scene runs in screen mode
    void (*set_hd_art)(bool on) = nullptr;
    void (*set_hd_lighting)(bool on) = nullptr;
    // sound and subtitles
    void (*set_master_volume)(float volume)  = nullptr;  // the mixer's gain is its square
    void (*set_background_sound)(bool on)    = nullptr;
    void (*set_cinematic_subtitles)(bool on) = nullptr;
    void (*apply_classic_volumes)()          = nullptr;  // the classic options' volumes to the mixer
    void (*save_classic_options)()           = nullptr;  // the registry-style options and video options
    // the classic video options
    int32_t (*gamma_percent)()                 = nullptr;
    void (*set_gamma_percent)(int32_t percent) = nullptr;
    bool (*colour_cycling_on)()                = nullptr;
    void (*set_colour_cycling)(bool on)        = nullptr;
    int32_t (*portraits_mode)()                = nullptr;
    void (*set_portraits_mode)(int32_t mode)   = nullptr;
    // the console, the overlays, the menus, the chat filter, the player colours
    void (*set_console_layout)(bool on)     = nullptr;
    void (*reload_overlays)()               = nullptr;
    int32_t (*menu_quality)()               = nullptr;
    void (*set_menu_quality)(int32_t value) = nullptr;
    void (*set_chat_filter)(bool on)        = nullptr;
    void (*refresh_player_colours)()        = nullptr;
    // the game: commands of the turn stream
    void (*send_game_speed)(int32_t speed) = nullptr;
    void (*send_latency)(int32_t latency)  = nullptr;
    // the install and the worker pool
    int32_t (*install_choice)()               = nullptr;  // the Game files row's index as saved (or found)
    void (*save_install_choice)(bool classic) = nullptr;
    void (*set_game_cores)(int32_t mode)      = nullptr;
};
SettingsHooks& settings_hooks();

// What the Settings dialog tells the table while it is open: whether it is open over a game, the folder
// rows' and the display row's pending and opening choices, and every row's pending and opening value.
struct SettingsDisplayPick {
    std::string name;         // the system's name of the monitor
    int32_t     monitor = 0;  // its place in the system's display list
    bool        primary = false;
    int32_t     width   = 0;
    int32_t     height  = 0;
};
struct SettingsDialogState {
    bool                open      = false;
    bool                over_game = false;
    std::string         pending_folder[3];  // the classic folder, the install folder, the mods folder
    std::string         opening_folder[3];
    SettingsDisplayPick pending_display;
    SettingsDisplayPick opening_display;
    SettingValue        pending[kSettingRowCount];
    SettingValue        opening[kSettingRowCount];
};
SettingsDialogState& settings_dialog_state();
// reset_settings_dialog_state: closed, nothing pending (the menus' return and tests).
void reset_settings_dialog_state();

// --- the table's questions ------------------------------------------------------------------------------
SettingValue setting_current_value(const SettingRow& row);
bool         setting_available(const SettingRow& row);
bool         setting_editable(const SettingRow& row);
bool         setting_locked_in_game(const SettingRow& row);
// setting_needs_text: the translated text of what the row waits on; null when it waits on nothing.
const char* setting_needs_text(const SettingRow& row);
bool        setting_unchanged(const SettingRow& row, SettingValue pending, SettingValue opening);
bool        vividset_install_usable();
bool        settings_in_multiplayer_game();
// setting_key_action: the function-key action of a key row's special id, or -1.
int32_t setting_key_action(int32_t special);

// The shared pair of the toggles named by their settings key.
SettingValue shared_setting_get(const SettingRow& row);
bool         shared_setting_set(const SettingRow& row, SettingValue value);
