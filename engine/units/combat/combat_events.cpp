#include "units/combat/combat_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<WorkerEffectEnded, WorkerEffectEndedPlace>       worker_effect_ended;
constinit EventList<MineBurrowChanged, MineBurrowChangedPlace>       mine_burrow_changed;
constinit EventList<BurrowedUnitAttacked, BurrowedUnitAttackedPlace> burrowed_unit_attacked;
constinit EventList<ShotTakenByOrder, ShotTakenByOrderPlace>         shot_taken_by_order;
