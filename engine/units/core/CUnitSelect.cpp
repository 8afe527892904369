/*
 * Keeps two separate selections: a row of units per player, changed by commands on behalf of the
 * acting player, and the local player's own list, changed at once by clicks, boxes and recalls.
 * Screen picking takes units from the finder, filters and merges them and ends in select_units,
 * which swaps the list, moves the circles and raises selection_changed with its send flag. Hotkey
 * groups hold unit ids instead of pointers: ten numbered groups, then remembered ones reused
 * oldest first. Lists are packed from index 0 and end at the first null or zero id, so a removal
 * must close the gap.
 */
#include "units/core/CUnitSelect.h"

#include <algorithm>
#include <cstring>

#include "base/UnitId.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "map/los.h"
#include "map/view_services.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/UnitTypeRules.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/record/record_events.h"
#include "world/map_state.h"

namespace {

inline constexpr int      kRowRoom          = kMaxPlayerSlots;
inline constexpr int      kClassicMaximum   = 12;
inline constexpr int      kBigMaximum       = kSelectionRoom;
inline constexpr int      kVirtualShift     = 0x10;
inline constexpr int      kVirtualControl   = 0x11;
inline constexpr int      kVirtualAlt       = 0x12;
inline constexpr uint32_t kBigSelectionRule = 0x40;

// Either kClassicMaximum or kBigMaximum. It is also the stride of the hotkey group table, so a
// change moves the start of every group but the first; settle it before groups are filled.
int selection_max = kClassicMaximum;

// Packed rows: the first null ends a row. A row at kBigMaximum has no null at all, so readers must
// also stop at selection_max.
CUnit*   player_rows[kRowRoom][kSelectionRoom];
// One entry longer than the largest selection, so even a full list still ends in a null.
CUnit*   local_list[kSelectionRoom + 1];
CUnit*   console_list[kSelectionRoom + 1];
CUnit*   console_shown = nullptr;
CUnit*   leader        = nullptr;
// One flat table of ids; hotkey_group computes where a group starts. Id 0 marks the end of a
// group.
UnitId   groups[kRowRoom * kHotkeyGroups * kSelectionRoom];
// The low 16 bits of turn_counter at the last use of each remembered group; they decide which one
// is newest and which is overwritten next.
uint16_t stamps[kRowRoom][kRememberedSlots];
CUnit*   forced_unit = nullptr;
// The one cursor shared by all walks over a selection: starting a second walk inside a first one
// restarts the first.
int      iterator    = 0;
// Player whose command is being carried out; a negative value means none, and the local player
// stands in.
int      acting      = -1;

// The double-click flag of the last drag start: a click then picks the clicked unit's kind on the view.
bool double_click_start = false;

int row_of_acting() {
    return acting_player();
}

bool row_ok(int row) {
    return row >= 0 && row < selection_row_count();
}

// Counts up to the first null, so a gap would hide everything behind it. The room bound is needed
// for full rows, which hold no null.
int list_count(CUnit* const* list, int room) {
    int n = 0;
    while (n < room && list[n] != nullptr) {
        ++n;
    }
    return n;
}

bool is_subunit_type(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeSubunit) != 0;
}

// For a subunit type the subunit link leads back to the unit that carries it, so a hit on the
// subunit selects its carrier. Other units, and subunits without a link, come back unchanged.
CUnit* base_of(CUnit* u) {
    return is_subunit_type(u) && u->subunit != nullptr ? u->subunit : u;
}

bool hidden_sprite(const CUnit* u) {
    return u->sprite == nullptr || (u->sprite->flags & kSpriteHidden) != 0;
}

bool fits_group(const CUnit* u) {
    return unit_fits_group_selection(u, selection_max);
}

// The local player sees the fields of his power sources while one of them is selected.
bool shows_power_fields(const CUnit* u) {
    return !replay_playing && u->owner == local_player_slot && (u->status & kUnitCompleted) &&
           is_power_source(u->unit_type);
}

// The marks take the colour of how the local player stands to the owner: his own, an ally's, an enemy's.
int relation_colour(const CUnit* u) {
    return player_relation(u->owner);
}

// Invincible types show only the circle: a health bar would show hit points that never change.
bool shows_only_circle(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeInvincible) != 0;
}

// Marks a unit as selected at position index of the local list. A unit without a sprite gets no
// marks, but a power source still raises its event.
void show_circle(CUnit* u, int index) {
    if (CSprite* s = u->sprite; s != nullptr) {
        if (shows_only_circle(u)) {
            sprite_show_selection_circle(s, relation_colour(u));
            // Only the circle is drawn on this path, so the flag and the index are set by hand;
            // the other path hands the index to sprite_show_bars.
            s->flags |= kSpriteBars;
            s->selection_index = static_cast<uint8_t>(index);
        } else {
            sprite_show_bars(s, u, index, relation_colour(u));
        }
    }
    if (shows_power_fields(u)) {
        power_source_marked.raise({u, true});
    }
}

void hide_circle(CUnit* u) {
    if (u->sprite != nullptr) {
        // Clears the selected flag, the bar when there is one, and the circle.
        sprite_hide_bars(u->sprite);
    }
    if (shows_power_fields(u)) {
        power_source_marked.raise({u, false});
    }
}

// A group entry is usable when it still names a unit the acting player may select.
bool usable(UnitId id, int n, int player) {
    // The n <= 1 exception lets a unit that cannot be grouped sit in a hotkey group by itself: a
    // lone one passes with n = 1, while the same unit among three entries is refused.
    CUnit* u = unit_from_id(id);
    return u != nullptr && !hidden_sprite(u) && u->owner == player && (fits_group(u) || n <= 1);
}

int group_length(const UnitId* g) {
    int n = 0;
    while (n < selection_max && g[n] != 0) {
        ++n;
    }
    return n;
}

// Gathers a group's usable units without changing the group; pruning is left to
// recall_hotkey_group_command. `out` needs room for selection_max entries. last_taken tells
// whether the group's final entry was among those taken.
int collect_usable(int row, int group, CUnit** out, bool* last_taken) {
    const UnitId* g     = hotkey_group(row, group);
    const int     n     = group_length(g);
    int           count = 0;
    *last_taken         = false;
    for (int i = 0; i < n; ++i) {
        if (usable(g[i], n, acting_player())) {
            out[count++] = unit_from_id(g[i]);
            *last_taken  = i == n - 1;
        }
    }
    return count;
}

void show_rally_if_lone(CUnit* const* units, int count);

void recall_units(int group, int row) {
    CUnit*    units[kSelectionRoom];
    bool      last  = false;
    const int count = collect_usable(row, group, units, &last);
    // A group with nothing usable leaves the present selection as it is.
    if (count == 0) {
        return;
    }
    // The rally point shows only if the one usable unit is also the group's last entry: with three
    // entries it shows when just the third survives, not when just the first does.
    if (last) {
        show_rally_if_lone(units, count);
    }
    selection_changed.raise({SelectionChanged::Kind::emptied});
    // Sent with send off, because hotkey_group_recalled below reports the recall as a whole.
    select_units(count, units, true, false);
    hotkey_group_recalled.raise({group, count, units});
}

bool visible_and_pickable(CUnit* u) {
    if (u->sprite == nullptr) {
        return false;
    }
    // A viewer of other players tests against all watched players' bits at once; otherwise the
    // local view's bits decide.
    const uint32_t mask = viewer_watches_others() ? replay_viewer_bits : view_unseen_bits;
    const bool     all  = replay_playing && replay_reveal_all;
    if (!all && !(u->sprite->visibility & mask)) {
        return false;
    }
    // Not unit_is_hidden_from: the pick tests the detection word against the whole local viewer mask
    // (every replay viewer at once), not one player, and a reveal-all replay sees through every cloak.
    if ((u->status & kUnitCloakBits) && !all && !(u->visibility & mask)) {
        return false;
    }
    return !unit_type_not_selectable(u->unit_type);
}

// Strict comparison: with equal keys neither unit is below the other. Both units must have a
// sprite, which visible_and_pickable has established for the units that reach this.
bool drawn_below(const CUnit* a, const CUnit* b) {
    return draw_order_key(a->sprite, draw_order_extended) < draw_order_key(b->sprite, draw_order_extended);
}

// Decides which units a Ctrl-click or double-click adds to the clicked one: same owner, type,
// burrowed state, cloak state and hallucination state.
bool same_kind_as_model(const CUnit* r, const CUnit* model) {
    if (r->owner != model->owner || r->unit_type != model->unit_type) {
        return false;
    }
    if ((r->status & kUnitBurrowed) != (model->status & kUnitBurrowed)) {
        return false;
    }
    // A unit hidden merely by another's cloaking field skips the cloak comparison, so standing
    // inside the field does not split it from its kind. Only r is examined for this, not the
    // model.
    const bool field_only = (r->status & kUnitFieldCloaked) && !(r->status & kUnitBurrowed);
    if (!field_only && (r->status & kUnitCloaked) != (model->status & kUnitCloaked)) {
        return false;
    }
    return (r->status & kUnitHallucination) == (model->status & kUnitHallucination);
}

void show_rally_if_lone(CUnit* const* units, int count) {
    // The count is tested first, so an empty list is never read.
    if (count == 1 && units[0]->owner == acting_player() && type_has_rally_point(units[0])) {
        rally_unit_chosen.raise({units[0]});
    }
}

}  // namespace

bool    selections_team_game = false;
int32_t turn_counter         = 0;

// --- mode and players

void setup_selection_tables() {
    // Two conditions must hold for the big maximum: program rules or an extended game, and the
    // rule bit itself. Rows, lists and single pointers are emptied here, but hotkey groups and
    // their stamps are not; clear_hotkey_groups does that.
    const bool big = (program_rules_apply() || game_is_extended()) && (rules_flags() & kBigSelectionRule);
    selection_max  = big ? kBigMaximum : kClassicMaximum;
    std::memset(player_rows, 0, sizeof player_rows);
    std::memset(local_list, 0, sizeof local_list);
    std::memset(console_list, 0, sizeof console_list);
    console_shown = nullptr;
    leader        = nullptr;
    forced_unit   = nullptr;
}

int selection_maximum() {
    return selection_max;
}

// Snaps the argument to one of the two legal maxima: 5 gives 12, and 13 already gives kBigMaximum.
// It does not touch the lists or move stored groups to the new stride.
void set_selection_maximum(int maximum) {
    selection_max = maximum > kClassicMaximum ? kBigMaximum : kClassicMaximum;
}

int selection_row_count() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicRows;
}

void set_acting_player(int player) {
    acting = player;
}

void clear_acting_player() {
    acting = -1;
}

int acting_player() {
    return acting >= 0 ? acting : local_player_slot;
}

// --- synchronised selections

CUnit* first_selected_unit() {
    // A forced unit replaces the whole row for the walk. Setting the cursor to the end makes the
    // next next_selected_unit return null, so the caller sees exactly one unit.
    if (forced_unit != nullptr) {
        iterator = selection_max;
        return forced_unit;
    }
    iterator = 0;
    return next_selected_unit();
}

CUnit* next_selected_unit() {
    const int row = row_of_acting();
    if (!row_ok(row)) {
        return nullptr;
    }
    while (iterator < selection_max) {
        CUnit* u = player_rows[row][iterator];
        if (u == nullptr) {
            return nullptr;
        }
        // Removing a dead unit shifts the later ones down, so the cursor must stay put. With A,
        // dead, C and the cursor at 1, the row becomes A, C, and C is returned from index 1.
        // Advancing here would skip it.
        if (unit_is_dead(u)) {
            remove_unit_from_all_selections(u);
            continue;
        }
        ++iterator;
        return u;
    }
    return nullptr;
}

bool has_forced_selection_unit() {
    return forced_unit != nullptr;
}

void set_forced_selection_unit(CUnit* unit) {
    forced_unit = unit;
}

CUnit* player_selection_unit(int row, int i) {
    return row_ok(row) && i >= 0 && i < selection_max ? player_rows[row][i] : nullptr;
}

// Returns how many units were stored, 0 or 1, so a caller can add the result to its next free
// index and leave no gap. It overwrites the entry and does not look for duplicates; callers clear
// the row first and fill it in order.
int put_in_selection(CUnit* unit, int row, int i) {
    if (unit == nullptr || !row_ok(row) || i < 0 || i >= selection_max || hidden_sprite(unit)) {
        return 0;
    }
    // The first place takes a unit of any owner or kind, which allows a lone foreign unit or
    // building. From the second place on, units must be groupable and belong to the acting player.
    if (i > 0 && (!fits_group(unit) || unit->owner != acting_player())) {
        return 0;
    }
    player_rows[row][i] = unit;
    if (shares_selection_with_local(row)) {
        sprite_team_circle_add(unit->sprite, kAllyCircleColour);
    }
    return 1;
}

// Returns how many units remain, which is the old count when the unit was not there and 0 for a
// bad row. Only the row changes; circles are the caller's business.
int remove_from_selection(CUnit* unit, int row) {
    if (!row_ok(row)) {
        return 0;
    }
    CUnit**   r  = player_rows[row];
    const int n  = list_count(r, selection_max);
    int       at = 0;
    while (at < n && r[at] != unit) {
        ++at;
    }
    if (at == n) {
        return n;
    }
    // Closes the gap in order. With a maximum of 12 and the unit at 3, the eight entries 4 to 11
    // move down by one, and entry 11 is then cleared so it does not appear twice.
    std::memmove(r + at, r + at + 1, sizeof(CUnit*) * static_cast<size_t>(selection_max - at - 1));
    r[selection_max - 1] = nullptr;
    return n - 1;
}

void deselect_unit_for_player(CUnit* unit, int row) {
    if (shares_selection_with_local(row) && unit->sprite != nullptr) {
        sprite_team_circle_remove(unit->sprite);
    }
    remove_from_selection(unit, row);
}

void clear_player_selection(int row) {
    if (!row_ok(row)) {
        return;
    }
    // Worked out once for the row: only an ally's selection put team circles on sprites, so only
    // then are there any to take off.
    const bool shared = shares_selection_with_local(row);
    for (int i = 0; i < selection_max; ++i) {
        CUnit* u = player_rows[row][i];
        if (shared && u != nullptr && u->sprite != nullptr) {
            sprite_team_circle_remove(u->sprite);
        }
        player_rows[row][i] = nullptr;
    }
}

// Takes the unit out of the synchronised rows and hides its local marks. local_list is not edited
// here; unit_left_selections tells listeners that the unit is gone.
void remove_unit_from_all_selections(CUnit* unit) {
    for (int row = 0; row < selection_row_count(); ++row) {
        remove_from_selection(unit, row);
    }
    hide_circle(unit);
    unit_left_selections.raise({unit});
}

void remove_unit_from_hotkey_groups(const CUnit* unit) {
    const UnitId id = unit_to_id(unit);
    // Id 0 means an empty entry, so searching for it would make no sense.
    if (id == 0) {
        return;
    }
    for (int row = 0; row < selection_row_count(); ++row) {
        for (int group = 0; group < kHotkeyGroups; ++group) {
            UnitId* g = hotkey_group(row, group);
            int     n = group_length(g);
            // The recall's own pruning: the last entry takes the place, so that a group reads the same
            // whether its dead unit left at once or at the next recall.
            for (int j = 0; j < n;) {
                if (g[j] == id) {
                    // The entry moved in from the end has not been compared yet, so j stays.
                    // Removing A from A, B, C gives C, B; when A is itself last, the second write
                    // clears it.
                    g[j]     = g[n - 1];
                    g[n - 1] = 0;
                    --n;
                } else {
                    ++j;
                }
            }
        }
    }
}

void selection_forget_unit(CUnit* unit) {
    // Drops the two single pointers that could otherwise outlive the unit. Losing the shown unit
    // raises an event, losing the leader does not.
    if (console_shown == unit) {
        console_shown = nullptr;
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
    if (leader == unit) {
        leader = nullptr;
    }
}

bool shares_selection_with_local(int row) {
    const int local = local_player_slot;
    // The local player's own row never counts as shared, since it would otherwise get an ally's
    // circles on top of its own marks.
    if (row == local || row < 0 || row >= kClassicRows || local < 0 || local >= kClassicPlayerSlots) {
        return false;
    }
    if (!selections_team_game) {
        return false;
    }
    return player_slots[row].type == 2 && player_slots[local].type == 2 &&
           player_slots[row].force == player_slots[local].force;
}

void reset_selections() {
    setup_selection_tables();
    selections_reset.raise({});
}

// --- the local selection

bool selection_leader_better(const CUnit* current, const CUnit* candidate) {
    // A working unit beats a disabled one whatever their ranks: if just one is disabled, the
    // candidate wins exactly when the current leader is that one.
    const bool current_off   = unit_is_disabled(current);
    const bool candidate_off = unit_is_disabled(candidate);
    if (current_off != candidate_off) {
        return current_off;
    }
    // Rank and its increase are added and cut to 8 bits before the comparison. The test is strict,
    // so on a tie the unit that comes earlier in the list stays leader.
    const uint8_t a = static_cast<uint8_t>(units_dat.rank[current->unit_type] + current->rank_increase);
    const uint8_t b = static_cast<uint8_t>(units_dat.rank[candidate->unit_type] + candidate->rank_increase);
    return b > a;
}

// Replaces the whole local selection. Entries of `units` must not be null up to `count`; a count
// above the maximum is cut, and 0 empties the selection. `announce` also picks a new leader, while
// `send` is only passed on to the listeners.
void select_units(int count, CUnit* const* units, bool announce, bool send) {
    count                           = std::clamp(count, 0, selection_max);
    CUnit* next[kSelectionRoom + 1] = {};
    for (int i = 0; i < count; ++i) {
        // Copied aside before anything is cleared, so a caller may pass local_list itself.
        next[i] = base_of(units[i]);
    }
    // Old marks go before new ones appear. In the other order, a unit that stays selected would
    // lose the circle it had just been given.
    for (int i = 0; i < selection_max && local_list[i] != nullptr; ++i) {
        hide_circle(base_of(local_list[i]));
    }
    std::memset(local_list, 0, sizeof local_list);
    for (int i = 0; i < count; ++i) {
        local_list[i] = next[i];
        show_circle(next[i], i);
    }
    if (announce) {
        // Without announce the previous leader stays, even if it is no longer in the list.
        leader = count > 0 ? local_list[0] : nullptr;
        for (int i = 1; i < count; ++i) {
            if (selection_leader_better(leader, local_list[i])) {
                leader = local_list[i];
            }
        }
        selection_announced.raise({leader});
    }
    // Raised for an empty selection too, after list, marks and leader are final, so listeners see
    // the finished state.
    selection_changed.raise({SelectionChanged::Kind::replaced, count, local_list, send});
}

// Takes one unit off the local list without sending it on or choosing a leader; a unit that is not
// selected changes nothing.
void deselect_unit(CUnit* unit) {
    const int n  = local_selection_count();
    int       at = 0;
    while (at < n && local_list[at] != unit) {
        ++at;
    }
    if (at == n) {
        return;
    }
    CUnit* copy[kSelectionRoom + 1] = {};
    int    k                        = 0;
    for (int i = 0; i < n; ++i) {
        if (i != at) {
            copy[k++] = local_list[i];
        }
    }
    select_units(k, copy, false, false);
    // n is the count from before the removal, so 1 means the selection has just become empty.
    // Listeners then get `emptied` after `replaced` with count 0.
    if (n == 1) {
        selection_changed.raise({SelectionChanged::Kind::emptied});
    }
}

// Unlike deselect_unit, this sends the change on, and it reselects and raises the event even when
// the unit was not in the list.
void selection_remove_unit(CUnit* unit) {
    CUnit*    kept[kSelectionRoom] = {};
    int       n                    = 0;
    const int max                  = selection_maximum();
    for (int i = 0; i < max; ++i) {
        CUnit* u = local_selection_unit(i);
        if (u == nullptr) {
            break;
        }
        if (u != unit) {
            kept[n++] = u;
        }
    }
    select_units(n, kept, false, true);
}

int local_selection_count() {
    return list_count(local_list, selection_max);
}

CUnit* local_selection_unit(int i) {
    // The bound is the present count, not the maximum, so an index behind the last unit gives
    // null.
    return i >= 0 && i < local_selection_count() ? local_list[i] : nullptr;
}

CUnit* selection_leader() {
    return leader;
}

bool unit_locally_selected(const CUnit* unit) {
    const int n = local_selection_count();
    for (int i = 0; i < n; ++i) {
        if (local_list[i] == unit) {
            return true;
        }
    }
    return false;
}

CUnit** console_selection() {
    return console_list;
}

int console_selection_count() {
    return list_count(console_list, selection_max);
}

CUnit* console_shown_unit() {
    return console_shown;
}

void set_console_shown_unit(CUnit* unit) {
    console_shown = unit;
}

void redraw_selection_colours() {
    // The circle's colour is the owner's relation to the local player, fixed when it was shown: the units
    // of other owners (all of them while a replay plays) show theirs again in the relation now in force.
    const int n = local_selection_count();
    for (int i = 0; i < n; ++i) {
        CUnit* u = local_list[i];
        if (u != nullptr && (replay_playing || u->owner != local_player_slot)) {
            hide_circle(u);
            show_circle(u, i);
        }
    }
}

// Puts the marks back from the lists as they stand, without changing a selection: own circles from
// local_list, then team circles for the rows of allies.
void restore_selection_marks() {
    const int n = local_selection_count();
    for (int i = 0; i < n; ++i) {
        show_circle(local_list[i], i);
    }
    for (int row = 0; row < selection_row_count(); ++row) {
        if (!shares_selection_with_local(row)) {
            continue;
        }
        for (int i = 0; i < selection_max && player_rows[row][i] != nullptr; ++i) {
            if (player_rows[row][i]->sprite != nullptr) {
                sprite_team_circle_add(player_rows[row][i]->sprite, kAllyCircleColour);
            }
        }
    }
}

// --- hotkey groups

UnitId* hotkey_group(int row, int group) {
    static UnitId none[kSelectionRoom];
    if (!row_ok(row) || group < 0 || group >= kHotkeyGroups) {
        // A bad row or group gets a scratch group that callers may write to. It is cleared on
        // every such call, so an earlier caller's writes never show up as entries.
        std::memset(none, 0, sizeof none);
        return none;
    }
    // Groups lie end to end, selection_max entries each: with a maximum of 12, group 3 of row 0
    // starts at entry 36.
    return &groups[(static_cast<size_t>(row) * kHotkeyGroups + static_cast<size_t>(group)) *
                   static_cast<size_t>(selection_max)];
}

// Reads exactly selection_max pointers, so the source must be that long, with nulls behind its
// last unit. Marks are not drawn here; restore_selection_marks does that.
void restore_player_selection_row(int row, CUnit* const* units) {
    if (row_ok(row)) {
        std::copy(units, units + selection_max, player_rows[row]);
    }
}

UnitId* hotkey_group_table() {
    return groups;
}

// Counts the entries in use under the present row count and maximum, which can be fewer than the
// array holds.
size_t hotkey_group_table_entries() {
    return static_cast<size_t>(selection_row_count()) * kHotkeyGroups * static_cast<size_t>(selection_max);
}

uint16_t remembered_group_stamp(int row, int slot) {
    return row_ok(row) && slot >= 0 && slot < kRememberedSlots ? stamps[row][slot] : 0;
}

void recall_hotkey_group(int group) {
    recall_units(group, local_player_slot);
}

void recall_and_center_hotkey_group(int group) {
    // The view moves first, and only for the numbered groups; the recall follows even if centring
    // found no unit.
    if (group >= 0 && group <= 9) {
        center_view_on_group(group);
    }
    recall_hotkey_group(group);
}

int select_recent_group_of_unit(UnitId id) {
    const int row = local_player_slot;
    if (id == 0 || !row_ok(row)) {
        return 0;
    }
    int chosen = -1;
    // Looks through the remembered groups, 10 and up, for the newest one that holds the unit. The
    // stamp test is strict and runs downwards, so of two equal stamps the higher slot wins.
    for (int k = kRememberedSlots - 1; k >= 0; --k) {
        const UnitId* g = hotkey_group(row, 10 + k);
        for (int i = 0; i < selection_max; ++i) {
            if (g[i] == id && (chosen < 0 || stamps[row][k] > stamps[row][chosen])) {
                chosen = k;
            }
        }
    }
    if (chosen < 0) {
        return 0;
    }
    recall_units(10 + chosen, row);
    // 1 means a remembered group was found; the caller then skips its own selection.
    return 1;
}

bool center_view_on_group(int group) {
    if (group < 0 || group > 9) {
        return false;
    }
    const UnitId* g     = hotkey_group(local_player_slot, group);
    const int     n     = group_length(g);
    // Sums in 64 bits, so adding many pixel positions cannot overflow before the division.
    int64_t       sx    = 0;
    int64_t       sy    = 0;
    int           taken = 0;
    for (int i = 0; i < n; ++i) {
        CUnit* u = unit_from_id(g[i]);
        // Close to usable, but without the owner test.
        if (u == nullptr || unit_is_dead(u) || hidden_sprite(u) || !(fits_group(u) || n <= 1)) {
            continue;
        }
        sx += u->position_x;
        sy += u->position_y;
        ++taken;
    }
    if (taken == 0) {
        return false;
    }
    const int32_t ax = static_cast<int32_t>(sx / taken);
    const int32_t ay = static_cast<int32_t>(sy / taken);
    // Centres the average position and rounds down to a multiple of 8 pixels: an average x of 1003
    // in a view 640 wide gives 683, then 680.
    view_set_screen_position((ax - view_width() / 2) & ~7, (ay - view_height() / 2) & ~7);
    return true;
}

void select_units_or_recent_group(int count, CUnit* const* units, bool announce, bool send) {
    // Alt with a single unit brings back the newest remembered group that holds it; if there is
    // none, the plain selection goes ahead.
    if (count == 1 && alt_held() && select_recent_group_of_unit(unit_to_id(units[0])) == 1) {
        return;
    }
    select_units(count, units, announce, send);
}

// Stores the acting player's row in a group, or adds to it when `replace` is off. It reads the
// synchronised row and not local_list, which may already differ.
void assign_hotkey_group_command(int group, bool replace) {
    const int row    = row_of_acting();
    const int player = acting_player();
    if (!row_ok(row) || group < 0 || group >= kHotkeyGroups) {
        return;
    }
    if (group <= 9 && player == local_player_slot) {
        hotkey_group_used.raise({group, true});
    }
    UnitId* g    = hotkey_group(row, group);
    int     fill = 0;
    if (replace) {
        // Cleared before the row is read, so replacing from an empty row or from another player's
        // unit leaves the group empty.
        std::fill(g, g + selection_max, 0);
    } else {
        CUnit* first = unit_from_id(g[0]);
        // A group held by a unit that cannot be grouped accepts no additions.
        if (first != nullptr && !fits_group(first)) {
            return;
        }
        fill = group_length(g);
    }
    // Duplicates are looked for among the entries present before this command; units added by it
    // come from one row.
    const int held = fill;
    for (int i = 0; i < selection_max && fill < selection_max; ++i) {
        CUnit* u = player_rows[row][i];
        if (u == nullptr || u->owner != player) {
            break;
        }
        const UnitId id = unit_to_id(u);
        // A zero id written into the group would end it early and hide the entries after it.
        if (id == 0) {
            continue;
        }
        if (!replace) {
            if (std::find(g, g + held, id) != g + held) {
                continue;
            }
            if (fill > 0 && !fits_group(u)) {
                continue;
            }
        }
        g[fill++] = id;
    }
}

void recall_hotkey_group_command(int group) {
    const int row = row_of_acting();
    if (!row_ok(row) || group < 0 || group >= kHotkeyGroups) {
        return;
    }
    UnitId* g = hotkey_group(row, group);
    int     n = group_length(g);
    if (n == 0) {
        return;
    }
    // Done only once the group is known to have entries, so recalling an empty group keeps the
    // selection.
    clear_player_selection(row);
    int next = 0;
    for (int j = 0; j < n;) {
        if (!usable(g[j], n, acting_player())) {
            // An unusable entry is overwritten by the last one, and j stays so that the moved
            // entry is tested too. A, dead, C, D becomes A, D, C. n shrinks with it, so a unit
            // left as the sole entry may pass even if it cannot be grouped.
            g[j]     = g[n - 1];
            g[n - 1] = 0;
            --n;
            continue;
        }
        // put_in_selection can still refuse a unit; next then does not move, and the row stays
        // packed.
        next += put_in_selection(unit_from_id(g[j]), row, next);
        ++j;
    }
    // Recalling a numbered group stores the result as a remembered group. Recalling a remembered
    // one only renews its stamp, so it is not copied into a second slot.
    if (group <= 9) {
        remember_selection();
        if (acting_player() == local_player_slot) {
            hotkey_group_used.raise({group, false});
        }
    } else {
        stamps[row][group - 10] = static_cast<uint16_t>(turn_counter);
    }
}

void remember_selection() {
    const int row = row_of_acting();
    if (!row_ok(row)) {
        return;
    }
    // Finds the slot with the oldest stamp to overwrite. The strict test keeps the higher slot on
    // a tie: stamps 5, 3, 3 choose slot 2. Right after clear_hotkey_groups, when all are 0, the
    // last slot is filled first.
    int k = kRememberedSlots - 1;
    for (int s = kRememberedSlots - 2; s >= 0; --s) {
        if (stamps[row][s] < stamps[row][k]) {
            k = s;
        }
    }
    UnitId* g = hotkey_group(row, 10 + k);
    std::fill(g, g + selection_max, 0);
    int fill = 0;
    for (int i = 0; i < selection_max; ++i) {
        CUnit* u = player_rows[row][i];
        // Stops at the first unit of another owner, so a selection of a foreign unit stores an
        // empty group, still with a fresh stamp.
        if (u == nullptr || u->owner != acting_player()) {
            break;
        }
        const UnitId id = unit_to_id(u);
        if (id != 0) {
            g[fill++] = id;
        }
    }
    stamps[row][k] = static_cast<uint16_t>(turn_counter);
}

void clear_hotkey_groups() {
    std::memset(groups, 0, sizeof groups);
    std::memset(stamps, 0, sizeof stamps);
    hotkey_groups_cleared.raise({});
}

// --- keys

bool shift_held() {
    return key_state[kVirtualShift] != 0;
}
bool ctrl_held() {
    return key_state[kVirtualControl] != 0;
}
bool alt_held() {
    return key_state[kVirtualAlt] != 0;
}

// --- selecting on screen

bool unit_type_not_selectable(int type) {
    // These types are refused by clicks and boxes through visible_and_pickable; group recalls do
    // not ask this.
    switch (type) {
        case 14:
        case 85:
        case 105:
        case 202:
        case 205:
        case 206:
        case 207:
        case 208:
            return true;
        default:
            return false;
    }
}

bool unit_hit_at_point(const CUnit* unit, int32_t x, int32_t y) {
    // The rectangle test comes before the sprite's own hit test, which then decides on the exact
    // point.
    if (unit->sprite != nullptr && sprite_rect_contains(unit->sprite, x, y) &&
        sprite_hit_test(unit->sprite, x, y)) {
        return true;
    }
    const CUnit* sub = unit->subunit;
    // A carrier is also hit through its subunit's sprite. For a subunit type the link points back
    // to the carrier and is not followed.
    return sub != nullptr && sub != unit && sub->sprite != nullptr && !is_subunit_type(unit) &&
           sprite_rect_contains(sub->sprite, x, y) && sprite_hit_test(sub->sprite, x, y);
}

bool unit_seen_by_local_viewer(const CUnit* unit) {
    if (unit->sprite == nullptr) {
        return false;
    }
    if (viewer_watches_others()) {
        return (unit->sprite->visibility & replay_viewer_bits) != 0 || sprite_seen_by_viewers(unit->sprite);
    }
    return sprite_visible_to(unit->sprite, local_player_slot);
}

CUnit* unit_at_point(int32_t x, int32_t y) {
    // A rectangle one pixel wide and high. Being found is enough to become the first candidate;
    // sprite hits matter only when several units compete.
    CUnit** found = find_units_in_rect(FinderRect{x, y, x + 1, y + 1});
    CUnit*  best  = nullptr;
    int64_t size  = 0;
    for (CUnit** it = found; *it != nullptr; ++it) {
        CUnit* r = base_of(*it);
        if (!visible_and_pickable(r)) {
            continue;
        }
        const UnitPlacementBox& box_r = units_dat_placement_box[r->unit_type];
        const int64_t           c_r   = static_cast<int64_t>(box_r.width) * box_r.height;
        if (best == nullptr) {
            best = r;
            size = c_r;
            continue;
        }
        // A unit drawn above the best so far wins if its sprite is really hit, and its sprite area
        // becomes the size to beat. If the upper one of the two is not hit, the smaller area wins:
        // a 32 by 32 box (1024) replaces one of 64 by 64 (4096).
        if (drawn_below(best, r) && unit_hit_at_point(r, x, y)) {
            best = r;
            size = static_cast<int64_t>(r->sprite->width) * r->sprite->height;
        } else if (!drawn_below(best, r) && unit_hit_at_point(best, x, y)) {
            continue;
        } else if (c_r < size) {
            best = r;
            size = c_r;
        }
    }
    // Gives the finder's result back; `found` must not be read after this.
    finder_pop_result();
    return best;
}

// Filters a finder result into `out`, which needs room for selection_max entries, and returns the
// count. A model, the clicked unit, goes first, and then only units of its kind are added. The
// caller still owns `found` and pops it.
int collect_box_selection(CUnit* const* found, CUnit** out, CUnit* model) {
    int    count = 0;
    CUnit* lone  = nullptr;
    if (model != nullptr) {
        out[count++] = model;
    }
    // Replacement at the maximum starts behind the model, so the clicked unit is never pushed out.
    const int first_free = count;
    for (CUnit* const* it = found; *it != nullptr; ++it) {
        CUnit* r = base_of(*it);
        // A carrier and its subunit can both be in the result and map to the same unit, hence the
        // search for duplicates.
        if (r == model || std::find(out, out + count, r) != out + count || !visible_and_pickable(r)) {
            continue;
        }
        if (fits_group(r) && !replay_playing && r->owner == local_player_slot) {
            if (model != nullptr && !same_kind_as_model(r, model)) {
                continue;
            }
            if (count < selection_max) {
                out[count++] = r;
                continue;
            }
            // At the maximum, units drawn on top win over the first collected one drawn below them.
            for (int i = first_free; i < count; ++i) {
                if (drawn_below(out[i], r)) {
                    out[i] = r;
                    break;
                }
            }
        } else {
            // Foreign units, ungroupable ones and all units in a replay end up here. Just the last
            // one found is kept, as a fallback.
            lone = r;
        }
    }
    // The fallback is used only when nothing else was collected. With a model the count is at
    // least 1, so the model stands alone instead.
    if (count == 0 || (model != nullptr && count == 1)) {
        if (count == 0 || model == nullptr) {
            out[0] = lone;
            count  = lone != nullptr ? 1 : 0;
        }
    }
    // With the big maximum, a box holding both units and buildings keeps the units: three units
    // and two buildings give 3. A box of buildings alone is left whole.
    if (selection_max > kClassicMaximum && model == nullptr && count > 1) {
        int units = 0;
        for (int i = 0; i < count; ++i) {
            units += (units_dat.flags[out[i]->unit_type] & kTypeBuilding) ? 0 : 1;
        }
        if (units > 0) {
            int k = 0;
            for (int i = 0; i < count; ++i) {
                if (!(units_dat.flags[out[i]->unit_type] & kTypeBuilding)) {
                    out[k++] = out[i];
                }
            }
            // Clears the freed tail so the list still ends in null after its new count.
            std::fill(out + k, out + count, nullptr);
            count = k;
        }
    }
    return count;
}

// Adds `units` behind the `count` entries already in `list` and returns the new count. A full list
// comes back unchanged, so shift never pushes out units selected before.
int merge_into_selection(CUnit** list, int count, CUnit* const* units, int n, CUnit* model) {
    if (count >= selection_max) {
        return count;
    }
    if (count > 0 && n > 0) {
        // Only the first unit of each side is checked: a list longer than one holds groupable
        // units of the local player alone, so the first entry speaks for the rest.
        if (!fits_group(units[0]) || units[0]->owner != local_player_slot || !fits_group(list[0]) ||
            list[0]->owner != local_player_slot || replay_playing) {
            return count;
        }
    }
    // Marks off the old selection: duplicates are sought only in it, and only entries behind it
    // may be replaced.
    const int held = count;
    for (int k = 0; k < n; ++k) {
        CUnit* u = units[k];
        if (std::find(list, list + held, u) != list + held) {
            continue;
        }
        if (count < selection_max) {
            list[count++] = u;
            continue;
        }
        for (int i = held; i < count; ++i) {
            // When the list is full, a new unit replaces a newly added one drawn below it. The
            // model replaces any new entry and is never replaced itself, so the clicked unit gets
            // in.
            if (list[i] != model && (u == model || drawn_below(list[i], u))) {
                list[i] = u;
                break;
            }
        }
    }
    return count;
}

void view_map_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    // The view can reach past the map edge, so the rectangle is cut to the map before it is used
    // for a search.
    view_get_map_rect(left, top, right, bottom);
    const int32_t w = map_size.width_pixels;
    const int32_t h = map_size.height_pixels;
    *left           = std::clamp(*left, 0, w);
    *right          = std::clamp(*right, 0, w);
    *top            = std::clamp(*top, 0, h);
    *bottom         = std::clamp(*bottom, 0, h);
}

void click_select(int32_t x, int32_t y) {
    CUnit* q = unit_at_point(x, y);
    if (q == nullptr) {
        return;
    }
    CUnit* list[kSelectionRoom + 1] = {};
    // A double-click widens to the whole view only if the unit is already selected, as it is after
    // a first click that selected it; Ctrl needs no such state.
    if (ctrl_held() || (double_click_start && unit_locally_selected(q))) {
        int32_t l = 0, t = 0, r = 0, b = 0;
        view_map_rect(&l, &t, &r, &b);
        CUnit**   found                         = get_units_in_rect(FinderRect{l, t, r, b});
        CUnit*    collected[kSelectionRoom + 1] = {};
        const int n                             = collect_box_selection(found, collected, q);
        finder_pop_result();
        if (shift_held()) {
            const int held = local_selection_count();
            std::copy(local_list, local_list + held, list);
            const int merged = merge_into_selection(list, held, collected, n, q);
            select_units_or_recent_group(merged, list, true, true);
            return;
        }
        select_units_or_recent_group(n, collected, true, true);
        // Several units have no common rally point to show, so only a single one goes on to the
        // call at the end.
        if (n != 1) {
            return;
        }
    } else if (shift_held() && local_selection_count() > 0) {
        const int held = local_selection_count();
        std::copy(local_list, local_list + held, list);
        if (unit_locally_selected(q)) {
            // Closes the gap in the copy and ends it with null. The unit occurs once, so exactly
            // one fewer remains, possibly none.
            auto end       = std::remove(list, list + held, q);
            *end           = nullptr;
            const int left = held - 1;
            if (alt_held() && left == 1 && select_recent_group_of_unit(unit_to_id(list[0])) == 1) {
                return;
            }
            // Announce is off, so taking a unit away does not choose a new leader.
            select_units(left, list, false, true);
        } else if (held < selection_max && fits_group(list[0]) && list[0]->owner == local_player_slot &&
                   !replay_playing && fits_group(q) && q->owner == local_player_slot) {
            list[held] = q;
            select_units(held + 1, list, true, true);
        }
        // Shift-click ends here even when the unit could not be added, for example at the maximum;
        // the selection then stays as it was.
        return;
    } else {
        select_units_or_recent_group(1, &q, true, true);
    }
    show_rally_if_lone(&q, 1);
}

void select_units_in_box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    CUnit**   found                         = find_units_in_rect(FinderRect{left, top, right, bottom});
    CUnit*    collected[kSelectionRoom + 1] = {};
    const int n                             = collect_box_selection(found, collected, nullptr);
    finder_pop_result();
    // An empty box keeps the present selection.
    if (n == 0) {
        return;
    }
    if (shift_held() && local_selection_count() > 0) {
        CUnit*    list[kSelectionRoom + 1] = {};
        const int held                     = local_selection_count();
        std::copy(local_list, local_list + held, list);
        const int merged = merge_into_selection(list, held, collected, n, nullptr);
        select_units_or_recent_group(merged, list, true, true);
        return;
    }
    select_units_or_recent_group(n, collected, true, true);
    show_rally_if_lone(collected, n);
}

// Set at the start of a drag and read later by click_select, so the flag must already be right
// when the click is handled.
void set_selection_double_click(bool double_click) {
    double_click_start = double_click;
}

bool selection_double_click() {
    return double_click_start;
}

namespace {

// The players' relations changed: the selection circles take the colours of the new relations.
void recolour_selection_circles(const PlayerRelationsSet&, void*) {
    redraw_selection_colours();
}
// Registers the listener during static initialisation. The comma expression exists for that call;
// its value, true, is never read, hence maybe_unused.
[[maybe_unused]] const bool kRelationsSetHeard =
    (player_relations_set.listen(PlayerRelationsSetPlace::selection_circles, recolour_selection_circles),
     true);

}  // namespace
