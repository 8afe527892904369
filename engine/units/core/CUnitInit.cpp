#include "units/core/CUnitInit.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/game_random.h"
#include "base/gamedata.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/play_shown_changes.h"
#include "base/player_messages.h"
#include "map/CreepRecede.h"
#include "motion/CFlingy.h"
#include "pathing/Sai_path.h"
#include "port/base/port_rules.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_rich_bases.h"
#include "port/data/port_script_state.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "svc/svc_unit_parts.h"
#include "units/core/BuildSiteCodes.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitSelect.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/core/UnitLists.h"
#include "units/core/UnitTypeRules.h"
#include "units/events/unit_core_calls.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitRefIndex.h"
#include "units/record/UnitsDat.h"
#include "units/record/record_events.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

uint16_t unit_creation_error = 0;

namespace {

constexpr uint16_t kErrorTableFull    = 61;
constexpr uint16_t kErrorNoRecord     = 62;
constexpr int      kTextSiteRefused   = 18;
constexpr int      kTextNoOrderRecord = 872;

// Clears the bytes of a record from one field up to (and including) another.
template <typename First, typename Last>
void clear_span(First* first, Last* last) {
    auto* from = reinterpret_cast<uint8_t*>(first);
    auto* to   = reinterpret_cast<uint8_t*>(last) + sizeof(Last);
    std::memset(from, 0, static_cast<size_t>(to - from));
}

// The spans a new record clears, each a run of the record's declarations from its first field to its last.
static_assert(offsetof(CUnit, connected_unit) - offsetof(CUnit, order_queue_head) == 24);
static_assert(offsetof(CUnit, kill_count) > offsetof(CUnit, order_queue_count) &&
              offsetof(CUnit, kill_count) - offsetof(CUnit, order_queue_count) < 16);
static_assert(offsetof(CUnit, armour_debuff_timers) > offsetof(CUnit, death_timer) &&
              offsetof(CUnit, armour_debuff_timers) - offsetof(CUnit, death_timer) < 32);

bool is_building(int type) {
    return (units_dat.flags[type] & kTypeBuilding) != 0;
}

bool is_subunit_type(int type) {
    return (units_dat.flags[type] & kTypeSubunit) != 0;
}

// The subunit type a base of this type carries, or -1.
int subunit_type_of(int type) {
    if (!(type < 106 || (type >= kFirstModUnitType && unit_type_is_valid(type)))) {
        return -1;
    }
    const int sub = units_dat.subunit[type];
    return sub == kNoUnitType || !unit_type_is_valid(sub) ? -1 : sub;
}

// Buildings of the human race that can lift off, whose landing reserves a footprint.
bool unit_can_lift_off(int type) {
    return type == 106 || type == 111 || type == 113 || type == 114;
}

bool sprite_hidden(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) != 0;
}

// The link that joins a turret's image to its base's turret point; without the overlay tables the turret
// sits on the base's own position.
void place_turret_image(CUnit* base) {
    if (base->subunit != nullptr && base->subunit->sprite != nullptr && base->sprite != nullptr) {
        sprite_move(base->subunit->sprite, base->sprite->x, base->sprite->y);
    }
}

}  // namespace

uint8_t no_player() {
    return extended_players_enabled ? 255 : kNoPlayer8;
}

uint16_t unit_starting_energy(const CUnit* unit) {
    if (unit->unit_type == 172) {
        return 25600;
    }
    return static_cast<uint16_t>(unit_max_energy(unit) / 4);
}

bool type_fits_map(int type, int32_t x, int32_t y) {
    const UnitBounds& b = units_dat.bounds[type];
    return x - b.left >= 0 && x + b.right < map_size.width_pixels && y - b.up >= 0 &&
           y + b.down < map_size.height_pixels;
}

void init_construction_gains(CUnit* u) {
    const int32_t t = units_dat.build_time[u->unit_type];
    const int32_t h = unit_max_hit_points(u);
    if (t == 0) {
        u->hp_gain = 1;
        return;
    }
    // Classic C: the division truncates toward zero.
    const int32_t gain = (t + h - h / 10 - 1) / t;
    u->hp_gain         = static_cast<uint16_t>(gain == 0 ? 1 : gain);
}

void init_construction_shields(CUnit* u) {
    const int type = u->unit_type;
    if (!is_building(type) || units_dat.shields_enabled[type] == 0) {
        return;
    }
    const int32_t full = unit_max_shields(u) * 256;
    u->shields         = full / 10;
    const int32_t t    = units_dat.build_time[type];
    const int32_t gain = t != 0 ? (full - u->shields) / t : 1;
    u->shield_gain     = static_cast<uint16_t>(gain < 1 ? 1 : gain);
}

void follow_type_invincibility(CUnit* u) {
    if (units_dat.flags[u->unit_type] & kTypeInvincible) {
        u->status |= kUnitInvincible;
    } else {
        u->status &= ~kUnitInvincible;
    }
}

bool init_unit_body(CUnit* u, int type, int32_t x, int32_t y, int player) {
    // The new unit is the interpreter's unit while its sprite's first script runs.
    const IscriptContext saved_context = iscript_context;
    iscript_context.unit               = u;
    iscript_context.order_signal       = &u->order_signal;
    u->owner                           = static_cast<uint8_t>(player);
    u->order_target_unit               = nullptr;
    u->order_target_x                  = 0;
    u->order_target_y                  = 0;
    u->order_target_type               = kNoUnitType;
    u->order_id                        = 188;
    const bool made                    = flingy_init(unit_flingy(u), units_dat.flingy[type], x, y, player, 0);
    iscript_context                    = saved_context;
    if (!made) {
        return false;
    }
    std::memset(static_cast<void*>(&u->variant1), 0, sizeof u->variant1);
    u->carried_kind    = 0;
    u->detection_timer = 0;
    u->unit_type       = static_cast<uint16_t>(type);
    CUnit* const saved = active_unit;
    set_active_unit(u);
    if (u->sprite != nullptr && !sprite_step_images(u->sprite)) {
        u->sprite = nullptr;
    }
    set_active_unit(saved);
    if (u->sprite == nullptr) {
        return false;
    }
    u->last_attacking_player = no_player();
    u->shields               = unit_max_shields(u) * 256;
    u->energy                = unit_starting_energy(u);
    u->ai_action_flag        = 0;
    u->sprite->elevation     = units_dat.elevation[type];

    // Each of these bits follows its type flag, so a unit that changes type keeps none of the old form's.
    const uint32_t f = units_dat.flags[type];
    u->status &= ~(kUnitGroundedBuilding | kUnitInAir | kUnitGroundCollision | kUnitCanTurn | kUnitCanMove);
    if (f & kTypeBuilding) {
        u->status |= kUnitGroundedBuilding;
    }
    if (f & kTypeFlyer) {
        u->status |= kUnitInAir;
    } else {
        u->status |= kUnitGroundCollision;
    }
    if (f & kTypeAutoAttack) {
        u->status |= kUnitCanTurn;
    }
    if (f & kTypeBattleReactions) {
        u->status |= kUnitCanMove;
    }
    follow_type_invincibility(u);
    if (type_starts_uncollidable(u)) {
        u->status |= kUnitNeverObstacle;
    }
    u->path_flags = static_cast<uint8_t>((u->path_flags & ~1) | (units_dat.elevation[type] < 12 ? 1 : 0));
    if (f & kTypeBuilding) {
        u->variant1.building.tech_in_research    = 44;
        u->variant1.building.upgrade_in_research = 61;
    }
    u->path               = nullptr;
    u->movement_state     = 0;
    u->recent_order_timer = 0;
    u->overlay_state      = 0;
    u->build_time_left    = units_dat.build_time[type] != 0 ? units_dat.build_time[type] : 1;
    init_construction_gains(u);
    init_construction_shields(u);
    unit_body_made.raise({u});
    return true;
}

int init_unit_record(CUnit* u, int type, int32_t x, int32_t y, int player) {
    std::memset(static_cast<void*>(&u->variant2), 0, sizeof u->variant2);
    std::memset(static_cast<void*>(&u->variant3), 0, sizeof u->variant3);
    u->cloak_prev = nullptr;
    u->cloak_next = nullptr;
    clear_span(&u->order_queue_head, &u->connected_unit);
    clear_span(&u->order_queue_count, &u->kill_count);
    clear_span(&u->death_timer, &u->armour_debuff_timers);
    clear_span(&u->dot_source_unit, &u->dot_source_unit);
    // A new record is neither a rich resource nor carrying a rich load, whatever the unit before it was.
    clear_rich_flag(unit_index(u));
    // The scripts' record of this place belonged to the unit before: the new one keeps no value of it.
    scripts_clear_unit_record(unit_index(u));
    // Nor does it inherit the statuses of the unit before.
    unit_record_taken.raise({u});
    u->previous_hit_points = 1;
    u->status              = 0;
    u->user_action_flags   = 0;
    u->path_flags          = 0;
    u->ai                  = nullptr;
    u->dot_source_player   = no_player();
    if (!init_unit_body(u, type, x, y, player)) {
        return 0;
    }
    for (uint16_t& slot : u->build_queue) {
        slot = kNoUnitType;
    }
    u->build_queue_slot = 0;
    // The generation advances on every take, in every kind of game, so that an id of the record's last
    // unit never names this one.
    u->generation       = static_cast<uint8_t>(next_unit_generation(u->generation));
    u->button_set       = type_has_rally_point(u) ? 232 : 231;
    u->wireframe_random = static_cast<uint8_t>(game_random(15));
    u->hit_points =
        is_subunit_type(type) ? 1 : static_cast<int32_t>(static_cast<uint32_t>(unit_max_hit_points(u)) / 10);
    set_unit_order(u, is_building(type) ? units_dat.idle_order[type] : kOrderNothing);
    u->secondary_order_id = kOrderNothing;
    u->finder_left        = -1;
    u->finder_right       = -1;
    u->finder_top         = -1;
    u->finder_bottom      = -1;
    link_player_unit(u);
    add_existing_unit(u);
    if (is_building(type)) {
        unit_add_to_finder(u);
        if (units_dat.construction_image[type] != 0) {
            unit_replace_main_image(u, true);
        }
        sprite_set_visibility(u->sprite, 0);
    } else {
        if (type == 2 || type == 19) {
            u->variant1.mines.mine_count = 3;
        }
        u->sprite->flags |= kSpriteHidden;
        sprite_set_visibility(u->sprite, 0);
    }
    u->visibility = 0xFFFFFFFF;
    if (is_subunit_type(type)) {
        u->sprite->flags |= kSpriteSubunit;
    } else if (!sprite_hidden(u)) {
        unit_sight_started.raise({u});
    }
    return 1;
}

CUnit* alloc_unit_record(int type, int32_t x, int32_t y, int player) {
    if (unit_table.units_in_use >= unit_table.capacity) {
        unit_creation_error = kErrorTableFull;
        return nullptr;
    }
    if (!type_fits_map(type, x, y)) {
        unit_creation_error = 0;
        return nullptr;
    }
    CUnit* u = unit_table.free_list.head;
    if (u == nullptr || init_unit_record(u, type, x, y, player) == 0) {
        if (u != nullptr && u->sprite != nullptr) {
            sprite_free(u->sprite);
            u->sprite = nullptr;
        }
        unit_creation_error = kErrorNoRecord;
        return nullptr;
    }
    ++unit_table.units_in_use;
    list_unlink(unit_table.free_list, u);
    return u;
}

namespace {

// Links a new record into its main list and makes its turret; null when the turret cannot be made.
CUnit* link_and_make_subunit(CUnit* u, int type, int32_t x, int32_t y, int player) {
    if (is_building(type)) {
        link_visible_unit(u);
    } else {
        link_hidden_unit(u);
    }
    const int sub = subunit_type_of(type);
    if (sub < 0) {
        return u;
    }
    CUnit* turret = alloc_unit_record(sub, x, y, player);
    if (turret == nullptr) {
        destroy_unit_and_subunit(u);
        return nullptr;
    }
    u->subunit      = turret;
    turret->subunit = u;
    place_turret_image(u);
    return u;
}

}  // namespace

CUnit* create_unit_with_subunit(int type, int32_t x, int32_t y, int player) {
    game_random(14);
    CUnit* u = alloc_unit_record(type, x, y, player);
    if (u == nullptr) {
        return nullptr;
    }
    return link_and_make_subunit(u, type, x, y, player);
}

void show_site_refused(int type, int32_t x, int32_t y) {
    // Network text 18 names the unit and its position; the text comes from the install's table, so it is
    // used only when its conversions are exactly a text and two numbers, in that order.
    const char* format = get_network_text(18);
    std::string wanted;
    if (format != nullptr) {
        for (const char* p = format; *p != 0; ++p) {
            if (*p != '%') {
                continue;
            }
            ++p;
            if (*p == '%') {
                continue;
            }
            wanted += *p == 0 ? '?' : *p;
            if (*p == 0) {
                break;
            }
        }
    }
    char text[512];
    if (format != nullptr && (wanted == "sdd" || wanted == "sii" || wanted == "suu")) {
        std::snprintf(text, sizeof(text), format, unit_type_name(type).c_str(), static_cast<int>(x),
                      static_cast<int>(y));
    } else {
        std::snprintf(text, sizeof(text), "%s (%d, %d)", unit_type_name(type).c_str(), static_cast<int>(x),
                      static_cast<int>(y));
    }
    player_message_given.raise({.kind = PlayerMessageGiven::Kind::beep, .text = text, .colour = 3});
}

int report_unit_error(int player) {
    if (unit_creation_error != 0) {
        // The player concerned sees it; the other machines of a network game show it to their own player.
        if (player == local_player_slot) {
            player_message_given.raise({.kind = PlayerMessageGiven::Kind::error_line,
                                        .text = get_network_text(unit_creation_error)});
        }
        unit_creation_error = 0;
        return 0;
    }
    return player;
}

CUnit* create_unit(int type, int32_t x, int32_t y, int player) {
    if (!unit_type_is_valid(type) || (units_dat.editor_flags[type] & 0x2) == 0) {
        return nullptr;
    }
    const UnitBounds& b = units_dat.bounds[type];
    if (x - b.left < 0) {
        x = b.left;
    } else if (x + b.right >= map_size.width_pixels) {
        x = map_size.width_pixels - b.right - 1;
    }
    if (y - b.up < 0) {
        y = b.up;
    } else if (y + b.down >= map_size.height_pixels) {
        y = map_size.height_pixels - b.down - 1;
    }
    if (is_building(type)) {
        const int32_t w    = units_dat_placement_box[type].width;
        const int32_t h    = units_dat_placement_box[type].height;
        auto          snap = [](int32_t v, int32_t half, int32_t limit) {
            int32_t c = v - half;
            c         = c < 0 ? 0 : (c > limit - 1 ? limit - 1 : c);
            return half + (c & ~31);
        };
        x = snap(x, w / 2, map_size.width_pixels);
        y = snap(y, h / 2, map_size.height_pixels);
        if (unit_core_calls.check_site_without_builder(player, x / 32 - w / 64, y / 32 - h / 64, type, 0) !=
            kSiteFine) {
            show_site_refused(type, x, y);
            return nullptr;
        }
    }
    game_random(14);
    CUnit* u = alloc_unit_record(type, x, y, player);
    if (u == nullptr) {
        report_unit_error(player);
        return nullptr;
    }
    if (type >= 106 && type <= 255) {
        // These types never carry a turret, whatever their column says.
        if (is_building(type)) {
            link_visible_unit(u);
        } else {
            link_hidden_unit(u);
        }
    } else if (link_and_make_subunit(u, type, x, y, player) == nullptr) {
        return nullptr;
    }
    if (building_spreads_creep(type, 1)) {
        spread_initial_creep(u);
        creep_unmark_footprint(u);
    } else if (units_dat.flags[type] & kTypeRequiresCreep) {
        spread_creep_for_building(u);
        creep_unmark_footprint(u);
    }
    finish_construction(u);
    if (!place_new_unit(u)) {
        show_site_refused(type, x, y);
        kill_unit(u);
        return nullptr;
    }
    unit_mark_completed(u);
    if (building_spreads_creep(type, 1)) {
        creep_unmark_footprint(u);
    }
    if (units_dat.flags[type] & kTypeAddon) {
        give_unit_to_player(u, kNeutralPlayer);
    }
    unit_created.raise({u, UnitCreated::Kind::placed});
    mark_power_dirty();
    // A new resource holds the classic amount, or what the mutators make of it.
    if (type == 188 || is_gas_building_type(type)) {
        u->variant2.resource.resource_amount =
            game_mutators_on() ? mutator_resource_amount(5000, true) : 5000;
    } else if (type >= 176 && type <= 178) {
        u->variant2.resource.resource_amount =
            game_mutators_on() ? mutator_resource_amount(1500, false) : 1500;
        resource_amount_set.raise({u});
    }
    return u;
}

int place_new_unit(CUnit* u) {
    if (!sprite_hidden(u)) {
        return 1;
    }
    int32_t x = u->sprite->x;
    int32_t y = u->sprite->y;
    if (!find_free_spot(u, &x, &y)) {
        report_unit_error(u->owner);
        return 0;
    }
    unit_set_down.raise({u, x, y});
    if (u->subunit != nullptr && !is_subunit_type(u->unit_type)) {
        CUnit* t = u->subunit;
        add_completed_unit(t, true);
        t->status |= kUnitCompleted;
        t->hit_points = unit_max_hit_points(t);
        unit_set_down.raise({t, x, y});
    }
    return 1;
}

void finish_construction(CUnit* u) {
    const int type = u->unit_type;
    if (u->build_time_left != 0) {
        u->hit_points      = unit_max_hit_points(u);
        u->shields         = unit_max_shields(u) * 256;
        u->build_time_left = 0;
    }
    u->button_set = static_cast<uint16_t>(type);
    if (is_building(type)) {
        u->watcher_players = 0;
        u->blind           = 0;
        sprite_play_animation(u->sprite, 16, false);
        if (u->owner == local_player_slot && !replay_playing) {
            play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
        }
        return;
    }
    if (u->status & kUnitCanTurn) {
        int dir = units_dat.direction[type];
        if (dir == 32) {
            flingy_set_direction(unit_flingy(u), static_cast<uint8_t>((game_random(36) & 31) * 8));
        } else {
            flingy_set_direction(unit_flingy(u), static_cast<uint8_t>(dir * 8));
        }
    }
    if (type >= 203 && type <= 213) {
        unit_unhide(u);
    }
}

void unit_mark_completed(CUnit* u) {
    const int      type = u->unit_type;
    const uint32_t f    = units_dat.flags[type];
    if (f & kTypeTwoInEgg) {
        remove_existing_unit(u);
        u->status |= kUnitCompleted;
        add_existing_unit(u);
    } else {
        u->status |= kUnitCompleted;
    }
    add_completed_unit(u, true);
    unit_strength_changed.raise({u});
    if (f & kTypePermanentCloak) {
        unit_cloak(u);
    }
    if (type == 33 || type == 101) {
        if (sprite_hidden(u)) {
            unlink_hidden_unit(u);
            list_link_behind_head(unit_table.revealer_list, u);
        }
        unit_sight_started.raise({u});
    } else if (sprite_hidden(u) && type != 73 && type != 85) {
        unit_unhide(u);
    }
    if (type == 203 || (type >= 209 && type <= 213)) {
        unit_set_cloak_state(u, 3);
        u->visibility      = 0x80000000;
        u->detection_timer = 0;
    }
    // Slots 12..64 have their records in the extended table: a computer's units there take the computer's
    // idle orders as the classic slots' do.
    const PlayerSlot* owner_slot = get_player_slot(player_slots, u->owner);
    const int         owner_type = owner_slot != nullptr ? owner_slot->type : 0;
    int               idle       = units_dat.idle_order[type];
    if (owner_type == 3) {
        idle = 161;
    } else if (owner_type == 7) {
        idle = 162;
    } else if (owner_type == 1) {
        idle = units_dat.ai_idle_order[type];
    }
    order_unit(u, idle);
    if (f & kTypeSingleEntity) {
        u->variant2.powerup.home_x = u->sprite->x;
        u->variant2.powerup.home_y = u->sprite->y;
        order_unit(u, units_dat.idle_order[type]);
    }
    unit_marked_complete.raise({u});
}

void finish_unit(CUnit* u) {
    finish_construction(u);
    unit_mark_completed(u);
}

int finish_and_place_unit(CUnit* u) {
    finish_construction(u);
    if (!place_new_unit(u)) {
        return 0;
    }
    unit_mark_completed(u);
    return 1;
}

void kill_unit(CUnit* u) {
    // A unit already on its way out (its order is Die) was killed before.
    const UnitKilled killed{u, u->order_id != kOrderDie};
    if ((units_dat.flags[u->unit_type] & kTypeWorker) && u->variant1.worker.carried_powerup != nullptr) {
        carried_item_let_go.raise({u});
    }
    clear_order_queue(u);
    u->user_action_flags |= kUserOrderWaits;
    if (u->order_id != kOrderDie) {
        // The queue was emptied above, so Die takes its place without a pool record when none is free:
        // the limits that drop other orders under the program's own rules never apply to it either.
        const OrderTarget target = order_target_at_point(u->order_target_x, u->order_target_y);
        COrder*           entry  = alloc_order(kOrderDie, kNoUnitType, target);
        if (entry != nullptr) {
            order_queue_append(u, entry);
            start_next_order(u);
        } else {
            u->status &= ~kUnitOrderLock;
            set_unit_order_at_point(u, kOrderDie, target.x, target.y);
            u->order_process_timer = 0;
        }
    }
    unit_killed.raise(killed);
}

void remove_unit_silently(CUnit* u) {
    u->user_action_flags |= kUserRemoveSilently;
    kill_unit(u);
}

void forget_unit(CUnit* v, CUnit* u) {
    if (v->current_build_unit == u) {
        v->current_build_unit = nullptr;
    }
    if (v->order_target_unit == u) {
        v->order_target_unit = nullptr;
    }
    if (v->move_target_unit == u) {
        v->move_target_unit = nullptr;
    }
    if (v->auto_target == u) {
        v->auto_target = nullptr;
    }
    if (v->connected_unit == u) {
        v->connected_unit = nullptr;
    }
    if (v->dot_source_unit == u) {
        v->dot_source_unit = nullptr;
    }
    const uint32_t f = units_dat.flags[v->unit_type];
    if (f & kTypeWorker) {
        if (v->variant1.worker.gather_target_unit == u) {
            v->variant1.worker.gather_target_unit = nullptr;
        }
        if (v->variant1.worker.in_gather_queue && v->variant2.worker.harvest_target == u) {
            v->variant1.worker.in_gather_queue = 0;
            v->variant2.worker.harvest_target  = nullptr;
        }
    }
    if ((f & kTypeBuilding) && v->variant1.building.addon == u) {
        v->variant1.building.addon = nullptr;
    }
    if (type_has_rally_point(v) && v->variant3.rally.unit == u) {
        v->variant3.rally.unit = nullptr;
        if (u->sprite != nullptr) {
            v->variant3.rally.x = u->sprite->x;
            v->variant3.rally.y = u->sprite->y;
        }
    }
    COrder* e = v->order_queue_head;
    while (e != nullptr) {
        COrder* next = e->next;
        if (e->target_unit == u) {
            remove_queue_entry(v, e);
        }
        e = next;
    }
}

namespace {

void forget_in_list(CUnit* first, CUnit* u) {
    for (CUnit* v = first; v != nullptr; v = v->next) {
        forget_unit(v, u);
        if (v->subunit != nullptr && !is_subunit_type(v->unit_type)) {
            forget_unit(v->subunit, u);
        }
    }
}

}  // namespace

void clear_unit_references(CUnit* u, bool with_hidden) {
    const bool indexed = forget_unit_through_index(u, with_hidden);
    if (!indexed) {
        forget_in_list(unit_table.visible_list.head, u);
    }
    if (with_hidden) {
        selection_forget_unit(u);
        if (!indexed) {
            forget_in_list(unit_table.hidden_list.head, u);
        }
    } else if (sprite_hidden(u)) {
        selection_forget_unit(u);
    }
    unit_forgotten.raise({u, with_hidden});
}

void forget_unit_for_players(CUnit* u, PlayerMask players) {
    const int slots = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    for (int p = 0; p < slots; ++p) {
        const bool set = p < 64 ? ((players.low >> p) & 1) != 0 : (players.high & 1) != 0;
        if (!set) {
            continue;
        }
        for (CUnit* v = first_player_unit(p); v != nullptr; v = v->player_next) {
            forget_unit(v, u);
        }
    }
}

void forget_unit_for_player_bits(CUnit* u, uint16_t players) {
    forget_unit_for_players(u, PlayerMask{static_cast<uint64_t>(players & 0xFFF), 0});
}

void remove_unit(CUnit* u) {
    const int type = u->unit_type;
    unit_removed.raise({u, UnitRemoved::Stage::going});
    if (type == 14 && u->connected_unit != nullptr && u->connected_unit->unit_type == 108 &&
        u->connected_unit->variant2.link.linked == u) {
        u->connected_unit->variant2.link.linked = nullptr;
    }
    if ((type == 73 || type == 85) && (u->status & kUnitCompleted)) {
        unit_removed.raise({u, UnitRemoved::Stage::taken_back});
        return;
    }
    if (type == 108 && u->variant2.link.linked != nullptr) {
        kill_unit(u->variant2.link.linked);
    }
    if (type == 134 && u->variant2.link.linked != nullptr) {
        CUnit* linked           = u->variant2.link.linked;
        u->variant2.link.linked = nullptr;
        if (linked->variant2.link.linked == u) {
            linked->variant2.link.linked = nullptr;
        }
        kill_unit(linked);
    }
    // The linked units' kills only order their deaths and touch nothing of the power list, so the power field
    // goes after them as it would before.
    unit_removed.raise({u, UnitRemoved::Stage::detaching});
    clear_unit_references(u, true);
    unit_removed.raise({u, UnitRemoved::Stage::unlinked});
    if (is_subunit_type(type)) {
        list_link_behind_head(unit_table.dead_list, u);
        unlink_player_unit(u);
        remove_existing_unit(u);
        if (u->status & kUnitCompleted) {
            remove_completed_unit(u, false);
        }
        u->subunit = nullptr;
        return;
    }
    if (!sprite_hidden(u) && is_gas_building_type(type)) {
        // A gas building turns back into the neutral geyser it was built on: it leaves its owner's counts
        // as the building and joins the neutral player's as the geyser.
        remove_completed_unit(u, false);
        remove_existing_unit(u);
        unlink_player_unit(u);
        u->owner     = kNeutralPlayer;
        u->unit_type = 188;
        follow_type_invincibility(u);
        // The geyser's picture takes the place of the building's, which plays its death: left to end with
        // its script, it would take the sprite with it and leave a geyser without one in the unit finder.
        unit_replace_main_image(u, false);
        // The Die order that brought the building here locked its queue; the geyser idles unlocked, or the
        // next gas building put on it could never start its construction and would stand unfinished.
        u->status &= ~kUnitUninterruptible;
        set_unit_order(u, units_dat.idle_order[188]);
        u->hit_points = unit_max_hit_points(u);
        link_player_unit(u);
        add_existing_unit(u);
        sprite_set_player(u->sprite, kNeutralPlayer);
        u->status |= kUnitCompleted;
        add_completed_unit(u, false);
        placement_ground_changed.raise({PlacementGroundChanged::Kind::geyser_back, u});
        return;
    }
    unit_removed.raise({u, UnitRemoved::Stage::leaving_map});
    if (!sprite_hidden(u)) {
        unit_remove_from_finder(u);
    }
    if (!is_building(type)) {
        u->cloak_sources = 0;
        // With no source counted the dying unit leaves the cloak list; one that still wears its cloak
        // sounds its going.
        unit_leave_cloak_list(u);
        if (u->status & kUnitCloaked) {
            unit_sounded.raise({274, u});
        }
    } else {
        unit_removed.raise({u, UnitRemoved::Stage::building_shut});
        if (unit_type_race(type) == 0) {
            if (unit_is_morphing_building(u)) {
                u->status |= kUnitCompleted;
            }
            if (!creep_footprint_released(u)) {
                u->status |= kUnitAwaitsCreepRelease;
            }
        }
    }
    if (unit_can_lift_off(type) && u->variant1.building.landing) {
        unit_removed.raise({u, UnitRemoved::Stage::landing_abandoned});
    }
    if (u->path != nullptr) {
        release_path_record(u);
        u->path = nullptr;
    }
    if (u->current_build_unit != nullptr && (u->secondary_order_id == 38 || u->secondary_order_id == 63)) {
        kill_unit(u->current_build_unit);
    }
    u->secondary_order_id = kOrderNothing;
    if ((units_dat.flags[type] & kTypeWorker) && u->variant1.worker.carried_powerup != nullptr) {
        carried_item_let_go.raise({u});
    }
    // Out of the hotkey groups and every selection before the record can be reused: a pointer or id left
    // behind would select the dead unit, or whichever unit the record holds next.
    remove_unit_from_hotkey_groups(u);
    remove_unit_from_all_selections(u);
    deselect_unit(u);
    if (u->sprite != nullptr) {
        sprite_hide_bars(u->sprite);
        sprite_team_circle_clear(u->sprite);
    }
    remove_existing_unit(u);
    if (u->status & kUnitCompleted) {
        remove_completed_unit(u, false);
    }
    unlink_player_unit(u);
    bool in_revealers = false;
    if (type == 33 || type == 101) {
        for (CUnit* r = unit_table.revealer_list.head; r != nullptr; r = r->next) {
            if (r == u) {
                in_revealers = true;
                break;
            }
        }
    }
    if (in_revealers) {
        list_unlink(unit_table.revealer_list, u);
    } else if (sprite_hidden(u)) {
        unlink_hidden_unit(u);
    } else {
        unlink_visible_unit(u);
    }
    list_link_behind_head(unit_table.dead_list, u);
}

void free_unit_record(CUnit* u) {
    --unit_table.units_in_use;
    clear_order_queue(u);
    u->sprite = nullptr;
    list_unlink(unit_table.dead_list, u);
    if (program_rules_apply() || game_is_extended()) {
        // The whole record goes, but its generation stays: the next unit in it takes the one after, so an
        // id kept from this unit never resolves to its successor.
        const uint8_t generation = u->generation;
        std::memset(static_cast<void*>(u), 0, sizeof *u);
        u->generation = generation;
    }
    list_link_behind_head(unit_table.free_list, u);
}

void destroy_unit_and_subunit(CUnit* u) {
    if (u->subunit != nullptr && !is_subunit_type(u->unit_type)) {
        CUnit* t   = u->subunit;
        u->subunit = nullptr;
        t->subunit = nullptr;
        remove_unit(t);
        if (t->sprite != nullptr) {
            sprite_free(t->sprite);
            t->sprite = nullptr;
        }
    }
    remove_unit(u);
    if (u->sprite != nullptr) {
        sprite_free(u->sprite);
        u->sprite = nullptr;
    }
}

void unit_system_shutdown() {}

namespace {

// A holder lets a unit go: the holder no longer names it.
void release_unit(const UnitHolderReleasing& releasing, void*) {
    forget_unit(releasing.holder, releasing.unit);
}
[[maybe_unused]] const bool kHolderReleasingHeard =
    (unit_holder_releasing.listen(UnitHolderReleasingPlace::references, release_unit), true);

}  // namespace

void compute_seek_ranges() {
    for (int i = 0; i < unit_type_count_value && i < kUnitTypeRoom; ++i) {
        if (i >= kClassicUnitTypes && i < kFirstModUnitType) {
            continue;
        }
        const int p = units_dat.subunit[i] != kNoUnitType && unit_type_is_valid(units_dat.subunit[i])
                          ? units_dat.subunit[i]
                          : i;
        uint32_t  d = units_dat.target_range[p];
        for (int w :
             {static_cast<int>(units_dat.ground_weapon[p]), static_cast<int>(units_dat.air_weapon[p])}) {
            if (weapon_is_valid(w) && weapons_dat.max_range[w] / 32 > d) {
                d = weapons_dat.max_range[w] / 32;
            }
        }
        units_dat.target_range[i] = static_cast<uint8_t>(d);
    }
}

void load_units_dat() {
    unit_tables_reading.raise({});
    size_t               order_columns = 0;
    size_t               unit_columns  = 0;
    const WideDatColumn* orders        = orders_dat_columns(&order_columns);
    const WideDatColumn* units         = units_dat_columns(&unit_columns);
    load_wide_dat_file("arr\\orders.dat", orders, order_columns);
    load_wide_dat_file("arr\\units.dat", units, unit_columns);
    // The mod's rows go in before anything is worked out from the tables.
    unit_files_read.raise({});
    compute_seek_ranges();
    reset_unit_table();
    unit_tables_read.raise({});
    finder_reset();
    unit_creation_error = 0;
}
