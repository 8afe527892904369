// The wireframe: the data panel's picture of the shown unit (its control 1), drawn through colour slots
// of the draw remap that say how damaged it is: two shield slots, four damage segments and four slots of
// hit-point fill. The same colouring serves the data panel's unit boxes and cargo icons and the HUD.
//
// Which damage segment turns first is the unit's own 8-bit wireframe seed, so two equally hurt units of
// one type may look different, while one unit always looks the same. Nothing here writes game state.
#pragma once

#include <cstdint>

struct CUnit;
struct DialogControl;
struct DialogEvent;
struct DlgRect;
struct GrpHeader;

// The remap slots the wireframe frames are drawn in; their neutral values are the slots themselves.
inline constexpr int kWireShieldSlot  = 192;  // 192, 193
inline constexpr int kWireDamageSlot  = 208;  // 208..211
inline constexpr int kWireFillSlot    = 216;  // 216..219
inline constexpr int kWireColourCount = 24;   // the palette indexes of "game\twire.pcx"

// wireframe_load: "unit\wirefram\wirefram.grp" and the 24 colours of "game\twire.pcx"; wireframe_unload
// frees the picture.
void wireframe_load();
void wireframe_unload();
// wireframe_refresh: the wireframe control takes the shown unit, shown when there is one, and is redrawn.
void wireframe_refresh();

/*
==========
set_wireframe_colours

Sets slots 192, 193, 208..211 and 216..219 of the draw remap for the unit: the damage segments by
whole hit points × 9 / maximum from one of two tables chosen by bit 0 of the seed, each segment starting
where the seed says and taking the first one still free; the shields' pair by shields × 7 / maximum; the
fill by hit points × 5 / maximum. Values above their maximum count as the maximum; a maximum of 0 is the
unit's own hit points (at least 1).
==========
*/
void set_wireframe_colours(const CUnit* unit);
// reset_wireframe_colours: the neutral values back in those slots.
void reset_wireframe_colours();

// wireframe_colour: the palette index of twire colour n (0 without the colours loaded).
uint8_t wireframe_colour(int n);

int  wireframe_control_proc(DialogControl* control, DialogEvent* event);
void draw_wireframe(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
// draw_unit_wireframe: a unit's frame of a wireframe picture centred in a control through its colours,
// the remap put back afterwards (the unit boxes and cargo draw their own pictures through it).
// `kind` says which of the console's wireframe pictures it is (1 the wireframe, 2 the transport's, 3 the
// group's), whose frame of the unit's the mod's art may have moved.
void draw_unit_wireframe(const GrpHeader* picture, int kind, const CUnit* unit, DialogControl* control,
                         int x_offset, int y_offset, const DlgRect* clip);

// wireframe_frame_of: the frame of a unit type in the wireframe picture of the kind: the one the mod's art
// gives it, else a mod type takes its classic type's. wireframe_frame: the same in the wireframe picture.
int wireframe_frame_of(int kind, int type);
int wireframe_frame(int type);
// wireframe_picture: the loaded "unit\wirefram\wirefram.grp", null without a console.
const GrpHeader* wireframe_picture();
// The control that shows the wireframe (null until the data panel has one).
DialogControl* wireframe_control();
