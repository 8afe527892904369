// The small operations every damage, healing and cloaking path shares: a unit's hit points within its
// maximum, the kill credit that climbs from a hangar child to its carrier, the self-started mark, the
// cloak bits and cloak drawing of a unit, and the build time that construction, training, morphs and
// hangars count down.
//
// Cloak state lives in status bits 0x300 (0x100 cloaked, 0x200 cloaking in progress); `visibility`
// 0x80000000 makes every player forget what it saw of the unit until detection is evaluated again.
#pragma once

#include <cstdint>

struct CUnit;

// unit_sprite_hidden: the unit's sprite is off the map (hidden flag).
bool unit_sprite_hidden(const CUnit* unit);

// mark_self_started: status 0x8000000 on the unit and its subunit (the unit chose its target itself).
void mark_self_started(CUnit* unit);

// unit_set_hit_points: the value, at most the type's maximum with the owner's handicap.
void unit_set_hit_points(CUnit* unit, int32_t value);
void unit_add_hit_points(CUnit* unit, int32_t amount);

// credit_kill_to_parent: the kill count (at most 255) of the unit, and of each carrier above a hangar
// child in turn.
void credit_kill_to_parent(CUnit* unit);

// unit_set_cloak_bits is declared with the script unit's fields (sprites/unit_links.h).
void unit_cloak(CUnit* unit);
void unit_cloak_now(CUnit* unit);
// unit_refresh_cloak: a cloaked unit's sprite draws every image cloaked again (images that came with a new
// form or new looks); nothing for a unit that is not cloaked.
void unit_refresh_cloak(CUnit* unit);
void unit_field_cloak(CUnit* unit, int sound);
void unit_field_uncloak(CUnit* unit, int sound);

// Cheat bit of the cheat-flag word that speeds construction, research and upgrades.
inline constexpr uint32_t kCheatFastBuild = 0x2;

// unit_build_time_step: true when no time remains; otherwise the time drops (by 16 under the cheat).
bool unit_build_time_step(CUnit* unit);
