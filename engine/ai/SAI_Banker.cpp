/*
 * Keeps a planning record for each player the computer may run: budgets, a heap of build requests,
 * the attack force with its timer, and flags. ai_frame drives it, running scripts and captains on
 * each call and, when a countdown ends, town steps that serve the players in turn. A town step
 * throws away the last plan, reads the bank again and has guards, captains and towns refill the
 * heap. Other code reaches the records through ai_player. Saved records name units, towns,
 * captains and guards by id, so those pools must be loaded before the records.
 */
#include "ai/SAI_Banker.h"
#include "ai/AiGuards.h"

#include <bit>
#include <cstring>
#include <vector>

#include "ai/AiAttacks.h"
#include "ai/AiReinforce.h"
#include "ai/AiRequests.h"
#include "ai/AiScript.h"
#include "ai/AiScriptActions.h"
#include "ai/AiSoldierMoves.h"
#include "ai/AiTowns.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "base/compress.h"
#include "base/engine_capacities.h"
#include "base/frame_counter.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "platform/threads.h"
#include "port/svc/svc_modes.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitAiTargets.h"
#include "units/core/CUnitQueries.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"

static_assert(std::endian::native == std::endian::little,
              "saved records are copied field by field as stored");

AiPlayer     ai_players[kAiClassicPlayers] = {};
AiFrameState ai_frame_state                = {};

namespace {

// Code that touches this array directly, as saving and loading do, first calls ai_player for an
// extended slot, because that call registers the array as game state.
AiPlayer       extended_records[kAiExtendedPlayers] = {};
plat::InitOnce extended_records_once;
// Handed out by ai_player for a number with no record. It is wiped at each such call, so nothing
// written to it lasts and two such pointers share the same storage.
AiPlayer       scratch_record = {};

// The town step runs every 8 frames early in the game and every 38 once the clock reaches 4,500 seconds,
// when armies and economies are settled and the steps are costly.
constexpr uint32_t kTownStepGapEarly   = 7;
// Both gaps are one less than the period, since the step runs on the call that finds the countdown
// at 0: a gap of 7 means every 8th call.
constexpr uint32_t kTownStepGapLate    = 37;
constexpr uint32_t kTownStepLateSecond = 4500;

// A computer slot's unit of this type leads its armies.
constexpr int kLeadUnitType = 34;

// The siege unit's two modes are one kind for every count the AI keeps.
constexpr int kPairedTypeA = 5;
constexpr int kPairedTypeB = 30;

// The race worker types, by race (swarm, human, psionic).
constexpr int kRaceWorkerType[3] = {41, 7, 64};

bool slot_in_play(int player) {
    return player >= 0 && player < ai_players_in_play();
}

// A player without a slot reads as inactive, so callers need no null test of their own.
uint8_t slot_type(int player) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot == nullptr ? static_cast<uint8_t>(kSlotInactive) : slot->type;
}

void clear_chase_marks(CUnit* first) {
    for (CUnit* u = first; u != nullptr; u = u->next) {
        u->status &= ~kUnitChaseGivenUp;
    }
}

// The 300-frame turn: every sixth turn, or sooner when asked, the targeting marks of units that a computer
// unit could not reach are cleared so that those targets are tried again.
void step_target_marks() {
    AiFrameState& s = ai_frame_state;
    if (s.countdown_300 != 0) {
        --s.countdown_300;
        return;
    }
    s.countdown_300 = 300;
    if (s.six_count != 0) {
        --s.six_count;
        // A request from request_target_mark_reset is looked at only here, so it waits for the
        // running countdown to end instead of acting at once. An early reset also starts the count
        // of turns afresh.
        if (!s.target_mark_reset) {
            return;
        }
    }
    s.six_count         = 6;
    s.target_mark_reset = false;
    clear_chase_marks(first_visible_unit());
    clear_chase_marks(first_hidden_unit());
}

// The owner of the grounded building nearest to the point among the player's enemies, or -1.
int nearest_enemy_owner(int player, int32_t x, int32_t y) {
    int     owner = -1;
    int32_t best  = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if ((u->status & kUnitGroundedBuilding) == 0 || !unit_is_enemy_of(player, u)) {
            continue;
        }
        const int32_t d = approx_distance(u->position_x, x, u->position_y, y);
        // The first building found seeds the search, as best means nothing while owner is -1. The
        // strict comparison keeps the earlier unit in the list when two are equally far, which
        // keeps the choice repeatable.
        if (owner < 0 || d < best) {
            owner = u->owner;
            best  = d;
        }
    }
    return owner;
}

// Adds up the strengths stored in the units, without computing them again. A unit counts once,
// with the larger of its two values: 300 against air and 500 against ground adds 500.
uint64_t player_army_strength(int player) {
    uint64_t sum = 0;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (unit_is_dead(u)) {
            continue;
        }
        sum += u->air_strength > u->ground_strength ? u->air_strength : u->ground_strength;
    }
    return sum;
}

// --- the saved form ---

class RecordWriter {
public:
    // The caller supplies a buffer long enough for the whole record; the writer only moves forward
    // through it.
    explicit RecordWriter(uint8_t* out) : at_(out) {}
    template <typename T>
    void put(T value) {
        // memcpy is needed because the saved fields are packed without padding, so a wide field
        // may start at an odd address. The size comes from the argument's type: changing a field's
        // type changes the save format.
        std::memcpy(at_, &value, sizeof value);
        at_ += sizeof value;
    }

private:
    uint8_t* at_;
};

// Mirror of RecordWriter: the calls to get must have the same order and types as the calls to put,
// since the bytes carry no field names or lengths.
class RecordReader {
public:
    explicit RecordReader(const uint8_t* in) : at_(in) {}
    template <typename T>
    void get(T* value) {
        std::memcpy(value, at_, sizeof *value);
        at_ += sizeof *value;
    }

private:
    const uint8_t* at_;
};

// The fields from the request count to the last per-type limit, the same in the old and the new form.
void write_middle(RecordWriter& w, const AiPlayer& r) {
    // This order is the save format. read_middle must list the same fields in the same order; one
    // field added or moved on one side only would shift every field after it.
    w.put(r.request_count);
    w.put(r.placement_countdown);
    w.put(r.missile_delay);
    w.put(r.attack_counter);
    w.put(r.missile_stamp);
    w.put(r.flags);
    w.put(r.expansion_script);
    w.put(r.need_cap);
    w.put(r.gathering_captain);
    w.put(r.wanted_type);
    w.put(r.default_need);
    w.put(r.priority_bonus);
    w.put(r.building_hit_stamp);
    w.put(r.attack_timer);
    w.put(r.army_countdown);
    w.put(r.spell_pause);
    w.put(r.attack_pause);
    w.put(r.level_byte);
    for (uint16_t entry : r.attack_force) {
        w.put(entry);
    }
    for (const auto& list : r.defence_lists) {
        for (uint16_t entry : list) {
            w.put(entry);
        }
    }
    for (uint8_t limit : r.type_limits) {
        w.put(limit);
    }
}

void read_middle(RecordReader& rd, AiPlayer* r) {
    rd.get(&r->request_count);
    rd.get(&r->placement_countdown);
    rd.get(&r->missile_delay);
    rd.get(&r->attack_counter);
    rd.get(&r->missile_stamp);
    rd.get(&r->flags);
    rd.get(&r->expansion_script);
    rd.get(&r->need_cap);
    rd.get(&r->gathering_captain);
    rd.get(&r->wanted_type);
    rd.get(&r->default_need);
    rd.get(&r->priority_bonus);
    rd.get(&r->building_hit_stamp);
    rd.get(&r->attack_timer);
    rd.get(&r->army_countdown);
    rd.get(&r->spell_pause);
    rd.get(&r->attack_pause);
    rd.get(&r->level_byte);
    for (uint16_t& entry : r->attack_force) {
        rd.get(&entry);
    }
    for (auto& list : r->defence_lists) {
        for (uint16_t& entry : list) {
            rd.get(&entry);
        }
    }
    for (uint8_t& limit : r->type_limits) {
        rd.get(&limit);
    }
}

}  // namespace

// Turns a request's pointer into a number that still has meaning in another run.
// request_data_from_id is the inverse and must cover the same kinds.
uint32_t request_data_id(const AiRequest& q) {
    switch (q.kind) {
        case kRequestUnit:
            return captain_to_id(static_cast<const AiCaptain*>(q.data));
        case kRequestGuard:
            return guard_to_id(q.data);
        case kRequestBuilding:
        case kRequestWorker:
        case kRequestUpgrade:
        case kRequestTech:
        case kRequestAddOn:
            // Towns are stored as index + 1, so that 0 can mean no town: the town at index 0 is
            // saved as 1, and the reader subtracts the 1 again.
            return q.data == nullptr
                       ? 0
                       : static_cast<uint32_t>(town_index(static_cast<const AiTown*>(q.data))) + 1;
        default:
            return 0;
    }
}

namespace {

// The data a saved id names; false for a kind no request has, or an id naming nothing that asks for this
// kind (a town not in play).
bool request_data_from_id(uint8_t kind, uint32_t id, void** data) {
    *data = nullptr;
    if (kind < kRequestUnit || kind > kRequestFree) {
        return false;
    }
    // Id 0 is accepted for any kind in the range and leaves the data null.
    if (id == 0) {
        return true;
    }
    switch (kind) {
        case kRequestUnit:
            *data = captain_from_id(id);
            return *data != nullptr;
        case kRequestGuard:
            *data = guard_from_id(id);
            return *data != nullptr;
        case kRequestBuilding:
        case kRequestWorker:
        case kRequestUpgrade:
        case kRequestTech:
        case kRequestAddOn: {
            AiTown* town = town_from_index(static_cast<int>(id) - 1);
            *data        = town;
            // The capacity test stands first so that town_is_live is asked only about a town whose
            // index lies inside the pool.
            return id <= static_cast<uint32_t>(ai_town_capacity()) && town_is_live(town);
        }
        default:
            return false;
    }
}

// The head of a record, the same in both forms: the six reservation and budget words and the 63 requests,
// their data left as saved ids in `ids` until settle_loaded_record names what they point at.
void read_head(RecordReader& rd, AiPlayer* r, uint32_t* ids) {
    rd.get(&r->reserved_minerals);
    rd.get(&r->reserved_gas);
    rd.get(&r->reserved_supply);
    rd.get(&r->budget_minerals);
    rd.get(&r->budget_gas);
    rd.get(&r->budget_supply);
    for (int i = 0; i < kAiRequestSlots; ++i) {
        AiRequest& q = r->requests[i];
        rd.get(&q.priority);
        rd.get(&q.kind);
        rd.get(&q.id);
        rd.get(&ids[i]);
        // A saved word is a 32-bit id and not a pointer, so it goes to the side array and the
        // pointer stays null until resolve_requests has checked the id.
        q.data = nullptr;
    }
}

// The requests get their towns and captains back from the loaded pools; a heap naming anything that is
// not there (a save of version 2 or lower, whose words were the saving run's addresses) starts empty and
// the player's next town step refills it.
void resolve_requests(AiPlayer* r, const uint32_t* ids, bool old_form) {
    // A count above the number of slots is refused before the loop, which would otherwise run past
    // the request array.
    bool ok = !old_form && r->request_count <= kAiRequestSlots;
    for (int i = 0; ok && i < r->request_count; ++i) {
        ok = request_data_from_id(r->requests[i].kind, ids[i], &r->requests[i].data);
    }
    // It is all or nothing: one id that cannot be resolved drops the whole heap, since the loop
    // stops there and later entries still hold null data.
    if (!ok) {
        r->request_count = 0;
        std::memset(r->requests, 0, sizeof r->requests);
    }
}

// After a load: version 0 saves laid the script files out 176 bytes shorter at the front.
void settle_loaded_record(AiPlayer* r, uint32_t version) {
    // An offset of 0 is left alone, because adding to it would turn an unset script into offset
    // 176. A stored 1000 becomes 1176.
    if (version == 0 && r->expansion_script != 0) {
        r->expansion_script = static_cast<uint16_t>(r->expansion_script + 176);
    }
}

int write_records(const AiPlayer* records, int count, FILE* file) {
    std::vector<uint8_t> bytes(kSavedAiPlayerSize * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        encode_ai_player(records[i], bytes.data() + kSavedAiPlayerSize * static_cast<size_t>(i));
    }
    return write_compressed_block(bytes.data(), bytes.size(), file) != 0 ? 1 : 0;
}

// Reads a block of whole records into a copy first, so that a damaged block leaves the records as they were.
int read_records(AiPlayer* records, int count, uint32_t version, FILE* file) {
    // The old form is shorter: it ends after the per-type limits, with no lead unit and no area.
    // The size must be chosen by version before unpacking, as it also sets where each record
    // starts.
    const bool           old_form = version <= 2;
    const size_t         size     = old_form ? kOldSavedAiPlayerSize : kSavedAiPlayerSize;
    std::vector<uint8_t> bytes(size * static_cast<size_t>(count));
    if (read_compressed_block(bytes.data(), bytes.size(), file) == 0) {
        return 0;
    }
    std::vector<AiPlayer> loaded(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* in = bytes.data() + size * static_cast<size_t>(i);
        AiPlayer*      r  = &loaded[static_cast<size_t>(i)];
        if (old_form) {
            uint32_t     ids[kAiRequestSlots] = {};
            RecordReader rd(in);
            read_head(rd, r, ids);
            read_middle(rd, r);
            resolve_requests(r, ids, true);
            r->lead_unit  = nullptr;
            // read_middle has just filled this byte from the old record; it is replaced by 1, the
            // value reset_ai_players gives a new game.
            r->level_byte = 1;
        } else {
            decode_ai_player(in, r);
        }
        settle_loaded_record(r, version);
    }
    // Reached only once the block has been unpacked and every record decoded, so a failed read
    // returns earlier with the live records untouched.
    std::memcpy(records, loaded.data(), sizeof(AiPlayer) * static_cast<size_t>(count));
    return 1;
}

// The units' searches read whether each computer player follows its scripts closely from a flag of their
// own: every change of the records' flag, and every new or loaded set of records, goes to them.
void tell_units_script_flag(int player) {
    set_computer_follows_script(player, (ai_player(player)->flags & kAiScriptFlag) != 0);
}
void tell_units_script_flags() {
    // Runs over all possible players, not just those in play: an extended slot that is switched
    // off reads the blank record, so its flag is sent as false.
    for (int p = 0; p < kAiMaxPlayers; ++p) {
        tell_units_script_flag(p);
    }
}

}  // namespace

// --- records ---

AiPlayer* ai_player(int player) {
    // Extended slots count only while extended players are enabled; otherwise they fall through to
    // the scratch record like any number out of range. The result is therefore not null, and
    // callers use it unchecked.
    if (player >= kAiClassicPlayers && player < kAiMaxPlayers && extended_players_enabled) {
        extended_records_once.run([] { register_state_region(extended_records, sizeof extended_records); });
        return &extended_records[player - kAiClassicPlayers];
    }
    if (player >= 0 && player < kAiClassicPlayers) {
        return &ai_players[player];
    }
    scratch_record = {};
    return &scratch_record;
}

int ai_players_in_play() {
    return extended_players_enabled ? kAiMaxPlayers : kAiClassicPlayers;
}

uint32_t game_seconds() {
    return elapsed_game_seconds;
}

// Up to the classic unit count the classic pool size holds. Above it the pool grows in proportion,
// 100 towns per classic unit count and rounded up: one and a half times the units gives 150 towns,
// twice gives 200.
int32_t ai_town_capacity() {
    const int32_t units = engine_capacities.units;
    if (units <= kClassicCapacities.units) {
        return kClassicCapacities.ai_town_pool;
    }
    // Widened to 64 bits before multiplying, as a large unit count times 100 could overflow 32
    // bits.
    const int64_t scaled =
        (static_cast<int64_t>(units) * 100 + kClassicCapacities.units - 1) / kClassicCapacities.units;
    return static_cast<int32_t>(scaled);
}

// --- set-up, release, frame ---

void reset_ai_players() {
    // Both arrays are cleared whether or not extended players are on, so no earlier game's records
    // show up if they are enabled later.
    std::memset(ai_players, 0, sizeof ai_players);
    std::memset(extended_records, 0, sizeof extended_records);
    ai_frame_state.town_step_cursor = 0;
    const int in_play               = ai_players_in_play();
    for (int p = 0; p < in_play; ++p) {
        AiPlayer* r        = ai_player(p);
        r->budget_minerals = *player_minerals_entry(player_minerals, p);
        r->budget_gas      = *player_gas_entry(player_gas, p);
        r->level_byte      = 1;
    }
    // Must follow the wipe: the units' searches hold their own copy of the script flag, which
    // would otherwise keep the last game's value.
    tell_units_script_flags();
    ai_frame_state.founding_level = 1;
}

void init_ai() {
    ai_frame_state.target_mark_reset = false;
    reset_ai_players();
    init_guards();
    init_captains(0);
    reset_safe_route_maps();
    load_ai_scripts();
    init_towns();
    // Delays the first town step by 60 calls of ai_frame; after that the gap constants set the
    // pace.
    ai_frame_state.town_step_countdown = 60;
    ai_frame_state.countdown_300       = 15;
    ai_frame_state.six_count           = 6;
}

void init_ai_players() {
    init_captains(1);
    init_region_ai();
}

void free_ai() {
    free_ai_scripts();
    free_captains();
}

void request_target_mark_reset() {
    ai_frame_state.target_mark_reset = true;
}

// Serves one player per call. A slot that is not a computer player or has no town still uses up
// its turn, so the others' pace does not depend on how many are playing.
void ai_town_step() {
    AiFrameState& s = ai_frame_state;
    // The cursor moves before it is used: after a reset to 0 the first step serves player 1, and
    // player 0 comes last in the round.
    s.town_step_cursor += 1;
    if (s.town_step_cursor >= ai_players_in_play()) {
        s.town_step_cursor = 0;
    }
    const int player = s.town_step_cursor;
    AiPlayer* r      = ai_player(player);
    if (!ai_is_computer_slot(player) || (r->flags & kAiHasTown) == 0) {
        return;
    }
    // These count the player's own town steps, not frames. With 8 players and one step every 8
    // frames, a countdown of 10 lasts about 640 frames. They stop at 0 rather than wrapping round.
    for (uint8_t* countdown :
         {&r->placement_countdown, &r->army_countdown, &r->spell_pause, &r->attack_pause}) {
        if (*countdown != 0) {
            --*countdown;
        }
    }
    r->flags |= kAiCaptainsContent | kAiResearchDone;
    r->budget_minerals   = *player_minerals_entry(player_minerals, player);
    r->reserved_minerals = 0;
    r->reserved_gas      = 0;
    r->reserved_supply   = 0;
    // Emptying the heap must come before the guard, captain and town calls below, which plan
    // afresh against the new budgets.
    r->request_count     = 0;
    r->budget_gas        = *player_gas_entry(player_gas, player);
    // Needs both budgets already copied from the bank, since it works on those copies through the
    // pointers; the bank itself is not passed to it.
    ai_budget_pending_builds(player, &r->budget_minerals, &r->budget_gas);
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    const int         race = slot == nullptr ? 0 : slot->race;
    // kRaceWorkerType has three entries, so a slot with any other race value gets no supply budget
    // instead of an index past the table.
    r->budget_supply       = race < 3 ? player_supply_free_for_type(kRaceWorkerType[race], player) : 0;
    // Starts again at 9 on each turn; lower_priority_bonus takes it down from there.
    r->priority_bonus      = 9;
    rebuild_guards(player);
    if (game_seconds() > 9) {
        request_captain_units(player);
    }
    manage_towns(player);
}

void ai_frame() {
    run_ai_scripts();
    step_captains();
    refresh_resource_areas();
    step_target_marks();
    AiFrameState&  s   = ai_frame_state;
    // The old value is tested, so the call that finds 0 does the work. The wrapped countdown it
    // leaves is overwritten just below.
    const uint32_t was = s.town_step_countdown--;
    if (was != 0) {
        return;
    }
    s.town_step_countdown = game_seconds() < kTownStepLateSecond ? kTownStepGapEarly : kTownStepGapLate;
    // One round for every eight players begun: 8 players take one round, 9 to 16 take two. With
    // more slots in play a player therefore does not wait longer for its turn.
    const int rounds      = (ai_players_in_play() + 7) / 8;
    for (int i = 0; i < rounds; ++i) {
        ai_town_step();
        ai_worker_step();
    }
    compare_army_strengths();
}

// --- the saved chunk ---

void encode_ai_player(const AiPlayer& r, uint8_t* out) {
    // Writes the head, the middle and the tail in the order decode_ai_player reads them. The
    // output must have room for kSavedAiPlayerSize bytes.
    RecordWriter w(out);
    w.put(r.reserved_minerals);
    w.put(r.reserved_gas);
    w.put(r.reserved_supply);
    w.put(r.budget_minerals);
    w.put(r.budget_gas);
    w.put(r.budget_supply);
    for (const AiRequest& q : r.requests) {
        w.put(q.priority);
        w.put(q.kind);
        w.put(q.id);
        w.put(request_data_id(q));
    }
    write_middle(w, r);
    w.put(static_cast<uint32_t>(unit_to_id(r.lead_unit)));
    w.put(r.area_left);
    w.put(r.area_top);
    w.put(r.area_right);
    w.put(r.area_bottom);
}

// Expects captains, guards and towns to be loaded already, because the requests' ids are looked up
// in those pools; if one is not found, the record comes back with an empty heap.
void decode_ai_player(const uint8_t* in, AiPlayer* r) {
    uint32_t     ids[kAiRequestSlots] = {};
    RecordReader rd(in);
    read_head(rd, r, ids);
    read_middle(rd, r);
    resolve_requests(r, ids, false);
    uint32_t lead = 0;
    rd.get(&lead);
    r->lead_unit = lead == 0 ? nullptr : unit_slot_from_id(lead);
    rd.get(&r->area_left);
    rd.get(&r->area_top);
    rd.get(&r->area_right);
    rd.get(&r->area_bottom);
}

int save_ai_players(FILE* file) {
    if (write_records(ai_players, kAiClassicPlayers, file) == 0) {
        return 0;
    }
    if (extended_players_enabled) {
        // Called for its side effect: the first call registers the extended array as game state
        // before it is used directly below.
        ai_player(kAiClassicPlayers);
        return write_records(extended_records, kAiExtendedPlayers, file);
    }
    return 1;
}

int load_ai_players(uint32_t version, FILE* file) {
    if (read_records(ai_players, kAiClassicPlayers, version, file) == 0) {
        return 0;
    }
    int read = 1;
    // Saves up to version 2 are not asked for an extended block; for them the extended records
    // stay as they were.
    if (extended_players_enabled && version > 2) {
        ai_player(kAiClassicPlayers);
        read = read_records(extended_records, kAiExtendedPlayers, version, file);
    }
    // Runs even if the extended block failed, because the classic records have already been
    // replaced by then and their flags must reach the units.
    tell_units_script_flags();
    return read;
}

// The order of the calls is the order of the chunks in the file, and load_ai must match it. The
// first failure stops the chain, and the later parts are not written.
int save_ai(FILE* file) {
    return save_captains(file) != 0 && save_guards(file) != 0 && save_safe_routes(file) != 0 &&
                   save_towns(file) != 0 && save_ai_players(file) != 0 && save_ai_threads(file) != 0 &&
                   save_region_ai(file) != 0
               ? 1
               : 0;
}

// Captains, guards and towns come before the player records, whose requests point into them; with
// the records first, the ids would be looked up in pools not yet filled.
int load_ai(uint32_t version, FILE* file) {
    return load_captains(version, file) != 0 && load_guards(version, file) != 0 &&
                   load_safe_routes(version, file) != 0 && load_towns(version, file) != 0 &&
                   load_ai_players(version, file) != 0 && load_ai_threads(version, file) != 0 &&
                   load_region_ai(version, file) != 0
               ? 1
               : 0;
}

// --- accessors ---

bool ai_is_computer_slot(int player) {
    return slot_type(player) == kSlotComputerGame;
}

bool ai_script_flag_set(int player) {
    return (ai_player(player)->flags & kAiScriptFlag) != 0;
}

// Change kAiScriptFlag through this function or clear_ai_player_flag: both pass the new value on
// to the units' searches, which a direct write to the record would leave with the old one.
void set_ai_player_flag(int player, uint32_t flags) {
    AiPlayer* r = ai_player(player);
    r->flags    = static_cast<uint16_t>(r->flags | flags);
    tell_units_script_flag(player);
}

void clear_ai_player_flag(int player, uint32_t flags) {
    AiPlayer* r = ai_player(player);
    r->flags    = static_cast<uint16_t>(r->flags & ~flags);
    tell_units_script_flag(player);
}

// Keeps the planning budget in step with income between town steps. The bank is not touched, and
// the player's next town step overwrites the sum with the bank's amounts.
void ai_add_income(int player, int32_t minerals, int32_t gas) {
    AiPlayer* r = ai_player(player);
    r->budget_minerals += minerals;
    r->budget_gas += gas;
}

namespace {

// An attack timer whose stamp would be 0 reads as not armed and would never fire: such a stamp is taken one
// game second earlier instead, so the attack still leaves (a second early). A second later would not do:
// stamped at game second 0, the clock would stand below the stamp, and the unsigned difference the check
// takes would wrap and fire the attack at once.
uint32_t armed_stamp(uint32_t stamp) {
    return stamp == 0 ? UINT32_MAX : stamp;
}

}  // namespace

// The timer holds a past game second that attack_timer_due measures from. Armed at second 1000
// with n = 100, the stamp is 920: with the script flag the attack is due at 1100 (180 seconds on),
// without it at 1040 (120 seconds on).
void arm_attack_timer(int player, uint32_t n) {
    AiPlayer* r = ai_player(player);
    // n = 0 means arm only if idle: a running timer keeps its time, and an idle one gets 20
    // seconds.
    if (n == 0) {
        if (r->attack_timer != 0) {
            return;
        }
        n = 20;
    }
    r->attack_timer = armed_stamp(game_seconds() + n - 180);
}

// Answers 1 once per arming, since it clears the timer as it fires; a caller that gets 1 must act
// on it then.
int attack_timer_due(int player) {
    AiPlayer* r = ai_player(player);
    if (r->attack_timer == 0) {
        return 0;
    }
    const uint32_t needed = (r->flags & kAiScriptFlag) != 0 ? 180 : 120;
    // The unsigned difference also copes with stamps from before the game began. Armed at second
    // 100 with n = 20, the stamp wraps to 2^32 - 60, and at second 120 the difference is still
    // 180.
    if (game_seconds() - r->attack_timer >= needed) {
        r->attack_timer = 0;
        return 1;
    }
    return 0;
}

// The region is stored plus 1, so that 0 can mean no gathering place; region 0 is kept as 1.
void set_gathering_captain(int player, int region, bool force) {
    AiPlayer* r = ai_player(player);
    // With a timer already running, only the place changes and the attack keeps its time.
    // Otherwise the timer starts now, so the attack is due 180 seconds later with the script flag
    // and 120 without.
    if (!force && r->attack_timer != 0) {
        r->gathering_captain = static_cast<uint16_t>(region + 1);
        return;
    }
    r->attack_timer      = armed_stamp(game_seconds());
    r->gathering_captain = static_cast<uint16_t>(region + 1);
}

// Lowers the bonus once for each time the flag was set, however often it is called, and not below
// 0.
void lower_priority_bonus(int player) {
    AiPlayer* r = ai_player(player);
    if ((r->flags & kAiCaptainRequestsMade) == 0) {
        return;
    }
    r->flags &= static_cast<uint16_t>(~kAiCaptainRequestsMade);
    if (r->priority_bonus != 0) {
        --r->priority_bonus;
    }
}

// Spends one counted attack and disarms the flag, so counted_attack_allowed says no until the flag
// is set again, even with attacks left in the counter.
void use_attack_counter(int player) {
    AiPlayer* r = ai_player(player);
    r->flags &= static_cast<uint16_t>(~kAiAttackCounterArmed);
    if (r->attack_counter != 0) {
        --r->attack_counter;
    }
}

bool counted_attack_allowed(int player) {
    const AiPlayer* r = ai_player(player);
    return r->attack_counter != 0 && (r->flags & kAiAttackCounterArmed) != 0;
}

// --- the attack force ---

void add_to_attack_force(int player, int count, int type) {
    // Types from kAiTypeLimits up pass only if they are at least 256 and below the loaded type
    // count.
    const bool known_type = (type >= 0 && type < kAiTypeLimits) || (type >= 256 && type < unit_type_count());
    if (!slot_in_play(player) || count >= kAiAttackForceSize - 1 || !known_type) {
        return;
    }
    AiPlayer* r  = ai_player(player);
    int       at = 0;
    // Entries hold type + 1, so the first 0 marks the end of the list. The search and the loop
    // below stop short of the last slot, which leaves it as the end mark; what does not fit is
    // dropped.
    while (at < kAiAttackForceSize - 1 && r->attack_force[at] != 0) {
        ++at;
    }
    for (int i = 0; i < count && at < kAiAttackForceSize - 1; ++i, ++at) {
        r->attack_force[at] = static_cast<uint16_t>(type + 1);
    }
}

// Strikes out the first matching entry only, one per unit lost, and leaves the entries behind it
// in place. Types 5 and 30 both look for the value 6, so a siege unit matches in either mode.
void mark_attack_entry_lost(int player, int type) {
    AiPlayer*      r     = ai_player(player);
    const uint16_t value = static_cast<uint16_t>((type == kPairedTypeB ? kPairedTypeA : type) + 1);
    for (int i = 0; i < kAiAttackForceSize - 1; ++i) {
        if (r->attack_force[i] == value) {
            r->attack_force[i] = kAttackEntryLost;
            return;
        }
    }
}

// Lengthens the attack list to suit the enemy nearest the gathering place. With 1000 per round, an
// enemy strength of 2500 rounds up to 3 rounds, less 1 is 2, which adds one copy; 4500 gives 4,
// capped at 3, which adds two; up to 2000 adds none.
void repeat_attack_force(int player, int units_per_round) {
    AiPlayer* r = ai_player(player);
    if (r->gathering_captain == 0 || units_per_round <= 0) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    region_center_xy(r->gathering_captain, &x, &y);
    const int owner = nearest_enemy_owner(player, x, y);
    if (owner < 0) {
        return;
    }
    const uint64_t strength = player_army_strength(owner);
    // Must return here: with a strength of 0 the unsigned subtraction below would wrap to a huge
    // number, and the cap would turn it into the largest force.
    if (strength == 0) {
        return;
    }
    uint64_t n =
        (strength + static_cast<uint64_t>(units_per_round) - 1) / static_cast<uint64_t>(units_per_round) - 1;
    if (n > 3) {
        n = 3;
    }
    int length = 0;
    while (length < kAiAttackForceSize - 1 && r->attack_force[length] != 0) {
        ++length;
    }
    int at = length;
    for (uint64_t copy = 1; copy < n; ++copy) {
        for (int i = 0; i < length; ++i) {
            r->attack_force[at] = r->attack_force[i];
            if (at == kAiAttackForceSize - 2) {
                return;
            }
            ++at;
        }
    }
}

// Without with_timer a running attack timer survives, and arm_attack_timer with n = 0 will then
// leave it as it is.
void clear_attack_force(int player, bool with_timer) {
    AiPlayer* r = ai_player(player);
    std::memset(r->attack_force, 0, sizeof r->attack_force);
    r->gathering_captain = 0;
    if (with_timer) {
        r->attack_timer = 0;
    }
    clear_staging_captains(player);
}

// --- the lead unit ---

void ai_track_type34_unit(CUnit* unit) {
    // The first such unit stays the leader; later ones are passed over here and are found by
    // ai_forget_type34_unit when the leader goes.
    if (unit == nullptr || unit->unit_type != kLeadUnitType || !ai_is_computer_slot(unit->owner)) {
        return;
    }
    AiPlayer* r = ai_player(unit->owner);
    if (r->lead_unit == nullptr) {
        r->lead_unit = unit;
    }
}

void ai_forget_type34_unit(CUnit* unit) {
    if (unit == nullptr) {
        return;
    }
    AiPlayer* r = ai_player(unit->owner);
    if (r->lead_unit != unit) {
        return;
    }
    r->lead_unit = nullptr;
    for (CUnit* u = first_player_unit(unit->owner); u != nullptr; u = u->player_next) {
        // The unit being forgotten may still be in the player's list, so it is skipped by address.
        // If no other unit of the type is found, the record stays without a leader.
        if (u != unit && u->unit_type == kLeadUnitType) {
            r->lead_unit = u;
            return;
        }
    }
}

bool is_lead_unit(const CUnit* unit) {
    return unit != nullptr && ai_player(unit->owner)->lead_unit == unit;
}

bool ai_level2_worker_test(const CUnit* unit) {
    if (unit == nullptr || unit->ai == nullptr || ai_player(unit->owner)->level_byte != 2) {
        return false;
    }
    const PlayerSlot* slot = get_player_slot(player_slots, unit->owner);
    if (slot == nullptr || slot->race > 2) {
        return false;
    }
    // More than 11 means the test first holds at the twelfth completed worker of the player's own
    // race.
    return ai_paired_count(&player_completed_count, kRaceWorkerType[slot->race], unit->owner) > 11;
}

// Takes the unit out of every place the computer player keeps it. The ai link is cleared last, so
// the calls before it still see it.
void ai_forget_unit(CUnit* unit, bool from_attack) {
    if (unit == nullptr) {
        return;
    }
    captains_forget_unit(unit, from_attack);
    town_remove_unit(unit);
    guard_unit_lost(unit);
    ai_forget_type34_unit(unit);
    unit->ai = nullptr;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&ai_players, sizeof ai_players) &&
    register_state_region(&ai_frame_state, sizeof ai_frame_state);

}  // namespace
