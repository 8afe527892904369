// The state hash's record: a frame's six domain hashes beside the frame and the synchronised random
// generator's state, in the form replays, saved games and the LAN relay's copies carry it. It sits with the
// formats, below the hasher that fills it, so that what only compares or names records (the relay) does not
// reach up to the game state the hasher walks.
#pragma once

#include <cstdint>

enum PortStateDomain : int32_t {
    kDomainUnits   = 0,
    kDomainObjects = 1,
    kDomainPlayers = 2,
    kDomainMap     = 3,
    kDomainSprites = 4,
    kDomainAi      = 5,
};
inline constexpr int32_t kStateDomainCount = 6;
// A report of differing domains is a set of the bits 1 << domain; the random state's own bit:
inline constexpr uint32_t kStateRandomBit = 0x100;
// The form of the domains' hashes: a change of what the walks feed takes the next number, so that a hash
// kept by a build of another form (a saved game's, a replay's checkpoints) is not compared with ours.
inline constexpr uint32_t kStateHashVersion = 13;

// The 64-byte record, stored in exactly this form (little-endian) in replays and saved games.
struct PortStateHash {
    uint32_t frame;
    uint32_t random_seed;
    uint32_t random_calls;
    uint32_t version;
    uint64_t domains[kStateDomainCount];
};
static_assert(sizeof(PortStateHash) == 64);

// "units", "objects", "players", "map", "sprites", "ai"; "?" for anything else.
inline const char* state_domain_name(int32_t domain) {
    static const char* const kNames[kStateDomainCount] = {"units", "objects", "players",
                                                          "map",   "sprites", "ai"};
    return static_cast<uint32_t>(domain) < static_cast<uint32_t>(kStateDomainCount) ? kNames[domain] : "?";
}
