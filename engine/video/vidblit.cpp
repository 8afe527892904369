/*
 * Composes the screen from its layers and hands it to the presenter's frame. A pass of
 * compose_screen_layers points current_surface at screen_bitmap, draws the layers that need it
 * from the highest index down, derives the frame mask from the dirty cells, tells the listeners,
 * copies the result out and then clears the cells; that order matters, as the mask and the copy
 * both depend on the cells. The drawing helpers write to current_surface and do nothing while it
 * is null. Overlays and cover shapes each keep derived regions or masks, which are rebuilt
 * whenever their list changes.
 */
#include "video/vidblit.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/scene_marks.h"
#include "game/game_console_calls.h"
#include "map/map_events.h"
#include "map/screen_cover.h"
#include "map/tile_cache.h"
#include "port/base/port_alloc.h"
#include "video/cacheblit.h"
#include "video/game_view_record.h"
#include "video/screen_events.h"
#include "video/vidinimo.h"
#include "video/window_frame.h"

// The index is also the depth: the highest is drawn first, and index 0 ends up on top.
ScreenLayer screen_layers[kScreenLayerCount];

namespace {

// The screen's pixels from under the cursor, packed at `width` bytes a row. Position and size
// describe the part left after clipping to the picture, and they mean something only while `saved`
// is set.
struct CursorStore {
    uint8_t* pixels;
    int      x;
    int      y;
    int      width;
    int      height;
    bool     saved;
};
CursorStore cursor_store;

int       mouse_x         = 0;
int       mouse_y         = 0;
// Switches the clamping in set_mouse_position. custom_clip counts only while custom_clip_set is
// true; otherwise the whole screen is the limit.
bool      clip_on         = false;
bool      custom_clip_set = false;
KovelRect custom_clip     = {0, 0, 0, 0};

// The presenter's frame is one buffer for the program's whole run, replaced in effect only when its width
// changes: a faded-out screen is copied to it once for each width.
int last_screen_width = -1;

}  // namespace

// A node of the list headed by `overlays`, newest first, which owns its pixels. `right` and
// `bottom` lie one past the last pixel: x 10 and width 20 give right 30.
struct ScreenOverlay {
    ScreenOverlay* next;
    CBitmap        bitmap;  // a copy of the caller's pixels
    int            x;
    int            y;
    int            right;
    int            bottom;
};

namespace {

ScreenOverlay* overlays       = nullptr;
// Null while there are no overlays, which readers take as the whole screen being open.
// present_region is a work region made and deleted together with it.
KovelRegion*   uncovered      = nullptr;
KovelRegion*   present_region = nullptr;

int cells_per_row() {
    return (screen_bitmap.width | 15) / 16;
}

// Clips a copy of w x h at (x, y) from the source rectangle onto the surface; false when nothing is left.
bool clip_copy(const CBitmap* bitmap, const CBitmap* surface, int& x, int& y, KovelRect& source) {
    source.left   = std::max(source.left, 0);
    source.top    = std::max(source.top, 0);
    source.right  = std::min<int32_t>(source.right, bitmap->width);
    source.bottom = std::min<int32_t>(source.bottom, bitmap->height);
    // What is cut off at the left moves the source start by the same amount, so the rest of the
    // picture stays in place: x -5 with source.left 0 becomes x 0 with source.left 5.
    if (x < 0) {
        source.left -= x;
        x = 0;
    }
    if (y < 0) {
        source.top -= y;
        y = 0;
    }
    // Measured from the shifted left edge, so this must follow the steps above. On a surface 640
    // wide, x 630 leaves 10 columns of the source. A position past the edge makes the rectangle
    // empty.
    source.right  = std::min<int32_t>(source.right, source.left + (surface->width - x));
    source.bottom = std::min<int32_t>(source.bottom, source.top + (surface->height - y));
    return !kovel_rect_empty(source) && x < surface->width && y < surface->height;
}

// `source` is taken by value, so the clipping changes a copy of it. Rows have no padding in either
// bitmap, which is why the widths serve as pitches.
void copy_bitmap(const CBitmap* bitmap, int x, int y, KovelRect source, bool transparent) {
    CBitmap* surface = current_surface;
    if (surface == nullptr || surface->data == nullptr || bitmap == nullptr || bitmap->data == nullptr) {
        return;
    }
    if (!clip_copy(bitmap, surface, x, y, source)) {
        return;
    }
    uint8_t*       to     = surface->data + y * surface->width + x;
    const uint8_t* from   = bitmap->data + source.top * bitmap->width + source.left;
    const int      width  = source.right - source.left;
    const int      height = source.bottom - source.top;
    if (!transparent) {
        kovel_blit(to, from, width, height, surface->width, bitmap->width, nullptr, KOVEL_ROP_SOURCE_COPY);
        return;
    }
    // Raised before the GPU test, because the GPU draws from what the listener records; raised
    // after the early return, such a copy would appear nowhere.
    bitmap_copied.raise({to, from, width, height, surface->width, bitmap->width, nullptr, 1});
    if (screen_area_drawn_on_gpu(x, y, x + width - 1, y + height - 1)) {
        return;
    }
    // The last two values are the bytes to skip at the end of a row, not pitches: 20 columns out
    // of a bitmap 64 wide skip 44.
    const TransparentCopy copy{from, to, width, height, bitmap->width - width, surface->width - width};
    copy_rect_transparent(&copy);
}

void fill_rect(int x, int y, int width, int height) {
    CBitmap* surface = current_surface;
    if (surface == nullptr || surface->data == nullptr) {
        return;
    }
    // The right and bottom edges come from the unclamped x and y. With x -5 and width 20 the fill
    // ends at 15; clamping x first would wrongly carry it to 20.
    int right  = std::min(x + width, static_cast<int>(surface->width));
    int bottom = std::min(y + height, static_cast<int>(surface->height));
    x          = std::max(x, 0);
    y          = std::max(y, 0);
    if (x >= right || y >= bottom) {
        return;
    }
    // The scene recorder takes lines: a column is one line down, any other rectangle one line per row. The
    // GPU draws them all exactly where it draws the whole rectangle.
    if (right - x == 1 && bottom - y > 1) {
        line_filled.raise(
            {surface->data + y * surface->width + x, bottom - y, surface->width, drawing_colour});
    } else {
        for (int row = y; row < bottom; ++row) {
            line_filled.raise({surface->data + row * surface->width + x, right - x, 1, drawing_colour});
        }
    }
    // The corners passed are inclusive, hence the -1. The lines have been raised by now, so
    // leaving the pixels alone loses nothing the GPU draws.
    if (screen_area_drawn_on_gpu(x, y, right - 1, bottom - 1)) {
        return;
    }
    for (int row = y; row < bottom; ++row) {
        std::memset(surface->data + row * surface->width + x, drawing_colour, static_cast<size_t>(right - x));
    }
}

// Rectangles are copied without clipping, so the caller must keep them inside the screen. With a
// count of 0 the frame is not locked and no listener is told of a change.
void copy_to_presenter(const KovelRect* rects, uint32_t count) {
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    if (count == 0 || !lock_screen_surface(&pixels, &pitch) || pixels == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const KovelRect& r = rects[i];
        for (int row = r.top; row < r.bottom; ++row) {
            std::memcpy(pixels + row * pitch + r.left,
                        screen_bitmap.data + row * screen_bitmap.width + r.left,
                        static_cast<size_t>(r.right - r.left));
        }
    }
    const KovelRect whole = {0, 0, screen_bitmap.width, screen_bitmap.height};
    unlock_screen_surface(count == 1 ? &rects[0] : &whole);
}

// Declared here for compose_screen_layers; the definitions need the mask state and stand with it
// further down.
void copy_screen_to_frame();
void refresh_frame_mask();

// The dirty cells, clipped to the screen and to what no overlay covers, go to the presenter.
void present_dirty_around_overlays() {
    if (present_region == nullptr) {
        return;
    }
    kovel_region_clear(present_region);
    const int per_row = cells_per_row();
    for (int row = 0; row < kDirtyCellRows; ++row) {
        for (int col = 0; col < per_row; ++col) {
            // The cell table has a fixed stride of kDirtyCellsPerRow, whatever the width of the
            // screen.
            if (screen_dirty_cells()[row * kDirtyCellsPerRow + col]) {
                kovel_region_add_rect(present_region,
                                      {col * 16, row * 16, std::min(col * 16 + 16, int(screen_bitmap.width)),
                                       std::min(row * 16 + 16, int(screen_bitmap.height))});
            }
        }
    }
    // The region is this copy's alone: the presenter takes the whole frame at each present, so it is told
    // of no changed region.
    uint32_t count = 0;
    // The first call, without a buffer, fetches the number of rectangles, and the second fills a
    // vector of that size. The open rectangles below are fetched in the same two steps.
    kovel_region_get_rects(present_region, &count, nullptr);
    std::vector<KovelRect> dirty(count);
    kovel_region_get_rects(present_region, &count, dirty.data());
    const uint32_t         open_count = uncovered_screen_rects(nullptr, 0);
    std::vector<KovelRect> open(open_count);
    uncovered_screen_rects(open.data(), open_count);
    std::vector<KovelRect> copies;
    for (const KovelRect& d : dirty) {
        for (const KovelRect& o : open) {
            // The overlap takes the larger of the left and top edges and the smaller of the right
            // and bottom ones. A dirty 0 to 32 against an open 20 to 640 leaves 20 to 32;
            // rectangles apart from each other come out empty.
            const KovelRect both = {std::max(d.left, o.left), std::max(d.top, o.top),
                                    std::min(d.right, o.right), std::min(d.bottom, o.bottom)};
            if (!kovel_rect_empty(both)) {
                copies.push_back(both);
            }
        }
    }
    copy_to_presenter(copies.data(), static_cast<uint32_t>(copies.size()));
    clear_screen_dirty();
}

}  // namespace

// Gives the screen's edges in the layer's own coordinates, the last column and row included,
// followed by the screen's size. For a layer at (100, 50) on a 640 x 480 screen that is -100, -50,
// 539, 429, 640, 480.
LayerArea screen_layer_area(const ScreenLayer& layer) {
    return {
        static_cast<int16_t>(-layer.x),
        static_cast<int16_t>(-layer.y),
        static_cast<int16_t>(screen_bitmap.width - 1 - layer.x),
        static_cast<int16_t>(screen_bitmap.height - 1 - layer.y),
        static_cast<int16_t>(screen_bitmap.width),
        static_cast<int16_t>(screen_bitmap.height),
    };
}

// Works on a layer that is off as well. Its redraw flag then normally waits, since
// compose_screen_layers passes over such a layer before it reaches the line that clears the flags.
void force_invalidate_screen_layer(int layer) {
    if (layer < 0 || layer >= kScreenLayerCount) {
        return;
    }
    ScreenLayer& l = screen_layers[layer];
    l.flags |= kLayerRedraw;
    mark_screen_dirty(l.x, l.y, l.x + l.width - 1, l.y + l.height - 1);
}

void invalidate_screen_layer(int layer) {
    if (layer >= 0 && layer < kScreenLayerCount && screen_layers[layer].on) {
        force_invalidate_screen_layer(layer);
    }
}

void invalidate_cursor_layer() {
    invalidate_screen_layer(kCursorLayer);
}

void compose_screen_layers() {
    if (screen_bitmap.data == nullptr) {
        return;
    }
    current_surface = &screen_bitmap;
    // While faded out no layer is drawn and the dirty cells are not cleared, so changes made in
    // the dark are still marked when the picture returns.
    if (screen_faded_out()) {
        std::memset(screen_bitmap.data, 0, static_cast<size_t>(screen_bitmap.width) * screen_bitmap.height);
        if (screen_bitmap.width != last_screen_width) {
            last_screen_width     = screen_bitmap.width;
            const KovelRect whole = {0, 0, screen_bitmap.width, screen_bitmap.height};
            copy_to_presenter(&whole, 1);
        }
    } else {
        for (int i = kScreenLayerCount - 1; i >= 0; --i) {
            ScreenLayer& layer = screen_layers[i];
            // A layer the zoomed view drew into its off-screen picture is already in the screen, resampled.
            if (game_view_record.layer_drawn[i]) {
                game_view_record.layer_drawn[i] = false;
                // The flags go too, as if the layer had been drawn here; a redraw flag left set
                // would draw it again in the next pass.
                layer.flags &= static_cast<uint8_t>(~(kLayerRedraw | kLayerEveryPass | kLayerDrawnNow));
                continue;
            }
            // The presenters draw none of the eight layers themselves: the GPU scene takes the game view's
            // pieces as they are drawn (the scene recorder), and the zoomed view's layers are handled above.
            if (!layer.on) {
                continue;
            }
            // Taken at the cursor's turn, when the layers of higher index are in the bitmap and
            // the cursor is not yet.
            if (i == kCursorLayer) {
                save_under_cursor(&screen_bitmap);
            }
            // A layer marked for redraw, or one that ignores the cells, is drawn without looking
            // at them. The others need a dirty cell under them or the every-pass flag.
            if (!(layer.flags & (kLayerRedraw | kLayerIgnoreCells))) {
                if (screen_area_dirty(layer.x, layer.y, layer.width, layer.height)) {
                    layer.flags |= kLayerDrawnNow;
                } else if (!(layer.flags & kLayerEveryPass)) {
                    continue;
                }
            }
            const LayerArea area = screen_layer_area(layer);
            if (layer.draw != nullptr) {
                layer.draw(layer.user, &area);
            }
            // The every-pass flag is cleared as well, so it holds for one pass and has to be set
            // again for the next.
            layer.flags &= static_cast<uint8_t>(~(kLayerRedraw | kLayerEveryPass | kLayerDrawnNow));
        }
        // The whole screen is drawn: the scene recorder publishes its list under the part of the game view
        // redrawn in this pass.
        refresh_frame_mask();
        // pixel_mask_bytes leaves both sizes untouched when there is no mask, so the listeners
        // then get a null mask of 0 by 0.
        int            mask_width  = 0;
        int            mask_height = 0;
        const uint8_t* mask        = pixel_mask_bytes(frame_mask(), &mask_width, &mask_height);
        screen_layers_drawn.raise({mask, mask_width, mask_height});
        if (overlays != nullptr) {
            present_dirty_around_overlays();
        } else {
            copy_screen_to_frame();
            // Drawn and handed on: the next pass redraws only what changes after this one.
            clear_screen_dirty();
        }
        // The frame already has its copy with the cursor in it. Taking the cursor out of the
        // bitmap now means the next pass starts from a clean background and the cursor leaves no
        // trail.
        if (screen_layers[kCursorLayer].on && cursor_store.saved) {
            restore_under_cursor(&screen_bitmap);
        }
    }
    // From here on drawing helpers called outside a pass find no surface and return.
    current_surface = nullptr;
}

// Wipes the layers with their callbacks, so layers must be set up after this call. The width is
// kept and the height set to kScreenHeight. With no pixel buffer, compose_screen_layers does
// nothing until one is supplied.
void init_image_layer() {
    std::memset(screen_layers, 0, sizeof screen_layers);
    clear_screen_dirty();
    set_screen_size(screen_bitmap.width, kScreenHeight);
    screen_bitmap.data = nullptr;
    if (cursor_store.pixels == nullptr) {
        cursor_store.pixels = static_cast<uint8_t*>(kovel_alloc(kCursorStoreBytes, __FILE__, __LINE__, 0));
    }
    cursor_store.saved = false;
}

void free_image_layer(uint8_t) {
    if (cursor_store.pixels != nullptr) {
        kovel_free(cursor_store.pixels, __FILE__, __LINE__, 0);
    }
    // Resetting the store drops the freed pointer, so a second call does not free it twice and a
    // later init_image_layer allocates anew.
    cursor_store = {};
    free_screen_overlays();
}

void save_under_cursor(const CBitmap* picture) {
    const ScreenLayer& cursor = screen_layers[kCursorLayer];
    // Cleared before the checks, so that an early return leaves nothing for restore_under_cursor
    // to put back from an older place.
    cursor_store.saved        = false;
    if (picture == nullptr || picture->data == nullptr || cursor_store.pixels == nullptr) {
        return;
    }
    const int left   = std::max<int>(cursor.x, 0);
    const int top    = std::max<int>(cursor.y, 0);
    // Clipped to the picture and to 48 pixels each way. A cursor at x -10 with width 32 is stored
    // as columns 0 to 21.
    const int right  = std::min({cursor.x + cursor.width, int(picture->width), left + 48});
    const int bottom = std::min({cursor.y + cursor.height, int(picture->height), top + 48});
    if (left >= right || top >= bottom) {
        return;
    }
    cursor_store.x      = left;
    cursor_store.y      = top;
    cursor_store.width  = right - left;
    cursor_store.height = bottom - top;
    for (int row = 0; row < cursor_store.height; ++row) {
        std::memcpy(cursor_store.pixels + row * cursor_store.width,
                    picture->data + (top + row) * picture->width + left,
                    static_cast<size_t>(cursor_store.width));
    }
    cursor_store.saved = true;
}

void restore_under_cursor(CBitmap* surface) {
    if (!cursor_store.saved || surface == nullptr || surface->data == nullptr) {
        return;
    }
    // The surface may be smaller than the picture the pixels came from, so the size is clipped
    // again. A negative width has to become 0 below, as it would turn into a huge size_t.
    const int width  = std::min(cursor_store.width, surface->width - cursor_store.x);
    const int height = std::min(cursor_store.height, surface->height - cursor_store.y);
    for (int row = 0; row < height; ++row) {
        std::memcpy(surface->data + (cursor_store.y + row) * surface->width + cursor_store.x,
                    cursor_store.pixels + row * cursor_store.width, static_cast<size_t>(std::max(width, 0)));
    }
    cursor_store.saved = false;
}

bool cursor_area_saved() {
    return cursor_store.saved;
}

// Fills the whole surface directly; unlike fill_rect it raises no event and does not ask whether
// the GPU draws the area.
void clear_surface(uint8_t colour) {
    if (current_surface != nullptr && current_surface->data != nullptr) {
        std::memset(current_surface->data, colour,
                    static_cast<size_t>(current_surface->width) * current_surface->height);
    }
}

void draw_hline(int x, int y, int length) {
    fill_rect(x, y, length, 1);
}

void draw_vline(int x, int y, int length) {
    fill_rect(x, y, 1, length);
}

// The lines share the corner pixels, which are simply filled twice with the same colour.
void draw_rect_outline(int x, int y, int width, int height) {
    draw_hline(x, y, width);
    draw_hline(x, y + height - 1, width);
    draw_vline(x, y, height);
    draw_vline(x + width - 1, y, height);
}

// The null test is needed here although copy_bitmap has one, because the size is read from the
// bitmap to build the call.
void draw_bitmap(const CBitmap* bitmap, int x, int y) {
    if (bitmap != nullptr) {
        copy_bitmap(bitmap, x, y, {0, 0, bitmap->width, bitmap->height}, false);
    }
}

void draw_bitmap_rect(const CBitmap* bitmap, int x, int y, const KovelRect& source) {
    copy_bitmap(bitmap, x, y, source, false);
}

void draw_bitmap_transparent(const CBitmap* bitmap, int x, int y) {
    if (bitmap != nullptr) {
        copy_bitmap(bitmap, x, y, {0, 0, bitmap->width, bitmap->height}, true);
    }
}

void draw_bitmap_rect_transparent(const CBitmap* bitmap, int x, int y, const KovelRect& source) {
    copy_bitmap(bitmap, x, y, source, true);
}

// Width and height must be set beforehand, and pixels the bitmap already holds are not freed. The
// unsigned product has room for the largest 16-bit sides: 65535 x 65535 is 4294836225.
void alloc_bitmap_pixels(CBitmap* bitmap, const char* file, int line) {
    const uint32_t bytes = static_cast<uint32_t>(bitmap->width) * bitmap->height;
    bitmap->data         = static_cast<uint8_t*>(kovel_alloc(bytes, file, line, 0));
}

void free_bitmap_pixels(CBitmap* bitmap, const char* file, int line) {
    if (bitmap != nullptr && bitmap->data != nullptr) {
        kovel_free(bitmap->data, file, line, 0);
        bitmap->data = nullptr;
    }
}

void reset_screen_rect() {
    custom_clip_set = false;
}

void set_custom_cursor_rect(const KovelRect& rect) {
    custom_clip     = rect;
    custom_clip_set = true;
}

KovelRect cursor_clip_rect() {
    if (custom_clip_set) {
        return custom_clip;
    }
    return {0, 0, screen_bitmap.width, screen_bitmap.height};
}

void get_mouse_position(int* x, int* y) {
    if (x != nullptr) {
        *x = mouse_x;
    }
    if (y != nullptr) {
        *y = mouse_y;
    }
}

void set_mouse_position(int x, int y) {
    if (clip_on) {
        const KovelRect clip = cursor_clip_rect();
        // The right edge is exclusive, so on a 640-wide screen x stops at 639. The inner max keeps
        // the upper bound from falling below the lower, which std::clamp does not allow: an empty
        // clip from 100 to 100 pins x to 100.
        x                    = std::clamp(x, int(clip.left), std::max(int(clip.left), int(clip.right) - 1));
        y                    = std::clamp(y, int(clip.top), std::max(int(clip.top), int(clip.bottom) - 1));
    }
    // Listeners receive the clamped position before it is stored, so get_mouse_position called
    // from one still answers the old place.
    game_mouse_placed.raise({x, y});
    mouse_x = x;
    mouse_y = y;
}

// Does not move the mouse; the limit takes effect at the next set_mouse_position.
void set_cursor_clip(bool on) {
    clip_on = on;
}

bool cursor_clip_on() {
    return clip_on;
}

// The overlay keeps its own copy of the pixels, so the caller's bitmap may change or go
// afterwards. A bitmap without pixels or with a zero side gives null and adds nothing.
ScreenOverlay* add_screen_overlay(const CBitmap* bitmap, int x, int y) {
    if (bitmap == nullptr || bitmap->data == nullptr || bitmap->width == 0 || bitmap->height == 0) {
        return nullptr;
    }
    // Raw memory with no constructor run, so each field has to be assigned before the node is
    // linked in.
    auto* overlay   = static_cast<ScreenOverlay*>(kovel_alloc(sizeof(ScreenOverlay), __FILE__, __LINE__, 0));
    overlay->bitmap = {bitmap->width, bitmap->height, nullptr};
    alloc_bitmap_pixels(&overlay->bitmap, __FILE__, __LINE__);
    std::memcpy(overlay->bitmap.data, bitmap->data, static_cast<size_t>(bitmap->width) * bitmap->height);
    overlay->x      = x;
    overlay->y      = y;
    overlay->right  = x + bitmap->width;
    overlay->bottom = y + bitmap->height;
    overlay->next   = overlays;
    overlays        = overlay;
    rebuild_screen_buffers();
    return overlay;
}

void remove_screen_overlay(ScreenOverlay* overlay) {
    // `link` points at the pointer that leads to the node, so the head of the list and a later
    // node are unlinked the same way. An overlay not in the list changes nothing.
    for (ScreenOverlay** link = &overlays; *link != nullptr; link = &(*link)->next) {
        if (*link == overlay) {
            *link = overlay->next;
            // Done while the node still exists, as the area comes from it. The -1 turns the
            // exclusive edges into the inclusive corners the call takes.
            mark_screen_dirty(overlay->x, overlay->y, overlay->right - 1, overlay->bottom - 1);
            free_bitmap_pixels(&overlay->bitmap, __FILE__, __LINE__);
            kovel_free(overlay, __FILE__, __LINE__, 0);
            rebuild_screen_buffers();
            return;
        }
    }
}

void free_screen_overlays() {
    while (overlays != nullptr) {
        remove_screen_overlay(overlays);
    }
    rebuild_screen_buffers();
}

void rebuild_screen_buffers() {
    kovel_region_delete(uncovered);
    kovel_region_delete(present_region);
    uncovered      = nullptr;
    present_region = nullptr;
    if (overlays == nullptr) {
        return;
    }
    // Each overlay cuts what is left of the screen into the parts outside it.
    std::vector<KovelRect> open = {{0, 0, screen_bitmap.width, screen_bitmap.height}};
    for (const ScreenOverlay* o = overlays; o != nullptr; o = o->next) {
        std::vector<KovelRect> next;
        for (const KovelRect& r : open) {
            // The edges are half-open, so an overlay that merely touches a rectangle leaves it
            // whole.
            if (!(r.left < o->right && o->x < r.right && r.top < o->bottom && o->y < r.bottom)) {
                next.push_back(r);
                continue;
            }
            // The strips above and below take the full width, and those at the sides only the rows
            // between, so the four never overlap. An overlay from (100, 50) to (300, 150) on 640 x
            // 480 leaves rows 0 to 49, rows 150 to 479, and beside it columns 0 to 99 and 300 to
            // 639.
            const KovelRect parts[4] = {
                {r.left, r.top, r.right, o->y},
                {r.left, o->bottom, r.right, r.bottom},
                {r.left, std::max(r.top, o->y), o->x, std::min(r.bottom, o->bottom)},
                {o->right, std::max(r.top, o->y), r.right, std::min(r.bottom, o->bottom)},
            };
            for (const KovelRect& p : parts) {
                // A strip is empty where the overlay reaches or passes that edge of the rectangle.
                if (!kovel_rect_empty(p)) {
                    next.push_back(p);
                }
            }
        }
        open.swap(next);
    }
    uncovered = kovel_region_create();
    for (const KovelRect& r : open) {
        kovel_region_add_rect(uncovered, r);
    }
    present_region = kovel_region_create();
}

// Returns the number of rectangles, so a first call with no buffer and room 0 gives the size to
// allocate. Without overlays the answer is one rectangle, the whole screen.
uint32_t uncovered_screen_rects(KovelRect* buffer, uint32_t room) {
    if (uncovered == nullptr) {
        if (buffer != nullptr && room > 0) {
            buffer[0] = {0, 0, screen_bitmap.width, screen_bitmap.height};
        }
        return 1;
    }
    // The count goes in as the room in the buffer and comes back as the number of rectangles.
    uint32_t count = room;
    kovel_region_get_rects(uncovered, &count, buffer);
    return count;
}

// `pixels` must not be null, while `pitch` may be. The frame's fields are read after the listeners
// have run, so that what they change in it is seen.
bool lock_screen_surface(uint8_t** pixels, int* pitch) {
    // The frame is as wide as the screen drawn into it.
    screen_surface_locking.raise({screen_bitmap.width});
    *pixels = presented_frame.pixels;
    if (pitch != nullptr) {
        *pitch = presented_frame.width;
    }
    return true;
}

void unlock_screen_surface(const KovelRect*) {
    // Whatever part changed, the whole frame goes to the window at the next present.
    screen_surface_unlocked.raise({});
}

// --- pixel masks -------------------------------------------------------------------------------------------
namespace {

// Shifts replace divisions by the block size: blocks of 16 pixels have a shift of 4. While `on` is
// false the other fields do not describe a usable grid.
struct MaskGrid {
    int  x_shift       = 0;
    int  y_shift       = 0;
    int  blocks_across = 0;
    bool on            = false;
};
MaskGrid mask_grid;

// `x` and `y` place the shape's top left corner on the screen and may be negative. The table owns
// the mask.
struct CoverShape {
    PixelMask* mask = nullptr;
    int        x    = 0;
    int        y    = 0;
    int        id   = 0;
};
// A fixed table, not a vector: a process that ends mid-game (a room's copy at the match's end) keeps its
// shapes' masks reachable to the last, where a vector's storage went with the static destructors and left
// them owned by nothing.
constexpr int kMaxCoverShapes = 8;
CoverShape    cover_shapes[kMaxCoverShapes];
int           cover_shape_count   = 0;
int           last_cover_shape_id = 0;
PixelMask*    view_frame_mask     = nullptr;
// The complement of the game-view mask (1 under the shapes' opaque pixels) and its part redrawn in a pass.
PixelMask* covered_mask       = nullptr;
PixelMask* covered_frame_mask = nullptr;

// The smallest shift whose power of two reaches the size: 16 gives 4 and 17 gives 5. The limit of
// 30 keeps 1 << s inside an int.
int shift_for(int size) {
    int s = 0;
    while ((1 << s) < size && s < 30) {
        ++s;
    }
    return s;
}

// Whether any of the 16 bytes is set: two word loads instead of sixteen compares.
bool any_of_16(const uint8_t* bytes) {
    uint64_t a = 0, b = 0;
    // Copied with memcpy because the bytes need not be aligned for a 64-bit load.
    std::memcpy(&a, bytes, 8);
    std::memcpy(&b, bytes + 8, 8);
    return (a | b) != 0;
}

}  // namespace

PixelMask* alloc_pixel_mask(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // Header and pixels share one block, so a single free releases both. The pixels are not
    // initialised; each caller has to fill them.
    const size_t size  = sizeof(PixelMask) + static_cast<size_t>(width) * static_cast<size_t>(height);
    auto*        block = static_cast<uint8_t*>(std::malloc(size));
    if (block == nullptr) {
        return nullptr;
    }
    auto* mask   = reinterpret_cast<PixelMask*>(block);
    mask->width  = width;
    mask->height = height;
    mask->bytes  = block + sizeof(PixelMask);
    return mask;
}

void free_pixel_mask(PixelMask* mask) {
    std::free(mask);
}

PixelMask* make_mask_from_bytes(const uint8_t* bytes, int width, int height) {
    if (bytes == nullptr) {
        return nullptr;
    }
    PixelMask* mask = alloc_pixel_mask(width, height);
    if (mask != nullptr) {
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; i < n; ++i) {
            // Any non-zero byte becomes 1, so masks built here hold just 0 and 1.
            mask->bytes[i] = bytes[i] != 0 ? 1 : 0;
        }
    }
    return mask;
}

PixelMask* make_full_mask(int width, int height) {
    PixelMask* mask = alloc_pixel_mask(width, height);
    if (mask != nullptr) {
        std::memset(mask->bytes, 1, static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    return mask;
}

PixelMask* clone_pixel_mask(const PixelMask* mask) {
    if (mask == nullptr) {
        return nullptr;
    }
    PixelMask* copy = alloc_pixel_mask(mask->width, mask->height);
    if (copy != nullptr) {
        std::memcpy(copy->bytes, mask->bytes,
                    static_cast<size_t>(mask->width) * static_cast<size_t>(mask->height));
    }
    return copy;
}

// For a null mask the sizes are not written, so callers must set them beforehand.
const uint8_t* pixel_mask_bytes(const PixelMask* mask, int* width, int* height) {
    if (mask == nullptr) {
        return nullptr;
    }
    *width  = mask->width;
    *height = mask->height;
    return mask->bytes;
}

// A point outside, or a null mask, reads as 0.
uint8_t pixel_mask_at(const PixelMask* mask, int x, int y) {
    if (mask == nullptr || x < 0 || y < 0 || x >= mask->width || y >= mask->height) {
        return 0;
    }
    return mask->bytes[static_cast<size_t>(y) * mask->width + x];
}

// Works on a copy and leaves `mask` as it was; the caller owns the result. Without a shape the
// result is a plain copy, and null means there was no mask or no memory.
PixelMask* clear_mask_under(const PixelMask* mask, const PixelMask* shape, int x, int y) {
    PixelMask* out = clone_pixel_mask(mask);
    if (out == nullptr || shape == nullptr) {
        return out;
    }
    // The columns are counted in the shape, limited to those that land on the mask. At x -4 they
    // start at 4; at x 600 on a mask 640 wide, a shape 64 wide stops at 40.
    const int i0 = std::max(0, -x), i1 = std::min(shape->width, out->width - x);
    for (int j = std::max(0, -y); j < shape->height && y + j < out->height; ++j) {
        const uint8_t* from = shape->bytes + static_cast<size_t>(j) * shape->width;
        uint8_t*       to   = out->bytes + static_cast<size_t>(y + j) * out->width + x;
        for (int i = i0; i < i1; ++i) {
            if (from[i] != 0) {
                to[i] = 0;
            }
        }
    }
    return out;
}

void set_mask_grid(int row_width, int block_width, int block_height) {
    mask_grid.on      = false;
    const int x_shift = shift_for(block_width);
    const int y_shift = shift_for(block_height);
    // Only power-of-two blocks can be addressed by shifts. For other sizes the grid stays off, and
    // filter_mask_by_grid returns null.
    if (block_width == (1 << x_shift) && block_height == (1 << y_shift)) {
        mask_grid.x_shift       = x_shift;
        mask_grid.y_shift       = y_shift;
        // Rounded up, so a partial block at the right edge counts: with blocks of 16, a row of 640
        // has 40 and a row of 648 has 41.
        mask_grid.blocks_across = (block_width + row_width - 1) >> x_shift;
        mask_grid.on            = true;
    }
}

bool mask_grid_on() {
    return mask_grid.on;
}

int mask_grid_blocks_across() {
    return mask_grid.blocks_across;
}

// Builds a new mask, owned by the caller, that keeps pixels only in blocks whose grid byte shares
// a bit with `bits`. The grid must have blocks_across bytes for each row of blocks.
PixelMask* filter_mask_by_grid(const PixelMask* mask, const uint8_t* grid, uint8_t bits) {
    if (mask == nullptr || grid == nullptr || bits == 0 || !mask_grid.on) {
        return nullptr;
    }
    PixelMask* out = alloc_pixel_mask(mask->width, mask->height);
    if (out == nullptr) {
        return nullptr;
    }
    const int block = 1 << mask_grid.x_shift;
    for (int r = 0; r < mask->height; ++r) {
        const uint8_t* from = mask->bytes + static_cast<size_t>(r) * mask->width;
        uint8_t*       to   = out->bytes + static_cast<size_t>(r) * mask->width;
        const uint8_t* grid_row =
            grid + static_cast<size_t>(r >> mask_grid.y_shift) * mask_grid.blocks_across;
        for (int c = 0; c < mask->width;) {
            // The end of the block holding c, or of the row if that comes first: in a row of 648
            // the last block runs from 640 to 648. One grid test then settles the whole stretch.
            const int end = std::min(mask->width, (c / block + 1) * block);
            if ((grid_row[c >> mask_grid.x_shift] & bits) == 0) {
                std::memset(to + c, 0, static_cast<size_t>(end - c));
            } else {
                for (int i = c; i < end; ++i) {
                    to[i] = from[i] != 0 ? 1 : 0;
                }
            }
            c = end;
        }
    }
    return out;
}

// The steps are bytes from one row to the next, and a source step of 0 means rows packed at the
// mask's width. The mask alone decides, so source pixels of colour 0 are copied too.
void copy_through_mask(uint8_t* destination, const uint8_t* source, int destination_step, int source_step,
                       const PixelMask* mask) {
    if (destination == nullptr || source == nullptr || mask == nullptr) {
        return;
    }
    if (source_step == 0) {
        source_step = mask->width;
    }
    for (int r = 0; r < mask->height; ++r) {
        const uint8_t* m = mask->bytes + static_cast<size_t>(r) * mask->width;
        int            c = 0;
        // Sixteen at a time: a group the mask leaves out entirely (most of the console) costs one test.
        for (; c + 16 <= mask->width; c += 16) {
            if (!any_of_16(m + c)) {
                continue;
            }
            for (int i = c; i < c + 16; ++i) {
                if (m[i] != 0) {
                    destination[i] = source[i];
                }
            }
        }
        // The columns left over when the width is not a multiple of 16.
        for (; c < mask->width; ++c) {
            if (m[c] != 0) {
                destination[c] = source[c];
            }
        }
        destination += destination_step;
        source += source_step;
    }
}

// Returns the new shape's id, or 0 when the table is full or no mask can be made. The bytes are
// copied into the shape's own mask.
int add_cover_shape(const uint8_t* bytes, int width, int height, int x, int y) {
    if (cover_shape_count == kMaxCoverShapes) {
        return 0;
    }
    PixelMask* shape = make_mask_from_bytes(bytes, width, height);
    if (shape == nullptr) {
        return 0;
    }
    // Ids are never reused, so a stale id names no shape rather than another one.
    last_cover_shape_id               = last_cover_shape_id == INT32_MAX ? 1 : last_cover_shape_id + 1;
    cover_shapes[cover_shape_count++] = {shape, x, y, last_cover_shape_id};
    rebuild_screen_masks();
    return last_cover_shape_id;
}

void remove_cover_shape(int id) {
    for (int k = 0; k < cover_shape_count; ++k) {
        if (cover_shapes[k].id == id) {
            free_pixel_mask(cover_shapes[k].mask);
            // Closes the gap without changing the order, which matters because
            // rebuild_screen_masks treats index 0 specially. The slot left over at the end is then
            // emptied, so that no mask is held twice.
            std::copy(cover_shapes + k + 1, cover_shapes + cover_shape_count, cover_shapes + k);
            cover_shapes[--cover_shape_count] = {};
            rebuild_screen_masks();
            return;
        }
    }
}

// Moves the shapes together by dx and rebuilds once at the end, not once per shape.
void shift_cover_shapes(int dx) {
    for (int k = 0; k < cover_shape_count; ++k) {
        cover_shapes[k].x += dx;
    }
    rebuild_screen_masks();
}

void clear_cover_shapes() {
    for (int k = 0; k < cover_shape_count; ++k) {
        free_pixel_mask(cover_shapes[k].mask);
        cover_shapes[k] = {};
    }
    cover_shape_count = 0;
    rebuild_screen_masks();
}

void rebuild_screen_masks() {
    free_pixel_mask(screen_view_mask);
    free_pixel_mask(view_frame_mask);
    free_pixel_mask(covered_mask);
    free_pixel_mask(covered_frame_mask);
    // Set to null before any early return below, since readers take a null mask as there being
    // none.
    screen_view_mask   = nullptr;
    view_frame_mask    = nullptr;
    covered_mask       = nullptr;
    covered_frame_mask = nullptr;
    // The map's record of the covered rows follows the masks: none until they are built again.
    screen_cover_record.width = 0;
    screen_cover_record.rows.clear();
    // Without cover shapes there are no masks, and copy_screen_to_frame copies the whole screen.
    if (cover_shape_count == 0) {
        return;
    }
    screen_view_mask = make_full_mask(screen_bitmap.width, kScreenHeight);
    for (int i = 0; i < cover_shape_count && screen_view_mask != nullptr; ++i) {
        // The console's own shape covers nothing while the console is hidden (the view takes its rows).
        PixelMask* next = i == 0 && game_console_calls.is_hidden_console_shape(cover_shapes[i].id)
                              ? clone_pixel_mask(screen_view_mask)
                              : clear_mask_under(screen_view_mask, cover_shapes[i].mask, cover_shapes[i].x,
                                                 cover_shapes[i].y);
        // Each shape yields a new mask, so the one before it is freed here. If memory runs out,
        // `next` is null and the loop ends without a mask.
        free_pixel_mask(screen_view_mask);
        screen_view_mask = next;
    }
    if (screen_view_mask == nullptr) {
        return;
    }
    view_frame_mask                    = clone_pixel_mask(screen_view_mask);
    std::vector<uint8_t>& covered_rows = screen_cover_record.rows;
    covered_rows.assign(static_cast<size_t>(screen_view_mask->height), 0);
    for (int y = 0; y < screen_view_mask->height; ++y) {
        const uint8_t* row = screen_view_mask->bytes + static_cast<size_t>(y) * screen_view_mask->width;
        // One hidden pixel is enough for the row to count as covered, as memchr looks for the
        // first 0.
        covered_rows[static_cast<size_t>(y)] =
            std::memchr(row, 0, static_cast<size_t>(screen_view_mask->width)) != nullptr;
    }
    screen_cover_record.width = screen_view_mask->width;
    covered_mask              = alloc_pixel_mask(screen_view_mask->width, screen_view_mask->height);
    if (covered_mask != nullptr) {
        const size_t bytes = static_cast<size_t>(screen_view_mask->width) * screen_view_mask->height;
        for (size_t i = 0; i < bytes; ++i) {
            // The exact complement: each pixel of the screen is 1 in one of the two masks and 0 in
            // the other.
            covered_mask->bytes[i] = screen_view_mask->bytes[i] != 0 ? 0 : 1;
        }
        covered_frame_mask = clone_pixel_mask(covered_mask);
    }
    set_mask_grid(screen_bitmap.width, kDirtyCellSize, kDirtyCellSize);
}

const PixelMask* game_view_mask() {
    return screen_view_mask;
}

const PixelMask* frame_mask() {
    return view_frame_mask;
}

// Turns an address inside the screen's pixels into coordinates: with a width of 640, base + 1285
// is x 5, y 2. For an address elsewhere it returns false and writes neither.
bool screen_bitmap_point(const uint8_t* at, int* x, int* y) {
    const uint8_t*  base  = screen_bitmap.data;
    const ptrdiff_t pitch = screen_bitmap.width;
    const ptrdiff_t size  = pitch * screen_bitmap.height;
    if (at < base || at >= base + size) {
        return false;
    }
    *x = static_cast<int>((at - base) % pitch);
    *y = static_cast<int>((at - base) / pitch);
    return true;
}

namespace {

// The frame mask of this pass: the game view's pixels inside the cells redrawn in it (the cover shapes'
// complement the same way), made before the dirty cells are cleared.
void refresh_frame_mask() {
    if (screen_view_mask == nullptr || view_frame_mask == nullptr || !mask_grid.on) {
        return;
    }
    // The dirty table and the mask grid can differ in cells per row, so rows are copied one at a
    // time. Grid columns beyond the dirty table stay 0 and count as unchanged.
    std::vector<uint8_t> grid(static_cast<size_t>(mask_grid.blocks_across) * kDirtyCellRows, 0);
    const int            across = std::min(mask_grid.blocks_across, kDirtyCellsPerRow);
    for (int row = 0; row < kDirtyCellRows; ++row) {
        std::memcpy(grid.data() + static_cast<size_t>(row) * mask_grid.blocks_across,
                    screen_dirty_cells() + row * kDirtyCellsPerRow, static_cast<size_t>(across));
    }
    free_pixel_mask(view_frame_mask);
    free_pixel_mask(covered_frame_mask);
    // Filtered afresh from the full view mask, not from the last frame's mask, which would shrink
    // with each pass. A cell counts when either of its two lowest bits is set.
    view_frame_mask = filter_mask_by_grid(screen_view_mask, grid.data(), 3);
    // Only the GPU presenter's copy goes through the covered part; SDL's renderer takes the whole screen.
    covered_frame_mask = window_presenters.gpu ? filter_mask_by_grid(covered_mask, grid.data(), 3) : nullptr;
}

// The screen into the presenter's frame. SDL's renderer shows the frame alone, so the whole screen goes
// there. With the GPU presenter and the masks, what changed in this pass goes through them: the game view's
// pixels through the frame mask (the GPU scene may stand in for them), and what the cover shapes hide, the
// console, through theirs, so the frame's own console is never left stale. A frame someone else drew into
// since the last copy, or of another width, takes the whole screen.
void copy_screen_to_frame() {
    // The change count and width the frame had after this copy's last write: another count means someone
    // else drew into the frame (a video, a cleared frame), which only a whole copy puts right.
    static int32_t count_after_copy = 0;
    static int     width_of_copy    = -1;
    uint8_t*       pixels           = nullptr;
    int            pitch            = 0;
    if (!lock_screen_surface(&pixels, &pitch) || pixels == nullptr) {
        return;
    }
    const bool frame_kept =
        presented_frame.changeCount == count_after_copy && width_of_copy == screen_bitmap.width;
    if (frame_kept && window_presenters.gpu && view_frame_mask != nullptr && covered_frame_mask != nullptr &&
        view_frame_mask->width == screen_bitmap.width) {
        // The two masks are complements cut to the same cells, so together they copy each pixel of
        // a redrawn cell once and touch nothing else.
        copy_through_mask(pixels, screen_bitmap.data, pitch, screen_bitmap.width, view_frame_mask);
        copy_through_mask(pixels, screen_bitmap.data, pitch, screen_bitmap.width, covered_frame_mask);
    } else {
        for (int row = 0; row < screen_bitmap.height; ++row) {
            std::memcpy(pixels + static_cast<size_t>(row) * pitch,
                        screen_bitmap.data + static_cast<size_t>(row) * screen_bitmap.width,
                        screen_bitmap.width);
        }
    }
    const KovelRect whole = {0, 0, screen_bitmap.width, screen_bitmap.height};
    unlock_screen_surface(&whole);
    // Read after the unlock, so a change counted during this copy or by the unlock's listeners is
    // not taken for someone else's drawing in the next pass.
    count_after_copy = presented_frame.changeCount;
    width_of_copy    = screen_bitmap.width;
}

}  // namespace

// A cancelled scroll animation puts the mouse back in the middle of the screen.
void recentre_mouse(const ScrollAnimationCancelled&, void*) {
    // Goes through set_mouse_position, so an active clip still limits the place and the listeners
    // hear of the move.
    set_mouse_position(screen_bitmap.width / 2, 200);
}
// The listener is placed while this constant is initialised; the comma expression calls listen and
// then yields true.
[[maybe_unused]] const bool kScreenHearsTheScroll =
    (scroll_animation_cancelled.listen(ScrollAnimationCancelledPlace::screen, recentre_mouse), true);
