// What the screen tells the program's window above it: one record per happening and one list of listeners
// each (base/event_list.h). The screen raises them and never names who hears; the window places its
// listeners at start, beside the frame it keeps in the screen's record (window_frame.h).
// Until then nothing hears, so a test of the screen alone draws into its own buffer and shows nothing.
// Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// The frame's colour: red, green, blue and a fourth byte (flags in, alpha 255 stored).
struct FrameColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

// The video started: the game window and its presenter are set up (the window made, or the one there
// taken) before the screen draws into them.
struct VideoStarted {};
enum class VideoStartedPlace {
    window,  // the window reads its mode, makes itself and its presenter
    count
};
extern EventList<VideoStarted, VideoStartedPlace> video_started;

// The video shut down: the display is given back (fullscreen left) and a game window still there is
// minimised, so that whatever follows (an error box, the desktop) shows.
struct VideoShutDown {};
enum class VideoShutDownPlace {
    window,  // the window leaves fullscreen, then minimises itself
    count
};
extern EventList<VideoShutDown, VideoShutDownPlace> video_shut_down;

// The screen changed its palette: `count` colours from `first` (valid only during the raise), which show
// at once.
struct ScreenPaletteSet {
    const FrameColour* colours = nullptr;
    int                first   = 0;
    int                count   = 0;
};
enum class ScreenPaletteSetPlace {
    window,  // the frame's palette takes the colours and the frame is presented (unless presents are held)
    count
};
extern EventList<ScreenPaletteSet, ScreenPaletteSetPlace> screen_palette_set;

// The colour cycle's pass began (held: at a frame-rate limit its palette changes must not present each) or
// ended (not held): the loop's own present at the limit shows what the pass changed.
struct PalettePresentsHeld {
    bool held = false;
};
enum class PalettePresentsHeldPlace {
    window,  // the presenter holds its presents back while held
    count
};
extern EventList<PalettePresentsHeld, PalettePresentsHeldPlace> palette_presents_held;

// The screen takes the frame to copy its pixels into, the frame as wide as the screen (a multiple of 16
// from 640 to 1,712); the screen then asks for the frame's pixels.
struct ScreenSurfaceLocking {
    int width = 0;
};
enum class ScreenSurfaceLockingPlace {
    window,  // the frame takes the screen's width
    count
};
extern EventList<ScreenSurfaceLocking, ScreenSurfaceLockingPlace> screen_surface_locking;

// The screen copied into the frame: whatever part changed, the whole frame goes to the window at the next
// present.
struct ScreenSurfaceUnlocked {};
enum class ScreenSurfaceUnlockedPlace {
    window,  // the frame is marked changed
    count
};
extern EventList<ScreenSurfaceUnlocked, ScreenSurfaceUnlockedPlace> screen_surface_unlocked;

// The game put the mouse at a screen point (held inside the cursor's clip): the pointer moves there.
struct GameMousePlaced {
    int x = 0;
    int y = 0;
};
enum class GameMousePlacedPlace {
    window,  // the window's pointer moves to the point's place in the window
    count
};
extern EventList<GameMousePlaced, GameMousePlacedPlace> game_mouse_placed;
