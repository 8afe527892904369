// Spell effects and timed states.
//
// A landing spell marks units with timed states: a damage-absorbing barrier, slowing, disabling, damage over
// time, affliction, armour loss. Each state is a byte counter in the unit record that the unit step counts
// down once every 8 frames, with an overlay image on the unit's sprite while it lasts; when a counter runs
// out, the state's end routine removes the image and undoes the effect.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr uint16_t kBarrierReserve    = 64000;  // 250 points, 8.8
inline constexpr uint8_t  kBarrierSteps      = 168;
inline constexpr uint8_t  kSlowSteps         = 75;
inline constexpr uint8_t  kAfflictionSteps   = 75;
inline constexpr uint8_t  kArmourDebuffSteps = 150;
inline constexpr int      kArmourDebuffMax   = 9;
inline constexpr uint8_t  kNoDotPlayer       = 8;

// Starting states.
void unit_apply_barrier(CUnit* unit);
void unit_barrier_absorb(CUnit* unit, int32_t amount);
void unit_apply_damage_over_time(CUnit* unit, CUnit* source, int player);
void unit_apply_lock(CUnit* unit, int steps);
void unit_apply_stun(CUnit* unit, int steps);
void unit_add_armour_debuff(CUnit* unit);
bool unit_can_self_boost(const CUnit* unit);
void unit_self_boost(CUnit* unit);

// Area effects of a landing projectile.
void apply_slow_area(int32_t x, int32_t y, CUnit* source);
void apply_affliction_area(int32_t x, int32_t y, CUnit* source);
void apply_drain_area(int32_t x, int32_t y, CUnit* source);
void apply_armour_debuff_area(int32_t x, int32_t y, int player, CUnit* hit);

// Effects that make or take units.
// apply_spawn_from_target: the target dies for the source's player and two timed units of type 40 come out
// of it beside its position (none from a hallucination).
void apply_spawn_from_target(CUnit* source, CUnit* target);
// create_cover_area: a neutral cover unit (type 202) at the point for 900 frames.
void create_cover_area(int32_t x, int32_t y, int player);
// apply_consume: a valid target dies and the source gains 50 energy (nothing for a hallucination).
void apply_consume(CUnit* source, CUnit* target);
// unit_apply_blind: the player's blinding mark on the unit, vision refreshed on the next frame; a
// hallucination dies instead.
void unit_apply_blind(CUnit* unit, int player);

// Ending states.
void unit_end_slow(CUnit* unit);
void unit_end_affliction(CUnit* unit);
void unit_end_damage_over_time(CUnit* unit);
void unit_end_lock(CUnit* unit);
void unit_end_stun(CUnit* unit);
void unit_clear_armour_debuff(CUnit* unit);
void unit_restore(CUnit* unit);
// end_freeze: the freeze ran out: the unit acts again and loses the invincibility the freeze gave it.
void end_freeze(CUnit* unit);

// Disabling: the subunit stops acting, the unit stops and loses its command card.
void unit_disable(CUnit* unit);
// unit_remove_effect_images: the first image of the family comes off (from the unit's or its subunit's
// sprite); a unit no longer disabled gets its subunit back.
void unit_remove_effect_images(CUnit* unit, int first, int last);

// refresh_status_effect_images: after a change of form, a new main image or a copy of states: each running
// state shows its image again (never on a burrowed unit) and disables or slows as it did; a barrier or damage
// over time that the new form cannot carry ends. The counters stay as they were.
void refresh_status_effect_images(CUnit* unit);
// unit_hide_effect_images: a unit going under the ground: the barrier, damage-over-time, slow and affliction
// images go while their timers run on.
void unit_hide_effect_images(CUnit* unit);
// copy_status_effects: a twin takes every timed state of the unit beside it, with the images and speed.
void copy_status_effects(CUnit* to, const CUnit* from);

// step_status_effects: once every 8 frames, every timed state one step further.
void step_status_effects(CUnit* unit);
void step_armour_debuff(CUnit* unit);
bool unit_takes_damage_over_time(const CUnit* unit);
// unit_has_status_effect: any state that detection counts as a mark on the unit.
bool unit_has_status_effect(const CUnit* unit);
// unit_default_remove_timer: the timed life a unit starts with (0: none).
uint16_t unit_default_remove_timer(const CUnit* unit);

// spell_bullet_effect: the effect of a landing spell projectile, by the weapon's effect kind.
struct CBullet;
void spell_bullet_effect(CBullet* bullet, int effect);
