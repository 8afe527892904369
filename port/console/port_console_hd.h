// The classic console's moving parts in HD: when the HD art draws the classic console, the portrait, the
// command buttons, the data panel's icons and bars, the resource icons and the wireframe are drawn again
// over the HD console picture, where the classic 8-bit code put them. Each frame the HD renderer asks for
// the list of items (what, which picture, where in screen pixels of the classic layout, which colours),
// built here from the classic console's dialogs; the change masks say what the classic code painted over
// the selection buttons, so that the HD renderer keeps it on top.
//
// Main thread only; nothing here is game state.
#pragma once

#include <array>
#include <cstdint>

#include "port/hd/port_hd_ui.h"

struct DialogControl;

// An HD console item is the HD overlay's item: kind, id (`index`), frame (`value`), x, y, width, height
// (`box`), extra_a and extra_b (`offset`), the colour count (`tint_count`) and the colours (`tints`).
using HdConsoleItem = PortHdUiItem;

inline constexpr int kHdConsoleItemsMost  = 64;
inline constexpr int kHdConsoleMasksMost  = 16;
inline constexpr int kHdConsoleIconsMost  = 8;
inline constexpr int kHdConsoleMaskTable  = 24;
inline constexpr int kHdConsoleModPicture = 17;

// hd_console_contents: the items of this frame, at most `capacity`; `full` when the race's HD console art
// is drawn (without it only a mod's own pictures are given, and only while the HD console is in use).
// Empties and refills the change-mask and icon-box lists, and leaves them with the HD portrait's picture in
// the HD frame's record (hd_console_frame) for the frame that asked.
int hd_console_contents(HdConsoleItem* items, int capacity, bool full);
// The HD portrait's current picture: the HD video standing for the classic portrait movie.
struct HdPortraitFrame {
    PortHdUiPicture picture;  // its change count grows by one at every new frame
    bool            from_mod = false;
};
// hd_portrait_frame: the HD video's frame at the classic movie's time, or null (no game, no classic movie,
// no HD video for it, or none decoded yet). A new classic movie closes the video of the last one.
const HdPortraitFrame* hd_portrait_frame();
// forget_hd_portrait: the video closed and the last movie forgotten.
void forget_hd_portrait();

// hd_console_icon_boxes: the resource icons' boxes the last list added ({x, y, 14, 14}), at most `most`.
int hd_console_icon_boxes(std::array<int32_t, 4>* out, int most);

// save_button_pixels / record_button_changes: the selection buttons' drawing calls them just before and
// just after it draws a button whose box's top-left stands at (x, y) of the surface being drawn; the
// changed pixels' bottom rows (at most 256 pixels) become the control's change mask.
void save_button_pixels(const DialogControl* control, int x, int y);
void record_button_changes(const DialogControl* control, int x, int y);
// The mask a control last recorded: {dx, dy, width, height} and its bits; false when none.
bool hd_console_change_mask_of(const DialogControl* control, std::array<int32_t, 4>* box,
                               std::array<uint32_t, 8>* bits);

// wireframe_uses_shade_slots: whether frame 0 to 255 of the classic wireframe picture holds a pixel of
// palette numbers 216 to 219; cached per frame (frames above 255 answer no).
bool wireframe_uses_shade_slots(int frame);
// forget_wireframe_shades: the cache emptied (a new wireframe picture).
void forget_wireframe_shades();
// wireframe_shade_decodes: how many frames the cache has decoded since it was emptied, for tests.
int wireframe_shade_decodes();

// mod_picture_replaces_classic: the HD console is in use and the mod has its own picture for that icon
// (kind 0) or wireframe frame (kind 1): the classic console leaves it out and the HD items carry it.
bool mod_picture_replaces_classic(int kind, int frame);
