/*
 * Pulls the classic 640-wide console apart into left, middle and right parts on a wide screen, and
 * puts it back together. update_console_spread compares what console_may_spread allows with the
 * current state and calls spread_console or unspread_console. Spreading moves the open dialogs,
 * builds a wide picture masked by the HD art, derives the rectangles the console covers, and hands
 * picture and rectangles to the decoration and the screen. The buffers live in spread_state while
 * console_state_record holds the flag and offsets, so both must change together. The buffers lent
 * out must outlive their use, so they are cleared only after the decoration is reloaded.
 */
#include "port/console/port_console_spread.h"

#include <algorithm>
#include <array>

#include "engine/base/program_state.h"
#include "engine/console/console_state_record.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/status.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dlg.h"
#include "engine/map/minimap.h"
#include "engine/video/game_view.h"
#include "port/console/port_console.h"
#include "port/console/port_console_skin.h"
#include "port/hd/port_hd_art.h"
#include "port/hd/port_hd_console.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_hd_texture.h"
#include "port/hd/port_hd_tunables.h"
#include "port/view/port_game_view.h"
#include "port/window/port_present.h"

namespace {

constexpr int kClassicWidth = 640;
constexpr int kLeftEnd      = 138;  // the left part is columns 0 to 137
constexpr int kMiddleEnd    = 408;  // the middle part 138 to 407, the right part 408 to 639
constexpr int kFillerRows   = 8;

// Whether the console stands spread is the console's own record's (console_state_record.spread).
struct SpreadState {
    // Offsets are added to a classic column to get the screen column of that part.
    ConsoleSpreadOffsets               offsets;
    // The width the spread was built for; update_console_spread rebuilds when the laid-out width
    // no longer matches.
    int                                spread_width = 0;
    std::vector<uint8_t>               wide;
    std::vector<ConsoleBox>            boxes;
    std::vector<ConsoleDecorationRect> rects;  // the decoration's list: the boxes, then x = -1
    // Set while the decoration was last loaded with `rects`, so drop_console_spread knows that it
    // must release the list before clearing the vector.
    bool                               list_in_use = false;
};

SpreadState spread_state;

// Kept as a pointer and not copied, so the object given to set_console_hd_access must live until
// it is replaced; null brings back the program's own access.
const ConsoleHdAccess* test_access = nullptr;

const ConsoleHdAccess& program_access() {
    static const ConsoleHdAccess access = {
        [] { return hd_console_shown(); },
        [](int race) { return request_hd_console(race); },
        [](int kind) { return request_hd_console_contents(kind); },
        [] { return hd_art_available(); },
        [] { return int(hd_art_scale()); },
        [](const std::string& name) { return casc_hd_source().load(name); },
    };
    return access;
}

enum class Group { kNone, kLeft, kMiddle, kRight };

// The console's own groups (console_panel_group), as this folder names them.
Group group_of(const DialogControl* dialog) {
    switch (console_panel_group(dialog)) {
        case 1:
            return Group::kLeft;
        case 2:
            return Group::kMiddle;
        case 3:
            return Group::kRight;
        default:
            return Group::kNone;
    }
}

int offset_of(Group group) {
    switch (group) {
        case Group::kLeft:
            return spread_state.offsets.left;
        case Group::kMiddle:
            return spread_state.offsets.middle;
        case Group::kRight:
            return spread_state.offsets.right;
        case Group::kNone:
            break;
    }
    return standard_console_shift();
}

// Both edges move by the same amount, so the dialog keeps its width.
void move_dialog(DialogControl* dialog, int by) {
    dialog->rect.left  = static_cast<int16_t>(dialog->rect.left + by);
    dialog->rect.right = static_cast<int16_t>(dialog->rect.right + by);
}

// Every open dialog of a group moved by its group's offset less `base`, times `sign`.
void move_groups(int base, int sign) {
    for (DialogControl* dialog = first_open_dialog(); dialog != nullptr; dialog = next_open_dialog(dialog)) {
        const Group group = group_of(dialog);
        if (group != Group::kNone) {
            move_dialog(dialog, sign * (offset_of(group) - base));
        }
    }
}

bool visible(const DialogControl* dialog) {
    return dialog != nullptr && (dialog->flags & kCtrlVisible) != 0;
}

ConsoleBox box_of(const DialogControl* dialog) {
    // Dialog rectangles include their right and bottom edges, hence the + 1: left 10 and right 19
    // make a width of 10.
    return {dialog->rect.left, dialog->rect.top, dialog->rect.right - dialog->rect.left + 1,
            dialog->rect.bottom - dialog->rect.top + 1};
}

void mark_all_dirty() {
    dialogs_invalidate_all();
    mark_minimap_dirty();
    invalidate_game_view();
}

// build_wide_console_picture also asks about points beside or above the piece, negative ones
// included, so hd_texture_opaque_at has to accept coordinates outside the texture.
bool mask_opaque(const PortHdConsolePiece& piece, int x, int y) {
    return hd_texture_opaque_at(piece.texture, x, y);
}

}  // namespace

const ConsoleHdAccess& console_hd_access() {
    return test_access != nullptr ? *test_access : program_access();
}

void set_console_hd_access(const ConsoleHdAccess* access) {
    test_access = access;
}

// --- the pictures -----------------------------------------------------------------------------------------

uint8_t console_filler_colour(const uint8_t* classic, int width, int height) {
    // Finds the most frequent non-zero palette number in the bottom rows, as 0 means see-through.
    std::array<uint32_t, 256> counts = {};
    for (int y = std::max(0, height - kFillerRows); y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ++counts[classic[size_t(y) * size_t(width) + size_t(x)]];
        }
    }
    uint8_t best = 0;
    for (int v = 1; v < 256; ++v) {
        // The second test lets the first number in use replace 0 however common 0 is. With 500
        // zeros, 20 sevens and 20 nines, 7 replaces 0 and 9 does not beat it, so a tie goes to the
        // lower number. Rows of nothing but zeros return 0.
        if (counts[size_t(v)] > counts[best] || (best == 0 && counts[size_t(v)] > 0)) {
            best = uint8_t(v);
        }
    }
    return best;
}

// `classic` must hold `height` rows of 640 bytes. The parts are copied to their offsets first,
// then the HD art decides which pixels stay, so the 8-bit picture has the outline of the art drawn
// over it.
std::vector<uint8_t> build_wide_console_picture(const uint8_t* classic, int height, int wide_width,
                                                const ConsoleSpreadOffsets& offsets,
                                                const PortHdConsoleArt& art, int scale) {
    const int            w = std::max(wide_width, 0);
    const int            h = std::max(height, 0);
    std::vector<uint8_t> wide(size_t(w) * size_t(h), 0);
    if (classic == nullptr || w == 0 || h == 0) {
        return wide;
    }
    const struct {
        int from, to, offset;
    } parts[] = {{0, kLeftEnd, offsets.left},
                 {kLeftEnd, kMiddleEnd, offsets.middle},
                 {kMiddleEnd, kClassicWidth, offsets.right}};
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = classic + size_t(y) * kClassicWidth;
        uint8_t*       to   = wide.data() + size_t(y) * size_t(w);
        for (const auto& part : parts) {
            // Clips the part so that neither end falls outside the wide row. With a width of 854
            // and offsets 57, 107 and 157, the parts land on columns 57 to 194, 245 to 514 and 565
            // to 796, and the gaps between them stay 0 for now.
            const int first = std::max(part.from, -part.offset);
            const int last  = std::min(part.to, w - part.offset);
            if (first < last) {
                std::copy(from + first, from + last, to + first + part.offset);
            }
        }
    }
    const uint8_t filler = console_filler_colour(classic, kClassicWidth, h);
    const int     top    = std::max(0, h - kSpreadArtRows);
    // Rows above the art's band are emptied, as the masking loop below starts at `top` and would
    // leave the copied pixels there.
    std::fill(wide.begin(), wide.begin() + ptrdiff_t(size_t(top) * size_t(w)), uint8_t{0});
    // Pieces in the art's order (left, right, middle) stand at their parts' offsets.
    const int pieces      = std::clamp(art.piece_count, 0, 3);
    const int piece_at[3] = {offsets.left, offsets.right, offsets.middle};
    const int s           = std::max(scale, 1);
    for (int y = top; y < h; ++y) {
        uint8_t* row = wide.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            bool covered = false;
            for (int k = 0; k < pieces && !covered; ++k) {
                const PortHdConsolePiece& piece = art.pieces[size_t(k)];
                // Converts a classic pixel to the piece's own HD pixels. Rows count from the
                // bottom, where the art stands: at scale 2 with a texture 300 high, the last row
                // gives hy = -2 + 300 = 298, and the block covers rows 298 and 299.
                const int                 hx    = (x - piece_at[k]) * s - piece.x_offset;
                const int                 hy    = (y - h) * s + piece.texture.height;
                for (int j = 0; j < s && !covered; ++j) {
                    for (int i = 0; i < s && !covered; ++i) {
                        // One opaque HD pixel in the scale by scale block is enough to cover the
                        // classic pixel, and the loops stop at the first one found.
                        covered = mask_opaque(piece, hx + i, hy + j);
                    }
                }
            }
            // Under the art a copied pixel is kept and an empty one, as in the gaps between the
            // parts, takes the filler; outside the art everything becomes see-through.
            row[x] = !covered ? 0 : row[x] != 0 ? row[x] : filler;
        }
    }
    return wide;
}

// Returns what is left of `a` as up to four boxes that do not overlap. Taking {4, 4, 2, 2} out of
// {0, 0, 10, 10} leaves {0, 0, 10, 4} above, {0, 6, 10, 4} below, {0, 4, 4, 2} left and {6, 4, 4,
// 2} right. Boxes that do not meet return `a` whole, and a `b` that covers `a` returns nothing.
std::vector<ConsoleBox> subtract_box(const ConsoleBox& a, const ConsoleBox& b) {
    const int ax1 = a.x + a.width, ay1 = a.y + a.height;
    const int bx1 = b.x + b.width, by1 = b.y + b.height;
    if (b.width <= 0 || b.height <= 0 || bx1 <= a.x || b.x >= ax1 || by1 <= a.y || b.y >= ay1) {
        return {a};
    }
    std::vector<ConsoleBox> out;
    auto                    add = [&](int x0, int y0, int x1, int y1) {
        if (x1 > x0 && y1 > y0) {
            out.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    };
    const int oy0 = std::max(a.y, b.y), oy1 = std::min(ay1, by1);
    add(a.x, a.y, ax1, b.y);  // above
    add(a.x, by1, ax1, ay1);  // below
    add(a.x, oy0, b.x, oy1);  // left
    add(bx1, oy0, ax1, oy1);  // right
    return out;
}

// Each vertical strip gives one rectangle from its first row with a non-zero pixel down to the
// bottom, so see-through pixels lower in the strip count as covered. An empty strip gives none.
std::vector<ConsoleBox> console_covered_rects(const uint8_t* wide, int width, int height,
                                              const std::vector<ConsoleBox>& taken_out) {
    std::vector<ConsoleBox> rects;
    for (int x0 = 0; wide != nullptr && x0 < width; x0 += kSpreadStripWidth) {
        const int x1 = std::min(width, x0 + kSpreadStripWidth);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = wide + size_t(y) * size_t(width);
            if (std::any_of(row + x0, row + x1, [](uint8_t p) { return p != 0; })) {
                rects.push_back({x0, y, x1 - x0, height - y});
                break;
            }
        }
    }
    for (const ConsoleBox& box : taken_out) {
        std::vector<ConsoleBox> next;
        for (const ConsoleBox& r : rects) {
            for (const ConsoleBox& piece : subtract_box(r, box)) {
                next.push_back(piece);
            }
        }
        rects = std::move(next);
    }
    // The rectangles run from left to right, so going over the limit drops those furthest right.
    if (rects.size() > size_t(kSpreadRectsMost)) {
        rects.resize(size_t(kSpreadRectsMost));
    }
    return rects;
}

// --- the spread -----------------------------------------------------------------------------------------

int console_spread_limit(const PortHdConsoleArt& art, int scale) {
    if (art.piece_count != 3 || scale <= 0) {
        return 0;
    }
    const PortHdConsolePiece& l  = art.pieces[0];
    const PortHdConsolePiece& r  = art.pieces[1];
    const PortHdConsolePiece& m  = art.pieces[2];
    // How far the left piece reaches under the middle one, in classic pixels; `gr` is the same for
    // the right piece. At scale 2, a left piece ending at 400 and a middle one starting at 280
    // give 60. If the right side gives 50, the limit is 49, which leaves one pixel of overlap so
    // that no gap opens in the art.
    const int                 gl = (l.x_offset + l.texture.width - m.x_offset) / scale;
    const int                 gr = (m.x_offset + m.texture.width - r.x_offset) / scale;
    return std::max(0, std::min(gl, gr) - 1);
}

int console_spread_limit(const PortHdConsoleArt* art) {
    return art != nullptr ? console_spread_limit(*art, console_hd_access().scale()) : 0;
}

bool console_may_spread() {
    const ConsolePictureCopy& picture = console_picture_copy();
    const ConsoleHdAccess&    hd      = console_hd_access();
    // The unsigned cast rejects negative races together with those above 2. The HD console is
    // asked about last, after the cheaper conditions have passed.
    if (program_state != 3 || hud_design_active() || picture.pixels.empty() ||
        picture.width != kClassicWidth || unsigned(picture.race) > 2u || !console_layout().to_edges ||
        !console_layout_flag() || console_cover_shape() == 0 || !hd.console_ready()) {
        return false;
    }
    const PortHdConsoleArt* art = hd.console(picture.race);
    // A shift of 0 means there is no room beside the classic console to spread into.
    return art != nullptr && art->piece_count == 3 && console_spread_limit(art) > 0 &&
           standard_console_shift() > 0;
}

void spread_console(const PortHdConsoleArt& art) {
    const ConsolePictureCopy& picture = console_picture_copy();
    if (picture.pixels.empty() || picture.width != kClassicWidth) {
        return;
    }
    const int b                        = standard_console_shift();
    // Bounded by the shift as well as by the art, so the left part never starts before column 0.
    // With a shift of 30 and a limit of 49 the offsets become 0, 30 and 60.
    const int d                        = std::min(b, console_spread_limit(&art));
    const int width                    = laid_out_screen_width();
    spread_state.offsets               = {b - d, b, b + d};
    console_state_record.spread        = true;
    console_state_record.spread_left   = b - d;
    console_state_record.spread_middle = b;
    console_state_record.spread_right  = b + d;
    spread_state.spread_width          = width;
    // Runs after the offsets are stored, because move_groups reads them, and before the panel
    // boxes are collected below, which must be at their spread positions.
    move_groups(b, 1);

    spread_state.wide = build_wide_console_picture(picture.pixels.data(), picture.height, width,
                                                   spread_state.offsets, art, console_hd_access().scale());
    std::vector<ConsoleBox> panels;
    for (const DialogControl* dialog : {static_cast<const DialogControl*>(minimap_panel),
                                        static_cast<const DialogControl*>(data_panel_dialog()),
                                        static_cast<const DialogControl*>(console_portrait_view().dialog),
                                        static_cast<const DialogControl*>(command_card_dialog()),
                                        static_cast<const DialogControl*>(console_menu_button_dialog())}) {
        // Only panels that are showing are cut out of the covered area; a hidden panel's place
        // stays with the decoration.
        if (visible(dialog)) {
            panels.push_back(box_of(dialog));
        }
    }
    spread_state.boxes = console_covered_rects(spread_state.wide.data(), width, picture.height, panels);
    spread_state.rects.clear();
    for (const ConsoleBox& box : spread_state.boxes) {
        spread_state.rects.push_back(
            {int16_t(box.x), int16_t(box.y), int16_t(box.width), int16_t(box.height), nullptr});
    }
    // This entry ends the list, which is passed as a bare pointer without a count.
    spread_state.rects.push_back({-1, 0, 0, 0, nullptr});

    // The decoration cuts its backgrounds from the wide picture lent with its list, which stands at x 0.
    spread_state.list_in_use = true;
    // The loan lasts just for the decoration's load and is taken back right after it.
    console_lend_picture(spread_state.wide.data(), width, picture.height);
    console_load_decoration(spread_state.rects.data(), true);
    console_lend_picture(nullptr, 0, 0);

    console_show_surface(spread_state.wide.data(), width, picture.height, 0);
    // The presenter's cover only ever gains the view's pixels: those the console now covers start it anew.
    clear_cover_mask();
    // The arguments follow the art's piece order of left, right, middle, not the order of the
    // screen.
    set_console_piece_offsets(spread_state.offsets.left, spread_state.offsets.right,
                              spread_state.offsets.middle);
    mark_all_dirty();
}

void unspread_console() {
    if (!console_state_record.spread) {
        return;
    }
    const int a = standard_console_shift();
    // Must come before the offsets are reset below; with all three equal to the shift, every move
    // would be zero and the dialogs would stay spread.
    move_groups(a, -1);
    console_state_record.spread       = false;
    spread_state.offsets              = {a, a, a};
    spread_state.list_in_use          = false;
    const ConsolePictureCopy& picture = console_picture_copy();
    // The classic picture is lent and shown before the wide buffers are cleared, so neither the
    // decoration nor the surface is left on cleared memory.
    console_lend_picture(picture.pixels.data(), picture.width, picture.height);
    console_load_decoration(nullptr, true);
    console_lend_picture(nullptr, 0, 0);
    console_show_surface(picture.pixels.data(), picture.width, picture.height, -1);
    clear_cover_mask();
    spread_state.rects.clear();
    spread_state.boxes.clear();
    spread_state.wide.clear();
    mark_all_dirty();
}

void update_console_spread() {
    const bool may = console_may_spread();
    // A changed width takes the old spread down, and if spreading is still allowed the code below
    // builds the new one in the same call.
    if (console_state_record.spread && (!may || laid_out_screen_width() != spread_state.spread_width)) {
        unspread_console();
    }
    if (console_state_record.spread || !may) {
        return;
    }
    const PortHdConsoleArt* art = console_hd_access().console(console_picture_copy().race);
    if (art != nullptr) {
        spread_console(*art);
    }
}

// Forgets the spread without moving dialogs back or showing the classic picture, unlike
// unspread_console. The decoration lets go of the list before the vector behind it is cleared.
void drop_console_spread() {
    console_state_record.spread = false;
    if (spread_state.list_in_use) {
        console_load_decoration(nullptr, false);
        spread_state.list_in_use = false;
    }
    spread_state.rects.clear();
    spread_state.boxes.clear();
    spread_state.wide.clear();
}

void on_view_width_changed() {
    unspread_console();
}

bool console_spread_now() {
    return console_state_record.spread;
}

// When not spread, all three parts share the standard shift, so callers can add these offsets in
// either state.
ConsoleSpreadOffsets console_spread_offsets() {
    if (!console_state_record.spread) {
        const int a = standard_console_shift();
        return {a, a, a};
    }
    return spread_state.offsets;
}

// Keeps the last spread's width after the spread is undone, so console_spread_now has to be asked
// for the state.
int console_spread_width() {
    return spread_state.spread_width;
}

// Refers to the live vector, which is empty when nothing is spread and is replaced by the next
// spread.
const std::vector<ConsoleBox>& console_covered_boxes() {
    return spread_state.boxes;
}

const std::vector<uint8_t>& console_wide_picture() {
    return spread_state.wide;
}

bool console_decoration_list_in_use() {
    return spread_state.list_in_use;
}

namespace {

// The view tells the console before it lays the screen out for a new width.
[[maybe_unused]] const bool kViewHookSet = (view_width_changing_hook = &on_view_width_changed, true);

}  // namespace
