/*
 * Bridges the classic console's dialogs to a HUD that draws itself. A kind and index resolve to a
 * control and its dialog, the control's box is clipped to the dialog's 8-bit bitmap, and the
 * resulting view is what the picture code compares against. Unit pictures are decoded again,
 * placed where the console puts them and marked only where the bitmap agrees, so placement and
 * remap table have to match the console's own drawing exactly. Wireframe colours go through the
 * shared draw_remap table, which is set for one unit, read and then reset. The remaining functions
 * turn frames, text and colours into forms the HUD can use.
 */
#include "port/console/port_console_controls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>

#include "engine/base/program_state.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/wirefram.h"
#include "engine/dialogs/dlg.h"
#include "engine/map/Gamemap.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_cp949.h"
#include "port/console/port_console.h"
#include "port/console/port_console_hd.h"
#include "port/window/port_present.h"

namespace {

constexpr int      kResourceIconsMost = 8;
constexpr int      kResourceIconSide  = 14;
// control_label_text compares against this whole mask, so a text is taken to begin with a code
// byte only when all of these bits are set.
constexpr uint32_t kTextCodeFlags     = kCtrlKeyHotkey | kCtrlLetterHotkey;

bool visible(const DialogControl* control) {
    return control != nullptr && (control->flags & kCtrlVisible) != 0;
}

ConsoleControlBox box_of(const DialogControl* control) {
    return {control->rect.left, control->rect.top, control->rect.right, control->rect.bottom};
}

// The resources panel's icons: visible icon labels below kind 11, the first eight by the panel's order,
// then by their left x.
std::vector<DialogControl*> resource_icon_controls(DialogControl* panel) {
    // The limit of eight applies while walking the panel, before the sort, so a ninth matching
    // label is left out even if it stands furthest left. The stable sort keeps the panel's order
    // for labels with the same left x.
    std::vector<DialogControl*> icons;
    for (DialogControl* c = panel->dialog.first_child; c != nullptr; c = c->next) {
        if (visible(c) && c->handler == &resource_label_proc && c->type != kCtrlHScrollBar &&
            c->frame_base < 11 && icons.size() < size_t(kResourceIconsMost)) {
            icons.push_back(c);
        }
    }
    std::stable_sort(icons.begin(), icons.end(), [](const DialogControl* a, const DialogControl* b) {
        return a->rect.left < b->rect.left;
    });
    return icons;
}

// The control of a kind and index with its dialog; a kind whose box is not the control's own fills `box`.
DialogControl* find_control(int kind, int index, DialogControl** dialog, ConsoleControlBox* box) {
    // Only finds the control; console_control_box does the visibility tests. The panel is handed
    // back even when the control stays null, for instance for a card index of 9, so a caller has
    // to test both. Both out pointers are written without a null test.
    DialogControl* panel   = nullptr;
    DialogControl* control = nullptr;
    switch (kind) {
        case kConsoleMinimap:
            panel   = minimap_panel;
            control = panel != nullptr ? dialog_find_control(panel, 1) : nullptr;
            break;
        case kConsoleData:
            panel   = data_panel_dialog();
            control = panel;
            // The panel is the dialog itself here, so its rect does not place it inside its own
            // bitmap. The box is moved to start at 0, 0; as ends are inclusive, a rect from 100 to
            // 199 becomes 0 to 99.
            if (panel != nullptr) {
                *box = {0, 0, int16_t(panel->rect.right - panel->rect.left),
                        int16_t(panel->rect.bottom - panel->rect.top)};
            }
            break;
        case kConsolePortrait: {
            const PortraitView view = console_portrait_view();
            panel                   = view.dialog;
            control                 = view.control;
            break;
        }
        case kConsoleCard:
            panel = command_card_dialog();
            // The card's buttons carry the ids 1 to 9, so index 0 asks for id 1 and index 8 for id
            // 9.
            if (panel != nullptr && index >= 0 && index < 9) {
                control = dialog_find_control(panel, index + 1);
            }
            break;
        case kConsoleResource:
            panel = resources_dialog();
            if (panel != nullptr && index >= 0 && index < kResourceIconsMost) {
                const std::vector<DialogControl*> icons = resource_icon_controls(panel);
                if (size_t(index) < icons.size()) {
                    control = icons[size_t(index)];
                    // The label's control also spans its text, so the box is narrowed to a 14 x 14
                    // square at the left, centred in height. With top 2 and bottom 19 the height
                    // is 18, the margin (18 - 14) / 2 = 2, and the box runs from row 4 to row 17.
                    const int16_t top =
                        int16_t(control->rect.top +
                                (control->rect.bottom - control->rect.top + 1 - kResourceIconSide) / 2);
                    *box = {control->rect.left, top, int16_t(control->rect.left + kResourceIconSide - 1),
                            int16_t(top + kResourceIconSide - 1)};
                }
            }
            break;
        case kConsoleMenuPanel:
            // The menu button lives in a dialog of its own and is taken as that dialog's first
            // child; the other three labels are looked up by id in the minimap panel.
            if (index == 0) {
                panel   = console_menu_button_dialog();
                control = panel != nullptr ? panel->dialog.first_child : nullptr;
            } else if (index >= 1 && index <= 3) {
                // The ids do not follow the index order: index 1 is id 2, index 2 is id 4 and
                // index 3 is id 3.
                static constexpr std::array<int, 3> kIds = {2, 4, 3};
                panel                                    = minimap_panel;
                control = panel != nullptr ? dialog_find_control(panel, kIds[size_t(index - 1)]) : nullptr;
            }
            break;
        default:
            break;
    }
    *dialog = panel;
    return control;
}

// The control of a menu label, whatever draws the console.
DialogControl* label_control(int label) {
    // Neither the program state nor visibility is tested on this path, so a label's text can be
    // read while console_control_box would refuse the same control.
    DialogControl*    dialog = nullptr;
    ConsoleControlBox unused;
    return label >= 0 && label <= 3 ? find_control(kConsoleMenuPanel, label, &dialog, &unused) : nullptr;
}

}  // namespace

bool console_control_box(int kind, int index, DialogControl** dialog, ConsoleControlBox* box) {
    if (program_state != 3 || !hud_design_active()) {
        return false;
    }
    // Found into locals first, so the caller's outputs stay untouched on failure. Either output
    // pointer may be null when the caller does not need it.
    DialogControl*    panel = nullptr;
    ConsoleControlBox own{};
    // A right end of -1 with left 0 marks the box as not filled in. If find_control leaves it so,
    // the test own.right >= own.left fails below and the control's own rect is used.
    own.right              = -1;
    DialogControl* control = find_control(kind, index, &panel, &own);
    if (!visible(panel) || !visible(control)) {
        return false;
    }
    if (dialog != nullptr) {
        *dialog = panel;
    }
    if (box != nullptr) {
        *box = own.right >= own.left ? own : box_of(control);
    }
    return true;
}

bool clip_control_box(const ConsoleControlBox& box, const uint8_t* bitmap, int32_t width, int32_t height,
                      ConsolePixelView* view) {
    if (bitmap == nullptr || view == nullptr) {
        return false;
    }
    // Inclusive ends become exclusive ones by adding 1, then both are held inside the bitmap. A
    // box from -3 to 5 in a bitmap 100 wide gives x0 = 0 and x1 = 6, a view 6 pixels wide. A box
    // wholly outside gives x0 >= x1 and is refused.
    const int32_t x0 = std::max<int32_t>(box.left, 0), x1 = std::min<int32_t>(width, box.right + 1);
    const int32_t y0 = std::max<int32_t>(box.top, 0), y1 = std::min<int32_t>(height, box.bottom + 1);
    if (x0 >= x1 || y0 >= y1) {
        return false;
    }
    *view = {bitmap + size_t(y0) * size_t(width) + size_t(x0), width, x1 - x0, y1 - y0};
    return true;
}

bool console_control_pixels(int kind, int index, ConsolePixelView* view) {
    DialogControl*    dialog = nullptr;
    ConsoleControlBox box;
    if (!console_control_box(kind, index, &dialog, &box)) {
        return false;
    }
    // The view points into the dialog's bitmap without copying it, so it shows later drawing and
    // must not be kept beyond the life of that bitmap.
    const CBitmap& back = dialog->dialog.back;
    return clip_control_box(box, back.data, back.width, back.height, view);
}

int32_t control_label_text(const char* text, uint32_t flags, char* buffer, int32_t size) {
    int32_t n = 0;
    // The empty text is ruled out first, because skipping its ending 0 as a code byte would start
    // the loop beyond the string.
    if (text != nullptr && text[0] != 0 && (flags & kTextCodeFlags) == kTextCodeFlags) {
        ++text;  // the classic text's code byte
    }
    // One byte is held back for the ending 0. Dropped control bytes do not use up room, since n
    // grows only when a byte is stored. With a size of 0 or less neither the loop nor the ending
    // writes anything, and the result is 0.
    for (; text != nullptr && *text != 0 && n < size - 1; ++text) {
        // The cast matters where char is signed: bytes from 128 up, as in multi-byte text, would
        // otherwise be negative and be dropped as control bytes.
        if (static_cast<uint8_t>(*text) >= 32) {
            buffer[n++] = *text;
        }
    }
    if (size > 0) {
        buffer[n] = 0;
    }
    return n;
}

int32_t console_button_label(int label, char* buffer, int32_t size) {
    const DialogControl* control = label_control(label);
    // Going through the shared rule with a null text leaves the buffer as an empty string instead
    // of its old contents.
    if (control == nullptr) {
        return control_label_text(nullptr, 0, buffer, size);
    }
    return control_label_text(control->text, control->flags, buffer, size);
}

bool mark_picture_pixels(uint8_t* mask, int32_t width, int32_t height, const ConsolePixelView& panel,
                         const std::vector<int32_t>& picture, int32_t pw, int32_t ph, int32_t px,
                         int32_t py) {
    // Marks are only ever added and the mask is not cleared here, so calls for several pictures
    // build up in one mask.
    bool any = false;
    for (int32_t i = 0; i < ph; ++i) {
        for (int32_t j = 0; j < pw; ++j) {
            const int32_t p = picture[size_t(i) * size_t(pw) + size_t(j)];
            const int32_t x = px + j, y = py + i;
            // The mask and the panel are bounded separately because their sizes may differ. A
            // negative picture value is skipped before it could be compared with a panel pixel.
            if (p < 0 || x < 0 || y < 0 || x >= width || y >= height || x >= panel.width ||
                y >= panel.height) {
                continue;
            }
            // Something drawn over the picture, or a picture the console has not drawn yet,
            // differs here and stays unmarked. The panel is stepped by its pitch, which can exceed
            // its visible width, and the mask by its own width.
            if (panel.pixels[size_t(y) * size_t(panel.pitch) + size_t(x)] == p) {
                mask[size_t(y) * size_t(width) + size_t(x)] = 1;
                any                                         = true;
            }
        }
    }
    return any;
}

bool rim_outside(const std::vector<int32_t>& drawing, int32_t n, int32_t m, const ConsolePixelView& panel,
                 int32_t x, int32_t y, std::vector<int32_t>* image) {
    // Filled before anything else, so the image has its full size with -1 everywhere even when the
    // result is false. Negative sizes count as 0.
    image->assign(size_t(std::max(n, 0)) * size_t(std::max(m, 0)), -1);
    // A place outside the drawing counts as having no pixel, so a shape touching the edge has its
    // rim there.
    const auto has = [&](int32_t j, int32_t i) {
        return j >= 0 && i >= 0 && j < n && i < m && drawing[size_t(i) * size_t(n) + size_t(j)] >= 0;
    };
    bool any = false;
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            if (!has(j, i)) {
                continue;
            }
            bool rim = false;
            // Only the four straight directions are looked at, not the diagonals. In a solid 5 x 5
            // drawing just the centre pixel has two neighbours on each side, so the other 24 are
            // rim.
            for (int32_t step = 1; step <= 2 && !rim; ++step) {
                rim = !has(j - step, i) || !has(j + step, i) || !has(j, i - step) || !has(j, i + step);
            }
            const int32_t px = x + j, py = y + i;
            if (!rim || px < 0 || py < 0 || px >= panel.width || py >= panel.height ||
                panel.pixels[size_t(py) * size_t(panel.pitch) + size_t(px)] != 0) {
                continue;
            }
            (*image)[size_t(i) * size_t(n) + size_t(j)] = drawing[size_t(i) * size_t(n) + size_t(j)];
            any                                         = true;
        }
    }
    return any;
}

namespace {

// A frame as the console's drawing puts it with its top-left at (x, y): each pixel through the remap table,
// -1 see-through, with the frame's own offsets; false without the frame.
struct DrawnFrame {
    // Row by row, width values to a row; x and y below already include the frame's own offsets.
    std::vector<int32_t> pixels;
    int32_t              x = 0, y = 0, width = 0, height = 0;
};
bool drawn_frame(const GrpHeader* grp, int frame, const uint8_t* remap, int32_t x, int32_t y,
                 DrawnFrame* out) {
    GrpFrame             record{};
    uint16_t             pw = 0, ph = 0;
    std::vector<int16_t> decoded;
    // The range test comes before the frame is read. On failure the output is left as it was.
    if (grp == nullptr || frame < 0 || frame >= grp_frame_count(grp) ||
        !grp_frame_info(grp, frame, &record, &pw, &ph) || !grp_decode_frame(grp, frame, &decoded)) {
        return false;
    }
    out->pixels.resize(decoded.size());
    for (size_t k = 0; k < decoded.size(); ++k) {
        // The see-through test has to come before the mask: -1 & 255 is 255 and would turn into an
        // opaque colour.
        out->pixels[k] = decoded[k] < 0 ? -1 : remap[decoded[k] & 255];
    }
    out->x      = x + record.x;
    out->y      = y + record.y;
    out->width  = record.width;
    out->height = record.height;
    return true;
}

// The frame's pixels that the panel shows marked; with `rows` only its rows above that panel row.
bool mark_frame(uint8_t* mask, int32_t width, int32_t height, const ConsolePixelView& panel,
                const GrpHeader* grp, int frame, const uint8_t* remap, int32_t x, int32_t y,
                int32_t rows = INT32_MAX) {
    DrawnFrame drawn;
    if (!drawn_frame(grp, frame, remap, x, y, &drawn)) {
        return false;
    }
    // The limit is a panel row, not a count of frame rows. With rows 40 and the frame starting at
    // row 10, a frame 50 high is cut to its first 30 rows; a frame starting at or below the limit
    // keeps none.
    const int32_t h = std::clamp(rows - drawn.y, 0, drawn.height);
    return mark_picture_pixels(mask, width, height, panel, drawn.pixels, drawn.width, h, drawn.x, drawn.y);
}

// The wireframe control's drawing, control-sized: the shown unit's frame of the wireframe picture in its
// colours where the control draws it (centred by the picture's size, with the frame's offsets), -1 around.
bool wireframe_drawing(std::vector<int32_t>* drawing, DialogControl** control_out) {
    DialogControl*   control = wireframe_control();
    const GrpHeader* picture = wireframe_picture();
    if (!visible(control) || picture == nullptr || control->user == nullptr) {
        return false;
    }
    // The control's user pointer is read as the unit being shown, which is why a null one ends the
    // function above.
    const auto* unit  = static_cast<const CUnit*>(control->user);
    const int   frame = wireframe_frame(unit->unit_type);
    if (frame < 0 || frame >= grp_frame_count(picture) || mod_picture_replaces_classic(1, frame)) {
        return false;  // a mod's own wireframe is the HD console's
    }
    const int32_t w = rect_width(control->rect), h = rect_height(control->rect);
    DrawnFrame    drawn;
    // draw_remap is shared, so it holds this unit's colours only between these two calls. The
    // result is kept in ok and tested after the reset, so that a failed decode cannot return with
    // the unit's colours still set.
    set_wireframe_colours(unit);
    const bool ok = drawn_frame(picture, frame, draw_remap, (w - picture->width + 1) / 2,
                                (h - picture->height + 1) / 2, &drawn);
    reset_wireframe_colours();
    if (!ok || w <= 0 || h <= 0) {
        return false;
    }
    drawing->assign(size_t(w) * size_t(h), -1);
    for (int32_t i = 0; i < drawn.height; ++i) {
        for (int32_t j = 0; j < drawn.width; ++j) {
            const int32_t x = drawn.x + j, y = drawn.y + i;
            // Centring and the frame's offsets can push pixels over the control's edge; those are
            // cut, which also keeps the index inside the drawing.
            if (x >= 0 && y >= 0 && x < w && y < h) {
                (*drawing)[size_t(y) * size_t(w) + size_t(x)] =
                    drawn.pixels[size_t(i) * size_t(drawn.width) + size_t(j)];
            }
        }
    }
    *control_out = control;
    return true;
}

bool one_of(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

bool wireframe_rim_outside(std::vector<int32_t>* image, int32_t* x, int32_t* y, int32_t* width,
                           int32_t* height) {
    ConsolePixelView     panel;
    std::vector<int32_t> drawing;
    DialogControl*       control = nullptr;
    if (image == nullptr || !console_control_pixels(kConsoleData, 0, &panel) ||
        !wireframe_drawing(&drawing, &control)) {
        return false;
    }
    // The data panel's view starts at the panel's own corner, so the control's rect serves
    // directly as the position in that view. The position and size are written before the rim is
    // worked out, so they are set even when the result is false because no pixel was kept.
    const int32_t n = rect_width(control->rect), m = rect_height(control->rect);
    *x      = control->rect.left;
    *y      = control->rect.top;
    *width  = n;
    *height = m;
    return rim_outside(drawing, n, m, panel, control->rect.left, control->rect.top, image);
}

bool mark_unit_picture_pixels(uint8_t* mask, int32_t width, int32_t height) {
    if (mask == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // Cleared before the lookups, so once the arguments are accepted a false result still leaves a
    // mask of zeros. Missing button frames are no failure: the icons and the wireframe are still
    // marked.
    std::fill_n(mask, size_t(width) * size_t(height), uint8_t(0));
    ConsolePixelView panel;
    const GrpHeader* icons  = command_icons();
    const GrpHeader* frames = command_button_frames();
    DialogControl*   dialog = data_panel_dialog();
    if (icons == nullptr || dialog == nullptr || !console_control_pixels(kConsoleData, 0, &panel)) {
        return false;
    }
    bool any = false;
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (!visible(c)) {
            continue;
        }
        const int32_t w = rect_width(c->rect), h = rect_height(c->rect);
        // Centred position for the button and box frames. The other pictures round differently,
        // with - 1 or + 1 in the sum, and those differences have to stay: a shift of one pixel
        // would compare the wrong panel pixels and lose marks.
        const int32_t fx      = frames != nullptr ? c->rect.left + (w - frames->width) / 2 : 0;
        const int32_t fy      = frames != nullptr ? c->rect.top + (h - frames->height) / 2 : 0;
        // The pressed picture is the one after the plain one, so a button with frame base 2 is
        // compared with frame 3 while held down.
        const int     pressed = (c->flags & kCtrlPressed) != 0 ? 1 : 0;
        if (c->handler == &data_decoration_proc && frames != nullptr) {
            // The decoration starts at the control's top instead of being centred in height, and
            // its rows past the control's bottom are left out.
            any |= mark_frame(mask, width, height, panel, frames, 11, draw_remap,
                              c->rect.left + (w - frames->width - 1) / 2, c->rect.top, c->rect.top + h);
        } else if (c->handler == &data_icon_proc && c->user != nullptr) {
            const auto* r = static_cast<const DataIcon*>(c->user);
            // An icon of kind 6, or one a mod replaces, is not marked itself, but the button frame
            // around it is still handled below.
            if (r->kind != 6 && !mod_picture_replaces_classic(0, r->frame)) {
                // The icon's first 16 colours from the row the console draws it with.
                uint8_t        remap[256];
                const bool     enabled = (c->flags & kCtrlDisabled) == 0 && c->type == kCtrlButton;
                const uint8_t* row     = command_icon_colour_row(enabled ? 3 : 4);
                // The row is laid over a local copy so that draw_remap stays unchanged for the
                // pictures that follow. Without a row the copy keeps the ordinary colours.
                std::copy_n(draw_remap, 256, remap);
                if (row != nullptr) {
                    std::copy_n(row, 16, remap);
                }
                any |= mark_frame(mask, width, height, panel, icons, r->frame, remap,
                                  c->rect.left + (w - icons->width + 1) / 2,
                                  c->rect.top + (h - icons->height + 1) / 2);
            }
            if (frames != nullptr && one_of(c->frame_base, {0, 2, 4, 12})) {
                any |= mark_frame(mask, width, height, panel, frames, c->frame_base + pressed, draw_remap, fx,
                                  fy);
            }
        } else if (c->handler == &data_box_proc && c->user != nullptr && frames != nullptr) {
            const CUnit* unit = static_cast<const DataBox*>(c->user)->unit;
            // The remap has to be the one the box was drawn with: a highlighted box compared
            // through draw_remap would not match where the two tables differ.
            if (unit != nullptr && unit_box_frame(unit) == 13) {
                any |= mark_frame(mask, width, height, panel, frames, 13,
                                  data_box_highlighted(unit) ? highlight_remap() : draw_remap, fx, fy);
            }
        } else if (c->handler == &data_cargo_proc && c->user != nullptr && frames != nullptr) {
            if (static_cast<const DataBox*>(c->user)->unit != nullptr &&
                one_of(c->frame_base, {13, 15, 17})) {
                any |= mark_frame(mask, width, height, panel, frames, c->frame_base, draw_remap, fx, fy);
            }
        }
    }
    // The wireframe's pixels of a colour other than 0 where the panel shows them, then its rim.
    std::vector<int32_t> drawing;
    DialogControl*       control = nullptr;
    if (wireframe_drawing(&drawing, &control)) {
        const int32_t        n = rect_width(control->rect), m = rect_height(control->rect);
        // A copy is changed because the rim step needs the drawing whole: with its 0 pixels turned
        // to -1, they would look like holes and the pixels beside them would count as rim.
        std::vector<int32_t> coloured = drawing;
        for (int32_t& p : coloured) {
            p = p == 0 ? -1 : p;
        }
        any |= mark_picture_pixels(mask, width, height, panel, coloured, n, m, control->rect.left,
                                   control->rect.top);
        std::vector<int32_t> rim;
        // rim_outside has tested the panel pixels and bounds already. Its image is control-sized,
        // so each kept place is moved by the control's corner and tested only against the mask.
        if (rim_outside(drawing, n, m, panel, control->rect.left, control->rect.top, &rim)) {
            for (int32_t i = 0; i < m; ++i) {
                for (int32_t j = 0; j < n; ++j) {
                    const int32_t x = control->rect.left + j, y = control->rect.top + i;
                    if (rim[size_t(i) * size_t(n) + size_t(j)] >= 0 && x >= 0 && y >= 0 && x < width &&
                        y < height) {
                        mask[size_t(y) * size_t(width) + size_t(x)] = 1;
                        any                                         = true;
                    }
                }
            }
        }
    }
    return any;
}

namespace {

// A frame's own pixels (colour indexes, -1 see-through) and size; false without the frame or for an empty
// one.
bool decoded_frame(const GrpHeader* picture, int frame, std::vector<int32_t>* image, int32_t* width,
                   int32_t* height) {
    // drawn_frame puts each pixel through a table, so this one maps every number to itself and the
    // picture's own numbers come out. It is built once, on first use.
    static const std::array<uint8_t, 256> kSameColour = [] {
        std::array<uint8_t, 256> table{};
        for (int k = 0; k < 256; ++k) {
            table[k] = static_cast<uint8_t>(k);
        }
        return table;
    }();
    DrawnFrame drawn;
    // The frame's offsets are not passed on; callers get the bare picture, and their outputs stay
    // untouched when this fails.
    if (!drawn_frame(picture, frame, kSameColour.data(), 0, 0, &drawn) || drawn.width == 0 ||
        drawn.height == 0) {
        return false;
    }
    *image  = std::move(drawn.pixels);
    *width  = drawn.width;
    *height = drawn.height;
    return true;
}

}  // namespace

bool command_icon_picture(int frame, std::vector<int32_t>* image, int32_t* width, int32_t* height) {
    // A frame number at or past the picture's count gives false as well, through the range test in
    // drawn_frame.
    return decoded_frame(command_icons(), frame, image, width, height);
}

bool button_frame_picture(int frame, std::vector<int32_t>* image, int32_t* width, int32_t* height) {
    return decoded_frame(command_button_frames(), frame, image, width, height);
}

std::vector<int32_t> halve_wireframe(const std::vector<int32_t>& pixels, int32_t width, int32_t height) {
    // Sizes round up so that an odd last row or column keeps a block of its own: 5 x 3 becomes 3 x
    // 2.
    const int32_t        hw = (width + 1) / 2, hh = (height + 1) / 2;
    std::vector<int32_t> out(size_t(hw) * size_t(hh), -1);
    for (int32_t y = 0; y < hh; ++y) {
        for (int32_t x = 0; x < hw; ++x) {
            // Picking one pixel rather than averaging keeps valid palette numbers, and a line one
            // pixel thin survives. A block stays see-through only if it has no opaque pixel.
            static constexpr int kOrder[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (const auto& [dx, dy] : kOrder) {
                const int32_t sx = 2 * x + dx, sy = 2 * y + dy;
                // With an odd width or height the last blocks reach past the picture, and those
                // places are passed over.
                if (sx < width && sy < height && pixels[size_t(sy) * size_t(width) + size_t(sx)] >= 0) {
                    out[size_t(y) * size_t(hw) + size_t(x)] = pixels[size_t(sy) * size_t(width) + size_t(sx)];
                    break;
                }
            }
        }
    }
    return out;
}

std::vector<uint8_t> encode_run_frame(const std::vector<int32_t>& pixels, int32_t width, int32_t height) {
    // The table of row offsets comes first, two bytes a row, low byte first. Offsets count from
    // the start of the data, so row 0 of a frame 10 high starts at 20. They hold 16 bits, so each
    // row has to start below 65536.
    std::vector<uint8_t> data(size_t(height) * 2);
    for (int32_t y = 0; y < height; ++y) {
        const size_t offset = data.size();
        data[size_t(y) * 2] = uint8_t(offset & 255), data[size_t(y) * 2 + 1] = uint8_t(offset >> 8);
        const int32_t* row = pixels.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width;) {
            int32_t n = 0;
            // A code with the top bit set skips that many see-through pixels; otherwise the code
            // is a count of colours that follow. In a row 5 wide, -1 -1 7 7 9 becomes 0x82, 3, 7,
            // 7, 9. Longer runs are split: 130 see-through pixels become 0xFF and 0x83.
            if (row[x] < 0) {
                while (x + n < width && row[x + n] < 0 && n < 127) {
                    ++n;
                }
                data.push_back(uint8_t(0x80 | n));
            } else {
                while (x + n < width && row[x + n] >= 0 && n < 63) {
                    ++n;
                }
                data.push_back(uint8_t(n));
                for (int32_t k = 0; k < n; ++k) {
                    data.push_back(uint8_t(row[x + k]));
                }
            }
            x += n;
        }
    }
    return data;
}

bool decode_run_frame(const std::vector<uint8_t>& data, int32_t width, int32_t height,
                      std::vector<int32_t>* pixels) {
    // Starting from -1 everywhere lets a see-through run just move x on. After a failure part way,
    // the rows read so far stay in the image, so it should be used only on true.
    pixels->assign(size_t(width) * size_t(height), -1);
    if (data.size() < size_t(height) * 2) {
        return false;
    }
    for (int32_t y = 0; y < height; ++y) {
        size_t at = size_t(data[size_t(y) * 2]) | (size_t(data[size_t(y) * 2 + 1]) << 8);
        for (int32_t x = 0; x < width;) {
            if (at >= data.size()) {
                return false;
            }
            const uint8_t code = data[at++];
            const int32_t n    = (code & 0x80) != 0 ? code & 0x7F : code;
            // A run must cover at least one pixel, end within its row so that it cannot spill into
            // the next, and have all its colour bytes present in the data.
            if (n == 0 || x + n > width || ((code & 0x80) == 0 && at + size_t(n) > data.size())) {
                return false;
            }
            if ((code & 0x80) == 0) {
                for (int32_t k = 0; k < n; ++k) {
                    (*pixels)[size_t(y) * size_t(width) + size_t(x + k)] = data[at++];
                }
            }
            x += n;
        }
    }
    return true;
}

bool half_size_wireframe_frame(int row, HalfSizeFrame* frame) {
    static std::map<int, HalfSizeFrame> cache;
    static const GrpHeader*             cached_for = nullptr;
    const GrpHeader*                    group      = group_wireframe_picture();
    const GrpHeader*                    big        = wireframe_picture();
    // The picture's pointer is the cache's key for freshness: a different big picture drops all
    // halves made from the old one, before any lookup.
    if (big != cached_for) {
        cache.clear();
        cached_for = big;
    }
    // Asked on each call ahead of the cache, so a group picture that has the row wins even over a
    // half made earlier. A null group picture counts as lacking the row.
    if (row < 0 || big == nullptr || (group != nullptr && row < grp_frame_count(group))) {
        return false;
    }
    const auto found = cache.find(row);
    if (found != cache.end()) {
        *frame = found->second;
        return true;
    }
    GrpFrame             record{};
    uint16_t             pw = 0, ph = 0;
    std::vector<int16_t> decoded;
    if (!grp_frame_info(big, row, &record, &pw, &ph) || !grp_decode_frame(big, row, &decoded)) {
        return false;
    }
    // The frame's own offsets are not carried over, only its halved size. The result is moved into
    // the cache and then copied to the caller; failures return earlier and are not cached, so they
    // are tried again.
    HalfSizeFrame half;
    half.width  = (record.width + 1) / 2;
    half.height = (record.height + 1) / 2;
    half.data =
        encode_run_frame(halve_wireframe({decoded.begin(), decoded.end()}, record.width, record.height),
                         half.width, half.height);
    *frame = cache[row] = std::move(half);
    return true;
}

bool group_wireframe_image(const CUnit* unit, std::vector<int32_t>* image, int32_t* width, int32_t* height) {
    if (unit == nullptr) {
        return false;
    }
    const int     row = wireframe_frame(unit->unit_type);
    HalfSizeFrame half;
    // When no usable half-size copy comes back, the group picture is tried; a negative row fails
    // in both branches.
    if (half_size_wireframe_frame(row, &half) && half.width > 0 && half.height > 0) {
        if (!decode_run_frame(half.data, half.width, half.height, image)) {
            return false;
        }
        *width  = half.width;
        *height = half.height;
    } else {
        const GrpHeader*     group = group_wireframe_picture();
        GrpFrame             record{};
        uint16_t             pw = 0, ph = 0;
        std::vector<int16_t> decoded;
        if (group == nullptr || row < 0 || !grp_frame_info(group, row, &record, &pw, &ph) ||
            !grp_decode_frame(group, row, &decoded)) {
            return false;
        }
        image->assign(decoded.begin(), decoded.end());
        *width  = record.width;
        *height = record.height;
    }
    // The unit's damage, shields and fill through the wireframe's colour slots, the slots put back after.
    set_wireframe_colours(unit);
    // Colouring comes last, so the cached half-size data keeps the picture's plain numbers and one
    // copy serves units in any state. The table has to be read before the reset below.
    for (int32_t& p : *image) {
        if (p >= 0) {
            p = draw_remap[p & 255];
        }
    }
    reset_wireframe_colours();
    return true;
}

bool draw_unit_wireframe_rgba(int unit_type, uint8_t* rgba, int32_t pitch, int32_t size) {
    const GrpHeader*     picture = wireframe_picture();
    const int            frame   = wireframe_frame(unit_type);
    GrpFrame             record{};
    uint16_t             pw = 0, ph = 0;
    std::vector<int16_t> pixels;
    if (picture == nullptr || rgba == nullptr || frame < 0 ||
        !grp_frame_info(picture, frame, &record, &pw, &ph) || record.width == 0 || record.height == 0 ||
        !grp_decode_frame(picture, frame, &pixels)) {
        return false;
    }
    for (int i = 0; i < record.height; ++i) {
        for (int j = 0; j < record.width; ++j) {
            const int16_t p = pixels[size_t(i) * record.width + size_t(j)];
            const int     x = record.x + j, y = record.y + i;
            // The picture is not scaled: it stands at the frame's own offsets and is cut at size.
            // See-through pixels write nothing, so the caller has to prepare the background.
            if (p < 0 || x >= size || y >= size) {
                continue;
            }
            // Numbers 0, 1, 2 and 3 give 255, 215, 175 and 135; number 6 leaves 2 and so gives
            // 175.
            const uint8_t grey = uint8_t(255 - 40 * (p % 4));
            uint8_t*      out  = rgba + size_t(y) * size_t(pitch) + size_t(x) * 4;
            out[0] = out[1] = out[2] = grey;
            out[3]                   = 255;
        }
    }
    return true;
}

void copy_text_cut(char* buffer, int32_t size, const char* text) {
    // A size of 0 or less has no room even for the ending 0.
    if (buffer != nullptr && size > 0) {
        // A null text becomes an empty view, because a string_view made from a null pointer would
        // read through it to find the length.
        copy_utf8_cut(buffer, size_t(size), text != nullptr ? std::string_view(text) : std::string_view());
    }
}

uint8_t nearest_palette_number(const uint8_t* rgb, uint32_t colour) {
    const int r = int(colour & 255), g = int((colour >> 8) & 255), b = int((colour >> 16) & 255);
    // A dist of -1 means nothing has been compared yet, so the first usable colour is taken
    // whatever its distance. If all numbers were skipped, the result would be 1.
    int       best = 1, dist = -1;
    for (int j = 1; j < 256; ++j) {
        if (tileset_colour_cycles(j) != 0) {
            continue;
        }
        const int dr = r - rgb[j * 3], dg = g - rgb[j * 3 + 1], db = b - rgb[j * 3 + 2];
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier number on equal distance. The largest sum, 3 x
        // 255 x 255 = 195075, fits an int.
        if (dist < 0 || d < dist) {
            best = j;
            dist = d;
        }
    }
    return uint8_t(best);
}

uint8_t palette_number_of_rgb(uint32_t rgb) {
    uint8_t palette[768];
    get_palette_rgb(palette);
    // Red and blue change places to suit nearest_palette_number: 0x112233 becomes 0x332211, with
    // red 0x11 in the low byte. The palette is fetched on each call, so a number kept by a caller
    // holds only for the palette of that moment.
    const uint32_t swapped = ((rgb >> 16) & 255) | (rgb & 0xFF00) | ((rgb & 255) << 16);
    return nearest_palette_number(palette, swapped);
}
