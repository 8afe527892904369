// What a HUD design drawn over the console makes of the engine's mouse. The HUD above the console is offered
// every mouse event before the console sees it and lays its design out anew each frame; each time, and
// around each event it forwards to a classic control, it writes here the point it looked at (the engine's
// mouse of that moment), whether one of its hits lies under it, and where the console's classic controls
// see the mouse. The console reads it while console_dialog_record.hud_design_active says a design draws it;
// where the design shows the classic minimap is the dialogs' record of places (dialogs/hud_places.h).
// Main thread only.
#pragma once

struct HudMouseRecord {
    int  x        = 0;  // the engine's mouse when the HUD last looked
    int  y        = 0;
    bool over_hud = false;  // a hit of the drawn design lies under it
    // Where the classic controls see the mouse: the classic point of the control the design shows under it,
    // (-1, -1) over the design but off its classic controls, the mouse itself with no design drawn or while
    // an event forwarded to a control puts the mouse at the control's point.
    int classic_x = 0;
    int classic_y = 0;
};
extern HudMouseRecord hud_mouse_record;

// hud_over_point: the record says a hit of the design lies under the screen point; a point other than the
// one it describes is not known to lie under the design.
bool hud_over_point(int x, int y);
