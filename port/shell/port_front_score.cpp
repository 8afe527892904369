/*
 * Presents the record of a finished game as a panel with a head, tabs, a table and a foot, while
 * the table's figures count up to their final values. score_open must come first: it copies the
 * record into the one shared ScoreState, writes the head's texts and starts the count-up. After
 * that score_frame runs once a frame, keys before layout, so that a key's effect is drawn in the
 * same frame. Keys and clicks change the shared state through the same few functions, and the
 * accessors at the end read it. OK merely sets a result that score_result hands out; the caller
 * ends the screen and calls score_close, which settles a count-up still running.
 */
#include "port/shell/port_front_score.h"

#include "port/shell/port_front_score_state.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "engine/sound/snd.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_score_save.h"

namespace {

constexpr int32_t  kTabs          = 4;
constexpr int32_t  kStepMs        = 20;   // one step of the count-up
// With steps of 20 ms this allows about ten steps in one frame, so a stall slows the count-up down
// instead of jumping it to its end.
constexpr int32_t  kMostMsAFrame  = 200;  // a long frame (a stall, a drag of the window) counts as this
constexpr int32_t  kCountUpSound  = 168;
constexpr int32_t  kCountEndSound = 169;
constexpr uint32_t kGold          = 0xFFE490;
constexpr uint32_t kLoss          = 0xFF8A65;

// Virtual-key codes of the window messages.
constexpr int32_t kKeyEnter  = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeySpace  = 32;
constexpr int32_t kKeyLeft   = 37;
constexpr int32_t kKeyRight  = 39;

// The position in this array is the tab index passed on to the figure and ordering functions, so
// names, keys and kTabs must change together. The names are translated when drawn.
constexpr const char* kTabNames[kTabs] = {"Overview", "Units", "Structures", "Resources"};
// O and S are read by score_keys for OK and for saving, so Overview and Structures answer to a
// letter from inside the word.
constexpr char        kTabKeys[kTabs]  = {'V', 'U', 'T', 'R'};

// A reference to the object inside score_state, so assigning to it replaces the contents in place
// and other users of score_state see the change.
ScoreState& screen = score_state();

float units(float v) {
    return ui_px(ui_scale(v));
}
// The drawing area in kit units.
float area_units(int32_t pixels) {
    // The inverse of the kit's scaling, so that layout sums can be done in kit units and turned
    // back with units(). A scale of zero gives an area of 0 rather than a division by zero.
    const float unit = ui_scale(1) * ui_scale_factor();
    return unit > 0 ? static_cast<float>(pixels) / unit : 0;
}
PortColour rgb(uint32_t colour, float alpha = 1) {
    return theme_palette_colour(colour, alpha);
}
// The theme's roles the screen's texts take: captions, plain text and dim text.
const PortColour& caption_colour() {
    return theme_palette().homeKicker;
}
const PortColour& text_colour() {
    return theme_palette().dialogText;
}
const PortColour& dim_colour() {
    return theme_palette().homeDim;
}
uint32_t colour_rgb(const PortColour& c) {
    // Clamping comes before the cast because converting a negative float to an unsigned integer is
    // undefined. Adding 0.5 rounds to the nearest value: 0.5 becomes 127.5 + 0.5 = 128.
    const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

int32_t player_count() {
    return static_cast<int32_t>(screen.record.players.size());
}
int32_t team_count() {
    return static_cast<int32_t>(screen.record.forces.size());
}

int64_t player_figure(int32_t player, int32_t tab, int32_t column) {
    return score_player_figure(player, tab, column);
}
int64_t team_figure(int32_t team, int32_t tab, int32_t column) {
    return score_team_figure(team, tab, column);
}

// --- the count-up --------------------------------------------------------------------------------------

void end_count_up() {
    // Cleared first of all, as this flag is what ends the loop in step_count_up. The running
    // count-up sound is stopped before the closing one starts.
    screen.counting = false;
    stop_all_sfx();
    play_ui_sfx(kCountEndSound);
}

// Restarts the count for the current tab, so screen.record and screen.tab must be set beforehand.
void start_count_up() {
    const int32_t players = player_count();
    const int32_t total   = players + team_count();
    // One flat array, four columns to a row, players first and teams after them. With 3 players,
    // column 2 of team 1 is at (3 + 1) * 4 + 2 = 18. score_shown_value relies on the same
    // arrangement.
    screen.counts.assign(static_cast<size_t>(total) * 4, ScoreCountValue{});
    int64_t largest[3] = {};
    for (int32_t e = 0; e < total; ++e) {
        for (int32_t c = 0; c < 4; ++c) {
            const int64_t figure =
                e < players ? player_figure(e, screen.tab, c) : team_figure(e - players, screen.tab, c);
            ScoreCountValue& v = screen.counts[static_cast<size_t>(e) * 4 + static_cast<size_t>(c)];
            // Counting runs on the figure multiplied by its factor, and score_shown_value divides
            // by the factor again. Target and factor therefore have to be set as a pair.
            v.factor           = count_up_scale(figure);
            v.target           = figure * v.factor;
            // Just the players' first three columns decide whether the count-up sound plays; the
            // fourth column and the team rows have no say in it.
            if (e < players && c < 3) {
                largest[c] = std::max(largest[c], figure);
            }
        }
    }
    stop_all_sfx();
    screen.counting = true;
    screen.store_ms = 0;
    // When these figures are all zero the sound is left out, but counting stays on: the first step
    // that moves nothing then ends it in the usual way.
    if (largest[0] + largest[1] + largest[2] > 0) {
        play_ui_sfx(kCountUpSound);
    }
}

// Jumps to the final values. Pressed again after the count has ended it changes nothing and plays
// no second closing sound.
void finish_count_up() {
    for (ScoreCountValue& v : screen.counts) {
        v.shown = v.target;
    }
    if (screen.counting) {
        end_count_up();
    }
}

void step_count_up() {
    const uint64_t now     = ui_clock_ms();
    // The first call has no earlier time to compare with and counts as 0 ms; so does a clock that
    // has not moved on.
    const uint64_t elapsed = screen.clock_started && now > screen.last_ms ? now - screen.last_ms : 0;
    screen.clock_started   = true;
    // The time is noted even while nothing counts, so that a count started later is not charged
    // with the idle time before it.
    screen.last_ms         = now;
    if (!screen.counting) {
        return;
    }
    screen.store_ms += static_cast<int32_t>(std::min<uint64_t>(elapsed, kMostMsAFrame));
    // Whole steps are taken and the rest is kept for the next frame, which makes the pace
    // independent of the frame rate. With 5 ms left over and 47 ms elapsed, 52 ms give two steps
    // and leave 12.
    while (screen.counting && screen.store_ms >= kStepMs) {
        screen.store_ms -= kStepMs;
        bool moved = false;
        for (ScoreCountValue& v : screen.counts) {
            if (v.shown != v.target) {
                v.shown = count_up_step(v.shown, v.target);
                moved   = true;
            }
        }
        // The end is noticed one step after the last value arrived, because a step that still
        // moved something keeps the count running.
        if (!moved) {
            end_count_up();
        }
    }
}

void show_tab(int32_t tab) {
    // Choosing the tab already shown must not restart its count or drop its sorting.
    if (tab == screen.tab) {
        return;
    }
    screen.tab  = tab;
    // The sort column belongs to the tab being left, whose columns mean something else on the next
    // one.
    screen.sort = -1;
    start_count_up();
}

// Opens the local player's team the first time the Teams list is chosen. The flag holds until the
// state is reset, so teams opened or closed since then stay as they are when the list is chosen
// again.
void prepare_open_teams() {
    if (screen.teams_prepared) {
        return;
    }
    screen.teams_prepared = true;
    screen.open_teams.assign(static_cast<size_t>(team_count()), 0);
    for (const PortRecordPlayer& p : screen.record.players) {
        // A force outside the record's teams stands for a player without one and must not be used
        // as an index.
        if (p.local != 0 && p.force >= 0 && p.force < team_count()) {
            screen.open_teams[static_cast<size_t>(p.force)] = 1;
        }
    }
}

void choose_list_mode(int32_t mode) {
    screen.list_mode = mode;
    if (mode == 2) {
        prepare_open_teams();
    }
}

// --- the head ------------------------------------------------------------------------------------------

std::string decimal(int64_t n) {
    return std::to_string(n);
}

void build_head() {
    const PortGameRecord& r = screen.record;
    ScoreHead&            h = screen.head;
    // Tested before the result, so a watched replay gets a neutral title whatever result the
    // record carries.
    if (r.was_replay != 0) {
        h.title        = translate("Replay");
        h.title_colour = colour_rgb(caption_colour());
    } else if (r.local_result == kRecordVictory) {
        h.title        = translate("Victory");
        h.title_colour = kGold;
    } else {
        // Defeat is also the answer for a result that matches none of the named ones. Draw and
        // Disconnected share the loss colour.
        h.title        = translate(r.local_result == kRecordDraw           ? "Draw"
                                   : r.local_result == kRecordDisconnected ? "Disconnected"
                                                                           : "Defeat");
        h.title_colour = kLoss;
    }
    const std::string map = r.map_name.empty() ? translate("A game") : r.map_name;
    const std::string mode =
        r.mode_name.empty() ? game_type_name(static_cast<int32_t>(r.game_type)) : r.mode_name;
    const std::string players =
        translate_plural("{0} player", "{0} players", player_count(), {decimal(player_count())});
    const std::string rules = format_placeholders(
        translate("{0}, {1} rules"),
        {r.expansion != 0 ? "Ashen Rim" : "Dunmarrow", r.own_rules != 0 ? "Vantrell" : translate("Classic")});
    h.game_line = map + " · " + mode + " · " + players + " · " + rules;

    h.local_name.clear();
    h.local_note.clear();
    int32_t local = -1;
    for (int32_t i = 0; i < player_count(); ++i) {
        if (r.players[static_cast<size_t>(i)].local != 0) {
            // There is no early exit, so if several players were marked local the last one would
            // be taken.
            local = i;
        }
    }
    // Without a local player both texts stay empty, and layout_head then leaves out the whole
    // line.
    if (local < 0) {
        return;
    }
    const PortRecordPlayer& me = r.players[static_cast<size_t>(local)];
    h.local_name               = me.name;
    const int32_t     place    = score_player_place(local, 0);
    const std::string by_place =
        format_placeholders(translate("{0} of {1}"), {decimal(place), decimal(player_count())});
    std::string note;
    // Leaving the game takes precedence over place and team. Otherwise a player without a team
    // gets the place among the players, and one with a team gets the team's standing first.
    if (r.local_left != 0) {
        note = format_placeholders(translate("left at {0}, which counts as a loss"),
                                   {score_format_time(r.left_at)});
    } else if (me.force < 0 || me.force >= team_count()) {
        note = by_place;
        // The time is added for a defeat with a known moment. Place 3 among 8 players, out at 754
        // seconds, reads "3 of 8, out at 12:34".
        if (me.result == kRecordDefeat && me.out_at >= 0) {
            note =
                format_placeholders(translate("{0}, out at {1}"), {by_place, score_format_time(me.out_at)});
        }
    } else {
        const std::string& team = r.forces[static_cast<size_t>(me.force)].name;
        if (score_team_class(me.force) == 2) {
            note = format_placeholders(translate("{0}, the winning team"), {team});
        } else {
            int32_t team_place = 1;
            for (int32_t t = 0; t < team_count(); ++t) {
                // Counts the teams ordered ahead of this one, starting from 1. Two teams ahead
                // among four give "3 of 4 teams".
                team_place += t != me.force && score_team_before(t, me.force, false, 0) ? 1 : 0;
            }
            note = team + " · " +
                   format_placeholders(translate("{0} of {1} teams"),
                                       {decimal(team_place), decimal(team_count())});
        }
        note += " · " + format_placeholders(translate("{0} of {1} by score"),
                                            {decimal(place), decimal(player_count())});
    }
    // The separator leads because the name is drawn just before the note as a text of its own, in
    // another font and colour.
    h.local_note = " · " + note;
}

void layout_head(float width) {
    PortUiElement head     = ui_floating_decl("schead", 0, units(40), units(16), 21, 0, 0);
    head.floating.attachTo = kUiAttachParent;
    // The head starts 40 units in and leaves 760 units of the panel's width free; a panel narrower
    // than 800 units gets a width of 0 instead of a negative one.
    head.layout.width      = ui_fixed(units(std::max(0.0f, width - 40 - 760)));
    head.layout.direction  = kUiTopToBottom;
    ui_open(head);
    const ScoreHead& h = screen.head;
    ui_text(ui_frame_string(h.title), kFontWide, 40, 0.06f, rgb(h.title_colour), -1, 1.15f, kUiWrapNever);
    ui_text(ui_frame_string(h.game_line), kFontText, 17, 0, text_colour(), -1, 0, kUiWrapWords);
    if (!h.local_name.empty() || !h.local_note.empty()) {
        PortUiElement line  = ui_decl(nullptr, 0);
        line.layout.padding = ui_padding(0, 0, ui_scale(2), 0);
        line.layout.alignY  = kUiAlignCentre;
        ui_open(line);
        ui_text(ui_frame_string(h.local_name), kFontBold, 16, 0, rgb(kGold), -1, 0, kUiWrapNever);
        ui_text(ui_frame_string(h.local_note), kFontText, 16, 0, dim_colour(), -1, 0, kUiWrapNever);
        ui_close();
    }
    ui_close();
}

// --- the tabs, the table and the foot ------------------------------------------------------------------

void layout_tabs() {
    PortUiElement strip     = ui_floating_decl("sctabs", 0, -units(34), units(34), 22, 6, 6);
    strip.floating.attachTo = kUiAttachParent;
    strip.layout.childGap   = static_cast<uint16_t>(units(8));
    ui_open(strip);
    for (int32_t i = 0; i < kTabs; ++i) {
        const char*   label = translate(kTabNames[i]);
        PortUiElement tab   = ui_decl("sctab", static_cast<uint32_t>(i));
        // The hotkey is handed over only if hotkey_index finds it in the translated label,
        // otherwise 0 is passed. score_keys accepts the letter in either case.
        if (ui_small_button_wide(tab, label, hotkey_index(label, kTabKeys[i]) >= 0 ? kTabKeys[i] : 0,
                                 i == screen.tab)) {
            // The tabs are laid out before the table, so a click here already decides which
            // figures the table shows in this frame.
            show_tab(i);
        }
    }
    ui_close();
}

void layout_foot(float width, float height) {
    // The foot is 52 units high and ends 33 above the panel's lower edge. score_layout subtracts
    // the same two numbers from the table's height, so they have to be changed in both places.
    PortUiElement foot     = ui_floating_decl("scfoot", 0, units(40), units(height - 33 - 52), 21, 0, 0);
    foot.floating.attachTo = kUiAttachParent;
    foot.layout.width      = ui_fixed(units(std::max(0.0f, width - 80)));
    foot.layout.height     = ui_fixed(units(52));
    foot.layout.childGap   = static_cast<uint16_t>(units(24));
    foot.layout.alignY     = kUiAlignCentre;
    ui_open(foot);
    {
        PortUiElement elapsed   = ui_decl(nullptr, 0);
        elapsed.layout.childGap = static_cast<uint16_t>(units(14));
        elapsed.layout.alignY   = kUiAlignCentre;
        ui_open(elapsed);
        ui_text(translate("ELAPSED TIME"), kFontWide, 14, 0.04f, caption_colour(), -1, 0, kUiWrapNever);
        ui_text(ui_frame_string(score_format_time(screen.record.length_seconds)), kFontMono, 26, 0,
                rgb(0xFFFFFF), -1, 0, kUiWrapNever);
        ui_close();
    }
    {
        PortUiElement choices   = ui_decl(nullptr, 0);
        // This middle part takes the spare width, which pushes the two buttons to the far end of
        // the foot.
        choices.layout.width    = ui_grow();
        choices.layout.childGap = static_cast<uint16_t>(units(22));
        choices.layout.alignX   = kUiAlignCentre;
        choices.layout.alignY   = kUiAlignCentre;
        ui_open(choices);
        // Opens a row and deliberately leaves it open so that the segmented choice lands inside
        // it. The caller must close it with one ui_close after the choice.
        const auto choice_row = [](const char* label) {
            PortUiElement row   = ui_decl(nullptr, 0);
            row.layout.childGap = static_cast<uint16_t>(units(10));
            row.layout.alignY   = kUiAlignCentre;
            ui_open(row);
            ui_text(translate(label), kFontText, 14, 0, dim_colour(), -1, 0, kUiWrapNever);
        };
        choice_row("Density");
        const char* densities[] = {translate("Auto"), translate("Rows"), translate("Compact"),
                                   translate("Columns")};
        if (const int32_t chosen =
                ui_segmented_choice("scdens", densities, 4, screen.density, 0, nullptr, 34);
            chosen >= 0) {
            // The table is already laid out by now, so a click on density or list takes effect
            // there in the next frame.
            screen.density = chosen;
        }
        ui_close();
        // Without teams the list choice is not offered, matching score_list_mode, which then
        // answers 0.
        if (team_count() > 0) {
            choice_row("List");
            const char* lists[] = {translate("Players"), translate("By Team"), translate("Teams")};
            if (const int32_t chosen =
                    ui_segmented_choice("sclistby", lists, 3, score_list_mode(), 0, nullptr, 34);
                chosen >= 0) {
                choose_list_mode(chosen);
            }
            ui_close();
        }
        ui_close();
    }
    PortUiElement save = ui_decl("scsave", 0);
    save.layout.width  = ui_fixed(units(250));
    save.layout.height = ui_fixed(units(52));
    if (ui_button(save, score_save_label(screen.record, screen.preview), 'S', false,
                  score_save_enabled(screen.record, screen.preview))) {
        score_save_action(screen.record, screen.preview);
    }
    PortUiElement ok = ui_decl("scok", 0);
    ok.layout.width  = ui_fixed(units(250));
    ok.layout.height = ui_fixed(units(52));
    if (ui_button(ok, translate("OK"), 'O', true, true)) {
        screen.result = kScoreDone;
    }
    ui_close();
}

// The panel slides in from the left as it fades in, over its first half second.
void entrance_transform() {
    if (screen.entrance >= 0.5f) {
        return;
    }
    const uint64_t now = ui_clock_ms();
    // On the first frame entrance_ms holds no start time yet, so a token step makes the entrance
    // non-zero and later frames measure real time. They count for at most 0.1 s, so a stall cannot
    // skip the slide.
    float          dt  = 0.001f;
    if (screen.entrance > 0) {
        dt = std::min(0.1f,
                      static_cast<float>(now > screen.entrance_ms ? now - screen.entrance_ms : 0) / 1000);
    }
    screen.entrance_ms = now;
    screen.entrance += dt;
    // Doubling maps the half second onto the curve's range of 0 to 1; after 0.25 s the curve is
    // read at 0.5. The panel then stands 48 * (1 - e) units left of its place with opacity e.
    const float  e = ease_cubic_bezier(std::min(1.0f, 2 * screen.entrance), 0.22f, 1, 0.36f, 1);
    PortDrawZoom zoom;
    zoom.alpha   = e;
    zoom.offsetX = -units(48) * (1 - e);
    ui_zoom_element(ui_id("scpanel", 0), zoom);
}

}  // namespace

// Hours appear from 3600 seconds on: 3599 gives "59:59" and 3725 gives "1:02:05". Negative times
// count as 0 and give "00:00".
std::string score_format_time(int32_t seconds) {
    const int32_t s = std::max(0, seconds);
    char          text[32];
    if (s < 3600) {
        std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    }
    return text;
}

// Writes the smaller of count and the number of players into order, which needs room for that
// many; entries beyond them are left untouched. The sort is stable, so players that neither comes
// before the other keep the record's order.
void score_default_order(int32_t tab, int32_t* order, int32_t count) {
    const int32_t n = std::min(count, player_count());
    std::iota(order, order + n, 0);
    std::stable_sort(order, order + n,
                     [tab](int32_t a, int32_t b) { return score_player_before(a, b, false, tab); });
}

void score_open(const PortGameRecord& record, bool preview) {
    // The density is the one choice carried from one showing of the screen to the next; the reset
    // below clears everything else.
    const int32_t density = screen.density;
    screen                = ScoreState{};
    screen.density        = density;
    // The copy is made after the reset, so the caller must not pass the screen's own record, which
    // is empty by then. Building the head and starting the count both need it in place.
    screen.record         = record;
    screen.preview        = preview;
    screen.marked.assign(record.players.size(), 0);
    screen.open_teams.assign(record.forces.size(), 0);
    score_save_reset();
    build_head();
    start_count_up();
    front_log("score: %d players, %d teams, %s, the local player's result %d%s%s", player_count(),
              team_count(), record.map_name.c_str(), record.local_result,
              record.local_left != 0 ? ", left" : "", record.was_replay != 0 ? ", a replay watched" : "");
}

void score_layout() {
    // Runs before the layout so that the table reads this frame's values.
    step_count_up();
    const float aw = area_units(ui_screen_width());
    const float ah = area_units(ui_screen_height());
    // 58 units stay free on either side: an area 1920 wide gives a panel of 1804. In height 132
    // are kept above and 74 below, up to a limit of 990, so an area 1080 high gives 874.
    const float w  = std::max(0.0f, aw - 116);
    const float h  = std::max(0.0f, std::min(990.0f, ah - 132 - 74));

    PortUiElement scrim     = ui_decl("scscrim", 0);
    scrim.floating.attachTo = kUiAttachRoot;
    scrim.floating.zIndex   = 19;
    scrim.layout.width      = ui_fixed(static_cast<float>(ui_screen_width()));
    scrim.layout.height     = ui_fixed(static_cast<float>(ui_screen_height()));
    scrim.backgroundColour  = ui_colour(PortColour{2 / 255.0f, 4 / 255.0f, 8 / 255.0f, 0.40f});
    ui_open(scrim);
    ui_close();

    PortUiElement panel     = ui_floating_decl("scpanel", 0, units(58), units(132), 20, 0, 0);
    panel.floating.attachTo = kUiAttachRoot;
    panel.layout.width      = ui_fixed(units(w));
    panel.layout.height     = ui_fixed(units(h));
    ui_panel_look(panel, 2);
    ui_open(panel);
    layout_head(w);
    layout_tabs();
    // What remains under 112 units of head and above the foot with a gap of 14. A panel 990 high
    // leaves 779, which ends at 891, and the foot begins at 905.
    score_table(w - 34, h - 112 - 33 - 52 - 14);
    layout_foot(w, h);
    ui_close();
    score_save_dialog();
    // Cleared after the table and the dialog, so that both still find it set during the first
    // frame.
    screen.first_frame = false;
    ui_draw_tooltip();
    entrance_transform();
}

bool score_keys() {
    // While the Save Replay dialog is open its field takes the typing and no key of the screen acts.
    if (score_save_keys()) {
        return true;
    }
    const bool has_teams = team_count() > 0;
    for (int32_t i = 0; i < kTabs; ++i) {
        if (ui_key_pressed(kTabKeys[i])) {
            show_tab(i);
            return true;
        }
    }
    if (ui_key_pressed(kKeyLeft) || ui_key_pressed(kKeyRight)) {
        // Adding kTabs - 1 steps back without a negative remainder: from tab 0, (0 + 3) % 4 is 3.
        // Left wins if both arrows are pressed.
        show_tab((screen.tab + (ui_key_pressed(kKeyLeft) ? kTabs - 1 : 1)) % kTabs);
    } else if (ui_key_pressed(kKeySpace)) {
        finish_count_up();
    } else if (ui_key_pressed('D')) {
        screen.density = (screen.density + 1) % 4;
    } else if (ui_key_pressed('G')) {
        if (has_teams) {
            // Steps on from the mode in effect, even if none was chosen: nine players with teams
            // start at 1, so the first press leads to 2. Without teams the key does nothing.
            choose_list_mode((score_list_mode() + 1) % 3);
        }
    } else if (ui_key_pressed('S')) {
        score_save_action(screen.record, screen.preview);
    } else if (ui_key_pressed('O') || ui_key_pressed(kKeyEnter) || ui_key_pressed(kKeyEscape)) {
        screen.result = kScoreDone;
    }
    return true;
}

int32_t score_result() {
    return screen.result;
}

void score_close() {
    // Values are settled before the flag is cleared, so anything read after closing shows final
    // figures.
    for (ScoreCountValue& v : screen.counts) {
        v.shown = v.target;
    }
    if (screen.counting) {
        end_count_up();
    }
    stop_all_sfx();
}

void score_frame() {
    // The drop menu over the screen takes the frame's keys while it is open.
    if (!front_drop_menu_open()) {
        score_keys();
    }
    score_layout();
}

ScoreState& score_state() {
    // Created on the first call, which makes it ready for the reference above that is bound during
    // the program's start.
    static ScoreState state;
    return state;
}

// The entity is a player's index, or the number of players plus a team's index. An entity outside
// the rows gives 0, but the column must lie in 0 to 3, as a larger one would read from the next
// row.
int64_t score_shown_value(int32_t entity, int32_t column) {
    const size_t at = static_cast<size_t>(entity) * 4 + static_cast<size_t>(column);
    if (entity < 0 || at >= screen.counts.size()) {
        return 0;
    }
    const ScoreCountValue& v = screen.counts[at];
    // Takes the factor out again, rounding towards zero: with a factor of 10, a shown 37 reads as
    // 3. The test keeps a factor of 0 from being divided by.
    return v.factor > 0 ? v.shown / v.factor : v.shown;
}

const PortGameRecord& score_record() {
    return screen.record;
}
int32_t score_tab() {
    return screen.tab;
}
int32_t score_density() {
    return screen.density;
}
int32_t score_list_mode() {
    if (team_count() == 0) {
        return 0;
    }
    // A choice made on the screen beats the default below, which groups by team from nine players
    // on and lists eight or fewer singly.
    if (screen.list_mode >= 0) {
        return screen.list_mode;
    }
    return player_count() > 8 ? 1 : 0;
}
bool score_counting() {
    return screen.counting;
}
int64_t score_shown_figure(int32_t player, int32_t column) {
    return score_shown_value(player, column);
}
const ScoreHead& score_head() {
    return screen.head;
}

// Unlike score_open this drops the chosen density as well.
void score_reset() {
    screen = ScoreState{};
    score_save_reset();
}
