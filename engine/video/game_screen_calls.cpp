// The screen's side of the game's table of screen calls, each entry the routine of the same name, and the
// screen's listeners of what the game tells it.
#include "game/game_screen_calls.h"

#include <cstdint>

#include "game/game_events.h"
#include "map/light.h"
#include "video/game_view.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const GameScreenCalls game_screen_calls = {
    .redraw_game_screen = redraw_game_screen,
};

namespace {

// The interface colours are the game palette's nearest entries that do not cycle.
void choose_interface_colours(const GameSettingUp& setting_up, void*) {
    if (setting_up.stage != GameSettingUp::Stage::palette_loaded) {
        return;
    }
    fill_palette_table(const_cast<KovelPaletteEntry*>(setting_up.palette),
                       [](void* palette, uint8_t red, uint8_t green, uint8_t blue) {
                           return nearest_steady_colour(
                               static_cast<const KovelPaletteEntry*>(palette),
                               red | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16);
                       });
}

[[maybe_unused]] const bool kScreenHearsTheGame =
    (game_setting_up.listen(GameSettingUpPlace::palette, choose_interface_colours),
     ended_game_left_network.listen(EndedGameLeftNetworkPlace::screen,
                                    [](const EndedGameLeftNetwork&, void*) { clear_colour_cycling(); }),
     colour_cycle_due.listen(ColourCycleDuePlace::screen,
                             [](const ColourCycleDue& due, void*) { colour_cycle_step(due.frame_limited); }),
     drag_box_drawn.listen(
         DragBoxDrawnPlace::screen,
         [](const DragBoxDrawn& box, void*) { draw_rect_outline(box.x, box.y, box.width, box.height); }),
     command_pause_changed.listen(CommandPauseChangedPlace::screen,
                                  [](const CommandPauseChanged& changed, void*) {
                                      if (changed.paused) {
                                          pause_grey_palette();
                                      } else {
                                          resume_palette_from_grey(changed.fade_steps);
                                      }
                                  }),
     true);

}  // namespace
