// The HUD settings: which design the player chose and how (its files, light and selection colours, the slot
// kinds it hides, its sounds, tooltips and option values, how far the map is raised), read from the settings
// store's section "hud" into one cached record. VANTRELL_HUD, a layout path optionally followed by ";" and a
// style path, takes over for testing designs. The record is re-read at most once a second, and at once when
// a replay starts or ends; the active design reloads when the design key made from it changes.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "port/hud/port_hud_words.h"

struct PortHudSettings {
    std::string                    layoutFile;  // empty: no design, the classic console
    std::string                    styleFile;
    std::string                    packageFile;  // the package a user design comes from
    std::string                    light;
    bool                           hasOptions = false;
    std::string                    optionPrefix;
    std::string                    fallbackOptionPrefix;
    bool                           readInReplay = false;
    std::string                    normalLayoutFile;  // the layout a replay layout stands in for
    std::bitset<kHudSlotKindCount> hiddenSlots;
    bool                           soundOn    = true;
    bool                           tooltipsOn = true;
    std::string                    selection;
    double                         mapRaise = 0;  // 1080ths of the screen height, 0 to 200
};

// hud_settings
// The cached record, read again when it was never read, when a second or more passed since the last read,
// or when a replay started or ended since.
const PortHudSettings& hud_settings();

// forget_hud_settings
// Marks the cached record unread, so that the next hud_settings reads it at once.
void forget_hud_settings();

// read_hud_settings
// A record freshly read from the settings store (or VANTRELL_HUD).
PortHudSettings read_hud_settings();

// hud_setting_text
// The text stored under the key in section "hud" (cut to 511 characters), or the default when not stored.
std::string hud_setting_text(std::string_view key, std::string_view fallback);

// hud_design_key
// A text that changes whenever anything that shapes the loaded design changes; option values aside.
std::string hud_design_key(const PortHudSettings& settings);

// hud_option_value
// The player's value of one of the design's options: under the option prefix, else under the fallback one;
// empty keeps the option's default.
std::string hud_option_value(const PortHudSettings& settings, std::string_view option);
