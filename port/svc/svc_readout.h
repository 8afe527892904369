// What the console and the HUD use of a mod's readout that is not built yet: the boxes of its two areas in
// the data panel; each reports once that it is not built. The unit's readout itself is
// engine/game/unit_readout.h, its effects and whether it shows engine/game/readout_play.h. Tests give answers
// of their own through set_readout_source, which the built readout answers from too while a test's source is
// active.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CUnit;
struct PortJson;

struct UnitReadout;
struct ReadoutSettings;

// The readout's two areas of the data panel.
struct ReadoutBox {
    int32_t x = 0, y = 0, width = 0, height = 0;  // in the data panel
};
// readout_area_box: the box of area 0 or 1; false for none.
bool readout_area_box(int area, ReadoutBox* box);
// readout_area_tooltip_id: the id an area's tooltip is shown with; -1 for none.
int32_t readout_area_tooltip_id(int area);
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
// readout_test_source: a copy of the source a test set; not active otherwise. The built readout answers from
// it while it is active.
void readout_test_source(ReadoutSource* out);
