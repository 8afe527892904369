// The login screen (screen 5 of the menu loop) and the classic player profiles, the files of the records of
// base/player_record.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/player_record.h"

struct DialogControl;
struct DialogEvent;

inline constexpr int         kProfileListRoom = 250;
inline constexpr const char* kLoginFile       = "rez\\gluLogin.bin";

// name_computer_players: the names of the computer players of the game being set up, by race and colour
// (network texts; text 11 when a name is missing), with " II" to " IX" for the extended slots.
void name_computer_players();

// set_profile_store: where OK keeps the chosen profile for the next start (by default the setting
// "profile" of the section "vantrell"); tests give their own, null restores the setting.
void set_profile_store(void (*store)(const char* name));

// The login screen and its parts.
void glue_login();
int  login_callback(DialogControl* dialog, DialogEvent* event);
int  login_list_callback(DialogControl* list, DialogEvent* event);
void login_update_buttons(DialogControl* list);
void login_new_profile(DialogControl* list);
bool login_add_profile(const PlayerProfile& record);
// The profiles the screen lists, oldest first.
int                  login_profile_count();
void                 login_forget_profiles();
const PlayerProfile* login_profile(int index);
