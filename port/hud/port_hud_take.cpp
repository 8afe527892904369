// take_hud_snapshot: the one moment of a game that every HUD reader shows, filled from the engine's tables.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/ai/AiLevel.h"
#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/los.h"
#include "engine/map/minimap.h"
#include "engine/menus/glue.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_record.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitEnergy.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/TechState.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_cp949.h"
#include "port/base/port_rules.h"
#include "port/base/port_translation.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_seek.h"
#include "port/replay/port_replay_speed.h"
#include "port/svc/svc_modes.h"
#include "port/units/port_big_selection.h"
#include "port/view/port_tv_mode.h"

namespace {

// Fills one PortHudSnapshot with what the HUD shows at this frame, reading the engine's unit,
// player, selection, console and replay state. take_hud_snapshot resets the struct, leaves early
// outside program state 3, settles the shown player, then runs the fill helpers, each of which
// writes its own part of the same struct. Order matters: the observer flag is set before the
// replay and player helpers read it, and the worker tallies made by the walk over the units are
// handed on to the player rows. Several counters are only ever incremented, so they depend on that
// reset.
constexpr uint32_t kSpellCaster   = 0x200000;
// A type listed here is tallied as a worker and is also kept out of the army count.
constexpr int      kWorkerTypes[] = {7, 41, 64};

bool is_worker_type(int type) {
    return std::find(std::begin(kWorkerTypes), std::end(kWorkerTypes), type) != std::end(kWorkerTypes);
}

int32_t value_at(const int32_t* entry) {
    return entry != nullptr ? *entry : 0;
}

// Converts half-unit supply to whole supply, rounding up: 3 halves show as 2, and 4 halves also
// show as 2.
int32_t half_supply(int32_t v) {
    return (v + 1) / 2;
}

// Looks up in two steps, from player to palette index to palette entry, and packs the result as
// 0xRRGGBB, so red 255, green 128, blue 0 gives 0xFF8000. A player without a colour entry comes
// out black.
int32_t palette_colour(int player) {
    const uint8_t* index = player_color_entry(player_minimap_colors, player);
    if (index == nullptr) {
        return 0;
    }
    const PaletteEntry& e = current_palette[*index];
    return (e.red << 16) | (e.green << 8) | e.blue;
}

// The local player's race comes from local_race, and slots 0 to 7 from the slot table. Any other
// player, and any race above 2, gives 1, because the caller uses the result as an index into
// three-entry supply arrays.
int player_race(int player) {
    int race = 1;
    if (player == local_player_slot) {
        race = local_race;
    } else if (player >= 0 && player < 8) {
        race = player_slots[player].race;
    }
    return race > 2 ? 1 : race;
}

bool is_observer() {
    // The lab's watching joins this once its screen exists.
    return is_watching_room_match() || is_observe_watching();
}

// The unit must not be null. Fields whose condition fails are not written and keep their reset
// value, so the has_shields and has_energy flags tell a reader whether the numbers beside them
// mean anything.
void fill_unit(PortHudSnapshot* s, const CUnit* u) {
    s->unit_shown = 1;
    s->unit_type  = u->unit_type;
    s->unit_order = u->order_id;
    copy_utf8_cut(s->unit_name, sizeof s->unit_name, unit_display_name(u));
    // Hit points are held in 256ths and round up, so 1 shows as 1, 256 as 1 and 257 as 2: a unit
    // with any fraction left never reads 0. Shields and energy below round down instead.
    s->unit_hp     = (u->hit_points + 255) / 256;
    s->unit_hp_max = unit_max_hp(u);
    const int type = u->unit_type;
    // The bound on the type comes first because the type indexes the units table.
    if (type < kUnitTypeRoom && units_dat.shields_enabled[type] != 0) {
        s->unit_has_shields = 1;
        s->unit_shields     = u->shields >> 8;
        // A morphing building shows the shields of what it turns into.
        const int effective = unit_effective_type(u);
        s->unit_shields_max =
            effective >= 0 && effective < kUnitTypeRoom ? unit_type_max_shields(effective, u->owner) : 0;
    }
    const bool hallucination = (u->status & kUnitHallucination) != 0;
    // Energy is filled for the local player's own casters, or for any owner's while a replay
    // plays. Hallucinations are left out in both cases.
    if (type < kUnitTypeRoom && (units_dat.flags[type] & kSpellCaster) != 0 && !hallucination &&
        (replay_playing || u->owner == local_player_slot)) {
        s->unit_has_energy = 1;
        s->unit_energy     = u->energy >> 8;
        s->unit_energy_max = unit_max_energy_points(u);
    }
    s->unit_kills = u->kill_count;
    // Two types never show kills, nor does the local player's own hallucination outside a replay.
    // For the rest, an unarmed unit starts showing the count once it has a kill.
    if (type == 47 || type == 50 || (hallucination && u->owner == local_player_slot && !replay_playing)) {
        s->unit_shows_kills = 0;
    } else {
        s->unit_shows_kills = unit_has_weapon(u) || u->kill_count > 0 ? 1 : 0;
    }
}

void fill_selection(PortHudSnapshot* s) {
    const int max      = selection_maximum();
    const int count    = std::min(local_selection_count(), max);
    s->selection_count = count;
    // Pages hold 12 units, rounded up: 12 selected gives 1 page and 13 gives 2. An empty selection
    // still has 1 page.
    s->selection_pages = count <= 12 ? 1 : (count + 11) / 12;
    s->selection_page  = selection_page_start() / 12;
    const int size     = hud_design_page_size();
    // A positive page size from the design replaces both values above. With 20 units and a size of
    // 8 there are 3 pages.
    if (size > 0) {
        s->selection_pages = count > size ? (count + size - 1) / size : 1;
        // The clamp keeps the index on an existing page when the stored start lies past the end of
        // the selection.
        s->selection_page  = std::min(hud_design_page_start() / size, s->selection_pages - 1);
    }
    const int start = selection_page_start();
    for (int k = 0; k < kHudSelectionTypes; ++k) {
        const int    at       = start + k;
        // The position is checked against the maximum before the lookup, and a place without a
        // unit is marked -1.
        const CUnit* u        = at < max ? local_selection_unit(at) : nullptr;
        s->selection_types[k] = u != nullptr ? u->unit_type : -1;
    }
    for (int i = 0; i < count; ++i) {
        const CUnit* u = local_selection_unit(i);
        if (u == nullptr) {
            continue;
        }
        // A unit adds a subgroup only if no earlier selected unit has its type, so types A, B, A
        // count as 2.
        bool earlier = false;
        for (int j = 0; j < i && !earlier; ++j) {
            const CUnit* v = local_selection_unit(j);
            earlier        = v != nullptr && v->unit_type == u->unit_type;
        }
        s->selection_subgroups += earlier ? 0 : 1;
    }
    s->subgroup_index   = selection_subgroup();
    const CUnit* leader = console_shown_unit();
    // With nothing selected the unit fields stay reset, even if the console still names a unit.
    if (count > 0 && leader != nullptr) {
        fill_unit(s, leader);
    }
}

// One walk over the units on the map: every player's workers, and the shown player's idle workers and army.
void count_units(PortHudSnapshot* s, int shown, int32_t* workers) {
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        const bool worker = is_worker_type(u->unit_type);
        // The owner is checked against the row count because it indexes the caller's array, which
        // has exactly that many entries.
        if (worker && !unit_is_dead(u) && u->owner < kHudPlayerRows) {
            ++workers[u->owner];
        }
        if (u->owner != shown) {
            continue;
        }
        // A worker with another order falls through to the army test, which rejects worker types,
        // so no unit is counted in both totals.
        if (worker && (u->order_id == 2 || u->order_id == 3)) {
            ++s->idle_count;
        } else if (hud_counts_as_army(u)) {
            ++s->army_count;
        }
    }
}

void fill_groups(PortHudSnapshot* s) {
    const int row = local_player_slot;
    // Hotkey groups belong to the local player, not the shown one. A local slot outside 0 to 7
    // leaves all group counts at zero.
    if (row < 0 || row >= 8) {
        return;
    }
    const int max = selection_maximum();
    for (int g = 0; g < kHudHotkeyGroups; ++g) {
        const UnitId* ids = hotkey_group(row, g);
        // A group's list ends at the first zero id or at the selection maximum, whichever comes
        // first.
        for (int i = 0; i < max && ids[i] != 0; ++i) {
            const CUnit* u = unit_from_id(ids[i]);
            // An id can outlive its unit, so ids that resolve to nothing or to a dead unit are
            // passed over without ending the list.
            s->group_counts[g] += u != nullptr && !unit_is_dead(u) ? 1 : 0;
        }
    }
}

// A missing panel or control counts as not shown.
bool minimap_control_shown(int id) {
    if (minimap_panel == nullptr) {
        return false;
    }
    const DialogControl* c = dialog_find_control(minimap_panel, id);
    return c != nullptr && (c->flags & kCtrlVisible) != 0;
}

void fill_buttons(PortHudSnapshot* s) {
    uint8_t* shown          = s->button_shown;
    shown[kHudMenu]         = 1;
    shown[kHudTerrain]      = minimap_control_shown(2);
    shown[kHudDiplomacy]    = minimap_control_shown(4);
    shown[kHudMessaging]    = minimap_control_shown(3);
    shown[kHudIdle]         = !replay_playing;
    shown[kHudArmy]         = !replay_playing && own_rules_or_extended();
    // The states are written to three consecutive places starting at kHudPlay, so this order must
    // match the order of the button constants.
    const int32_t states[3] = {replay_play_state(), replay_slower_state(), replay_faster_state()};
    for (int k = 0; k < 3; ++k) {
        shown[kHudPlay + k]          = states[k] != kReplayControlHidden;
        // A negative state greys the button.
        s->button_grey[kHudPlay + k] = states[k] < 0;
    }
    shown[kHudTv]     = replay_playing;
    shown[kHudFollow] = 1;
}

void fill_card(PortHudSnapshot* s) {
    DialogControl* card = command_card_dialog();
    if (card == nullptr) {
        return;
    }
    const CUnit* leader = console_shown_unit();
    // Walks the sibling controls from id 1 and stops at the first id below 1.
    for (const DialogControl* c = dialog_find_control(card, 1); c != nullptr; c = c->next) {
        if (c->id < 1) {
            break;
        }
        const auto* button = static_cast<const CommandButton*>(c->user);
        // The upper bound on the id protects the card array, where id 1 maps to index 0. Skipped
        // places keep present at 0.
        if (c->id > kHudCardPlaces || (c->flags & kCtrlVisible) == 0 || button == nullptr) {
            continue;
        }
        PortHudCardPlace& place = s->card[c->id - 1];
        place.present           = 1;
        place.enabled           = (c->flags & kCtrlDisabled) == 0;
        place.icon              = button->icon;
        // The enabled text is packed: byte 0 is the hotkey, byte 1 the cost kind, and the label
        // starts at byte 2. A place with no text still keeps its icon and enabled state.
        const char* text        = stat_txt_string(button->enabled_text);
        if (text == nullptr || text[0] == '\0') {
            continue;
        }
        const size_t length = std::strlen(text);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        place.hotkey        = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        // A one-byte text is its hotkey alone: the cost kind and the rest are read only where present.
        place.cost_kind  = length > 1 ? static_cast<unsigned char>(text[1]) : 0;
        const char* rest = length > 2 ? text + 2 : "";
        // Only the label is swapped for a disabled button; hotkey and cost kind still come from
        // the enabled text.
        if (!place.enabled && button->disabled_text != 0) {
            int number = button->disabled_text;
            // For cost kind 2 the disabled texts are consecutive by upgrade level, so a base of
            // 300 at level 2 reads string 302. Without a leader the base text is used.
            if (place.cost_kind == 2 && leader != nullptr) {
                number += get_upgrade_level(leader->owner, button->action_value);
            }
            const char* disabled = stat_txt_string(static_cast<uint16_t>(number));
            rest                 = disabled != nullptr ? disabled : "";
        }
        copy_utf8_cut(place.text, sizeof place.text, rest);
    }
}

void fill_replay(PortHudSnapshot* s) {
    s->replay_paused = replay_playback_paused();
    const int speed  = replay_pace_speed_now();
    const int factor = game_speed_factor();
    s->replay_step   = hud_replay_step(speed, factor);
    // Speeds 0 to 6 map to strings 85 to 91; any other speed starts from an empty text.
    std::string text = speed >= 0 && speed <= 6 ? glue_string_if_present(85 + speed) : "";
    if (factor > 1) {
        char suffix[16];
        // The two escaped bytes are the UTF-8 multiplication sign, so a factor of 4 appends " ×4".
        // A factor of 1 adds nothing.
        std::snprintf(suffix, sizeof suffix, " \xC3\x97%d", factor);
        text += suffix;
    }
    copy_utf8_cut(s->replay_speed_text, sizeof s->replay_speed_text, text);
    const uint64_t position = replay_position();
    const uint64_t length   = replay_frame_count();
    const int      pace     = replay_game_speed();
    // In 64 bits: a watched game claims nearly 2^31 frames, which times a frame time overflows 32.
    const uint64_t t   = pace < kGameSpeeds ? static_cast<uint64_t>(frame_time_ms[pace]) : 0;
    // Multiplying before dividing keeps the fraction of a second: 24000 frames of 42 ms give 1008
    // seconds. A pace outside the table makes the frame time 0, and both times then read 0.
    s->replay_elapsed  = static_cast<int32_t>(static_cast<uint32_t>(position * t / 1000));
    s->replay_length   = static_cast<int32_t>(static_cast<uint32_t>(length * t / 1000));
    // An empty replay reads 0 rather than dividing by zero, and a position at or past the end
    // reads exactly 1.
    s->replay_progress = length == 0 ? 0.0 : position < length ? static_cast<double>(position) / length : 1.0;
    s->replay_seeking  = replay_seeking();
    s->replay_live     = s->observer;
    // A live game has no known end, so this must follow the calculations above to override them; a
    // length of -1 marks that case.
    if (s->replay_live) {
        s->replay_progress = 0.0;
        s->replay_length   = -1;
    }
}

void fill_players(PortHudSnapshot* s, const int32_t* workers) {
    note_active_players();
    const bool computer_levels_shown = (rules_flags() & 4u) != 0 || s->observer;
    // Rows are packed: only active slots advance player_count, so active slots 0, 2 and 5 fill
    // rows 0, 1 and 2. Engine tables and the worker tallies are therefore indexed by slot, never
    // by row.
    for (int i = 0; i < kHudPlayerRows && s->player_count < kHudPlayerRows; ++i) {
        if (!hud_slot_active(i)) {
            continue;
        }
        const PlayerSlot* slot = get_player_slot(player_slots, i);
        PortHudPlayerRow& row  = s->players[s->player_count++];
        row.slot               = i;
        row.race               = slot != nullptr && slot->race <= 2 ? slot->race : 1;
        row.team               = slot != nullptr ? slot->force : 0;
        row.colour             = palette_colour(i);
        if (slot != nullptr) {
            // strnlen stops at the array's size, so a name that fills it without a terminator is
            // not read past its end.
            const std::string name(slot->name, strnlen(slot->name, sizeof slot->name));
            copy_utf8_cut(row.name, sizeof row.name, cp949_to_utf8(name));
            if (slot->type == 1 && computer_levels_shown) {
                copy_utf8_cut(row.computer_level, sizeof row.computer_level,
                              translate(ai_level_name(get_player_ai_level(i))));
            }
        }
        row.minerals    = value_at(player_minerals_entry(player_minerals, i));
        row.gas         = value_at(player_gas_entry(player_gas, i));
        row.supply_used = half_supply(player_supply_used(row.race, i));
        row.supply_max  = half_supply(player_supply_available(row.race, i));
        row.workers     = workers[i];
        row.apm         = player_apm(i, frame_counter);
        // The eye exists only in a replay and for the first eight slots. Viewer bits of 5 mark
        // slots 0 and 2 as seen; elsewhere a row counts as seen.
        if (replay_playing && i < 8) {
            row.eye  = 1;
            row.seen = (replay_viewer_bits >> i) & 1;
        } else {
            row.seen = 1;
        }
    }
    // Players on team 0 each count as a side of their own, while a numbered team counts once:
    // teams 0, 0, 1, 1 give 3.
    bool seen_team[256] = {};
    for (int r = 0; r < s->player_count; ++r) {
        const int team = s->players[r].team;
        if (team == 0) {
            ++s->team_count;
        } else if (team > 0 && team < 256 && !seen_team[team]) {
            seen_team[team] = true;
            ++s->team_count;
        }
    }
}

}  // namespace

bool hud_counts_as_army(const CUnit* u) {
    const int type = u->unit_type;
    // The sprite is tested for null before its flags are read; a unit without a visible sprite is
    // not counted.
    if (u->sprite == nullptr || (u->sprite->flags & kSpriteHidden) != 0) {
        return false;
    }
    if (is_worker_type(type) || type == 42 || type == 85 || type == 86) {
        return false;
    }
    return unit_fits_group_selection(u, selection_maximum()) && !unit_is_dead(u);
}

void take_hud_snapshot(PortHudSnapshot* s) {
    *s            = PortHudSnapshot{};
    // Set before the early return, so a snapshot taken outside a game also says that no group was
    // last used.
    s->group_last = -1;
    if (program_state != 3) {
        return;
    }
    s->in_game      = 1;
    s->replay       = replay_playing;
    // A multiplayer game with only one network player left is not reported as multiplayer.
    s->multiplayer  = multiplayer_game && get_network_player_count() > 1;
    s->observer     = is_observer();
    s->frame        = frame_counter;
    s->game_seconds = static_cast<int32_t>(elapsed_game_seconds);
    const int shown = hud_shown_player();
    s->player       = shown;
    s->race         = player_race(shown);
    s->colour       = palette_colour(shown);
    s->minerals     = value_at(player_minerals_entry(player_minerals, shown));
    s->gas          = value_at(player_gas_entry(player_gas, shown));
    // Supply is read for all three races, whichever the shown player has, and the totals below
    // pick the entry for that player's own race.
    for (int r = 0; r < 3; ++r) {
        s->supply_used_by_race[r] = half_supply(player_supply_used(r, shown));
        s->supply_max_by_race[r]  = half_supply(player_supply_available(r, shown));
    }
    s->supply_used = s->supply_used_by_race[s->race];
    s->supply_max  = s->supply_max_by_race[s->race];
    s->apm         = player_apm(shown, frame_counter);
    fill_selection(s);
    int32_t workers[kHudPlayerRows] = {};
    count_units(s, shown, workers);
    fill_groups(s);
    s->group_last      = hud_group_last();
    s->minimap_terrain = !minimap_terrain_hidden;
    fill_buttons(s);
    fill_card(s);
    if (replay_playing) {
        fill_replay(s);
    }
    s->tv                    = tv_mode_on();
    s->follow                = following();
    s->button_on[kHudTv]     = s->tv;
    s->button_on[kHudFollow] = s->follow;
    fill_players(s, workers);
    fill_snapshot_stats(s);
}
