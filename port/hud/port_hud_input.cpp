/*
 * Turns mouse events over a drawn HUD design into presses on its own buttons, or into events for
 * the classic console controls that its slots stand for. A screen pixel becomes a point in the
 * 1080-unit-high design, then a point in a hit's own box, then, for a slot backed by a classic
 * control, a pixel of that control. A press on such a slot captures the mouse, so later events go
 * to the same control until that button comes up. The capture, the hovered control and a
 * forwarding flag live in one static state that the event path and the mouse queries share. The
 * records of the mouse and of the slots' screen places are filled here too.
 */
#include "port/hud/port_hud_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/base/input_events.h"
#include "engine/base/input_handlers.h"
#include "engine/base/screen.h"
#include "engine/console/hud_mouse.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/hud_places.h"
#include "port/console/port_console.h"
#include "port/hud/port_hud_active.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_dialogs.h"
#include "port/hud/port_hud_input_tip.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_replaybar.h"
#include "port/hud/port_hud_selection.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/hud/port_hud_vocab.h"
#include "port/svc/svc_bench.h"

namespace {

// Windows virtual-key codes, used as indices into the key state table.
constexpr int kKeyShift   = 0x10;
constexpr int kKeyControl = 0x11;

// What lasts from one mouse event to the next. The three other capture fields have meaning only
// while `capture` is set; `captureEnd` is the event type that ends it. `hovered` is the classic
// control that last got a forwarded move, and it is owed a leaving move once the mouse goes
// elsewhere.
struct InputState {
    bool           capture       = false;
    const void*    captureLayer  = nullptr;
    int            captureButton = -1;
    int            captureEnd    = 0;
    DialogControl* hovered       = nullptr;
    bool           forwarding    = false;
};

InputState& state() {
    static InputState s;
    return s;
}

const PortHudLayer* layer_of(const PortHudHit& hit) {
    return static_cast<const PortHudLayer*>(hit.layer);
}

// Design units to the hit's own units by its inverse matrix; the forward one (a to f) is applied
// where places are published. Bounds tests can then use a plain 0..width by 0..height box even for
// a turned or scaled layer.
void local_point(const PortHudHit& hit, double x, double y, double* lx, double* ly) {
    *lx = hit.ia * x + hit.ic * y + hit.ie;
    *ly = hit.ib * x + hit.id * y + hit.iff;
}

// A division's floor as an index 0..most: the ratio is clamped while it is still a double, so a width of
// 0 or a point far outside never becomes an undefined conversion.
int clamped_index(double x, double count, double width, int most) {
    // With x 250, count 10 and width 1000 this is floor(2.5) = 2; x equal to the width gives 10,
    // which the last line brings back to `most`.
    const double v = width > 0 ? std::floor(x * count / width) : 0.0;
    // Written as a negation so that a NaN, which fails every comparison, also ends as 0.
    if (!(v >= 0)) {
        return 0;
    }
    return v >= most ? most : static_cast<int>(v);
}

// A pixel as a whole number: truncated toward zero once it lies inside the int range.
int whole_pixel(double v) {
    // A NaN is the one value unequal to itself; std::clamp would pass it through to the int
    // conversion.
    if (!(v == v)) {
        return 0;
    }
    const double most = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(v, -most, most));
}

// Double clicks count as presses: the second press of a quick pair arrives under its own type,
// with no plain down event for it.
bool is_press(int type) {
    return type == kEventLeftDown || type == kEventLeftDouble || type == kEventRightDown ||
           type == kEventRightDouble || type == kEventMiddleDown || type == kEventMiddleDouble;
}

bool is_left_press(int type) {
    return type == kEventLeftDown || type == kEventLeftDouble;
}

// The release that ends a capture begun by this press. Any type that is neither right nor middle
// is taken as the left button, so callers pass presses only.
int ending_type(int type) {
    if (type == kEventRightDown || type == kEventRightDouble) {
        return kEventRightUp;
    }
    if (type == kEventMiddleDown || type == kEventMiddleDouble) {
        return kEventMiddleUp;
    }
    return kEventLeftUp;
}

// The layer's own "places", read at load: the input asks them at every move, so they are never copied.
const std::vector<PortHudBox>& places_of(const PortHudHit& hit) {
    // A static empty list, so the returned reference stays valid for a hit without a layer.
    static const std::vector<PortHudBox> none;
    const PortHudLayer*                  layer = layer_of(hit);
    return layer == nullptr ? none : layer->members.places;
}

// All four edges belong to the box. Where two boxes share an edge, the one tested first gets the
// point.
bool box_holds(const PortHudBox& b, double x, double y) {
    return x >= b.x && y >= b.y && x <= b.x + b.w && y <= b.y + b.h;
}

void group_press(int group, bool right) {
    // Shift wins over the rest: Shift with the right button or Control still gives 2. Without
    // Shift, either of those gives 1, and a plain left press gives 0.
    const int mode = hud_key_held(kKeyShift) ? 2 : right || hud_key_held(kKeyControl) ? 1 : 0;
    press_hud_group(group, nullptr, mode);
}

// The rows are laid out again from the current snapshot and the hit's size. A point is tested
// against the eye squares first, which answer only in a replay, and then against the boxes of rows
// without a player.
void press_players_slot(const PortHudHit& hit, double x, double y) {
    const PortHudLayer* layer = layer_of(hit);
    if (layer == nullptr) {
        return;
    }
    const PortHudSnapshot&         snapshot = hud_frame_snapshot();
    std::vector<PortHudPlayersRow> rows;
    hud_players_rows(layer->members.rows, hit.width, hit.height,
                     std::span<const PortHudPlayerRow>(snapshot.players, size_t(snapshot.player_count)),
                     rows);
    for (const PortHudPlayersRow& row : rows) {
        // The row's player is an index into the snapshot, so it is held to the player count before
        // the array is read.
        if (row.player >= 0 && row.player < snapshot.player_count) {
            const PortHudPlayerRow& p = snapshot.players[row.player];
            if (snapshot.replay != 0 && p.eye != 0 && box_holds(row.square, x, y)) {
                press_hud_eye(p.slot, nullptr);
                return;
            }
        }
    }
    for (const PortHudPlayersRow& row : rows) {
        // A row with no player and no hidden ones opens stats view 1, the view the popup action
        // toggles. A row that does count hidden players does not react here.
        if (row.player < 0 && row.hidden_count == 0 && box_holds(row.box, x, y)) {
            set_stats_view(1, true);
            return;
        }
    }
}

void press_stats_hit(const PortHudHit& hit, double x, double y) {
    const PortHudLayer* layer = layer_of(hit);
    if (layer == nullptr) {
        return;
    }
    const int              view     = layer->members.stats.view;
    const StatsRowLimits&  limits   = layer->members.stats.limits;
    const PortHudSnapshot& snapshot = hud_frame_snapshot();
    click_stats_slot(view, hit.width, hit.height, limits, x, y, snapshot);
}

// Asks whether the stats view wants this point at all. The hit search uses the answer to let the
// other points fall through to what lies below.
bool stats_slot_takes(const PortHudHit& hit, double x, double y) {
    const PortHudLayer* layer = layer_of(hit);
    if (layer == nullptr) {
        return false;
    }
    const int              view     = layer->members.stats.view;
    const StatsRowLimits&  limits   = layer->members.stats.limits;
    const PortHudSnapshot& snapshot = hud_frame_snapshot();
    return stats_slot_wants_point(view, hit.width, hit.height, limits, x, y, snapshot);
}

// Everything dropped: the HUD is not drawn, or the game ended.
void drop_input() {
    drop_seek_input();
    InputState& s  = state();
    s.capture      = false;
    s.captureLayer = nullptr;
    s.hovered      = nullptr;
    hud_update_hover(false, 0, 0);
}

}  // namespace

// The half added to each coordinate takes the pixel's centre. On a 3840 x 2160 screen with a hits
// width of 1920, pixel (100, 100) becomes (50.25, 50.25). On false, when the hits or the screen
// have no size, the outputs are left untouched.
bool hud_design_point(double px, double py, double* x, double* y) {
    const double lw = hud_hits_width();
    int          sw = 0, sh = 0;
    hud_screen_size(&sw, &sh);
    if (lw <= 0 || sw <= 0 || sh <= 0) {
        return false;
    }
    *x = (px + 0.5) * lw / sw;
    *y = (py + 0.5) * 1080.0 / sh;
    return true;
}

// The hits are walked from last to first, so a later one lies on top. An active hit (with a slot
// or an action) ends the search; a passive one is remembered while the rest of its panel is
// searched for an active one. The local point is written only when a hit is returned.
const PortHudHit* hud_hit_at(int px, int py, double* local_x, double* local_y) {
    const std::vector<PortHudHit>& hits = hud_hits();
    double                         X = 0, Y = 0;
    if (hits.empty() || !hud_design_point(px, py, &X, &Y)) {
        return nullptr;
    }
    const PortHudHit* taken = nullptr;
    double            tx = 0, ty = 0;
    for (size_t i = hits.size(); i-- > 0;) {
        const PortHudHit& hit = hits[i];
        // A passive hit hides the panels beneath it: once one is held, the walk stops at the first
        // hit of another panel. This relies on a panel's hits standing next to each other in the
        // list.
        if (taken != nullptr && hit.panel != taken->panel) {
            break;
        }
        const bool active = hit.slot >= 0 || hit.action >= 0;
        if (taken != nullptr && !active) {
            continue;
        }
        double x = 0, y = 0;
        local_point(hit, X, Y, &x, &y);
        if (!(x >= 0 && x <= hit.width && y >= 0 && y <= hit.height)) {
            continue;
        }
        // A stats slot takes only the points its view has a use for; elsewhere the search goes on
        // as if the slot were not there.
        if (hit.slot == kHudSlotStats && !stats_slot_takes(hit, x, y)) {
            continue;
        }
        taken = &hit;
        tx    = x;
        ty    = y;
        if (active) {
            break;
        }
    }
    if (taken != nullptr) {
        *local_x = tx;
        *local_y = ty;
    }
    return taken;
}

// Finds the current hit of a layer, which lets a capture remember the layer and look its hit up
// again at each event. Null when the layer has no hit now.
const PortHudHit* hud_hit_by_layer(const void* layer) {
    for (const PortHudHit& hit : hud_hits()) {
        if (hit.layer == layer) {
            return &hit;
        }
    }
    return nullptr;
}

bool hud_slot_place(const PortHudHit& hit, int n, PortHudBox* box) {
    const std::vector<PortHudBox>& places = places_of(hit);
    if (n < 0 || size_t(n) >= places.size()) {
        return false;
    }
    *box = places[size_t(n)];
    return true;
}

// Three kinds of answer: an index; -1 when the layer has places but the point is in none of them;
// -2 when it has no places, which tells the callers to divide the slot evenly.
int hud_slot_place_at(const PortHudHit& hit, double x, double y) {
    const std::vector<PortHudBox>& places = places_of(hit);
    if (places.empty()) {
        return -2;
    }
    for (size_t i = 0; i < places.size(); ++i) {
        if (box_holds(places[i], x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Gives the group box under a point as 0 to 9 for an even division, or as the index of the layer's
// own place. With -1 the box is not written.
int hud_group_box(const PortHudHit& hit, double x, double y, PortHudBox* box) {
    const int place = hud_slot_place_at(hit, x, y);
    if (place == -1) {
        return -1;
    }
    if (place >= 0) {
        hud_slot_place(hit, place, box);
        return place;
    }
    // Ten equal columns: with a width of 500 and x at 260 the index is 5, and the box runs from
    // 250 to 300 over the full height.
    const int i = clamped_index(x, 10, hit.width, 9);
    *box        = {i * hit.width / 10, 0, hit.width / 10, hit.height};
    return i;
}

// Finds the classic control behind a slot, its rectangle and dialog origin, and the area of the
// hit it is shown in. `button` matters for the card alone, where it must be 0 to 8. False for a
// slot with no classic control, or when the control cannot be had; `out` is written only on
// success.
bool hud_slot_control(const PortHudHit& hit, int button, PortHudSlotControl* out) {
    int kind = -1, index = 0;
    switch (hit.slot) {
        case kHudSlotMinimap:
        case kHudSlotSelection:
        case kHudSlotPortrait:
            // The slot's number is passed on as the console's control kind, so the numbering of
            // these three slots must agree with that of the console kinds.
            kind = hit.slot;
            break;
        case kHudSlotCard:
            if (button < 0 || button > 8) {
                return false;
            }
            kind  = kConsoleCard;
            index = button;
            break;
        case kHudSlotMenu:
            kind = kConsoleMenuPanel;
            break;
        case kHudSlotTerrain:
            kind  = kConsoleMenuPanel;
            index = 1;
            break;
        case kHudSlotDiplomacy:
            kind  = kConsoleMenuPanel;
            index = 2;
            break;
        case kHudSlotMessaging:
            kind  = kConsoleMenuPanel;
            index = 3;
            break;
        default:
            return false;
    }
    PortHudSlotControl c;
    if (!hud_input_calls().control_box(kind, index, &c.control, &c.rect) || c.control == nullptr) {
        return false;
    }
    hud_dialog_origin(c.control, &c.left, &c.top);
    // The rectangle's right and bottom are inclusive, hence the one added: 10 to 19 is ten pixels
    // wide.
    const double cw = c.rect.right - c.rect.left + 1;
    const double ch = c.rect.bottom - c.rect.top + 1;
    // The whole hit stands for a menu panel control whatever its shape, and `fill` makes any point
    // of the hit count for it.
    if (kind == kConsoleMenuPanel) {
        c.area = {0, 0, hit.width, hit.height};
        c.fill = true;
    } else if (kind == kConsoleCard) {
        PortHudBox b;
        if (!hud_slot_place(hit, button, &b)) {
            b = {button * hit.width / 9, 0, hit.width / 9, hit.height};
        }
        // Six percent is left free on each side of the button's box: one 100 units wide from 0
        // gives an inset from 6 to 94. `fill` still lets a press on that margin reach the button.
        const PortHudBox inset = {b.x + b.w * 0.06, b.y + b.h * 0.06, b.w * 0.88, b.h * 0.88};
        c.area                 = fit_rect(cw, ch, inset.x, inset.y, inset.w, inset.h);
        c.fill                 = true;
    } else if (kind == kConsoleData && hud_readout_hook() != nullptr) {
        c.area = fit_rect_with_slack(cw, ch, 0, 0, hit.width, hit.height);
    } else {
        c.area = fit_rect(cw, ch, 0, 0, hit.width, hit.height);
    }
    *out = c;
    return true;
}

// Maps a point in the hit to a pixel of its classic control in proportion to the shown area. With
// `force`, a point outside is pulled to the nearest edge, which a captured drag needs once it
// leaves the slot; without it, such a point gives false unless the control fills its hit.
bool hud_slot_point(const PortHudHit& hit, double x, double y, int button, bool force,
                    PortHudClassicPoint* out) {
    // The button is worked out from the point only when the caller names none. A capture passes
    // the button it began on, so dragging across the card does not change buttons.
    if (hit.slot == kHudSlotCard && button < 0) {
        const int place = hud_slot_place_at(hit, x, y);
        if (place == -1) {
            return false;
        }
        button = place >= 0 ? place : clamped_index(x, 9, hit.width, 8);
    }
    PortHudSlotControl c;
    // An empty or NaN area is refused here, before the divisions by its width and height.
    if (!hud_slot_control(hit, button, &c) || !(c.area.w > 0) || !(c.area.h > 0)) {
        return false;
    }
    const double fx = (x - c.area.x) / c.area.w;
    const double fy = (y - c.area.y) / c.area.h;
    if (!force && !c.fill && !(fx >= 0 && fx < 1 && fy >= 0 && fy < 1)) {
        return false;
    }
    const auto span = [](double f, int length) {
        // The upper limit stays below 1 so that the far edge remains inside the control: for a
        // length of 128, 128 x 0.999 cuts down to 127, the last pixel. A NaN counts as 0.
        const double g = f == f ? std::clamp(f, 0.0, 0.999) : 0.0;
        return static_cast<int>(length * g);
    };
    out->control = c.control;
    out->x       = c.left + c.rect.left + span(fx, c.rect.right - c.rect.left + 1);
    out->y       = c.top + c.rect.top + span(fy, c.rect.bottom - c.rect.top + 1);
    out->button  = hit.slot == kHudSlotCard ? button : -1;
    return true;
}

// Raised once per forwarded event; the listener placed at the end hands the event to the classic
// dialogs.
EventList<HudMouseForwarded, HudMouseForwardedPlace> hud_mouse_forwarded;

void forward_hud_event(const DialogEvent& event, DialogControl* control, int x, int y) {
    // The caller's event keeps its screen position; only the copy carries the classic point.
    DialogEvent copy = event;
    copy.x           = static_cast<int16_t>(x);
    copy.y           = static_cast<int16_t>(y);
    // The engine's mouse position is the one the mouse messages keep: the classic controls see a point of
    // their own for the length of a forwarded event. Putting that point moves no pointer: the one on the
    // screen stays where the player's hand put it.
    int mx = 0, my = 0;
    last_mouse_position(&mx, &my);
    set_last_mouse_position(x, y);
    set_forwarded_console_dialog(control);
    // The flag, the control and the mouse position must all be in place before the event is
    // raised. While the flag is set, hud_mouse_point returns the engine's position as it stands,
    // without mapping the already classic point a second time.
    state().forwarding = true;
    note_hud_mouse();
    hud_mouse_forwarded.raise({&copy});
    state().forwarding = false;
    set_forwarded_console_dialog(nullptr);
    // A mouse message read during the dispatch (a control that runs a loop of its own) left a newer place,
    // which stands; otherwise the engine's mouse goes back to where it was.
    int now_x = 0, now_y = 0;
    last_mouse_position(&now_x, &now_y);
    if (now_x == x && now_y == y) {
        set_last_mouse_position(mx, my);
    }
    // The record was filled with the forwarded point, so it is filled again from the position that
    // now stands.
    note_hud_mouse();
}

// Tells the last hovered control that the mouse has left by forwarding a move to (-1, -1). The
// field is cleared before that, so a call made during the forwarding finds nothing left to end.
void end_hud_forward_hover() {
    DialogControl* control = state().hovered;
    state().hovered        = nullptr;
    if (control != nullptr && console_panel_skipped(control)) {
        DialogEvent move{};
        move.type = kEventMouseMove;
        forward_hud_event(move, control, -1, -1);
    }
}

void run_hud_action(int action, int argument) {
    switch (action) {
        case kHudActionMenu:
            press_hud_button(kHudMenu);
            break;
        case kHudActionDiplomacy:
            press_hud_button(kHudDiplomacy);
            break;
        case kHudActionMessaging:
            press_hud_button(kHudMessaging);
            break;
        case kHudActionTerrain:
            press_hud_button(kHudTerrain);
            break;
        case kHudActionIdle:
            press_hud_button(kHudIdle);
            break;
        case kHudActionArmy:
            press_hud_button(kHudArmy);
            break;
        case kHudActionGroup:
            press_hud_group(argument, nullptr, 0);
            break;
        case kHudActionReplayPlay:
        case kHudActionReplaySlower:
        case kHudActionReplayFaster:
        case kHudActionReplayTv:
        case kHudActionReplayFollow:
            // The replay actions and the replay buttons must be numbered in the same order, since
            // the distance from the first action is added to the first button.
            press_hud_button(kHudPlay + action - kHudActionReplayPlay);
            break;
        case kHudActionStatsPopup:
            set_stats_view(1, !stats_view_shown(1));
            break;
        case kHudActionStatsSide:
            set_stats_view(0, !stats_view_shown(0));
            break;
        case kHudActionStatsPage:
            // An argument of -1 means the next page and -2 the previous one: from page 2 they ask
            // for 3 and 1. Any other value is the page itself.
            set_stats_page(argument == -1 ? stats_page() + 1 : argument == -2 ? stats_page() - 1 : argument);
            break;
        case kHudActionVisionPlayer:
            press_hud_eye(argument, nullptr);
            break;
        default:
            break;
    }
}

// Carries out a press on a part that no classic control takes. Groups come first because they are
// the only parts that answer the right button; after them a right press is dropped. An action is
// preferred to a slot.
void press_hud_hit(const PortHudHit& hit, double x, double y, bool right) {
    if (hit.action == kHudActionGroup) {
        group_press(hit.actionArg, right);
        return;
    }
    if (hit.slot == kHudSlotGroups) {
        PortHudBox box;
        const int  i = hud_group_box(hit, x, y, &box);
        if (i >= 0) {
            // The boxes follow the number row of a keyboard: box 0 is group 1, box 8 is group 9
            // and box 9 is group 0.
            group_press((i + 1) % 10, right);
        }
        return;
    }
    if (right) {
        return;
    }
    if (hit.action >= 0) {
        run_hud_action(hit.action, hit.actionArg);
        return;
    }
    switch (hit.slot) {
        case kHudSlotIdle:
            press_hud_button(kHudIdle);
            break;
        case kHudSlotArmy:
            press_hud_button(kHudArmy);
            break;
        case kHudSlotPlay:
        case kHudSlotSlower:
        case kHudSlotFaster:
        case kHudSlotTv:
        case kHudSlotFollow:
            // The same arithmetic as for the replay actions, so the five replay slots must also
            // follow the order of the buttons.
            press_hud_button(kHudPlay + hit.slot - kHudSlotPlay);
            break;
        case kHudSlotPlayers:
            press_players_slot(hit, x, y);
            break;
        case kHudSlotStats:
            press_stats_hit(hit, x, y);
            break;
        default:
            break;
    }
}

bool hud_design_drawn() {
    return hud_draws_game_console();
}

void hud_screen_size(int* width, int* height) {
    *width  = screen_bitmap.width;
    *height = screen_bitmap.height;
}

bool hud_key_held(int virtual_key) {
    // The range test keeps the index inside the key table.
    return virtual_key >= 0 && virtual_key < 256 && ::key_state[virtual_key] != 0;
}

namespace {

// True means the event is used up and goes no further. The order of the tests decides who gets it:
// a running capture, a seek drag, an open classic dialog, a control that holds the mouse itself,
// and last the hit under the pointer.
bool take_hud_input(DialogEvent* event) {
    InputState& s = state();
    if (!hud_design_drawn()) {
        drop_input();
        return false;
    }
    const int type = event->type;
    if (type < kEventMouseMove || type > kEventMiddleDouble) {
        return false;
    }
    double x = 0, y = 0;
    // Tested before the dialogs, so a drag begun on the design goes on even over an open one.
    // Every mouse event is taken until the release, including when the layer no longer has a hit
    // and nothing can be forwarded.
    if (s.capture) {
        const PortHudHit* hit = hud_hit_by_layer(s.captureLayer);
        double            X = 0, Y = 0;
        if (hit != nullptr && hud_design_point(event->x, event->y, &X, &Y)) {
            local_point(*hit, X, Y, &x, &y);
            PortHudClassicPoint point;
            if (hud_slot_point(*hit, x, y, s.captureButton, true, &point)) {
                forward_hud_event(*event, point.control, point.x, point.y);
            }
        }
        // The capture is dropped after the forwarding above, so the control still receives the
        // release of its button.
        if (type == s.captureEnd) {
            s.capture      = false;
            s.captureLayer = nullptr;
        }
        return true;
    }
    if (hud_seek_state().dragging) {
        seek_drag_event(*event);
        return true;
    }
    if (hud_point_in_classic_dialog(event->x, event->y)) {
        // The game menu, a message box or the chat box open over the design is drawn above it: what falls
        // inside its rectangle is the dialog's, and the design under it shows no hover and no tip.
        if (type == kEventMouseMove) {
            hud_update_hover(false, 0, 0);
            hud_seek_state().hover = false;
            end_hud_forward_hover();
            update_hud_tip(nullptr, 0, 0);
        }
        return false;
    }
    if (type == kEventMouseMove) {
        double     X = 0, Y = 0;
        const bool inside = hud_design_point(event->x, event->y, &X, &Y);
        hud_update_hover(inside, X, Y);
    }
    // The hover is already updated at this point; the event itself is left to the control that
    // holds the mouse.
    if (hud_captured_control(type) != nullptr) {
        return false;
    }
    const PortHudHit* hit   = hud_hit_at(event->x, event->y, &x, &y);
    const bool        press = is_press(type);
    if (type == kEventMouseMove) {
        hud_seek_state().hover = hit != nullptr && hit->action == kHudActionReplaySeek;
    }
    if (hit != nullptr) {
        const bool active = hit->slot >= 0 || hit->action >= 0;
        if (active && is_left_press(type)) {
            // The panel is told of a left press before the press is carried out. The action is
            // passed only for a hit without a slot, otherwise -1.
            hud_press_panel(hit->panel, hit->slot, hit->slot >= 0 ? -1 : hit->action, hit->actionArg);
        }
        if (hit->action == kHudActionReplaySeek && is_left_press(type)) {
            start_seek_drag(*hit, x, y);
            return true;
        }
        if (hit->slot == kHudSlotSelection && press_selection_slot(*hit, x, y, type)) {
            if (type == kEventMouseMove) {
                end_hud_forward_hover();
            }
            // The selection slot has dealt with the event, but only a press is reported as taken;
            // moves and releases go on to the others. A move also ends the hover of the control
            // left behind.
            return press;
        }
        // While this run record says a game is running, the menu slot works as a plain button
        // instead of forwarding to its classic control. A double click is swallowed without a
        // second press.
        if (hit->slot == kHudSlotMenu && bench_run_record.game_running) {
            if (type == kEventLeftDown) {
                press_hud_button(kHudMenu);
            }
            return press;
        }
    }
    PortHudClassicPoint point;
    // No classic control stands at this point: there is no hit, the hit has no slot, or the slot
    // maps the point to nothing. The press is then the design's own to carry out.
    if (hit == nullptr || hit->slot < 0 || !hud_slot_point(*hit, x, y, -1, false, &point)) {
        if (type == kEventMouseMove) {
            end_hud_forward_hover();
            update_hud_tip(hit, x, y);
        }
        if (hit == nullptr) {
            return false;
        }
        const bool active = hit->slot >= 0 || hit->action >= 0;
        if (active && (is_left_press(type) || type == kEventRightDown)) {
            press_hud_hit(*hit, x, y, type == kEventRightDown);
        }
        // A press on a passive part is taken too, so it does not reach what lies under the design.
        // Moves and releases are passed on.
        return press;
    }
    if (type == kEventMouseMove) {
        hide_shown_hud_tip();
        // The old control gets its leaving move before the new one gets its first; moving within
        // one control sends none.
        if (point.control != s.hovered) {
            end_hud_forward_hover();
        }
        s.hovered = point.control;
    }
    forward_hud_event(*event, point.control, point.x, point.y);
    // From here until the matching release, events go to this layer and, on the card, to this
    // button.
    if (press) {
        s.capture       = true;
        s.captureLayer  = hit->layer;
        s.captureButton = point.button;
        s.captureEnd    = ending_type(type);
    }
    return true;
}

}  // namespace

// The mouse record is filled again after every event, taken or not, because the hits or the
// position may have changed.
bool hud_handle_input(DialogEvent* event) {
    const bool taken = take_hud_input(event);
    note_hud_mouse();
    return taken;
}

bool hud_forwarding() {
    return state().forwarding;
}

void reset_hud_input() {
    drop_input();
}

// The mouse as the classic controls should see it: the mapped pixel over a slot with a control,
// (-1, -1) anywhere else on a drawn design. With no design drawn, or during a forwarded event, the
// engine's position is returned unchanged.
void hud_mouse_point(int* x, int* y) {
    last_mouse_position(x, y);
    if (!hud_design_drawn() || state().forwarding) {
        return;
    }
    const int px = *x, py = *y;
    *x = *y                = -1;
    double              lx = 0, ly = 0;
    const PortHudHit*   hit = hud_hit_at(px, py, &lx, &ly);
    PortHudClassicPoint point;
    if (hit != nullptr && hit->slot >= 0 && hud_slot_point(*hit, lx, ly, -1, false, &point)) {
        *x = point.x;
        *y = point.y;
    }
}

bool point_over_hud(int x, int y) {
    double lx = 0, ly = 0;
    return hud_design_drawn() && hud_hit_at(x, y, &lx, &ly) != nullptr;
}

// Copies the mouse into the shared record twice: as it is on the screen, and as the classic
// controls see it.
void note_hud_mouse() {
    HudMouseRecord& record = hud_mouse_record;
    last_mouse_position(&record.x, &record.y);
    record.over_hud = point_over_hud(record.x, record.y);
    hud_mouse_point(&record.classic_x, &record.classic_y);
}

// Lists each classic control with the place it is shown at, for readers of the shared record. The
// count is set to 0 first, so a HUD or screen without a size leaves an empty list.
void publish_hud_places() {
    HudPlacesRecord& record = hud_places_record;
    record.count            = 0;
    const double lw         = hud_hits_width();
    int          sw = 0, sh = 0;
    hud_screen_size(&sw, &sh);
    if (lw <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    const double sx = sw / lw, sy = sh / 1080.0;
    for (const PortHudHit& hit : hud_hits()) {
        PortHudRect panel;
        const bool  has_panel = hud_hit_panel_box(hit.panel, panel);
        // The card is one hit with nine controls, and each gets an entry of its own. Entries past
        // the capacity are left out.
        const int   buttons   = hit.slot == kHudSlotCard ? 9 : 1;
        for (int b = 0; b < buttons && record.count < kHudPlaceCapacity; ++b) {
            PortHudSlotControl c;
            if (!hud_slot_control(hit, hit.slot == kHudSlotCard ? b : -1, &c)) {
                continue;
            }
            HudControlPlace& p = record.places[record.count++];
            p.left             = c.left + c.rect.left;
            p.top              = c.top + c.rect.top;
            p.right            = c.left + c.rect.right;
            p.bottom           = c.top + c.rect.bottom;
            p.size             = c.area.w * c.area.h;
            // The shown area as a corner and two edge vectors in screen pixels. The vectors leave
            // out the matrix's offset, since they are directions; a turned layer thus keeps its
            // slant, which a left-top-right-bottom box would lose.
            p.origin_x         = (hit.a * c.area.x + hit.c * c.area.y + hit.e) * sx;
            p.origin_y         = (hit.b * c.area.x + hit.d * c.area.y + hit.f) * sy;
            p.across_x         = hit.a * c.area.w * sx;
            p.across_y         = hit.b * c.area.w * sy;
            p.down_x           = hit.c * c.area.h * sx;
            p.down_y           = hit.d * c.area.h * sy;
            p.minimap          = hit.slot == kHudSlotMinimap;
            // The shown box's corners through the hit; its pixels are those whose top left corner lies
            // inside.
            double       left = std::numeric_limits<double>::max(), top = left;
            double       right = -left, bottom = -left;
            const double xs[2] = {c.area.x, c.area.x + c.area.w};
            const double ys[2] = {c.area.y, c.area.y + c.area.h};
            for (double lx : xs) {
                for (double ly : ys) {
                    const double px = (hit.a * lx + hit.c * ly + hit.e) * sw / lw;
                    const double py = (hit.b * lx + hit.d * ly + hit.f) * sh / 1080.0;
                    left            = std::min(left, px);
                    right           = std::max(right, px);
                    top             = std::min(top, py);
                    bottom          = std::max(bottom, py);
                }
            }
            // For edges at 10.2 and 20.0 the pixels are 11 to 19: pixel 10 starts before the box,
            // and pixel 20 starts on its far edge. An edge at exactly 10.0 keeps pixel 10.
            p.shown_left   = whole_pixel(std::ceil(left));
            p.shown_top    = whole_pixel(std::ceil(top));
            p.shown_right  = whole_pixel(std::ceil(right) - 1);
            p.shown_bottom = whole_pixel(std::ceil(bottom) - 1);
            p.has_panel    = has_panel;
            p.panel_left   = has_panel ? panel.x * sx : 0;
            p.panel_top    = has_panel ? panel.y * sy : 0;
            p.panel_right  = has_panel ? (panel.x + panel.w) * sx : 0;
        }
    }
}

// Gives a member of a JSON object, without the braces around it, holding the screen box of every
// hit. The list is empty when the hits or the screen have no size.
std::string hud_hits_json() {
    std::string  text = "\"hits\":[";
    const double lw   = hud_hits_width();
    int          sw = 0, sh = 0;
    hud_screen_size(&sw, &sh);
    if (lw > 0 && sw > 0 && sh > 0) {
        bool first = true;
        for (const PortHudHit& hit : hud_hits()) {
            // The limits start reversed so that the first corner sets all four. All corners are
            // needed, since in a turned layer any of them may be the outermost.
            double       left = std::numeric_limits<double>::max(), top = left;
            double       right = -left, bottom = -left;
            const double xs[2] = {0, hit.width};
            const double ys[2] = {0, hit.height};
            for (double lx : xs) {
                for (double ly : ys) {
                    const double px = (hit.a * lx + hit.c * ly + hit.e) * sw / lw;
                    const double py = (hit.b * lx + hit.d * ly + hit.f) * sh / 1080.0;
                    left            = std::min(left, px);
                    right           = std::max(right, px);
                    top             = std::min(top, py);
                    bottom          = std::max(bottom, py);
                }
            }
            // A hit without a slot, or with a number past the name list, gets an empty name.
            const std::string_view name = hit.slot >= 0 && hit.slot < kHudSlotKindCount
                                              ? kHudSlotNamesList[size_t(hit.slot)]
                                              : std::string_view();
            char                   box[160];
            std::snprintf(box, sizeof box, "\"action\":%d,\"box\":[%d,%d,%d,%d]}", hit.action,
                          whole_pixel(left), whole_pixel(top), whole_pixel(right), whole_pixel(bottom));
            text += first ? "" : ",";
            text +=
                "{\"panel\":" + std::to_string(hit.panel) + ",\"slot\":\"" + std::string(name) + "\"," + box;
            first = false;
        }
    }
    return text + "]";
}

namespace {

// The classic dialogs tell this folder of a help over the design and that their help was hidden, and take
// the mouse events it feeds their controls; placed before main.
void show_help_over_hud(const ContextHelpOverHud& help, void*) {
    // The design's own tip is tried first; the classic help box is shown only when that reports
    // false.
    if (!show_console_tip_on_hud(-1, help.x, help.y, help.title, false, help.key, help.body, nullptr,
                                 nullptr)) {
        show_classic_context_help(help.x, help.y, help.text);
    }
}

// The constant exists for its initialiser: the comma expressions place the three listeners during
// static initialisation and end in true.
[[maybe_unused]] const bool kHelpListenersPlaced =
    (context_help_over_hud.listen(ContextHelpOverHudPlace::hud_tip, &show_help_over_hud),
     context_help_hidden.listen(ContextHelpHiddenPlace::hud_tip,
                                [](const ContextHelpHidden&, void*) { hide_hud_tip(); }),
     hud_mouse_forwarded.listen(
         HudMouseForwardedPlace::classic_dialogs,
         [](const HudMouseForwarded& forwarded, void*) { hud_dispatch_dialog_event(forwarded.event); }),
     true);

}  // namespace
