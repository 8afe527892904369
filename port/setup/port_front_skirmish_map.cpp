// The chosen map on the set-up page: the preview box every set-up view draws the map through, with each
// player's number on that player's start when the starts go by slot; the information panel beside the game
// options; and the big preview, a modal opened from the panel's Enlarge.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/game_settings.h"
#include "port/base/port_translation.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"

namespace {

// Draws the chosen map from the shared live state, small in the information panel and large in a
// modal. Both views go through setup_preview_box, which picks the preview and the start numbers
// and passes them to map_preview_box. The panel's caption repeats the tests behind those numbers,
// so words and picture agree. Enlarge sets live.big_preview, and map_big_preview draws while it is
// set and clears it on closing.
constexpr const char* kTilesets[8]  = {"Badlands",     "Space Platform", "Installation", "Ash World",
                                       "Jungle World", "Desert World",   "Ice World",    "Twilight World"};
constexpr int16_t     kPanelMarkers = 30;
// Has to stay above kModalLayer, or the modal would cover its own markers. The panel's markers at
// 30 lie below the modal and are covered by it.
constexpr int16_t     kModalMarkers = 75;
constexpr int16_t     kModalLayer   = 70;  // under its own markers

SkirmishLive& live = skirmish_live();

void text(const std::string& words, int32_t font, float size, const PortColour& colour, float spacing = 0) {
    ui_words(words, font, size, colour, spacing, kUiWrapWords);
}

// Holds the same conditions as the starts test in skirmish_build_launch, apart from the usable
// map, which callers here test themselves. If the two drift apart, the page promises starts the
// game does not give.
bool starts_by_slot() {
    return live.state.starts == 1 && setup_per_player_options() && live.sub_types.empty() &&
           !is_use_map_settings();
}

// The screen's height in design units: 2160 pixels at scale 2 are 1080. A scale of zero or less
// counts as 1, which avoids dividing by zero.
float height_units() {
    const float scale = ui_scale_factor() > 0 ? ui_scale_factor() : 1;
    return static_cast<float>(ui_screen_height()) / scale;
}

// Every kind not named here reads as "Computer", so closed slots must be skipped before the call,
// as map_big_preview does. Players' names are shown as they are, without translation.
std::string seat_label(const PortSetupSlot& slot) {
    if (slot.kind == kSetupSlotYou) {
        return local_player_name;
    }
    if (slot.kind == kSetupSlotPerson) {
        return slot.name;
    }
    return translate(slot.kind == kSetupSlotOpen ? "Open" : "Computer");
}

}  // namespace

// The mask keeps any index inside the table of eight, so 9 gives entry 1, "Space Platform".
const char* setup_tileset_name(int32_t tileset) {
    return translate(kTilesets[tileset & 7]);
}

// The result has one mark for each slot, in slot order, and a closed slot keeps its default mark
// so that later ones do not shift. An empty result means that the starts do not go by slot or the
// map is not usable.
std::vector<PortPreviewMark> start_numbers_by_slot() {
    if (!skirmish_map_usable() || !starts_by_slot()) {
        return {};
    }
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    std::vector<PortPreviewMark>      marks(slots.size());
    const bool                        teams = team_match_has_teams();
    for (size_t i = 0; i < slots.size(); ++i) {
        const PortSetupSlot& slot = slots[i];
        if (slot.kind == kSetupSlotClosed) {
            continue;
        }
        // Counts from 1, like the seat row under the big preview, so a number on the map can be
        // matched to a name there.
        marks[i].number = static_cast<int32_t>(i) + 1;
        if (teams) {
            marks[i].coloured = 1;
            // The shade is used only when colours go by team and the slot has one; otherwise the
            // team's standard colour marks the start.
            marks[i].colour   = live.state.colours == 1 && slot.team_shade != 0
                                    ? static_cast<uint32_t>(slot.team_shade) & 0xFFFFFFu
                                    : team_colour(slot.team);
        }
    }
    return marks;
}

void setup_preview_box(const char* name, const PortSetupMap* map, float width, float height, int16_t layer,
                       bool large_markers) {
    if (map == nullptr || map->path.empty()) {
        map_preview_box(name, nullptr, 0, nullptr, 0, 0, width, height, layer, large_markers, false, nullptr,
                        nullptr);
        return;
    }
    // A preview read for another map is withheld, so the old picture never appears under the new
    // title. The title and size still come from the map passed in.
    const PortMapPreview*              preview = live.preview_path == map->path ? &live.preview : nullptr;
    const std::vector<PortPreviewMark> marks   = start_numbers_by_slot();
    map_preview_box(name, preview, map->tileset, map->title.c_str(), map->width, map->height, width, height,
                    layer, large_markers, false, marks.empty() ? nullptr : &marks, nullptr);
}

void map_info_panel(float x, float y, float width, float height) {
    const PortSetupMap& map = live.state.map;
    PortUiElement       panel;
    ui_place_box(panel, "skinfo", x, y, width, height);
    ui_panel_look(panel, 2);
    panel.layout.direction = kUiTopToBottom;
    panel.layout.padding   = ui_padding(ui_scale(11), ui_scale(11), ui_scale(10), ui_scale(10));
    panel.layout.childGap  = ui_scale(3);
    ui_open(panel);
    const float box_width = width - 26;
    // The box is square when the panel is tall enough. A panel 400 wide and 500 high gives 374 by
    // 330; at 400 high the floor of 260 applies instead of 230. A box narrower than that floor
    // stays square.
    setup_preview_box("skpreview", &map, box_width, std::min(box_width, std::max(260.0f, height - 170)),
                      kPanelMarkers, false);
    PortUiElement space = ui_decl(nullptr, 0);
    space.layout.height = ui_fixed(ui_font_size(1));  // with the gaps either side, 7
    ui_open(space);
    ui_close();
    text(map.title, kFontBold, 24, setup_title_colour());
    text(translate_format("{0} starts \xc2\xb7 {1} \xc3\x97 {2} tiles \xc2\xb7 {3}",
                          {std::to_string(map.players), std::to_string(map.width), std::to_string(map.height),
                           setup_tileset_name(map.tileset)}),
         kFontText, 16, setup_body_colour());
    // Use Map Settings is asked first because neither other caption fits it. The middle case needs
    // both tests of start_numbers_by_slot, so the line never speaks of slot numbers that are not
    // drawn.
    const char* starts =
        is_use_map_settings() ? "The map places the players."
        : starts_by_slot() && skirmish_map_usable()
            ? "Starts by slot: each number is that player\xe2\x80\x99s start."
            : "Random starts: the numbers are the map\xe2\x80\x99s, not the players\xe2\x80\x99.";
    text(translate(starts), kFontText, 14, setup_secondary_colour());
    // attach points 8 and 8: the button's right-bottom corner 11 in and 10 up from the panel's
    PortUiElement enlarge = ui_floating_decl("skenlarge", 0, ui_font_size(-11), ui_font_size(-10), 22, 8, 8);
    if (ui_small_button(enlarge, translate("Enlarge"), 0, true)) {
        live.big_preview = true;
        // Closes whichever drop-down was open, so none stays open while the modal is up.
        front_open_dropdown().clear();
    }
    ui_close();
}

void map_big_preview() {
    if (!live.big_preview) {
        return;
    }
    const PortSkirmishSetup& s      = live.state;
    // Leaves 160 units of the screen free up to the cap of 1040, then centres the box: 1080 units
    // give a height of 920 with 80 above it.
    const float              height = std::min(1040.0f, height_units() - 160);
    const bool               scrim =
        ui_modal_box("skbig", 1100, height, std::max(0.0f, (height_units() - height) / 2), kModalLayer);
    ui_text(ui_frame_string(s.map.title + " \xc2\xb7 " +
                            translate_format("{0} starts", {std::to_string(s.map.players)})),
            kFontWide, ui_scale(15), 0.03f, setup_title_colour(), -1, 0, kUiWrapNever);
    // Takes 244 units off the modal's height for the rest of its content, so a modal of 920 shows
    // a picture 676 high.
    setup_preview_box("skbigpic", &s.map, 1032, height - 244, kModalMarkers, true);
    PortUiElement row   = ui_decl("skbigseats", 0);
    row.layout.childGap = ui_scale(14);
    ui_open(row);
    for (size_t i = 0; i < s.slots.size(); ++i) {
        const PortSetupSlot& slot = s.slots[i];
        if (slot.kind == kSetupSlotClosed) {
            continue;
        }
        PortUiElement item   = ui_decl("skbigseat", static_cast<uint32_t>(i));
        item.layout.childGap = ui_scale(5);
        item.layout.alignY   = kUiAlignCentre;
        ui_open(item);
        text(std::to_string(i + 1), kFontBold, 14, setup_title_colour());
        // A slot with a negative colour has no swatch to show, and its number and name simply
        // stand closer together.
        if (slot.colour >= 0) {
            ui_colour_swatch(slot.colour == kSlotColourCustom ? slot.custom_colour & 0xFFFFFFu
                                                              : player_colour_swatch(slot.colour),
                             12);
        }
        text(seat_label(slot), kFontText, 14, setup_body_colour());
        ui_close();
    }
    ui_close();
    PortUiElement close = ui_decl("skbigclose", 0);
    close.layout.width  = ui_fixed(ui_font_size(250));
    close.layout.height = ui_fixed(ui_font_size(52));
    const bool closed   = ui_button(close, translate("Close"), 'C', false, true);
    ui_close();
    // Acted on only after the modal's elements are all closed, so the frame in which it is
    // dismissed is still laid out whole.
    if (closed || scrim) {
        live.big_preview = false;
    }
}
