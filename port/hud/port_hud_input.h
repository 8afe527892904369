// The mouse over a drawn HUD design. The window procedure offers every mouse event to hud_handle_input
// before the classic dialogs: over a slot that shows a classic control the event is forwarded to that
// control at the matching point of the classic console, so the classic code does the work; over a button of
// the design its action runs; a press on a plain part of a panel is taken so that the map under it gets no
// click, while moves and releases pass on. A press forwarded to a control captures the mouse for it until
// the matching release, the points clamped into the control. A classic dialog open over the game (the game
// menu, a message box, the chat box) is drawn above the design, so every event inside its rectangle passes
// on to it.
//
// Points: the engine's screen pixels (px, py) map to design units, 1080 a screen height: X = (px + 0.5) x
// lw / screen width, Y = (py + 0.5) x 1080 / screen height, lw the hit list's width. Main thread only.
#pragma once

#include <string>

#include "port/base/port_event_list.h"
#include "port/console/port_console_controls.h"
#include "port/hud/port_hud_grid.h"
#include "port/hud/port_hud_queries.h"

struct DialogControl;
struct DialogEvent;

// hud_handle_input: true when the HUD took the mouse event (the window procedure and the message pump offer
// it every one first).
bool hud_handle_input(DialogEvent* event);
// point_over_hud: a design is drawn and a hit lies under the screen point. hud_mouse_point: where the
// classic console code sees the engine's mouse, (-1, -1) over the HUD but off its classic controls.
// note_hud_mouse: both for the engine's mouse written into the console's record
// (engine/console/hud_mouse.h), which each offered mouse event, each event forwarded to a classic control
// and each new hit list do.
bool point_over_hud(int x, int y);
void hud_mouse_point(int* x, int* y);
void note_hud_mouse();
// publish_hud_places: writes where the hit list shows the classic console's controls into the dialogs'
// record (engine/dialogs/hud_places.h), at the screen's size of the moment; each new hit list does.
void publish_hud_places();

// What the input code asks of the classic console. Filled with the program's own; tests put a fake in its
// place and give the table back as they found it. The game's figures it reads are the frame's snapshot
// (hud_frame_snapshot, port_hud_active.h) and its panels' boxes those of the frame's hit list
// (hud_hit_panel_box, port_hud_queries.h), which a test sets. The HUD's buttons it presses through
// press_hud_button (port_hud_buttons.h) itself, its tooltips it shows on the playing design (hud_show_tip,
// port_hud_queries.h), and whether a benchmark's game runs it reads from the benchmark's record
// (port/svc/svc_bench.h).
struct PortHudInputCalls {
    bool (*control_box)(int kind, int index, DialogControl** dialog, ConsoleControlBox* box);
};
PortHudInputCalls& hud_input_calls();

// hud_design_drawn: a HUD design draws the console of a game in progress.
bool hud_design_drawn();
// hud_screen_size: the engine's screen bitmap's size in pixels, over which a drawn design's points lie.
void hud_screen_size(int* width, int* height);

// hud_key_held: the engine's keyboard state holds the virtual key down.
bool hud_key_held(int virtual_key);

// The classic control behind a slot: its dialog, the control's rectangle in the dialog, the part of the
// hit's box that shows it (local units) and whether the whole box takes points.
struct PortHudSlotControl {
    DialogControl*    control = nullptr;
    int               left    = 0;  // the dialog's top left on the screen
    int               top     = 0;
    ConsoleControlBox rect;
    PortHudBox        area;
    bool              fill = false;
};

struct PortHudClassicPoint {
    DialogControl* control = nullptr;
    int            x       = 0;
    int            y       = 0;
    int            button  = -1;  // the command card's button, -1 for other kinds
};

// hud_hit_at: the hit under the pixel and its local point; null when none. Only the topmost panel under
// the point counts; a decoration on top passes the point to an active hit of its own panel beneath it.
const PortHudHit* hud_hit_at(int px, int py, double* local_x, double* local_y);
const PortHudHit* hud_hit_by_layer(const void* layer);
// hud_design_point: the pixel in design units; false without a hit list.
bool hud_design_point(double px, double py, double* x, double* y);

bool hud_slot_control(const PortHudHit& hit, int button, PortHudSlotControl* out);
// hud_slot_point: the classic point under a local point; forced, a point outside the area is clamped in.
bool hud_slot_point(const PortHudHit& hit, double x, double y, int button, bool force,
                    PortHudClassicPoint* out);
// hud_slot_place: the layer's n-th "places" box (x, y, w, h of at least four numbers); false when none.
bool hud_slot_place(const PortHudHit& hit, int n, PortHudBox* box);
// hud_slot_place_at: the first "places" box holding the point; -1 for none, -2 when the layer has none.
int hud_slot_place_at(const PortHudHit& hit, double x, double y);
// hud_group_box: the groups slot's box under the point (0..9), its local box; -1 for none.
int hud_group_box(const PortHudHit& hit, double x, double y, PortHudBox* box);

// The HUD fed a mouse event to a classic control of the console it draws (forward_hud_event): the event's
// copy stands at the control's classic point, the engine's mouse stands there too and the console's record
// names the control's dialog as the one fed, for as long as the places hear it.
struct HudMouseForwarded {
    DialogEvent* event = nullptr;
};
enum class HudMouseForwardedPlace {
    classic_dialogs,  // the classic dialogs take it as they take the window's input
    count
};
extern EventList<HudMouseForwarded, HudMouseForwardedPlace> hud_mouse_forwarded;

// forward_hud_event: feeds the event to the control at the screen point (x, y), raising hud_mouse_forwarded.
void forward_hud_event(const DialogEvent& event, DialogControl* control, int x, int y);
void end_hud_forward_hover();
void press_hud_hit(const PortHudHit& hit, double x, double y, bool right);
void run_hud_action(int action, int argument);

// hud_hits_json: "\"hits\":[...]" with each hit's panel, slot name, action and pixel box.
std::string hud_hits_json();
// hud_forwarding: true only while an event is being forwarded to a classic control.
bool hud_forwarding();
// reset_hud_input: drops the capture, the seek drag and hover and the last hovered control.
void reset_hud_input();
