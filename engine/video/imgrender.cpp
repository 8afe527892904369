/*
 * Draws one image's frame onto current_surface. The lowest bit of render_routine picks the flipped
 * blitters and the bits above it pick the draw function; the colouring word carries that
 * function's parameter, read differently from case to case. The blitters take part of their input
 * from globals, so the helpers here change draw_remap, drawing_colour or current_surface for the
 * length of a draw and put the old value back before returning. Nothing is drawn without a
 * surface, a frame or a visible part.
 */
#include "video/imgrender.h"

#include <cstring>
#include <vector>

#include "base/screen.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/grpblit.h"
#include "units/record/PlayerTables.h"
#include "video/vidblit.h"
#include "video/view_draw_events.h"
#include "world/light_tables.h"
#include "world/map_state.h"

namespace {

constexpr int kWarpTextureImage = 210;
constexpr int kTrans50Table     = 5;
constexpr int kOfireTable       = 1;
constexpr int kBoxColour        = 18;

// Counts bytes from the low end: a colouring of 0x1207 gives 0x07 for k 0 and 0x12 for k 1.
uint8_t colouring_byte(const CImage* image, int k) {
    return static_cast<uint8_t>(image->colouring >> (8 * k));
}

// Draws plainly with `count` entries of the remap from `first` replaced for the draw.
void draw_with_remap_entries(int x, int y, const GrpFrame* frame, const FrameRect* rect, bool flipped,
                             int first, const uint8_t* entries, int count) {
    // `kept` bounds the swap at 256 entries, the number draw function 16 replaces.
    uint8_t kept[256];
    std::memcpy(kept, draw_remap + first, count);
    std::memcpy(draw_remap + first, entries, count);
    (flipped ? draw_grp_frame_flipped : draw_grp_frame)(x, y, frame, rect);
    std::memcpy(draw_remap + first, kept, count);
}

// The warp texture: the texture image's frame is painted into a scratch surface of the visible size, whose
// pixels then fill the image frame's shape.
void draw_warp_texture(const CImage* image, int x, int y, const GrpFrame* frame, const FrameRect* rect,
                       bool flipped) {
    const GrpHeader* texture_grp = image_grps[kWarpTextureImage];
    if (texture_grp == nullptr || rect->width <= 0 || rect->height <= 0) {
        return;
    }
    const int texture_frame = static_cast<int>(image->colouring & 0xFFFF);
    // The mask above keeps the number from being negative, so the upper bound is the one test
    // needed.
    if (texture_frame >= grp_frame_count(texture_grp)) {
        return;
    }
    const GrpFrame&      source = grp_frames(texture_grp)[texture_frame];
    // Zero-filled because the texture may be smaller than the visible part. Pixels the texture
    // does not reach are then read as colour 0.
    std::vector<uint8_t> scratch(static_cast<size_t>(rect->width) * rect->height, 0);
    CBitmap   work{static_cast<uint16_t>(rect->width), static_cast<uint16_t>(rect->height), scratch.data()};
    // Starting at the same left and top as the visible part keeps the texture fixed to the frame
    // when the frame is cut. With left 10, width 30 and a texture 32 wide, the width becomes 22.
    FrameRect part{rect->left, rect->top, rect->width, rect->height};
    if (part.left + part.width > source.width) {
        part.width = source.width - part.left;
    }
    if (part.top + part.height > source.height) {
        part.height = source.height - part.top;
    }
    // draw_grp_frame has no target parameter, so the surface is swapped to send the texture into
    // the scratch pixels. It must be back before the last draw, which goes to the real target, and
    // before `work` goes out of scope.
    CBitmap* kept   = current_surface;
    current_surface = &work;
    draw_grp_frame(0, 0, &source, &part);
    current_surface = kept;
    (flipped ? draw_grp_frame_texture_flipped : draw_grp_frame_texture)(x, y, frame, rect, scratch.data());
}

// The box outline: the frame rectangle's edges that lie inside the visible part.
void draw_box_outline(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    const uint8_t kept = drawing_colour;
    drawing_colour     = palette_table[kBoxColour];
    // An edge is drawn where the clipping left it in place. A frame 32 wide with rect left 0 and
    // width 20 gets its left edge but no right one, as 0 + 20 is not 32.
    if (rect->top == 0) {
        draw_hline(x, y, rect->width);
    }
    if (rect->left == 0) {
        draw_vline(x, y, rect->height);
    }
    if (rect->left + rect->width == frame->width) {
        draw_vline(x + rect->width - 1, y, rect->height);
    }
    if (rect->top + rect->height == frame->height) {
        draw_hline(x, y + rect->height - 1, rect->width);
    }
    drawing_colour = kept;
}

}  // namespace

void blit_image_frame(const CImage* image, const GrpFrame* frame) {
    if (current_surface == nullptr || frame == nullptr) {
        return;
    }
    const FrameRect rect{image->bounds_left, image->bounds_top, image->bounds_width, image->bounds_height};
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const int  x       = image->screen_x;
    const int  y       = image->screen_y;
    // Routine 13, for example, is draw function 6 flipped: 13 >> 1 is 6 and the low bit is 1.
    const bool flipped = (image->render_routine & 1) != 0;
    const auto plain   = flipped ? draw_grp_frame_flipped : draw_grp_frame;
    const auto blend   = flipped ? draw_grp_frame_blend_flipped : draw_grp_frame_blend;
    const auto cloak   = flipped ? draw_grp_frame_cloak_flipped : draw_grp_frame_cloak;
    const auto warp    = flipped ? draw_grp_frame_warp_flipped : draw_grp_frame_warp;
    const auto recolor = flipped ? draw_grp_frame_recolour_flipped : draw_grp_frame_recolour;
    // Read as signed, so a byte of 0xFF is a fade of -1 and not 255.
    const int  fade    = static_cast<int8_t>(colouring_byte(image, 0));
    switch (image->render_routine >> 1) {
        case 2:
        case 4:
            // Both passes cover the same pixels, so the cloak is drawn over what the warp left
            // there; their order is part of the effect.
            warp(x, y, frame, &rect);
            cloak(x, y, frame, &rect, fade);
            break;
        case 3:
            warp(x, y, frame, &rect);
            break;
        case 5:
        case 7:
            blend(x, y, frame, &rect, light_table(kTrans50Table));
            cloak(x, y, frame, &rect, fade);
            break;
        case 6:
            blend(x, y, frame, &rect, light_table(kTrans50Table));
            break;
        case 8:
            (flipped ? draw_grp_frame_shift_flipped : draw_grp_frame_shift)(x, y, frame, &rect);
            break;
        case 9: {
            const int table = static_cast<int>(image->colouring & 0xFF);
            // A table number of 0 or above 7 passes no table to the blend.
            blend(x, y, frame, &rect, table >= 1 && table <= 7 ? light_table(table) : nullptr);
            break;
        }
        case 10:
            (flipped ? draw_grp_frame_shadow_flipped : draw_grp_frame_shadow)(x, y, frame, &rect);
            break;
        case 11:
            // The status bars are the console's drawing.
            status_bars_drawn.raise({const_cast<CImage*>(image)});
            break;
        case 12:
            draw_warp_texture(image, x, y, frame, &rect, flipped);
            break;
        case 13: {
            const size_t row = colouring_byte(image, 0);
            // Each row is eight entries, and the whole row must exist: with 24 entries rows 0 to 2
            // pass, while row 3 would need 32 and the image is drawn plainly.
            if ((row + 1) * 8 <= selection_colour_rows.size()) {
                draw_with_remap_entries(x, y, frame, &rect, flipped, 1, &selection_colour_rows[row * 8], 8);
            } else {
                plain(x, y, frame, &rect);
            }
            break;
        }
        case 14: {
            const int player = static_cast<int>(image->colouring & 0xFF);
            // A saved classic ally-colour game keeps its own display slots, and a byte past the last slot
            // its zero ramp; otherwise the player colours answer, with their overrides and custom colours.
            const uint8_t* ramp =
                ally_colour_mode == 2 || player >= kMaxPlayerSlots
                    ? player_color_ramp_entry(player_color_ramps, display_player_for_color(player))
                    : slot_shown_ramp(player);
            draw_with_remap_entries(x, y, frame, &rect, flipped, 8, ramp, 8);
            break;
        }
        case 15:
            draw_box_outline(x, y, frame, &rect);
            break;
        case 16:
            draw_with_remap_entries(x, y, frame, &rect, flipped, 0, image_shift_remap, 256);
            break;
        case 17: {
            const uint8_t* ofire = light_table(kOfireTable);
            // The table is taken in rows of 256 bytes, so a colouring byte of 3 starts at offset
            // 768. The null test comes first because an offset added to a null table would no
            // longer be null.
            recolor(x, y, frame, &rect, ofire == nullptr ? nullptr : ofire + 256 * colouring_byte(image, 0));
            break;
        }
        // Draw functions 0 and 1, and numbers above 17, end here.
        default:
            plain(x, y, frame, &rect);
            break;
    }
}
