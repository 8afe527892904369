// The functions of a mode's own scripts that the set-up screen calls while the player chooses settings: a
// setting's effect (a text shown with it), its reading of the chosen map, whether it is shown, and the mode's
// preview shapes drawn over the map's preview. Each runs through the mode files' state (run_mode_script) with
// the settings and, where it reads the map, the map's analysis (port_modemap.h), never in a game's state.
//
// Every answer is remembered by its question (the mode, the function, the settings text and the map path),
// so that a screen asking every frame runs each distinct question once; the store lives for the program's run
// and is emptied whole once it holds more than 256 answers. Everything here runs on the main thread; the log
// lines go to the mods log ("vantrell_mods.log").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_modes.h"

// A shape of a mode's preview; the numbers are as the function gave them, and the screen decides how to draw.
struct PortModeShape {
    std::string         kind;  // "circle", "ring", "rect", "polygon" or "line"
    double              x = 0, y = 0, w = 0, h = 0, r = 0, x2 = 0, y2 = 0;
    std::vector<double> points;  // x, y pairs
    uint32_t            colour = 0xFFFFFF;
    double              fill   = 0;
    double              edge   = 1;
    double              width  = 1;
    double              dash   = 0;
};
// The most shapes a preview keeps.
inline constexpr size_t kModeShapesMax = 64;
// The answers the store holds before its next new question empties it.
inline constexpr size_t kModeAnswersMax = 256;

/*
==========
run_mode_function

The answer of `function` of the mode's scripts: given the setting's value (null when the settings lack it)
when a setting with an id is given, the settings object unless both the map is read and a setting is given,
and the map's analysis (none when it fails) when `read_map` is set. An empty name answers "" and true at
once. A run that fails answers "" with its flag true and logs "modes: MODE's FUNCTION does not run: REASON";
every answer, a failed one too, is remembered and given again for the same question. `flag` (optional): true
for nil, else the result's truth.
==========
*/
std::string run_mode_function(std::string* answer, const PortModeManifest& mode, const std::string& function,
                              const PortModeSetting* setting, const std::string& settings,
                              const std::string* map, bool read_map, bool* flag);
// mode_setting_effect: the setting's effect function of (value, settings).
std::string mode_setting_effect(const PortModeManifest& mode, const PortModeSetting& setting,
                                const std::string& settings);
// mode_setting_read_map: the setting's read function of (value, map); "" without a run for an empty path.
std::string mode_setting_read_map(const PortModeManifest& mode, const PortModeSetting& setting,
                                  const std::string& settings, const std::string& map);
// mode_setting_shown: the truth of the setting's shown function of (settings); true when it names none.
bool mode_setting_shown(const PortModeManifest& mode, const PortModeSetting& setting,
                        const std::string& settings);
// mode_preview_shapes: the shapes of the mode's preview function of (settings, map), at most 64; true when at
// least one was read. False for a mode without a preview, an empty map path or an answer that is no array.
bool mode_preview_shapes(const PortModeManifest& mode, const std::string& settings, const std::string& map,
                         std::vector<PortModeShape>* shapes);

// mode_answer_count: the answers held now; clear_mode_answers: none held (a new run, tests).
size_t mode_answer_count();
void   clear_mode_answers();
