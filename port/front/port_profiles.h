// The profile store: a profile is the front end's player, on this computer. It exists exactly when the data
// folder holds a readable classic single-player record for it ("characters/" + name + ".spc"), so its
// campaign progress is the same file the classic menus read; what the front end adds (the race last played,
// the count of games, where it was imported from) sits beside it in "profiles/" + name + "/profile.json".
// Its saved games are the classic ones in "save/" + name + "/"; replays are shared by every profile.
//
// The store keeps the list of profiles in memory (rebuilt whole, read by index), knows which one is current
// (the setting "profile" of the section "vantrell", while its record reads) and carries out create, choose,
// rename and delete under the name rules of profile_name_check. Everything runs on the front end's thread.
//
// The classic record files are engine/base/player_record.h's, the classic menus' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/event_list.h"
#include "engine/base/player_record.h"

// What profile.json keeps. The name is no member: it is the key under which the record is read and written.
struct PortProfile {
    std::string lastRace;
    int32_t     games = 0;
    std::string importedFrom;  // the classic ID's path, empty for a profile made here
};

// One row of the profile list.
struct PortProfileEntry {
    std::string   name;  // the record's name field, at most 24 bytes
    uint32_t      created = 0;
    PlayerProfile record{};
    std::string   lastRace;
    int32_t       games = 0;
    std::string   importedFrom;
};

inline constexpr int kProfileMost = 250;

// The list, oldest first (by creation time as unsigned; equal times in the folder listing's order).
void                                 profile_list_reload();
const std::vector<PortProfileEntry>& profile_list();
// profile_index: the row whose name equals `name` without regard to ASCII case; -1 when none.
int profile_index(const std::string& name);

// The data folder's "profiles/" + name, without a trailing separator.
std::string profile_folder(const std::string& name);

// current_profile_name: the setting "profile" while its record reads, else empty.
std::string current_profile_name();
// current_profile_folder: the current profile's folder, made when absent; empty without a current profile.
std::string current_profile_folder();

// profile_read: the name's profile.json, or the defaults (no race, 0 games) when it is missing or not valid.
PortProfile profile_read(const std::string& name);
// profile_write: replaces the name's profile.json whole (CR LF lines); a failure is logged, not reported.
void profile_write(const std::string& name, const PortProfile& profile);
// The exact text profile_write writes.
std::string profile_json_text(const std::string& name, const PortProfile& profile);

std::string current_profile_last_race();
void        profile_set_last_race(const std::string& race);
// profile_count_game: one more game for the current profile (a skirmish started).
void profile_count_game();

// profile_choose: the row's profile becomes current (setting, local player, changed flag, log).
void profile_choose(int row);
// profile_create / profile_rename: true when done; else profile_error says why and nothing changed.
bool profile_create(const std::string& text);
bool profile_rename(const std::string& old_name, const std::string& text);
// profile_delete: the row's profile with its saved games; the first remaining one becomes current when it
// was. A row outside the list does nothing.
void profile_delete(int row);
// profile_name_check: the message of the first name rule the trimmed text breaks, empty when none.
std::string profile_name_check(const std::string& text, const std::string& old_name);
// profile_take_changed: whether the current profile changed since the last call; clears the flag.
bool profile_take_changed();

// The current profile changed: another one chosen or made, the current one renamed, or none left (an empty
// name). One record, one list of listeners (engine/base/event_list.h): the store raises it once the new
// profile is the local player, and never names who hears; the screens that show a profile's progress place
// their listeners at start.
struct ProfileChanged {
    const char* name = "";
};
enum class ProfileChangedPlace {
    campaign_screen,  // its progress read again while it is shown
    count
};
extern EventList<ProfileChanged, ProfileChangedPlace> profile_changed;

// What create and rename leave for the dialogs: the refusal, and the row of the profile just made or
// renamed (the manager shows it selected).
const std::string& profile_error();
void               profile_set_error(const std::string& text);
int                profile_selected_row();
void               profile_set_selected_row(int row);

// profile_store_reset: an empty list, no error, row 0, the flag clear.
void profile_store_reset();
