/*
 * Bullet records move between a free and an active list: create_bullet takes one, bullet_init aims
 * it and sets its course by the weapon's behaviour number, and step_bullets runs the sprite script
 * and then the state step of the active ones. Damage is mostly separate from flight: a script
 * reports its hit through script_bullet_hit, and bullet_do_damage picks the victims by the
 * weapon's explosion number. Shots share the spin memory, the ring of source and victim pairs, and
 * an index from units to bullets. reset_bullets must run before the first shot, because it hooks
 * up the script hits.
 */
#include "units/combat/Bullets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/compress.h"
#include "base/engine_capacities.h"
#include "base/fatal_error.h"
#include "base/game_random.h"
#include "base/state_regions.h"
#include "motion/CBullet.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "motion/approx_distance.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript.h"
#include "sprites/iscript_events.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitQueries.h"
#include "units/events/unit_events.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

struct SpreadOffset {
    int8_t x;
    int8_t y;
};

// The spread of behaviour 8; entry 14 closes the cycle.
constexpr SpreadOffset kSpreadOffsets[15] = {{1, 1},    {51, 31},  {7, 12},   {-36, -52}, {-49, 25},
                                             {40, -46}, {-4, -19}, {28, 50},  {50, -15},  {-54, -13},
                                             {11, -53}, {15, -9},  {-19, 50}, {-17, 8},   {0, 0}};

// Remembers which source has already hit which unit, so that pair_visit can spare the unit a
// second hit. Only the first counts[row] entries of a row are valid. New pairs go into `row`; a
// pair is forgotten when advance_splash_pairs comes round to its row again.
struct SplashRing {
    CUnit*  sources[kBulletSplashRows][kBulletSplashPairs];
    CUnit*  hits[kBulletSplashRows][kBulletSplashPairs];
    uint8_t counts[kBulletSplashRows];
    int     row;
};

SplashRing splash_ring;
CUnit*     spin_source = nullptr;

// Which bullets may name a unit as target, source or previous target, by unit table index, so that a unit
// that goes visits its own bullets instead of every bullet in flight. Entries may be stale (the bullet
// moved on or was freed): every visit checks the bullet's fields, so a stale entry changes nothing. The
// index is rebuilt from the active list whenever the table was set up again (a new game, a loaded one).
struct BulletIndex {
    // The bullet table's generation at the last rebuild; a different value there means that the
    // record numbers held here belong to an older table.
    uint32_t                           generation = 0;
    bool                               built      = false;
    std::vector<std::vector<uint32_t>> by_unit;
    std::vector<uint8_t>               active;  // by bullet record
};
BulletIndex bullet_index;

// Works by pointer distance, so the bullet must be an element of bullet_table.records.
uint32_t record_of(const CBullet* b) {
    return static_cast<uint32_t>(b - bullet_table.records);
}

bool names_unit(const CBullet* b, const CUnit* u) {
    return b->target_unit == u || b->source_unit == u || b->previous_target == u;
}

void note_unit(const CBullet* b, CUnit* u);

// Must run before the index is read or written. The per-unit lists are cleared rather than
// dropped, which keeps their storage, and `active` is reset before the walk because note_unit
// reads it when it prunes a list.
void ensure_bullet_index() {
    if (bullet_index.built && bullet_index.generation == bullet_table.generation) {
        return;
    }
    bullet_index.built      = true;
    bullet_index.generation = bullet_table.generation;
    for (std::vector<uint32_t>& refs : bullet_index.by_unit) {
        refs.clear();
    }
    bullet_index.active.assign(static_cast<size_t>(kBulletRoom), 0);
    for (CBullet* b = bullet_table.active_list.head; b != nullptr; b = b->next) {
        bullet_index.active[record_of(b)] = 1;
        note_unit(b, b->target_unit);
        note_unit(b, b->source_unit);
        note_unit(b, b->previous_target);
    }
}

// Adds the bullet to the unit's list. It does not check that the index is current, so callers run
// ensure_bullet_index first.
void note_unit(const CBullet* b, CUnit* u) {
    const uint32_t slot = unit_index(u);
    // A pointer outside the unit table names no unit: its distance from this table's records is no slot, and
    // could ask for an index of any size. Games and test scenes clear their bullets before they set the unit
    // table up again, so none should come; the bound keeps a stray one from growing the index.
    if (slot == 0 || slot >= static_cast<uint32_t>(unit_table.room)) {
        return;
    }
    if (bullet_index.by_unit.size() <= slot) {
        bullet_index.by_unit.resize(std::max<size_t>(slot + 1, static_cast<size_t>(unit_table.room)));
    }
    std::vector<uint32_t>& refs = bullet_index.by_unit[slot];
    const uint32_t         r    = record_of(b);
    // Only the last entry is compared, which catches one bullet naming the same unit twice in a
    // row. A duplicate further back may stay: bullets_forget_unit clears the fields on the first
    // visit and finds nothing to do on the second.
    if (!refs.empty() && refs.back() == r) {
        return;
    }
    // A long-lived unit collects stale entries; before the list grows, the ones that no longer name it go.
    if (refs.size() >= 32 && refs.size() == refs.capacity()) {
        // Pruning waits until the next push would have to reallocate, so its cost is spread over
        // many pushes. If every entry is still good, the list grows and the next pruning comes at
        // the larger capacity.
        std::erase_if(refs, [u](uint32_t e) {
            return bullet_index.active[e] == 0 || !names_unit(&bullet_table.records[e], u);
        });
    }
    refs.push_back(r);
}

}  // namespace

// Drops only the flag; the walk over the active list waits for the next use of the index.
void invalidate_bullet_index() {
    bullet_index.built = false;
}

namespace {

// If the index is rebuilt here, a bullet already on the active list is noted twice, which the list
// tolerates.
void index_bullet(const CBullet* b) {
    ensure_bullet_index();
    bullet_index.active[record_of(b)] = 1;
    note_unit(b, b->target_unit);
    note_unit(b, b->source_unit);
    note_unit(b, b->previous_target);
}

// Leaves the entries in the units' lists. Once the record is reused its flag is 1 again, so the
// flag alone does not prove an entry: the unit fields must be compared too.
void unindex_bullet(const CBullet* b) {
    ensure_bullet_index();
    bullet_index.active[record_of(b)] = 0;
}
// The side the last turned launch took; it means something only together with spin_source.
bool spin_bit = false;

bool target_alive(const CBullet* b) {
    return b->target_unit != nullptr && !unit_is_dying(b->target_unit);
}

// Every change of state goes through here, so that no order_state or order_unit_type is carried
// over from the state before.
void set_state(CBullet* b, uint16_t state) {
    b->state           = state;
    b->order_state     = 0;
    b->order_unit_type = kNoUnitType;
}

void play(CBullet* b, int animation) {
    if (b->sprite != nullptr) {
        sprite_play_animation(b->sprite, animation, true);
    }
}

// Does not release the record. The bullet stays active while its death animation plays, and
// step_state frees it once the sprite is null.
void die(CBullet* b) {
    set_state(b, kBulletDying);
    play(b, kAnimationDeath);
}

// The inner max keeps the upper bound from falling below 0: with a map width of 0 it would be -1,
// and std::clamp is undefined when the upper bound is below the lower.
void clamp_point(int32_t* x, int32_t* y) {
    *x = std::clamp<int32_t>(*x, 0, std::max(map_size.width_pixels - 1, 0));
    *y = std::clamp<int32_t>(*y, 0, std::max(map_size.height_pixels - 1, 0));
}

bool outside_map(const CBullet* b) {
    return b->x < 0 || b->y < 0 || b->x >= map_size.width_pixels || b->y >= map_size.height_pixels;
}

// Gives a value from 0 to 255, the scale on which apply_miss_rule compares the miss chance.
int32_t squared_weapon_random(uint8_t id) {
    return game_random(id) & 0xFF;
}

// A source under an area effect may fire only the weapons listed here; for the others
// create_bullet returns null. A bullet without a source is never restricted.
bool source_restricted(const CUnit* source, int weapon) {
    if (source == nullptr || !(source->status & kUnitInAreaEffect)) {
        return false;
    }
    switch (weapon) {
        case 6:
        case 32:
        case 33:
        case 34:
        case 50:
        case 51:
        case 54:
        case 56:
        case 57:
        case 58:
        case 59:
        case 60:
        case 61:
        case 68:
        case 69:
        case 82:
        case 83:
        case 84:
        case 102:
        case 105:
        case 106:
        case 107:
        case 108:
            return false;
        default:
            return true;
    }
}

// A chance of c misses on draws 0 to c, so 127 misses on 128 of the 256 values. Without both units
// no number is drawn, which matters to the shared random sequence. A miss pulls the aim point back
// 30 along the line of flight, and its flag stops the flight states from aiming at the unit again.
// With set_move_target_always false, a shot that does not miss keeps the move target it had.
void apply_miss_rule(CBullet* b, bool set_move_target_always) {
    bool missed = false;
    if (b->target_unit != nullptr && b->source_unit != nullptr &&
        bullet_miss_chance(b->source_unit, b->target_unit) >= squared_weapon_random(1)) {
        const DirectionVector back = direction_to_vector(b->movement_direction, 30);
        b->target_x -= back.x;
        b->target_y -= back.y;
        b->hit_flags |= kBulletMissed;
        missed = true;
    }
    if (set_move_target_always || missed) {
        flingy_set_move_target(bullet_flingy(b), b->target_x, b->target_y);
    }
}

// --- the per-frame steps

void step_motion(CBullet* b, bool arrive_dies) {
    CFlingy* f = bullet_flingy(b);
    flingy_step(f);
    // Tested before the clamp, which would put the bullet back on the map and hide that it had
    // left.
    if (outside_map(b)) {
        b->time_left = 0;
    }
    flingy_clamp_to_map(f);
    // Read before the countdown, so a bullet that enters with time_left 1 leaves with 0 and still
    // flies this step; it dies on the next one. Leaving the map counts as expired at once.
    const bool expired = b->time_left == 0;
    if (b->time_left != 0) {
        --b->time_left;
    }
    // Bouncing bullets pass arrive_dies as false, because step_bounce decides for itself what an
    // arrival means.
    if (arrive_dies && (expired || flingy_at_move_target(f))) {
        die(b);
    }
}

void step_state(CBullet* b);

// Runs the new state's first step in the same frame. The recursion is one level deep, since no
// state leads back to kBulletInit.
void enter(CBullet* b, uint16_t state, int animation) {
    set_state(b, state);
    play(b, animation);
    step_state(b);
}

struct BounceSearch {
    CBullet* bullet;
};

// Refusing both the present and the previous target keeps the bullet from striking the same unit
// again or jumping straight back. The source decides who is an enemy and who is visible, so it
// must not be null; step_bounce checks that before it searches.
bool bounce_candidate(CUnit* c, void* data) {
    const CBullet* b = static_cast<BounceSearch*>(data)->bullet;
    const CUnit*   s = b->source_unit;
    return c != b->target_unit && c != b->previous_target && unit_can_attack_unit(s, c, true) &&
           !unit_is_hidden_from(c, s->owner) && unit_is_enemy_of_unit(s, c);
}

// Flies towards the target until it arrives or its time is up, then either picks a new victim
// within 96 pixels each way or dies.
void step_bounce(CBullet* b) {
    CFlingy* f = bullet_flingy(b);
    if (!(b->hit_flags & kBulletMissed) && b->target_unit != nullptr && b->target_unit->sprite != nullptr) {
        flingy_set_move_target(f, b->target_unit->sprite->x, b->target_unit->sprite->y);
    }
    // Kept from before the motion step, which changes time_left: the tests below ask whether the
    // bullet had time left when the step began.
    const uint8_t before = b->time_left;
    step_motion(b, false);
    if (before != 0 && !flingy_at_move_target(f)) {
        return;
    }
    const uint8_t left = b->bounces_left;
    if (b->bounces_left != 0) {
        --b->bounces_left;
    }
    // `left` is the count before this arrival. Starting from 3, the arrivals with 3 and 2 look for
    // another victim and the one with 1 ends the flight. An expired bullet, or one whose source is
    // gone, does not bounce either.
    if (left != 1 && before != 0 && b->source_unit != nullptr) {
        BounceSearch     s{b};
        const FinderRect r    = {b->x - 96, b->y - 96, b->x + 96, b->y + 96};
        CUnit*           next = find_unit_in_rect(r, bounce_candidate, &s);
        b->previous_target    = b->target_unit;
        if (next != nullptr) {
            b->target_unit = next;
            // Only the new target needs noting. The old one was noted as a target, and that entry
            // goes on serving now that previous_target names it.
            ensure_bullet_index();
            note_unit(b, next);
            b->target_x = next->sprite->x;
            b->target_y = next->sprite->y;
            flingy_set_move_target(f, b->target_x, b->target_y);
            play(b, kAnimationSpecialState1);
            return;
        }
    }
    die(b);
}

void step_state(CBullet* b) {
    CFlingy* f = bullet_flingy(b);
    switch (b->state) {
        case kBulletInit: {
            // The bullet waits until bit 0 is raised through iscript_context.order_signal, which
            // step_bullets points at this field. The bit is cleared when taken, so that one signal
            // starts one course.
            if (!(b->order_signal & 0x1)) {
                return;
            }
            b->order_signal &= static_cast<uint8_t>(~0x1);
            switch (weapons_dat.behaviour[b->weapon]) {
                // These four do not fly: they go straight to the death animation.
                case 2:
                case 4:
                case 5:
                case 6:
                    enter(b, kBulletDying, kAnimationDeath);
                    return;
                case 1:
                    enter(b, kBulletFollowUnit, kAnimationGndAttkInit);
                    return;
                case 7:
                    enter(b, kBulletBouncing, kAnimationGndAttkInit);
                    return;
                case 3:
                    enter(b, kBulletStaying, kAnimationSpecialState1 + 1);
                    return;
                case 8:
                    enter(b, kBulletToUnitOffset, kAnimationGndAttkInit);
                    return;
                default:
                    // Of the behaviours that bullet_init accepts, 0 and 9 end up here and fly to a
                    // fixed point.
                    enter(b, kBulletToPosition, kAnimationGndAttkInit);
                    return;
            }
        }
        case kBulletToPosition:
            step_motion(b, true);
            return;
        case kBulletFollowUnit:
        case kBulletToUnitOffset:
            // Aims again at the unit's present position on every step, so the bullet follows a
            // moving target.
            if (b->target_unit != nullptr && !(b->hit_flags & kBulletMissed) &&
                b->target_unit->sprite != nullptr) {
                int32_t x = b->target_unit->sprite->x;
                int32_t y = b->target_unit->sprite->y;
                if (b->state == kBulletToUnitOffset) {
                    // Subtracts the offset chosen at launch, so the shot keeps its place in the
                    // spread while the target moves: with index 1, a target at (500, 400) gives
                    // the point (449, 369). The clamp is needed near the map's edge, where
                    // step_motion would end a bullet that flew outside.
                    x -= kSpreadOffsets[b->offset_index % 15].x;
                    y -= kSpreadOffsets[b->offset_index % 15].y;
                    clamp_point(&x, &y);
                }
                flingy_set_move_target(f, x, y);
            } else {
                // A lost or missed target is given up for good, and the flight ends at the stored
                // point. For a unit that went away, bullets_forget_unit has put its last position
                // there.
                set_state(b, kBulletToPosition);
                flingy_set_move_target(f, b->target_x, b->target_y);
            }
            step_motion(b, true);
            return;
        case kBulletBouncing:
            step_bounce(b);
            return;
        case kBulletStaying: {
            const uint8_t before = b->time_left;
            if (before == 0) {
                die(b);
                return;
            }
            --b->time_left;
            // Tested after the countdown, so 0 counts as well: a lifetime of 15 does damage at 14,
            // 7 and 0, three times, and the bullet dies on the step after that.
            if (b->time_left % 7 == 0) {
                bullet_do_damage(b);
            }
            return;
        }
        // Waits for the sprite to be gone before the record is released, so that a death animation
        // is not cut short by a new shot reusing the record.
        case kBulletDying:
        default:
            if (b->sprite == nullptr) {
                unindex_bullet(b);
                list_unlink(bullet_table.active_list, b);
                list_link_behind_head(bullet_table.free_list, b);
                --bullet_table.active_count;
            }
            return;
    }
}

// --- damage

struct SplashPass {
    CBullet* bullet;
    bool     inner_rule;
    int      effect;
};

// Tells whether the splash may touch the unit at all. The shooter's player's own units are spared,
// except the bullet's own target under effects 3, 24 and 25. When the source is gone, the unit
// itself is passed as the attacker, because weapon_can_target is given no null.
bool splash_hits(const CBullet* b, const CUnit* u, int effect) {
    const int weapon = b->weapon;
    if (u == b->source_unit && weapon != kWeaponMarksOnce) {
        return false;
    }
    if (u->owner == b->player && !(u == b->target_unit && (effect == 3 || effect == 24 || effect == 25))) {
        return false;
    }
    return weapon_can_target(b->source_unit != nullptr ? b->source_unit : u, weapon, u) &&
           bullet_in_range_of_unit(b, weapons_dat.outer_splash[weapon], u);
}

bool splash_visit(CUnit* u, void* data) {
    const SplashPass& p = *static_cast<SplashPass*>(data);
    CBullet*          b = p.bullet;
    // Asked again for each unit, since an earlier hit in the same pass may have killed this one.
    if (unit_is_dying(u) || !splash_hits(b, u, p.effect)) {
        return false;
    }
    const int weapon = b->weapon;
    if (p.inner_rule && bullet_in_range_of_unit(b, weapons_dat.inner_splash[weapon], u)) {
        unit_hit_by_bullet(u, b, 1);
        return false;
    }
    // Burrowed units can be hit only through the inner ring above. Without the inner rule, the
    // bullet's target and units of type 73 are left out.
    if ((u->status & kUnitBurrowed) || (!p.inner_rule && (u == b->target_unit || u->unit_type == 73))) {
        return false;
    }
    // splash_hits has already confirmed the outer range, so a unit beyond the middle ring gets
    // divisor 4 without another test.
    unit_hit_by_bullet(u, b, bullet_in_range_of_unit(b, weapons_dat.middle_splash[weapon], u) ? 2 : 4);
    return false;
}

// The hits are gathered first: a unit killed by the splash must not change the list being walked.
void visit_square(int32_t x, int32_t y, int32_t half, bool (*visit)(CUnit*, void*), void* data) {
    const FinderRect r    = {x - half, y - half, x + half, y + half};
    CUnit**          list = find_units_in_rect(r);
    int              n    = 0;
    while (list[n] != nullptr) {
        ++n;
    }
    CUnit* hits[512];
    // At most 512 units are visited; those after them in the finder's order are left out.
    n = std::min(n, 512);
    std::memcpy(hits, list, sizeof(CUnit*) * static_cast<size_t>(n));
    // The result is given back before the visitors run, so they work from the copy alone and may
    // make searches of their own.
    finder_pop_result();
    for (int i = 0; i < n; ++i) {
        visit(hits[i], data);
    }
}

// Gathers by a square as wide as the outer ring; splash_visit then measures the distance to each
// unit, which drops those in the corners.
void splash(CBullet* b, bool inner_rule, int effect) {
    SplashPass p{b, inner_rule, effect};
    visit_square(b->x, b->y, weapons_dat.outer_splash[b->weapon], splash_visit, &p);
}

// The variant for kWeaponOncePerPair: one ring, no falloff, and no second hit by the same source
// while the pair is remembered. All rows are searched, not only the current one, because bullets
// of earlier rows count too.
bool pair_visit(CUnit* u, void* data) {
    CBullet* b = static_cast<CBullet*>(data);
    if (unit_is_dying(u) || u == b->source_unit || (u->owner == b->player && u != b->target_unit) ||
        !weapon_can_target(b->source_unit != nullptr ? b->source_unit : u, b->weapon, u) ||
        !bullet_in_range_of_unit(b, weapons_dat.inner_splash[b->weapon], u)) {
        return false;
    }
    for (int row = 0; row < kBulletSplashRows; ++row) {
        for (int i = 0; i < splash_ring.counts[row]; ++i) {
            if (splash_ring.sources[row][i] == b->source_unit && splash_ring.hits[row][i] == u) {
                return false;
            }
        }
    }
    const int row = splash_ring.row;
    // When the row is full the hit still lands but is not remembered.
    if (splash_ring.counts[row] < kBulletSplashPairs) {
        splash_ring.sources[row][splash_ring.counts[row]] = b->source_unit;
        splash_ring.hits[row][splash_ring.counts[row]]    = u;
        ++splash_ring.counts[row];
    }
    unit_hit_by_bullet(u, b, 1);
    return false;
}

struct Gathered {
    CBullet* bullet;
    CUnit*   units[512];
    int      count;
};

bool gather_visit(CUnit* u, void* data) {
    Gathered& g = *static_cast<Gathered*>(data);
    if (!unit_is_dying(u) && g.count < 512 && splash_hits(g.bullet, u, 24)) {
        g.units[g.count++] = u;
    }
    return false;
}

// Gives one unit the full hit, then splashes the surroundings. The bullet's target is preferred if
// it lies in the inner ring; otherwise one unit of the outer ring is drawn at random.
void effect_one_of_area(CBullet* b) {
    CUnit* chosen = nullptr;
    if (b->target_unit != nullptr &&
        bullet_in_range_of_unit(b, weapons_dat.inner_splash[b->weapon], b->target_unit)) {
        chosen = b->target_unit;
    } else {
        Gathered g{b, {}, 0};
        visit_square(b->x, b->y, weapons_dat.outer_splash[b->weapon], gather_visit, &g);
        // Nothing gathered leaves nothing to pick from (and nothing to divide the draw by).
        if (g.count == 1) {
            chosen = g.units[0];
        } else if (g.count > 1) {
            // A number is drawn only with two or more candidates. The result also depends on the
            // gathering order, so that order must be the same in every game copy.
            chosen = g.units[game_random(58) % g.count];
        }
    }
    if (chosen != nullptr) {
        unit_hit_by_bullet(chosen, b, 1);
    }
    splash(b, false, 24);
}

void not_built_effect(CBullet* b, int effect) {
    spell_bullet_effect(b, effect);
}

// A bullet's script reached its damage.
void bullet_hit_by_script(const ScriptBulletHit& hit, void*) {
    bullet_do_damage(hit.bullet);
}

}  // namespace

// Zeroing the bytes also sets the current row to 0.
void clear_splash_pairs() {
    std::memset(&splash_ring, 0, sizeof(splash_ring));
}

// Starts the next row, wrapping from the last to the first. Only its count is cleared: the old
// pointers stay behind, unread by the searches, which stop at the count.
void advance_splash_pairs() {
    splash_ring.row                     = (splash_ring.row + 1) % kBulletSplashRows;
    splash_ring.counts[splash_ring.row] = 0;
}

void forget_spin_source() {
    spin_source = nullptr;
}

// Besides clearing what shots share, this is where bullet_hit_by_script starts to listen.
void reset_bullets() {
    clear_bullet_table();
    clear_splash_pairs();
    spin_source = nullptr;
    spin_bit    = false;
    script_bullet_hit.listen(ScriptBulletHitPlace::bullets, bullet_hit_by_script);
}

// Fills a record that the caller has already taken off the free list. Returns false when the
// flingy cannot be set up or the behaviour is above 9; the caller must then free any sprite and
// put the record back, as create_bullet does.
bool bullet_init(CBullet* b, int weapon, int32_t x, int32_t y, int player, int direction, CUnit* source) {
    if (!flingy_init(bullet_flingy(b), static_cast<int>(weapons_dat.flingy[weapon]), normalise_coordinate(x),
                     normalise_coordinate(y), player, static_cast<uint8_t>(direction))) {
        return false;
    }
    b->player       = static_cast<uint8_t>(player);
    b->target_unit  = nullptr;
    b->target_x     = 0;
    b->target_y     = 0;
    b->order_signal = 0;
    std::memset(b->unused, 0, sizeof(b->unused));
    b->weapon = static_cast<uint16_t>(weapon);
    b->movement_flags |= kFlingyNoWalkAnimations;
    b->time_left    = weapons_dat.lifetime[weapon];
    b->hit_flags    = 0;
    b->bounces_left = 0;
    set_state(b, kBulletInit);
    const uint8_t spin = weapons_dat.launch_turn[weapon];
    // Shots of one source turn to alternate sides, while a new or null source draws its side at
    // random. With facing 64 and a turn of 16, the shots leave at 80, 48, 80 and so on. The cast
    // wraps round the circle: facing 10 less 16 becomes 250.
    if (spin != 0) {
        bool bit = false;
        if (source != nullptr && source == spin_source) {
            bit = !spin_bit;
        } else {
            bit = (game_random(0) & 1) != 0;
        }
        spin_source          = source;
        spin_bit             = bit;
        const uint8_t turned = static_cast<uint8_t>(bit ? b->facing + spin : b->facing - spin);
        flingy_set_direction(bullet_flingy(b), turned);
    }
    // `from` is the unit credited with the shot, which can differ from the one firing. The target
    // and the aim point below are still read from `source`, whose order it is.
    CUnit* from = source;
    if (from != nullptr && (units_dat.flags[from->unit_type] & kTypeSubunit) && from->subunit != nullptr) {
        from = from->subunit;  // a turret's `subunit` is its base
    } else if (from != nullptr && from->unit_type == 85 && from->connected_unit != nullptr) {
        from = from->connected_unit;
    }
    b->source_unit     = from;
    b->previous_target = nullptr;
    if (from != nullptr && (from->status & kUnitHallucination)) {
        b->hit_flags |= kBulletHallucinated;
    }
    // A target without a sprite has no position to aim at, so the order's stored point is used
    // instead.
    CUnit* target = source != nullptr ? source->order_target_unit : nullptr;
    if (target != nullptr && target->sprite != nullptr) {
        b->target_unit = target;
        b->target_x    = target->sprite->x;
        b->target_y    = target->sprite->y;
        if (b->sprite != nullptr) {
            b->sprite->elevation = static_cast<uint8_t>(target->sprite->elevation + 1);
        }
    } else if (source != nullptr) {
        b->target_x = source->order_target_x;
        b->target_y = source->order_target_y;
        if (b->sprite != nullptr && source->sprite != nullptr) {
            b->sprite->elevation = static_cast<uint8_t>(source->sprite->elevation + 1);
        }
    }
    switch (weapons_dat.behaviour[weapon]) {
        case 3:
            // Placed at the aim point at once, since this kind stays put and has no flight.
            flingy_place(bullet_flingy(b), b->target_x, b->target_y);
            break;
        case 6:
            if (from != nullptr) {
                // Set before the removal, so that code run by the removal can already see it.
                from->status |= kUnitSuicideAttacker;
                remove_unit_silently(from);
            }
            break;
        case 5:
            break;
        case 7:
            // Counts arrivals, not jumps: 3 allows the first target and two more.
            b->bounces_left = 3;
            apply_miss_rule(b, true);
            break;
        case 0:
        case 1:
            apply_miss_rule(b, true);
            break;
        case 8: {
            // Each shot takes the next offset and stores the one after it in the unit. From 13 the
            // next entry is {0, 0}, whose zero x sends the sequence back to 0, so a cycle has 14
            // shots.
            uint8_t n = from != nullptr ? static_cast<uint8_t>(from->attack_sequence & 0xFF) : 0;
            if (n >= 15) {
                n = 0;
            }
            b->target_x -= kSpreadOffsets[n].x;
            b->target_y -= kSpreadOffsets[n].y;
            flingy_set_move_target_only(bullet_flingy(b), b->target_x, b->target_y);
            b->offset_index = n;
            if (from != nullptr) {
                from->attack_sequence = kSpreadOffsets[n + 1].x == 0 ? 0 : static_cast<uint16_t>(n + 1);
            }
            break;
        }
        case 9: {
            // Comes to the weapon's range plus 20: a range of 200 gives (51200 + 5120) / 256 =
            // 220. The bullet flies that far along its heading wherever the target stands, so the
            // aim point set above is overwritten.
            const int32_t length = (static_cast<int32_t>(weapons_dat.max_range[weapon]) * 256 + 5120) / 256;
            const DirectionVector v = direction_to_vector(b->movement_direction, length);
            const int32_t sx = source != nullptr && source->sprite != nullptr ? source->sprite->x : b->x;
            const int32_t sy = source != nullptr && source->sprite != nullptr ? source->sprite->y : b->y;
            b->target_x      = sx + v.x;
            b->target_y      = sy + v.y;
            flingy_set_move_target(bullet_flingy(b), b->target_x, b->target_y);
            break;
        }
        case 2:
        // These do not fly, so the move target is touched only when the shot misses.
        case 4:
            apply_miss_rule(b, false);
            break;
        default:
            return false;
    }
    step_state(b);
    return true;
}

// Returns null when no record is free, the weapon is invalid or one of the limits below applies.
// Up to that point the record is only looked at, so an early return leaves both lists as they
// were.
CBullet* create_bullet(int weapon, int32_t x, int32_t y, int player, int direction, CUnit* source) {
    CBullet* b = bullet_table.free_list.head;
    if (b == nullptr || !weapon_is_valid(weapon)) {
        return nullptr;
    }
    // This weapon stops at four fifths of the table and leaves the rest to others: with a capacity
    // of 100, it is refused from 80 active bullets on.
    if (weapon == kWeaponCapacityLimit && bullet_table.active_count >= bullet_table.capacity * 4 / 5) {
        return nullptr;
    }
    if (source_restricted(source, weapon)) {
        return nullptr;
    }
    if (game_is_extended() || program_rules_apply()) {
        // The record is still linked in the free list, and list_unlink below needs both links, so
        // they are carried across the clearing.
        CBullet* prev = b->prev;
        CBullet* next = b->next;
        std::memset(static_cast<void*>(b), 0, sizeof(CBullet));
        b->prev = prev;
        b->next = next;
        // The classic record kept the last shot's heading, which the motion step turns from; a cleared one
        // would start every shot towards the top of the map, and a slow-turning missile curls off its line.
        b->velocity_direction = static_cast<uint8_t>(direction);
    }
    // Taken off the list before bullet_init runs, so that a bullet created during it cannot be
    // given the same record.
    list_unlink(bullet_table.free_list, b);
    if (!bullet_init(b, weapon, x, y, player, direction, source)) {
        if (b->sprite != nullptr) {
            sprite_free(b->sprite);
            b->sprite = nullptr;
        }
        list_link_behind_head(bullet_table.free_list, b);
        return nullptr;
    }
    // Linked before it is indexed, because a rebuild of the index reads the active list.
    list_link_behind_head(bullet_table.active_list, b);
    ++bullet_table.active_count;
    index_bullet(b);
    return b;
}

void step_bullets() {
    CBullet* b = bullet_table.active_list.head;
    while (b != nullptr) {
        // Read before the step, which may move the bullet to the free list and change its links.
        CBullet* next = b->next;
        // A bullet's scripts act on no unit: the weapon opcodes must not reach the last unit stepped.
        iscript_context.unit          = nullptr;
        iscript_context.order_signal  = &b->order_signal;
        iscript_context.bullet        = b;
        iscript_context.bullet_source = &b->source_unit;
        iscript_context.bullet_source_sparks_alternate =
            b->source_unit != nullptr && unit_uses_alternate_spark(b->source_unit);
        if (b->sprite != nullptr) {
            refresh_unit_visibility(bullet_flingy(b));
        }
        // The sprite goes first, so that a signal raised by its script is acted on by step_state
        // in the same frame.
        step_record_sprite(b->sprite);
        step_state(b);
        b = next;
    }
    // These pointers lead into a bullet record that may be free by now; a script run later for
    // something else must not write through them.
    iscript_context.order_signal                   = nullptr;
    iscript_context.bullet                         = nullptr;
    iscript_context.bullet_source                  = nullptr;
    iscript_context.bullet_source_sparks_alternate = false;
}

// Applies the weapon's explosion number. One bullet may come here several times, as a staying one
// does, so nothing here ends the bullet.
void bullet_do_damage(CBullet* b) {
    const int effect = weapons_dat.explosion[b->weapon];
    switch (effect) {
        case 0:
            return;
        case 1:
            if (b->target_unit == nullptr || unit_is_dying(b->target_unit)) {
                return;
            }
            if (!(b->hit_flags & kBulletMissed)) {
                int divisor = 1;
                if (weapons_dat.behaviour[b->weapon] == 7) {
                    // Full, a third, a ninth: 3 to the power of the bounces already made.
                    const int made = std::clamp(2 - static_cast<int>(b->bounces_left), 0, 2);
                    divisor        = made == 0 ? 1 : (made == 1 ? 3 : 9);
                }
                unit_hit_by_bullet(b->target_unit, b, divisor);
            } else if (b->target_unit->ai != nullptr && b->source_unit != nullptr) {
                unit_notify_attacked(b->target_unit, b->source_unit, true);
            }
            return;
        case 2:
        case 3:
        case 5:
            // This weapon uses only the inner ring and the memory of pairs; the others splash in
            // three rings.
            if (b->weapon == kWeaponOncePerPair) {
                visit_square(b->x, b->y, weapons_dat.inner_splash[b->weapon], pair_visit, b);
            } else {
                splash(b, true, effect);
            }
            return;
        case 15:
            // Unlike effects 1 and 18, this one hits even when the bullet is marked as missed.
            if (target_alive(b)) {
                unit_hit_by_bullet(b->target_unit, b, 1);
            }
            return;
        case 18:
            if (target_alive(b) && !(b->hit_flags & kBulletMissed)) {
                unit_hit_by_bullet(b->target_unit, b, 1);
            }
            // A hallucinated source's shot still makes the hit above but has no further effect.
            if (!(b->hit_flags & kBulletHallucinated)) {
                not_built_effect(b, effect);
            }
            return;
        case 24:
            effect_one_of_area(b);
            return;
        case 25:
            splash(b, true, effect);
            not_built_effect(b, effect);
            return;
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
        case 21:
        case 22:
            not_built_effect(b, effect);
            return;
        default:
            fatal_errorf("CBullet: Damage");
    }
}

// Clears every pointer that bullets and the ring hold to a unit that is going away. Its bullets
// fly on without it.
void bullets_forget_unit(CUnit* unit) {
    ensure_bullet_index();
    // The spin memory is let go only while bullets fly, as the walk over the active list always did.
    if (bullet_table.active_list.head != nullptr && spin_source == unit) {
        spin_source = nullptr;
    }
    const uint32_t        slot = unit_index(unit);
    std::vector<uint32_t> refs;
    if (slot != 0 && slot < bullet_index.by_unit.size()) {
        // Taking the list out leaves the slot empty, so a new unit in the same slot does not
        // inherit these entries.
        refs.swap(bullet_index.by_unit[slot]);
    }
    for (uint32_t r : refs) {
        CBullet* b = &bullet_table.records[r];
        if (bullet_index.active[r] == 0) {
            continue;
        }
        if (b->target_unit == unit) {
            // Stores the last position, which step_state needs when it finds the target gone and
            // turns to the stored point.
            if (unit->sprite != nullptr) {
                b->target_x = unit->sprite->x;
                b->target_y = unit->sprite->y;
            }
            b->target_unit = nullptr;
        }
        if (b->source_unit == unit) {
            b->source_unit = nullptr;
        }
        if (b->previous_target == unit) {
            b->previous_target = nullptr;
        }
    }
    // The list's storage stays with the slot for the next unit in it.
    refs.clear();
    if (slot != 0 && slot < bullet_index.by_unit.size() && bullet_index.by_unit[slot].empty()) {
        bullet_index.by_unit[slot].swap(refs);
    }
    for (int row = 0; row < kBulletSplashRows; ++row) {
        for (int i = 0; i < splash_ring.counts[row]; ++i) {
            if (splash_ring.sources[row][i] == unit || splash_ring.hits[row][i] == unit) {
                // Both halves are blanked and the count stays, so the other pairs keep their
                // places. A blank pair matches nothing, because pair_visit compares with a real
                // unit, and a new unit in the same record is not spared by mistake.
                splash_ring.sources[row][i] = nullptr;
                splash_ring.hits[row][i]    = nullptr;
            }
        }
    }
}

// Whole points from values in 256ths: 10240 gives 40. When the maximum is 255 or less, the current
// hit points are rounded up instead, and the result is at least 1, so 0 gives 1 and 257 gives 2.
int32_t unit_max_hp(const CUnit* unit) {
    const int32_t max = unit_max_hit_points(unit);
    if (max > 255) {
        return max / 256;
    }
    return std::max<int32_t>((unit->hit_points + 255) / 256, 1);
}

// The amount in 256ths of a point, before any divisor. With damage 10, bonus 1 and upgrade level 3
// it is 13 * 256 = 3328.
int32_t bullet_damage_amount(const CBullet* b, const CUnit* unit) {
    const int weapon = b->weapon;
    if (weapons_dat.explosion[weapon] == 5) {
        int32_t total = unit_max_hp(unit);
        if (units_dat.shields_enabled[unit->unit_type]) {
            total += unit_max_shields(unit);
        }
        // Two thirds of the full total, but at least 500: a total of 1500 gives 1000, while 600
        // would give 400 and is raised to 500. The floor applies to totals below 750.
        return std::max<int32_t>(total * 2 / 3, 500) * 256;
    }
    return (weapons_dat.damage[weapon] +
            weapons_dat.damage_bonus[weapon] *
                get_upgrade_level(b->player, weapons_dat.damage_upgrade[weapon])) *
           256;
}

// Measures from the bullet to the nearest edge of the unit's box; inside the box the distance is
// 0. The right and bottom sides count from one pixel past the edge: with the box from 90 to 110, a
// bullet at 115 is 4 away and one at 85 is 5 away. A unit without a sprite is out of range.
bool bullet_in_range_of_unit(const CBullet* b, int32_t distance, const CUnit* unit) {
    if (unit->sprite == nullptr) {
        return false;
    }
    const UnitBounds& bd     = units_dat.bounds[unit->unit_type];
    const int32_t     left   = unit->sprite->x - bd.left;
    const int32_t     right  = unit->sprite->x + bd.right;
    const int32_t     top    = unit->sprite->y - bd.up;
    const int32_t     bottom = unit->sprite->y + bd.down;
    int32_t           dx     = 0;
    int32_t           dy     = 0;
    if (b->x > right) {
        dx = b->x - (right + 1);
    } else if (b->x < left) {
        dx = left - b->x;
    }
    if (b->y > bottom) {
        dy = b->y - (bottom + 1);
    } else if (b->y < top) {
        dy = top - b->y;
    }
    return approx_distance(0, dx, 0, dy) <= distance;
}

// --- saved games
// ----------------------------------------------------------------------------------------------

namespace {

// The memory as 32-bit words: the spin source's id and bit, the ring's row, its counts, then the ring's
// sources and hits as unit ids.
constexpr size_t kBulletMemoryWords = 3 + kBulletSplashRows + 2 * kBulletSplashRows * kBulletSplashPairs;

}  // namespace

bool save_bullet_memory(FILE* file) {
    std::vector<uint32_t> words;
    words.reserve(kBulletMemoryWords);
    words.push_back(unit_to_id(spin_source));
    words.push_back(spin_bit ? 1 : 0);
    words.push_back(static_cast<uint32_t>(splash_ring.row));
    for (uint8_t count : splash_ring.counts) {
        words.push_back(count);
    }
    // Whole rows are written, including places past the count, so the block has a fixed size. The
    // order, sources before hits, must match load_bullet_memory.
    for (const auto* table : {&splash_ring.sources, &splash_ring.hits}) {
        for (const auto& row : *table) {
            for (const CUnit* u : row) {
                words.push_back(unit_to_id(u));
            }
        }
    }
    return write_compressed_block(words.data(), words.size() * 4, file) != 0;
}

// Checks everything in local copies first; a false return leaves the present memory untouched. The
// unit table must be loaded before this, since the ids are turned into pointers here.
bool load_bullet_memory(FILE* file) {
    std::vector<uint32_t> words(kBulletMemoryWords);
    if (read_compressed_block(words.data(), words.size() * 4, file) != 1 || words[1] > 1 ||
        words[2] >= static_cast<uint32_t>(kBulletSplashRows)) {
        return false;
    }
    size_t at = 3;
    for (int r = 0; r < kBulletSplashRows; ++r) {
        // The counts bound the loops over fixed-size rows, so a larger one would make pair_visit
        // read past the row.
        if (words[at + r] > static_cast<uint32_t>(kBulletSplashPairs)) {
            return false;
        }
    }
    // The ring may still name units that have died since: their records come back by slot, as they were.
    auto unit_of = [](uint32_t id, CUnit** out) {
        *out = id != 0 ? unit_slot_from_id(static_cast<UnitId>(id)) : nullptr;
        // Id 0 stands for no unit and is accepted; any other id that yields no record makes the
        // load fail.
        return id == 0 || *out != nullptr;
    };
    SplashRing ring{};
    CUnit*     source = nullptr;
    if (!unit_of(words[0], &source)) {
        return false;
    }
    ring.row = static_cast<int>(words[2]);
    for (int r = 0; r < kBulletSplashRows; ++r) {
        ring.counts[r] = static_cast<uint8_t>(words[at++]);
    }
    for (auto* table : {&ring.sources, &ring.hits}) {
        for (auto& row : *table) {
            for (CUnit*& u : row) {
                if (!unit_of(words[at++], &u)) {
                    return false;
                }
            }
        }
    }
    splash_ring = ring;
    spin_source = source;
    spin_bit    = words[1] != 0;
    return true;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&splash_ring, sizeof splash_ring);

}  // namespace

namespace {

// The listener is added while the program's globals are set up, so a forgotten unit reaches
// bullets_forget_unit without a direct call. The comma only gives the constant a value.
[[maybe_unused]] const bool kForgottenHeard =
    (unit_forgotten.listen(UnitForgottenPlace::bullets, [](const UnitForgotten& forgotten,
                                                           void*) { bullets_forget_unit(forgotten.unit); }),
     true);

}  // namespace
