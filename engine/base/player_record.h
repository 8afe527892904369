// The classic player record: one per player in the folder "characters" of the data folder, ".spc" for
// single player and ".mpc" for multiplayer, holding one compressed block with the 112-byte record (or the
// older 52-byte one). The classic menus read and write it; the new front end's profiles keep their campaign
// progress in the same record, so both see the same player.
#pragma once

#include <cstddef>
#include <cstdint>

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
