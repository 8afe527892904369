// What the rest of the program asks of the active HUD design, and what it passes it: the camera the width of
// the side panels, replay seeking whether a seek control is shown, the timer overlay whether a panel covers a
// point, the renderer the selection colour and the hidden slots, the input code where the panels are and
// what the mouse does over them. None of these loads anything; each reads the one active-design slot.
//
// "Current" means: the slot holds a design, it plays, the console is drawn by a HUD design and its key is
// the design key of the cached HUD settings right now. A design the player just replaced still plays until
// the next frame reloads, but it is not current, so nothing acts on controls it is about to lose.
//
// Also here: the hit list of the last drawn frame (the renderer writes it, HUD input reads it) and the
// preview mailbox through which the settings' HUD tab asks the front end to draw a design. Main thread only.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_words.h"

// One clickable box of the last drawn frame. A local point (x, y) of the box lands at design units
// (a·x + c·y + e, b·x + d·y + f); the inverse maps back. Active when its slot kind or action is 0 or more.
struct PortHudHit {
    double      a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    double      ia = 1, ib = 0, ic = 0, id = 1, ie = 0, iff = 0;
    double      width     = 0;
    double      height    = 0;
    int32_t     slot      = -1;
    int32_t     action    = -1;
    int32_t     actionArg = 0;
    int32_t     panel     = 0;
    const void* layer     = nullptr;  // the hit's identity from frame to frame
    int32_t     direction = 0;        // the look's meterFrom, for a seek bar
    std::string tooltip;
};

// What the HUD tab leaves for the front end's next draw: where the preview card stands, the design to draw
// with its values and snapshot, the picture under it and, when set, the slot kinds it hides instead of the
// design's own. The front end draws its items before drawPosition, then the preview, then the rest; a
// drawPosition below 0 draws the preview over every item.
struct PortHudPreviewRequest {
    float                                 x = 0, y = 0, width = 0, height = 0;
    int32_t                               drawPosition  = -1;
    PortHudPainter*                       painter       = nullptr;
    const std::vector<PortHudValue>*      values        = nullptr;
    const PortHudSnapshot*                snapshot      = nullptr;
    uint32_t                              loadCount     = 0;
    const uint8_t*                        pixels        = nullptr;  // RGBA
    int32_t                               pictureWidth  = 0;
    int32_t                               pictureHeight = 0;
    uint64_t                              pictureId     = 0;
    const std::bitset<kHudSlotKindCount>* hidden        = nullptr;
};

// The opacity below which a shown panel no longer counts as being under the pointer.
inline constexpr double kHudPanelMinOpacity = 0.05;

bool hud_design_current();
bool hud_design_has_stats_view(std::string_view view);
// which: 1 the popup, anything else the side view.
bool hud_has_stats_view_of(int which);
bool hud_has_seek_control();
// hud_replay_layout_without_clock: a replay layout with panels but neither a time nor an APM slot, so that
// the overlay's timer shows in its place.
bool hud_replay_layout_without_clock();
// x, y in 1080ths of the screen height; false on a frame where nothing of the HUD was drawn.
bool hud_point_over_panel(double x, double y);

// The hit list of the frame last drawn, with the design's width and each panel's box in design units as
// that frame placed them.
const std::vector<PortHudHit>& hud_hits();
double                         hud_hits_width();  // the design's width in 1080ths; 0 or less: none drawn
void set_hud_hits(std::vector<PortHudHit> hits, double width, std::vector<PortHudRect> panel_boxes = {});
void clear_hud_hits();
// hud_hit_panel_box: the box of a panel of the frame the hits are from; false for a panel it did not place.
bool hud_hit_panel_box(int panel, PortHudRect& box);

uint32_t hud_load_count();
double   hud_map_raise();
bool     hud_active_panel_box(int panel, PortHudRect& box);
// hud_update_hover: fires panel.hover and panel.leave on each change of a hover panel; inside false leaves
// every hovered panel.
void hud_update_hover(bool inside, double x, double y);
void hud_press_panel(int panel, int slot, int action, int action_argument);
bool hud_selection_colour(float& red, float& green, float& blue);
// hud_side_insets: in 1080ths of the screen height; both 0 until the design was given a screen size.
void hud_side_insets(double& left, double& right);
bool hud_slot_hidden(int kind);
bool hud_show_tip(const PortHudTipContent* content, const PortHudRect* anchor, int anchor_panel);
// force_hud_reload: the settings are read again and the design reloaded by the next entry point.
void force_hud_reload();

// The one-slot preview mailbox: a second post before a take replaces the first. waiting_hud_preview: the
// request a take would hand out, left in place; null when none waits.
void                                 post_hud_preview(const PortHudPreviewRequest& request);
std::optional<PortHudPreviewRequest> take_hud_preview();
const PortHudPreviewRequest*         waiting_hud_preview();
