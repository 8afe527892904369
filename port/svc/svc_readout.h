// What the console and the HUD use of a mod's unit readouts: the readout of a unit (title, description,
// statuses, rank), the mod's readout settings, the strokes of the status icons, and the tooltips of the data
// panel's text lines and of its two readout areas. Mod scripting is not built: every unit answers "no
// readout" and a report says so once. Tests give readouts of their own through set_readout_source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CUnit;
struct PortJson;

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

// readout_fx_apply
// One effect on the unit's readout (glow, glint, time, hold, text, rate, every, size, light) with its
// arguments as JSON (null for none); false with the refusal in `error` for an operation or argument it does
// not take. While the readout is not built yet every effect is refused with that plain text.
bool readout_fx_apply(const CUnit* unit, const char* operation, const PortJson* arguments, std::string* error);

// mod_readout_shown: a mod's unit readout is shown for the single selected unit.
bool mod_readout_shown();

// The readout's two areas of the data panel and the tooltips of its text lines.
struct ReadoutBox {
    int32_t x = 0, y = 0, width = 0, height = 0;  // in the data panel
};
// readout_area_box: the box of area 0 or 1; false for none.
bool readout_area_box(int area, ReadoutBox* box);
// readout_area_tooltip_text: the unit's tooltip of an area; false for none.
bool readout_area_tooltip_text(const CUnit* unit, int area, std::string* text);
// readout_area_tooltip_id: the id an area's tooltip is shown with; -1 for none.
int32_t readout_area_tooltip_id(int area);
// readout_line_tooltip_text: the unit's tooltip of text line 0 to 3, and whether it replaces the classic
// tooltip or follows it; false for none.
bool readout_line_tooltip_text(const CUnit* unit, int line, std::string* text, bool* replace);

// The test seam: readouts, settings and strokes of a test's own; null members answer none. A default
// source puts the stand-ins back.
struct ReadoutSource {
    bool (*lines)(const CUnit* unit, UnitReadout* readout)                           = nullptr;
    bool (*settings)(ReadoutSettings* settings)                                      = nullptr;
    std::vector<int8_t> (*strokes)(int icon)                                         = nullptr;
    std::vector<int8_t> (*icons)(int icon)                                           = nullptr;
    bool (*shown)()                                                                  = nullptr;
    bool (*area_box)(int area, ReadoutBox* box)                                      = nullptr;
    bool (*area_text)(const CUnit* unit, int area, std::string* text)                = nullptr;
    int32_t (*area_id)(int area)                                                     = nullptr;
    bool (*line_text)(const CUnit* unit, int line, std::string* text, bool* replace) = nullptr;
    bool active                                                                      = false;
};
void set_readout_source(const ReadoutSource& source);
