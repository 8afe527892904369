/*
 * Builds a dialog's background by laying nine frames of a tile picture into a newly allocated
 * bitmap, then marks the dialog as translucent. One tile picture at a time is cached for every
 * dialog, and both the drawing and the blend colour read that cache. The blend colour is therefore
 * that of the tiles loaded last, and drawing has to come before dialog_use_tiled_background for a
 * dialog to get its own tiles' colour. The bitmap belongs to the dialog, while the cache is freed
 * on a change of name or at exit.
 */
#include "dialogs/tiled_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/exit_callbacks.h"
#include "dialogs/dlg.h"
#include "dialogs/effects.h"
#include "platform/ascii.h"
#include "port/base/port_alloc.h"
#include "sprites/gamepics.h"
#include "sprites/grp.h"

namespace {

constexpr const char* kTag = "tiled_dialog.cpp";
// The translucent look: drawn over the background picture, and blended.
constexpr uint32_t kTiledFlags  = kCtrlBackground | kCtrlBlend;
constexpr int      kTileFrames  = 9;
constexpr int      kMiddlePiece = 4;

// Owned here: a pointer handed out by tile_picture dies when another name is asked for, so callers
// must not keep it.
GrpHeader*  cached = nullptr;
std::string cached_name;
bool        exit_registered = false;

// Copies a frame's opaque pixels into the picture with its top-left corner at (x, y), clipped to it.
void put_piece(CBitmap& picture, const GrpHeader* tiles, int frame, int x, int y) {
    std::vector<int16_t> pixels;
    if (!grp_decode_frame(tiles, frame, &pixels)) {
        return;
    }
    const GrpFrame& record = grp_frames(tiles)[frame];
    for (int row = 0; row < record.height; ++row) {
        const int py = y + row;
        if (py < 0 || py >= picture.height) {
            continue;
        }
        for (int col = 0; col < record.width; ++col) {
            const int     px    = x + col;
            const int16_t value = pixels[static_cast<size_t>(row) * record.width + col];
            // A negative value marks a transparent pixel, which is why the decoded pixels are
            // wider than the picture's bytes.
            if (px >= 0 && px < picture.width && value >= 0) {
                picture.data[static_cast<size_t>(py) * picture.width + px] = static_cast<uint8_t>(value);
            }
        }
    }
}

// With a picture 96 wide and tiles of 32, the pieces land at 0, 32 and 64. With a picture one tile
// wide the last piece starts at 32 and is clipped away entirely.
void put_row(CBitmap& picture, const GrpHeader* tiles, int first_frame, int y, int tile_width) {
    put_piece(picture, tiles, first_frame, 0, y);
    int x = tile_width;
    while (x < picture.width - tile_width) {
        put_piece(picture, tiles, first_frame + 1, x, y);
        x += tile_width;
    }
    put_piece(picture, tiles, first_frame + 2, x, y);
}

}  // namespace

GrpHeader* tile_picture(const char* file) {
    const char* name = file != nullptr ? file : kDefaultTileFile;
    if (cached != nullptr && plat::ascii_iequal(cached_name, name)) {
        return cached;
    }
    if (cached != nullptr) {
        kovel_free(cached, kTag, __LINE__, 0);
        cached = nullptr;
    }
    // After a failed load the pointer stays null, so the next call tries again even for the same
    // name.
    cached      = load_grp(name, kTag, __LINE__);
    cached_name = name;
    if (!exit_registered) {
        exit_registered = true;
        add_exit_callback(&free_tile_picture);
    }
    return cached;
}

void free_tile_picture(uint8_t) {
    if (cached != nullptr) {
        kovel_free(cached, kTag, __LINE__, 0);
        cached = nullptr;
    }
    cached_name.clear();
}

bool dialog_draw_tiled_background(DialogControl* dialog, const char* file) {
    const GrpHeader* tiles = tile_picture(file);
    if (tiles == nullptr || grp_frame_count(tiles) < kTileFrames) {
        return false;
    }
    // The first piece's size sets the grid for all nine.
    const GrpFrame& piece  = grp_frames(tiles)[0];
    const int       width  = piece.width;
    const int       height = piece.height;
    // A zero-size piece never advances the fill: the classic loop ran forever on one.
    if (width == 0 || height == 0) {
        return false;
    }
    // The back buffer has the dialog's own size, whatever its file's rectangle says.
    const int wanted_width  = std::max(1, static_cast<int>(dialog->dialog.back.width));
    const int wanted_height = std::max(1, static_cast<int>(dialog->dialog.back.height));
    // Rounded up to whole tiles: 100 wanted with tiles of 32 gives (100 + 31) / 32 * 32 = 128.
    CBitmap   picture{static_cast<uint16_t>((wanted_width + width - 1) / width * width),
                    static_cast<uint16_t>((wanted_height + height - 1) / height * height), nullptr};
    picture.data = static_cast<uint8_t*>(
        kovel_alloc(static_cast<uint32_t>(picture.width) * picture.height, kTag, __LINE__, 0));
    // A picture flagged as shared is not this dialog's to free; the new one is, so the flag is
    // cleared below.
    if (dialog->picture.data != nullptr && (dialog->flags & kCtrlPictureShared) == 0) {
        kovel_free(dialog->picture.data, kTag, __LINE__, 0);
    }
    dialog->picture = picture;
    dialog->flags &= ~kCtrlPictureShared;
    put_row(picture, tiles, 0, 0, width);
    int y = height;
    while (y < picture.height - height) {
        put_row(picture, tiles, 3, y, width);
        y += height;
    }
    put_row(picture, tiles, 6, y, width);
    control_invalidate(dialog);
    return true;
}

uint8_t tile_blend_colour() {
    return cached != nullptr ? grp_pixel(cached, kMiddlePiece, 0, 0) : 0;
}

void dialog_use_tiled_background(DialogControl* dialog) {
    // The classic translucent look of the in-game menus.
    constexpr int kTiledBlendLevel = 60;
    dialog->flags |= kTiledFlags;
    set_blend_setting(kTiledBlendLevel, tile_blend_colour(), 0);
}
