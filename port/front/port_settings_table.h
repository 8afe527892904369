// The settings table: every setting the Settings dialog shows, one static row each, with the pair of
// functions that reads and writes it. Rows keep their order and numbers for good: the live channel and the
// dialog name rows by their index.
//
// A getter reads the setting where it lives (the settings store's section "vantrell", the classic options
// record, the loop's switches, the video options kept below the dialogs, the displays the window keeps in
// SettingsDisplays below, or the HD art's state through SettingsHooks); a setter stores the value, tells the
// subsystem that keeps it live (port_settings_events.h) and answers whether the change needs a restart.
// Several of those subsystems sit above this folder: they hear the setting through the event. Setters run
// between settings_hold_saves and settings_release_saves, so that one Accept writes the file once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// The one live state a row reads from a subsystem above this folder, filled at the program's start: whether
// the HD art can show now. An entry left empty has no such subsystem in this process (a tool, a test), and
// the row shows its default.
struct SettingsHooks {
    bool (*hd_art_can_show)() = nullptr;  // the HD store is ready and the GPU scene runs in screen mode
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

// The window's displays as the Settings dialog offers them and the Display row shows them. The window sets
// them when it opens, when a display comes or goes, when it places itself and when it saves a choice; a
// process without a window leaves them empty (the row shows its default), and a choice Accept makes is then
// saved rather than applied.
struct SettingsDisplays {
    int32_t             saved_kind = 2;  // the saved kind: 0 window, 1 full screen, 2 borderless
    SettingsDisplayPick saved;           // the saved choice, on the displays there are now
    // the displays each kind offers, by the Display row's kind (one per monitor at its desktop size for
    // borderless, the full-screen modes of 640 by 480 or more for full screen, those that fit the usable
    // area with the window's frame for a window)
    std::vector<SettingsDisplayPick> offered[3];
    // the window is shown and may take another display now (not hidden, not a copy in the background)
    bool movable = false;
};
SettingsDisplays& settings_displays();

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
