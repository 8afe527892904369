#include "map/map_calls.h"

namespace {

// The entries before a folder above fills them. The table starts with these as a constant, before any
// filler of another file runs at start-up, so a filled entry is never overwritten by these.
int keeps_no_trigger(const uint8_t*) {
    return 0;
}
void nothing_for_colour(int, uint8_t) {}
bool no() {
    return false;
}
bool sends_nothing(int32_t, int32_t) {
    return false;
}
bool no_drag(int32_t*, int32_t*) {
    return false;
}
void nothing_dirty(int, int, int, int) {}
void no_panel() {}
void no_panel_to_place(int, int) {}

constexpr MapCalls kSilentCalls = {
    .add_briefing_trigger     = keeps_no_trigger,
    .set_score_colour_remap   = nothing_for_colour,
    .network_game_in_progress = no,
    .send_minimap_ping        = sends_nothing,
    .drag_scroll_step         = no_drag,
    .dialog_input_held        = no,
    .mark_dialogs_dirty       = nothing_dirty,
    .minimap_picture_changed  = no_panel,
    .place_minimap_picture    = no_panel_to_place,
};

}  // namespace

constinit MapCalls map_calls = kSilentCalls;
