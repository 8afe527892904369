// Screen refresh and the drawing helpers that the control types share.
//
// Drawing is driven by one region of dirty rectangles, each widened to the 16-pixel cells of the screen:
// a control that changes adds its screen rectangle; a refresh draws every control that meets a rectangle
// into its dialog's back buffer, clipped to it, then copies the back buffers inside the rectangles only. A
// pass with nothing dirty therefore writes no pixel.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/exit_callbacks.h"
#include "base/fatal_error.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/dialog_draw_events.h"
#include "dialogs/dlg.h"
#include "dialogs/effects.h"
#include "map/map_events.h"
#include "port/base/port_alloc.h"
#include "port/data/port_game_locale.h"
#include "port/formats/port_kovelblit.h"
#include "port/svc/svc_presenter.h"
#include "port/window/port_present.h"
#include "port/window/port_window.h"
#include "video/font.h"
#include "video/screen_events.h"
#include "video/vidinimo.h"

DialogSkin     skin{};
CBitmap*       dialog_target  = nullptr;
DialogControl* open_combo_box = nullptr;

namespace {

constexpr char kTag[]         = "dlg.cpp";
constexpr int  kDialogLayer   = 2;
constexpr int  kMaxDirtyRects = 255;

KovelRegion* dirty_region    = nullptr;
CBitmap*     background      = nullptr;
uint8_t      blend_levels[2] = {100, 100};
DialogSkin*  skins           = nullptr;
DialogSkin*  current_skin    = nullptr;
int          pen_x = 0, pen_y = 0;
uint8_t      text_format = 0x11;
DlgRect      text_extent{};
DlgRect      draw_clip{};  // the clip of the control being drawn, in its dialog's coordinates
bool         draw_clip_set = false;

// Decoded frames of the current skin, made on first use: a frame is drawn many times per pass.
std::vector<std::vector<int16_t>> decoded_frames;
std::vector<bool>                 decoded_made;
const GrpHeader*                  decoded_for = nullptr;

KovelRegion* region() {
    if (dirty_region == nullptr) {
        dirty_region = kovel_region_create();
    }
    return dirty_region;
}

bool intersect(const DlgRect& a, const DlgRect& b, DlgRect* out) {
    DlgRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.left > r.right || r.top > r.bottom) {
        return false;
    }
    *out = r;
    return true;
}

DlgRect screen_rect() {
    return {0, 0, static_cast<int16_t>(screen_bitmap.width - 1),
            static_cast<int16_t>(screen_bitmap.height - 1)};
}

// A control's rectangle on the screen (a child's offset by its dialog and clipped to it).
bool control_screen_rect(const DialogControl* control, DlgRect* out) {
    if (control->parent == nullptr) {
        *out = control->rect;
        return out->left <= out->right && out->top <= out->bottom;
    }
    const DialogControl* d = control->parent;
    DlgRect              r{static_cast<int16_t>(control->rect.left + d->rect.left),
              static_cast<int16_t>(control->rect.top + d->rect.top),
              static_cast<int16_t>(control->rect.right + d->rect.left),
              static_cast<int16_t>(control->rect.bottom + d->rect.top)};
    return intersect(r, d->rect, out);
}

const std::vector<int16_t>* skin_frame_pixels(int frame, GrpFrame* record) {
    const GrpHeader* frames = skin.frames;
    if (frames == nullptr) {
        return nullptr;
    }
    uint16_t width = 0, height = 0;
    if (!grp_frame_info(frames, frame, record, &width, &height)) {
        return nullptr;
    }
    const int count = grp_frame_count(frames);
    if (frame < 0 || frame >= count) {
        frame = 0;
    }
    if (decoded_for != frames) {
        decoded_for = frames;
        decoded_frames.assign(static_cast<size_t>(count), {});
        decoded_made.assign(static_cast<size_t>(count), false);
    }
    if (!decoded_made[frame]) {
        decoded_made[frame] = true;
        if (!grp_decode_frame(frames, frame, &decoded_frames[frame])) {
            decoded_frames[frame].clear();
        }
    }
    return decoded_frames[frame].empty() ? nullptr : &decoded_frames[frame];
}

// Pixels of a source onto the target inside clip, by mode; source pixels of -1 are transparent.
template <typename Pixel>
void put_pixels(int x, int y, int width, int height, const DlgRect* clip, int mode, int level, Pixel pixel) {
    if (dialog_target == nullptr || dialog_target->data == nullptr) {
        return;
    }
    DlgRect area{0, 0, static_cast<int16_t>(dialog_target->width - 1),
                 static_cast<int16_t>(dialog_target->height - 1)};
    if (clip != nullptr && !intersect(area, *clip, &area)) {
        return;
    }
    const int      x0 = std::max<int>(x, area.left), x1 = std::min<int>(x + width - 1, area.right);
    const int      y0 = std::max<int>(y, area.top), y1 = std::min<int>(y + height - 1, area.bottom);
    const uint8_t* table      = nullptr;
    bool           source_row = true;
    if (mode == kBlitTransparent) {
        table = transparency_table();
    } else if (mode == kBlitSetting1 || mode == kBlitSetting2) {
        table = blend_setting_table(mode == kBlitSetting2 ? 1 : 0);
    } else if (mode == kBlitLevel) {
        if (level <= 0) {
            return;
        }
        if (level >= 7) {
            table = transparency_table();
        } else {
            const int n = level <= 3 ? level : 7 - level;
            table       = blend_table(n);
            source_row  = level >= 3;
        }
    }
    for (int py = y0; py <= y1; ++py) {
        uint8_t* row = dialog_target->data + static_cast<size_t>(py) * dialog_target->width;
        for (int px = x0; px <= x1; ++px) {
            const int s = pixel(px - x, py - y);
            if (s < 0) {
                if (mode == kBlitCopy) {
                    row[px] = 0;
                }
                continue;
            }
            if (mode == kBlitCopy) {
                row[px] = static_cast<uint8_t>(s);
            } else if (table != nullptr) {
                const uint8_t d = row[px];
                row[px]         = source_row ? table[s * 256 + d] : table[d * 256 + s];
            } else if (s != 0) {
                row[px] = static_cast<uint8_t>(s);  // the tables are not made: plain transparency
            }
        }
    }
}

int mode_of_flags(uint32_t flags) {
    if ((flags & kCtrlBlend) != 0) {
        return (flags & kCtrlBlendSecond) != 0 ? kBlitSetting2 : kBlitSetting1;
    }
    return (flags & kCtrlTransparent) != 0 ? kBlitTransparent : kBlitCopy;
}

void draw_control_clipped(DialogControl* control, const DlgRect& rect) {
    DialogControl* dialog = dialog_of(control);
    DlgRect        clip;
    if (!intersect(rect, dialog->rect, &clip) || !intersect(clip, screen_rect(), &clip)) {
        return;
    }
    clip         = {static_cast<int16_t>(clip.left - dialog->rect.left),
                    static_cast<int16_t>(clip.top - dialog->rect.top),
                    static_cast<int16_t>(clip.right - dialog->rect.left),
                    static_cast<int16_t>(clip.bottom - dialog->rect.top)};
    int x_offset = 0, y_offset = 0;
    if (control == dialog) {
        x_offset = -dialog->rect.left;
        y_offset = -dialog->rect.top;
    } else if (!intersect(clip, control->rect, &clip)) {
        return;
    }
    dialog_target = &dialog->dialog.back;
    if (control->type == kCtrlImage) {
        set_blend_level(blend_levels[0], 0);
    } else if (control->type == kCtrlComboBox) {
        set_blend_level(blend_levels[1], 0);
    }
    draw_clip     = clip;
    draw_clip_set = true;
    if (control->draw != nullptr) {
        control->draw(control, x_offset, y_offset, &clip);
    }
    draw_clip_set = false;
}

// The part of a back buffer inside a screen rectangle onto the screen, the background or a back buffer.
void dialog_blit(DialogControl* dialog, const DlgRect& rect, CBitmap* target, int target_x, int target_y,
                 int mode) {
    DlgRect area;
    if (!intersect(rect, dialog->rect, &area) || dialog->dialog.back.data == nullptr || target == nullptr ||
        target->data == nullptr) {
        return;
    }
    const CBitmap& back = dialog->dialog.back;
    // The rows and columns that lie in the back buffer and in the target alike.
    const int y0 = std::max({static_cast<int>(area.top), static_cast<int>(dialog->rect.top), target_y});
    const int y1 = std::min(
        {static_cast<int>(area.bottom), dialog->rect.top + back.height - 1, target_y + target->height - 1});
    const int x0 = std::max({static_cast<int>(area.left), static_cast<int>(dialog->rect.left), target_x});
    const int x1 = std::min(
        {static_cast<int>(area.right), dialog->rect.left + back.width - 1, target_x + target->width - 1});
    if (x0 > x1 || y0 > y1) {
        return;
    }
    const int      width  = x1 - x0 + 1;
    const int      height = y1 - y0 + 1;
    const uint8_t* src =
        back.data + static_cast<size_t>(y0 - dialog->rect.top) * back.width + (x0 - dialog->rect.left);
    uint8_t* dst = target->data + static_cast<size_t>(y0 - target_y) * target->width + (x0 - target_x);
    // A dialog over the game view is part of the screen's scene; the copy is written down for it, and the
    // screen takes it whatever the answer: outside the game view the presenter shows the screen's own pixels.
    if (mode == kBlitCopy) {
        bitmap_copied.raise({dst, src, width, height, target->width, back.width, nullptr, 0});
        for (int row = 0; row < height; ++row) {
            std::memcpy(dst + static_cast<size_t>(row) * target->width,
                        src + static_cast<size_t>(row) * back.width, static_cast<size_t>(width));
        }
        return;
    }
    // Through the blend setting colour 0 is see-through; without the tables, plain transparency.
    const uint8_t* table = blend_setting_table(mode == kBlitSetting2 ? 1 : 0);
    bitmap_copied.raise(
        {dst, src, width, height, target->width, back.width, table, table != nullptr ? 2 : 1});
    if (table != nullptr) {
        kovel_mix_rows(dst, src, width, height, target->width, back.width, table, true);
        return;
    }
    for (int row = 0; row < height; ++row) {
        uint8_t*       to   = dst + static_cast<size_t>(row) * target->width;
        const uint8_t* from = src + static_cast<size_t>(row) * back.width;
        for (int x = 0; x < width; ++x) {
            if (from[x] != 0) {
                to[x] = from[x];
            }
        }
    }
}

// A cursor frame is at most this wide and high: the back-buffer pixels under it are kept in a table of
// that size while the cursor is drawn into the buffer.
constexpr int kMaxCursorSide = 128;

bool meets(const DlgRect& r, int x, int y, int width, int height) {
    return width > 0 && height > 0 && x <= r.right && y <= r.bottom && x + width - 1 >= r.left &&
           y + height - 1 >= r.top;
}

// What lay under the cursor in a back buffer, clipped to the buffer.
struct CursorSaveArea {
    int     x = 0, y = 0, width = 0, height = 0;  // in the buffer
    uint8_t pixels[kMaxCursorSide * kMaxCursorSide];
};
CursorSaveArea cursor_saved;

void copy_rows(const uint8_t* src, int src_pitch, uint8_t* dst, int dst_pitch, int width, int height) {
    for (int row = 0; row < height; ++row) {
        std::memcpy(dst + static_cast<size_t>(row) * dst_pitch, src + static_cast<size_t>(row) * src_pitch,
                    static_cast<size_t>(width));
    }
}

// dialog_blit_to_screen: a back buffer onto the screen frame with the context help box and the cursor drawn
// into it for the copy and its own pixels put back afterwards, so that the screen gets both over the new
// picture at once instead of waiting for their own layers.
void dialog_blit_to_screen(DialogControl* d, const DlgRect& r, CBitmap* screen) {
    CBitmap&              back = d->dialog.back;
    const ContextHelpRect box  = context_help_rect();
    const bool            help = context_help_shown() && meets(r, box.x, box.y, box.width, box.height);
    if (help) {
        context_help_save_under(&back, d->rect.left, d->rect.top);
        context_help_draw_into(&back);
    }
    const ScreenLayer& cursor_layer = screen_layers[kCursorLayer];
    cursor_saved.width              = 0;
    if (cursor_layer.on != 0 && back.data != nullptr &&
        meets(r, cursor_layer.x, cursor_layer.y, cursor_layer.width, cursor_layer.height)) {
        const int left = std::max(cursor_layer.x - d->rect.left, 0);
        const int top  = std::max(cursor_layer.y - d->rect.top, 0);
        const int right =
            std::min({cursor_layer.x - d->rect.left + std::min<int>(cursor_layer.width, kMaxCursorSide),
                      static_cast<int>(back.width)});
        const int bottom =
            std::min({cursor_layer.y - d->rect.top + std::min<int>(cursor_layer.height, kMaxCursorSide),
                      static_cast<int>(back.height)});
        if (left < right && top < bottom) {
            cursor_saved.x      = left;
            cursor_saved.y      = top;
            cursor_saved.width  = right - left;
            cursor_saved.height = bottom - top;
            copy_rows(back.data + static_cast<size_t>(top) * back.width + left, back.width,
                      cursor_saved.pixels, kMaxCursorSide, cursor_saved.width, cursor_saved.height);
            dialog_buffer_composed.raise({&back, d->rect.left, d->rect.top});
        }
    }
    dialog_blit(d, r, screen, 0, 0, kBlitCopy);
    if (cursor_saved.width > 0) {
        copy_rows(cursor_saved.pixels, kMaxCursorSide,
                  back.data + static_cast<size_t>(cursor_saved.y) * back.width + cursor_saved.x, back.width,
                  cursor_saved.width, cursor_saved.height);
        cursor_saved.width = 0;
    }
    if (help) {
        context_help_restore_into(&back);
    }
}

// The dirty rectangles, inclusive, at most 255: past that the rest is drawn as one, so that no dirty
// control waits for a redraw that never comes.
std::vector<DlgRect> take_dirty_rects() {
    std::vector<DlgRect> out;
    if (dirty_region == nullptr) {
        return out;
    }
    uint32_t count = 0;
    kovel_region_get_rects(dirty_region, &count, nullptr);
    std::vector<KovelRect> rects(count);
    kovel_region_get_rects(dirty_region, &count, rects.data());
    rects.resize(count);
    if (rects.size() > kMaxDirtyRects) {
        KovelRect rest = rects[kMaxDirtyRects - 1];
        for (size_t i = kMaxDirtyRects; i < rects.size(); ++i) {
            rest.left   = std::min(rest.left, rects[i].left);
            rest.top    = std::min(rest.top, rects[i].top);
            rest.right  = std::max(rest.right, rects[i].right);
            rest.bottom = std::max(rest.bottom, rects[i].bottom);
        }
        rects.resize(kMaxDirtyRects);
        rects.back() = rest;
    }
    for (const KovelRect& r : rects) {
        out.push_back({static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                       static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)});
    }
    return out;
}

bool dialog_shows_nothing(const DialogControl* d) {
    return (d->flags & kCtrlTransparent) != 0 && d->picture.data == nullptr;
}

}  // namespace

uint32_t dialog_dirty_rects(KovelRect* out, uint32_t room) {
    if (dirty_region == nullptr) {
        return 0;
    }
    uint32_t count = room;
    kovel_region_get_rects(dirty_region, &count, out);
    return count;
}

// --- refresh
// ------------------------------------------------------------------------------------------------
void refresh_screen() {
    // A window that exists but cannot show anything (minimised, hidden) waits; with no window at all the
    // 8-bit screen is still drawn, as tests and headless runs read it, and so it is while a stream or the
    // room's pictures read it.
    if (!game_window_exists() || screen_can_draw() || screen_read_elsewhere()) {
        compose_screen_layers();
    }
    kovel_region_delete(dirty_region);
    dirty_region = nullptr;
    present_frame();
}

void dialogs_init() {
    add_exit_callback(&dialogs_exit);
    dialog_layer_setup();
}

void dialog_layer_setup() {
    ScreenLayer& layer = screen_layers[kDialogLayer];
    layer.on           = 1;
    layer.flags        = kLayerIgnoreCells;
    layer.x            = 0;
    layer.y            = 0;
    layer.width        = screen_bitmap.width;
    layer.height       = screen_bitmap.height;
    layer.draw         = &dialog_layer_draw;
    layer.user         = nullptr;
    if (background == nullptr) {
        background = &screen_bitmap;
    }
}

void dialogs_exit(uint8_t) {
    while (skins != nullptr) {
        DialogSkin* s = skins;
        skins         = s->next;
        dialog_skin_free_frames(s);
        kovel_free(s, kTag, __LINE__, 0);
    }
    current_skin = nullptr;
    skin         = {};
    kovel_region_delete(dirty_region);
    dirty_region = nullptr;
}

void dialog_layer_draw(void*, const LayerArea*) {
    CBitmap* const              screen = &screen_bitmap;
    std::vector<DialogControl*> shown;
    for (DialogControl* d = first_open_dialog(); d != nullptr; d = next_open_dialog(d)) {
        if (background == screen &&
            (d->flags & (kCtrlBackground | kCtrlVisible)) == (kCtrlBackground | kCtrlVisible) &&
            screen_area_dirty(d->rect.left, d->rect.top, rect_width(d->rect), rect_height(d->rect))) {
            if (!dialog_shows_nothing(d)) {
                control_add_dirty_rect(d);
            }
            for (DialogControl* c = d->dialog.first_child; c != nullptr; c = c->next) {
                if ((c->flags & kCtrlVisible) != 0) {
                    control_add_dirty_rect(c);
                }
            }
        }
        if ((d->flags & kCtrlVisible) != 0) {
            shown.push_back(d);
        }
    }
    const std::vector<DlgRect> rects = take_dirty_rects();
    if (rects.empty()) {
        return;
    }
    DialogControl* composition = nullptr;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        DialogControl* d   = *it;
        bool           met = false;
        for (const DlgRect& r : rects) {
            DlgRect inside;
            if (!intersect(r, d->rect, &inside)) {
                continue;
            }
            met = true;
            std::vector<DialogControl*> collected{d};
            d->flags &= ~kCtrlDirty;
            DialogControl* combo = nullptr;
            for (DialogControl* c = d->dialog.first_child; c != nullptr; c = c->next) {
                DlgRect on_screen;
                if ((c->flags & kCtrlVisible) == 0 || !control_screen_rect(c, &on_screen) ||
                    !intersect(on_screen, r, &on_screen)) {
                    continue;
                }
                c->flags &= ~kCtrlDirty;
                if ((c->flags & kCtrlComboOpen) != 0 && c->type == kCtrlComboBox) {
                    combo = c;
                } else {
                    collected.push_back(c);
                }
            }
            if (combo != nullptr) {
                collected.push_back(combo);
            }
            for (DialogControl* c : collected) {
                draw_control_clipped(c, r);
            }
        }
        if (met && (d->flags & kCtrlComposed) == 0) {
            composition = d;
        }
    }
    // The composed dialogs go into the composition first, newest to oldest, so that it holds them before it
    // is copied out.
    for (DialogControl* d : shown) {
        if ((d->flags & (kCtrlBackground | kCtrlComposed)) != kCtrlComposed || composition == nullptr ||
            composition == d || console_panel_skipped(d)) {
            continue;
        }
        for (const DlgRect& r : rects) {
            dialog_blit(d, r, &composition->dialog.back, composition->rect.left, composition->rect.top,
                        kBlitCopy);
        }
    }
    // Then the console's panels, in the order they always had among themselves (the portrait over the data
    // panel's edge), and over them the other dialogs from the oldest to the newest: the newest dialog, which
    // takes the clicks first, lies over the older ones and over the console where they meet (a menu opened
    // in a game, the end of a replay's box).
    std::vector<DialogControl*> order;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(order),
                 [](const DialogControl* d) { return console_panel(d); });
    std::copy_if(shown.rbegin(), shown.rend(), std::back_inserter(order),
                 [](const DialogControl* d) { return !console_panel(d); });
    for (DialogControl* d : order) {
        if (console_panel_skipped(d)) {
            continue;
        }
        for (const DlgRect& r : rects) {
            if ((d->flags & kCtrlBackground) != 0) {
                // Onto the screen as onto a menu's own picture: a background dialog's colour 0 lets through
                // what the layers below drew (the chat box's empty band shows the map under it).
                set_blend_level(blend_levels[1], 0);
                dialog_blit(d, r, background, 0, 0, kBlitSetting1);
            } else if ((d->flags & kCtrlComposed) == 0) {
                dialog_blit_to_screen(d, r, screen);
            }
        }
    }
    dialog_target = nullptr;
}

void control_invalidate(DialogControl* control) {
    if ((control->flags & kCtrlDirty) != 0) {
        return;
    }
    control->flags |= kCtrlDirty;
    control_add_dirty_rect(control);
}

void control_add_dirty_rect(DialogControl* control) {
    DlgRect r;
    if (!control_screen_rect(control, &r)) {
        return;
    }
    dialog_mark_rect_dirty(r);
    const DialogControl* d = dialog_of(control);
    if ((d->flags & kCtrlBackground) != 0 && background == &screen_bitmap) {
        mark_screen_dirty(r.left, r.top, r.right, r.bottom);
    }
}

void dialog_mark_rect_dirty(const DlgRect& rect) {
    KovelRect r{rect.left & ~15, rect.top & ~15, (rect.right + 16) & ~15, (rect.bottom + 16) & ~15};
    r.left   = std::max(r.left, 0);
    r.top    = std::max(r.top, 0);
    r.right  = std::min<int32_t>(r.right, screen_bitmap.width);
    r.bottom = std::min<int32_t>(r.bottom, screen_bitmap.height);
    if (r.left < r.right && r.top < r.bottom) {
        kovel_region_add_rect(region(), r);
    }
}

namespace {

// The map's terrain view and the view's redraw below this folder tell of a redrawn area of the game view
// (the rectangle inclusive): the dialogs' pieces over it are drawn again.
void mark_area_dirty(const GameViewAreaRedrawn& area, void*) {
    dialog_mark_rect_dirty({static_cast<int16_t>(area.left), static_cast<int16_t>(area.top),
                            static_cast<int16_t>(area.right), static_cast<int16_t>(area.bottom)});
}
[[maybe_unused]] const bool kRedrawnAreaListenerPlaced =
    (game_view_area_redrawn.listen(GameViewAreaRedrawnPlace::dialogs, mark_area_dirty), true);

}  // namespace

void screen_rect_to_cells(DlgRect* rect) {
    const int columns = (screen_bitmap.width + 15) / 16, rows = (screen_bitmap.height + 15) / 16;
    rect->left   = static_cast<int16_t>(std::max(0, rect->left / 16));
    rect->top    = static_cast<int16_t>(std::max(0, rect->top / 16));
    rect->right  = static_cast<int16_t>(std::min((rect->right + 15) / 16, columns - 1));
    rect->bottom = static_cast<int16_t>(std::min((rect->bottom + 15) / 16, rows - 1));
    if (rect->left <= rect->right && rect->top <= rect->bottom) {
        mark_screen_dirty(rect->left * 16, rect->top * 16, rect->right * 16 + 15, rect->bottom * 16 + 15);
    }
}

void mark_cursor_area_dirty() {
    int x = 0, y = 0;
    get_mouse_position(&x, &y);
    const DlgRect cursor{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 31),
                         static_cast<int16_t>(y + 31)};
    for (DialogControl* d = first_open_dialog(); d != nullptr; d = next_open_dialog(d)) {
        DlgRect over;
        if ((d->flags & kCtrlVisible) == 0 || !intersect(cursor, d->rect, &over)) {
            continue;
        }
        if (dialog_shows_nothing(d)) {
            bool child = false;
            for (DialogControl* c = d->dialog.first_child; c != nullptr && !child; c = c->next) {
                DlgRect on;
                child = (c->flags & kCtrlVisible) != 0 && control_screen_rect(c, &on) &&
                        intersect(on, cursor, &on);
            }
            if (!child) {
                continue;
            }
        }
        dialog_mark_rect_dirty(cursor);
        return;
    }
}

void set_dialog_background(CBitmap* bitmap) {
    // Cleared (the menus' exit) means the default again, the screen itself: a game after the menus draws
    // its in-game menus and boxes over its own frame, not into the menus' freed picture.
    background = bitmap != nullptr ? bitmap : &screen_bitmap;
}

const CBitmap* dialog_background() {
    return background;
}

void set_dialog_blend_levels(const uint8_t levels[2]) {
    blend_levels[0] = levels[0];
    blend_levels[1] = levels[1];
}

// --- skins
// --------------------------------------------------------------------------------------------------
DialogSkin* dialog_skin_from_frames(const char* name, GrpHeader* frames) {
    auto* entry = static_cast<DialogSkin*>(kovel_alloc(sizeof(DialogSkin), kTag, __LINE__, 0));
    std::memset(entry, 0, sizeof *entry);
    std::strncpy(entry->name, name != nullptr ? name : "", sizeof entry->name - 1);
    entry->frames = frames;
    auto size     = [&](int frame, bool height) -> uint8_t {
        GrpFrame f{};
        uint16_t w = 0, h = 0;
        if (frames == nullptr || !grp_frame_info(frames, frame, &f, &w, &h)) {
            return 0;
        }
        return static_cast<uint8_t>(std::min<int>(255, height ? f.height : f.width));
    };
    auto larger                = [&](int frame) { return std::max(size(frame, false), size(frame, true)); };
    entry->option_box          = larger(10);
    entry->check_box           = larger(15);
    entry->left_arrow_width    = size(22, false);
    entry->left_arrow_height   = size(22, true);
    entry->up_arrow_width      = size(16, false);
    entry->up_arrow_height     = size(16, true);
    entry->vtrack_piece        = size(29, true);
    entry->htrack_piece        = size(32, false);
    entry->thumb_width         = size(28, false);
    entry->thumb_height        = size(28, true);
    entry->small_line          = size(53, true);
    entry->small_box_piece     = size(35, true);
    entry->small_drop_piece    = size(47, true);
    entry->small_arrow_width   = size(50, false);
    entry->large_box_piece     = size(77, true);
    entry->large_drop_piece    = size(59, true);
    entry->large_drop          = size(71, true);
    entry->large_arrow_width   = size(74, false);
    entry->slider_piece        = size(92, false);
    entry->slider_thumb_width  = size(99, false);
    entry->slider_thumb_height = size(99, true);
    entry->slider_tick_width   = size(97, false);
    entry->wide_piece          = size(103, false);
    entry->progress_piece      = size(133, false);
    DialogSkin** at            = &skins;
    while (*at != nullptr) {
        at = &(*at)->next;
    }
    *at = entry;
    dialog_skin_select(entry);
    return entry;
}

DialogSkin* dialog_skin_load(const char* name, SkinFrameLoader loader, const char* tag, int32_t line) {
    return dialog_skin_from_frames(name, loader(name, tag, line));
}

void dialog_skin_select(DialogSkin* entry) {
    current_skin = entry;
    if (entry != nullptr) {
        DialogSkin* keep = entry->next;
        skin             = *entry;
        skin.next        = keep;
    } else {
        skin = {};
    }
}

void dialog_skin_free_frames(DialogSkin* entry) {
    if (entry == nullptr || entry->frames == nullptr) {
        return;
    }
    if (decoded_for == entry->frames) {
        decoded_for = nullptr;
        decoded_frames.clear();
        decoded_made.clear();
    }
    if (skin.frames == entry->frames) {
        skin.frames = nullptr;
    }
    kovel_free(entry->frames, kTag, __LINE__, 0);
    entry->frames = nullptr;
}

// --- text
// ---------------------------------------------------------------------------------------------------
void control_select_font(const DialogControl* control) {
    int slot = 1;
    if ((control->flags & kCtrlFontSmall) != 0) {
        slot = 0;
    } else if ((control->flags & kCtrlFontLarge) != 0) {
        slot = 2;
    } else if ((control->flags & kCtrlFontBold) != 0) {
        slot = 3;
    }
    set_classic_font(font_slots[slot]);
}

void control_set_font_large(DialogControl* control) {
    control->flags = (control->flags & ~kCtrlFontFlags) | kCtrlFontLarge;
}

void control_set_font_default(DialogControl* control) {
    control->flags &= ~kCtrlFontFlags;
}

void set_text_format(uint8_t format) {
    text_format = format;
}

DlgRect last_text_extent() {
    return text_extent;
}

namespace {

int font_slot_of(const ClassicFont* font) {
    for (int i = 0; i < kFontSlots; ++i) {
        if (font_slots[i] == font && font != nullptr) {
            return i;
        }
    }
    return -1;
}

bool locale_is_english() {
    static const bool english = get_game_text_locale() == "enUS";
    return english;
}

int text_line_height() {
    return current_font != nullptr && current_font->size > 7 ? current_font->bytes[7] : 0;
}

// Draws a text in a box through a scratch copy of the box, then copies it back inside the clip only: the
// alignment then depends on the box alone, never on which part of it the pass redraws.
void draw_text_in_box(const char* text, int x, int y, const DlgRect& box, const DlgRect* clip) {
    CBitmap* target = dialog_target;
    if (target == nullptr || target->data == nullptr || text == nullptr) {
        return;
    }
    DlgRect area{0, 0, static_cast<int16_t>(target->width - 1), static_cast<int16_t>(target->height - 1)};
    DlgRect draw_box;
    if (!intersect(area, box, &draw_box)) {
        return;
    }
    const int            w = rect_width(draw_box), h = rect_height(draw_box);
    std::vector<uint8_t> scratch(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        std::memcpy(&scratch[static_cast<size_t>(row) * w],
                    target->data + static_cast<size_t>(draw_box.top + row) * target->width + draw_box.left,
                    static_cast<size_t>(w));
    }
    CBitmap  view{static_cast<uint16_t>(w), static_cast<uint16_t>(h), scratch.data()};
    CBitmap* saved  = current_surface;
    current_surface = &view;
    text_clip = {static_cast<int16_t>(box.left - draw_box.left), static_cast<int16_t>(box.top - draw_box.top),
                 static_cast<int16_t>(box.right + 1 - draw_box.left),
                 static_cast<int16_t>(box.bottom + 1 - draw_box.top)};
    text_flags = text_format;
    draw_classic_text(x - draw_box.left, y - draw_box.top, text);
    current_surface   = saved;
    text_extent       = {static_cast<int16_t>(text_drawn_bounds.left + draw_box.left),
                         static_cast<int16_t>(text_drawn_bounds.top + draw_box.top),
                         static_cast<int16_t>(text_drawn_bounds.right + draw_box.left - 1),
                         static_cast<int16_t>(text_drawn_bounds.bottom + draw_box.top - 1)};
    DlgRect copy_area = draw_box;
    if (clip != nullptr && !intersect(copy_area, *clip, &copy_area)) {
        return;
    }
    for (int py = copy_area.top; py <= copy_area.bottom; ++py) {
        std::memcpy(target->data + static_cast<size_t>(py) * target->width + copy_area.left,
                    &scratch[static_cast<size_t>(py - draw_box.top) * w + (copy_area.left - draw_box.left)],
                    static_cast<size_t>(rect_width(copy_area)));
    }
}

}  // namespace

void draw_text_in(const char* text, int x, int y, const DlgRect& box) {
    draw_text_in_box(text, x, y, box, draw_clip_set ? &draw_clip : nullptr);
}

void control_draw_text(DialogControl* control, int x_offset, int y_offset, const DlgRect* box) {
    control_select_font(control);
    if (control->text == nullptr) {
        return;
    }
    const char* text = control->text;
    if ((control->flags & (kCtrlKeyHotkey | kCtrlLetterHotkey)) != 0 && text[0] != 0) {
        ++text;
    }
    bool scaled = false;
    if (!locale_is_english() && current_font != nullptr && std::strchr(text, '\n') == nullptr &&
        rect_height(control->rect) < 2 * text_line_height() &&
        classic_text_width(text) > rect_width(control->rect)) {
        // A translated text that is too wide tries the smaller fonts, then smaller scales.
        for (int slot = font_slot_of(current_font) - 1; slot >= 0; --slot) {
            if (font_slots[slot] != nullptr) {
                set_classic_font(font_slots[slot]);
                if (classic_text_width(text) <= rect_width(control->rect)) {
                    break;
                }
            }
        }
        if (classic_text_width(text) > rect_width(control->rect)) {
            for (int percent : {90, 80, 70, 60}) {
                set_locale_glyph_squeeze(percent);
                scaled = true;
                if (classic_text_width(text) * percent / 100 <= rect_width(control->rect)) {
                    break;
                }
            }
        }
    }
    if ((control->flags & kCtrlTightText) != 0) {
        text_letter_spacing = 0;
    }
    int colour = 2;
    if ((control->flags & kCtrlDisabled) != 0) {
        colour = 5;
    } else if ((control->flags & kCtrlHovered) != 0) {
        colour = 4;
    } else if (control->type == kCtrlDefaultButton || control->type == kCtrlButton ||
               control->type == kCtrlOptionButton || control->type == kCtrlComboBox) {
        colour = 3;
    } else if (control->type >= kCtrlLabelLeft && control->type <= kCtrlLabelRight) {
        colour = (control->flags & kCtrlModal) != 0     ? 4
                 : (control->flags & kCtrlPressed) != 0 ? 6
                 : (control->flags & kCtrlVariant) != 0 ? 3
                                                        : 2;
    }
    set_classic_text_colour(colour);
    const DlgRect whole = box != nullptr ? *box : control->rect;
    DlgRect       target_box{
        static_cast<int16_t>(whole.left + x_offset), static_cast<int16_t>(whole.top + y_offset),
        static_cast<int16_t>(whole.right + x_offset), static_cast<int16_t>(whole.bottom + y_offset)};
    draw_text_in_box(text, control->rect.left + x_offset, control->rect.top + y_offset, target_box,
                     draw_clip_set ? &draw_clip : nullptr);
    set_classic_text_colour(1);
    if (scaled) {
        set_locale_glyph_squeeze(100);
    }
}

// --- focus rings and frames
// ---------------------------------------------------------------------------------
bool control_is_default_target(const DialogControl* control) {
    if ((control->flags & kCtrlVisible) == 0 || (control->flags & kCtrlDisabled) != 0) {
        return false;
    }
    const DialogControl* d = control->parent != nullptr ? control->parent : control;
    if (d->dialog.focus == control) {
        return true;
    }
    return control->type == kCtrlDefaultButton && d->dialog.focus == nullptr &&
           (d->flags & kCtrlVariant) == 0;
}

void control_update_focus_ring(DialogControl* control) {
    if (control_is_default_target(control)) {
        control->flags |= kCtrlFocusRing;
    } else {
        control->flags &= ~kCtrlFocusRing;
    }
}

void control_draw_focus_ring(DialogControl* control, const DlgRect* clip, uint8_t colour) {
    if ((control->flags & kCtrlFocusRing) != 0 && clip != nullptr) {
        draw_rect_in(control->rect, colour);
    }
}

uint8_t interface_colour(int i) {
    return i >= 0 && i < kPaletteTableEntries ? palette_table[i] : 0;
}

void draw_rect_in(const DlgRect& rect, uint8_t colour) {
    const int w = rect_width(rect), h = rect_height(rect);
    auto      fill = [&](int x, int y, int width, int height) {
        put_pixels(x, y, width, height, nullptr, kBlitCopy, 0, [&](int, int) { return int{colour}; });
    };
    fill(rect.left, rect.top, w, 1);
    fill(rect.left, rect.bottom, w, 1);
    fill(rect.left, rect.top, 1, h);
    fill(rect.right, rect.top, 1, h);
}

void draw_skin_frame(int frame, int x, int y, const DlgRect* clip, int mode) {
    GrpFrame                    record{};
    const std::vector<int16_t>* pixels = skin_frame_pixels(frame, &record);
    if (pixels == nullptr) {
        return;
    }
    const int w = record.width;
    put_pixels(x + record.x, y + record.y, record.width, record.height, clip, mode, 0,
               [&](int px, int py) { return int{(*pixels)[static_cast<size_t>(py) * w + px]}; });
}

void draw_skin_frame_transparent(int frame, int x, int y, const DlgRect* clip) {
    draw_skin_frame(frame, x, y, clip, kBlitTransparent);
}

void draw_skin_bar(int x, int y, int width, int piece, int first_frame, const DlgRect* clip, int mode) {
    draw_skin_frame(first_frame, x, y, clip, mode);
    if (piece <= 0 || width < piece) {
        return;
    }
    const int middle = (width - piece - 1) / piece;
    for (int i = 0; i < middle; ++i) {
        draw_skin_frame(first_frame + 1, x + piece * (i + 1), y, clip, mode);
    }
    draw_skin_frame(first_frame + 2, x + width - piece, y, clip, mode);
}

void draw_skin_progress_bar(const DlgRect* rect, uint32_t total, uint32_t done) {
    const int width = rect_width(*rect);
    draw_skin_bar(rect->left, rect->top, width, skin.progress_piece, 133, rect, kBlitTransparent);
    int filled = 0;
    if (total == 0) {
        filled = done != 0 ? 1 : 0;
    } else {
        filled = static_cast<int>(std::min<uint64_t>(uint64_t{done} * width / total, width));
        if (done != 0 && filled == 0) {
            filled = 1;
        }
    }
    if (filled > 0) {
        DlgRect part{rect->left, rect->top, static_cast<int16_t>(rect->left + filled - 1), rect->bottom};
        draw_skin_bar(rect->left, rect->top, width, skin.progress_piece, 136, &part, kBlitTransparent);
    }
}

void draw_bitmap_clipped(const CBitmap* bitmap, int x, int y, const DlgRect* clip, uint32_t flags) {
    if (bitmap == nullptr || bitmap->data == nullptr) {
        return;
    }
    const int w = bitmap->width;
    put_pixels(x, y, bitmap->width, bitmap->height, clip, mode_of_flags(flags), 0,
               [&](int px, int py) { return int{bitmap->data[static_cast<size_t>(py) * w + px]}; });
}

void blit_bitmap(const CBitmap* source, int src_x, int src_y, int width, int height, int x, int y, int mode,
                 int level) {
    if (source == nullptr || source->data == nullptr) {
        return;
    }
    width  = std::min(width, source->width - src_x);
    height = std::min(height, source->height - src_y);
    if (src_x < 0 || src_y < 0 || width <= 0 || height <= 0) {
        return;
    }
    const int w = source->width;
    put_pixels(x, y, width, height, nullptr, mode, level, [&](int px, int py) {
        return int{source->data[static_cast<size_t>(py + src_y) * w + px + src_x]};
    });
}

void draw_filled_rows(int x, int y, int width, int count) {
    const int colour = drawing_colour;
    put_pixels(x, y, width, count, nullptr, kBlitCopy, 0, [&](int, int) { return colour; });
}

void draw_move_to(int x, int y) {
    pen_x = x;
    pen_y = y;
}

void draw_line_to(int x, int y) {
    if (x != pen_x && y != pen_y) {
        fatal_errorf("draw:1 (%d, %d) to (%d, %d)", pen_x, pen_y, x, y);
    }
    draw_filled_rows(std::min(x, pen_x), std::min(y, pen_y), std::abs(x - pen_x) + 1,
                     std::abs(y - pen_y) + 1);
    pen_x = x;
    pen_y = y;
}

void draw_inset_frame(DialogControl* control, uint8_t colour) {
    const DlgRect& r = control->rect;
    draw_rect_in({static_cast<int16_t>(r.left + 1), static_cast<int16_t>(r.top + 1),
                  static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)},
                 colour);
    draw_rect_in(r, interface_colour(12));
}
