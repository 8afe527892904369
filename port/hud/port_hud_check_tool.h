// The HUD check tool: "vantrell --hud-check DESIGN [options]" loads one design exactly as the game loads it
// (a design folder, a ".hud" package or a plain layout file), writes a JSON report of whether it plays with
// every error and warning, and, given a screen size, lays it out through the real painter and writes where
// every panel and every drawn item lands. Designers and their tools read the report; the exit code says 0
// plays, 1 does not play, 2 a file did not read, the package did not unpack or the report did not write.
//
// It runs before the program sets up a window, sound or game data, so it needs only the design's files.
#pragma once

#include <string>
#include <vector>

// One "--pick key=value": the player's choice for a design option, kept in command-line order.
struct HudCheckPick {
    std::string key;
    std::string value;
};

// What the words after "--hud-check" ask for; a width and height of 0 mean no layout step.
struct HudCheckOptions {
    std::string               design;
    std::string               style;
    std::string               light;
    std::vector<HudCheckPick> picks;
    int                       width  = 0;
    int                       height = 0;
    std::string               out;
};

// read_hud_check_options
// Each option word takes the next word as its value; an option word that is the last word is a plain
// word. The first plain word is the design path; later ones are ignored. "--layout" is "WxH" with both
// sizes whole positive numbers: anything else leaves 0 by 0.
HudCheckOptions read_hud_check_options(const std::vector<std::string>& words);

// hud_number_json
// "%.4f" without the process locale, trailing zeros and a trailing "." removed, "-0" written "0"; a NaN or
// an infinity, which JSON cannot hold, is null.
std::string hud_number_json(double value);

// run_hud_check
// The tool over the words after "--hud-check"; the process's exit code.
int run_hud_check(const std::vector<std::string>& words);
