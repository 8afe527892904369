// The set-up page of the skirmish screen: the header with the map's title, its facts and the error line, the
// header's buttons, the slot list with the observer row that ends it, the options area beside the map's
// column, Start and Back, and the rules strip when the game needs the program's own rules. It keeps the
// set-up's map preview loaded.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/classic_files.h"
#include "engine/base/gamedata.h"
#include "engine/base/program_state.h"
#include "engine/map/maphdr.h"
#include "engine/net/game_settings.h"
#include "port/base/port_translation.h"
#include "port/data/port_moddata.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/setup/port_setup_events.h"

namespace {

constexpr size_t kPathRoom = 260;

SkirmishLive& live = skirmish_live();

void text(const std::string& words, int32_t font, float size, const PortColour& colour, float spacing = 0) {
    ui_words(words, font, size, colour, spacing, kUiWrapWords);
}

// Reads expansion_mode on each call. It names the base game, both alone and as the game that an
// active mod runs on.
std::string game_word() {
    return expansion_mode != 0 ? "Ashen Rim" : "Dunmarrow";
}

void header(const PortSetupGeometry& g) {
    const PortSkirmishSetup& s = live.state;
    PortUiElement            head;
    // The box stops short of the right edge to leave room for the header's buttons, and further
    // short in a context, where listeners may add more. At g.W = 1804 it is 1264 units wide for a
    // plain skirmish and 724 in a context.
    ui_place_box(head, "skhead", 40, 22, g.W - 40 - (live.context != nullptr ? 1040 : 500), 0);
    head.layout.direction = kUiTopToBottom;
    head.layout.childGap  = ui_scale(2);
    ui_open(head);
    text(s.map.title, kFontBold, 27, setup_title_colour());
    const std::string        game  = active_mod_id().empty()
                                         ? game_word()
                                         : translate_format("{0} on {1}", {active_mod_name(), game_word()});
    // The order here is the order on the line. The number of starts is the number of slots in the
    // set-up, not the number of players taking part.
    std::vector<std::string> parts = {
        live.context != nullptr ? std::string(translate(live.context->title))
                                : std::string(translate("Skirmish")),
        game,
        translate_format("{0} starts", {std::to_string(s.slots.size())}),
        std::to_string(s.map.width) + " \xc3\x97 " + std::to_string(s.map.height),
        setup_tileset_name(s.map.tileset),
        map_kind_text(setup_file_name(s.map.path)),
    };
    std::string facts;
    for (const std::string& part : parts) {
        // The dot is put in front of a part, and only once something is already on the line, so
        // the line does not begin with one.
        facts += (facts.empty() ? "" : " \xc2\xb7 ") + part;
    }
    text(facts, kFontText, 17, setup_body_colour());
    if (!live.error_line.empty()) {
        text(live.error_line, kFontText, 15, setup_accent_colour());
    }
    ui_close();
}

bool header_buttons() {
    // attach point 6: the right-top corner
    PortUiElement row   = ui_floating_decl("skheadbtns", 0, ui_font_size(-34), ui_font_size(32), 21, 6, 6);
    row.layout.childGap = ui_scale(8);
    ui_open(row);
    if (live.context != nullptr && live.context->room_lobby) {
        // Raised while the row is still open, so that whatever a listener declares becomes part of
        // this row, ahead of the game and map buttons.
        setup_header_opened.raise({live.context});
    }
    PortUiElement game      = ui_decl("skgame", 0);
    game.layout.width       = ui_fixed(ui_font_size(240));
    game.layout.height      = ui_fixed(ui_font_size(40));
    const std::string label = active_mod_id().empty() ? translate_format("Game: {0}", {game_word()})
                                                      : translate_format("Mod: {0}", {active_mod_name()});
    // Drawn disabled and with its result unread: it tells which game or mod is in use and changes
    // nothing. The tooltip still works, as it is requested for the element's id.
    ui_small_button(game, label.c_str(), 'E', false);
    ui_request_tooltip(
        game.id.id, translate("The game"),
        active_mod_id().empty()
            ? translate(
                  "Dunmarrow, Ashen Rim or a mod built on one, chosen for each game: it sets the races, "
                  "the maps and the rules. For now it is the one Vantrell started in; choosing it here is "
                  "not available yet.")
            : ui_frame_string(translate_format(
                  "{0}, a mod on {1}: its units, weapons and rules are in every game started here. The Mods "
                  "screen chooses another mod, or the original game.",
                  {active_mod_name(), game_word()})));
    PortUiElement change = ui_decl("skchange", 0);
    change.layout.width  = ui_fixed(ui_font_size(200));
    change.layout.height = ui_fixed(ui_font_size(40));
    const bool changed   = ui_small_button(change, translate("Change Map"), 'A', !setup_is_guest());
    if (setup_is_guest()) {
        ui_request_tooltip(change.id.id, translate("The map"), translate("The host chooses the map."));
    }
    ui_close();
    // Only reports the wish; skirmish_setup_page opens the browser after the whole page is
    // declared. The guest test is repeated so that the answer does not rest on what a disabled
    // button returns.
    return changed && !setup_is_guest();
}

// The options area: the MUTATORS panel over the whole area while its tab is open; else the GAME OPTIONS
// panel, and under it a room's own panel when the context brings one.
void options_area(const PortSetupGeometry& g) {
    if (live.options_tab == kOptionsTabMutators) {
        // The panel covers both columns: 438 for the options, a gap of 10 and the map column g.C
        // make the width of g.C + 448. Its height ends it 10 units above the Start button.
        if (mutators_panel(g.X0, 139, g.C + 448, g.Yb - 149, setup_mutators_input())) {
            log_mutators();
        }
        return;
    }
    const bool  room_panel = live.context != nullptr && live.context->room_lobby;
    // Without a room the panels reach down to 10 units above g.Yb. A room fixes them at 462 so
    // that its own panel fits below. With g.Yb = 785 the heights are 636 and 462.
    const float e          = room_panel ? 462 : g.Yb - 149;
    // Both tests are needed: should the tab still be 2 with no mode chosen, the ordinary options
    // panel is drawn instead of an empty mode box.
    if (live.options_tab == 2 && mode_chosen(live.mode)) {
        // The mode's own tab: its box where the options stand, its map panel in place of the map's column.
        const PortModePanelInput input = skirmish_mode_panel_input();
        if (mode_box(g.X0, 139, 438, e, input)) {
            log_mode();
        }
        mode_map_panel(g.X1, 139, g.C, e, input);
    } else {
        // In a room the summary card is left out, since the panel there has the fixed, lower
        // height.
        skirmish_options_panel(g.X0, 139, e, !room_panel);
        map_info_panel(g.X1, 139, g.C, e);
    }
    if (room_panel) {
        // The room's panel starts 6 units under the options and ends where they would have ended
        // without a room. For g.Yb = 785 its top is 139 + 462 + 6 = 607 and its height 775 - 607 =
        // 168.
        setup_room_panel_placed.raise(
            {live.context, g.X0, 139 + e + 6, g.C + 448, g.Yb - 10 - (139 + e + 6)});
    }
}

void rules_strip(float left, float top) {
    // The strip speaks of forced rules only. A player who chose Vantrell with nothing requiring it
    // gets an empty reason, and no strip.
    const std::string reason = vantrell_rules_reason();
    if (reason.empty()) {
        return;
    }
    PortUiElement strip;
    ui_place_box(strip, "skrulestrip", left, top, 0, 52);
    strip.layout.width     = PortUiSizing{};
    strip.layout.padding   = ui_padding(ui_scale(22), ui_scale(22), 0, 0);
    strip.layout.alignX    = kUiAlignCentre;
    strip.layout.alignY    = kUiAlignCentre;
    strip.backgroundColour = ui_colour(theme_palette_colour(0x041224, 0.62f));
    strip.border           = ui_border(theme_palette_colour(0xDAA308, 0.7f), 2, 2, 2, 2);
    ui_corner_radius(strip, 4);
    ui_open(strip);
    // Heading and reason cannot disagree, because vantrell_rules_reason tests for an active mod
    // before anything else.
    const bool mod = !active_mod_id().empty();
    text(translate(mod ? "MOD RULES" : "VANTRELL RULES"), kFontWide, 15, setup_accent_colour(), 0.04f);
    ui_close();
    ui_request_tooltip(
        strip.id.id, translate(mod ? "Mod rules" : "Vantrell rules"),
        ui_frame_string(translate_format(
            "Required by {0}. Its replay and save are Vantrell\xe2\x80\x99s and say so.", {reason})));
}

}  // namespace

// Works from the right edge inwards: the map column g.C takes 300 to 425 units, the options 438,
// and the slot list gets what is left. A screen of 1920 by 1080 units gives W = 1804, C = 300 (89
// before the clamp), X1 = 1470, X0 = 1022 and Yb = 785.
PortSetupGeometry skirmish_page_geometry(float width_units, float height_units) {
    PortSetupGeometry g;
    g.W  = width_units - 116;
    g.H  = height_units;
    g.C  = std::clamp(g.W - 1715, 300.0f, 425.0f);
    g.X1 = g.W - 34 - g.C;
    g.X0 = g.X1 - 10 - 438;
    g.Yb = g.H - 295;
    return g;
}

void load_setup_preview(const std::string& path) {
    // The page calls this on every frame, so an unchanged path has to return before any file is
    // read.
    if (path == live.preview_path) {
        return;
    }
    live.preview             = PortMapPreview{};
    // The path is recorded before the map is read. A map that cannot be resolved or read thus
    // leaves an empty preview under its own path, and the attempt is not repeated on each frame.
    live.preview_path        = path;
    char resolved[kPathRoom] = {};
    if (path.empty() || !resolve_map_path(path.c_str(), resolved, sizeof resolved)) {
        return;
    }
    uint32_t size  = 0;
    uint8_t* bytes = read_scenario_chk(resolved, &size);
    if (bytes == nullptr) {
        return;
    }
    map_preview_from_chk(live.preview, path, bytes, size);
    // The block is this function's to release once it has been read, and the preview has to be
    // built before that happens. The early returns above have no block to free.
    free_block(bytes, "port_front_skirmish", 525);
}

void skirmish_observer_row(bool watching) {
    const bool    compact      = skirmish_compact_rows();
    const bool    map_settings = is_use_map_settings();
    PortUiElement row;
    ui_seat_row_decl(row, "skobs", 0, compact, watching);
    ui_open(row);
    ui_number_badge("skobsnum", 0, compact);
    ui_request_tooltip(
        ui_id("skobsnum", 0).id, translate("Observer 1"),
        translate("An observer has no seat: they watch every seat play, the whole map shown."));
    PortUiElement grow   = ui_decl(nullptr, 0);
    grow.layout.width    = ui_grow();
    grow.layout.childGap = ui_scale(10);
    grow.layout.alignY   = kUiAlignCentre;
    ui_open(grow);
    if (watching && !compact) {
        PortUiElement badge = ui_decl("skobsava", 0);
        badge.layout.width  = ui_fixed(ui_font_size(50));
        badge.layout.height = ui_fixed(ui_font_size(50));
        badge.layout.alignX = kUiAlignCentre;
        badge.layout.alignY = kUiAlignCentre;
        ui_open(badge);
        const std::string name = local_player_name;
        // With no player name the badge shows a question mark, so the substr never works on an
        // empty string.
        text(name.empty() ? std::string("?") : ui_upper(name.substr(0, 1)), kFontWide, 20,
             setup_title_colour());
        ui_close();
    }
    const std::vector<std::string> words  = {translate("You"), translate("Empty")};
    // "You" stands at index 0 and "Empty" at 1, the opposite way round from the flag, which is why
    // the pick is compared with watching as picked == 0 further down.
    const int32_t                  picked = ui_dropdown("skobskind", 0, 150, words, watching ? 0 : 1,
                                       map_settings ? kDropdownLocked : kDropdownNormal, nullptr, nullptr, 0);
    const uint32_t                 id     = ui_id("skobskind", 0).id;
    if (map_settings) {
        ui_request_tooltip(
            id, translate("Use Map Settings"),
            translate("The map seats the players and runs the game, and expects you in your seat. "
                      "Watching a game of computers is for melee games."));
    } else {
        ui_request_tooltip(
            id, translate("Observer"),
            translate("Watch instead of playing: your seat becomes a computer, and you watch every "
                      "seat play with the whole map shown, the replay\xe2\x80\x99s controls and "
                      "speeds up to 16 times Fastest."));
    }
    if (watching && !compact) {
        text(translate("The whole map shown, the replay\xe2\x80\x99s controls, up to 16 times Fastest"),
             kFontText, 14, setup_secondary_colour());
    } else if (!watching) {
        text(translate("EMPTY"), kFontWide, 16, setup_dim_colour(), 0.06f);
        if (!compact) {
            text(translate(map_settings ? "watching is for melee games"
                                        : "choose You to watch a game of computers"),
                 kFontText, 13, setup_secondary_colour());
        }
    }
    ui_close();
    ui_close();
    // Acts only on a real change, so picking the entry already shown does not wipe the seat.
    // Choosing "You" here makes slot 0 a computer; choosing "Empty" gives the seat back to the
    // player. Under Use Map Settings a pick is ignored as well as locked.
    if (!map_settings && picked >= 0 && (picked == 0) != watching && !live.state.slots.empty()) {
        PortSetupSlot& you = live.state.slots[0];
        you.kind           = picked == 0 ? kSetupSlotComputer : kSetupSlotYou;
        // Name, id and ready mark belong to whoever held the seat before, and is_you has to follow
        // the new kind, or the slot would describe two occupants at once.
        you.name.clear();
        you.id.clear();
        you.ready  = false;
        you.is_you = you.kind == kSetupSlotYou;
        skirmish_log_slots("the observer slot");
    }
}

// Presses of Start, Back and Change Map are kept in flags while the page is declared and acted on
// only after it is closed, so leaving the page or opening the browser never cuts the layout short.
void skirmish_setup_page() {
    PortSkirmishSetup& s = live.state;
    // 1.
    if (s.map.path.empty()) {
        // Everything below needs a map. With none chosen the screen returns to page 0 and nothing
        // of this page is drawn.
        s.page = 0;
        return;
    }
    // 2.
    if (!map_browser_modal_open()) {
        // The preview is left alone while the browser lies over the page; the first frame after it
        // closes loads the map if the path has changed.
        load_setup_preview(s.map.path);
    }
    // 3.
    // A team match begins once for a map while Team Match stays chosen: the everyone layout chosen after it
    // keeps the one team instead of being split again on the next frame.
    if (!teams_in_use()) {
        // Forgetting the map here lets Team Match split the players afresh when it is chosen again
        // later, even on the same map.
        live.team_match_map.clear();
    }
    if (teams_in_use() && s.team_names.size() < 2 && !map_browser_modal_open() &&
        live.team_match_map != s.map.path) {
        // Stored before the split, so it is tried once for a map even if fewer than two teams come
        // out of it.
        live.team_match_map = s.map.path;
        start_team_match();
        skirmish_log_slots("Team Match");
    }
    // A scale of zero or less counts as 1, which keeps the divisions below valid. The geometry is
    // in units, not pixels: 3840 pixels at scale 2 are 1920 units.
    const float             scale = ui_scale_factor() > 0 ? ui_scale_factor() : 1;
    const PortSetupGeometry g     = skirmish_page_geometry(static_cast<float>(ui_screen_width()) / scale,
                                                           static_cast<float>(ui_screen_height()) / scale);
    PortUiElement           page  = ui_decl("sksetup", 0);
    page.layout.width             = ui_grow();
    page.layout.height            = ui_grow();
    ui_open(page);
    // 4. - 5.
    header(g);
    const bool change = header_buttons();
    // 6. - 7.
    skirmish_slot_list(13, 93, g.X0 - 23, g.Yb - 103);
    options_area(g);
    // 8.
    const bool               with_mode   = mode_chosen(live.mode);
    const std::string        mode_title  = with_mode ? chosen_mode_title(live.mode) : std::string();
    const PortGameTypeEntry* chosen_type = skirmish_chosen_type();
    const int32_t            tab         = options_tabs(
                           g.X0, 93, g.C + 448, live.options_tab, s.mutators, nullptr, nullptr, mode_title.c_str(),
        with_mode && chosen_type != nullptr ? chosen_type->mode_tag.c_str() : nullptr,
        with_mode ? mode_changed_count(live.mode, mode_player_count(live.mode, setup_playing_count(),
                                                                                       first_enemy_computer() >= 0))
                                     : 0);
    // A negative result means no tab was pressed. The options area has been drawn by now, so a new
    // tab shows on the next frame.
    if (tab >= 0) {
        live.options_tab = tab;
    }
    // 9. - 10.
    PortUiElement start;
    // The row is laid out from this width. In a context Back begins at 40 + 320 + 6 = 366 and the
    // rules strip at 640; without one they begin at 296 and 570.
    const float   start_width = live.context != nullptr ? 320 : 250;
    ui_place_box(start, "skstart", 40, g.Yb, start_width, 52);
    // A label set in live.start_label takes precedence over the context's own and is shown as it
    // stands, while the other two go through translate.
    const char*   label   = live.context == nullptr     ? translate("Start Game")
                            : !live.start_label.empty() ? live.start_label.c_str()
                                                        : translate(live.context->start_label);
    const bool    started = ui_button(start, label, 'G', true, true);
    PortUiElement back;
    ui_place_box(back, "skback2", 40 + start_width + 6, g.Yb, 250, 52);
    const bool backed = ui_button(back, translate(setup_is_guest() ? "Leave" : "Back"), 'B', false, true);
    // 11.
    rules_strip(40 + start_width + 6 + 250 + 24, g.Yb);
    ui_close();
    map_big_preview();
    // 12.
    if (started) {
        // In a room lobby the press is only announced, and the listener decides what follows. A
        // context without a lobby starts the game here, like a plain skirmish.
        if (live.context != nullptr && live.context->room_lobby) {
            setup_start_chosen.raise({live.context});
        } else {
            skirmish_start();
        }
    } else if (backed) {
        // The record of an open drop-down outlives the page, so it is cleared before leaving; the
        // browser branch does the same.
        front_open_dropdown().clear();
        if (setup_is_guest()) {
            // A guest's Back only announces the wish to leave and changes neither page nor error
            // line here. This relies on a guest always having a context, as the pointer is read
            // directly.
            if (live.context->room_lobby) {
                setup_leave_chosen.raise({live.context});
            }
        } else {
            s.page = 0;
            live.error_line.clear();
            map_browser_show_chosen();
        }
    } else if (change) {
        // Unlike Back, this keeps the set-up page and opens the browser over it, so slots and
        // options stay as they are while another map is looked for.
        map_browser_set_modal_open(true);
        front_open_dropdown().clear();
        live.error_line.clear();
        map_browser_show_chosen();
    }
}
