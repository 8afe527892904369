/*
 * Keeps the eight player slots in step with the lobby's requests and translates network ids into
 * slot numbers. The lobby operations lay the map's record over a slot and then set the new type;
 * in a team game they can change a whole force at once. The id tables are derived from the slots
 * by map_network_players, so they go stale when a human changes seat until it runs again, as
 * move_player_to_slot makes sure it does.
 */
#include "net/net_slots.h"
#include "net/replay_header.h"

#include <cstring>

#include "ai/Teams.h"
#include "ai/team_events.h"
#include "base/local_player.h"
#include "map/mapload.h"
#include "port/svc/svc_modes.h"

// Slots run from 0 to 7, so 8 marks a network id without a slot and must be tested for before it
// is used as an index.
uint8_t  net_acting_slot[8] = {8, 8, 8, 8, 8, 8, 8, 8};
uint8_t  net_own_seat[8]    = {8, 8, 8, 8, 8, 8, 8, 8};
int32_t  local_seat         = 0;
uint32_t local_network_id   = 0xFFFFFFFF;

namespace {

PlayerSlot& slot_at(int n) {
    return *get_player_slot(player_slots, n);
}

// The map's record over the slot, keeping the race and force the caller asks to keep.
void reset_keeping(int n, uint8_t type, bool keep_race) {
    // The race is read before the reset, because the reset writes the map's record over this same
    // slot.
    const uint8_t race = slot_at(n).race;
    PlayerSlot*   s    = reset_slot_from_map(n);
    s->type            = type;
    if (keep_race) {
        s->race = race;
    }
}

}  // namespace

bool is_human_type(uint8_t type) {
    return type == kSlotHumanOccupied;
}

bool is_computer_type(uint8_t type) {
    // 0x9A is binary 10011010, with bits 1, 3, 4 and 7 set: type 3 shifts down to an odd value and
    // passes, type 2 does not. The range test comes first because a shift by 32 or more is
    // undefined.
    return type < 8 && ((0x9Au >> type) & 1) != 0;
}

bool is_occupied_type(uint8_t type) {
    return type == kSlotComputerGame || type == kSlotHumanOccupied || type == kSlotRescuable ||
           type == kSlotUnused || type == kSlotNeutral;
}

bool is_out_type(uint8_t type) {
    return type == kSlotHumanOut || type == kSlotComputerOut;
}

int count_open_slots() {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        count += player_slots[n].type == kSlotHuman;
    }
    return count;
}

int count_computer_slots() {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        count += player_slots[n].type == kSlotComputerGame || player_slots[n].type == kSlotComputer;
    }
    return count;
}

int count_map_computer_records() {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        count +=
            setup_player_slots[n].type == kSlotComputerGame || setup_player_slots[n].type == kSlotComputer;
    }
    return count;
}

int count_map_start_records() {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        count += owner_type_3_to_7(setup_player_slots[n].type);
    }
    return count;
}

int first_open_slot() {
    if (is_team_game()) {
        // Force 0 means that no force can be filled, and the answer is then 8 without looking for
        // a seat.
        const int force = choose_force_to_fill();
        return force == 0 ? 8 : team_free_slot(force);
    }
    for (int n = 0; n < 8; ++n) {
        if (player_slots[n].type == kSlotHuman) {
            return n;
        }
    }
    return 8;
}

bool first_open_slot_units_removed() {
    return slot_units_removed(first_open_slot());
}

std::string seat_player_name(int seat) {
    PlayerSlot        kept{};
    const PlayerSlot* slot = get_player_slot(player_slots, seat);
    if (replay_playing) {
        // The replay's record is written into the local above, which lives until the name has been
        // copied out.
        slot = replay_player_slot(seat, &kept) ? &kept : nullptr;
    }
    // strnlen bounds the read, so a name that fills its whole array without a closing zero is
    // still read correctly.
    return slot != nullptr ? std::string(slot->name, strnlen(slot->name, sizeof slot->name)) : std::string();
}

void map_network_players(uint32_t own_id) {
    std::memset(net_acting_slot, 8, sizeof net_acting_slot);
    std::memset(net_own_seat, 8, sizeof net_own_seat);
    // Both stay -1 when no occupied slot carries own_id, as with the initial id 0xFFFFFFFF.
    local_player_slot = -1;
    local_seat        = -1;
    for (int n = 0; n < 8; ++n) {
        const PlayerSlot& s  = player_slots[n];
        // The unsigned cast turns a negative id into a huge number, so the one test against 8
        // rejects both ends of the range.
        const uint32_t    id = static_cast<uint32_t>(s.network_id);
        if (s.type != kSlotHumanOccupied || id >= 8) {
            continue;
        }
        net_acting_slot[id] = net_own_seat[id] = static_cast<uint8_t>(n);
        if (id == own_id) {
            local_player_slot = local_seat = n;
        }
    }
}

void close_slot(int n, int r) {
    if (n < 0 || n >= 8 || player_slots[n].type == kSlotClosed || n == r) {
        return;
    }
    const uint8_t force = player_slots[n].force;
    // A force with a computer in it changes as a unit: every slot of that force is closed, not
    // just slot n.
    if (is_team_game() && force_has_computer(force)) {
        for (int k = 0; k < 8; ++k) {
            if (player_slots[k].force == force) {
                reset_keeping(k, kSlotClosed, true);
            }
        }
        return;
    }
    // A seat with a human in it is left alone; closing it does not remove the player.
    if (player_slots[n].type != kSlotHumanOccupied) {
        reset_keeping(n, kSlotClosed, true);
    }
}

void open_slot(int n, int r) {
    if (n < 0 || n >= 8 || player_slots[n].type == kSlotHuman || n == r) {
        return;
    }
    const uint8_t force = player_slots[n].force;
    if (is_team_game() && force_has_computer(force)) {
        for (int k = 0; k < 8; ++k) {
            if (player_slots[k].force == force) {
                reset_keeping(k, kSlotHuman, true);
            }
        }
        return;
    }
    if (player_slots[n].type != kSlotHumanOccupied) {
        reset_keeping(n, kSlotHuman, true);
    }
}

void make_computer_slot(int n, int r) {
    if (n < 0 || n >= 8) {
        return;
    }
    const uint8_t type = player_slots[n].type;
    if (type == kSlotRescuable || type == kSlotUnused || type == kSlotComputer || type == kSlotNeutral) {
        return;
    }
    if (is_team_game()) {
        const uint8_t force = player_slots[n].force;
        // Refused for the asker's own force and for a force that has a human. The range test on r
        // comes first, so an r outside 0 to 7 never indexes the table.
        if ((r >= 0 && r < 8 && force == player_slots[r].force) || force_has_human(force)) {
            return;
        }
        for (int k = 0; k < 8; ++k) {
            if (player_slots[k].force == force) {
                // Unlike closing and opening, this does not keep the race, so the one from the
                // map's record returns.
                reset_keeping(k, kSlotComputer, false);
            }
        }
        return;
    }
    if (n != r && type != kSlotHumanOccupied) {
        reset_keeping(n, kSlotComputer, false);
    }
}

void move_player_to_slot(int from, int to) {
    if (from < 0 || from >= 8 || to < 0 || to >= 8 || from == to) {
        return;
    }
    PlayerSlot&   source    = player_slots[from];
    PlayerSlot&   dest      = player_slots[to];
    const uint8_t race      = source.race;
    const uint8_t force     = source.force;
    // Race and force stay with the seat while the rest moves with the player. Moving 2 to 5 gives
    // slot 5 the name and network id of slot 2, but slot 5 keeps its own race and force; its
    // slot_id is set again because the copy brought over that of slot 2.
    const uint8_t keep_race = dest.race, keep_force = dest.force;
    dest          = source;
    dest.slot_id  = to;
    dest.race     = keep_race;
    dest.force    = keep_force;
    PlayerSlot* s = reset_slot_from_map(from);
    s->race       = race;
    s->force      = force;
    s->slot_id    = from;
    // Until this runs, the mover's network id still leads to the slot just vacated.
    map_network_players(local_network_id);
}

namespace {

// The seat map is made again once the teams placed a team game's seats (the teams then read the local seat
// from the local player's slot it sets), and the acting slots they chose are taken.
[[maybe_unused]] const bool kTeamSeatsHeard =
    (team_seats_placed.listen(TeamSeatsPlacedPlace::network_seats,
                              [](const TeamSeatsPlaced&, void*) { map_network_players(local_network_id); }),
     team_acting_slots_chosen.listen(TeamActingSlotsChosenPlace::command_slots,
                                     [](const TeamActingSlotsChosen& chosen, void*) {
                                         // Only the acting slots are replaced. net_own_seat keeps
                                         // the real seats, so the two tables can differ until
                                         // map_network_players makes them equal again.
                                         std::memcpy(net_acting_slot, chosen.slots, sizeof net_acting_slot);
                                     }),
     true);

}  // namespace
