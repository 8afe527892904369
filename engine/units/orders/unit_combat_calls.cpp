// The economy's and the orders' side of combat's table (each entry the routine of its name), and the
// economy's and the races' places on combat's events.
#include "units/combat/combat_calls.h"

#include "units/combat/combat_events.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/orders/CUnitBasicOrders.h"
#include "units/races/CUnitBurrow.h"

// Constant-initialised: the entries are in place before any unit routine runs, start-up included.
constinit const CombatCalls combat_calls = {
    .find_heal_target   = find_heal_target,
    .create_effect_unit = create_effect_unit,
};

namespace {

void worker_back_to_harvest(const WorkerEffectEnded& ended, void*) {
    retry_waiting_harvester(ended.worker);
}
void mine_burrow(const MineBurrowChanged& changed, void*) {
    if (changed.buried) {
        unit_finish_burrow(changed.mine);
    } else {
        unit_finish_unburrow(changed.mine);
    }
}
void rise_to_attacker(const BurrowedUnitAttacked& attacked, void*) {
    unit_unburrow(attacked.unit);
}
[[maybe_unused]] const bool kCombatHeard =
    (worker_effect_ended.listen(WorkerEffectEndedPlace::harvest, worker_back_to_harvest),
     mine_burrow_changed.listen(MineBurrowChangedPlace::burrow, mine_burrow),
     burrowed_unit_attacked.listen(BurrowedUnitAttackedPlace::burrow, rise_to_attacker), true);

}  // namespace
