// The frame the screen copies its pixels into and the presenters that show it, kept as records of the
// screen's folder: the program's window (port/window) holds its frame here, takes the frame's width as the
// screen locks it and counts each change of it, and notes whether a presenter is there and whether it draws
// on the GPU as it makes and ends one. The screen reads them as it copies and never asks the window (whether
// the game window is there and minimised it reads from the platform's window itself). Nothing here is game
// state.
#pragma once

#include <cstdint>

#include "video/window_events.h"

inline constexpr int kFrameMaxWidth  = 1712;
inline constexpr int kFrameHeight    = 480;
inline constexpr int kFrameMaxPixels = kFrameMaxWidth * kFrameHeight;

// The 8-bit frame: palette indexes, `width` bytes a row (the screen's width, a multiple of 16 from 640 to
// 1,712), and its palette. The change count grows at every change of the pixels, by the screen's copy or by
// anyone else (a video, a cleared frame), so that a copy can tell whether the frame still holds its last one.
struct PalettedFrame {
    uint8_t     pixels[kFrameMaxPixels]{};
    int32_t     width  = 640;
    int32_t     height = kFrameHeight;
    FrameColour palette[256]{};
    bool        palette_exists = false;
    bool        paletteChanged = false;
    int32_t     changeCount    = 0;
};
extern PalettedFrame presented_frame;

// The window's presenters: SDL's renderer (which shows the frame alone) and the GPU presenter (which shows
// the GPU scene through the frame's masks), each true while it is made.
struct WindowPresenters {
    bool renderer = false;
    bool gpu      = false;
};
extern WindowPresenters window_presenters;
