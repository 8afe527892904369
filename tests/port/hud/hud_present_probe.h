// The design side of the present test under Xvfb, in a file of its own: the window kit's engine headers and
// the HUD's front-end fonts name their font tables alike, so one file cannot include both.
#pragma once

#include <cstdint>
#include <string>

namespace hud_test {

// Writes a design with a game.start sound into the data folder's user designs, chooses it with its sounds
// on, sets the console up for a game it draws, records the game's start and listens to the mixer.
void show_design_in_a_game(const std::string& data_folder);

struct ShownDesign {
    bool    loaded  = false;
    int32_t width   = 0;
    int32_t height  = 0;
    float   loudest = 0;  // the loudest sample the mixer gave since the start
};
// What the presents did to the design: the size it was picked at and what the mixer gave.
ShownDesign shown_design();

}  // namespace hud_test
