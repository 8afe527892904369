// Which techs and upgrades each player is researching: one bit per id, so that a tech or upgrade can be
// researched by one building of a player at a time (the requirement checks refuse a second with code 12).
//
// Ids below the bit-set limits (45 techs, 62 upgrades: ids 44 and 61, the "none" ids, fall inside) take a
// bit, bit n in byte n / 8 at bit n mod 8. Players 0..11 use the classic arrays; players 12..64 of a
// 65-slot game use extended arrays, registered for snapshots the first time they are used. Mod ids (from 45
// and 62) keep their state in the mod tables' per-player byte instead.
#pragma once

#include <cstdint>

inline constexpr int kTechBitLimit      = 45;
inline constexpr int kUpgradeBitLimit   = 62;
inline constexpr int kTechBitBytes      = 6;
inline constexpr int kUpgradeBitBytes   = 8;
inline constexpr int kClassicBitPlayers = 12;

extern uint8_t tech_research_bits[kClassicBitPlayers][kTechBitBytes];
extern uint8_t upgrade_research_bits[kClassicBitPlayers][kUpgradeBitBytes];

/*
==========
tech_research_bits_of / upgrade_research_bits_of

The start of a player's bit set: the classic row for players 0..11, the extended row for 12..64 while
65-slot games are on, null for any other player (no row exists for it, and reading the classic array past
its 12 rows would touch other state).
==========
*/
uint8_t* tech_research_bits_of(int player);
uint8_t* upgrade_research_bits_of(int player);

// is_*_in_progress: non-zero while the player researches the id (the masked bit itself, or the mod byte);
// 0 for a player without a row and for ids below 0.
uint8_t is_tech_in_progress(int tech, int player);
uint8_t is_upgrade_in_progress(int upgrade, int player);
void    set_tech_in_progress(int tech, int player);
void    set_upgrade_in_progress(int upgrade, int player);
void    clear_tech_in_progress(int tech, int player);
void    clear_upgrade_in_progress(int upgrade, int player);

// reset_research_bits: nobody researches anything (every new game).
void reset_research_bits();

// extended_research_regions_registered: how many times the extended arrays were registered (tests).
int extended_research_regions_registered();
