/*
 * Keeps a single help box, whose text is drawn into a bitmap and shown through a screen layer. A
 * classic help goes through the same steps each time: draw the text and measure it, find a place
 * inside the screen, let the HUD panel's placing adjust it, outline the box and show it.
 * show_context_help first asks whether a HUD place covers the point and, if so, raises an event
 * instead. context_help_init has to run first, since without its bitmap no text is drawn and the
 * box has no size. A dialog with a back buffer calls save, draw and restore in that order; the
 * save records the area that the other two use.
 */
#include "dialogs/CtxtHelp.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dialogs/dlg.h"
#include "dialogs/hud_places.h"
#include "port/formats/port_kovelblit.h"
#include "video/font.h"
#include "video/vidblit.h"

namespace {

constexpr char    kTag[]          = "CtxtHelp.cpp";
constexpr int     kHelpFontSlot   = 0;
constexpr int     kHelpTextColour = 2;
constexpr uint8_t kHelpTextFlags  = 17;
constexpr int     kBackColour     = 15;
constexpr int     kOutlineColour  = 16;
constexpr int     kTextLeft       = 2;
constexpr size_t  kLongestKeyPart = 11;  // " (" key ")" at most
constexpr int     kHelpPartRoom   = 256;

// A width of 0 means that nothing is saved, and drawing and restoring then do nothing.
struct SavedArea {
    int x      = 0;  // in the picture the area was saved from
    int y      = 0;
    int width  = 0;
    int height = 0;
    int box_x  = 0;  // where the area starts inside the box
    int box_y  = 0;
};

// The box bitmap keeps its full size; rect says where it stands on the screen and how much of it,
// from its top left corner, is shown.
struct ContextHelp {
    CBitmap         box{};
    CBitmap         save{};
    ContextHelpRect rect{};
    bool            shown = false;
    SavedArea       saved;
};
ContextHelp help;

// The screen's dirty call takes inclusive corners, hence the - 1. An empty rectangle is left out
// because its right edge would lie before its left.
void mark_rect_dirty(const ContextHelpRect& r) {
    if (r.width > 0 && r.height > 0) {
        mark_screen_dirty(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
    }
}

void set_layer_to_rect() {
    ScreenLayer& layer = screen_layers[kContextHelpLayer];
    layer.x            = help.rect.x;
    layer.y            = help.rect.y;
    // The layer's size is unsigned, so a negative width would turn into a very large one; it
    // becomes 0 instead.
    layer.width        = static_cast<uint16_t>(std::max<int>(help.rect.width, 0));
    layer.height       = static_cast<uint16_t>(std::max<int>(help.rect.height, 0));
}

// Copies a width x height block between two bitmaps, clipped to both.
void copy_block(const CBitmap& from, int fx, int fy, CBitmap* to, int tx, int ty, int width, int height) {
    if (from.data == nullptr || to == nullptr || to->data == nullptr) {
        return;
    }
    for (int row = 0; row < height; ++row) {
        const int sy = fy + row, dy = ty + row;
        if (sy < 0 || dy < 0 || sy >= from.height || dy >= to->height) {
            continue;
        }
        // A start before either bitmap moves both starts right and shortens the run, so that
        // pixels keep their partners: fx = -3, tx = 0 and width 10 become sx = 0, dx = 3, n = 7.
        // The right edges are cut afterwards, from the corrected starts. Pixels are one byte each
        // and rows follow one another without padding.
        int sx = fx, dx = tx, n = width;
        if (sx < 0) {
            dx -= sx, n += sx, sx = 0;
        }
        if (dx < 0) {
            sx -= dx, n += dx, dx = 0;
        }
        n = std::min({n, from.width - sx, to->width - dx});
        if (n > 0) {
            std::memcpy(to->data + static_cast<size_t>(dy) * to->width + dx,
                        from.data + static_cast<size_t>(sy) * from.width + sx, static_cast<size_t>(n));
        }
    }
}

// The box goes onto the screen through the screen's own blit, as a dialog's picture does: while the GPU
// draws the scene, that blit is part of the scene too, so the box shows whole where it reaches past the
// console over the game view, which the scene's picture covers.
void draw_help_layer(void*, const LayerArea*) {
    // The layer stays on while the box is hidden, so the routine itself has to check.
    if (help.shown) {
        draw_bitmap_rect(&help.box, help.rect.x, help.rect.y, {0, 0, help.rect.width, help.rect.height});
    }
}

void show_rect(const ContextHelpRect& rect) {
    // The old rectangle is marked before it is overwritten; otherwise the place that the box
    // leaves would not be redrawn.
    if (help.shown) {
        mark_rect_dirty(help.rect);
    }
    help.rect = rect;
    set_layer_to_rect();
    invalidate_screen_layer(kContextHelpLayer);
    mark_rect_dirty(help.rect);
    help.shown = true;
}

// Fills the box with its colour, draws the whole text at (2, 0) in the small font and answers the extent
// the text covered (from the box's corner).
void draw_text_into_box(const char* text, int* width, int* height) {
    *width  = 0;
    *height = 0;
    if (help.box.data == nullptr) {
        return;
    }
    std::memset(help.box.data, interface_colour(kBackColour),
                static_cast<size_t>(help.box.width) * help.box.height);
    // Font, surface and clip are global drawing state that other code is using. They are kept here
    // and put back below, so the caller's drawing goes on where it was.
    const ClassicFont* kept_font    = current_font;
    CBitmap* const     kept_surface = current_surface;
    const TextRect     kept_clip    = text_clip;
    set_classic_font(font_slots[kHelpFontSlot]);
    current_surface = &help.box;
    text_clip       = {kTextLeft, 0, kContextHelpWidth, kContextHelpHeight};
    text_flags      = kHelpTextFlags;
    set_classic_text_colour(kHelpTextColour);
    // Without a font nothing is drawn and the extent stays 0 x 0, which show_rect takes as an
    // empty box.
    if (current_font != nullptr) {
        // The extent is the right and bottom edge of the drawn text, so the left margin of 2 is
        // part of the width. It is held within the bitmap because the outline and the layer both
        // use it as the box's size.
        draw_classic_text(kTextLeft, 0, text);
        *width  = std::clamp<int>(text_drawn_bounds.right, 0, kContextHelpWidth);
        *height = std::clamp<int>(text_drawn_bounds.bottom, 0, kContextHelpHeight);
    }
    set_classic_font(kept_font);
    text_clip       = kept_clip;
    current_surface = kept_surface;
}

void outline_box(int width, int height) {
    if (help.box.data == nullptr || width <= 0 || height <= 0) {
        return;
    }
    CBitmap* const kept = current_surface;
    current_surface     = &help.box;
    drawing_colour      = interface_colour(kOutlineColour);
    draw_rect_outline(0, 0, width, height);
    current_surface = kept;
}

// The box's rectangle at (x, y), moved left and up so that it ends inside the screen, and left of `right`
// (the first column past the box's room) when that is nearer.
ContextHelpRect place_inside_screen(int x, int y, int width, int height, int right = -1) {
    // A `right` of 0 or more narrows the room but never past the screen's width. On a 640 wide
    // screen with right = 580, a box 100 wide asked for at x = 500 would end at 600, so it moves
    // to 480. A box wider than the room starts at 0.
    const int room = right >= 0 ? std::min<int>(right, screen_bitmap.width) : screen_bitmap.width;
    int       left = std::max(x, 0);
    int       top  = std::max(y, 0);
    if (left + width > room) {
        left = std::max(0, room - width);
    }
    if (top + height > screen_bitmap.height) {
        top = std::max(0, screen_bitmap.height - height);
    }
    return {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(width),
            static_cast<int16_t>(height)};
}

// show_box: (x, y) is the point the help is for, which a HUD design may place the box beside.
void show_box(ContextHelpRect rect, int x, int y) {
    // This rectangle has inclusive corners, so a width of 100 at x = 10 ends at 109. Only its left
    // and top are taken back afterwards: the size remains that of the text.
    KovelRect adjusted{rect.x, rect.y, rect.x + rect.width - 1, rect.y + rect.height - 1};
    place_beside_hud_panel(x, y, &adjusted);
    rect.x = static_cast<int16_t>(adjusted.left);
    rect.y = static_cast<int16_t>(adjusted.top);
    // Outlined only now, when the size is final; the frame goes over the text already in the
    // bitmap.
    outline_box(rect.width, rect.height);
    show_rect(rect);
}

}  // namespace

void split_context_help(const char* text, char* title, int title_room, char* key, int key_room, char* body,
                        int body_room) {
    const std::string_view whole = text != nullptr ? text : "";
    // Without a line feed find answers npos, and substr with that length takes the whole text as
    // the title line.
    const size_t           feed  = whole.find('\n');
    std::string_view       first = whole.substr(0, feed);
    const std::string_view rest =
        feed == std::string_view::npos ? std::string_view() : whole.substr(feed + 1);
    std::string_view keys;
    // The last " (" is searched for, so earlier parentheses stay in the title. For "Stop (S)" open
    // is 4 and the part is 8 - 4 = 4 characters long; the key is the 8 - 4 - 3 = 1 character from
    // position 6, "S", and the title becomes "Stop". The limit of 11 leaves at most 8 characters
    // for the key.
    const size_t     open = first.rfind(" (");
    if (first.size() >= 2 && first.back() == ')' && open != std::string_view::npos &&
        first.size() - open <= kLongestKeyPart) {
        keys  = first.substr(open + 2, first.size() - open - 3);
        first = first.substr(0, open);
    }
    const auto put = [](std::string_view from, char* out, int room) {
        if (out == nullptr || room <= 0) {
            return;
        }
        // One place is kept for the ending NUL, so longer parts are cut to room - 1 characters.
        // The check for 0 also keeps memcpy from a null pointer, which a view with no text may
        // hold.
        const size_t n = std::min(from.size(), static_cast<size_t>(room - 1));
        if (n > 0) {
            std::memcpy(out, from.data(), n);
        }
        out[n] = '\0';
    };
    put(first, title, title_room);
    put(keys, key, key_room);
    put(rest, body, body_room);
}

void context_help_init() {
    // A bitmap that already has pixels is kept, so a second call allocates nothing. The size is
    // set before the allocation, which gets only the bitmap to go by.
    for (CBitmap* b : {&help.box, &help.save}) {
        if (b->data == nullptr) {
            b->width  = kContextHelpWidth;
            b->height = kContextHelpHeight;
            alloc_bitmap_pixels(b, kTag, __LINE__);
        }
    }
    help.rect          = {0, 0, 0, 0};
    help.shown         = false;
    help.saved         = {};
    ScreenLayer& layer = screen_layers[kContextHelpLayer];
    layer.draw         = &draw_help_layer;
    layer.user         = &help.box;
    set_layer_to_rect();
    layer.on = 1;
}

void context_help_free(uint8_t) {
    // Resetting the bitmaps lets a later context_help_init allocate them again, and makes the
    // drawing functions see null data until then.
    for (CBitmap* b : {&help.box, &help.save}) {
        if (b->data != nullptr) {
            free_bitmap_pixels(b, kTag, __LINE__);
        }
        *b = {};
    }
    help.shown                            = false;
    screen_layers[kContextHelpLayer].on   = 0;
    screen_layers[kContextHelpLayer].draw = nullptr;
}

void show_context_help(int x, int y, const char* text) {
    if (text == nullptr) {
        text = "";
    }
    // The parts live in this function's own arrays, so a listener may use the pointers only during
    // the call and has to copy what it wants to keep. Each part is cut at 255 characters; the
    // whole text is passed uncut.
    if (hud_place_at(x, y) != nullptr) {
        char title[kHelpPartRoom], key[kHelpPartRoom], body[kHelpPartRoom];
        split_context_help(text, title, sizeof title, key, sizeof key, body, sizeof body);
        context_help_over_hud.raise({x, y, text, title, key, body});
        return;
    }
    show_classic_context_help(x, y, text);
}

void show_classic_context_help(int x, int y, const char* text) {
    if (text == nullptr) {
        text = "";
    }
    int width = 0, height = 0;
    // The text is drawn before the place is chosen, because its extent is known only after
    // drawing.
    draw_text_into_box(text, &width, &height);
    show_box(place_inside_screen(x, y, width, height), x, y);
}

void show_context_help_above(int x, int bottom, const char* text, int right) {
    int width = 0, height = 0;
    // `bottom` is the box's last row: with bottom = 400 and height 20 the box covers rows 381 to
    // 400. Near the top of the screen place_inside_screen keeps the box at row 0.
    draw_text_into_box(text != nullptr ? text : "", &width, &height);
    show_box(place_inside_screen(x, bottom - height + 1, width, height, right), x, bottom);
}

void context_help_set_rect(int left, int top, int right, int bottom) {
    // Goes straight to show_rect: no text is drawn, no outline is added and the place is not
    // corrected, so the caller's rectangle is used as it is.
    show_rect({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right - left + 1),
               static_cast<int16_t>(bottom - top + 1)});
}

// Constant-initialised: empty until the HUD places its listener at start.
constinit EventList<ContextHelpHidden, ContextHelpHiddenPlace>   context_help_hidden;
constinit EventList<ContextHelpOverHud, ContextHelpOverHudPlace> context_help_over_hud;

void context_help_hide() {
    context_help_hidden.raise({});
    // Marked while rect still names the visible place; the lines below move it off the screen.
    // Only the position changes, the size is kept.
    mark_rect_dirty(help.rect);
    invalidate_screen_layer(kContextHelpLayer);
    help.rect.x = static_cast<int16_t>(screen_bitmap.width);
    help.rect.y = static_cast<int16_t>(screen_bitmap.height);
    set_layer_to_rect();
    help.shown = false;
}

CBitmap* context_help_bitmap() {
    return &help.box;
}

ContextHelpRect context_help_rect() {
    return help.rect;
}

bool context_help_shown() {
    return help.shown;
}

void context_help_save_under(const CBitmap* picture, int dx, int dy) {
    // Cleared first, so that each early return below leaves a width of 0 and no older area can be
    // drawn or restored.
    help.saved = {};
    if (picture == nullptr || picture->data == nullptr || help.save.data == nullptr) {
        return;
    }
    // Only the part of the box that lies on the picture is kept: a box parked off the picture's corner
    // has nothing under it to save.
    const int x     = help.rect.x - dx;
    const int y     = help.rect.y - dy;
    const int left  = std::max(x, 0);
    const int top   = std::max(y, 0);
    // Everything here is in the picture's coordinates. With dx = 100, a box at x = 90 and 50 wide
    // gives x = -10, left = 0 and right = 40: 40 columns are saved, and box_x = 10 says that they
    // lie under the box's columns 10 to 49.
    const int right = std::min<int>(x + std::min<int>(help.rect.width, kContextHelpWidth), picture->width);
    const int bottom =
        std::min<int>(y + std::min<int>(help.rect.height, kContextHelpHeight), picture->height);
    if (left >= right || top >= bottom) {
        return;
    }
    help.saved = {left, top, right - left, bottom - top, left - x, top - y};
    copy_block(*picture, left, top, &help.save, 0, 0, help.saved.width, help.saved.height);
}

void context_help_draw_into(CBitmap* buffer) {
    if (!help.shown || help.saved.width == 0) {
        return;
    }
    // The place comes from the saved area and not from rect, so the box covers just the pixels
    // that context_help_restore_into can put back.
    for (int row = 0; row < help.saved.height; ++row) {
        copy_block(help.box, help.saved.box_x, help.saved.box_y + row, buffer, help.saved.x,
                   help.saved.y + row, help.saved.width, 1);
    }
}

void context_help_restore_into(CBitmap* buffer) {
    if (!help.shown || help.saved.width == 0) {
        return;
    }
    copy_block(help.save, 0, 0, buffer, help.saved.x, help.saved.y, help.saved.width, help.saved.height);
}
