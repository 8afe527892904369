/*
 * Builds the tooltips for the drawn HUD design and keeps track of which one is up. A mouse
 * position over a hit comes in through update_hud_tip, which turns the hit's slot or action into a
 * numeric id, builds the title, key and lines for it, and hands them to show_hud_tip_at. That
 * function maps the hit's local box into design units and passes the tip to hud_show_tip. Help
 * text from the classic console takes a second path, show_console_tip_on_hud, which first finds
 * where the design shows the control in question. Both paths share shown_id, the id that decides
 * whether a tip is rebuilt or left alone.
 */
#include "port/hud/port_hud_input_tip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/units/core/CUnitSelect.h"
#include "port/base/port_cp949.h"
#include "port/base/port_translation.h"
#include "port/front/port_function_keys.h"
#include "port/hud/port_hud_active.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/hud/port_hud_vocab.h"

namespace {

// The id of the tip on display, -1 for none. A request with the same id is dropped early, so text
// that changes while its id stays the same is not redrawn.
int shown_id = -1;

const PortHudLayer* layer_of(const PortHudHit& hit) {
    return static_cast<const PortHudLayer*>(hit.layer);
}

// An action with no key bound (code 0) gives an empty string. The label buffer starts zeroed, so
// it reads as an empty string if nothing is written into it.
std::string bound_key(int action) {
    const uint32_t code = function_key_binding(action);
    if (code == 0) {
        return {};
    }
    char label[48] = {};
    function_key_label(code, label, sizeof label);
    return label;
}

// Title and lines go through translate here, at the moment the tip is built; the key is taken as
// it stands.
PortHudTipContent tip_of(const char* title, std::string key, std::initializer_list<const char*> lines) {
    PortHudTipContent tip;
    tip.title = translate(title);
    tip.key   = std::move(key);
    for (const char* line : lines) {
        tip.lines.emplace_back(translate(line));
    }
    return tip;
}

// Shared by the action tips and the replay bar's slot tips, so both word them alike. They stay
// untranslated until tip_of runs.
const char* const kTvLine     = "The camera goes where the fighting is.";
const char* const kFollowLine = "Keeps the selected unit in the middle of the screen.";

// Minutes are not folded into hours: 754 gives "12:34" and 3725 gives "62:05".
std::string clock_text(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

// A negative elapsed time counts as 0, and a negative length leaves the second figure empty
// instead of printing a negative clock.
PortHudTipContent seek_tip(const PortHudSnapshot& snapshot) {
    PortHudTipContent tip;
    tip.title = translate("Replay Position");
    tip.lines.push_back(translate_format(
        "{0} of {1}", {clock_text(std::max(0, snapshot.replay_elapsed)),
                       snapshot.replay_length >= 0 ? clock_text(snapshot.replay_length) : std::string()}));
    tip.lines.emplace_back(translate("Click or drag to move through the replay."));
    tip.lines.emplace_back(
        translate("Left and Right: 10 seconds. Page Up and Page Down: a minute. Home and End: "
                  "the start or the end."));
    return tip;
}

// Looks up by the player's slot, which need not equal the index in the snapshot's array. The
// result points into the snapshot, so it must not outlive it; null when no row has the slot.
const PortHudPlayerRow* player_of_slot(const PortHudSnapshot& snapshot, int slot) {
    for (int i = 0; i < snapshot.player_count; ++i) {
        if (snapshot.players[i].slot == slot) {
            return &snapshot.players[i];
        }
    }
    return nullptr;
}

// Names the click's effect, not the present state: a player now seen gets "Hide". The name is held
// in CP949 and has to become UTF-8 before it is put into the title.
std::string vision_title(const PortHudPlayerRow& player) {
    return translate_format(player.seen != 0 ? "Hide {0}\u2019s vision" : "Show {0}\u2019s vision",
                            {cp949_to_utf8(player.name)});
}

// The tip of an action (or a slot taken as its action); false when there is none.
bool action_tip(int action, int argument, const PortHudSnapshot& snapshot, PortHudTipContent* tip) {
    switch (action) {
        case kHudActionMenu:
            *tip = tip_of("Game Menu", "F10", {});
            return true;
        case kHudActionDiplomacy:
            *tip = tip_of(snapshot.replay != 0 ? "View Players" : "Diplomacy", "", {});
            return true;
        case kHudActionMessaging:
            *tip = tip_of("Messaging", "", {});
            return true;
        // With a selection maximum of 12 or less the key named is the fixed Tab; above that it is
        // whatever the function keys bind to the action.
        case kHudActionTerrain:
            *tip = tip_of("Minimap Terrain", selection_maximum() <= 12 ? "Tab" : bound_key(kKeyActionTerrain),
                          {"The minimap's terrain on or off."});
            return true;
        case kHudActionIdle:
            *tip = tip_of("Idle Worker", bound_key(kKeyActionIdle),
                          {"Selects your next idle worker and takes the view to it."});
            return true;
        case kHudActionArmy:
            *tip = tip_of("Select Army", bound_key(kKeyActionArmy),
                          {"Selects every unit of yours that fights."});
            return true;
        case kHudActionGroup:
            *tip =
                tip_of("", std::to_string(argument),
                       {"Selects the group; twice, takes the view to it.",
                        "Right-click or Ctrl: makes it of the selection. Shift: adds the selection to it."});
            // The number is part of the title, so it is formatted after tip_of, which translates
            // only fixed texts.
            tip->title = translate_format("Control Group {0}", {std::to_string(argument)});
            return true;
        case kHudActionReplayPlay:
            *tip = tip_of("Play or Pause", "P", {});
            return true;
        case kHudActionReplaySlower:
            *tip = tip_of("Slower", "D", {});
            return true;
        case kHudActionReplayFaster:
            *tip = tip_of("Faster", "U", {});
            return true;
        case kHudActionReplayTv:
            *tip = tip_of("Replay TV", bound_key(kKeyActionTv), {kTvLine});
            return true;
        case kHudActionReplayFollow:
            *tip = tip_of("Follow", bound_key(kKeyActionFollow), {kFollowLine});
            return true;
        case kHudActionReplaySeek:
            *tip = seek_tip(snapshot);
            return true;
        case kHudActionStatsPopup:
            *tip = tip_of("Stats", "F1", {"Every figure of every player."});
            return true;
        case kHudActionStatsSide:
            *tip = tip_of("Stats at the Side", "Shift+F1", {});
            return true;
        case kHudActionStatsPage: {
            static const char* const kPages[4] = {"Overview", "Income", "Army", "Units Lost"};
            // -1 and -2 stand for next and previous. Other values wrap into the four pages,
            // negatives included: 6 gives 2, "Army", and -3 gives (-3 + 4) % 4 = 1, "Income".
            if (argument == -1) {
                *tip = tip_of("Next Page", "Tab", {});
            } else if (argument == -2) {
                *tip = tip_of("Page Before", "Shift+Tab", {});
            } else {
                *tip = tip_of(kPages[((argument % 4) + 4) % 4], "", {});
            }
            return true;
        }
        case kHudActionVisionPlayer: {
            // The argument is a player slot. With no such player there is no tip, and *tip is left
            // untouched.
            const PortHudPlayerRow* player = player_of_slot(snapshot, argument);
            if (player == nullptr) {
                return false;
            }
            *tip       = PortHudTipContent();
            tip->title = vision_title(*player);
            return true;
        }
        default:
            return false;
    }
}

// Gives each argument its own id, so that moving from one group to the next counts as a new tip:
// group 3 is 103. The page actions -2 and -1 become 600 and 601, with page 0 at 602.
int action_tip_id(int action, int argument, const PortHudSnapshot& snapshot) {
    switch (action) {
        case kHudActionGroup:
            return 100 + argument;
        case kHudActionReplaySeek:
            // The elapsed seconds are in the id, so the clock in the seek tip is rebuilt when the
            // second has changed since the last update.
            return 1000 + snapshot.replay_elapsed;
        case kHudActionStatsPage:
            return 602 + argument;
        case kHudActionVisionPlayer:
            return 700 + argument;
        default:
            return action;
    }
}

// The replay bar's slots, the players slot and the stats slot.
void update_replay_bar_tip(const PortHudHit& hit, double x, double y, const PortHudSnapshot& snapshot) {
    const PortHudBox  whole = {0, 0, hit.width, hit.height};
    PortHudTipContent tip;
    int               id = -1;
    switch (hit.slot) {
        case kHudSlotPlay:
            // Paused and running have separate ids, so the tip switches between "Play" and "Pause"
            // under a resting pointer once it is next updated.
            id  = snapshot.replay_paused != 0 ? 200 : 201;
            tip = tip_of(id == 200 ? "Play" : "Pause", "P", {});
            break;
        case kHudSlotSlower:
            id  = 202;
            tip = tip_of("Slower", "D", {});
            break;
        case kHudSlotFaster:
            id  = 203;
            tip = tip_of("Faster", "U", {});
            break;
        case kHudSlotTv:
            id  = 204;
            tip = tip_of("Replay TV", bound_key(kKeyActionTv), {kTvLine});
            break;
        case kHudSlotFollow:
            id  = 205;
            tip = tip_of("Follow", bound_key(kKeyActionFollow), {kFollowLine});
            break;
        case kHudSlotPlayers: {
            const PortHudLayer* layer = layer_of(hit);
            if (layer == nullptr) {
                break;
            }
            // The rows are laid out again from the layer's settings and the hit's size, in the
            // hit's local units, the same units as x and y.
            std::vector<PortHudPlayersRow> rows;
            hud_players_rows(
                layer->members.rows, hit.width, hit.height,
                std::span<const PortHudPlayerRow>(snapshot.players, size_t(snapshot.player_count)), rows);
            // Edges count as inside on all four sides.
            const auto holds = [x, y](const PortHudBox& b) {
                return x >= b.x && y >= b.y && x <= b.x + b.w && y <= b.y + b.h;
            };
            for (const PortHudPlayersRow& row : rows) {
                // row.player is an index into the snapshot's players and is negative for rows that
                // show none, so it is checked before it is used.
                if (row.player >= 0 && row.player < snapshot.player_count) {
                    const PortHudPlayerRow& p = snapshot.players[row.player];
                    if (snapshot.replay != 0 && p.eye != 0 && holds(row.square)) {
                        tip.title = vision_title(p);
                        // The seen flag is the id's lowest step: slot 3 gives 306 unseen and 307
                        // seen. A click that flips the vision therefore brings up the other title.
                        show_hud_tip_at(300 + 2 * p.slot + (p.seen != 0 ? 1 : 0), tip, hit, row.square);
                        return;
                    }
                }
            }
            // Runs only after no vision square held the point. It looks for the row that stands
            // for no player and reports no hidden ones.
            for (const PortHudPlayersRow& row : rows) {
                if (row.player < 0 && row.hidden_count == 0 && holds(row.box)) {
                    show_hud_tip_at(403, tip_of("Every player, in the stats", "F1", {}), hit, row.box);
                    return;
                }
            }
            break;
        }
        case kHudSlotStats: {
            const PortHudLayer* layer = layer_of(hit);
            if (layer == nullptr) {
                break;
            }
            const int             view   = layer->members.stats.view;
            const StatsRowLimits& limits = layer->members.stats.limits;
            std::string           text, key;
            StatsHit              box;
            // The result serves as both the answer and the id: negative means nothing under the
            // point. The text and key arrive finished and are not translated again here.
            const int             found =
                stats_slot_tooltip(view, hit.width, hit.height, limits, x, y, snapshot, &text, &key, &box);
            if (found >= 0) {
                tip.title = text;
                tip.key   = key;
                show_hud_tip_at(found, tip, hit, {box.x, box.y, box.w, box.h});
                return;
            }
            break;
        }
        default:
            break;
    }
    // Reached with no id when the players or stats slot has nothing under the point or the hit has
    // no layer; a tip from an earlier place then goes away.
    if (id < 0) {
        hide_shown_hud_tip();
        return;
    }
    show_hud_tip_at(id, tip, hit, whole);
}

}  // namespace

// Also -1 while a classic help is up, since that one is shown without keeping an id.
int hud_tip_shown_id() {
    return shown_id;
}

// Appends to the lines already in the tip and stops at kHudTipLines, dropping the rest. Blank
// lines are skipped and take no place: "a\n\nb" adds two lines. With convert set the text is read
// as CP949, otherwise its bytes are kept.
void add_tip_lines(PortHudTipContent& tip, std::string_view text, bool convert) {
    while (!text.empty() && tip.lines.size() < kHudTipLines) {
        const size_t           feed = text.find('\n');
        const std::string_view line = text.substr(0, feed);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        if (!line.empty()) {
            tip.lines.push_back(convert ? cp949_to_utf8(line) : std::string(line));
        }
    }
}

// The box is in the hit's local units. Returns true without redrawing when the id is already up.
bool show_hud_tip_at(int id, const PortHudTipContent& tip, const PortHudHit& hit, const PortHudBox& box) {
    if (id == shown_id) {
        return true;
    }
    double       left = std::numeric_limits<double>::max(), top = left;
    double       right = -left, bottom = -left;
    const double xs[2] = {box.x, box.x + box.w};
    const double ys[2] = {box.y, box.y + box.h};
    // All four corners are mapped because the hit's transform may rotate or mirror; the anchor is
    // the upright rectangle around them. With a=0, b=1, c=-1, d=0, e=100, f=50, a 40 by 10 box at
    // the origin becomes left 90, top 50, width 10, height 40.
    for (double x : xs) {
        for (double y : ys) {
            const double X = hit.a * x + hit.c * y + hit.e;
            const double Y = hit.b * x + hit.d * y + hit.f;
            left           = std::min(left, X);
            right          = std::max(right, X);
            top            = std::min(top, Y);
            bottom         = std::max(bottom, Y);
        }
    }
    const PortHudRect anchor = {left, top, right - left, bottom - top};
    const bool        shown  = hud_show_tip(&tip, &anchor, hit.panel);
    // A refused tip leaves -1, so the next call with the same id tries again.
    shown_id                 = shown ? id : -1;
    return shown;
}

// Clears whatever is up, even with shown_id at -1, which makes it the call that also takes down a
// classic help.
void hide_hud_tip() {
    shown_id = -1;
    hud_show_tip(nullptr, nullptr, -1);
}

// Does nothing at -1, so pointer moves over tipless places leave a classic help standing.
void hide_shown_hud_tip() {
    if (shown_id != -1) {
        hide_hud_tip();
    }
}

void update_hud_tip(const PortHudHit* hit, double x, double y) {
    if (hit == nullptr) {
        hide_shown_hud_tip();
        return;
    }
    const PortHudSnapshot& snapshot = hud_frame_snapshot();
    // Relies on the slot constants from kHudSlotPlay to kHudSlotStats being consecutive. These
    // slots are handled before the hit's action is looked at.
    if (hit->slot >= kHudSlotPlay && hit->slot <= kHudSlotStats) {
        update_replay_bar_tip(*hit, x, y, snapshot);
        return;
    }
    int        action   = hit->action;
    int        argument = hit->actionArg;
    PortHudBox box      = {0, 0, hit->width, hit->height};
    // Only a hit without a known action gets one from its slot; an action set by the design comes
    // first.
    if (action < 0 || action == kHudActionUnknown) {
        action = -1;
        if (hit->slot == kHudSlotIdle) {
            action = kHudActionIdle;
        } else if (hit->slot == kHudSlotArmy) {
            action = kHudActionArmy;
        } else if (hit->slot == kHudSlotGroups) {
            // Narrows box to the one group under the point, so the tip is anchored there and not
            // to the whole slot. Box 0 is group 1 and box 9 is group 0, through (i + 1) % 10.
            // Between the boxes the action stays -1 and the tip is hidden.
            const int i = hud_group_box(*hit, x, y, &box);
            if (i >= 0) {
                action   = kHudActionGroup;
                argument = (i + 1) % 10;
            }
        }
    }
    const int id = action < 0 ? -1 : action_tip_id(action, argument, snapshot);
    // Tested before building, which spares the translation and formatting on each move within the
    // same item.
    if (id == shown_id) {
        return;
    }
    if (id == -1) {
        hide_shown_hud_tip();
        return;
    }
    PortHudTipContent tip;
    if (!action_tip(action, argument, snapshot, &tip)) {
        return;
    }
    // The design's own text replaces the title only; key and lines stay those of the action.
    if (!hit->tooltip.empty()) {
        tip.title = hit->tooltip;
    }
    show_hud_tip_at(id, tip, *hit, box);
}

// Finds the hit and local box that show a classic control, by card button when button is 0 or
// more, otherwise by the screen point (x, y). On false, the two outputs are not written.
bool hud_console_box(int button, int x, int y, const PortHudHit** found, PortHudBox* box) {
    const std::vector<PortHudHit>& hits = hud_hits();
    if (button >= 0) {
        // Goes from the end of the list, so the last card that shows this button wins. The point
        // plays no part here.
        for (size_t i = hits.size(); i-- > 0;) {
            PortHudSlotControl c;
            if (hits[i].slot == kHudSlotCard && hud_slot_control(hits[i], button, &c)) {
                *found = &hits[i];
                *box   = c.area;
                return true;
            }
        }
        return false;
    }
    // Of all controls whose classic rectangle holds the point, the one drawn with the smallest
    // area wins, so a control lying within a larger one is preferred. On equal areas the earlier
    // hit stays.
    double best = std::numeric_limits<double>::infinity();
    for (const PortHudHit& hit : hits) {
        // A card slot stands for nine buttons, each tried in turn; other slots have one control,
        // asked for with -1.
        const int buttons = hit.slot == kHudSlotCard ? 9 : 1;
        for (int b = 0; b < buttons; ++b) {
            PortHudSlotControl c;
            if (!hud_slot_control(hit, hit.slot == kHudSlotCard ? b : -1, &c)) {
                continue;
            }
            const int    left = c.left + c.rect.left, top = c.top + c.rect.top;
            const int    right = c.left + c.rect.right, bottom = c.top + c.rect.bottom;
            const double area = c.area.w * c.area.h;
            if (x >= left && x <= right && y >= top && y <= bottom && area < best) {
                best   = area;
                *found = &hit;
                *box   = c.area;
            }
        }
    }
    return best < std::numeric_limits<double>::infinity();
}

// Takes the first line of a classic title, drops its control bytes and reports where the hotkey
// letter begins. With hotkey set, "A", byte 3, "ttack" gives "Attack" and mark 1. A marker with no
// printable byte after it leaves mark at -1.
std::string hud_classic_title(std::string_view title, bool hotkey, int* mark) {
    title = title.substr(0, title.find('\n'));
    std::string before, after;
    bool        marked = false, pending = false;
    for (const char ch : title) {
        if (static_cast<uint8_t>(ch) == 3 && hotkey && !marked) {
            pending = true;
            continue;
        }
        // Bytes under 32 do not occur inside a two-byte CP949 character, so dropping them one by
        // one cannot split a letter.
        if (static_cast<uint8_t>(ch) < 32) {
            continue;
        }
        if (pending && !marked) {
            marked  = true;
            pending = false;
        }
        (marked ? after : before) += ch;
    }
    // The mark is a byte offset into the UTF-8 result, so the part before the letter is converted
    // alone to measure it; a Korean syllable takes two bytes in CP949 but three in UTF-8.
    const std::string head = cp949_to_utf8(before);
    *mark                  = marked ? static_cast<int>(head.size()) : -1;
    return marked ? cp949_to_utf8(before + after) : head;
}

// Returns false, with nothing shown or changed, when no design is drawn, the title is null or the
// design does not show the control. The key, lines, costs and icons may each be null; costs and
// icons otherwise need four entries.
bool show_console_tip_on_hud(int button, int x, int y, const char* title, bool hotkey, const char* key,
                             const char* lines, const int* costs, const int* icons) {
    if (!hud_design_drawn() || title == nullptr) {
        return false;
    }
    const PortHudHit* hit = nullptr;
    PortHudBox        box;
    if (!hud_console_box(button, x, y, &hit, &box)) {
        return false;
    }
    PortHudTipContent tip;
    tip.title = hud_classic_title(title, hotkey, &tip.mark);
    tip.key   = key != nullptr ? std::string(key).substr(0, 47) : std::string();
    add_tip_lines(tip, lines != nullptr ? lines : "", true);
    if (costs != nullptr) {
        const PortHudSnapshot& snapshot = hud_frame_snapshot();
        // The costs are minerals, gas, supply and energy in that order. One below 1 leaves its
        // text empty.
        for (int i = 0; i < 4; ++i) {
            if (costs[i] >= 1) {
                tip.costs[i] = std::to_string(costs[i]);
            }
        }
        tip.lacking[0] = snapshot.minerals < costs[0];
        tip.lacking[1] = snapshot.gas < costs[1];
        // With 17 of 18 supply used, a cost of 2 is lacking, as 18 < 19. The test for a cost above
        // 0 matters when supply is already over the maximum: without it, something that needs no
        // supply would be marked too.
        tip.lacking[2] = costs[2] > 0 && snapshot.supply_max < snapshot.supply_used + costs[2];
        tip.lacking[3] = costs[3] > 0 && snapshot.unit_energy < costs[3];
    }
    if (icons != nullptr) {
        std::copy(icons, icons + 4, tip.races);
    }
    // A classic help is shown under no id of its own, so the next mouse move over the HUD builds afresh.
    shown_id         = -1;
    const bool shown = show_hud_tip_at(-2, tip, *hit, box);
    // show_hud_tip_at has just stored -2 on success; it is cleared so that a second help, for
    // another control, is not taken for the one already up.
    shown_id         = -1;
    return shown;
}
