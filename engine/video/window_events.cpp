#include "video/window_events.h"

// Constant-initialised: empty before the window places its listeners at start, whichever file runs first.
constinit EventList<VideoStarted, VideoStartedPlace>                   video_started;
constinit EventList<VideoShutDown, VideoShutDownPlace>                 video_shut_down;
constinit EventList<ScreenPaletteSet, ScreenPaletteSetPlace>           screen_palette_set;
constinit EventList<PalettePresentsHeld, PalettePresentsHeldPlace>     palette_presents_held;
constinit EventList<ScreenSurfaceLocking, ScreenSurfaceLockingPlace>   screen_surface_locking;
constinit EventList<ScreenSurfaceUnlocked, ScreenSurfaceUnlockedPlace> screen_surface_unlocked;
constinit EventList<GameMousePlaced, GameMousePlacedPlace>             game_mouse_placed;
