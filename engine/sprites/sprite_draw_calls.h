// What the sprites' drawing asks of the folders that show the game: the rows of a unit's status bars and the
// teams' size. Those folders sit above the sprites, so the sprites never name them: they call these tables,
// which the console and the teams define with their routines (each entry carries the routine's own name).
// The entries are constant from the start. The screen draws the images' frames, and the lights and the map
// areas' ground pass hear the drawing, on sprite_draw_events.h; the dirty cells the sprites mark and read
// and the interface colours are the screen's own state below them (base/screen.h).
#pragma once

struct CUnit;

struct SpriteConsoleCalls {
    // The rows of a unit's status bars (5; 7 with shields; 6 more for a second bar of energy or time), which
    // the console's bars draw from the unit's type and owner, for the bar image's frame.
    int (*status_bar_rows)(const CUnit* unit);
};
extern const SpriteConsoleCalls sprite_console_calls;

// What the team circles ask of the teams (ai/): how many players a team holds (4, 3 or 2), which caps the
// circles a sprite carries. The teams define it.
struct SpriteTeamCalls {
    int (*players_per_team)();
};
extern const SpriteTeamCalls sprite_team_calls;
