/*
 * Keeps the state of two stats views, 0 the side list and 1 the popup, and ties drawing, pointer
 * hits, actions and tooltips together. draw_stats_view_in_slot draws a view that the snapshot
 * marks as shown and records where and when. Clicks and tooltips then work the layout out again,
 * so they must be given the same size, limits and snapshot as the drawing for a hit to land on
 * what is seen. The resulting StatsHit is turned into a state change by apply_stats_hit or into a
 * text by stats_hover_text. The setters change the live flags, while drawing reads the snapshot's
 * own flags.
 */
#include "port/hud/port_hud_stats_view.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "port/base/port_translation.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats.h"
#include "port/window/port_present.h"

namespace {

StatsViewState     state;
// Indexed by view: 0 side, 1 popup. Written on drawing and emptied by reset_stats_views.
StatsViewPlacement placements[2];

// Milliseconds since SDL started, wrapped so that the default matches the plain function pointer
// type of stats_view_clock.
uint64_t sdl_clock() {
    return SDL_GetTicks64();
}

constexpr double kGroupGap  = 8;
constexpr double kPlayerGap = 3;

const char* race_letter(int race) {
    static const char* const kLetters[3] = {"S", "V", "A"};
    // A race outside 0..2 falls back to entry 1 instead of reading past the table. The context
    // lets a translation treat this single letter apart from the same letter used for a figure.
    return translate_in_context("race letter", kLetters[race >= 0 && race < 3 ? race : 1]);
}

const char* figure_letter(const char* letter) {
    return translate_in_context("figure letter", letter);
}

}  // namespace

// Both hooks can be replaced at run time. The clock must never be null, as drawing calls it
// unchecked; hud_has_stats_view may be null, which counts as a design without stats views.
uint64_t (*stats_view_clock)()       = sdl_clock;
bool (*hud_has_stats_view)(int view) = nullptr;

bool design_shows_stats_view(int view) {
    return hud_has_stats_view != nullptr && hud_has_stats_view(view);
}

StatsViewState& stats_view_state() {
    return state;
}

StatsViewPlacement& stats_view_placement(int view) {
    // Any view other than 1 gets the side view's entry, so a bad number cannot index outside the
    // array. The reference is writable.
    return placements[view == 1 ? 1 : 0];
}

// --- view state ----------------------------------------------------------------------------------------

bool stats_views_allowed() {
    return program_state == 3 && replay_playing;
}

bool stats_view_shown(int view) {
    if (view < 0 || view > 1 || !stats_views_allowed()) {
        return false;
    }
    // The flags may stay set while the views are not allowed, so ask here instead of reading the
    // flag directly.
    return view == 0 ? state.sideOn : state.popupOn;
}

void set_stats_view(int view, bool on) {
    if (view < 0 || view > 1) {
        return;
    }
    // Set before the early returns, so even a request that changes nothing or is refused counts as
    // touched.
    state.touched = true;
    bool& flag    = view == 0 ? state.sideOn : state.popupOn;
    // Switching on is refused while the views are not allowed; switching off goes through
    // regardless, so a flag cannot get stuck on.
    if (flag == on || (on && !stats_views_allowed())) {
        return;
    }
    flag = on;
    // Opening and closing the popup both drop a pending F1 press and return the scroll to the top,
    // so neither carries over into the next opening.
    if (view == 1) {
        state.f1Down = false;
        state.f1Held = false;
        state.scroll = 0;
    }
    note_stats_view(on, view);
    request_present();
}

void set_stats_page(int page) {
    state.touched  = true;
    // Wraps in both directions: 4 gives 0, and -1 gives (-1 + 4) % 4 = 3. The inner + 4 is needed
    // because % keeps the sign of a negative page.
    const int next = ((page % 4) + 4) % 4;
    if (next != state.statsPage) {
        state.statsPage = next;
        state.scroll    = 0;
        request_present();
    }
}

int32_t stats_page() {
    return state.statsPage;
}

bool stats_views_touched() {
    return state.touched;
}

// Returns the views to their starting state, with two exceptions: the side view stays on if a
// replay is still playing, and the chosen page is kept.
void reset_stats_views() {
    state.popupOn     = false;
    state.sideOn      = state.sideOn && replay_playing;
    state.scroll      = 0;
    state.scrollMax   = 0;
    state.touched     = false;
    state.f1Down      = false;
    state.f1Held      = false;
    state.f1PressTime = 0;
    state.hover       = -1;
    placements[0]     = StatsViewPlacement{};
    placements[1]     = StatsViewPlacement{};
    reset_stats_stores();
}

// --- actions and tooltips ------------------------------------------------------------------------------

void apply_stats_hit(const StatsHit& hit, const PortHudSnapshot& s) {
    switch (hit.kind) {
        case kStatsHitOpenPopup:
            set_stats_view(1, true);
            break;
        case kStatsHitPage:
            set_stats_page(hit.value);
            break;
        case kStatsHitClose:
            set_stats_view(1, false);
            break;
        case kStatsHitEye:
            if (hit.value >= 0 && hit.value < s.player_count) {
                // The row index is translated to the player's slot here; the two numbers need not
                // be equal.
                press_hud_eye(s.players[hit.value].slot, nullptr);
            }
            break;
        default:
            break;
    }
}

// Returns an id for the text, or -1 with both strings empty when there is nothing to say. Neither
// pointer may be null.
int32_t stats_hover_text(const StatsHit& hit, const PortHudSnapshot& s, std::string* text, std::string* key) {
    text->clear();
    key->clear();
    switch (hit.kind) {
        case kStatsHitOpenPopup:
            *text = translate("Every player, in the stats popup");
            *key  = "F1";
            return 400;
        case kStatsHitClose:
            *text = translate("Close");
            *key  = "F1";
            return 401;
        case kStatsHitEye: {
            if (hit.value < 0 || hit.value >= s.player_count) {
                return -1;
            }
            const PortHudPlayerRow& p     = s.players[hit.value];
            const bool              shown = p.seen != 0;
            *text = translate_format(shown ? "Hide {0}\xE2\x80\x99s vision" : "Show {0}\xE2\x80\x99s vision",
                                     {p.name});
            // Two ids per slot, so toggling vision changes the id along with the wording: slot 3
            // gives 416 for Show and 417 for Hide.
            return 410 + 2 * p.slot + (shown ? 1 : 0);
        }
        case kStatsHitEyeLocked:
            *text = translate("Vision switches for the first eight players only");
            return 402;
        default:
            return -1;
    }
}

// --- side view -----------------------------------------------------------------------------------------

StatsSideLayout layout_stats_side(double length, const StatsRowLimits& limits, const PortHudSnapshot& s) {
    StatsSideLayout L;
    const int       n = s.player_count;
    if (n <= 0) {
        // No player: no cell to lay out (and nothing to divide by).
        return L;
    }
    auto         groups = group_players_by_team(s);
    const double avail  = length - kGroupGap * (static_cast<double>(groups.size()) - 1);
    // With 200 units, two teams of four and limits 24..52: avail is 192 and fit is (192 - 21) / 8
    // = 21.4, so the height is raised to 24.
    const double fit    = (avail - kPlayerGap * (n - 1)) / n;
    L.cellHeight        = fit < limits.min ? limits.min : std::min(fit, limits.max);
    // How many minimum-height cells fit; the added gap makes up for the last cell having none
    // after it. In the same example (192 + 3) / 27 gives 7. The floor of 1 means a lone player
    // keeps a cell even in a shorter slot.
    const int k = std::max(static_cast<int>(std::floor((avail + kPlayerGap) / (limits.min + kPlayerGap))), 1);
    if (k < n) {
        // One place goes to the folded cell: of 7, six remain for players, taken in group order as
        // 4 and 2. With room for just one cell no player is kept.
        int keep = k < 2 ? 0 : k - 1;
        for (auto& g : groups) {
            const int take = std::min<int>(keep, static_cast<int>(g.size()));
            g.resize(static_cast<size_t>(take));
            keep -= take;
        }
        // An emptied group would still add its group gap in the stacking loop below.
        groups.erase(std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g.empty(); }),
                     groups.end());
        // The player who gave up a place to the folded cell counts too: 8 - 7 + 1 = 2 hidden.
        L.hidden     = n - k + 1;
        L.cellHeight = limits.min;
    }
    L.big    = L.cellHeight >= 40;
    double y = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        y += g > 0 ? kGroupGap : 0;
        for (size_t i = 0; i < groups[g].size(); ++i) {
            y += i > 0 ? kPlayerGap : 0;
            L.cells.push_back({groups[g][i], y});
            y += L.cellHeight;
        }
    }
    if (L.hidden > 0) {
        L.cells.push_back({-1, groups.empty() ? 0 : y + kGroupGap});
    }
    return L;
}

StatsHit hit_test_stats_side_view(double length, const StatsRowLimits& limits, double x, double y,
                                  const PortHudSnapshot& s, double width) {
    const StatsSideLayout L = layout_stats_side(length, limits, s);
    for (const StatsSideCell& c : L.cells) {
        // Only the folded cell reacts; player cells fall through to the default hit, outside. The
        // far edges are exclusive.
        if (c.player < 0 && x >= 0 && x < width && y >= c.y && y < c.y + L.cellHeight) {
            return {kStatsHitOpenPopup, 0, 0, c.y, width, L.cellHeight};
        }
    }
    return {};
}

void draw_stats_side(const StatsViewBox& view, const StatsColours& colours, double backing,
                     const StatsRowLimits& limits, const PortHudSnapshot& s) {
    const double          W    = view.width;
    const StatsSideLayout L    = layout_stats_side(view.height, limits, s);
    const double          d    = L.cellHeight;
    // Starts at 1 so the bar's division is defined when nobody has an army. Hidden players are
    // included, which keeps the bars on one scale however many cells fit.
    int32_t               most = 1;
    for (int i = 0; i < s.player_count; ++i) {
        most = std::max(most, s.players[i].armyValue);
    }
    for (const StatsSideCell& cell : L.cells) {
        const double y = cell.y;
        if (backing > 0) {
            fill_view_rect(view, 0, y, W, d, rgb_colour(0x080B10, static_cast<float>(backing)), 0);
        }
        if (cell.player < 0) {
            const std::string more = translate_format("+{0} more \xC2\xB7 F1", {std::to_string(L.hidden)});
            draw_stats_text(view, 0, 13, 1.04, colours.accentColour, more, W / 2, y + d / 2, 1, true);
            continue;
        }
        const PortHudPlayerRow& p = s.players[cell.player];
        const PortColour        P = rgb_colour(static_cast<uint32_t>(p.colour), 1);
        fill_view_rect(view, 0, y, 4, d, P, 0);
        const double U = L.big ? 14 : 13;
        const double V = 0.7 * U;
        // Big cells hold two lines of text: with U = 14 this one sits 10 above the middle and the
        // figures 10 below. Small cells have a single centred line.
        const double N = y + d / 2 - (L.big ? 3 + U / 2 : 0);
        // The right end is laid out from the edge inwards, the returned width of the label placing
        // the value beside it.
        const double apm_label =
            draw_stats_text(view, 0, V, 0.08 * V, colours.mutedColour, translate("APM"), W - 9, N, 2, true);
        const std::string apm = std::to_string(p.apm);
        const double      apm_value =
            draw_stats_text(view, 0, U, 0, colours.textColour, apm, W - 9 - apm_label - 0.3 * U, N, 2, true);
        const double apm_block = 0.3 * U + apm_value + apm_label;
        struct Figure {
            const char* letter;
            std::string value;
        };
        const Figure figures[4] = {
            {"M", format_stats_number(p.minerals)},
            {"G", format_stats_number(p.gas)},
            {"S", std::to_string(p.supply_used) + "/" + std::to_string(p.supply_max)},
            {"W", std::to_string(p.workers)},
        };
        // Must add up the same parts as draw_figure, letter, gap and value, or neighbouring
        // figures drift into each other.
        auto figure_width = [&](const Figure& f) {
            return 0.3 * U + stats_text_width(0, V, 0.08 * V, figure_letter(f.letter)) +
                   stats_text_width(0, U, 0, f.value);
        };
        auto draw_figure = [&](const Figure& f, double x, double line) {
            const double lw = draw_stats_text(view, 0, V, 0.08 * V, colours.mutedColour,
                                              figure_letter(f.letter), x, line, 0, true);
            draw_stats_text(view, 0, U, 0, colours.textColour, f.value, x + lw + 0.3 * U, line, 0, true);
        };
        double right_limit = W - 9 - apm_block - 9;
        if (L.big) {
            double sum = 0;
            for (const Figure& f : figures) {
                sum += figure_width(f);
            }
            // 22 is the left margin of 13 plus 9 on the right. The rest is split over the three
            // gaps, never below 9: W = 300 and a sum of 218 give 20.
            const double gap  = std::max((W - 22 - sum) / 3, 9.0);
            const double line = y + d / 2 + 3 + U / 2;
            double       x    = 13;
            for (const Figure& f : figures) {
                draw_figure(f, x, line);
                x += figure_width(f) + gap;
            }
        } else {
            // A small cell has room for supply and workers only. They are placed right to left
            // beside the APM block, and the name gets what remains.
            const double w_s = figure_width(figures[2]);
            const double w_w = figure_width(figures[3]);
            const double end = W - 9 - apm_block - 9;
            const double x_w = end - w_w;
            const double x_s = x_w - 9 - w_s;
            draw_figure(figures[2], x_s, N);
            draw_figure(figures[3], x_w, N);
            right_limit = x_s - 9;
        }
        std::string name = std::string(p.name) + " " + race_letter(p.race);
        if (p.computer_level[0] != '\0') {
            name += std::string(" \xC2\xB7 ") + p.computer_level;
        }
        name = fit_text_to_width(2, U, 0.04 * U, name, right_limit - 13);
        draw_stats_text(view, 2, U, 0.04 * U, colours.titleColour, name, 13, N, 0, true);
        // The strongest army fills the width right of the 4-unit colour strip: with W = 204 and
        // most = 4000, an army of 1000 gives 50.
        const double bar = static_cast<double>(p.armyValue) * (W - 4) / most;
        if (bar > 0) {
            fill_view_rect(view, 4, y + d - 2, bar, 2, with_alpha(P, 0.85f), 0);
        }
    }
}

// --- a HUD design's stats slot -------------------------------------------------------------------------

void draw_stats_view_in_slot(int view, const StatsViewBox& box, const StatsColours& colours, double backing,
                             const StatsRowLimits& limits, const PortHudSnapshot& s) {
    if (view < 0 || view > 1 || (view == 0 ? s.sideShown : s.popupShown) == 0 || s.player_count <= 0 ||
        box.width <= 0 || box.height <= 0) {
        return;
    }
    // Recorded only once the view is certain to be drawn, so a skipped call leaves the previous
    // placement and time as they were.
    StatsViewPlacement& placement = placements[view];
    placement.box                 = box;
    placement.limits              = limits;
    placement.drawnAt             = stats_view_clock();
    placement.drawnByLayer        = false;
    if (view == 1) {
        draw_stats_popup(box, colours, limits, s);
    } else {
        draw_stats_side(box, colours, backing, limits, s);
    }
    // Runs after the drawing, so that an icon cell added during it is copied in the same call.
    upload_unit_icons();
}

void click_stats_slot(int view, double width, double height, const StatsRowLimits& limits, double x, double y,
                      const PortHudSnapshot& s) {
    // The two tests take their arguments in different orders: the side view wants the height
    // first, as its length, and the width last.
    const StatsHit hit = view == 1 ? hit_test_stats_popup(width, height, limits, x, y, s)
                                   : hit_test_stats_side_view(height, limits, x, y, s, width);
    apply_stats_hit(hit, s);
}

bool stats_slot_wants_point(int view, double width, double height, const StatsRowLimits& limits, double x,
                            double y, const PortHudSnapshot& s) {
    // A shown popup claims any point, even one that hits nothing; the side view claims only its
    // folded cell and leaves the rest to whatever lies beneath.
    if (view == 1) {
        return s.popupShown != 0;
    }
    return s.sideShown != 0 &&
           hit_test_stats_side_view(height, limits, x, y, s, width).kind == kStatsHitOpenPopup;
}

int32_t stats_slot_tooltip(int view, double width, double height, const StatsRowLimits& limits, double x,
                           double y, const PortHudSnapshot& s, std::string* text, std::string* key,
                           StatsHit* box) {
    const StatsHit hit = view == 1 ? hit_test_stats_popup(width, height, limits, x, y, s)
                                   : hit_test_stats_side_view(height, limits, x, y, s, width);
    const int32_t  id  = stats_hover_text(hit, s, text, key);
    // The box is written only along with a valid id; otherwise the caller's value stays untouched.
    // Null is accepted for it.
    if (id >= 0 && box != nullptr) {
        *box = hit;
    }
    return id;
}
