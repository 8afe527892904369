/*
 * Builds the reply of the "ai_tables" command as a run of JSON members with no braces around the
 * whole. It first reports how full each fixed pool is, then walks the visible units once and sorts
 * the completed ones by owner and kind into per-slot counts. Only computer slots are then added to
 * the sums and listed, so units of other owners are counted in passing but never reported. The
 * command is refused while no game is running and can be called once register_ai_tables_command
 * has run.
 */
#include "ai/AiTablesDump.h"

#include <cstdint>

#include "ai/AiPools.h"
#include "ai/SAI_Banker.h"
#include "base/program_state.h"
#include "units/record/CUnit.h"

namespace {

// The program state of a running game.
constexpr int16_t kStateGame = 3;

// The neutral player's slot, never a computer of the game.
constexpr int kNeutralSlot = 11;

// Types the count leaves out: they are no part of what the AI manages (shells, eggs, the cocoons of
// morphs, the type-42 unit and the like).
bool left_out(int type) {
    switch (type) {
        case 35:
        case 36:
        case 42:
        case 59:
        case 72:
        case 73:
        case 85:
        case 97:
            return true;
        default:
            return false;
    }
}

enum Kind { kArmy = 0, kWorkers = 1, kBuildings = 2 };

// The result indexes the arrays of Counts and the names in put_counts, so the three must keep one
// order. Workers are tested first; type 106 and type 202 are both buildings, type 203 is army.
Kind kind_of(int type) {
    if (type == 7 || type == 41 || type == 64) {
        return kWorkers;
    }
    return type >= 106 && type <= 202 ? kBuildings : kArmy;
}

// no_record is a part of all, not a separate group: a unit without an AI record raises both.
struct Counts {
    int64_t all[3]       = {};
    int64_t no_record[3] = {};

    void add(const Counts& o) {
        for (int k = 0; k < 3; ++k) {
            all[k] += o.all[k];
            no_record[k] += o.no_record[k];
        }
    }
};

// Writes bare members, for example "army":5,"armyNoRecord":1, so the caller opens and closes the
// object.
void put_counts(std::string& out, const Counts& c) {
    static const char* const kNames[3] = {"army", "workers", "buildings"};
    for (int k = 0; k < 3; ++k) {
        out += k == 0 ? "\"" : ",\"";
        out += kNames[k];
        out += "\":" + std::to_string(c.all[k]) + ",\"" + kNames[k] +
               "NoRecord\":" + std::to_string(c.no_record[k]);
    }
}

}  // namespace

bool control_cmd_ai_tables(const ControlRequest&, std::string& reply) {
    if (program_state != kStateGame) {
        reply = "ai_tables needs a game";
        return false;
    }
    std::string out = "\"pools\":[";
    for (int pool = 0; pool < kAiPoolCount; ++pool) {
        const int64_t size = kAiPools[pool].capacity();
        const int64_t free = ai_pool_free_count(pool);
        out += pool == 0 ? "{" : ",{";
        out += std::string("\"name\":\"") + kAiPools[pool].name + "\",\"size\":" + std::to_string(size) +
               ",\"used\":" + std::to_string(size - free) + ",\"free\":" + std::to_string(free) + "}";
    }
    out += "]";

    const int players = ai_players_in_play();
    Counts    per_slot[kAiMaxPlayers];
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        const int owner = u->owner;
        // The owner must be tested before it is used as an index into per_slot.
        if (owner < 0 || owner >= players || (u->status & kUnitCompleted) == 0 || left_out(u->unit_type)) {
            continue;
        }
        const Kind k = kind_of(u->unit_type);
        per_slot[owner].all[k] += 1;
        per_slot[owner].no_record[k] += u->ai == nullptr ? 1 : 0;
    }
    Counts      sums;
    std::string list;
    for (int slot = 0; slot < players; ++slot) {
        if (slot == kNeutralSlot || !ai_is_computer_slot(slot)) {
            continue;
        }
        sums.add(per_slot[slot]);
        list += list.empty() ? "{" : ",{";
        list += "\"slot\":" + std::to_string(slot) + ",";
        put_counts(list, per_slot[slot]);
        list += "}";
    }
    out += ",\"computers\":{";
    put_counts(out, sums);
    out += "},\"players\":[" + list + "]";
    reply = std::move(out);
    return true;
}

void register_ai_tables_command() {
    register_control_command("ai_tables", control_cmd_ai_tables);
}
