// The hotkey profile: the current player profile's "hotkeys.json". It chooses the command card's layout (the
// classic letters, or a grid that puts the 3 x 3 card on the left hand's keys Q W E / A S D / Z X C), gives
// single command-card buttons letters of their own, rebinds the keyboard accelerators (control groups,
// camera locations, menus, speed) and lets letters recall control groups.
//
// The engine asks it for every command-card letter and tooltip, for the merged accelerator tables at a
// game's start and for the group a typed character recalls. One profile for the process, read on first use
// and again at every game's start; everything runs on the main thread.
//
// The profile's folder is known only above this folder: the program's start fills HotkeyHooks. Without a
// folder the profile is neither read nor written. Whether a replay plays comes in the call from the command
// card, which knows it: a replay's watcher is shown the classic letters, the grid being the player's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An accelerator entry in the classic triple's form.
inline constexpr uint8_t kAccelVirtualKey = 0x01;
inline constexpr uint8_t kAccelShift      = 0x04;
inline constexpr uint8_t kAccelCtrl       = 0x08;
inline constexpr uint8_t kAccelAlt        = 0x10;

struct HotkeyAccel {
    uint8_t  flags   = 0;
    uint16_t key     = 0;  // a virtual-key code, or a character when kAccelVirtualKey is clear
    uint16_t command = 0;
};

struct HotkeyProfile {
    bool                                         loaded = false;
    int32_t                                      layout = 0;  // 1 the grid, 0 the classic letters
    std::map<int32_t, char>                      card;        // a button's text id to its lower-case letter
    std::map<uint16_t, std::vector<HotkeyAccel>> accel;       // a command to its keys, in the file's order
    char                                         groups[10] = {};  // control group 0..9's letter, 0 unset
    // Where the profile was read from (a save goes only there), and the file's "accel" and "keys" members
    // as read, written back whole so that a save of the layout loses neither.
    std::string folder;
    std::string accel_text;
    std::string keys_text;
};

// One row of the accelerator names: a name of one command, or of several followed by a digit.
struct HotkeyAccelName {
    const char* name;
    uint16_t    first;
    int32_t     count;
};
inline constexpr int   kHotkeyAccelNames = 18;
const HotkeyAccelName* hotkey_accel_names();
// hotkey_accel_command: the command a member name of "accel" binds; 0 when it names none.
uint16_t hotkey_accel_command(const std::string& name);

struct HotkeyHooks {
    std::string (*profile_folder)() = nullptr;  // the current profile's folder, empty without one
};
HotkeyHooks& hotkey_hooks();

// parse_key_name: "Ctrl+Shift+F5", "g", "+"; false for a text that names no key.
bool parse_key_name(const std::string& text, uint8_t& flags, uint16_t& key);

// The profile itself (read first when it has not been read yet).
const HotkeyProfile& hotkey_profile();
// hotkeys_path: the current profile's folder and "hotkeys.json"; empty without a current profile.
std::string hotkeys_path();
// hotkeys_load: the defaults, then the file's contents over them.
void hotkeys_load();
// hotkeys_reload: hotkeys_load again; a game's start calls it before the accelerator tables are rebuilt.
void hotkeys_reload();
// hotkeys_save: the profile into hotkeys.json of the folder it was read from, through a temporary name.
void    hotkeys_save();
int32_t hotkeys_layout();
// hotkeys_set_layout: the grid for 1, classic for anything else; saved at once.
void hotkeys_set_layout(int32_t layout);
// hotkeys_button_letter: the letter a command-card button answers to, from its text id, its place 1..9 on
// the card and its classic status text (first byte its classic letter, the second a kind, then the text);
// while a replay plays the grid gives no letters.
int32_t hotkeys_button_letter(int32_t text_id, int32_t position, const char* classic_text, bool replay);
// hotkeys_button_text: the tooltip text shown for the button (the classic text from its third byte, or a
// copy of at most 511 bytes that names the new letter).
std::string hotkeys_button_text(int32_t text_id, int32_t position, const char* classic_text, bool replay);
bool        hotkeys_have_accelerators();
// hotkeys_merge_accelerators: the classic entries the profile does not rebind, then the profile's entries
// for the commands this table carries; the number written (at most room). Logs one line.
int32_t hotkeys_merge_accelerators(const HotkeyAccel* classic, int32_t classic_count, HotkeyAccel* out,
                                   int32_t room);
// hotkeys_group_for_key: the control group a typed character recalls, or -1.
int32_t hotkeys_group_for_key(int32_t character);

// reset_hotkey_profile: not read yet (tests, and a game's put-away between games keeps it as it is).
void reset_hotkey_profile();
