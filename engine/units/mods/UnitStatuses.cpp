/*
 * Puts timed statuses on units, runs them each game frame and takes them off again. Weapon hits,
 * aura pulses and outside calls all meet in apply_status, which renews the slot a status already
 * has or fills a free one in the unit's record. statuses_frame then walks the visible units,
 * pulses their auras and counts their slots down; expiry and early removal both go through
 * end_status_slot. statuses_game_setup has to come before a game's first frame, since it empties
 * the records and builds the tables. A record belongs to the unit whose id it holds, so a reused
 * unit index starts empty.
 */
#include "units/mods/UnitStatuses.h"

#include <algorithm>
#include <cstdlib>

#include "base/engine_capacities.h"
#include "base/state_regions.h"
#include "port/base/port_rules.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitStatus.h"
#include "units/events/unit_events.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/status_events.h"
#include "units/movement/CUnitMove.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

// The records are game state: snapshots, rewinds and state comparisons take them with the engine's tables,
// as many as the game's unit capacity.
[[maybe_unused]] const bool records_kept =
    register_state_array(status_unit_records(), sizeof(PortUnitStatuses) * kStatusUnitRoom,
                         sizeof(PortUnitStatuses), &status_unit_capacity) &&
    register_state_region(&status_units_extent, sizeof status_units_extent);

// Subunits share their parent's statuses, so the circle search and the frame walk leave them out;
// otherwise one unit would be reached twice.
bool is_subunit(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeSubunit) != 0;
}

bool sprite_shown(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) == 0;
}

// Accepts null. A hidden unit still counts as alive; code that needs it in view asks sprite_shown
// as well.
bool alive(const CUnit* u) {
    return u != nullptr && u->sprite != nullptr && u->hit_points > 0 && !unit_is_dying(u);
}

// An image named by number past the images table is never put on a unit.
bool image_exists(int32_t image) {
    return image >= 0 && image < image_count;
}

// Counts up from the status's first image: with overlay 500 and overlay_by_size set, a medium type
// gets 501, a large one 502 and the rest 500. Callers test s.overlay first, because adding 2 to a
// negative "none" could name a real image.
int32_t overlay_image(const CUnit* u, const PortStatus& s) {
    int32_t id = s.overlay;
    if (s.overlay_by_size) {
        const uint32_t flags = units_dat.flags[u->unit_type];
        id += (flags & kTypeLargeOverlays) ? 2 : (flags & kTypeMediumOverlays) ? 1 : 0;
    }
    return id;
}

// Searches the subunit's sprite too, so an overlay sitting on a turret counts as present and isn't
// added again.
bool has_image(const CUnit* u, int32_t image) {
    return (u->sprite != nullptr && sprite_find_image(u->sprite, image, image) != nullptr) ||
           (u->subunit != nullptr && u->subunit->sprite != nullptr &&
            sprite_find_image(u->subunit->sprite, image, image) != nullptr);
}

void end_status_slot(CUnit* u, PortUnitStatuses& record, PortStatusSlot& slot) {
    const PortStatus* s = slot_status(slot);
    // The status is looked up before this line because the slot's index is the only link to it.
    // Emptying the slot now also keeps the overlay search below from matching the ending status
    // itself.
    slot                = PortStatusSlot{};
    if (record.count > 0) {
        --record.count;
    }
    if (s == nullptr) {
        return;
    }
    if (s->overlay >= 0) {
        const int32_t image = overlay_image(u, *s);
        // Several statuses can name one overlay, but the unit wears it once. If two share image
        // 500, ending the first leaves it in place and ending the second removes it.
        const bool    shared =
            std::any_of(std::begin(record.slots), std::end(record.slots), [&](const auto& other) {
                const PortStatus* o = slot_status(other);
                return o != nullptr && o->overlay == s->overlay && o->overlay_by_size == s->overlay_by_size;
            });
        if (!shared && image_exists(image)) {
            unit_remove_image(u, image, image);
        }
    }
    // A hidden or burrowed unit gets no end image, though its overlay is still removed and its end
    // still announced.
    if (image_exists(s->end_image) && sprite_shown(u) && (u->status & kUnitBurrowed) == 0) {
        unit_add_image(u, s->end_image, 0, 0, 0);
    }
    // Refreshed only after the slot is emptied, so that the ending status no longer weighs on the
    // new speed.
    if (s->move_speed != 0 || s->cannot_move) {
        unit_refresh_speed(u);
    }
    // Last, so that whatever the function does to the unit finds the slot already free.
    if (!s->on_end.empty()) {
        status_ended.raise({u, &s->on_end, &s->key});
    }
}

// Movement and attack bans are gathered in the loop and applied after it, so a status that ends
// this frame no longer holds the unit.
void tick_unit_statuses(CUnit* u, PortUnitStatuses& record) {
    bool stop = false, disarm = false;
    for (PortStatusSlot& slot : record.slots) {
        const PortStatus* s = slot_status(slot);
        if (s == nullptr) {
            continue;
        }
        // A status with duration 0 stays at 0 here instead of wrapping to 65535, and so ends on
        // its first tick.
        if (slot.frames_left > 0) {
            --slot.frames_left;
        }
        // Zero is a multiple of kStatusTickFrames, so the last frame takes effect too, before the
        // slot is freed. On hidden and burrowed units the time runs on without damage or healing.
        if (slot.frames_left % kStatusTickFrames == 0 && sprite_shown(u) &&
            (u->status & kUnitBurrowed) == 0 && u->hit_points > 0) {
            if (s->damage_per_second > 0) {
                const int32_t d = per_tick_amount(s->damage_per_second, slot.stacks, &slot.remainder);
                if (d > 0) {
                    // No attacker is named; the loss is put down to the player who gave or last
                    // renewed the status.
                    unit_lose_hit_points(u, d, nullptr, slot.player, true);
                }
            }
            // The damage above may have killed the unit, so its hit points are read again.
            if (s->life_per_second != 0 && u->hit_points > 0) {
                const int32_t e    = per_tick_amount(s->life_per_second, slot.stacks, &slot.remainder);
                int32_t       life = u->hit_points + e;
                if (e < 0) {
                    // A drain stops at 256 and can't kill: 300 with -100 would be 200, so 256 is
                    // kept. A unit already lower, say at 200, stays at 200 rather than being
                    // raised.
                    life = std::max(life, std::min(u->hit_points, 256));
                }
                if (life != u->hit_points) {
                    unit_set_hit_points(u, life);
                }
            }
        }
        if (slot.frames_left == 0) {
            end_status_slot(u, record, slot);
        } else {
            stop   = stop || s->cannot_move;
            disarm = disarm || s->cannot_attack;
        }
    }
    // Repeated on each frame that a slot forbids moving, so speed picked up since the last one is
    // lost.
    if (stop) {
        u->current_speed   = 0;
        u->current_speed_2 = 0;
        u->speed_x         = 0;
        u->speed_y         = 0;
    }
    if (disarm) {
        for (CUnit* w : {u, u->subunit}) {
            if (w != nullptr) {
                // Putting the cooldown back to at least 2 each frame keeps it from running out
                // while the status lasts; a longer one is left alone.
                w->ground_cooldown = std::max<uint8_t>(w->ground_cooldown, 2);
                w->air_cooldown    = std::max<uint8_t>(w->air_cooldown, 2);
            }
        }
    }
}

// Carries the query through the finder's void pointer. The squared radius is 64 bits wide so that
// large distances don't overflow.
struct CircleSearch {
    int32_t              x, y;
    int64_t              radius_squared;
    int                  player;
    int32_t              targets;
    bool                 buildings;
    std::vector<CUnit*>* out;
};

// Answers false even for a match, since true would stop the finder at that unit; matches are
// gathered in out instead.
bool collect_in_circle(CUnit* u, void* data) {
    auto* c = static_cast<CircleSearch*>(data);
    if (!alive(u) || !sprite_shown(u) || is_subunit(u)) {
        return false;
    }
    const int64_t dx = static_cast<int64_t>(u->sprite->x) - c->x;
    const int64_t dy = static_cast<int64_t>(u->sprite->y) - c->y;
    // Measured to the sprite's position, edge included: radius 100 takes a unit 60 across and 80
    // down (3600 + 6400 = 10000). A big unit whose box reaches in but whose position lies outside
    // is left out.
    if (dx * dx + dy * dy > c->radius_squared) {
        return false;
    }
    if (!c->buildings && (units_dat.flags[u->unit_type] & kTypeBuilding)) {
        return false;
    }
    bool passes = true;
    switch (c->targets) {
        case kTargetsEnemies:
            passes = unit_is_enemy_of(c->player, u);
            break;
        case kTargetsAllies:
            passes = !unit_is_enemy_of(c->player, u);
            break;
        case kTargetsOwn:
            passes = u->owner == c->player;
            break;
        // Other values of targets don't filter by side.
        default:
            break;
    }
    if (passes) {
        c->out->push_back(u);
    }
    return false;
}

void aura_pulse(CUnit* u, const PortAura& aura) {
    std::vector<CUnit*> found;
    // The targets are gathered before the first status goes on, so nothing apply_status does can
    // disturb a running search.
    units_in_circle(u->sprite->x, u->sprite->y, aura.radius, u->owner, aura.targets, aura.buildings, found);
    for (CUnit* target : found) {
        if (target != u || aura.self) {
            apply_status(target, aura.status_index, u->owner);
        }
    }
}

// A weapon's hit, spared or not, gives its statuses while the statuses' tables are live.
void status_hit_heard(const UnitDamaged& hit, void*) {
    if (!status_tables().live ||
        (hit.kind != UnitDamaged::Kind::weapon_hit && hit.kind != UnitDamaged::Kind::spared_hit)) {
        return;
    }
    weapon_hit_status(hit.unit, hit.weapon, hit.attacker, hit.attacking_player);
}
[[maybe_unused]] const bool kStatusHitHeard =
    (unit_damaged.listen(UnitDamagedPlace::mod_statuses, status_hit_heard), true);

}  // namespace

void statuses_game_setup() {
    static bool first = true;
    if (first) {
        first = false;
        statuses_first_set_up.raise({});
    }
    clear_status_records(std::min(engine_capacities.units, kStatusUnitRoom));
    const PortStatusDeclarations& d = status_declarations();
    // Orders with effect lists need the tables even without statuses, because status_frame_begun
    // is raised only while the tables are live.
    if (mod_rules_on != 0 && (!d.statuses.empty() || !d.orders.empty())) {
        build_status_tables();
    }
}

// Unit indexes start at 1 and records at 0. Index 0 or one past the capacity yields null, which
// callers must check.
PortUnitStatuses* unit_statuses_make(const CUnit* unit) {
    const uint32_t index = unit_index(unit);
    if (index == 0 || index > static_cast<uint32_t>(status_unit_capacity)) {
        return nullptr;
    }
    widen_record_extent(&status_units_extent, static_cast<int32_t>(index - 1));
    PortUnitStatuses& record = status_unit_records()[index - 1];
    const UnitId      id     = unit_to_id(unit);
    // A different id means the index has passed to another unit. The old slots and aura countdowns
    // are dropped without end images or events.
    if (record.owner != id) {
        record       = PortUnitStatuses{};
        record.owner = id;
    }
    return &record;
}

// Blanks the record outright, with no end image, speed refresh or event; a unit already in play
// goes through remove_statuses instead.
void clear_unit_statuses(const CUnit* unit) {
    const uint32_t index = unit_index(unit);
    if (status_tables().live && index != 0 && index <= static_cast<uint32_t>(status_unit_capacity)) {
        status_unit_records()[index - 1] = PortUnitStatuses{};
    }
}

void apply_status(CUnit* unit, int32_t index, int player) {
    const PortStatus* s = status_tables().live ? status_at(index) : nullptr;
    if (s == nullptr || !alive(unit)) {
        return;
    }
    // The holder may be another unit than the one passed, so it is tested for life again.
    CUnit* u = status_holder(unit);
    // A slot stores index + 1 in 16 bits, with 0 meaning free: status 0 is kept as 1, and 65534 is
    // the last index that fits.
    if (!alive(u) || (u->status & kUnitInvincible) || index >= 65535) {
        return;
    }
    PortUnitStatuses* record = unit_statuses_make(u);
    if (record == nullptr) {
        return;
    }
    for (PortStatusSlot& slot : record->slots) {
        if (slot.index != index + 1) {
            continue;
        }
        // With kStackingIgnore the running status keeps its time and player. Other modes restart
        // both, and kStackingStack also adds a stack: with max_stacks 3, a fourth application
        // renews the time but stays at 3.
        if (s->stacking != kStackingIgnore) {
            slot.frames_left = static_cast<uint16_t>(std::min(s->duration, 65535));
            slot.player      = static_cast<uint8_t>(player);
            if (s->stacking == kStackingStack && slot.stacks < s->max_stacks) {
                ++slot.stacks;
                if (s->move_speed != 0) {
                    unit_refresh_speed(u);
                }
            }
        }
        return;
    }
    PortStatusSlot* free = std::find_if(std::begin(record->slots), std::end(record->slots),
                                        [](const PortStatusSlot& slot) { return slot.index == 0; });
    // When the slots are all taken, the new status is dropped; a running one is not pushed out.
    if (free == std::end(record->slots)) {
        return;
    }
    *free =
        PortStatusSlot{static_cast<uint16_t>(index + 1), static_cast<uint16_t>(std::min(s->duration, 65535)),
                       1, static_cast<uint8_t>(player), 0};
    ++record->count;
    // A hidden or burrowed unit takes the status without its images.
    if (sprite_shown(u) && (u->status & kUnitBurrowed) == 0) {
        if (image_exists(s->start_image)) {
            unit_add_image(u, s->start_image, 0, 0, 0);
        }
        if (s->overlay >= 0) {
            const int32_t image = overlay_image(u, *s);
            if (image_exists(image) && !has_image(u, image)) {
                unit_add_image(u, image, 0, 0, 0);
            }
        }
    }
    if (s->move_speed != 0 || s->cannot_move) {
        unit_refresh_speed(u);
    }
}

// True means that the name is known and the unit alive, not that the status took hold:
// apply_status can still refuse an invincible unit or full slots.
bool apply_status_by_name(CUnit* unit, std::string_view key, int player) {
    const int32_t index = status_index(key);
    if (index < 0 || !alive(unit)) {
        return false;
    }
    apply_status(unit, index, player);
    return true;
}

void remove_statuses(CUnit* unit, int32_t index) {
    if (!status_tables().live || unit == nullptr) {
        return;
    }
    CUnit*            u      = status_holder(unit);
    PortUnitStatuses* record = unit_statuses(u);
    if (record == nullptr) {
        return;
    }
    for (PortStatusSlot& slot : record->slots) {
        // Empty slots must be skipped for -1 as well, or each would lower record->count.
        if (slot.index != 0 && (index == -1 || slot.index == index + 1)) {
            end_status_slot(u, *record, slot);
        }
    }
}

void remove_statuses_by_name(CUnit* unit, std::string_view key) {
    if (key.empty()) {
        remove_statuses(unit, -1);
    } else if (const int32_t index = status_index(key); index >= 0) {
        // Only a known name gets here. A negative index passed on could be read as -1 and strip
        // the unit of its statuses.
        remove_statuses(unit, index);
    }
}

int status_stacks(const CUnit* unit, std::string_view key) {
    const int32_t index = status_index(key);
    if (index < 0 || unit == nullptr) {
        return 0;
    }
    const PortUnitStatuses* record = unit_statuses(status_holder(unit));
    if (record == nullptr) {
        return 0;
    }
    for (const PortStatusSlot& slot : record->slots) {
        if (slot.index == index + 1) {
            return slot.stacks;
        }
    }
    return 0;
}

// Reads the record of the unit given without going through status_holder, so callers pass the unit
// that holds the statuses.
void unit_status_views(const CUnit* unit, std::vector<PortStatusView>& list) {
    list.clear();
    const PortUnitStatuses* record = status_tables().live && unit != nullptr ? unit_statuses(unit) : nullptr;
    if (record == nullptr || record->count == 0) {
        return;
    }
    for (const PortStatusSlot& slot : record->slots) {
        const PortStatus* s = slot_status(slot);
        if (s == nullptr) {
            continue;
        }
        PortStatusView v;
        v.key               = s->key;
        v.name              = s->name;
        v.frames_left       = slot.frames_left;
        v.duration          = s->duration;
        v.stacks            = slot.stacks;
        v.icon              = s->icon;
        v.good              = status_side(*s) == 1;
        v.move_speed        = s->move_speed;
        v.armor             = s->armor;
        v.damage_dealt      = s->damage_dealt;
        v.damage_taken      = s->damage_taken;
        v.attack_cooldown   = s->attack_cooldown;
        v.damage_per_second = s->damage_per_second;
        v.life_per_second   = s->life_per_second;
        v.cannot_move       = s->cannot_move;
        v.cannot_attack     = s->cannot_attack;
        v.look_kind         = s->look_kind;
        v.look_priority     = s->look_priority;
        v.hue               = s->hue;
        v.has_hue           = s->has_hue;
        v.pattern           = s->pattern;
        v.show_readout      = s->show_readout;
        v.show_wire         = s->show_wire;
        v.show_group        = s->show_group;
        list.push_back(std::move(v));
    }
}

void statuses_frame() {
    const PortStatusTables& t = status_tables();
    if (!t.live) {
        return;
    }
    status_frame_begun.raise({});
    PortUnitStatuses* const records  = status_unit_records();
    const auto              capacity = static_cast<uint32_t>(status_unit_capacity);
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        // A unit without auras and statuses costs the type's look-up and its record's count: the tests of
        // life and the owner's id come only for the others.
        const auto     type    = static_cast<size_t>(u->unit_type);
        const bool     auras   = type < static_cast<size_t>(kStatusTypeLookup) && t.aura_count[type] != 0;
        const uint32_t index   = unit_index(u);
        const bool     counted = index != 0 && index <= capacity && records[index - 1].count != 0;
        if ((!auras && !counted) || u->sprite == nullptr || u->hit_points <= 0 || unit_is_dying(u) ||
            is_subunit(u)) {
            continue;
        }
        if (auras && (u->status & kUnitCompleted) && sprite_shown(u)) {
            PortUnitStatuses* record = unit_statuses_make(u);
            for (int j = 0; record != nullptr && j < t.aura_count[type]; ++j) {
                const PortAura& aura = t.auras[static_cast<size_t>(t.first_aura[type] + j)];
                // A fresh record starts at 0, so an aura pulses on its first frame. With every =
                // 24 that frame sets 24 and lowers it to 23, and the next pulse comes 24 frames
                // after the first. With every = 0 it pulses on each frame.
                if (record->countdowns[j] == 0) {
                    record->countdowns[j] = static_cast<uint16_t>(std::min(aura.every, 65535));
                    if (aura.status_index >= 0) {
                        aura_pulse(u, aura);
                    }
                    // A pulse may have given this unit's record to no one else, but a status on the unit
                    // itself keeps it: the record stays the unit's.
                }
                if (record->countdowns[j] > 0) {
                    --record->countdowns[j];
                }
            }
        }
        // Looked up anew, since a pulse may have just given the unit its first status, which then
        // ticks in this same frame.
        if (PortUnitStatuses* record = unit_statuses(u); record != nullptr && record->count != 0) {
            tick_unit_statuses(u, *record);
        }
    }
}

void weapon_hit_status(CUnit* unit, int weapon, CUnit* attacker, int player) {
    const PortStatusTables& t = status_tables();
    if (!t.live || weapon < 0 || weapon >= kStatusWeaponLookup || unit == nullptr || unit->hit_points <= 0) {
        return;
    }
    const int32_t index = t.weapons[static_cast<size_t>(weapon)];
    // A negative entry means that the weapon gives no status.
    if (index >= 0) {
        // A shot that lands after its shooter died counts for the player who fired it: the dead record's
        // owner is no longer the shooter's.
        apply_status(unit, index, attacker != nullptr && alive(attacker) ? attacker->owner : player);
    }
}

void units_in_circle(int32_t x, int32_t y, int32_t radius, int player, int32_t targets, bool buildings,
                     std::vector<CUnit*>& out) {
    out.clear();
    CircleSearch     search{x, y, static_cast<int64_t>(radius) * radius, player, targets, buildings, &out};
    // The square only narrows the search; its corners reach past the circle, so collect_in_circle
    // makes the exact test.
    const FinderRect rect{x - radius, y - radius, x + radius, y + radius};
    find_unit_in_rect(rect, collect_in_circle, &search);
}
