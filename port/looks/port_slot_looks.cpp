// The looks' side of the engine's table of slot colours and looks, each entry the routine of the same name,
// and the looks' listeners of the game's set-up, the map's reading and the sprites' drawing.
#include "engine/base/slot_looks.h"

#include "engine/base/map_colour_events.h"
#include "engine/game/game_events.h"
#include "engine/sprites/sprite_draw_events.h"
#include "port/data/port_players.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_looks.h"
#include "port/looks/port_map_colours.h"
#include "port/looks/port_player_colours.h"
#include "port/replay/port_replay_events.h"

// Constant-initialised: the entries are in place before any of the engine's code runs, start-up included.
constinit const SlotLooks slot_looks = {
    .look_minimap_colour_of_unit = look_minimap_colour_of_unit,
};

namespace {

// The game's set-up tells the looks where each of its colour stages comes.
void follow_colour_setting(const GameColoursSetting& setting, void*) {
    switch (setting.stage) {
        case GameColoursSetting::Stage::set_up_begins:
            clear_slot_custom_colours();
            break;
        case GameColoursSetting::Stage::looks_due:
            reload_looks();
            // The display's colours are the nearest entries in the game's palette, which is loaded by now.
            rebuild_player_colours();
            break;
        case GameColoursSetting::Stage::map_colours_due:
            apply_map_colours();
            break;
        case GameColoursSetting::Stage::option_due:
            apply_colour_option();
            break;
    }
}

// The sprites' drawing tells them where a frame's pass begins, where an image of a looked sprite begins
// and ends and where a looked sprite's images are done.
[[maybe_unused]] const bool kLooksHearTheSprites =
    (game_colours_setting.listen(GameColoursSettingPlace::looks, follow_colour_setting),
     // A colour the set-up chose rebuilds the slot's remap and minimap colour at once; one a replay or a
     // saved game restores waits for the game's rebuild.
     slot_custom_colour_chosen.listen(SlotCustomColourChosenPlace::looks,
                                      [](const SlotCustomColourChosen& e, void*) {
                                          set_slot_custom_colour(e.slot, e.red, e.green, e.blue, true);
                                      }),
     kept_custom_colour_restored.listen(KeptCustomColourRestoredPlace::looks,
                                        [](const KeptCustomColourRestored& e, void*) {
                                            set_slot_custom_colour(e.slot, e.red, e.green, e.blue, false);
                                        }),
     map_colour_reading.listen(MapColourReadingPlace::looks,
                               [](const MapColourReading& read, void*) {
                                   if (read.stage == MapColourReading::Stage::map_data_begins) {
                                       save_default_player_colours();
                                   } else {
                                       read_crgb_section(read.section);
                                   }
                               }),
     sprite_draw_pass.listen(SpriteDrawPassPlace::looks,
                             [](const SpriteDrawPass& pass, void*) {
                                 if (pass.stage == SpriteDrawPass::Stage::begins) {
                                     collect_look_draws();
                                 }
                             }),
     looked_image_drawing.listen(
         LookedImageDrawingPlace::looks,
         [](const LookedImageDrawing& e, void*) { begin_sprite_image_look(e.sprite, e.look, e.image_id); }),
     looked_image_drawn.listen(LookedImageDrawnPlace::looks,
                               [](const LookedImageDrawn&, void*) { end_look_draw(); }),
     looked_sprite_drawn.listen(
         LookedSpriteDrawnPlace::looks,
         [](const LookedSpriteDrawn& drawn, void*) { push_look_plumes(drawn.sprite, drawn.look); }),
     true);

}  // namespace
