/*
 * Keeps one cursor state and one screen layer in step. Loading fills the picture table and puts
 * the layer at the last mouse point. After that a new cursor, a mouse move or an animation step
 * changes the state and calls update_layer, which marks the old rectangle, moves the layer and
 * marks the new one; the layer's draw callback paints the current frame. In a game,
 * update_game_cursor picks the cursor from the mouse position and then lets the animation step.
 * load_cursors has to run first, since it supplies both the pictures and the callback.
 */
#include "console/cur.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/exit_callbacks.h"
#include "base/input_handlers.h"
#include "base/local_player.h"
#include "console/console_state_record.h"
#include "console/hud_mouse.h"
#include "console/minimap_panel.h"
#include "console/placebox.h"
#include "console/status.h"
#include "console/textbox.h"
#include "dialogs/dlg.h"
#include "game/cursor_choice.h"
#include "game/selection_box.h"
#include "map/scroll.h"
#include "map/view_services.h"
#include "port/base/port_alloc.h"
#include "port/svc/svc_presenter.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_mouse.h"
#include "sprites/gamepics.h"
#include "sprites/grp.h"
#include "sprites/grpblit.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "video/vidblit.h"

bool (*cursor_drawn_by_layer)() = nullptr;

namespace {

constexpr char kTag[]            = "cur.cpp";
constexpr int  kFrameStepMs      = 100;
constexpr int  kHotSpot          = 63;
constexpr int  kCursorFolderRoom = 64;

constexpr const char* kCursorFiles[kCursorCount] = {
    "arrow.grp",   "Illegal.grp",  "TargY.grp",    "TargR.grp",   "TargG.grp",
    "TargN.grp",   "MagG.grp",     "MagR.grp",     "MagY.grp",    "Drag.grp",
    "Time.grp",    "ScrollU.grp",  "ScrollUR.grp", "ScrollR.grp", "ScrollDR.grp",
    "ScrollD.grp", "ScrollDL.grp", "ScrollL.grp",  "ScrollUL.grp"};

// By (vertical + 1, horizontal + 1); the centre is no edge.
constexpr int kEdgeCursors[3][3] = {{18, 11, 12}, {17, 0, 13}, {16, 15, 14}};

// The table owns the loaded pictures, while `picture` only points at one of them, so freeing a
// picture has to clear both.
struct CursorState {
    GrpHeader* pictures[kCursorCount] = {};
    GrpHeader* picture                = nullptr;
    // Not reset when the cursor changes. It is reduced by the frame count only when read, so 7 on
    // a picture of 4 frames shows frame 3.
    uint32_t   counter                = 0;
    uint32_t   next_step              = 0;
    bool       held                   = false;
    int        minimap_mode           = 0;
    int        mouse_x                = 0;
    int        mouse_y                = 0;
    bool       registered             = false;
};
CursorState cursor;

ScreenLayer& layer() {
    return screen_layers[kCursorLayer];
}

int frame_count() {
    return cursor.picture != nullptr ? grp_frame_count(cursor.picture) : 0;
}

// The frame shown: a picture without frames stays on frame 0 instead of taking a remainder of nothing.
int shown_frame() {
    const int count = frame_count();
    return count > 0 ? static_cast<int>(cursor.counter % static_cast<uint32_t>(count)) : 0;
}

const GrpFrame* current_frame() {
    if (frame_count() == 0) {
        return nullptr;
    }
    return &grp_frames(cursor.picture)[shown_frame()];
}

// The corners passed on are inclusive, hence the less one: a layer at x 100, 20 wide, marks 100 to
// 119. An empty layer marks no rectangle but is still invalidated.
void mark_layer_area() {
    const ScreenLayer& l = layer();
    if (l.width > 0 && l.height > 0) {
        mark_screen_dirty(l.x, l.y, l.x + l.width - 1, l.y + l.height - 1);
    }
    mark_cursor_area_dirty();
    invalidate_screen_layer(kCursorLayer);
}

// The layer follows the current frame at the mouse: the old and the new rectangle are marked.
void update_layer() {
    mark_layer_area();
    ScreenLayer&    l     = layer();
    const GrpFrame* frame = current_frame();
    l.width               = frame != nullptr ? frame->width : 0;
    l.height              = frame != nullptr ? frame->height : 0;
    // With the mouse at x 300 and a frame offset of 50 the layer stands at 300 + 50 - 63 = 287.
    // Without a frame its size is 0.
    l.x = static_cast<int16_t>(cursor.mouse_x + (frame != nullptr ? frame->x : 0) - kHotSpot);
    l.y = static_cast<int16_t>(cursor.mouse_y + (frame != nullptr ? frame->y : 0) - kHotSpot);
    mark_layer_area();
}

// Draws the current frame with its top-left at (x, y) on the current surface, clipped to it.
void draw_frame_clipped(int x, int y) {
    const GrpFrame* frame   = current_frame();
    CBitmap*        surface = current_surface;
    if (frame == nullptr || surface == nullptr || surface->data == nullptr) {
        return;
    }
    // The visible part is worked out in the frame's own coordinates. At x = -5 on a wide enough
    // surface, a frame 20 wide keeps columns 5 to 19, which land at surface x 0 to 14.
    const int left   = std::max(0, -x);
    const int top    = std::max(0, -y);
    const int right  = std::min<int>(frame->width, surface->width - x);
    const int bottom = std::min<int>(frame->height, surface->height - y);
    if (left >= right || top >= bottom) {
        return;
    }
    const FrameRect rect{left, top, right - left, bottom - top};
    draw_grp_frame(x + left, y + top, frame, &rect);
}

void draw_cursor_layer(void*, const LayerArea*) {
    // The cursor layer over a HUD design or a colour cursor of the system shows the cursor instead.
    if ((cursor_drawn_by_layer != nullptr && cursor_drawn_by_layer()) || hardware_cursor_in_use()) {
        return;
    }
    draw_frame_clipped(layer().x, layer().y);
}

void prepare_layer() {
    ScreenLayer& l = layer();
    l.on           = 0;
    l.draw         = &draw_cursor_layer;
    l.user         = nullptr;
    int x = 0, y = 0;
    last_mouse_position(&x, &y);
    cursor.mouse_x = x;
    cursor.mouse_y = y;
}

}  // namespace

const char* cursor_file_name(int n) {
    return n >= 0 && n < kCursorCount ? kCursorFiles[n] : nullptr;
}

void load_cursors() {
    // Loading can be repeated, but the exit callback is added only the first time.
    if (!cursor.registered) {
        cursor.registered = true;
        add_exit_callback(&free_cursors);
    }
    for (int n = 0; n < kCursorCount; ++n) {
        char name[kCursorFolderRoom];
        std::snprintf(name, sizeof name, "cursor\\%s", kCursorFiles[n]);
        // Releases what an earlier load left in the slot; on a first load the slot is null and the
        // call does nothing.
        free_cursor_picture(cursor.pictures[n]);
        cursor.pictures[n] = load_grp(name, kTag, __LINE__);
    }
    shown_cursor     = kCursorArrow;
    cursor.picture   = cursor.pictures[kCursorArrow];
    cursor.counter   = 0;
    // The next step is due at once, so the first cursor_animate on a picture with several frames
    // already moves it on.
    cursor.next_step = dialog_ticks();
    // This reads the mouse position from which update_layer then places the layer, so it has to
    // come first.
    prepare_layer();
    update_layer();
}

void free_cursor_picture(GrpHeader* picture) {
    if (picture == nullptr) {
        return;
    }
    // Each pointer to the picture is cleared before its memory goes, so none is left dangling. The
    // parameter is a copy and still holds the address for kovel_free after its slot is nulled.
    for (GrpHeader*& p : cursor.pictures) {
        if (p == picture) {
            p = nullptr;
        }
    }
    if (cursor.picture == picture) {
        cursor.picture = nullptr;
    }
    kovel_free(picture, kTag, __LINE__, 0);
}

void free_cursors(uint8_t) {
    for (GrpHeader* picture : cursor.pictures) {
        free_cursor_picture(picture);
    }
    cursor.picture = nullptr;
    layer().width  = 0;
    layer().height = 0;
}

void set_cursor(int n) {
    if (n < 0 || n >= kCursorCount || n == shown_cursor) {
        return;
    }
    // The number and the picture change together. An emptied slot gives a null picture, for which
    // update_layer sets the layer's size to 0.
    shown_cursor   = n;
    cursor.picture = cursor.pictures[n];
    update_layer();
}

int get_cursor() {
    return shown_cursor;
}

int cursor_frame() {
    return shown_frame();
}

void cursor_hide() {
    layer().on = 0;
    mark_layer_area();
}

void cursor_show() {
    layer().on = 1;
    mark_layer_area();
}

bool cursor_shown() {
    return layer().on != 0;
}

void hold_cursor() {
    cursor.held = true;
}

void release_cursor_hold() {
    cursor.held = false;
}

bool is_cursor_held() {
    return cursor.held;
}

void cursor_animate() {
    const uint32_t now = dialog_ticks();
    // The signed difference keeps the test right when the 32-bit clock wraps: with next_step at
    // 0xFFFFFFF0 and now at 5 the difference is 21, so the step is due.
    if (frame_count() <= 1 || static_cast<int32_t>(now - cursor.next_step) < 0) {
        return;
    }
    ++cursor.counter;
    // Counted from now rather than from the missed time, so a long gap gives one step and no burst
    // of catching up.
    cursor.next_step = now + kFrameStepMs;
    update_layer();
}

void cursor_restart_animation(uint32_t tick_ms) {
    cursor.counter   = 0;
    cursor.next_step = tick_ms;
    update_layer();
}

void cursor_follow_mouse(int x, int y) {
    cursor.mouse_x = x;
    cursor.mouse_y = y;
    update_layer();
}

void draw_cursor_into(CBitmap* bitmap, int x, int y) {
    if (bitmap == nullptr || cursor.picture == nullptr || layer().on == 0) {
        return;
    }
    CBitmap* const kept = current_surface;
    current_surface     = bitmap;
    // Screen coordinates become bitmap coordinates: a layer at x 287 over a bitmap at x 200 is
    // drawn at 87. The drawing goes to current_surface, which is therefore swapped for the call
    // and put back.
    draw_frame_clipped(layer().x - x, layer().y - y);
    current_surface = kept;
}

bool cursor_picture(uint8_t* pixels, CursorPicture* picture) {
    const GrpFrame* frame = current_frame();
    // The null test of the frame must stay ahead of the reads of its size. The last test keeps the
    // memset and the drawing within the caller's buffer.
    if (pixels == nullptr || frame == nullptr || layer().on == 0 || frame->width == 0 || frame->height == 0 ||
        frame->width * frame->height > kCursorPictureRoom) {
        return false;
    }
    std::memset(pixels, 0, static_cast<size_t>(frame->width) * frame->height);
    CBitmap        bitmap{frame->width, frame->height, pixels};
    CBitmap* const kept = current_surface;
    // The bitmap is a local that borrows `pixels`, so current_surface must be restored before this
    // returns or it would point at a dead object.
    current_surface     = &bitmap;
    const FrameRect whole{0, 0, frame->width, frame->height};
    draw_grp_frame(0, 0, frame, &whole);
    current_surface = kept;
    *picture        = {frame->width,        frame->height, kHotSpot - frame->x,
                       kHotSpot - frame->y, shown_cursor,  shown_frame()};
    return true;
}

void set_minimap_cursor_mode(int mode) {
    cursor.minimap_mode = mode;
}

int minimap_cursor_mode() {
    return cursor.minimap_mode;
}

// --- the game's choice

bool unit_is_enemy_of_local(const CUnit* unit) {
    // No unit counts as an enemy during a replay, so cursor_for_mouse gives the friend cursors for
    // every owner but the neutral one.
    if (unit == nullptr || replay_playing) {
        return false;
    }
    return !players_allied(local_player_slot, unit->owner);
}

bool point_over_console(int x, int y) {
    // The order matters: a layer taking the mouse counts even while the console is hidden, and the
    // classic shape is asked only when no HUD design is active.
    if (layer_takes_mouse(x, y)) {
        return true;
    }
    if (console_state_record.hidden) {
        return false;
    }
    if (console_dialog_record.hud_design_active) {
        return hud_over_point(x, y);
    }
    return console_shape_at(x, y);
}

int edge_scroll_cursor() {
    int dx = 0, dy = 0;
    if (!edge_scroll_direction(&dx, &dy)) {
        // 0 is also the arrow's number, which lets update_game_cursor read it as no edge.
        return 0;
    }
    // The direction parts run from -1 to 1 and are moved up by one to index the table: dx 1 with
    // dy -1 reads [0][2], which is 12, the up-right arrow.
    return kEdgeCursors[dy + 1][dx + 1];
}

int cursor_for_mouse() {
    int x = 0, y = 0;
    last_mouse_position(&x, &y);
    if (layer_takes_mouse(x, y)) {
        return kCursorArrow;
    }
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    // Tested before the console, which would otherwise answer with the arrow wherever its shape
    // includes the minimap. The right and bottom edges belong to the rectangle.
    if (minimap_picture_rect(&left, &top, &right, &bottom) && x >= left && x <= right && y >= top &&
        y <= bottom) {
        // The mode is itself a cursor number: 0 is the arrow and 2 the neutral target cross.
        return cursor.minimap_mode;
    }
    if (point_over_console(x, y)) {
        return kCursorArrow;
    }
    if (x < 0 || y < 0 || x >= view_width() || y >= view_height()) {
        return kCursorArrow;
    }
    if (selection_box_dragging()) {
        return kCursorDrag;
    }
    if (is_placing_building()) {
        return kCursorArrow;
    }
    int32_t      map_x = 0, map_y = 0;
    // A point that does not convert to the map is treated like empty ground, and unit_at_point is
    // not asked with unset coordinates.
    const CUnit* unit = view_screen_to_map(x, y, &map_x, &map_y) ? unit_at_point(map_x, map_y) : nullptr;
    if (is_targeting()) {
        if (unit == nullptr) {
            return kCursorTargetNone;
        }
        // Neutral units are sorted out before the alliance test, which knows only enemy or friend.
        if (unit->owner == kNeutralPlayer) {
            return kCursorTargetNeutral;
        }
        return unit_is_enemy_of_local(unit) ? kCursorTargetEnemy : kCursorTargetFriend;
    }
    if (unit == nullptr) {
        return kCursorArrow;
    }
    if (unit->owner == kNeutralPlayer) {
        return kCursorMagnifyNeutral;
    }
    return unit_is_enemy_of_local(unit) ? kCursorMagnifyEnemy : kCursorMagnifyFriend;
}

void update_game_cursor() {
    if (!cursor.held) {
        const int edge = edge_scroll_cursor();
        set_cursor(edge != 0 ? edge : cursor_for_mouse());
    }
    // Outside the hold test, so a held cursor goes on animating.
    cursor_animate();
}
