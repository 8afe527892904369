/*
 * Answers questions about the loaded HUD design and passes pointer events on to its timelines. The
 * queries differ in what they demand: some accept a design that is playing, while others also
 * require it to be active and built for the present settings. Besides the design slot, the state
 * here is a hit list, replaced or cleared as a whole, and a mailbox with room for one preview
 * request. Without a suitable design the queries give a neutral answer such as false, zero or
 * nothing.
 */
#include "port/hud/port_hud_queries.h"

#include <algorithm>

#include "port/console/port_console.h"
#include "port/hud/port_hud_active.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_settings.h"
#include "port/hud/port_hud_timeline_run.h"
#include "port/hud/port_hud_tip.h"
#include "port/hud/port_hud_vocab.h"

namespace {

// The three members describe one state of the screen and are set and cleared together.
struct HitList {
    std::vector<PortHudHit>  hits;
    double                   width = 0;
    std::vector<PortHudRect> panels;  // by panel index
};

HitList& hit_list() {
    static HitList list;
    return list;
}

struct PreviewMailbox {
    bool                  waiting = false;
    PortHudPreviewRequest request;
};

PreviewMailbox& mailbox() {
    static PreviewMailbox box;
    return box;
}

// The design while it plays; null otherwise.
PortHudDesign* playing_design() {
    PortHudDesign* design = hud_design_slot();
    return design != nullptr && design->plays ? design : nullptr;
}

// Stricter than playing_design: hud_design_current also compares the design's key with the one the
// settings give now.
PortHudDesign* current_design() {
    return hud_design_current() ? hud_design_slot() : nullptr;
}

// All four borders count as inside, so a point on the border shared by two boxes is held by both.
bool box_holds(const PortHudRect& box, double x, double y) {
    return x >= box.x && y >= box.y && x <= box.x + box.w && y <= box.y + box.h;
}

template <typename Test>
bool any_layer(const PortHudDesign& design, Test test) {
    for (const PortHudPanel& panel : design.layout.panels) {
        for (const PortHudLayer& layer : panel.layers) {
            if (test(layer)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// The key is worked out from the settings on each call, so a changed setting that alters it shows
// at once, before any reload.
bool hud_design_current() {
    const PortHudDesign* design = playing_design();
    return design != nullptr && hud_design_active() && design->key == hud_design_key(hud_settings());
}

// A stats slot that names no view matches nothing, not even an empty `view`.
bool hud_design_has_stats_view(std::string_view view) {
    const PortHudDesign* design = current_design();
    return design != nullptr && any_layer(*design, [view](const PortHudLayer& layer) {
               if (layer.kind != kHudLayerSlot || layer.slot != kHudSlotStats) {
                   return false;
               }
               return layer.members.stats.named && layer.members.stats.viewName == view;
           });
}

// 1 asks for the popup view; every other value asks for the side view.
bool hud_has_stats_view_of(int which) {
    return hud_design_has_stats_view(which == 1 ? "popup" : "side");
}

bool hud_has_seek_control() {
    const PortHudDesign* design = current_design();
    return design != nullptr &&
           any_layer(*design, [](const PortHudLayer& layer) { return layer.action == kHudActionReplaySeek; });
}

// A design whose panels hold no layers gives false, so an empty layout is not reported as lacking
// a clock. Either a time slot or an APM slot is enough to count as having one.
bool hud_replay_layout_without_clock() {
    const PortHudDesign* design = current_design();
    if (design == nullptr || !design->layout.replayMode) {
        return false;
    }
    bool has_layers = false;
    for (const PortHudPanel& panel : design->layout.panels) {
        has_layers = has_layers || !panel.layers.empty();
    }
    return has_layers && !any_layer(*design, [](const PortHudLayer& layer) {
               return layer.kind == kHudLayerSlot &&
                      (layer.slot == kHudSlotTime || layer.slot == kHudSlotApm);
           });
}

// Works for a playing and active design even when its key no longer matches the settings. Panels
// that are undrawn, too faint or marked as music panels let the point through.
bool hud_point_over_panel(double x, double y) {
    const PortHudDesign* design = playing_design();
    if (design == nullptr || !hud_design_active() || hit_list().hits.empty()) {
        return false;
    }
    // The painter's places and the layout's panels are separate lists that may differ in length;
    // the loop stays within both.
    const size_t count = std::min(design->painter.panelPlaces.size(), design->layout.panels.size());
    for (size_t i = 0; i < count; ++i) {
        const PortHudPanelPlace& place = design->painter.panelPlaces[i];
        if (!place.drawn || place.alpha < kHudPanelMinOpacity || design->layout.panels[i].musicPanel) {
            continue;
        }
        PortHudRect box;
        if (hud_active_panel_box(static_cast<int>(i), box) && box_holds(box, x, y)) {
            return true;
        }
    }
    return false;
}

// The reference stays valid, but its elements are replaced by the next set_hud_hits and gone after
// clear_hud_hits, so copy what must outlast those calls.
const std::vector<PortHudHit>& hud_hits() {
    return hit_list().hits;
}

double hud_hits_width() {
    return hit_list().width;
}

void set_hud_hits(std::vector<PortHudHit> hits, double width, std::vector<PortHudRect> panel_boxes) {
    hit_list().hits   = std::move(hits);
    hit_list().width  = width;
    hit_list().panels = std::move(panel_boxes);
    // Both notifications come after all three members are stored, so anything they read through
    // the getters here is already the new set.
    publish_hud_places();
    note_hud_mouse();
}

void clear_hud_hits() {
    hit_list().hits.clear();
    hit_list().width = 0;
    hit_list().panels.clear();
    publish_hud_places();
    note_hud_mouse();
}

// Reads the box stored with the hits, whereas hud_active_panel_box asks the painter. On failure
// `box` is left untouched.
bool hud_hit_panel_box(int panel, PortHudRect& box) {
    const std::vector<PortHudRect>& panels = hit_list().panels;
    if (panel < 0 || size_t(panel) >= panels.size()) {
        return false;
    }
    box = panels[size_t(panel)];
    return true;
}

uint32_t hud_load_count() {
    const PortHudDesign* design = hud_design_slot();
    return design != nullptr ? design->loadCount : 0;
}

double hud_map_raise() {
    return hud_settings().mapRaise;
}

bool hud_active_panel_box(int panel, PortHudRect& box) {
    const PortHudDesign* design = playing_design();
    return design != nullptr && hud_panel_box(design->painter, panel, box);
}

// Timelines fire on changes only: a pointer that rests on a panel over many calls triggers one
// hover, and one leave when it goes. With `inside` false every hovered panel is left, whatever x
// and y hold.
void hud_update_hover(bool inside, double x, double y) {
    PortHudDesign* design = playing_design();
    if (design == nullptr) {
        return;
    }
    const std::vector<PortHudPanel>& panels = design->layout.panels;
    // Growing the list keeps the known states and starts new panels as not hovered.
    design->hoveredPanels.resize(panels.size(), false);
    for (size_t i = 0; i < panels.size(); ++i) {
        if (!panels[i].hover) {
            continue;
        }
        PortHudRect box;
        const bool  over =
            inside && hud_panel_box(design->painter, static_cast<int>(i), box) && box_holds(box, x, y);
        if (over == design->hoveredPanels[i]) {
            continue;
        }
        // Stored before the trigger, so the new state already holds while the timelines are being
        // started.
        design->hoveredPanels[i] = over;
        trigger_hud_timelines(design->painter, over ? kHudOnPanelHover : kHudOnPanelLeave, panels[i].id, -1,
                              -1, -1, -1, 0);
    }
}

void hud_press_panel(int panel, int slot, int action, int action_argument) {
    PortHudDesign* design = playing_design();
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (design == nullptr || panel < 0 || static_cast<size_t>(panel) >= design->layout.panels.size()) {
        return;
    }
    trigger_hud_timelines(design->painter, kHudOnPanelPress, design->layout.panels[panel].id, slot, -1, -1,
                          action, action_argument);
}

// The three colours are written only when the result is true.
bool hud_selection_colour(float& red, float& green, float& blue) {
    const PortHudDesign* design = playing_design();
    if (design == nullptr || !design->hasSelectionColour) {
        return false;
    }
    red   = design->selectionColour[0];
    green = design->selectionColour[1];
    blue  = design->selectionColour[2];
    return true;
}

void hud_side_insets(double& left, double& right) {
    // Zeroed first, so every early return means no insets.
    left                        = 0;
    right                       = 0;
    const PortHudDesign* design = playing_design();
    if (design == nullptr || design->screenWidth <= 0 || design->key != hud_design_key(hud_settings())) {
        return;
    }
    hud_view_insets(design->painter, left, right);
}

// The range test guards the array index; a kind outside the range counts as not hidden.
bool hud_slot_hidden(int kind) {
    const PortHudDesign* design = playing_design();
    return design != nullptr && kind >= 0 && kind < kHudSlotKindCount &&
           design->hiddenSlots[static_cast<size_t>(kind)];
}

bool hud_show_tip(const PortHudTipContent* content, const PortHudRect* anchor, int anchor_panel) {
    PortHudDesign* design = playing_design();
    if (design == nullptr || !design->tooltipsOn || design->painter.tooltipPanel < 0) {
        return false;
    }
    return show_hud_tooltip(design->painter, content, anchor, anchor_panel);
}

// The design keeps its slot and may go on playing, but its emptied key no longer matches any
// non-empty key made from the settings, so hud_design_current turns false.
void force_hud_reload() {
    forget_hud_settings();
    if (PortHudDesign* design = hud_design_slot()) {
        design->key.clear();
    }
}

// A request not yet taken is overwritten; only the latest one counts.
void post_hud_preview(const PortHudPreviewRequest& request) {
    mailbox().request = request;
    mailbox().waiting = true;
}

// Hands out a copy and lowers the flag, so each posted request is taken at most once.
std::optional<PortHudPreviewRequest> take_hud_preview() {
    if (!mailbox().waiting) {
        return std::nullopt;
    }
    mailbox().waiting = false;
    return mailbox().request;
}

// Looks without taking. The pointer leads into the mailbox, so a later post changes what it shows.
const PortHudPreviewRequest* waiting_hud_preview() {
    return mailbox().waiting ? &mailbox().request : nullptr;
}
