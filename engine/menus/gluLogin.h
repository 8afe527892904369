// The login screen (screen 5 of the menu loop) and the classic player profiles: one file per player in the
// folder "characters" of the data folder, ".spc" for single player and ".mpc" for multiplayer, holding one
// compressed block with the 112-byte record (or the older 52-byte one).
#pragma once

#include <cstddef>
#include <cstdint>

struct DialogControl;
struct DialogEvent;

inline constexpr uint32_t    kProfileMagic    = 0x00112233;
inline constexpr size_t      kProfileSize     = 112;
inline constexpr size_t      kOldProfileSize  = 52;
inline constexpr int         kProfileNameSize = 25;
inline constexpr int         kProfileListRoom = 250;
inline constexpr const char* kLoginFile       = "rez\\gluLogin.bin";

#pragma pack(push, 1)
struct PlayerProfile {
    uint32_t magic;
    uint32_t multiplayer;
    uint32_t created;  // seconds since 1970, UTC
    char     name[kProfileNameSize];
    uint8_t  padding[3];
    uint32_t classic_progress[3];
    uint32_t expansion_progress[3];
    uint8_t  reserved[48];
};
#pragma pack(pop)
static_assert(sizeof(PlayerProfile) == kProfileSize);

bool create_player_profile(const char* name, PlayerProfile* out);
bool load_player_profile(const char* name, PlayerProfile* out);
bool save_player_profile(const PlayerProfile* record);
bool delete_player_profile(const char* name);
// front_profile_reads: the new front end's question whether a player's classic profile reads; with
// make_local that player becomes the local one.
bool front_profile_reads(const char* name, bool make_local);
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
