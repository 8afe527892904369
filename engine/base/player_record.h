// The classic player record: one per player in the folder "characters" of the data folder, ".spc" for
// single player and ".mpc" for multiplayer, holding one compressed block with the 112-byte record (or the
// older 52-byte one). The classic menus read and write it; the new front end's profiles keep their campaign
// progress in the same record, so both see the same player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr uint32_t kProfileMagic    = 0x00112233;
inline constexpr size_t   kProfileSize     = 112;
inline constexpr size_t   kOldProfileSize  = 52;
inline constexpr int      kProfileNameSize = 25;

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

// The menus run the multiplayer flow: its records are the ".mpc" ones.
extern uint8_t glue_multiplayer;

// The records of the current flow, by player name.
bool create_player_profile(const char* name, PlayerProfile* out);
bool load_player_profile(const char* name, PlayerProfile* out);
bool save_player_profile(const PlayerProfile* record);
bool delete_player_profile(const char* name);
// enumerate_player_profiles: each profile of the current flow that loads, in the folder's name order; the
// number passed.
int enumerate_player_profiles(void (*callback)(const PlayerProfile& record, void* context), void* context);
// player_record_folder: the data folder's "characters/", where the records live.
std::string player_record_folder();
// read_player_record: the stream's block as a record, the 112-byte form or else the older 52-byte one (the
// rest zero); false when neither reads. The caller judges the magic and the flags.
bool read_player_record(FILE* file, PlayerProfile* out);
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
