// The window's side of the screen's table of calls, each entry the routine of the same name, and the
// window's listeners of what the screen tells it. They are placed here, with the table the screen names, so
// that they are linked wherever the screen is.
#include "engine/video/video_window_calls.h"

#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"
#include "port/window/port_window.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const VideoWindowCalls video_window_calls = {
    .presenter_exists     = presenter_exists,
    .gpu_presenter_active = gpu_presenter_active,
    .frame_pixels         = frame_pixels,
    .frame_change_count   = frame_change_count,
};

namespace {

void put_away_window() {
    release_presenter_display();
    if (game_window_exists()) {
        minimise_window();
    }
}

[[maybe_unused]] const bool kWindowHearsTheScreen =
    (video_started.listen(VideoStartedPlace::window,
                          [](const VideoStarted&, void*) { setup_video_window(nullptr); }),
     video_shut_down.listen(VideoShutDownPlace::window,
                            [](const VideoShutDown&, void*) { put_away_window(); }),
     screen_palette_set.listen(ScreenPaletteSetPlace::window,
                               [](const ScreenPaletteSet& set, void*) {
                                   set_frame_palette_and_present(set.colours, set.first, set.count);
                               }),
     palette_presents_held.listen(
         PalettePresentsHeldPlace::window,
         [](const PalettePresentsHeld& held, void*) { set_present_suppressed(held.held); }),
     screen_surface_locking.listen(
         ScreenSurfaceLockingPlace::window,
         [](const ScreenSurfaceLocking& locking, void*) { set_frame_width(locking.width); }),
     screen_surface_unlocked.listen(ScreenSurfaceUnlockedPlace::window,
                                    [](const ScreenSurfaceUnlocked&, void*) { frame_changed(); }),
     game_mouse_placed.listen(
         GameMousePlacedPlace::window,
         [](const GameMousePlaced& placed, void*) { set_game_mouse_position(placed.x, placed.y); }),
     true);

}  // namespace
