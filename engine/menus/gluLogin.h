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

bool create_player_profile(const char* name, PlayerProfile* out);
bool load_player_profile(const char* name, PlayerProfile* out);
bool save_player_profile(const PlayerProfile* record);
bool delete_player_profile(const char* name);
// install_profile_record_calls: the front end's profile store reads and writes the records through these
// functions.
void install_profile_record_calls();
// enumerate_player_profiles: each profile of the current flow that loads, in the folder's name order; the
// number passed.
int enumerate_player_profiles(void (*callback)(const PlayerProfile& record, void* context), void* context);
// profile_path: the file of a name in the current flow; false for a name that may not become a file.
bool profile_path(const char* name, char* out, size_t size);

/*
==========
is_invalid_file_name

True when the text cannot be a player or file name: no NUL within its size, a control character, a
character that no file name may hold (those of network text 17 and always \ / : * ? " < > |; with the path
flag \ and / separate folders instead and a leading drive is skipped), an empty name, or a reserved device
name (con, con.txt and "con " alike; console is a name).
==========
*/
bool is_invalid_file_name(const char* text, size_t size, bool path);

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
