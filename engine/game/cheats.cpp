/*
 * Recognises typed codes by their digests and turns them into flag changes, resource gifts,
 * upgrades and mission jumps. enter_typed_cheat works on a copy of the flag word: check_cheat_code
 * lower-cases the text, digests it and compares it with the tables, and a changed copy is sent as
 * a command instead of being stored directly. apply_cheat_flags stores a new flag word, carries
 * out the one-time effects and clears their bits again. The key schedule has to be built before a
 * digest is taken and is cleared after use.
 */
#include "game/cheats.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/globals_map.h"
#include "base/idea.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "map/los.h"
#include "net/TurnBuffer.h"
#include "net/net_glue.h"
#include "sound/snd_music.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitEnergy.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitResearch.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/tech/TechState.h"

// Constant-initialised: empty before the menus place their listener at start-up.
constinit EventList<MissionJumpTyped, MissionJumpTypedPlace> mission_jump_typed;

namespace {

// The seed of the digest's key: four draws of the classic generator from it make the 128-bit key. Ours;
// changing it changes every digest of the table below.
inline constexpr uint32_t kCheatKeySeed = 0x5EA7C0DEu;
// Longer texts are cut to this length before the digest; the buffers hold one more byte for the
// terminator.
inline constexpr size_t   kLongestCode  = 255;

// The codes, as the digests of their texts under the key above (the texts themselves are kept nowhere in
// the program). One code per flag bit; then the credits switch, the music switch and the six mission-jump
// prefixes (one per campaign: the three races of the first product, then of the expansion).
struct FlagCode {
    uint8_t  digest[8];
    uint32_t bit;
};

// A match flips its bit, so the same code typed again turns the flag off.
const FlagCode kFlagCodes[16] = {
    {{0xAF, 0x60, 0x98, 0x14, 0x7A, 0xBF, 0xB0, 0x32}, kCheatRevealMap},
    {{0x60, 0x79, 0xE7, 0xFD, 0xB9, 0x12, 0x01, 0x15}, kCheatFastBuild},
    {{0xF1, 0x0C, 0xFD, 0x87, 0xD8, 0xEC, 0x65, 0x07}, kCheatNoEnemyDamage},
    {{0x6B, 0x7C, 0x9F, 0x46, 0xC4, 0x2F, 0xD8, 0x45}, kCheatAllUpgrades},
    {{0x5E, 0xA6, 0x16, 0xED, 0x20, 0x68, 0x2D, 0xDC}, kCheatBothResources},
    {{0xC3, 0x31, 0xCA, 0x8C, 0x33, 0xC0, 0x15, 0x6E}, kCheatLoseGame},
    {{0x85, 0xBE, 0x61, 0xF9, 0x9A, 0x8D, 0x40, 0x04}, kCheatWinGame},
    {{0x7C, 0xF0, 0x7C, 0xAC, 0xBE, 0xE6, 0x3D, 0x5B}, kCheatCannotLose},
    {{0x4D, 0x48, 0x40, 0x37, 0xE1, 0xA1, 0x25, 0x51}, kCheatMissionJump},
    {{0xDD, 0x5D, 0xE0, 0x4D, 0x7E, 0x37, 0xA9, 0xB0}, kCheatFreeEnergy},
    {{0x86, 0xC2, 0x9A, 0xC6, 0x43, 0xFF, 0xBC, 0x4F}, kCheatNoTechNeeded},
    {{0x7C, 0x96, 0x6A, 0xFF, 0xDA, 0x6F, 0xDB, 0xC7}, kCheatNoCountCheck},
    {{0xB4, 0x4B, 0xD5, 0xD8, 0xC8, 0x06, 0x2B, 0x49}, kCheatRevealSecond},
    {{0x3A, 0xCB, 0x78, 0xD4, 0x54, 0x02, 0xE4, 0xC2}, kCheatFullSupply},
    {{0xF6, 0x66, 0xC3, 0x6F, 0x59, 0x19, 0x6C, 0xCF}, kCheatFirstResource},
    {{0x15, 0xF7, 0x3A, 0x0A, 0xC4, 0xEB, 0xB6, 0x16}, kCheatSecondResource},
};

const uint8_t kCreditsCode[8] = {0xFC, 0x11, 0x94, 0x8F, 0xF4, 0x66, 0x26, 0x3E};
const uint8_t kMusicCode[8]   = {0xB3, 0x84, 0x22, 0x63, 0xBC, 0x1E, 0x6D, 0x49};

// The digest covers exactly `length` characters of the typed text, so the two must be changed
// together.
struct MissionPrefix {
    uint8_t digest[8];
    size_t  length;
};

// The order matters: index 4 is raised as 4 % 3 = 1 with the second field true.
const MissionPrefix kMissionPrefixes[6] = {
    {{0x71, 0x34, 0x85, 0x31, 0x4E, 0x55, 0xD3, 0x74}, 15},
    {{0x1C, 0xA2, 0x4A, 0xD8, 0x11, 0xEF, 0x5E, 0x65}, 17},
    {{0xD8, 0x19, 0xC7, 0x5B, 0xCD, 0x18, 0xF4, 0xE9}, 18},
    {{0xAF, 0x74, 0xF8, 0x6A, 0x7A, 0xFF, 0x42, 0x8A}, 15},
    {{0xEC, 0xF6, 0x59, 0x90, 0xB1, 0x09, 0x82, 0xF7}, 17},
    {{0x1B, 0xD7, 0x7A, 0x64, 0xD5, 0x01, 0xC3, 0xE9}, 18},
};

// Texts of the network string table shown when cheats are turned on or off.
inline constexpr int kTextCheatOn  = 65;
inline constexpr int kTextCheatOff = 66;

// The upgrade that the all-upgrades code leaves alone, and the count of upgrade ids it walks.
inline constexpr int kUpgradeLeftAlone = 60;
inline constexpr int kUpgradeIds       = kClassicUpgradeTable + kExpansionUpgrades;

inline constexpr int32_t kBothResourcesGift = 10000;
inline constexpr int32_t kOneResourceGift   = 500;

bool same_digest(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, 8) == 0;
}

// Outside a running game codes count; inside one cheats_allowed decides.
bool cheats_count_now() {
    return !game_running || cheats_allowed();
}

void make_key_schedule(IdeaKeySchedule* schedule) {
    uint8_t key[16];
    seed_game_rand(kCheatKeySeed);
    // Each draw fills four key bytes, highest first: 0x1234 gives 00 00 12 34. The seed and the
    // order of the draws both shape the key, and a different key would match no entry in the
    // tables.
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = static_cast<uint32_t>(game_rand());
        key[4 * i]       = static_cast<uint8_t>(v >> 24);
        key[4 * i + 1]   = static_cast<uint8_t>(v >> 16);
        key[4 * i + 2]   = static_cast<uint8_t>(v >> 8);
        key[4 * i + 3]   = static_cast<uint8_t>(v);
    }
    // The classic generator serves the sounds and the screens: after the fixed seed it must not repeat.
    seed_game_rand(static_cast<uint32_t>(std::time(nullptr)));
    idea_expand_key(key, schedule);
    // The raw key is wiped from the stack once the schedule is made.
    std::memset(key, 0, sizeof key);
}

// The digest of the first `length` characters of an already lower-cased text.
void digest_of(const IdeaKeySchedule& schedule, const char* text, size_t length, uint8_t out[8]) {
    // The caller must have lower-cased the text already, or the digest will not match.
    idea_cbc_digest(schedule, reinterpret_cast<const uint8_t*>(text), length, out);
}

void give_human_slots(int32_t minerals, int32_t gas) {
    for (int n = 0; n < kClassicPlayerSlots; ++n) {
        if (player_slots[n].type == kSlotHumanOccupied) {
            player_minerals[n] += minerals;
            player_gas[n] += gas;
        }
    }
}

void raise_every_upgrade() {
    for (int n = 0; n < kClassicPlayerSlots; ++n) {
        if (player_slots[n].type != kSlotHumanOccupied) {
            continue;
        }
        for (int upgrade = 0; upgrade < kUpgradeIds; ++upgrade) {
            // One level per use: 1 of 3 becomes 2, and an upgrade at its maximum is skipped.
            const uint8_t level = get_upgrade_level(n, upgrade);
            if (upgrade == kUpgradeLeftAlone || level >= get_upgrade_max(n, upgrade)) {
                continue;
            }
            set_upgrade_level(n, upgrade, static_cast<uint8_t>(level + 1));
            if (CUnit* unit = first_player_unit(n)) {
                apply_upgrade_to_units(unit, upgrade);
            }
        }
    }
}

// The mission-jump code: a campaign's prefix, a mission number and an optional letter. 1 when the text has
// that form (whether or not the jump can be made), 0 otherwise.
int check_mission_jump(const IdeaKeySchedule& schedule, const char* text, size_t length) {
    for (int campaign = 0; campaign < 6; ++campaign) {
        const MissionPrefix& prefix = kMissionPrefixes[campaign];
        // The text must be longer than the prefix, as at least one character has to follow for the
        // number.
        if (prefix.length == 0 || prefix.length >= length) {
            continue;
        }
        uint8_t digest[8];
        digest_of(schedule, text, prefix.length, digest);
        if (!same_digest(digest, prefix.digest)) {
            continue;
        }
        const char* number = text + prefix.length;
        char*       end    = nullptr;
        const long  value  = std::strtol(number, &end, 10);
        // Accepts "3" and "3a"; refuses "a" (no digits), "-1" (negative) and "3ab" (more than one
        // letter).
        if (end == number || value < 0 ||
            (*end != '\0' && !(std::isalpha(static_cast<unsigned char>(*end)) && end[1] == '\0'))) {
            continue;
        }
        // The text of the number is passed on, not the parsed value, so the optional letter goes
        // with it.
        mission_jump_typed.raise({campaign % 3, campaign >= 3, number});
        return 1;
    }
    return 0;
}

}  // namespace

// Upper and lower case give the same digest, and a null text gives that of an empty one.
void cheat_digest(const char* text, uint8_t out[8]) {
    char   lowered[kLongestCode + 1] = {};
    size_t length                    = 0;
    for (; text != nullptr && text[length] != '\0' && length < kLongestCode; ++length) {
        lowered[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[length])));
    }
    IdeaKeySchedule schedule;
    make_key_schedule(&schedule);
    digest_of(schedule, lowered, length, out);
    idea_clear(&schedule);
}

// Returns at the first match, so one call flips at most one entry's bits; `flags` is untouched
// when 0 is returned.
int toggle_cheat_flag_by_digest(const uint8_t digest[8], uint32_t* flags) {
    if (!cheats_count_now()) {
        return 0;
    }
    for (const FlagCode& code : kFlagCodes) {
        if (same_digest(digest, code.digest)) {
            *flags ^= code.bit;
            return 1;
        }
    }
    return 0;
}

int check_cheat_code(const char* text, uint32_t* flags) {
    if (network_game_in_progress() || text == nullptr || flags == nullptr) {
        return 0;
    }
    char   lowered[kLongestCode + 1] = {};
    size_t length                    = 0;
    for (; text[length] != '\0' && length < kLongestCode; ++length) {
        lowered[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[length])));
    }
    IdeaKeySchedule schedule;
    make_key_schedule(&schedule);
    uint8_t digest[8];
    digest_of(schedule, lowered, length, digest);
    int result = toggle_cheat_flag_by_digest(digest, flags);
    // The test is repeated because a 0 from above means either no match or that codes do not count
    // now.
    if (result == 0 && cheats_count_now()) {
        if (same_digest(digest, kCreditsCode)) {
            *flags ^= kCheatNoCredits;
            result = 1;
        } else if (same_digest(digest, kMusicCode) && game_running && expansion_mode != 0 &&
                   local_race == 0) {
            // The music switch acts at once and changes no flag.
            toggle_extra_music();
            result = 1;
        }
    }
    // Prefixes are tried only while the mission-jump flag is already on, so its own code has to be
    // entered first.
    if (result == 0 && (*flags & kCheatMissionJump) != 0) {
        result = check_mission_jump(schedule, lowered, length);
    }
    idea_clear(&schedule);
    return result;
}

void apply_cheat_flags(uint32_t flags, const char*) {
    if (network_game_in_progress()) {
        return;
    }
    // The old word is kept to find which bits changed; setting a flag that was already on
    // refreshes nothing.
    const uint32_t old = cheat_flag_word;
    cheat_flag_word    = flags;
    if (game_running) {
        if ((old ^ flags) & kCheatRevealSecond) {
            screen_stale.raise({ScreenStale::When::now});
        }
        if ((old ^ flags) & kCheatRevealMap) {
            apply_reveal_flags();
            screen_stale.raise({ScreenStale::When::now});
        }
    }
    // The gift and upgrade bits are orders rather than states: each acts once in this call, in or
    // out of a running game.
    if (cheat_flag_word & kCheatBothResources) {
        give_human_slots(kBothResourcesGift, kBothResourcesGift);
    }
    if (cheat_flag_word & kCheatFirstResource) {
        give_human_slots(kOneResourceGift, 0);
    }
    if (cheat_flag_word & kCheatSecondResource) {
        give_human_slots(0, kOneResourceGift);
    }
    if (cheat_flag_word & kCheatAllUpgrades) {
        raise_every_upgrade();
    }
    // Without this clearing, the next entry of the same code would flip the bit off and give
    // nothing.
    cheat_flag_word &=
        ~(kCheatBothResources | kCheatFirstResource | kCheatSecondResource | kCheatAllUpgrades);
    if (game_running && flags != old) {
        // With a single bit flipped, a smaller word means it was cleared: 0x5 to 0x1 shows the
        // "off" text. The passed `flags` still holds the gift bits, so a gift shows as "on".
        const char* text = get_network_text(flags < old ? kTextCheatOff : kTextCheatOn);
        player_message_given.raise({.kind           = PlayerMessageGiven::Kind::chat,
                                    .text           = text != nullptr ? text : "",
                                    .player         = -1,
                                    .show_in_replay = false});
    }
    // Raised on every call that gets past the network test, even when no flag changed.
    play_shown_changed.raise({.cause = PlayShownChanged::Cause::cheats});
}

bool enter_typed_cheat(const char* text) {
    if (multiplayer_game) {
        return false;
    }
    // The check edits this copy, so the live flag word stays as it is here.
    uint32_t flags = cheat_flag_word;
    if (check_cheat_code(text, &flags) == 0) {
        return false;
    }
    // A music switch or mission jump leaves the flags equal, so no command is sent, yet the text
    // still counts as a code and true is returned.
    if (flags != cheat_flag_word) {
        send_cmd_cheat_flags(flags);
    }
    return true;
}
