/*
 * Shows a unit's state by recolouring a fixed picture through the shared draw remap.
 * wireframe_load fetches the picture and its colours, the control's init event hooks in
 * draw_wireframe, and wireframe_refresh puts the shown unit in the control's user field, where
 * draw_wireframe finds it again. draw_unit_wireframe then works out the frame, sets the remap
 * slots, draws, and puts the slots back to neutral, so the colours of one unit last for one draw
 * only. The functions share one static state, and until a control has been initialised a refresh
 * does nothing.
 */
#include "console/wirefram.h"

#include <algorithm>
#include <cstring>

#include "console/console_state_calls.h"
#include "console/statbars.h"
#include "console/statcmd.h"
#include "dialogs/dlg.h"
#include "port/base/port_alloc.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/svc/svc_moddata.h"
#include "sprites/gamepics.h"
#include "sprites/grp.h"
#include "sprites/grpblit.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr const char* kTag      = "wirefram.cpp";
constexpr int         kUnset    = 2;  // the twire colour of a slot not coloured yet, and of no shields
constexpr int         kSegments = 4;

// Shield pairs by step 0..7.
constexpr uint8_t kShieldPairs[8][2] = {{2, 2}, {9, 2}, {8, 9}, {7, 8}, {6, 7}, {5, 6}, {4, 5}, {3, 4}};
// Hit-point fill by step 0..5.
constexpr uint8_t kFillRows[6][4] = {{14, 6, 7, 8},   {19, 11, 13, 6}, {19, 11, 10, 16},
                                     {1, 18, 20, 16}, {1, 18, 20, 12}, {0, 1, 18, 10}};
// Damage segments by step 0..9: table A for seeds with bit 0 set, table B for the others.
constexpr uint8_t kDamageA[10][4] = {{10, 10, 10, 10}, {10, 10, 10, 0}, {10, 10, 0, 0}, {10, 10, 0, 1},
                                     {10, 10, 1, 1},   {10, 0, 1, 1},   {10, 1, 1, 1},  {0, 1, 1, 1},
                                     {0, 1, 1, 1},     {1, 1, 1, 1}};
constexpr uint8_t kDamageB[10][4] = {{10, 10, 10, 10}, {10, 10, 10, 0}, {10, 10, 0, 0}, {10, 0, 0, 0},
                                     {10, 0, 0, 1},    {0, 0, 0, 1},    {0, 0, 1, 1},   {0, 1, 1, 1},
                                     {0, 1, 1, 1},     {1, 1, 1, 1}};

struct WireframeState {
    GrpHeader*     picture                   = nullptr;
    uint8_t        colours[kWireColourCount] = {};
    DialogControl* control                   = nullptr;
};

WireframeState wire;

// Turns 256ths into whole points, rounding up: 1 and 256 both give 1, 257 gives 2. A unit with
// only a fraction of a point left therefore still counts as having one. The sum is made in 64 bits
// so that adding 255 cannot overflow.
int whole(int32_t value) {
    return static_cast<int>((static_cast<int64_t>(value) + 255) / 256);
}

}  // namespace

int wireframe_frame_of(int kind, int type) {
    // The frame the mod's art gives the type, else a mod type takes its classic type's frame.
    const int drawn = console_art_unit_frame(kind, type);
    // A negative answer means that the mod's art names no frame for this type; 0 is a valid frame.
    if (drawn >= 0) {
        return drawn;
    }
    if (type >= kFirstModUnitType) {
        return mod_unit_classic_type(type);
    }
    return type;
}

int wireframe_frame(int type) {
    return wireframe_frame_of(kConsoleWireframe, type);
}

const GrpHeader* wireframe_picture() {
    return wire.picture;
}

void wireframe_load() {
    wire.picture = static_cast<GrpHeader*>(
        console_art_frames(kConsoleWireframe, load_grp("unit\\wirefram\\wirefram.grp", kTag, __LINE__)));
    int32_t width  = 0;
    int32_t height = 0;
    // Cleared before the load, so entries that the picture does not fill stay at index 0 rather
    // than keeping colours from an earlier load.
    std::memset(wire.colours, 0, sizeof wire.colours);
    load_pcx_fatal("game\\twire.pcx", nullptr, wire.colours, sizeof wire.colours, &width, &height);
}

void wireframe_unload() {
    if (wire.picture != nullptr) {
        kovel_free(wire.picture, kTag, __LINE__, 0);
    }
    // Both pointers are dropped, so drawing finds no picture and a refresh no control until the
    // next load and the next init event.
    wire.picture = nullptr;
    wire.control = nullptr;
}

uint8_t wireframe_colour(int n) {
    return n >= 0 && n < kWireColourCount ? wire.colours[n] : 0;
}

void set_wireframe_colours(const CUnit* unit) {
    const int hp  = std::max(0, whole(unit->hit_points));
    int       max = whole(unit_max_hit_points(unit));
    // Keeps the divisions by the maximum below from dividing by zero.
    if (max <= 0) {
        max = std::max(1, hp);
    }
    // Mods and handicaps may raise a unit past its type's maximum: the tables end at full.
    const int     shown_hp = std::min(hp, max);
    const uint8_t seed     = unit->wireframe_random;

    // Step 9 is reached only at full hit points, because the division rounds down: 20 of 40 gives
    // 180 / 40 = 4, while 39 of 40 gives 351 / 40 = 8.
    const int   step           = shown_hp * 9 / max;
    const auto& table          = (seed & 1) != 0 ? kDamageA : kDamageB;
    bool        set[kSegments] = {};
    for (int i = 0; i < kSegments; ++i) {
        draw_remap[kWireDamageSlot + i] = wireframe_colour(kUnset);
    }
    // Colour k of the row looks for a segment, starting from three bits of the seed taken at bit
    // k. Those bits, 0..7, become a start of 0, 0, 0, 1, 1, 2, 2 or 3. From there the search goes
    // round to the first free segment; four colours for four segments mean that each finds one.
    // Seed 0 puts the colours in segments 0, 1, 2, 3, and seed 255 in 3, 0, 1, 2.
    for (int k = 0; k < kSegments; ++k) {
        const int start = ((seed >> k) & 7) * 3 / 7;
        for (int j = 0; j < kSegments; ++j) {
            const int s = (start + j) % kSegments;
            if (!set[s]) {
                set[s]                          = true;
                draw_remap[kWireDamageSlot + s] = wireframe_colour(table[step][k]);
                break;
            }
        }
    }

    // The maximum is already in whole points, while the unit's own shields are in 256ths and go
    // through whole() first. With 30 of 60 the step is 210 / 60 = 3, the pair {7, 8}. Step 0 is
    // the pair {2, 2}, so empty shields look the same as no shields.
    const int32_t max_shields = unit_max_shields(unit);
    if (unit_bar_has_shields(unit) && max_shields > 0) {
        const int shields               = std::clamp(whole(unit->shields), 0, static_cast<int>(max_shields));
        const int s                     = shields * 7 / max_shields;
        draw_remap[kWireShieldSlot]     = wireframe_colour(kShieldPairs[s][0]);
        draw_remap[kWireShieldSlot + 1] = wireframe_colour(kShieldPairs[s][1]);
    } else {
        draw_remap[kWireShieldSlot]     = wireframe_colour(kUnset);
        draw_remap[kWireShieldSlot + 1] = wireframe_colour(kUnset);
    }

    // Rounded down like the damage step, so row 5 needs full hit points: 20 of 40 gives 100 / 40 =
    // 2.
    const int fill = shown_hp * 5 / max;
    for (int i = 0; i < 4; ++i) {
        draw_remap[kWireFillSlot + i] = wireframe_colour(kFillRows[fill][i]);
    }
}

void reset_wireframe_colours() {
    for (int i = 0; i < 2; ++i) {
        draw_remap[kWireShieldSlot + i] = static_cast<uint8_t>(kWireShieldSlot + i);
    }
    for (int i = 0; i < 4; ++i) {
        draw_remap[kWireDamageSlot + i] = static_cast<uint8_t>(kWireDamageSlot + i);
        draw_remap[kWireFillSlot + i]   = static_cast<uint8_t>(kWireFillSlot + i);
    }
}

void draw_unit_wireframe(const GrpHeader* picture, int kind, const CUnit* unit, DialogControl* control,
                         int x_offset, int y_offset, const DlgRect* clip) {
    if (picture == nullptr || unit == nullptr) {
        return;
    }
    // The frame number does not come from the picture itself, so it is checked against the
    // picture's own count before use. These checks stand before the colours are set, so an early
    // return leaves the remap neutral.
    const int frame = wireframe_frame_of(kind, unit->unit_type);
    if (frame < 0 || frame >= grp_frame_count(picture) ||
        (kind == kConsoleWireframe && console_state_calls.mod_picture_replaces_classic(1, frame))) {
        return;  // a mod's own wireframe is drawn by the HD console
    }
    set_wireframe_colours(unit);
    // The added 1 puts an odd spare pixel on the left: a picture 61 wide in a control 64 wide
    // starts at (64 - 61 + 1) / 2 = 2, leaving 1 on the right. The height is treated the same way.
    const int x = control->rect.left + x_offset + (rect_width(control->rect) - picture->width + 1) / 2;
    const int y = control->rect.top + y_offset + (rect_height(control->rect) - picture->height + 1) / 2;
    draw_frame_into_target(picture, frame, x, y, clip);
    reset_wireframe_colours();
}

void draw_wireframe(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip) {
    draw_unit_wireframe(wire.picture, kConsoleWireframe, static_cast<const CUnit*>(control->user), control,
                        x_offset, y_offset, clip);
}

int wireframe_control_proc(DialogControl* control, DialogEvent* event) {
    // No unit is set yet, so a draw before the first refresh returns early on the null unit. This
    // event is answered here and does not reach the control type's own routine.
    if (event->type == kEventUser && event->user_code == kUserInit) {
        control->user = nullptr;
        control->draw = draw_wireframe;
        wire.control  = control;
        return 1;
    }
    // Forgotten only when it is the remembered control, so the end of another one does not cut off
    // the current one. The event still goes on to the type's routine below.
    if (event->type == kEventUser && event->user_code == kUserDestroy && wire.control == control) {
        wire.control = nullptr;
    }
    return control_type_proc(control->type)(control, event);
}

void wireframe_refresh() {
    if (wire.control == nullptr) {
        return;
    }
    CUnit* shown       = console_shown_unit();
    wire.control->user = shown;
    control_set_visible(wire.control, shown != nullptr);
    control_invalidate(wire.control);
}

DialogControl* wireframe_control() {
    return wire.control;
}
