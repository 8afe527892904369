/*
 * Draws run-length coded frames into current_surface in several styles, each plain and mirrored. A
 * public function picks a template instance, which first offers the blit through offered_to_gpu
 * and, if it is not taken, passes walk_frame a small operation to run on each covered pixel. Only
 * walk_frame knows the row codes and the clipping; the operations only decide which byte to write.
 * The caller must pass a rectangle that lies inside the frame and whose target lies inside the
 * surface. The remap and cloak styles read the shared draw_remap at the time of the call, so it
 * has to be set beforehand.
 */
#include "sprites/grpblit.h"

#include <cstring>

#include "base/scene_marks.h"
#include "base/screen.h"
#include "sprites/sprite_draw_events.h"
#include "world/light_tables.h"
#include "world/map_state.h"

namespace {

// The constructor does all the work: entry i becomes i, so a frame drawn before anyone changes the
// table shows its own colour values.
struct IdentityRemap {
    IdentityRemap(uint8_t* table) {
        for (int i = 0; i < 256; ++i) {
            table[i] = static_cast<uint8_t>(i);
        }
    }
};

uint32_t line_offset(const GrpFrame* frame, int line) {
    return grp_row_offset(*frame, line);
}

/*
 walk_frame: the code walk shared by every blitter. For each covered pixel it calls
 op(destination, frame value, index), index counting the rectangle's pixels in drawing order (row x rect
 width + column from the drawing start), which is how the texture blitters read their texture. Skipped
 pixels move the destination and the index without a call.
*/
template <bool Mirrored, class Op>
void walk_frame(int x, int y, const GrpFrame* frame, const FrameRect* rect, Op op) {
    // With no surface, no row data or an empty rectangle there is nothing to draw, and the call
    // ends without touching memory.
    CBitmap* surface = current_surface;
    if (surface == nullptr || surface->data == nullptr || frame == nullptr || frame->data == nullptr ||
        rect->width <= 0 || rect->height <= 0) {
        return;
    }
    const int step = Mirrored ? -1 : 1;
    // Rows are always decoded from the frame's left, which a mirrored draw puts on the right. For
    // a frame 40 wide with left 4 and width 30, the mirrored form skips 40 - 4 - 30 = 6 source
    // pixels; the plain form skips 4. The mirrored destination starts one past the rectangle's
    // right edge.
    const int clip = Mirrored ? frame->width - rect->left - rect->width : rect->left;
    uint8_t*  line_start =
        surface->data + static_cast<ptrdiff_t>(y) * surface->width + x + (Mirrored ? rect->width : 0);
    for (int row = 0; row < rect->height; ++row, line_start += surface->width) {
        // Each row is found through its own offset, so rows above the rectangle need no decoding
        // and a row may be left with codes unread.
        const uint8_t* code      = frame->data + line_offset(frame, rect->top + row);
        uint8_t*       at        = line_start;
        int            remaining = rect->width;
        // Restarts from the row number, so the index stays right however the codes of the row
        // before were cut.
        int            index     = row * rect->width;
        int            pending   = 0;  // pixels of a cut fill or literal that lie beyond the left edge
        int            fill      = -1;
        // Left clip: whole codes are consumed; a code crossing the edge leaves its visible part pending.
        for (int left = clip; left > 0;) {
            // The top bits choose the code. 0x83 skips three pixels, 0x45 followed by 0x10 fills
            // five pixels with 0x10, and 0x03 is followed by three literal values.
            const uint8_t b = *code++;
            int           n = (b & 0x80) != 0 ? b & 0x7F : (b & 0x40) != 0 ? b & 0x3F : b;
            if ((b & 0x80) == 0 && (b & 0x40) != 0) {
                fill = *code++;
            } else if ((b & 0x80) == 0) {
                fill = -1;
            }
            // The whole code is hidden. A fill's colour byte has been read by now and a skip has
            // no data, so only a literal has bytes to step over.
            if (n <= left) {
                if ((b & 0xC0) == 0) {
                    code += n;
                }
                left -= n;
                continue;
            }
            n -= left;
            // A skip crosses the edge: with 4 pixels to clip and a skip of 10, the remaining 6
            // move the destination and the index, limited to the row's width.
            if ((b & 0x80) != 0) {
                const int moved = n < remaining ? n : remaining;
                at += step * moved;
                index += moved;
                remaining -= moved;
            } else {
                if (fill < 0) {
                    // For a literal of 10 with 4 hidden, four bytes are passed over and 6 stay
                    // pending. A fill has one colour for all its pixels and needs no such step.
                    code += left;  // a literal starts at its first byte beyond the edge
                }
                pending = n;
            }
            left = 0;
        }
        while (remaining > 0) {
            int n;
            // The control byte of a pending code was consumed while clipping, so none is read
            // here; fill still tells whether its values come from a colour or from the data.
            if (pending > 0) {
                n       = pending;
                pending = 0;
            } else {
                const uint8_t b = *code++;
                if ((b & 0x80) != 0) {
                    n = b & 0x7F;
                    // A skip may run past the rectangle; cutting it lets remaining end at exactly
                    // zero.
                    n = n < remaining ? n : remaining;
                    at += step * n;
                    index += n;
                    remaining -= n;
                    continue;
                }
                if ((b & 0x40) != 0) {
                    n    = b & 0x3F;
                    fill = *code++;
                } else {
                    n    = b;
                    fill = -1;
                }
            }
            // Cuts the last code at the rectangle's edge. Its unread bytes don't matter, as the
            // next row starts from its own offset.
            n = n < remaining ? n : remaining;
            for (int k = 0; k < n; ++k) {
                // Colour 0 is a valid fill, hence -1 as the sign of a literal.
                const uint8_t value = fill >= 0 ? static_cast<uint8_t>(fill) : *code++;
                if (Mirrored) {
                    // The mirrored pointer rests one past the next pixel, so it moves before the
                    // write, while the plain one moves after it.
                    --at;
                    op(at, value, index);
                } else {
                    op(at, value, index);
                    ++at;
                }
                ++index;
            }
            remaining -= n;
        }
    }
}

// The distortion read: plain forms read ahead, mirrored ones behind, both wrapping at the surface's size.
template <bool Mirrored>
void distort(uint8_t* at, int offset) {
    // Source and target are the same surface. Within a row the read goes towards pixels not yet
    // drawn, so the effect mostly picks up the background and not its own output.
    const CBitmap*  surface = current_surface;
    const ptrdiff_t size    = static_cast<ptrdiff_t>(surface->width) * surface->height;
    ptrdiff_t       from    = (at - surface->data) + (Mirrored ? -offset : offset);
    // One correction is enough because the offsets passed in are single bytes, given a surface of
    // at least 255 pixels. With 307,200 pixels, position 307,195 plus 10 becomes 5.
    if (from >= size) {
        from -= size;
    } else if (from < 0) {
        from += size;
    }
    *at = surface->data[from];
}

// The table is used as rows of 256 entries, so row 18 begins at byte 4,608. Null means no table,
// and blit_shadow then draws nothing.
const uint8_t* shadow_row() {
    const uint8_t* dark = dark_table();
    return dark == nullptr ? nullptr : dark + 18 * 256;
}

// offered_to_gpu: the blit is told to whoever records the scene, and answers whether the GPU draws it, so
// the blitter leaves it out of its own picture: where the frame's rectangle lies against the screen's GPU
// area. A cloak without brightness levels is never the GPU's.
bool offered_to_gpu(const GrpFrameBlitting& blit) {
    // Raised before any test, so listeners hear of empty blits and of those the GPU does not take
    // as well.
    grp_frame_blitting.raise(blit);
    const FrameRect* rect = blit.rect;
    // These cases stay with the blitter. Only the low byte of kind is compared, so that flags kept
    // above it do not hide a cloak.
    if (blit.frame == nullptr || rect == nullptr || rect->width <= 0 || rect->height <= 0 ||
        ((blit.kind & 0xFF) == kSceneCloak && blit.brightness == nullptr)) {
        return false;
    }
    // The corners are inclusive: x 100 with width 30 ends at 129. The sums are made in 64 bits so
    // that a large coordinate cannot overflow.
    return screen_area_drawn_on_gpu(blit.x, blit.y, int64_t{blit.x} + rect->width - 1,
                                    int64_t{blit.y} + rect->height - 1);
}

// Replaces the pixel below with the frame value's entry in draw_remap; nothing of the old pixel is
// kept.
template <bool Mirrored>
void blit_remap(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    if (offered_to_gpu({kSceneRemap + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, draw_remap, 256})) {
        return;
    }
    walk_frame<Mirrored>(x, y, frame, rect, [](uint8_t* at, uint8_t v, int) { *at = draw_remap[v]; });
}

template <bool Mirrored>
void blit_shadow(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    const uint8_t* row = shadow_row();
    // The offer stands before the null test on purpose of order: the event is raised even when
    // there is no row to draw with. The frame serves only as a mask here, as its values are
    // ignored.
    if (offered_to_gpu({kSceneShadow + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, row, 256}) ||
        row == nullptr) {
        return;
    }
    walk_frame<Mirrored>(x, y, frame, rect, [row](uint8_t* at, uint8_t, int) { *at = row[*at]; });
}

template <bool Mirrored>
void blit_blend(int x, int y, const GrpFrame* frame, const FrameRect* rect, const uint8_t* blend) {
    // The table has 256 rows, one per frame value, with a column per screen value: frame value 2
    // over screen value 5 reads entry 2 * 256 + 5 = 517.
    if (offered_to_gpu({kSceneBlend + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, blend, 65536}) ||
        blend == nullptr) {
        return;
    }
    walk_frame<Mirrored>(x, y, frame, rect,
                         [blend](uint8_t* at, uint8_t v, int) { *at = blend[v * 256 + *at]; });
}

// Works like the shadow but with the caller's table: the frame decides which pixels change, and
// the table maps what is on the screen.
template <bool Mirrored>
void blit_recolour(int x, int y, const GrpFrame* frame, const FrameRect* rect, const uint8_t* recolour) {
    if (offered_to_gpu(
            {kSceneRecolour + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, recolour, 256}) ||
        recolour == nullptr) {
        return;
    }
    walk_frame<Mirrored>(x, y, frame, rect, [recolour](uint8_t* at, uint8_t, int) { *at = recolour[*at]; });
}

template <bool Mirrored>
void blit_cloak(int x, int y, const GrpFrame* frame, const FrameRect* rect, int level) {
    const uint8_t* brightness = brightness_levels();
    if (offered_to_gpu({kSceneCloak + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, draw_remap, 256,
                        brightness, level})) {
        return;
    }
    // Only the level's low byte counts, read as signed, and so are the brightness values: 200 acts
    // as -56. At level 5 the colours with brightness 6 to 127 are drawn and the others leave the
    // background visible.
    const int8_t threshold = static_cast<int8_t>(static_cast<uint32_t>(level) & 0xFF);
    walk_frame<Mirrored>(x, y, frame, rect, [threshold, brightness](uint8_t* at, uint8_t v, int) {
        const uint8_t c = draw_remap[v];
        if (static_cast<int8_t>(brightness[c]) > threshold) {
            *at = c;
        }
    });
}

template <bool Mirrored>
void blit_texture(int x, int y, const GrpFrame* frame, const FrameRect* rect, const uint8_t* texture) {
    // The texture must hold one byte for each pixel of the rectangle, whether covered or not. An
    // empty rectangle is announced with size 0.
    const uint32_t size =
        rect->width > 0 && rect->height > 0 ? static_cast<uint32_t>(rect->width * rect->height) : 0;
    if (offered_to_gpu({kSceneTexture + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, texture, size}) ||
        texture == nullptr) {
        return;
    }
    // The index follows drawing order, so the mirrored form puts texture byte 0 at the rectangle's
    // right edge and the texture is flipped along with the frame.
    walk_frame<Mirrored>(x, y, frame, rect,
                         [texture](uint8_t* at, uint8_t, int index) { *at = texture[index]; });
}

template <bool Mirrored>
void blit_warp(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    const uint8_t* brightness = brightness_levels();
    if (offered_to_gpu(
            {kSceneDistort + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, brightness, 256})) {
        return;
    }
    // The frame value is not the distance itself: it is looked up in the brightness table, and the
    // result says how far away to read.
    walk_frame<Mirrored>(x, y, frame, rect,
                         [brightness](uint8_t* at, uint8_t v, int) { distort<Mirrored>(at, brightness[v]); });
}

template <bool Mirrored>
void blit_shift(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    // Shares its kind with blit_warp; the null table of size 0 tells a listener that frame values
    // are used directly as distances.
    if (offered_to_gpu({kSceneDistort + (Mirrored ? kSceneMirrored : 0), x, y, frame, rect, nullptr, 0})) {
        return;
    }
    walk_frame<Mirrored>(x, y, frame, rect, [](uint8_t* at, uint8_t v, int) { distort<Mirrored>(at, v); });
}

}  // namespace

uint8_t             draw_remap[256];
// Exists only for its constructor, which fills draw_remap during static initialisation. Until that
// has run the table holds zeroes.
const IdentityRemap draw_remap_start(draw_remap);

void draw_grp_frame(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_remap<false>(x, y, frame, rect);
}
// As in the other flipped forms, x remains the left edge of the drawn rectangle, and rect->left
// counts from the left of the mirrored picture.
void draw_grp_frame_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_remap<true>(x, y, frame, rect);
}
void draw_grp_frame_shadow(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_shadow<false>(x, y, frame, rect);
}
void draw_grp_frame_shadow_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_shadow<true>(x, y, frame, rect);
}
// A null blend table draws nothing, though the blit is still announced; the recolour and texture
// forms treat their tables the same way.
void draw_grp_frame_blend(int x, int y, const GrpFrame* frame, const FrameRect* rect, const uint8_t* blend) {
    blit_blend<false>(x, y, frame, rect, blend);
}
void draw_grp_frame_blend_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                                  const uint8_t* blend) {
    blit_blend<true>(x, y, frame, rect, blend);
}
void draw_grp_frame_recolour(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                             const uint8_t* recolour) {
    blit_recolour<false>(x, y, frame, rect, recolour);
}
void draw_grp_frame_recolour_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                                     const uint8_t* recolour) {
    blit_recolour<true>(x, y, frame, rect, recolour);
}
void draw_grp_frame_cloak(int x, int y, const GrpFrame* frame, const FrameRect* rect, int level) {
    blit_cloak<false>(x, y, frame, rect, level);
}
void draw_grp_frame_cloak_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect, int level) {
    blit_cloak<true>(x, y, frame, rect, level);
}
void draw_grp_frame_texture(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                            const uint8_t* texture) {
    blit_texture<false>(x, y, frame, rect, texture);
}
void draw_grp_frame_texture_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                                    const uint8_t* texture) {
    blit_texture<true>(x, y, frame, rect, texture);
}
void draw_grp_frame_warp(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_warp<false>(x, y, frame, rect);
}
void draw_grp_frame_warp_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_warp<true>(x, y, frame, rect);
}
void draw_grp_frame_shift(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_shift<false>(x, y, frame, rect);
}
// Reads behind each pixel where the plain form reads ahead, so the displacement is mirrored
// together with the shape.
void draw_grp_frame_shift_flipped(int x, int y, const GrpFrame* frame, const FrameRect* rect) {
    blit_shift<true>(x, y, frame, rect);
}
