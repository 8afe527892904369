#include "video/window_frame.h"

// Constant-initialised: the frame and the presenters' marks are there before the window or the screen starts.
constinit PalettedFrame    presented_frame;
constinit WindowPresenters window_presenters;
