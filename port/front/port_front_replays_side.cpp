// The replays screen's side panel: the selected replay's map picture, name, summary, verdict box, players,
// details and the buttons of the file actions.
#include <algorithm>
#include <cmath>

#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_replays.h"
#include "port/front/port_front_replays_actions.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/replay/port_replay_extension.h"

namespace {

// Marks the foot's status line and the value of a detail row whose warning flag is set.
constexpr PortColour kWarning        = {1.0f, 0.478f, 0.416f, 1.0f};
constexpr PortColour kPlaysFace      = {0.039f, 0.314f, 0.196f, 0.30f};
constexpr PortColour kPlaysEdge      = {0.455f, 0.890f, 0.643f, 1.0f};
constexpr PortColour kRefusedFace    = {0.471f, 0.071f, 0.039f, 0.32f};
constexpr PortColour kRefusedEdge    = {1.0f, 0.478f, 0.416f, 1.0f};
// Runs parallel to kRaces in replay_player_row: both are indexed by player.race after the same
// range check, so a race added to one needs an entry in the other and a wider check.
constexpr PortColour kRaceColours[3] = {
    {0.843f, 0.608f, 1.0f, 1.0f}, {0.561f, 0.784f, 1.0f, 1.0f}, {1.0f, 0.847f, 0.431f, 1.0f}};
// Indexed by player.colour, which replay_player_row first checks against 0 to 7; any other colour
// number gets kSwatchNone.
constexpr uint32_t kSwatches[8]     = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C,
                                       0xF88C14, 0x703014, 0xCCE0D0, 0xFCFC38};
constexpr uint32_t kSwatchNone      = 0xB4B4B4;
constexpr float    kPictureHeight   = 260;
constexpr float    kPictureMostWide = 480;
// Past this many players the list shows the first six and a line for the rest.
constexpr size_t kPlayersShownWhole = 8;
// Being lower than kPlayersShownWhole, it keeps the closing line from standing for just one
// player: eight players are all listed, while nine give six rows and a line for three.
constexpr size_t kPlayersShownFirst = 6;

float units(float v) {
    return ui_px(ui_scale(v));
}

float fs(float v) {
    return ui_font_size(v);
}

// Callers pass temporaries, such as the result of replay_more_players_text, which are gone when
// this returns. The string therefore goes through ui_frame_string instead of reaching ui_text
// directly.
void text(const std::string& t, int32_t font, float size, const PortColour& colour, float line_height = 0) {
    ui_text(ui_frame_string(t), font, size, 0, colour, -1, line_height, kUiWrapWords);
}

// Speeds above 6 are clamped to the last name, so a value of 9 from a replay reads "Fastest" and
// does not index past the table. The name comes back in English; replay_details translates it.
const char* speed_name(uint32_t speed) {
    static const char* const kNames[] = {"Slowest", "Slower", "Slow", "Normal", "Fast", "Faster", "Fastest"};
    return kNames[std::min<uint32_t>(speed, 6)];
}

// Only kReplayPlays gets the green colours. Every other kind takes the red ones, so a new kind of
// verdict shows as a refusal until it is handled here.
void verdict_box(const PortReplayVerdict& v) {
    const PortThemePalette& p     = theme_palette();
    const bool              plays = v.kind == kReplayPlays;
    PortUiElement           box   = ui_decl("rpverdict", 0);
    box.layout.width              = ui_grow();
    box.layout.direction          = kUiTopToBottom;
    box.layout.padding            = ui_padding(units(14), units(14), units(10), units(10));
    box.layout.childGap           = static_cast<uint16_t>(units(4));
    box.backgroundColour          = ui_colour(plays ? kPlaysFace : kRefusedFace);
    box.cornerRadius              = {units(3), units(3), units(3), units(3)};
    box.border                    = ui_border(plays ? kPlaysEdge : kRefusedEdge, 4, 0, 0, 0);
    ui_open(box);
    text(v.title, kFontBold, 17, plays ? kPlaysEdge : kRefusedEdge);
    text(v.text, kFontText, 15, p.labelPrimary, 1.35f);
    // An empty second text gets no element at all, because an empty one would still add a child
    // gap to the box.
    if (!v.second_text.empty()) {
        text(v.second_text, kFontText, 15, p.labelPrimary, 1.35f);
    }
    ui_close();
}

// The cut must use the same two constants as replay_more_players_text, or the rows and the count
// in the closing line would no longer add up to all the players.
void players(const PortReplayEntry& e) {
    const bool   cut   = e.players.size() > kPlayersShownWhole;
    const size_t shown = cut ? kPlayersShownFirst : e.players.size();
    for (size_t i = 0; i < shown; ++i) {
        replay_player_row(e.players[i], static_cast<uint32_t>(i));
    }
    if (cut) {
        text(replay_more_players_text(e), kFontText, 14, theme_palette().labelDisabled);
    }
}

// Adds an empty element of fixed height between two others in a column. The column's own childGap
// still applies above and below it, so the visible distance is larger than the height given.
void gap(float height) {
    PortUiElement g = ui_decl(nullptr, 0);
    g.layout.height = ui_fixed(fs(height));
    ui_open(g);
    ui_close();
}

// Needs the verdict of a selected entry, so replays_side_panel calls it only when there is one. It
// is laid out after the scrolling body has been closed, which keeps the buttons in place while the
// body moves.
void foot(const PortReplayVerdict& v, bool plays) {
    PortReplaysScreen&      s = replays_screen();
    const PortThemePalette& p = theme_palette();
    PortUiElement           f = ui_decl("rpsidefoot", 0);
    f.layout.width            = ui_grow();
    f.layout.direction        = kUiTopToBottom;
    f.layout.padding          = ui_padding(units(18), units(18), units(12), units(12));
    f.layout.childGap         = static_cast<uint16_t>(units(8));
    f.border                  = ui_border(p.panelEdge, 0, 0, 2, 0);
    ui_open(f);
    if (!s.status.empty()) {
        text(s.status, kFontText, 15, kWarning);
    }
    PortUiElement watch = ui_decl("rpwatch", 0);
    watch.layout.width  = ui_grow();
    watch.layout.height = ui_fixed(fs(52));
    if (ui_button(watch, translate("Watch Replay"), 'W', true, plays)) {
        replays_watch();
    }
    // A disabled Watch button explains itself on hover. The second text is preferred where the
    // verdict has one, and the main text is the fallback.
    if (!plays && ui_pointer_over(watch.id)) {
        ui_request_tooltip(watch.id.id, ui_frame_string(v.title),
                           ui_frame_string(v.second_text.empty() ? v.text : v.second_text));
    }
    PortUiElement row   = ui_decl("rpsidebuttons", 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = static_cast<uint16_t>(units(8));
    ui_open(row);
    // Returns the element's id along with the click, since a tooltip has to be requested for that
    // id after the button has been declared.
    const auto small = [](const char* name, const char* label, int32_t hotkey, bool enabled) {
        PortUiElement b = ui_decl(name, 0);
        b.layout.height = ui_fixed(fs(32));
        const bool hit  = ui_small_button(b, label, hotkey, enabled);
        return std::pair{hit, b.id};
    };
    const auto submit = small("rpsubmit", translate("Submit"), 'U', false);
    if (ui_pointer_over(submit.second)) {
        ui_request_tooltip(
            submit.second.id, translate("Submit Online"),
            translate("Puts the replay on Vantrell Online, which plays it to its end with no screen "
                      "and checks each state check. It waits for Vantrell Online."));
    }
    if (small("rprename", translate("Rename"), 'N', true).first) {
        replays_open_rename();
    }
    if (small("rpfolder", translate("Show in Folder"), 'F', true).first) {
        replays_show_in_folder();
    }
    // Hotkey 0 gives this button no letter of its own; the tooltip names the Delete key instead. A
    // click goes to replays_ask_delete and does not remove anything here.
    const auto del = small("rpdelete", translate("Delete"), 0, true);
    if (del.first) {
        replays_ask_delete();
    }
    if (ui_pointer_over(del.second)) {
        ui_request_tooltip(del.second.id, translate("Delete"),
                           translate("Deletes the file, after asking. Hotkey: Delete"));
    }
    ui_close();
    ui_close();
}

}  // namespace

// Returns an empty string when the list is shown whole, so it can be called for any entry. With
// ten players, of whom two of the last four are computers, it gives "and 4 more: 2 computers".
std::string replay_more_players_text(const PortReplayEntry& e) {
    if (e.players.size() <= kPlayersShownWhole) {
        return std::string();
    }
    // Cannot wrap below zero: the check above leaves at least nine players, so rest is at least
    // three.
    const size_t rest = e.players.size() - kPlayersShownFirst;
    const auto   computers =
        std::count_if(e.players.begin() + static_cast<std::ptrdiff_t>(kPlayersShownFirst), e.players.end(),
                      [](const PortReplayEntryPlayer& p) { return p.kind == 1; });
    // The plural form follows the number of computers, not the number of players left out: three
    // more players with one computer among them read "and 3 more: 1 computer".
    return translate_plural("and {0} more: {1} computer", "and {0} more: {1} computers", computers,
                            {std::to_string(rest), std::to_string(computers)});
}

// Rows appear in the panel in the order they are pushed here. An unreadable entry returns none,
// because the header fields the rows are built from cannot be relied on then.
std::vector<PortReplayDetail> replay_details(const PortReplayEntry& e) {
    std::vector<PortReplayDetail> rows;
    if (!e.readable) {
        return rows;
    }
    // Labels are passed in English and translated here, while values must arrive already
    // translated. The warning flag defaults to off and is set only for a simulation revision that
    // differs.
    const auto row = [&](const char* label, std::string value, bool warning = false) {
        rows.push_back({translate(label), std::move(value), warning});
    };
    const PortReplayInfo& info = e.info;
    row("Format", info.own ? translate("Vantrell replay (vqRS)")
                           : translate("Classic replay (reRS), byte for byte as the original writes it"));
    row("Game", std::string(e.expansion ? "Ashen Rim" : "Dunmarrow") + " · " + e.game_kind);
    row("Map", translate_format("{0}, {1} × {2} tiles",
                                {e.map_title, std::to_string(e.map_width), std::to_string(e.map_height)}) +
                   " · " +
                   translate_plural("{0} player", "{0} players", static_cast<int64_t>(e.players.size()),
                                    {std::to_string(e.players.size())}));
    row("Length", replay_length_text(e.frames, e.speed) + " · " +
                      translate_format("{0} frames at {1}",
                                       {format_thousands(e.frames), translate(speed_name(e.speed))}));
    // Three cases end up here. The own format with a rules record gets the rules, simulation,
    // checks and build rows; the own format without one gets none of them; the classic format gets
    // a single row saying it has no checks.
    if (info.own && info.has_rules_record) {
        row("Rules",
            info.rules_name == "vantrell" ? std::string("Vantrell") : std::string(translate("Classic")));
        const std::string revision = std::to_string(info.revision);
        // Any difference in revision counts, newer or older: the row then names both numbers and
        // is drawn in the warning colour.
        if (info.revision == kSimulationRevision) {
            row("Simulation", translate_format("r{0}, as this build", {revision}));
        } else {
            row("Simulation",
                translate_format("r{0}, this build is r{1}", {revision, std::to_string(kSimulationRevision)}),
                true);
        }
        // The Mod row appears only for a replay that names a mod, and the dependencies are added
        // only if there are some.
        if (!info.mod_id.empty()) {
            row("Mod", info.mod_dependencies.empty()
                           ? info.mod_id
                           : translate_format("{0}, with {1}", {info.mod_id, info.mod_dependencies}));
        }
        row("State checks",
            translate_format("{0}, one a second of game time", {format_thousands(info.sync_count)}));
        row("Recorded by", info.build_name);
    } else if (!info.own) {
        row("State checks", translate("None: the classic format has no room for them"));
    }
    // File times count 100 ns from 1601; the file time text takes seconds from 1970.
    row("File", e.relative_name + " · " +
                    format_file_time(static_cast<int64_t>(e.write_time / 10000000ull) - 11644473600ll));
    return rows;
}

// The height is fixed and the width follows the map's proportions up to a limit. A 128 × 128 map
// gives 260 × 260, a 96 × 128 map 195 × 260, and a 256 × 128 map would be 520 wide but is held to
// 480. A side below 1 gives a square, which also avoids dividing by zero. Both pointers are
// written unconditionally, so neither may be null.
void replay_picture_box(int32_t map_width, int32_t map_height, float* width, float* height) {
    *height = kPictureHeight;
    *width  = map_width < 1 || map_height < 1
                  ? kPictureHeight
                  : std::min(kPictureMostWide, std::round(kPictureHeight * static_cast<float>(map_width) /
                                                          static_cast<float>(map_height)));
}

// The label column has a fixed width, so values line up from row to row; the value takes the
// remaining width and wraps inside it.
void replay_info_row(const char* label, const std::string& value, bool warning) {
    const PortThemePalette& p = theme_palette();
    PortUiElement           r = ui_decl(nullptr, 0);
    r.layout.width            = ui_grow();
    r.layout.childGap         = static_cast<uint16_t>(units(10));
    ui_open(r);
    PortUiElement l = ui_decl(nullptr, 0);
    l.layout.width  = ui_fixed(fs(120));
    ui_open(l);
    ui_text(ui_frame_string(label), kFontText, 14, 0.03f, p.notesLabel, -1, 0, kUiWrapWords);
    ui_close();
    PortUiElement v = ui_decl(nullptr, 0);
    v.layout.width  = ui_grow();
    ui_open(v);
    ui_text(ui_frame_string(value), kFontText, 14, 0, warning ? kWarning : p.labelPrimary, -1, 1.3f,
            kUiWrapWords);
    ui_close();
    ui_close();
}

// The index becomes part of the row's element id, so it must be different for each row laid out in
// the same frame.
void replay_player_row(const PortReplayEntryPlayer& player, uint32_t index) {
    const PortThemePalette& p = theme_palette();
    PortUiElement           r = ui_decl("rpplayer", index);
    r.layout.width            = ui_grow();
    r.layout.height           = ui_fixed(fs(32));
    r.layout.childGap         = static_cast<uint16_t>(units(10));
    r.layout.alignY           = kUiAlignCentre;
    ui_open(r);
    ui_colour_swatch(player.colour >= 0 && player.colour < 8 ? kSwatches[player.colour] : kSwatchNone, 14);
    PortUiElement n = ui_decl(nullptr, 0);
    // The name takes all the spare width, which pushes the fixed race and kind columns to the
    // right edge and keeps them aligned between rows.
    n.layout.width  = ui_grow();
    ui_open(n);
    text(player.name, kFontText, 15, p.labelPrimary);
    ui_close();
    static const char* const kRaces[] = {"Skor", "Velkar", "Aurelic"};
    PortUiElement            race     = ui_decl(nullptr, 0);
    race.layout.width                 = ui_fixed(fs(80));
    ui_open(race);
    // The check guards both kRaces and kRaceColours. Any number outside 0 to 2 is shown as
    // "Random".
    if (player.race >= 0 && player.race < 3) {
        text(translate(kRaces[player.race]), kFontText, 15, kRaceColours[player.race]);
    } else {
        text(translate("Random"), kFontText, 15, p.labelSecondary);
    }
    ui_close();
    PortUiElement kind = ui_decl(nullptr, 0);
    kind.layout.width  = ui_fixed(fs(90));
    kind.layout.alignX = kUiAlignEnd;
    ui_open(kind);
    // Kind 1 is the same test that replay_more_players_text counts computers with; the two must
    // change together.
    text(player.kind == 1 ? translate("Computer") : translate("Player"), kFontText, 15, p.labelSecondary);
    ui_close();
    ui_close();
}

// Nests three elements: the fixed-width side, a clipped body that scrolls, and an inner column
// holding the content. The foot is a sibling of the body, and the body grows to fill whatever
// height the foot leaves.
void replays_side_panel() {
    PortReplaysScreen&      s    = replays_screen();
    const PortThemePalette& p    = theme_palette();
    PortUiElement           side = ui_decl("rpside", 0);
    side.layout.width            = ui_fixed(fs(520));
    side.layout.height           = ui_grow();
    side.layout.direction        = kUiTopToBottom;
    ui_panel_look(side, 2);
    ui_open(side);
    const PortReplayEntry* e = replays_selected();

    // The body scrolls within the limit its content left in the last layout.
    PortUiElement body    = ui_decl("rpsidebody", 0);
    // Asked by id before the body is opened, because the scroll offset has to be known when the
    // body is declared.
    const bool    hovered = ui_pointer_over(body.id);
    // The wheel turned towards the user (a negative turn) moves the body down.
    s.side_scroll          = std::clamp(s.side_scroll + ui_wheel_scroll(hovered, fs(60)), 0.0f,
                                        std::max(0.0f, s.side_scroll_limit));
    body.layout.width      = ui_grow();
    body.layout.height     = ui_grow();
    body.clip.vertical     = true;
    body.clip.childOffsetY = -s.side_scroll;
    ui_open(body);
    // The content has its own element inside the clipped body so that its full height can be
    // measured against the body's visible height further down.
    PortUiElement inner    = ui_decl("rpsideinner", 0);
    inner.layout.width     = ui_grow();
    inner.layout.direction = kUiTopToBottom;
    inner.layout.padding   = ui_padding(units(18), units(18), units(16), units(12));
    inner.layout.childGap  = static_cast<uint16_t>(units(4));
    ui_open(inner);
    // Declared outside the branch because the foot uses both after the body is closed. They keep
    // these initial values when nothing is selected, and the foot is then skipped.
    PortReplayVerdict v;
    bool              plays = false;
    if (e == nullptr) {
        text(translate(s.entries.empty() ? "Nothing to show." : "Pick a replay."), kFontText, 16,
             p.labelSecondary);
    } else {
        v     = replay_verdict(*e, s.expansion_installed);
        plays = v.kind == kReplayPlays;
        if (e->readable) {
            float w = 0, h = 0;
            replay_picture_box(e->map_width, e->map_height, &w, &h);
            // The preview held by the screen may still belong to another replay, so it is used
            // only if its path matches the selected entry and it has a width. Otherwise the box is
            // drawn with a null preview.
            const bool    ours = s.preview_path == e->path && s.preview.width > 0;
            PortUiElement pic  = ui_decl(nullptr, 0);
            pic.layout.width   = ui_grow();
            pic.layout.padding = ui_padding(0, 0, 0, units(10));
            ui_open(pic);
            map_preview_box("rppic", ours ? &s.preview : nullptr, static_cast<int32_t>(e->tileset),
                            e->map_title.c_str(), e->map_width, e->map_height, w, h, 30, false,
                            e->game_type == 10, nullptr, nullptr);
            ui_close();
        }
        text(e->name, kFontWide, 24, p.labelPrimary);
        // Without readable contents there is no map title or length to show, so the line falls
        // back to the file's age alone.
        text(e->readable ? e->map_title + " · " + replay_length_text(e->frames, e->speed) + " · " +
                               relative_time_text(e->write_time)
                         : relative_time_text(e->write_time),
             kFontText, 15, p.labelSecondary);
        verdict_box(v);
        if (e->readable) {
            gap(8);
            players(*e);
            gap(10);
            for (const PortReplayDetail& d : replay_details(*e)) {
                replay_info_row(d.label.c_str(), d.value, d.warning);
            }
        }
    }
    ui_close();
    ui_close();
    // The limit for the next frame: how far the content reaches past the body.
    const PortLayoutElementData in = ui_element_box(ui_id("rpsideinner", 0));
    const PortLayoutElementData bx = ui_element_box(ui_id("rpsidebody", 0));
    if (in.found && bx.found) {
        // Content 1400 high in a body of 900 gives a limit of 500; content that fits gives 0,
        // which clamps the scroll back to the top. If either box is not found, the previous limit
        // stays.
        s.side_scroll_limit = std::max(0.0f, in.box.h - bx.box.h);
    }
    if (e != nullptr) {
        foot(v, plays);
    }
    ui_close();
}
