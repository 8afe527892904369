// What the scene recorder tells the window above it about the cover mask, the byte per pixel that says where
// the GPU scene's picture shows over the 8-bit frame, and about its check of that picture: the window owns
// the frame and its mask and composes what the scene records, so the scene raises these where they happen
// and never names who hears them.
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// A recording begins while the list published last was never taken: the pixels its view covered (`view_mask`,
// frame-sized, non-zero in its first `rows` rows where the view showed) are the frame's again. Raised only
// while the frame keeps the size that list was published at; the mask is valid only during the raise.
struct UntakenSceneDropped {
    const uint8_t* view_mask = nullptr;
    int            rows      = 0;
};
enum class UntakenSceneDroppedPlace {
    cover,  // the window's cover mask gives those pixels back to the frame
    count
};
extern EventList<UntakenSceneDropped, UntakenSceneDroppedPlace> untaken_scene_dropped;

// A frame's mask of the game view arrived at the screen's own size, `width` pixels wide, before the pass
// copies the screen into the frame.
struct ScreenMaskArrived {
    int width = 0;
};
enum class ScreenMaskArrivedPlace {
    frame,  // the frame takes the screen's width now, so that this pass's scene is published under it
    count
};
extern EventList<ScreenMaskArrived, ScreenMaskArrivedPlace> screen_mask_arrived;

// A frame's mask was of another size than the frame or the screen, so it says nothing of this frame.
struct SceneMaskRefused {};
enum class SceneMaskRefusedPlace {
    cover,  // the window's cover mask is emptied: no pixel shows the scene's picture
    count
};
extern EventList<SceneMaskRefused, SceneMaskRefusedPlace> scene_mask_refused;

// A frame's mask of the game view was taken (frame-sized, non-zero where the view was drawn), after the
// scene was published under it or passed over; the mask is valid only during the raise.
struct SceneFrameMasked {
    const uint8_t* mask      = nullptr;
    int            rows      = 0;      // the game view's rows of the frame
    bool           published = false;  // the scene of this frame was published
};
enum class SceneFrameMaskedPlace {
    cover,  // the window's cover mask: 1 where the mask is non-zero in the first `rows` rows when published,
            // 0 where it is non-zero elsewhere; the view narrows a zoomed view's cover after this
    count
};
extern EventList<SceneFrameMasked, SceneFrameMaskedPlace> scene_frame_masked;

// The scene's check counted a frame worth a line: one of the first 16, every 256th, or one of the first 16
// that mismatched; its figures are in the check's statistics (port_scene_check.h).
struct SceneCheckNoted {};
enum class SceneCheckNotedPlace {
    render_log,  // the window writes its render log again, the check's figures in it
    count
};
extern EventList<SceneCheckNoted, SceneCheckNotedPlace> scene_check_noted;
