// What the console and the HUD use of a mod's unit readouts: the readout of a unit (title, description,
// statuses, rank), the mod's readout settings and the strokes of the status icons. Mod scripting is not
// built: every unit answers "no readout" and a report says so once. Tests give readouts of their own
// through set_readout_source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CUnit;

struct ReadoutStatus {
    bool        shown  = true;  // shown on the unit at all
    bool        marked = true;  // marked on the unit's button
    std::string name;
    int32_t     icon       = 0;
    int32_t     colour     = 0xFFFFFF;  // 0xRRGGBB
    bool        own_colour = false;
    bool        good       = true;
    int32_t     priority   = 0;
    double      remaining  = 0;  // seconds left
    double      duration   = 0;  // 0: no duration
};

struct UnitReadout {
    bool                       valid = false;
    std::string                title;
    std::string                description;
    std::vector<ReadoutStatus> statuses;
    int32_t                    rank        = -1;  // -1 none
    int32_t                    rank_colour = 0xFFFFFF;
};

struct ReadoutSettings {
    bool    ranks = false;
    int32_t status_look =
        0;  // 1 small marks only, 2 one mark and an outline, 3 no marks, else the normal ones
};

// unit_readout_lines: the unit's readout; false for none.
bool unit_readout_lines(const CUnit* unit, UnitReadout* readout);
// readout_settings: the mod's readout settings; false without readouts.
bool readout_settings(ReadoutSettings* settings);
// status_icon_strokes: the icon's strokes (a count byte, then that many points of two signed bytes, repeated;
// 0 ends); empty for none.
std::vector<int8_t> status_icon_strokes(int icon);

// mod_icon_strokes: one of the 14 mod icons as count-prefixed polylines of (x, y) points in a 16-unit grid,
// ended by a count of 0; empty above 13 or for none.
std::vector<int8_t> mod_icon_strokes(int icon);

// mod_readout_shown: a mod's unit readout is shown for the single selected unit.
bool mod_readout_shown();

// The test seam: readouts, settings and strokes of a test's own; null members answer none. A default
// source puts the stand-ins back.
struct ReadoutSource {
    bool (*lines)(const CUnit* unit, UnitReadout* readout) = nullptr;
    bool (*settings)(ReadoutSettings* settings)            = nullptr;
    std::vector<int8_t> (*strokes)(int icon)               = nullptr;
    std::vector<int8_t> (*icons)(int icon)                 = nullptr;
    bool (*shown)()                                        = nullptr;
    bool active                                            = false;
};
void set_readout_source(const ReadoutSource& source);
