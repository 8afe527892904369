/*
 * Keeps the mutator set of the current game and turns its settings into the numbers the game uses.
 * log_game_mutators settles the set, its revision and whether it differs from classic; the
 * functions after it only read that shared state, so it must run before they are asked about a
 * game. Until then the defaults below apply.
 */
#include "port/data/port_mutator_game.h"

#include <algorithm>
#include <string>

namespace {

PortMutators game_set;
bool         game_set_on   = false;
int32_t      game_revision = kMutatorsNewRevision;

// The engine counts supply in halves; no cap is a maximum no count of units reaches.
constexpr int32_t kUncappedSupply = 16777216;

}  // namespace

const PortMutators& game_mutators() {
    return game_set;
}

bool game_mutators_on() {
    return game_set_on;
}

int32_t mutators_revision() {
    return game_revision;
}

// Looks at what is still being set up, not at game_set. In multiplayer a room's set decides alone,
// even when it is classic; the local setup counts only when there is no room set.
bool coming_game_has_mutators(bool multiplayer) {
    if (multiplayer) {
        if (const PortMutators* room = room_mutators()) {
            return !mutators_are_classic(*room);
        }
    }
    return setup_mutators_chosen();
}

void log_game_mutators(bool played_back_or_loaded, bool multiplayer, uint32_t rules_flags) {
    game_set                       = PortMutators();
    const RecordedMutators& record = recorded_mutators();
    const bool              marked = (rules_flags & kRulesMutatorsBit) != 0;
    if (played_back_or_loaded) {
        // A recorded game plays only what it recorded: a record read under a cleared bit still gives its
        // revision, a bit without a record the classic set of revision 0.
        game_revision = record.read ? record.revision : 0;
        // With the bit cleared the set stays at its defaults, though the recorded revision is
        // kept.
        if (marked && record.read) {
            game_set = record.set;
        }
    } else {
        game_revision = kMutatorsNewRevision;
        if (marked) {
            const PortMutators* room = multiplayer ? room_mutators() : nullptr;
            if (room != nullptr) {
                // Copied by value before clear_room_mutators below, as room points at the set
                // being cleared.
                game_set = *room;
            } else if (game_setup_extras().mutators_set != 0) {
                game_set = normalise_mutators(game_setup_extras().mutators);
            }
        }
    }
    clear_room_mutators();
    game_set_on = !mutators_are_classic(game_set);
    if (marked) {
        const std::string description =
            game_set_on ? describe_mutators(game_set, false) : std::string("none other than classic");
        log_printf(mutators_log(), "a game %s: %s", played_back_or_loaded ? "played back or loaded" : "new",
                   description.c_str());
    }
}

void write_game_mutators_record(uint8_t* out) {
    write_mutators_record(out, game_set, game_revision);
}

// On false the outputs are left untouched, so the caller keeps its own amounts. That includes a
// set whose start is the usual 50 minerals and no gas.
bool mutator_start_resources(int32_t* minerals, int32_t* gas) {
    if (!game_set_on || (game_set.start_minerals == 50 && game_set.start_gas == 0)) {
        return false;
    }
    *minerals = game_set.start_minerals;
    *gas      = game_set.start_gas;
    return true;
}

int mutator_start_workers() {
    return game_set.workers;
}

int32_t mutator_supply_cap() {
    // A cap of 200 becomes 400 halves; 0 means no cap.
    return game_set.supply == 0 ? kUncappedSupply : game_set.supply * 2;
}

// supply is in halves. With 2 and a boost of 50, the result is 3 under revision 0; later revisions
// clear the low bit to get 2.
int32_t boosted_supply(int32_t supply) {
    const int64_t boosted = static_cast<int64_t>(supply) * (100 + game_set.boost) / 100;
    if (game_revision >= 1 && game_set.boost != 0) {
        // Revision 0 let a boosted provider give half a supply; whole supply reads as every count shows it.
        return static_cast<int32_t>(std::max<int64_t>(supply, boosted & ~int64_t{1}));
    }
    return static_cast<int32_t>(boosted);
}

uint16_t mutator_resource_amount(uint32_t amount, bool is_gas) {
    const int32_t percent = is_gas ? game_set.gas : game_set.minerals;
    // A percent of 0 marks an endless resource, not an empty one, so the amount is kept.
    if (percent == 0 || percent == 100 || amount == 0) {
        return static_cast<uint16_t>(std::min<uint32_t>(amount, 65535));
    }
    const int64_t scaled = (static_cast<int64_t>(amount) * percent + 50) / 100;
    // A small amount never scales away to nothing: 1 at 25 percent rounds to 0 and is raised to 1.
    return static_cast<uint16_t>(std::clamp<int64_t>(scaled, 1, 65535));
}

bool resource_is_endless(bool is_gas) {
    return (is_gas ? game_set.gas : game_set.minerals) == 0;
}

int mutator_tech() {
    return game_set.tech;
}

// build is a percentage, rounded to the nearest: 15 at 50 gives 8. A time of 0 stays 0, while any
// other stays at least 1.
uint16_t scale_mutator_time(uint16_t time, int32_t build) {
    if (time == 0) {
        return 0;
    }
    const int64_t scaled = (static_cast<int64_t>(time) * build + 50) / 100;
    return static_cast<uint16_t>(std::clamp<int64_t>(scaled, 1, 65535));
}
