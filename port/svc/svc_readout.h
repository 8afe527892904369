// The test seam of a mod's readout: the console and the HUD read the built readout of engine/game/
// (unit_readout.h, readout_play.h) and the console's areas of it (port/console/port_console_readout.h),
// which answer from a test's own source while one is active.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CUnit;

struct UnitReadout;
struct ReadoutSettings;
struct ReadoutPartBox;

// The test seam: readouts, settings, strokes, the two areas' boxes and ids of a test's own; null members
// answer none. A default source puts the built readout back.
struct ReadoutSource {
    bool (*lines)(const CUnit* unit, UnitReadout* readout)                           = nullptr;
    bool (*settings)(ReadoutSettings* settings)                                      = nullptr;
    std::vector<int8_t> (*strokes)(int icon)                                         = nullptr;
    std::vector<int8_t> (*icons)(int icon)                                           = nullptr;
    bool (*shown)()                                                                  = nullptr;
    bool (*area_box)(int area, ReadoutPartBox* box)                                  = nullptr;
    bool (*area_text)(const CUnit* unit, int area, std::string* text)                = nullptr;
    int32_t (*area_id)(int area)                                                     = nullptr;
    bool (*line_text)(const CUnit* unit, int line, std::string* text, bool* replace) = nullptr;
    bool active                                                                      = false;
};
void set_readout_source(const ReadoutSource& source);
// readout_test_source: a copy of the source a test set; not active otherwise. The built readout answers from
// it while it is active.
void readout_test_source(ReadoutSource* out);
