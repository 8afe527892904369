#include "ai/AiTownRules.h"

#include "base/player_slot.h"
#include "port/data/port_modraces.h"
#include "port/svc/svc_moddata.h"
#include "sprites/unit_links.h"
#include "units/economy/CUnitProduction.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

// By role, then by race (swarm 0, human 1, psionic 2).
constexpr int kRaceTypes[4][3] = {
    {41, 7, 64},      // worker
    {131, 106, 154},  // town hall
    {149, 110, 157},  // gas building
    {42, 109, 156},   // supply unit
};

}  // namespace

int race_unit_type(int player, AiRaceRole role) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    const int         race = slot != nullptr && slot->race < 3 ? slot->race : 1;
    // A player of a mod race uses its race's own unit in the role where its "ai" map gives one.
    return race_unit_for_classic(player, kRaceTypes[role][race], unit_type_count());
}

int classic_unit_type(int type) {
    if (type < 256) {
        return type;
    }
    // A new type stands for the classic one it looks like (its base); only a type of the game's rows is
    // asked.
    return mod_unit_classic_type(type);
}

bool unit_makes_type(const CUnit* unit, int type) {
    const int queued = unit->build_queue[unit->build_queue_slot % kBuildQueueSize];
    if (queued == kNoUnitType || queued != type) {
        return false;
    }
    // A worker's slot still names the building it was last sent to put up once its site was refused or it
    // was sent to gather: counted then, the town thought that building on its way and never asked for it
    // again.
    return (units_dat.flags[unit->unit_type] & kTypeWorker) == 0 || worker_on_build_order(unit);
}
