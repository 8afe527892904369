// Cheat codes of single-player games.
//
// A code toggles one bit of the cheat-flag word. The program keeps no code as text: a typed text is run
// through a one-way digest (IDEA in CBC mode under a key drawn from the classic random generator at a fixed
// seed) and compared with the digests of our code table, so reading the program does not reveal the codes.
// A change made during a game travels as the cheat-flag command, so that it takes effect at the same frame
// in the game and in its replay; the command's handler carries it out (apply_cheat_flags).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/cheat_flags.h"
#include "base/event_list.h"

// The bits of the cheat-flag word (the fast-build and free-energy bits are the unit code's, kCheatFastBuild
// and kCheatFreeEnergy).
inline constexpr uint32_t kCheatRevealMap      = 0x1;
inline constexpr uint32_t kCheatNoEnemyDamage  = 0x4;
inline constexpr uint32_t kCheatAllUpgrades    = 0x8;   // one-shot
inline constexpr uint32_t kCheatBothResources  = 0x10;  // one-shot
inline constexpr uint32_t kCheatLoseGame       = 0x40;
inline constexpr uint32_t kCheatWinGame        = 0x80;
inline constexpr uint32_t kCheatCannotLose     = 0x100;
inline constexpr uint32_t kCheatMissionJump    = 0x200;
inline constexpr uint32_t kCheatNoTechNeeded   = 0x1000;
inline constexpr uint32_t kCheatNoCountCheck   = 0x2000;
inline constexpr uint32_t kCheatRevealSecond   = 0x4000;
inline constexpr uint32_t kCheatFullSupply     = 0x20000;
inline constexpr uint32_t kCheatFirstResource  = 0x40000;  // one-shot
inline constexpr uint32_t kCheatSecondResource = 0x80000;  // one-shot
inline constexpr uint32_t kCheatKeptBit27      = 0x8000000;
inline constexpr uint32_t kCheatNoCredits      = 0x20000000;
// The bits a new game keeps of the last one.
inline constexpr uint32_t kCheatBitsKeptAcrossGames = 0x28000200;

// The cheat-flag word itself is base/cheat_flags.h, read by the world's folders below the game.

// A mission-jump code was typed (its switch on): the campaign of a race, the expansion's or not, and the
// mission it names as "<number><letter>" (the typed text's, for the length of the event).
struct MissionJumpTyped {
    int         race      = 0;
    bool        expansion = false;
    const char* number    = "";
};
enum class MissionJumpTypedPlace {
    menus,  // the named mission becomes its campaign's next one: a running game ends to the menus, which
            // start it, and the menus' own screen starts it at once; an unknown mission, or the last one,
            // changes nothing
    count
};
extern EventList<MissionJumpTyped, MissionJumpTypedPlace> mission_jump_typed;

// cheat_digest: the 8-byte digest of a typed text (lower-cased, at most 255 characters); the key schedule
// is wiped after use and the classic generator is reseeded from the clock.
void cheat_digest(const char* text, uint8_t out[8]);

/*
==========
check_cheat_code

1 when the text is a code (the flags may have changed), 0 otherwise; always 0 in a network game. During a
running game the flag codes count only when the game type allows cheats.
==========
*/
int check_cheat_code(const char* text, uint32_t* flags);
// toggle_cheat_flag_by_digest: 1 when the digest is one of the flag codes (its bit toggled), else 0.
int toggle_cheat_flag_by_digest(const uint8_t digest[8], uint32_t* flags);

/*
==========
apply_cheat_flags

Stores the new word and carries out its effects: the reveal switches, the one-shot gifts (cleared after
use), the message that cheats changed. Nothing in a network game. `name` is the acting player's, or null.
==========
*/
void apply_cheat_flags(uint32_t flags, const char* name);

// enter_typed_cheat: the in-game text box's check of a single-player line; true when the line was a code
// (then it is not chat). A changed word goes out as the cheat-flag command.
bool enter_typed_cheat(const char* text);
