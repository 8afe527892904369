// A design for the painter's tests: loaded from its documents the way the program loads one (joined,
// checked and built), so that the painter sees layouts exactly as the loader makes them; and a measure of
// text that needs no font.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_documents.h"
#include "port/hud/port_hud_painter.h"

struct HudTestDesign {
    PortHudLayout layout;
    PortHudReport report;
    bool          plays = false;
};

// load_test_design
// The design's layout, with every message of its load in the failure when it is refused.
inline std::unique_ptr<HudTestDesign> load_test_design(const std::string&              layout,
                                                       const std::string&              style = "",
                                                       const std::vector<std::string>& parts = {}) {
    auto design = std::make_unique<HudTestDesign>();
    design->plays =
        load_hud_documents(layout, style, PortHudChoices{}, design->layout, design->report, parts);
    std::string messages;
    for (const std::string& error : design->report.errors) {
        messages += "error: " + error + "\n";
    }
    EXPECT_TRUE(design->plays) << messages;
    return design;
}

// A monospaced measure: every UTF-8 character is half the size wide, and the letter spacing follows each.
inline float fake_text_width(int32_t, float size, float letter_spacing, const char* text, int32_t length) {
    float width = 0;
    for (int32_t i = 0; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            width += size * 0.5f + letter_spacing;
        }
    }
    return width;
}
