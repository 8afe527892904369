// The players' colours on the set-up page: when two slots' colours are too alike to tell apart, a slot row's
// colour swatch with its warning and its picker, the picker's two tabs (the game's 65 colours as a grid, and
// any colour of the player's own), and Distinct Colours, which spreads every player's colour apart at once.
//
// Likeness is a float distance in OKLab worked out here only: what a game gets is the colour's index or its
// RGB, so no game copy ever computes a distance and lock-step stays exact.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "port/base/port_translation.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"

namespace {

// Below this distance a colour reads as the other one; below the second it is hard to tell from it.
constexpr float   kReadsAs       = 0.04f;
constexpr float   kClose         = 0.08f;
constexpr float   kFarthest      = 9;  // past any OKLab distance of two colours
constexpr float   kUntaken       = 1.0e9f;
constexpr int32_t kGridColumns   = 13;
constexpr int32_t kFirstDistinct = 11;  // Distinct Colours tries these first: the classic colours and kin
constexpr int32_t kPickerZ       = 90;

SkirmishLive& live = skirmish_live();

void text(const std::string& words, int32_t font, float size, const PortColour& colour, float spacing = 0) {
    ui_words(words, font, size, colour, spacing, kUiWrapWords);
}

bool valid_slot(int32_t slot) {
    return slot >= 0 && slot < static_cast<int32_t>(live.state.slots.size());
}

PortSetupSlot& slot_at(int32_t slot) {
    return live.state.slots[static_cast<size_t>(slot)];
}

float slot_distance(const PortSetupSlot& a, int32_t number, uint32_t rgb) {
    return player_colour_distance(a.colour, a.custom_colour, number, rgb);
}

const char* slot_where(const PortSetupSlot& a, int32_t number, uint32_t rgb) {
    return colour_clash_place(number, rgb, a.colour, a.custom_colour);
}

uint32_t slot_rgb(const PortSetupSlot& s) {
    return s.colour == kSlotColourCustom ? s.custom_colour & 0xFFFFFFu : player_colour_swatch(s.colour);
}

// The other player nearest to a colour: the first of equal distances, none when nobody is nearer than 9.
struct Nearest {
    int32_t slot     = -1;
    float   distance = kFarthest;
};
Nearest nearest_other(int32_t number, uint32_t rgb, const std::vector<int32_t>& others) {
    Nearest best;
    for (int32_t k : others) {
        const float d = slot_distance(slot_at(k), number, rgb);
        if (d < best.distance) {
            best = {k, d};
        }
    }
    return best;
}

std::string number_text(int32_t slot) {
    return std::to_string(slot + 1);
}

void picker_closed() {
    front_open_dropdown().clear();
    live.picker_slot.clear();
}

bool picker_open_for(int32_t slot) {
    return !live.picker_slot.empty() && front_open_dropdown() == live.picker_slot &&
           live.picker_slot == dropdown_key("colour", slot);
}

void picker_opened(int32_t slot) {
    const PortSetupSlot& s = slot_at(slot);
    front_open_dropdown()  = dropdown_key("colour", slot);
    live.picker_slot       = front_open_dropdown();
    live.picker_tab        = s.colour == kSlotColourCustom ? 1 : 0;
    live.picker_start      = slot_rgb(s);
    live.picked_colour     = live.picker_start;
    colour_picker_reset();
}

void use_own_colour(int32_t slot) {
    PortSetupSlot& s = slot_at(slot);
    s.colour         = kSlotColourCustom;
    // 0 is no colour in the game's tables: black is kept as the nearest one that is not.
    s.custom_colour = (live.picked_colour & 0xFFFFFFu) != 0 ? live.picked_colour & 0xFFFFFFu : 0x010101u;
    live.error_line.clear();
    skirmish_log_slots("a colour");
}

void label(const char* words, float size, const PortColour& colour) {
    ui_text(words, kFontBold, ui_scale(size), 0, colour, -1, 0, kUiWrapNever);
}

// The picker's frame: title, tabs, the tab's content. Opened under the swatch, or above it when the room
// below is short and there is more above.
void picker_box(int32_t slot) {
    const PortThemePalette&     p      = theme_palette();
    const PortUiId              id     = ui_id("skpicker", static_cast<uint32_t>(slot));
    const PortLayoutElementData swatch = ui_element_box(ui_id("skswatch", static_cast<uint32_t>(slot)));
    const PortLayoutElementData last   = ui_element_box(id);
    const float                 gap    = ui_font_size(6);
    bool                        above  = false;
    if (swatch.found && last.found) {
        const float below = static_cast<float>(ui_screen_height()) - (swatch.box.y + swatch.box.h);
        const float over  = swatch.box.y;
        above             = below < last.box.h + gap && over > below;
    }
    // attach points: the box's left-top on the swatch's left-bottom, or its left-bottom on the swatch's top
    PortUiElement box    = ui_floating_decl("skpicker", static_cast<uint32_t>(slot), 0, above ? -gap : gap,
                                            kPickerZ, above ? 2 : 0, above ? 0 : 2);
    box.layout.direction = kUiTopToBottom;
    box.layout.width     = ui_fixed(ui_font_size(464) + ui_font_size(14));
    box.layout.padding   = ui_padding(ui_scale(14), ui_scale(14), ui_scale(14), ui_scale(14));
    box.layout.childGap  = ui_scale(10);
    // the drop-down lists' solid face: the rows under the picker do not show through it
    box.backgroundColour = ui_colour(p.listFace);
    box.border           = ui_border(p.panelEdge, 1, 1, 1, 1);
    ui_corner_radius(box, 6);
    // a press inside the box is the box's, so that it does not close the picker as an outside click
    ui_clicked(id);
    ui_open(box);
    ui_text(ui_frame_string(translate_format("Colour for player {0}", {number_text(slot)})), kFontBold,
            ui_scale(15), 0.03f, setup_title_colour(), -1, 0, kUiWrapNever);
    const char*   tabs[2] = {translate("The game\xe2\x80\x99s colours"), translate("Any colour")};
    const int32_t tab     = ui_segmented_choice("skcoltab", tabs, 2, live.picker_tab, 0, nullptr, 34);
    if (tab >= 0 && tab != live.picker_tab) {
        live.picker_tab = tab;
        colour_picker_reset();
    }
    const std::vector<int32_t> others = picker_other_players(slot);
    if (live.picker_tab == 0) {
        colour_grid_tab(slot, others);
    } else {
        custom_colour_tab(slot, others);
    }
    ui_close();
}

PortUiElement cell_decl(int32_t colour, const PortColour& edge, float edge_width) {
    PortUiElement cell    = ui_decl("skcell", static_cast<uint32_t>(colour));
    cell.layout.width     = ui_fixed(ui_font_size(32));
    cell.layout.height    = ui_fixed(ui_font_size(32));
    cell.layout.alignX    = kUiAlignCentre;
    cell.layout.alignY    = kUiAlignCentre;
    cell.backgroundColour = ui_colour(theme_palette_colour(player_colour_swatch(colour), 1));
    cell.border           = ui_border(edge, edge_width, edge_width, edge_width, edge_width);
    ui_corner_radius(cell, 4);
    return cell;
}

}  // namespace

int32_t slot_close_colour(int32_t slot) {
    if (!valid_slot(slot)) {
        return -1;
    }
    const PortSetupSlot& s = slot_at(slot);
    if (s.kind == kSetupSlotClosed || s.colour < 0 || !setup_per_player_options()) {
        return -1;
    }
    for (int32_t k = 0; k < static_cast<int32_t>(live.state.slots.size()); ++k) {
        const PortSetupSlot& other = slot_at(k);
        if (k == slot || other.kind == kSetupSlotClosed || other.colour < 0) {
            continue;
        }
        if (slot_distance(other, s.colour, s.custom_colour) < kClose) {
            return k;
        }
    }
    return -1;
}

std::string slot_colour_text(int32_t slot) {
    if (!valid_slot(slot)) {
        return player_colour_name(-1);
    }
    const PortSetupSlot& s = slot_at(slot);
    if (s.colour == kSlotColourCustom) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%06X", s.custom_colour & 0xFFFFFFu);
        return hex;
    }
    return player_colour_name(s.colour);
}

std::vector<int32_t> picker_other_players(int32_t slot) {
    std::vector<int32_t> others;
    for (int32_t k = 0; k < static_cast<int32_t>(live.state.slots.size()); ++k) {
        const PortSetupSlot& s = slot_at(k);
        if (k != slot && s.kind != kSetupSlotClosed && s.colour >= 0) {
            others.push_back(k);
        }
    }
    return others;
}

void skirmish_colour_swatch(int32_t slot) {
    if (!valid_slot(slot)) {
        return;
    }
    const PortThemePalette& p       = theme_palette();
    const PortSetupSlot&    s       = slot_at(slot);
    const PortUiId          id      = ui_id("skswatch", static_cast<uint32_t>(slot));
    const bool              open    = picker_open_for(slot);
    const bool              hovered = ui_pointer_over(id);
    const bool              clicked = ui_clicked(id);
    const int32_t           close   = slot_close_colour(slot);
    PortUiElement           swatch  = ui_decl("skswatch", static_cast<uint32_t>(slot));
    swatch.layout.width             = ui_fixed(ui_font_size(150));
    swatch.layout.height            = ui_fixed(ui_font_size(36));
    swatch.layout.padding           = ui_padding(ui_scale(8), ui_scale(8), 0, 0);
    swatch.layout.childGap          = ui_scale(8);
    swatch.layout.alignY            = kUiAlignCentre;
    swatch.backgroundColour         = ui_colour(open || hovered ? p.seatFillHovered : p.seatFill);
    const PortColour edge           = close >= 0        ? setup_warning_colour()
                                      : open || hovered ? p.fieldBorderFocused
                                                        : p.fieldBorder;
    swatch.border                   = ui_border(edge, 1, 1, 1, 1);
    ui_corner_radius(swatch, 4);
    ui_open(swatch);
    ui_colour_swatch(slot_shown_colour(slot), 20);
    const float room = ui_font_size(150) - 2 * ui_scale(8) - ui_font_size(20) - ui_scale(8);
    ui_text(ui_frame_string(ui_ellipsize(slot_colour_text(slot), kFontText, 15, room)), kFontText,
            ui_scale(15), 0, setup_body_colour(), -1, 0, kUiWrapNever);
    if (close >= 0) {
        // attach points 6 and 6: the badge's right-top corner 3 outside the swatch's
        PortUiElement badge    = ui_floating_decl("skswbadge", static_cast<uint32_t>(slot), ui_font_size(3),
                                                  ui_font_size(-3), 22, 6, 6);
        badge.layout.width     = ui_fixed(ui_font_size(16));
        badge.layout.height    = ui_fixed(ui_font_size(16));
        badge.layout.alignX    = kUiAlignCentre;
        badge.layout.alignY    = kUiAlignCentre;
        badge.backgroundColour = ui_colour(setup_warning_colour());
        ui_corner_radius(badge, 8);
        ui_open(badge);
        label("!", 12, theme_palette_colour(0x000000, 1));
        ui_close();
    }
    if (open) {
        picker_box(slot);
    }
    ui_close();
    if (close >= 0 && !open) {
        const PortSetupSlot& other = slot_at(close);
        ui_request_tooltip(
            id.id, translate("Close colours"),
            ui_frame_string(translate_format(
                "Hard to tell from player {0}\xe2\x80\x99s colour {1}. Pick another, or press Distinct "
                "Colours to separate every player\xe2\x80\x99s.",
                {number_text(close), slot_where(other, s.colour, s.custom_colour)})));
    }
    if (clicked) {
        if (open) {
            picker_closed();
        } else {
            picker_opened(slot);
        }
    }
}

void colour_grid_tab(int32_t slot, const std::vector<int32_t>& others) {
    if (!valid_slot(slot)) {
        return;
    }
    const PortThemePalette&                            p         = theme_palette();
    const std::array<int32_t, kNumberedPlayerColours>& order     = picker_colour_order();
    const int32_t                                      own       = slot_at(slot).colour;
    int32_t                                            picked    = -1;
    int32_t                                            swap      = -1;
    bool                                               owned_any = false;
    bool                                               rim_any   = false;
    std::string                                        line;
    PortUiElement                                      grid = ui_decl("skgrid", 0);
    grid.layout.direction                                   = kUiTopToBottom;
    grid.layout.childGap                                    = ui_scale(4);
    ui_open(grid);
    for (size_t first = 0; first < order.size(); first += kGridColumns) {
        PortUiElement row   = ui_decl(nullptr, 0);
        row.layout.childGap = ui_scale(4);
        ui_open(row);
        for (size_t at = first; at < order.size() && at < first + kGridColumns; ++at) {
            const int32_t c     = order[at];
            int32_t       owner = -1;
            for (int32_t k : others) {
                owner = slot_at(k).colour == c ? k : owner;
            }
            const Nearest  near    = nearest_other(c, 0, others);
            const PortUiId cell_id = ui_id("skcell", static_cast<uint32_t>(c));
            const bool     over    = ui_pointer_over(cell_id);
            const bool     rim     = owner < 0 && near.distance < kClose;
            owned_any              = owned_any || owner >= 0;
            rim_any                = rim_any || (rim && c != own);
            PortUiElement cell     = c == own || over ? cell_decl(c, setup_title_colour(), 2)
                                     : rim            ? cell_decl(c, setup_warning_colour(), 2)
                                                      : cell_decl(c, p.swatchEdge, 1);
            if (ui_clicked(cell_id)) {
                picked = c;
                swap   = owner >= 0 ? owner : near.distance < kReadsAs ? near.slot : -1;
            }
            ui_open(cell);
            if (owner >= 0) {
                label(ui_frame_string(number_text(owner)), 13, setup_title_colour());
            }
            ui_close();
            if (!over) {
                continue;
            }
            const std::string name = player_colour_name(c);
            if (owner >= 0) {
                line = translate_format("{0}: player {1}\xe2\x80\x99s colour. Picking it swaps the two.",
                                        {name, number_text(owner)});
            } else if (near.distance < kReadsAs) {
                line = translate_format(
                    "{0}: reads as player {1}\xe2\x80\x99s colour {2}. Picking it swaps the two.",
                    {name, number_text(near.slot), slot_where(slot_at(near.slot), c, 0)});
            } else if (near.distance < kClose) {
                line = translate_format("{0}: hard to tell from player {1}\xe2\x80\x99s colour {2}.",
                                        {name, number_text(near.slot), slot_where(slot_at(near.slot), c, 0)});
            } else {
                line = name;
            }
        }
        ui_close();
    }
    ui_close();
    if (line.empty()) {
        line = own == kSlotColourCustom
                   ? translate_format("Now its own colour, {0}", {slot_colour_text(slot)})
                   : translate_format("Now {0}", {slot_colour_text(slot)});
    }
    text(line, kFontText, 14, setup_body_colour());
    if (owned_any) {
        text(translate("A number: that player\xe2\x80\x99s colour. Picking it swaps the two."), kFontText, 14,
             setup_secondary_colour());
    }
    if (rim_any) {
        text(translate("Orange rim: hard to tell from a player\xe2\x80\x99s colour."), kFontText, 14,
             setup_warning_colour());
    }
    if (picked < 0) {
        return;
    }
    PortSetupSlot& s = slot_at(slot);
    if (swap >= 0) {
        slot_at(swap).colour        = s.colour;
        slot_at(swap).custom_colour = s.custom_colour;
    }
    s.colour        = picked;
    s.custom_colour = 0;
    live.error_line.clear();
    skirmish_log_slots("a colour");
}

void custom_colour_tab(int32_t slot, const std::vector<int32_t>& others) {
    if (!valid_slot(slot)) {
        return;
    }
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = ui_scale(14);
    ui_open(row);
    PortUiElement edit    = ui_decl(nullptr, 0);
    edit.layout.direction = kUiTopToBottom;
    edit.layout.childGap  = ui_scale(8);
    ui_open(edit);
    colour_picker_field(live.picked_colour, true);
    colour_picker_entries(live.picked_colour, true);
    ui_close();
    const PlayerColourInfo info = make_own_colour_info(live.picked_colour & 0xFFFFFFu);
    PortUiElement          look = ui_decl("skcollook", 0);
    look.layout.direction       = kUiTopToBottom;
    look.layout.width           = ui_fixed(ui_font_size(200));
    look.layout.childGap        = ui_scale(6);
    ui_open(look);
    label(translate("The units"), 13, setup_body_colour());
    PortUiElement shades   = ui_decl(nullptr, 0);
    shades.layout.childGap = ui_scale(2);
    ui_open(shades);
    for (uint32_t shade : info.unitShades) {
        ui_colour_swatch(shade, 22);
    }
    ui_close();
    label(translate("The minimap"), 13, setup_body_colour());
    ui_colour_swatch(info.minimap, 22);
    ui_close();
    ui_close();

    const uint32_t picked = live.picked_colour & 0xFFFFFFu;
    const Nearest  near   = nearest_other(kSlotColourCustom, picked, others);
    std::string    note;
    PortColour     tone = setup_warning_colour();
    if (near.slot >= 0 && near.distance < kReadsAs) {
        note = translate_format(
            "Reads as player {0}\xe2\x80\x99s colour {1}. Choose another, or give player "
            "{0} a new colour first.",
            {number_text(near.slot), slot_where(slot_at(near.slot), kSlotColourCustom, picked)});
    } else if (near.slot >= 0 && near.distance < kClose) {
        note = translate_format(
            "Close to player {0}\xe2\x80\x99s colour {1}. Allowed, and marked on both.",
            {number_text(near.slot), slot_where(slot_at(near.slot), kSlotColourCustom, picked)});
    } else {
        note = translate(others.empty() ? "Nobody else to compare with."
                                        : "Clear of every other player, on the minimap and in the units.");
        tone = setup_secondary_colour();
    }
    ui_text(ui_frame_string(note), kFontText, ui_scale(13), 0, tone, -1, 1.35f, kUiWrapWords);
    live.picker_use_ready = !(near.slot >= 0 && near.distance < kReadsAs);
    PortUiElement use     = ui_decl("skcoluse", 0);
    use.layout.width      = ui_fixed(ui_font_size(200));
    use.layout.height     = ui_fixed(ui_font_size(36));
    if (ui_small_button(use, translate("Use This Colour"), 'U', live.picker_use_ready) &&
        live.picker_use_ready) {
        use_own_colour(slot);
    }
}

bool skirmish_picker_keys() {
    if (live.picker_slot.empty() || front_open_dropdown() != live.picker_slot) {
        return false;
    }
    int32_t slot = -1;
    for (int32_t k = 0; k < static_cast<int32_t>(live.state.slots.size()); ++k) {
        slot = live.picker_slot == dropdown_key("colour", k) ? k : slot;
    }
    if (slot < 0 || live.picker_tab != 1) {
        return false;
    }
    if (colour_picker_typing()) {
        return true;
    }
    if (ui_key_pressed('U') && live.picker_use_ready) {
        use_own_colour(slot);
        return true;
    }
    return false;
}

bool distinct_colours_enabled() {
    int32_t open = 0;
    for (const PortSetupSlot& s : live.state.slots) {
        open += s.kind != kSetupSlotClosed ? 1 : 0;
    }
    return open > 1 && setup_per_player_options();
}

void distinct_colours_button() {
    int32_t count = 0;
    for (int32_t k = 0; k < static_cast<int32_t>(live.state.slots.size()); ++k) {
        count += slot_close_colour(k) >= 0 ? 1 : 0;
    }
    const std::string words  = count > 0 ? translate_format("Distinct Colours ({0})", {std::to_string(count)})
                                         : std::string(translate("Distinct Colours"));
    PortUiElement     button = ui_decl("skdistinct", 0);
    button.layout.height     = ui_fixed(ui_font_size(36));
    const bool enabled       = distinct_colours_enabled();
    const bool pressed       = ui_small_button(button, ui_frame_string(words), 'T', enabled);
    ui_request_tooltip(
        button.id.id, translate("Distinct colours"),
        count > 0
            ? translate("Some players\xe2\x80\x99 colours are close to another\xe2\x80\x99s. Gives each "
                        "player the colour farthest from those already taken; you keep yours. "
                        "Hotkey: T")
            : translate("No two colours are close. Gives each player the colour farthest from those "
                        "already taken; you keep yours. Hotkey: T"));
    if (pressed && enabled) {
        distinct_colours();
    }
}

void distinct_colours() {
    std::vector<PortSetupSlot>& slots = live.state.slots;
    std::vector<size_t>         taken;
    if (!slots.empty() && slots[0].colour >= 0) {
        taken.push_back(0);
    }
    for (size_t i = 1; i < slots.size(); ++i) {
        if (slots[i].kind == kSetupSlotClosed) {
            continue;
        }
        auto score = [&](int32_t k) {
            float least = kUntaken;
            for (size_t t : taken) {
                if (slots[t].colour == k) {
                    return -1.0f;
                }
                least =
                    std::min(least, player_colour_distance(k, 0, slots[t].colour, slots[t].custom_colour));
            }
            return least;
        };
        float   best       = -1;
        int32_t best_index = -1;
        for (int32_t k = 0; k < kFirstDistinct; ++k) {
            const float v = score(k);
            if (v > best) {
                best       = v;
                best_index = k;
            }
        }
        const bool all = best < kClose;
        for (int32_t k = 0; all && k < kNumberedPlayerColours; ++k) {
            const float v = score(k);
            if (v > best) {
                best       = v;
                best_index = k;
            }
        }
        slots[i].colour = best_index;
        taken.push_back(i);
    }
    skirmish_log_slots("Distinct Colours");
}
