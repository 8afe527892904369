// Where a HUD design that draws the console shows the classic console's controls, in the engine's screen
// pixels. The HUD above the dialogs writes it each time it lays the design out and empties it when it stops:
// the dialogs test a point against it themselves, so a classic help over one of those controls shows as the
// HUD's own tooltip and a classic popup for one stands beside the design's panel that holds it. Empty (a test
// of the dialogs alone, or no design drawn), the classic dialogs stand alone. Main thread only.
#pragma once

struct KovelRect;

inline constexpr int kHudPlaceCapacity = 64;

struct HudControlPlace {
    // The classic control's rectangle on the classic screen, ends inclusive.
    int left   = 0;
    int top    = 0;
    int right  = 0;
    int bottom = 0;
    // The classic minimap, whose shown box a cursor confined to the minimap is held to.
    bool minimap = false;
    // The screen pixels the design shows it on, ends inclusive.
    int shown_left   = 0;
    int shown_top    = 0;
    int shown_right  = 0;
    int shown_bottom = 0;
    // The size of the box the design shows it in, in the design's units: of two places holding one point the
    // smaller is the one meant (a command card button inside the card's whole slot).
    double size = 0;
    // Where the design draws it: the point a fraction (fx, fy) across the classic rectangle lands on the
    // screen at origin + fx * across + fy * down.
    double origin_x = 0;
    double origin_y = 0;
    double across_x = 0;
    double across_y = 0;
    double down_x   = 0;
    double down_y   = 0;
    // The screen box of the design's panel that holds it (its left, top and right edges); false when the
    // design gave no box for that panel.
    bool   has_panel   = false;
    double panel_left  = 0;
    double panel_top   = 0;
    double panel_right = 0;
};

struct HudPlacesRecord {
    int             count = 0;
    HudControlPlace places[kHudPlaceCapacity];
};
extern HudPlacesRecord hud_places_record;

// hud_draws_game_console: a HUD design draws the console of a game in progress.
bool hud_draws_game_console();
// hud_place_at: the place whose classic rectangle holds the screen point, the smallest of those; null while
// no design draws the console or when none holds it.
const HudControlPlace* hud_place_at(int x, int y);
// place_beside_hud_panel: moves a popup's rectangle (ends inclusive) for a classic point next to the design's
// panel that shows the control under the point: above the panel at the point's column when there is room,
// otherwise beside the panel on its roomier side at the point's row, kept on the screen. Unchanged when no
// place holds the point or its panel is unknown.
void place_beside_hud_panel(int x, int y, KovelRect* rect);
// confine_to_hud_minimap: a rectangle a cursor is held to over the classic minimap becomes the screen box
// the design shows the minimap on; unchanged while no design draws one.
void confine_to_hud_minimap(KovelRect* rect);
