// What the sprites' drawing asks of the folders that show the game: the console's status bars (their routine
// and their rows) and the interface colours. Those folders sit above the sprites, so the sprites never name
// them: they call these tables, which the console and the modern layer define with their routines (each
// entry carries the routine's own name). The entries are constant from the start. The screen draws the
// images' frames and the lights hear the drawing on sprite_draw_events.h; the dirty cells the sprites mark
// and read are the screen's own state below them (base/screen.h).
#pragma once

#include <cstdint>

struct CImage;
struct CUnit;

struct SpriteConsoleCalls {
    // The status bars' draw routine, as the code address table keeps it under the bars' classic address, so
    // that the console's drawing is reached the way classic data names it; null when the table has none.
    using ImageDraw = void (*)(CImage* image);
    ImageDraw (*status_bar_routine)();
    // The unit's type has shields (the bar is 7 rows, not 5); a second bar of energy.
    bool (*unit_bar_has_shields)(const CUnit* unit);
    bool (*unit_bar_has_energy)(const CUnit* unit);
    // Entry i of the interface colours.
    uint8_t (*interface_colour)(int i);
};
extern const SpriteConsoleCalls sprite_console_calls;

// What the frame's sprites tell the modern layer before they are drawn: the map areas' ground pass, which
// paints under them. The areas' drawing defines it.
struct SpriteGroundCalls {
    void (*before_sprites)();
};
extern const SpriteGroundCalls sprite_ground_calls;

// What the team circles ask of the teams (ai/): how many players a team holds (4, 3 or 2), which caps the
// circles a sprite carries. The teams define it.
struct SpriteTeamCalls {
    int (*players_per_team)();
};
extern const SpriteTeamCalls sprite_team_calls;
