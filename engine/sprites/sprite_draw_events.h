// What the sprites' drawing tells the modern layer's effects above it as a frame's sprites are drawn: one
// record per happening and one list of listeners each (base/event_list.h). The sprites raise them and never
// name who hears; the lights place their listeners at start. Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// A frame's sprites begin to be drawn, or all of them (the deferred status bars included) have been.
struct SpriteDrawPass {
    enum class Stage : uint8_t { begins, ends };
    Stage stage = Stage::begins;
};
enum class SpriteDrawPassPlace {
    lights,  // the frame's lights begin, or end and are handed on
    count
};
extern EventList<SpriteDrawPass, SpriteDrawPassPlace> sprite_draw_pass;

// An image that is not hidden is shown this frame, at its map position.
struct ImageShown {
    int     image = 0;
    int32_t x     = 0;
    int32_t y     = 0;
};
enum class ImageShownPlace {
    lights,  // the image's light, if it has one, is queued
    count
};
extern EventList<ImageShown, ImageShownPlace> image_shown;
