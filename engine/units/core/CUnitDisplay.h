// Keeping a unit's sprite in step with its state, and the few view operations about a unit: the main image
// after a change of form, the damage overlays of buildings, the shield-hit overlay and effect images, the
// command card, centring the view on a unit, whether it lies outside the view and where its sound sits in
// the stereo field.
#pragma once

#include <cstdint>

struct CUnit;

// unit_type_image: the image a unit of the type shows: the type's construction image when construction is
// set and the type has one (0 is none), else its flingy's sprite's own image (0 for a sprite outside the
// table).
int unit_type_image(int type, bool construction);
// unit_replace_main_image: the sprite's main image becomes the type's construction image (construction set
// and the type has one) or its sprite's own image, turned to the unit's facing; the effect images and the
// damage-overlay state follow.
void unit_replace_main_image(CUnit* unit, bool construction);
/*
==========
unit_update_damage_overlays

Burns or puts out damage overlays until their level matches the hit points: all out above two thirds of
the maximum, all burning at a third or below.
==========
*/
void unit_update_damage_overlays(CUnit* unit);
// damage_overlay_level: the level of a unit of `max_hit_points` (8.8) with `hit_points` and k overlays.
int32_t damage_overlay_level(uint32_t max_hit_points, int32_t hit_points, uint32_t k);
// unit_show_shield_hit: the shield-hit overlay facing the direction the hit came from (one of 32 steps).
void unit_show_shield_hit(CUnit* unit, int direction);
// shield_hit_step: that step of a direction.
int shield_hit_step(int direction);
// unit_has_image: the unit's sprite, or else its subunit link's sprite, has an image of the id.
bool unit_has_image(const CUnit* unit, int image_id);
// unit_remove_image: removes the first image of the family [first, last] from the unit's sprite, or else
// from its subunit link's sprite.
void unit_remove_image(CUnit* unit, int first, int last);

// The command card: 228 is "no buttons", the set of a disabled unit.
inline constexpr uint16_t kNoButtonSet = 228;
// unit_set_button_set: a disabled unit that is not a building keeps its card unless the set is 228.
void unit_set_button_set(CUnit* unit, int set);

// center_view_on_unit: the view centred on the unit's tile.
void center_view_on_unit(const CUnit* unit);
// unit_is_outside_view: the unit's tile lies more than 2 tiles outside the visible map.
bool unit_is_outside_view(const CUnit* unit);
// unit_sound_pan: the stereo position of a sound at the unit, -10,000 (left) to 10,000 (right).
int32_t unit_sound_pan(const CUnit* unit);
// sound_pan_for_offset: the pan of a sound d tiles right of the screen's centre (negative: left).
int32_t sound_pan_for_offset(int32_t d);

// unit_sees_target: whether the unit's owner sees the target unit (a cloaked one only once detected), or,
// without a target, the tile of the unit's order target position.
bool unit_sees_target(const CUnit* unit, const CUnit* target);
// unit_sees_order_target: the same for the unit's order target unit, else its order target position.
bool unit_sees_order_target(const CUnit* unit);
