// The design side of the present test under Xvfb, in a file of its own: the window kit's engine headers and
// the HUD's front-end fonts name their font tables alike, so one file cannot include both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hud_test {

// Writes a design with a game.start sound into the data folder's user designs (or the layout given),
// chooses it with its sounds on, sets the console up for a game it draws, records the game's start and
// listens to the mixer.
void show_design_in_a_game(const std::string& data_folder, const std::string& layout = "");

struct ShownDesign {
    bool    loaded  = false;
    int32_t width   = 0;
    int32_t height  = 0;
    float   loudest = 0;  // the loudest sample the mixer gave since the start
};
// What the presents did to the design: the size it was picked at and what the mixer gave.
ShownDesign shown_design();

// paint_cached_layers: after a present rendered the design's item layers, every layer in the renderer's
// cache becomes one opaque colour (0xRRGGBB) in place of its own shading, with no glow or shadow, and the
// panels are composed again from them at the next present, which renders none of the unchanged layers.
void paint_cached_layers(uint32_t rgb);

// A hit of the last drawn frame: its panel's id, its box's corner on screen and its size, in units.
struct ShownHit {
    std::string panel;
    double      x = 0, y = 0, width = 0, height = 0;
    int32_t     slot   = -1;
    int32_t     action = -1;
};
std::vector<ShownHit> shown_hits();

// choose_design_setting: the settings' "hud" "design" becomes `design`, read again at the next look.
void choose_design_setting(const std::string& design);
// design_current: a design plays and draws the console.
bool design_current();

}  // namespace hud_test
