// What the animation scripts tell the folders above them as they run: one record per happening and one list
// of listeners each (base/event_list.h). The interpreter raises them and never names who hears; the game's
// sounds and the movers place their listeners at start.
#pragma once

#include "base/event_list.h"

// A script's sound opcode (playsnd, playsndrand, playsndbtwn) chose its sound, at the image's sprite's map
// position.
struct ScriptSoundPlayed {
    int sound = 0;
    int x     = 0;
    int y     = 0;
};
enum class ScriptSoundPlayedPlace {
    sounds,  // the sound is played at the position, for the players who hear that place
    count
};
extern EventList<ScriptSoundPlayed, ScriptSoundPlayedPlace> script_sound_played;

// A script ran the opcode that ends the ground target marker's showing.
struct ScriptMarkerHidden {};
enum class ScriptMarkerHiddenPlace {
    movers,  // the marker thingy is no longer drawn
    count
};
extern EventList<ScriptMarkerHidden, ScriptMarkerHiddenPlace> script_marker_hidden;
