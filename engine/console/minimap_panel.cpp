/*
 * Runs the minimap's dialog, both in a game and as the menus' preview. The panel's init event
 * installs the control handlers, then sets the draw functions, the scale and, in a game, the
 * timers. From then on clicks on the picture turn into map points, pings, orders or a drag that
 * moves the view, while timers and the map's events mark the picture dirty so that its draw
 * function paints the composite and the view box again. The panel pointer, the capture flag and
 * the last seen view tie these paths together, and looking up the picture fails quietly while no
 * panel is open.
 */
#include "console/minimap_panel.h"

#include <algorithm>
#include <cstring>

#include "ai/Teams.h"
#include "base/gamedata.h"
#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/local_player.h"
#include "console/console_events.h"
#include "console/console_state_record.h"
#include "console/placebox.h"
#include "console/status.h"
#include "console/textbox.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/alliance_dialogs.h"
#include "dialogs/dlg.h"
#include "dialogs/hud_places.h"
#include "game/allyfltr.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/right_click_input.h"
#include "map/map_events.h"
#include "map/minimap.h"
#include "map/scroll.h"
#include "map/terrain_view.h"
#include "map/view_services.h"
#include "motion/CThingy.h"
#include "net/TurnBuffer.h"
#include "port/base/port_alloc.h"
#include "units/core/CUnitSelect.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"
#include "world/map_state.h"

DialogControl* minimap_panel = nullptr;

namespace {

constexpr char kTag[] = "minimap_panel.cpp";

// The picture's control id and the panel's buttons.
constexpr int      kPictureId         = 1;
constexpr int      kTerrainButton     = 2;
constexpr int      kMessageButton     = 3;
constexpr int      kAllianceButton    = 4;
constexpr uint16_t kTerrainHiddenText = 810;
constexpr uint16_t kTerrainShownText  = 811;
constexpr int      kMinimapSide       = 128;
// Timers of the panel.
constexpr uint16_t kTimerFullRedraw = 1;
constexpr uint16_t kTimerViewCheck  = 2;
constexpr uint16_t kTimerBlink      = 3;
constexpr uint16_t kTimerButtons    = 5;
constexpr uint16_t kTimerPings      = 6;
// Interface colours.
constexpr int kColourViewBox    = 0;
constexpr int kColourFrameLight = 2;
constexpr int kColourFrameDark  = 5;

// The view as the last check saw it. The unzoomed view box is drawn from these tiles, not from the
// live view_tile_x and view_tile_y, so it moves when minimap_view_check_tick has stored the new
// position.
uint16_t last_view_tile_x  = 0;
uint16_t last_view_tile_y  = 0;
int32_t  last_view_rect[4] = {};
// True from a press that starts a drag until end_capture. Mouse moves over the picture move the
// view only while it is set.
bool     capturing         = false;

// Only the left and top corner is kept, relative to the panel and as the dialog file gave it. Both
// at 0 means that no corner has been recorded yet.
int16_t picture_left = 0, picture_top = 0;  // the picture's rectangle in the panel

// Control rectangles are relative to the panel, so the panel's own corner is added to get screen
// coordinates. The right and bottom edges are inclusive. Without a panel or a picture control the
// answer is false and the output stays untouched.
bool panel_rect_of_picture(DlgRect* out) {
    if (minimap_panel == nullptr) {
        return false;
    }
    const DialogControl* picture = dialog_find_control(minimap_panel, kPictureId);
    if (picture == nullptr) {
        return false;
    }
    *out = {static_cast<int16_t>(minimap_panel->rect.left + picture->rect.left),
            static_cast<int16_t>(minimap_panel->rect.top + picture->rect.top),
            static_cast<int16_t>(minimap_panel->rect.left + picture->rect.right),
            static_cast<int16_t>(minimap_panel->rect.top + picture->rect.bottom)};
    return true;
}

// Fills the part of a rectangle that lies in both the inclusive area and the bitmap, so callers
// may pass coordinates outside either one. A width or height of 0 makes the last pixel lie before
// the first, and nothing is drawn.
void put_line(CBitmap* target, int x, int y, int width, int height, const DlgRect& within, uint8_t colour) {
    if (target == nullptr || target->data == nullptr) {
        return;
    }
    const int left   = std::max({x, static_cast<int>(within.left), 0});
    const int top    = std::max({y, static_cast<int>(within.top), 0});
    const int right  = std::min({x + width - 1, static_cast<int>(within.right), target->width - 1});
    const int bottom = std::min({y + height - 1, static_cast<int>(within.bottom), target->height - 1});
    for (int py = top; py <= bottom; ++py) {
        for (int px = left; px <= right; ++px) {
            target->data[static_cast<size_t>(py) * target->width + px] = colour;
        }
    }
}

// The picture's draw function: the composite, then (in a game) the box of the map's area in view.
void draw_view_box(DialogControl* picture, int x_offset, int y_offset, const DlgRect* clip) {
    // The bitmap is only a header over the composite's own pixels; nothing is copied, and an empty
    // composite gives a null data pointer.
    CBitmap composite{static_cast<uint16_t>(minimap_scale.width), static_cast<uint16_t>(minimap_scale.height),
                      minimap_composite.empty() ? nullptr : minimap_composite.data()};
    const int left = picture->rect.left + x_offset;
    const int top  = picture->rect.top + y_offset;
    draw_bitmap_clipped(&composite, left, top, clip, 0);
    if (minimap_preview) {
        return;
    }
    const int step  = minimap_scale.step;
    const int shift = minimap_scale.shift;
    int32_t   l = 0, t = 0, r = 0, b = 0;
    view_get_map_rect(&l, &t, &r, &b);
    const int view_w = view_width();
    const int view_h = view_height();
    int       bx, by, bw, bh;
    // A map rectangle exactly as large as the screen area means one map pixel per screen pixel, so
    // whole tiles are enough to place the box. Any other size goes through the scaling below.
    if (r - l + 1 == screen_bitmap.width && b - t + 1 == game_view_height) {
        bx = left + (last_view_tile_x << shift) / step;
        by = top + (last_view_tile_y << shift) / step;
        // Tiles become minimap pixels by (tiles << shift) / step: a view 640 pixels wide is 20
        // tiles, which with shift 0 and step 2 makes 10 pixels. The height rounds up to whole
        // tiles first, so a partly visible bottom row counts.
        bw = ((view_w / 32) << shift) / step;
        bh = (((view_h + 31) / 32) << shift) / step;
    } else {
        // A zoomed view: its map rectangle scaled edge by edge.
        const int64_t unit = static_cast<int64_t>(step) * 32;
        // The view may reach past the map, so negative edges are cut to 0 and the right edge to
        // the map's width before scaling. The 64-bit type leaves room for the shift on large pixel
        // coordinates.
        const int64_t el   = std::max<int32_t>(l, 0);
        const int64_t et   = std::max<int32_t>(t, 0);
        const int64_t er   = std::min<int64_t>(std::max<int32_t>(r, 0), map_size.width_pixels);
        const int64_t eb   = std::max<int32_t>(b, 0);
        bx                 = left + static_cast<int>((el << shift) / unit);
        by                 = top + static_cast<int>((et << shift) / unit);
        // Limited to the composite's width, so that the box's right side is not pushed out of the
        // picture by its size alone.
        bw = std::min(static_cast<int>(((er - el) << shift) / unit), static_cast<int>(minimap_scale.width));
        bh = static_cast<int>(((eb - et) << shift) / unit);
        // Sizes of 0, 1 and 2 all end as 2. A strongly zoomed view thus keeps a visible box with
        // its opposite sides on separate pixels, where a size of 0 would make put_line draw
        // nothing.
        bw = bw < 3 ? 2 : bw;
        bh = bh < 3 ? 2 : bh;
    }
    const DlgRect within{static_cast<int16_t>(left), static_cast<int16_t>(top),
                         static_cast<int16_t>(left + minimap_scale.width - 1),
                         static_cast<int16_t>(top + minimap_scale.height - 1)};
    DlgRect       area = within;
    // With a clip, the lines are limited to what the clip and the picture share, so a partial
    // repaint leaves pixels outside its area alone.
    if (clip != nullptr) {
        area = {std::max(within.left, clip->left), std::max(within.top, clip->top),
                std::min(within.right, clip->right), std::min(within.bottom, clip->bottom)};
    }
    const uint8_t colour = interface_colour(kColourViewBox);
    put_line(dialog_target, bx, by, bw, 1, area, colour);
    put_line(dialog_target, bx, by, 1, bh, area, colour);
    // The far sides sit at size - 1 because the box's width and height count both of its border
    // pixels.
    put_line(dialog_target, bx + bw - 1, by, 1, bh, area, colour);
    put_line(dialog_target, bx, by + bh - 1, bw, 1, area, colour);
}

// The panel's draw function: the dialog as usual, then a frame one pixel outside the picture (in a game
// only the sides that do not lie on the 128-pixel area's edge).
void draw_panel_frame(DialogControl* panel, int x_offset, int y_offset, const DlgRect* clip) {
    // The dialog is drawn first, since its controls would otherwise paint over the frame.
    dialog_draw(panel, x_offset, y_offset, clip);
    const DialogControl* picture = dialog_find_control(panel, kPictureId);
    if (picture == nullptr) {
        return;
    }
    // Each flag drops the pair of sides that would fall outside the 128-pixel area. A 128 x 64
    // minimap in a game fills the width only: it gets the top and bottom lines but no left and
    // right ones. The preview leaves both flags false and is framed all round.
    const bool    full_w = !minimap_preview && minimap_scale.width == kMinimapSide;
    const bool    full_h = !minimap_preview && minimap_scale.height == kMinimapSide;
    const int     l      = picture->rect.left + x_offset + panel->rect.left - 1;
    const int     t      = picture->rect.top + y_offset + panel->rect.top - 1;
    const int     r      = picture->rect.right + x_offset + panel->rect.left + 1;
    const int     b      = picture->rect.bottom + y_offset + panel->rect.top + 1;
    // Stands in for a missing clip: it spans the whole 16-bit range, so put_line is then limited
    // by the bitmap alone.
    const DlgRect all{-32768, -32768, 32767, 32767};
    const DlgRect area  = clip != nullptr ? *clip : all;
    const uint8_t light = interface_colour(kColourFrameLight), dark = interface_colour(kColourFrameDark);
    if (!full_h) {  // top and bottom, unless the picture fills the height
        put_line(dialog_target, l, t, r - l + 1, 1, area, light);
        put_line(dialog_target, l, b, r - l + 1, 1, area, dark);
    }
    if (!full_w) {  // left and right, unless it fills the width
        put_line(dialog_target, r, t, 1, b - t + 1, area, light);
        put_line(dialog_target, l, t, 1, b - t + 1, area, dark);
    }
}

bool game_paused_now() {
    return game_paused;
}

// Starts a drag. The cursor is held inside the picture and the picture captures the moves and both
// buttons' releases, so the drag ends whichever button comes up. The view jumps to the pressed
// point at once, without waiting for the first move.
void capture_and_move(DialogControl* picture, DialogEvent* event) {
    DlgRect rect{};
    if (!panel_rect_of_picture(&rect)) {
        return;
    }
    KovelRect confine{rect.left, rect.top, rect.right, rect.bottom};
    confine_to_hud_minimap(&confine);  // the minimap a HUD design draws stands elsewhere on the screen
    clip_cursor_to_rect(&confine);
    control_capture_event(picture, kEventMouseMove);
    control_capture_event(picture, kEventLeftUp);
    control_capture_event(picture, kEventRightUp);
    // Set before the view is moved: minimap_move_view ends the capture when a scroll animation is
    // running, and it does so only if this flag is already set.
    capturing = true;
    // Listeners hear of the press before the first moved stage, which minimap_move_view may raise
    // on the next line.
    minimap_moved_view.raise({MinimapMovedView::Stage::pressed});
    minimap_move_view(event->x, event->y);
}

// Undoes capture_and_move: input released, cursor free again, flag cleared. It is called on a
// button's release and also from minimap_move_view when a scroll animation interrupts the drag.
void end_capture(DialogControl* picture) {
    control_release_input(picture);
    clip_cursor_to_rect(nullptr);
    capturing = false;
}

// Decides what the mouse does on the game's minimap; the preview has no behaviour of its own and
// passes everything on. An answer of 1 means the event was used up, while events that are not
// handled here, such as moves without a drag, go to control_common_proc.
int picture_proc(DialogControl* picture, DialogEvent* event) {
    if (minimap_preview) {
        return control_common_proc(picture, event);
    }
    switch (event->type) {
        case kEventLeftDown:
        case kEventLeftDouble: {
            // A paused game swallows the press, so neither an order nor a drag can start from the
            // minimap.
            if (game_paused_now()) {
                return 1;
            }
            int32_t x = 0, y = 0;
            minimap_panel_point_to_map(event->x, event->y, &x, &y);
            // The order of the tests sets the priority: a pending target takes the click even with
            // Alt held, Alt sends a ping, and only a plain click starts a drag.
            if (is_targeting()) {
                targeting_click(x, y, nullptr, 228);
                show_target_marker(x, y);
            } else if (alt_held()) {
                send_cmd_minimap_ping(x, y);
            } else {
                capture_and_move(picture, event);
            }
            return 1;
        }
        case kEventRightDown:
        case kEventRightDouble:
            if (game_paused_now()) {
                return 1;
            }
            // While a target is being chosen the left button gives the order, so the right button
            // takes over moving the view. It does the same while a building is being placed.
            // Otherwise a right click is handled as an order on the map.
            if (is_placing_building() || is_targeting()) {
                capture_and_move(picture, event);
            } else {
                on_minimap_right_click(event);
            }
            return 1;
        case kEventMouseMove:
            if (capturing) {
                minimap_move_view(event->x, event->y);
                return 1;
            }
            break;
        case kEventLeftUp:
        case kEventRightUp:
            if (capturing) {
                end_capture(picture);
                return 1;
            }
            break;
        default:
            break;
    }
    return control_common_proc(picture, event);
}

// b: a replay, or a multiplayer game of more than one network player, or a game of two teams.
bool shared_game() {
    return replay_playing || (multiplayer_game && game_settings.players > 1) || is_team_game();
}

// The terrain and alliance buttons are never shown together: a shared game shows the alliance
// button, any other game the terrain button. The message button depends on network players alone,
// so a game of two teams with one network player has the alliance button but no message button.
void set_button_visibility() {
    if (minimap_panel == nullptr) {
        return;
    }
    const bool b = shared_game();
    if (DialogControl* c = dialog_find_control(minimap_panel, kTerrainButton)) {
        control_set_visible(c, !b);
    }
    if (DialogControl* c = dialog_find_control(minimap_panel, kAllianceButton)) {
        control_set_visible(c, b);
    }
    if (DialogControl* c = dialog_find_control(minimap_panel, kMessageButton)) {
        control_set_visible(c, multiplayer_game && game_settings.players > 1);
    }
}

// The one callback behind the panel's timers; the timer's id picks the work.
void on_timer(DialogControl* control, uint16_t id) {
    switch (id) {
        case kTimerFullRedraw:
            minimap_full_redraw_tick();
            break;
        case kTimerViewCheck:
            minimap_view_check_tick();
            break;
        case kTimerBlink:
            minimap_blink_tick();
            break;
        case kTimerPings:
            minimap_ping_tick();
            break;
        case kTimerButtons:
            set_button_visibility();
            // The player count can fall during a game. Once the game is no longer shared, the
            // buttons have just been set for the last time and the timer removes itself.
            if (!shared_game()) {
                dialog_kill_timer(control, kTimerButtons);
            }
            break;
        default:
            break;
    }
}

// Catches the activation of a button and routes it by control id to minimap_button_activate, the
// same path the Tab key takes. Drawing, hovering and everything else stay with the standard
// button_proc.
int button_proc_of(DialogControl* button, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserActivate) {
        minimap_button_activate(button->id);
        return 1;
    }
    return button_proc(button, event);
}

// Finishes the panel once the dialog's own init has run. The preview is painted here in one go, as
// it has no timer to repaint it later. A game's panel gets its timers first and is painted after
// the picture has its draw function.
void create_panel(DialogControl* panel) {
    panel->draw = &draw_panel_frame;
    if (minimap_preview) {
        setup_minimap_scale();
        minimap_paint_terrain();
        minimap_paint_fog();
        minimap_draw_units();
        minimap_draw_pings();
    } else {
        setup_minimap_scale();
        // A full redraw comes every 2 seconds in a multiplayer game and every second otherwise.
        // The view check runs five times a second, which bounds how far the view box can lag
        // behind the view.
        dialog_set_timer(panel, kTimerFullRedraw, multiplayer_game ? 2000 : 1000, &on_timer);
        dialog_set_timer(panel, kTimerViewCheck, 200, &on_timer);
        dialog_set_timer(panel, kTimerBlink, 200, &on_timer);
        dialog_set_timer(panel, kTimerPings, 100, &on_timer);
        // Only a shared game can change its buttons later, so other games do without this timer
        // and rely on the single call below.
        if (shared_game()) {
            dialog_set_timer(panel, kTimerButtons, 500, &on_timer);
        }
        set_button_visibility();
    }
    if (DialogControl* picture = dialog_find_control(panel, kPictureId)) {
        picture->draw = &draw_view_box;
        // The picture takes the mouse whatever its file says: its clicks move the view and give orders.
        picture->flags |= kCtrlTakesInput;
        if (!minimap_preview) {
            minimap_paint_terrain();
            minimap_redraw_all();
        }
    }
    mark_minimap_picture_dirty();
}

// Steps into the init event only. The handlers are installed before dialog_proc sees the event,
// and create_panel runs after it, so the draw functions and flags it sets are the last word. The
// caller still gets dialog_proc's own answer.
int panel_proc(DialogControl* panel, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        // The entries follow the control ids from 1 upwards: the picture, then the terrain,
        // message and alliance buttons. The remaining entries are null.
        static const ControlProc kGameHandlers[16]   = {&picture_proc, &button_proc_of, &button_proc_of,
                                                        &button_proc_of};
        static const ControlProc kPreviewHandlers[4] = {&picture_proc};
        if (minimap_preview) {
            dialog_set_control_handlers(panel, kPreviewHandlers, 4);
        } else {
            dialog_set_control_handlers(panel, kGameHandlers, 16);
        }
        const int answer = dialog_proc(panel, event);
        create_panel(panel);
        return answer;
    }
    return dialog_proc(panel, event);
}

const MinimapServices kServices = {&minimap_panel_point_to_map};

// Takes the present view position as already seen and drops any drag left from an earlier panel.
void reset_panel_state() {
    capturing        = false;
    last_view_tile_x = view_tile_x;
    last_view_tile_y = view_tile_y;
}

}  // namespace

// Asks for a repaint and draws nothing itself. It may be called at any time, because without a
// panel it does nothing.
void mark_minimap_picture_dirty() {
    if (minimap_panel == nullptr) {
        return;
    }
    if (DialogControl* picture = dialog_find_control(minimap_panel, kPictureId)) {
        control_invalidate(picture);
    }
}

void place_minimap_picture(int width, int height) {
    if (minimap_panel == nullptr) {
        return;
    }
    if (DialogControl* picture = dialog_find_control(minimap_panel, kPictureId)) {
        // The file's corner is recorded once, before the picture is moved, so that later sizes are
        // centred from it and not from an already shifted place. A minimap of 128 x 96 keeps its
        // left edge, moves down by (128 - 96) / 2 = 16 and ends at top + 95, the inclusive bottom.
        if (picture_left == 0 && picture_top == 0) {
            picture_left = picture->rect.left;
            picture_top  = picture->rect.top;
        }
        // Centred in the 128 x 128 area the panel gives it.
        picture->rect.left   = static_cast<int16_t>(picture_left + (kMinimapSide - width) / 2);
        picture->rect.top    = static_cast<int16_t>(picture_top + (kMinimapSide - height) / 2);
        picture->rect.right  = static_cast<int16_t>(picture->rect.left + width - 1);
        picture->rect.bottom = static_cast<int16_t>(picture->rect.top + height - 1);
    }
}

// The minimap is prepared before the dialog is loaded. If the load fails, minimap_panel is left as
// it was and no panel is opened.
void init_minimap() {
    reset_panel_state();
    prepare_minimap(false, nullptr);
    DialogControl* dialog = dialog_load("rez\\minimap.bin", &load_file_whole, nullptr, kTag, __LINE__);
    if (dialog != nullptr) {
        open_minimap_panel(dialog);
    }
}

// The preview flag and the panel pointer are set before dialog_open, because the panel's init
// picks its handlers by the flag and reaches its buttons and picture through the pointer.
void open_minimap_panel(DialogControl* dialog) {
    minimap_preview = false;
    minimap_panel   = dialog;
    mark_console_panel(dialog, true);
    set_minimap_services(&kServices);
    dialog_open(dialog, &panel_proc);
}

void open_minimap_preview() {
    DialogControl* dialog = dialog_load("rez\\minimappreview.bin", &load_file_whole, nullptr, kTag, __LINE__);
    if (dialog != nullptr) {
        open_minimap_preview_panel(dialog);
    }
}

// Takes over a loaded dialog, as the game's panel does; free_minimap later closes and frees it. No
// map services are installed for the preview.
void open_minimap_preview_panel(DialogControl* dialog) {
    reset_panel_state();
    prepare_minimap(true, fade_target_palette());
    minimap_panel = dialog;
    mark_console_panel(dialog, true);
    dialog_open(dialog, &panel_proc);
}

// Safe to repeat: without a panel only the minimap's data and the capture flag are cleared.
void free_minimap() {
    if (minimap_panel != nullptr) {
        DialogControl* panel = minimap_panel;
        // The pointer is cleared before the dialog closes, so whatever looks for the panel during
        // the closing finds none. The memory goes only after the close.
        minimap_panel        = nullptr;
        if (dialog_is_open(panel)) {
            dialog_close(panel);
        }
        // The panel was loaded for the minimap (one block with its controls); it goes with it.
        kovel_free(panel, kTag, __LINE__, 0);
        set_minimap_services(nullptr);
        // The picture's place is remembered from the panel's own file: the next panel (the game's or the
        // menus' preview, each placed differently) takes its own.
        picture_left = 0;
        picture_top  = 0;
    }
    clear_minimap();
    capturing = false;
}

// Acts as the terrain button, with Shift as well, even in games that hide that button. A paused
// single-player game ignores the key, a paused multiplayer game does not.
void minimap_tab_key() {
    if (minimap_panel != nullptr && !(game_paused && !multiplayer_game)) {
        minimap_button_activate(kTerrainButton);
    }
}

void minimap_button_activate(int id) {
    if (id == kTerrainButton) {
        if (shift_held()) {
            // Shift steps the mode through 0, 1, 2 and back to 0. The step from 0 to 1 redraws the
            // minimap alone, while 1 to 2 and 2 to 0 also mark the whole screen dirty.
            const int was         = minimap_alliance_mode;
            minimap_alliance_mode = (minimap_alliance_mode + 1) % 3;
            if (was != 0 && minimap_alliance_mode != was) {
                mark_whole_screen_dirty();
            }
        } else {
            minimap_terrain_hidden = !minimap_terrain_hidden;
        }
        minimap_redraw_all();
        int x = 0, y = 0;
        last_mouse_position(&x, &y);
        show_context_help(x, y,
                          stat_txt_string(minimap_terrain_hidden ? kTerrainHiddenText : kTerrainShownText));
    } else if (id == kMessageButton) {
        context_help_hide();
        open_message_dialog();
    } else if (id == kAllianceButton) {
        context_help_hide();
        open_alliance_dialog();
    }
}

bool minimap_picture_rect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
    DlgRect r{};
    if (!panel_rect_of_picture(&r)) {
        return false;
    }
    *left   = r.left;
    *top    = r.top;
    *right  = r.right;
    *bottom = r.bottom;
    return true;
}

// Converts by clamping to a minimap pixel and multiplying by the map pixels each one covers. With
// 64 map pixels to one, a point 10 to the right of the picture's edge gives 640, and a point left
// of it gives 0. On false the outputs keep their values.
bool minimap_panel_point_to_map(int x, int y, int32_t* map_x, int32_t* map_y) {
    DlgRect r{};
    // A width of 0 means the scale is not set; clamping to an upper bound of -1 would be
    // undefined.
    if (!panel_rect_of_picture(&r) || minimap_scale.width <= 0) {
        return false;
    }
    *map_x = std::clamp(x - r.left, 0, minimap_scale.width - 1) * minimap_scale.map_pixels;
    *map_y = std::clamp(y - r.top, 0, minimap_scale.height - 1) * minimap_scale.map_pixels;
    return true;
}

void minimap_move_view(int x, int y) {
    DlgRect r{};
    // A running scroll animation owns the view. A drag in progress is ended here, so the cursor
    // does not stay confined while its moves have no effect.
    if (scroll_animation_active()) {
        if (capturing && minimap_panel != nullptr) {
            if (DialogControl* picture = dialog_find_control(minimap_panel, kPictureId)) {
                end_capture(picture);
            }
        }
        return;
    }
    if (!panel_rect_of_picture(&r) || minimap_scale.width <= 0) {
        return;
    }
    const int     step   = minimap_scale.step;
    const int     shift  = minimap_scale.shift;
    // Half the view box, by the same tile scaling as draw_view_box, is taken off the point so that
    // the box centres on the mouse. With a view of 20 tiles, shift 0 and step 1, half is 10, and a
    // click 50 pixels into the picture puts the box's left edge at 40.
    const int     half_w = ((view_width() / 32) << shift) / (2 * step);
    const int     half_h = (((view_height() + 31) / 32) << shift) / (2 * step);
    const int     mx     = std::clamp(x - r.left - half_w, 0, minimap_scale.width - 1);
    const int     my     = std::clamp(y - r.top - half_h, 0, minimap_scale.height - 1);
    const int32_t map_x  = mx * minimap_scale.map_pixels;
    const int32_t row    = my * minimap_scale.map_pixels / 32;
    // The view moves in whole tiles, so mouse moves that stay within one tile raise no event and
    // set no position.
    if (map_x / 32 != view_tile_x || row != view_tile_y) {
        minimap_moved_view.raise({MinimapMovedView::Stage::moved});
        // Clearing the low five bits rounds down to a tile's edge: 100 becomes 96.
        set_screen_position(map_x & ~31, row * 32);
    }
}

// Places the mouse at a percentage of the picture and moves the view there without a press or a
// capture. Values outside 0 to 100 are clamped, and adding 50 rounds to the nearest pixel: 50 % of
// a picture 128 wide is (50 * 127 + 50) / 100 = 64.
void minimap_set_cursor_fraction(int32_t fx_percent, int32_t fy_percent) {
    DlgRect r{};
    if (!panel_rect_of_picture(&r)) {
        return;
    }
    const int x = r.left + (std::clamp(fx_percent, 0, 100) * (r.right - r.left) + 50) / 100;
    const int y = r.top + (std::clamp(fy_percent, 0, 100) * (r.bottom - r.top) + 50) / 100;
    set_mouse_position(x, y);
    minimap_move_view(x, y);
}

void minimap_view_check_tick() {
    // The new tile is stored before the picture is marked, since the draw function reads the
    // stored one.
    if (view_tile_x != last_view_tile_x || view_tile_y != last_view_tile_y) {
        last_view_tile_x = view_tile_x;
        last_view_tile_y = view_tile_y;
        mark_minimap_picture_dirty();
    }
    int32_t rect[4] = {};
    view_get_map_rect(&rect[0], &rect[1], &rect[2], &rect[3]);
    // A change of zoom can alter the map rectangle while the top left tile stays the same, so the
    // rectangle is compared as well.
    if (std::memcmp(rect, last_view_rect, sizeof rect) != 0) {
        std::memcpy(last_view_rect, rect, sizeof rect);
        mark_minimap_picture_dirty();
    }
}

namespace {

// The map below the console tells of the minimap's repaints and its new sizes: the panel draws and places
// its picture for them.
void redraw_picture(const MinimapPictureChanged&, void*) {
    mark_minimap_picture_dirty();
}
void place_picture(const MinimapResized& resized, void*) {
    place_minimap_picture(resized.width, resized.height);
}
// The listeners are registered by this constant's initialiser, during static initialisation. The
// comma expression runs both calls and yields true.
[[maybe_unused]] const bool kPictureListenersPlaced =
    (minimap_picture_changed.listen(MinimapPictureChangedPlace::console_panel, redraw_picture),
     minimap_resized.listen(MinimapResizedPlace::console_panel, place_picture), true);

}  // namespace
