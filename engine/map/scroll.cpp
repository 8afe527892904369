/*
 * Moves the view origin once per pass from a single source, and loads, shifts and draws the
 * parallax stars behind the terrain. A running animation comes first, then a drag, then keys, and
 * the screen's edges serve only when none of these gave a direction. The sources share one
 * acceleration step, which picks the column of the speed table. The animation's callback is
 * cleared before it is called, so it may start another animation. Star pictures are pointers into
 * one owned block, so loading and freeing replace the block, the records and the counts together.
 */
#include "map/scroll.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/classic_options.h"
#include "base/game_flags.h"
#include "base/gamedata.h"
#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/scene_marks.h"
#include "base/screen.h"
#include "map/map_events.h"
#include "map/terrain_view.h"
#include "map/tile_cache.h"
#include "platform/little_endian.h"
#include "platform/window.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_formats.h"
#include "port/svc/svc_control.h"
#include "port/svc/svc_presenter.h"
#include "world/map_state.h"

StarLayerOffset star_layer_offsets[kStarLayers] = {};
ScrollRecord    scroll_record;

namespace {

// Arrival clears only the callback: active stays set, and the target keeps holding the view, until
// the animation is cancelled or reset.
struct ScrollAnimation {
    bool         active;
    int32_t      target_x;
    int32_t      target_y;
    ScrollDoneFn callback;
};
ScrollAnimation animation = {};

struct ScrollState {
    int  step;           // acceleration step, 0..6
    bool keys_scrolled;  // edge scrolling waits for the mouse to move
    int  key_mouse_x;    // where the mouse was at the last key scroll
    int  key_mouse_y;
};
ScrollState scroll = {};

// The star file in memory: the widened block, the counts in file order and each star's picture (null for a
// picture that lies outside the file).
struct StarPicture {
    // Points into star_block, so it is valid only until free_star_field.
    const uint8_t* pixels;
    int            width;
    int            height;
};
struct StarRecord {
    int         x;
    int         y;
    StarPicture picture;
};
void*                   star_block = nullptr;
int                     star_counts[kStarLayers];
std::vector<StarRecord> stars;

constexpr int kStarWrapX = 648;
constexpr int kStarWrapY = 488;
// Stars are placed 8 pixels up and left of their record so that a picture can enter the view partly.
constexpr int kStarMargin = 8;

// The remainder keeps the sign of value, so that result lies strictly between -period and period.
// The other way corrects by one period at most, which is enough only for moves shorter than a
// period; a value equal to period stays as it is. With the period 165888, -288 becomes 165600.
int32_t into_period(int32_t value, int32_t period, bool by_remainder) {
    if (by_remainder) {
        return value % period;
    }
    if (value < 0) {
        return value + period;
    }
    return value > period ? value - period : value;
}

int sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Falls back to the classic 640 while the screen bitmap has no size, so edge tests and star
// clipping still have a width.
int screen_width() {
    return screen_bitmap.width != 0 ? screen_bitmap.width : 640;
}

int screen_height() {
    return screen_bitmap.height != 0 ? screen_bitmap.height : 480;
}

// The setting is clamped as an unsigned number, so any value above 6 reads the last row of the
// speed table instead of running past it.
int speed_row(bool keys) {
    const uint32_t speed =
        multiplayer_game ? (keys ? classic_options.multiplayer_key_scroll_speed
                                 : classic_options.multiplayer_mouse_scroll_speed)
                         : (keys ? classic_options.key_scroll_speed : classic_options.mouse_scroll_speed);
    return static_cast<int>(std::min<uint32_t>(speed, kScrollSpeeds - 1));
}

bool key_held(uint32_t key) {
    return key_state[key & 0xFF] != 0;
}

// The key directions: the diagonal keys first, then each axis on its own.
void key_directions(int* dx, int* dy) {
    using namespace plat;
    *dx = 0;
    *dy = 0;
    // The first diagonal found wins and hides the rest, so opposite corners held together do not
    // cancel out.
    if (key_held(kKeyPad0 + 3) || key_held(kKeyPageDown)) {
        *dx = 1;
        *dy = 1;
    } else if (key_held(kKeyPad0 + 1) || key_held(kKeyEnd)) {
        *dx = -1;
        *dy = 1;
    } else if (key_held(kKeyPad0 + 7) || key_held(kKeyHome)) {
        *dx = -1;
        *dy = -1;
    } else if (key_held(kKeyPad0 + 9) || key_held(kKeyPageUp)) {
        *dx = 1;
        *dy = -1;
    } else {
        // Down wins over Up when both are held, as Right does over Left below. The axes are read
        // apart, so Down with Right still gives a diagonal.
        if (key_held(kKeyDown) || key_held(kKeyPad0 + 2)) {
            *dy = 1;
        } else if (key_held(kKeyUp) || key_held(kKeyPad0 + 8)) {
            *dy = -1;
        }
        if (key_held(kKeyRight) || key_held(kKeyPad0 + 6)) {
            *dx = 1;
        } else if (key_held(kKeyLeft) || key_held(kKeyPad0 + 4)) {
            *dx = -1;
        }
    }
}

// Passes on the result of the view's scroll call, or 0 without a direction; scroll_step takes any
// other value as a reason to redraw.
int move_y(int direction, int pixels) {
    return direction < 0 ? scroll_view_up(pixels) : (direction > 0 ? scroll_view_down(pixels) : 0);
}

int move_x(int direction, int pixels) {
    return direction < 0 ? scroll_view_left(pixels) : (direction > 0 ? scroll_view_right(pixels) : 0);
}

// The cap keeps the step a valid column of kScrollSpeedTable.
void raise_step() {
    scroll.step = std::min(scroll.step + 1, kMaxScrollStep);
}

// Remembers the resting mouse, so that a pointer left at a screen edge does not take over once the
// keys or the animation stop.
void note_key_scroll() {
    scroll.keys_scrolled = true;
    last_mouse_position(&scroll.key_mouse_x, &scroll.key_mouse_y);
}

// A star picture at (x, y) of the game view: clipped to it, each pixel written only over index 0.
void draw_star(const StarPicture& picture, int x, int y, bool dirty_only) {
    CBitmap*  surface = current_surface;
    // The view is limited by both the screen and the surface, so the writes below stay inside the
    // surface's rows.
    const int view_w  = std::min<int>(screen_width(), surface != nullptr ? surface->width : 0);
    const int view_h  = std::min<int>(game_view_height, surface != nullptr ? surface->height : 0);
    const int w       = picture.width;
    const int h       = picture.height;
    if (surface == nullptr || surface->data == nullptr || x + w <= 0 || x >= view_w || y + h <= 0 ||
        y >= view_h) {
        return;
    }
    // Only the four corners are tested, and a corner outside the view counts as not dirty before
    // the dirty map is asked.
    if (dirty_only) {
        const int  right  = x + w - 1;
        const int  bottom = y + h - 1;
        const auto dirty  = [&](int px, int py) {
            return px >= 0 && py >= 0 && px < view_w && py < view_h && screen_area_dirty(px, py, 1, 1);
        };
        if (!dirty(x, y) && !dirty(right, y) && !dirty(x, bottom) && !dirty(right, bottom)) {
            return;
        }
    }
    // Raised before the GPU test and with the unclipped position, so listeners get the star
    // whichever way the scene is drawn.
    star_picture_drawn.raise({picture.pixels, x, y, w, h});
    if (screen_drawing_on_gpu()) {
        return;
    }
    const int left = std::max(x, 0);
    const int top  = std::max(y, 0);
    const int end  = std::min(x + w, view_w);
    const int foot = std::min(y + h, view_h);
    for (int py = top; py < foot; ++py) {
        const uint8_t* from = picture.pixels + static_cast<size_t>(py - y) * w;
        uint8_t*       to   = surface->data + static_cast<size_t>(py) * surface->width;
        for (int px = left; px < end; ++px) {
            // Index 0 is the only value overwritten, so a star also never covers a star drawn
            // before it: where two overlap, the deeper layer, drawn first, stays in front.
            if (to[px] == 0) {
                to[px] = from[px - x];
            }
        }
    }
}

}  // namespace

// Offsets move against the view. A move of 8 pixels to the right takes 8 * 36 = 288 from layer 1,
// which is 1.125 pixels in 8.8 fixed point, and 128, half a pixel, from layer 5.
void move_star_field(int32_t dx, int32_t dy, bool wrap_by_remainder) {
    for (int layer = 0; layer < kStarLayers; ++layer) {
        StarLayerOffset& o = star_layer_offsets[layer];
        o.x                = into_period(o.x - dx * kStarLayerSpeed[layer], kStarPeriodX, wrap_by_remainder);
        o.y                = into_period(o.y - dy * kStarLayerSpeed[layer], kStarPeriodY, wrap_by_remainder);
    }
}

bool load_star_field() {
    uint32_t size = 0;
    void* block = load_file_whole_opt("parallax\\star.spk", nullptr, &size, true, 0, "scroll.cpp", __LINE__);
    if (block == nullptr) {
        return false;
    }
    // The block belongs to the star field from here on, so it is not freed in this function.
    load_star_field_bytes(block);
    return true;
}

void load_star_field_bytes(void* block) {
    // The old records point into the old block, so both go before the new one is set. This also
    // zeroes the counts, so each early return below leaves a field without stars.
    free_star_field();
    star_block = widen_parallax_stars(block);
    if (star_block == nullptr) {
        return;
    }
    const uint8_t* bytes  = static_cast<const uint8_t*>(star_block);
    const uint64_t size   = kovel_block_size(star_block);
    const int      layers = size >= 2 ? plat::read_le16(bytes) : 0;
    // The layer count comes from the file, so the block must hold that many 16-bit counts before
    // they are read.
    if (size < 2 + 2 * static_cast<uint64_t>(layers)) {
        return;
    }
    uint64_t total = 0;
    for (int layer = 0; layer < layers; ++layer) {
        const int count = plat::read_le16(bytes + 2 + 2 * layer);
        // Counts beyond the fifth layer are not kept, but they still add to the total because
        // their records take up room in the block.
        if (layer < kStarLayers) {
            star_counts[layer] = count;
        }
        total += count;
    }
    // The widened block is the header, `kept` records of 16 bytes (x, y, 4 zero bytes, the 64-bit offset of
    // the picture in this block) and the file's own bytes; the widener keeps as many records as the file
    // holds whole. A block that does not add up that way (the file was left as it was) gives no stars.
    const uint64_t header = 2 + 2 * static_cast<uint64_t>(layers);
    // One more than total marks that no fitting record count has been found yet.
    uint64_t       kept   = total + 1;
    // Tries the largest possible count first. With 5 layers the header is 12 bytes; 3 stars and a
    // 46-byte file make a block of 12 + 48 + 46 = 106. For s = 3 the file part is 46, and (46 -
    // 12) / 8 = 4 is capped to 3, which equals s, so 3 records are kept.
    for (uint64_t s = std::min<uint64_t>(total, size / 16); s + 1 > 0 && kept > total; --s) {
        // This may wrap for a large s; the size test that opens the next condition rejects such a
        // value before it is used.
        const uint64_t file = size - header - 16 * s;
        if (size >= header + 16 * s && file >= header &&
            std::min<uint64_t>(total, (file - header) / 8) == s) {
            kept = s;
        }
        // Ends the loop before the unsigned counter would step below 0.
        if (s == 0) {
            break;
        }
    }
    if (kept > total) {
        std::memset(star_counts, 0, sizeof star_counts);
        return;
    }
    // May be less than the sum of the counts, so draw_star_field also stops at the end of the
    // records.
    total = kept;
    stars.resize(total);
    for (uint64_t i = 0; i < total; ++i) {
        const uint8_t* r      = bytes + header + 16 * i;
        StarRecord&    star   = stars[i];
        star.x                = plat::read_le16(r);
        star.y                = plat::read_le16(r + 2);
        // The picture offset is 64 bits wide, stored as two little-endian halves with the low one
        // first.
        const uint64_t offset = plat::read_le32(r + 8) | uint64_t{plat::read_le32(r + 12)} << 32;
        star.picture          = {};
        if (offset + 4 <= size) {
            const int w = plat::read_le16(bytes + offset);
            const int h = plat::read_le16(bytes + offset + 2);
            // A picture is a 16-bit width and height followed by one byte per pixel. The product
            // is taken in 64 bits because two 16-bit sizes can overflow an int.
            if (offset + 4 + static_cast<uint64_t>(w) * h <= size) {
                star.picture = {bytes + offset + 4, w, h};
            }
        }
    }
}

void free_star_field() {
    if (star_block != nullptr) {
        kovel_free(star_block, "scroll", __LINE__, 0);
    }
    star_block = nullptr;
    // The records go with the block because their pictures point into it.
    stars.clear();
    std::memset(star_counts, 0, sizeof star_counts);
}

// Layers are numbered from 1 here but stored from 0; a number outside 1..5 gives 0.
int star_field_star_count(int layer) {
    return layer >= 1 && layer <= kStarLayers ? star_counts[layer - 1] : 0;
}

void draw_star_field(bool dirty_only) {
    // The records are walked in file order while the layers go from the fifth to the first: the first
    // count(5) records belong to layer 5.
    size_t next = 0;
    for (int layer = kStarLayers; layer >= 1; --layer) {
        // Drops the 8 fraction bits, so a layer moves on screen only once its offset has crossed a
        // whole pixel.
        const int base_x = star_layer_offsets[layer - 1].x >> 8;
        const int base_y = star_layer_offsets[layer - 1].y >> 8;
        for (int n = 0; n < star_counts[layer - 1] && next < stars.size(); ++n) {
            // The index advances before the picture test, so a star without a picture still uses
            // up its place and later layers keep their own records.
            const StarRecord& star = stars[next++];
            if (star.picture.pixels == nullptr) {
                continue;
            }
            int by = base_y;
            // Wraps by one period at most: a star at 400 with an offset of 100 gives 500, which
            // becomes 12, and is drawn at 4 after the margin.
            if (star.y + by > kStarWrapY) {
                by -= kStarWrapY;
            } else if (star.y + by < 0) {
                by += kStarWrapY;
            }
            int bx = base_x;
            if (star.x + bx > kStarWrapX) {
                bx -= kStarWrapX;
            } else if (star.x + bx < 0) {
                bx += kStarWrapX;
            }
            const int y = star.y + by - kStarMargin;
            // Repeats the star every 648 pixels to fill wider screens: on a width of 1280, a star
            // at 10 is drawn again at 658.
            for (int x = star.x + bx - kStarMargin; x < screen_width(); x += kStarWrapX) {
                draw_star(star.picture, x, y, dirty_only);
            }
        }
    }
}

// At half zoom, 5 gives 2.5 and becomes 3, while -5 gives -2.5 and becomes -2. The product is
// taken in 64 bits because zoom 1 alone already needs 33.
int32_t scale_by_zoom(int32_t pixels) {
    if (scroll_record.zoom == kScrollZoomOne) {
        return pixels;
    }
    // The product's fraction is the low 32 bits; the shift floors, so adding a half rounds to the nearest.
    return static_cast<int32_t>((static_cast<int64_t>(pixels) * scroll_record.zoom + (kScrollZoomOne / 2)) >>
                                32);
}

void start_scroll_animation(int32_t x, int32_t y, ScrollDoneFn callback) {
    if (animation.callback != nullptr) {
        // The earlier animation's caller learns that it has been superseded before it is forgotten.
        const ScrollDoneFn previous = animation.callback;
        // Cleared before the call, so a callback that starts an animation itself is not called a
        // second time. The target set below then replaces whatever it started.
        animation.callback          = nullptr;
        previous();
    }
    animation.callback = callback;
    // Rounds down to a multiple of 8, the unit of the speed table: 805 becomes 800.
    animation.target_x = x & ~7;
    animation.target_y = y & ~7;
    animation.active   = true;
}

// Raises the event only if an animation was active, and leaves the callback stored, so the next
// start still calls it.
void cancel_scroll_animation() {
    if (animation.active) {
        animation.active = false;
        scroll_animation_cancelled.raise({});
    }
}

// Unlike a cancel, this raises no event and drops the callback without calling it.
void reset_scroll_animation() {
    animation.active   = false;
    animation.callback = nullptr;
}

bool scroll_animation_active() {
    return animation.active;
}

// The last target is written even when no animation is active; the result tells whether it is
// still in force.
bool get_scroll_animation_target(int32_t* x, int32_t* y) {
    *x = animation.target_x;
    *y = animation.target_y;
    return animation.active;
}

int scroll_acceleration_step() {
    return scroll.step;
}

// Leaves the zoom and the dragging flag alone, since the folders above set those.
void reset_scroll_state() {
    scroll               = {};
    scroll_record.drag_x = 0;
    scroll_record.drag_y = 0;
}

bool edge_scroll_direction(int* x, int* y) {
    *x     = 0;
    *y     = 0;
    int mx = 0, my = 0;
    last_mouse_position(&mx, &my);
    if (scroll.keys_scrolled) {
        if (mx == scroll.key_mouse_x && my == scroll.key_mouse_y) {
            return false;
        }
        // One move of the mouse ends the wait for good, so returning to the remembered point
        // scrolls again.
        scroll.keys_scrolled = false;
    }
    if (mx <= 1 && screen_position_x > 0) {
        *x = -1;
    } else if (mx >= screen_width() - 2 && screen_position_x < view_limit_x) {
        *x = 1;
    }
    if (my <= 1 && screen_position_y > 0) {
        *y = -1;
    } else if (my >= screen_height() - 2 && screen_position_y < view_limit_y) {
        *y = 1;
    }
    return *x != 0 || *y != 0;
}

void scroll_step() {
    // Taken once for the whole pass, so the steps below agree on which source moves the view.
    const bool animating = animation.active;
    if (!program_active && !(animating && keeps_running_unfocused())) {
        return;
    }
    if (game_paused && !multiplayer_game) {
        return;
    }
    // The origin before any move; listeners of view_scrolled receive it as the place the view came
    // from.
    const uint32_t old_x = screen_position_x;
    const uint32_t old_y = screen_position_y;
    int            dx    = 0;
    int            dy    = 0;
    int            row   = 0;
    bool           moved = false;
    // Where the animation goes, within the view's limits.
    int64_t target_x = animation.target_x;
    // Signed 64-bit targets let the distance to the origin go negative instead of wrapping.
    int64_t target_y = animation.target_y;
    if (animating) {
        scroll_animation_passing.raise({});
        // The limit is rounded down to a multiple of 8 too, so a target beyond the map's edge can
        // still be reached exactly.
        if (target_x > view_limit_x) {
            target_x = view_limit_x & ~7u;
        }
        if (target_y > view_limit_y) {
            target_y = view_limit_y & ~7u;
        }
        // A distance that is not a multiple of 8 first moves by its remainder, so the table's steps land.
        const int64_t rest_x = target_x - screen_position_x;
        // From 805 to 1000 the distance is 195, so the view first moves 3 pixels to 808 and leaves
        // 192, a multiple of 8.
        if (rest_x % 8 != 0) {
            moved |= move_x(sign(rest_x), static_cast<int>((rest_x < 0 ? -rest_x : rest_x) % 8)) != 0;
        }
        const int64_t rest_y = target_y - screen_position_y;
        if (rest_y % 8 != 0) {
            moved |= move_y(sign(rest_y), static_cast<int>((rest_y < 0 ? -rest_y : rest_y) % 8)) != 0;
        }
        if (moved) {
            mark_game_view_dirty();
            view_scrolled.raise({static_cast<int32_t>(old_x), static_cast<int32_t>(old_y)});
        }
        // Taken after the alignment move, which may already have reached the target on an axis.
        dx = sign(target_x - screen_position_x);
        dy = sign(target_y - screen_position_y);
        if (dx != 0 || dy != 0) {
            note_key_scroll();
            raise_step();
            row = kScrollSpeeds - 1;
        }
    } else {
        // Returns before the drag is read, so its gathered movement waits for a later pass.
        if (selection_box_held || dialog_input_held) {
            return;
        }
        if (scroll_record.dragging) {
            const int32_t drag_x = scale_by_zoom(scroll_record.drag_x);
            const int32_t drag_y = scale_by_zoom(scroll_record.drag_y);
            // Emptied as it is taken, so the same hand movement is not applied twice. A drag moves
            // by its full distance, so the acceleration step restarts at 0.
            scroll_record.drag_x = 0;
            scroll_record.drag_y = 0;
            scroll.step          = 0;
            move_y(sign(drag_y), drag_y < 0 ? -drag_y : drag_y);
            move_x(sign(drag_x), drag_x < 0 ? -drag_x : drag_x);
            if (drag_x != 0 || drag_y != 0) {
                mark_game_view_dirty();
            }
            if (screen_position_x != old_x || screen_position_y != old_y) {
                view_scrolled.raise({static_cast<int32_t>(old_x), static_cast<int32_t>(old_y)});
            }
            return;
        }
        key_directions(&dx, &dy);
        if (dx != 0 || dy != 0) {
            row = speed_row(true);
            note_key_scroll();
            raise_step();
        }
    }
    // Also reached by an animation resting at its target; the slowdown below then finds 0 pixels
    // remaining and drops the step to 0, so the edges cannot pull the view away.
    if (dx == 0 && dy == 0) {
        edge_scroll_direction(&dx, &dy);
        row = speed_row(false);
        if (dx != 0 || dy != 0) {
            raise_step();
        } else {
            scroll.step = 0;
        }
    }
    if (animating && (dx != 0 || dy != 0)) {
        // The last steps of an animation slow down so that none passes the target. Only an axis still on
        // its way holds the step back: one already reached must not stop the other.
        row                    = kScrollSpeeds - 1;
        const int64_t remain_x = std::abs(target_x - static_cast<int64_t>(screen_position_x));
        const int64_t remain_y = std::abs(target_y - static_cast<int64_t>(screen_position_y));
        // With 48 pixels left, step 5 (56) falls to step 4 (40). The next pass has 8 left, raises
        // the step to 5 and lowers it to 1 (8), which lands on the target.
        while (scroll.step > 0 && dx != 0 && kScrollSpeedTable[row][scroll.step] > remain_x) {
            --scroll.step;
        }
        while (scroll.step > 0 && dy != 0 && kScrollSpeedTable[row][scroll.step] > remain_y) {
            --scroll.step;
        }
    }
    if (scroll.step != 0) {
        // The distance can still be 0: the two slowest rows hold 0 at step 1, so their first pass
        // does not move the view.
        int distance = kScrollSpeedTable[row][scroll.step];
        // An animation's distance stays unscaled, because zooming it would break the multiples of
        // 8 that make it land.
        if (!animating) {
            distance = scale_by_zoom(distance);
        }
        const int a = move_y(dy, distance);
        const int b = move_x(dx, distance);
        if (a != 0 || b != 0) {
            mark_game_view_dirty();
        }
        if (screen_position_x != old_x || screen_position_y != old_y) {
            view_scrolled.raise({static_cast<int32_t>(old_x), static_cast<int32_t>(old_y)});
        }
    }
    // Compares with the limited target, so an animation aimed past the map's edge also completes.
    if (animating && animation.callback != nullptr && screen_position_x == target_x &&
        screen_position_y == target_y) {
        const ScrollDoneFn done = animation.callback;
        // Cleared first, so the callback runs once and may start the next animation without being
        // called again as superseded.
        animation.callback      = nullptr;
        done();
    }
}
