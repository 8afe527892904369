// The recorder's side of the engine's table of scene calls, each entry the routine of the same name, and the
// recorder's listeners of what the engine's drawing tells it.
#include "engine/base/scene_calls.h"

#include "engine/base/scene_marks.h"
#include "engine/map/map_events.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/video/screen_events.h"
#include "engine/video/view_draw_events.h"
#include "port/scene/port_scene_recorder.h"
#include "port/scene/port_terrain_rings.h"

// Constant-initialised: the entries are in place before any of the engine's code draws, start-up included.
constinit const SceneCalls scene_calls = {
    .record_scene_draw  = record_scene_draw,
    .record_scene_cloak = record_scene_cloak,
};

namespace {

// Turns the stages of a view redraw into recorder calls, made synchronously inside the engine's
// own redraw, so the recorder is told where terrain ends and sprites end relative to the draws the
// listeners below pass on. The unnamed context pointer is not needed, as the recorder is reached
// through free functions.
void follow_view_drawing(const GameViewDrawStep& drawing, void*) {
    switch (drawing.stage) {
        case GameViewDrawStep::Stage::terrain_copied:
            scene_after_terrain();
            break;
        case GameViewDrawStep::Stage::sprites_drawn:
            scene_after_sprites();
            break;
        case GameViewDrawStep::Stage::begun:
            // The view's redraw reads both marks as it goes on: it draws the whole view into a recording
            // begun, and keeps the recorder's terrain while the view is as it was drawn from.
            scene_marks.view_recording_begun = begin_scene();
            // Evaluated after begin_scene, and assigned anew at each begun stage so that no answer
            // from an earlier redraw lingers. With scene_on_gpu false the && stops there:
            // scene_view_unchanged is not called and the mark is false.
            scene_marks.view_as_kept_terrain = scene_marks.scene_on_gpu && scene_view_unchanged();
            break;
        // Nothing to do at this stage: the fog reaches the recorder through view_fog_shaded, with
        // its grid and tables. The case is spelled out and there is no default, so a compiler that
        // warns about unhandled enumerators points here when a stage is added.
        case GameViewDrawStep::Stage::fog_drawn:
            break;
    }
}

// Registers the listeners as a side effect of initialising a constant that nothing reads. The
// comma operators run the listen calls from left to right and drop their results; the closing true
// gives the bool its value. This happens during static initialisation, whose order across source
// files is not fixed, so the event objects must be able to take a listener before their own file's
// dynamic initialisers have run.
[[maybe_unused]] const bool kRecorderHearsTheDrawing =
    (game_view_draw_step.listen(GameViewDrawStepPlace::scene, follow_view_drawing),
     game_view_drawn.listen(GameViewDrawnPlace::scene, [](const GameViewDrawn&, void*) { end_scene_view(); }),
     screen_layers_drawn.listen(ScreenLayersDrawnPlace::scene,
                                [](const ScreenLayersDrawn& drawn, void*) {
                                    // The view is closed by game_view_drawn and the frame by this
                                    // separate event, so draws that come between the two still
                                    // reach the recorder as part of the frame.
                                    finish_scene_frame(drawn.mask, drawn.width, drawn.height);
                                }),
     tileset_palette_loaded.listen(TilesetPaletteLoadedPlace::scene,
                                   [](const TilesetPaletteLoaded&, void*) { reset_scene_tileset(); }),
     image_frame_drawing.listen(ImageFrameDrawingPlace::scene,
                                [](const ImageFrameDrawing& drawing, void*) {
                                    // The two stages bracket one image's drawing, so draws
                                    // recorded in between can be tied to its source. The brackets
                                    // do not restore an outer image: after begins for A, begins
                                    // for B and the end of B, the last source set is -1, not A.
                                    if (drawing.stage == ImageFrameDrawing::Stage::begins) {
                                        set_scene_source(drawing.image_id, drawing.frame, drawing.grp_width,
                                                         drawing.grp_height);
                                    } else {
                                        // Taken for every stage other than begins. Without it,
                                        // later draws that belong to no image would still follow
                                        // the last image's source.
                                        set_scene_source(-1, 0, 0, 0);
                                    }
                                }),
     view_tile_drawn.listen(ViewTileDrawnPlace::scene,
                            [](const ViewTileDrawn& drawn, void*) {
                                record_scene_tile(drawn.tile_word, drawn.column, drawn.row);
                            }),
     star_picture_drawn.listen(StarPictureDrawnPlace::scene,
                               [](const StarPictureDrawn& drawn, void*) {
                                   record_scene_star_picture(drawn.pixels, drawn.x, drawn.y, drawn.width,
                                                             drawn.height);
                               }),
     bitmap_copied.listen(BitmapCopiedPlace::scene,
                          [](const BitmapCopied& copied, void*) {
                              // Destination comes before source, for the pointers and again for
                              // the pitches; keep the pairs in step, since swapped pitches of one
                              // type would still compile.
                              record_scene_bitmap(copied.destination, copied.source, copied.width,
                                                  copied.height, copied.destination_pitch,
                                                  copied.source_pitch, copied.table, copied.mode);
                          }),
     line_filled.listen(LineFilledPlace::scene,
                        [](const LineFilled& line, void*) {
                            record_scene_line(line.first, line.count, line.step, line.colour);
                        }),
     font_glyph_drawn.listen(FontGlyphDrawnPlace::scene,
                             [](const FontGlyphDrawn& glyph, void*) {
                                 record_scene_glyph(glyph.destination, glyph.runs, glyph.width, glyph.height,
                                                    glyph.row_skip, glyph.colours);
                             }),
     view_fog_shaded.listen(ViewFogShadedPlace::scene,
                            [](const ViewFogShaded& fog, void*) {
                                // These arguments are matched by position, not by name, so a
                                // change to the event's fields or to record_scene_fog has to be
                                // checked against this order.
                                record_scene_fog(fog.light_grid, fog.pitch, fog.size, fog.first_cell,
                                                 fog.fog_tables, fog.coarse, fog.coarse_pitch, fog.ring_width,
                                                 fog.ring_height, fog.light_ramp);
                            }),
     creep_edge_drawn.listen(CreepEdgeDrawnPlace::scene,
                             [](const CreepEdgeDrawn& drawn, void*) {
                                 record_scene_tile_edge(drawn.column, drawn.row, drawn.frame,
                                                        drawn.edge_index);
                             }),
     picture_block_freed.listen(
         PictureBlockFreedPlace::scene,
         [](const PictureBlockFreed& freed, void*) { forget_scene_picture(freed.block); }),
     true);

}  // namespace
