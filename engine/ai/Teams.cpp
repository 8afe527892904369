/*
 * Answers questions about forces and teams from the player slots, seats the teams on the map, and
 * sets up who is allied with whom and who shares sight. The queries scan slots 0..7 by force and
 * type and leave them unchanged. Seating rewrites the slots so that one slot plays for each force,
 * and records that slot in team_leaders. The walk over competitors and the supply starts read that
 * table in team games, so they depend on seating having run. The alliance setup reads slot types
 * and forces, so it needs them settled first.
 */
#include "ai/Teams.h"

#include <cstring>

#include "ai/team_events.h"
#include "base/game_error.h"
#include "base/game_flags.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "map/mapload.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_modes.h"
#include "sprites/sprite_draw_calls.h"
#include "units/combat/CUnitDetection.h"
#include "units/record/PlayerTables.h"
#include "units/record/game_description.h"

// Indexed by force minus 1: force 3 is entry 2. The value is the slot that plays for the force,
// and 255 means it has none.
uint8_t team_leaders[4] = {255, 255, 255, 255};

namespace {

// Bytes of the game type's template that teams read.
constexpr int kTemplateGameType     = 0;
constexpr int kTemplateFixedStarts  = 13;
constexpr int kTemplateAlliances    = 15;
constexpr int kTemplateTeamCount    = 16;
constexpr int kTemplateNoAlliances  = 18;
constexpr int kTwoTeamSplitGameType = 15;
constexpr int kRandomUseTeamStart   = 32;

uint8_t template_byte(int n) {
    return game_settings.game_template[n];
}

bool two_team_split_game() {
    return template_byte(kTemplateGameType) == kTwoTeamSplitGameType;
}

// Both bytes must agree: exactly 1 in the first and 0 in the second.
bool alliances_may_change() {
    return template_byte(kTemplateAlliances) == 1 && template_byte(kTemplateNoAlliances) == 0;
}

bool in_force(int slot, int force) {
    return player_slots[slot].force == force;
}

// Types that hold a competing player: computers, humans, rescuable, unused and neutral.
bool competing_type(uint8_t type) {
    // The range test leans on the numeric order of the slot types: a type value added between the
    // two ends would count as competing.
    return (type >= kSlotComputerGame && type <= kSlotUnused) || type == kSlotNeutral;
}

int player_count() {
    return extended_players_enabled ? kMaxPlayerSlots : 8;
}

void ally(int a, int b, uint8_t value) {
    *player_alliance_entry(a, b) = value;
}

// The viewer sees with the other slot's vision: the other slot's shared vision carries the viewer's bit,
// in its 32-bit word for viewers 0..31 and in its extension for viewers 32..64.
void share_vision(int viewer, int seen, bool on) {
    // Only the viewer's range is tested here; the seen slot must already be valid. The two calls
    // below take the seen slot first, since the bit is kept with the one who is seen.
    if (viewer < 0 || viewer >= kMaxPlayerSlots) {
        return;
    }
    if (on) {
        set_shared_vision(seen, viewer);
    } else {
        clear_shared_vision(seen, viewer);
    }
}

}  // namespace

// Reads the count byte itself, not team_count(), so a split game with a count byte of 0 has two
// teams but is no team game here.
bool is_team_game() {
    return multiplayer_game && template_byte(kTemplateTeamCount) != 0;
}

int team_count() {
    return two_team_split_game() ? 2 : template_byte(kTemplateTeamCount);
}

// Team size follows from sharing 8 slots: 2 teams of 4, 3 of 3, 4 of 2. Any other count, 0 and 1
// included, raises a game error, so callers first make sure that teams are in play.
int players_per_team() {
    switch (team_count()) {
        case 2:
            return 4;
        case 3:
            return 3;
        case 4:
            return 2;
        default:
            raise_game_error(93, get_network_text(73), "Teams", 113, true);
            return 0;
    }
}

// The team circles of the sprites ask the teams through this table (the sprites sit below them).
constinit const SpriteTeamCalls sprite_team_calls = {
    .players_per_team = players_per_team,
};

// The text number is 18 plus the team, so team 1 reads text 19. The team is not range checked.
const char* team_name_text(int team) {
    return get_network_text(18 + team);
}

// Forces outside 1..4 give the same 255 as a force without a leader, so callers need one test for
// both.
int team_leader_of(int force) {
    return force >= 1 && force <= 4 ? team_leaders[force - 1] : 255;
}

bool force_has_computer(int force) {
    for (int n = 0; n < 8; ++n) {
        if (in_force(n, force) &&
            (player_slots[n].type == kSlotComputerGame || player_slots[n].type == kSlotComputer)) {
            return true;
        }
    }
    return false;
}

bool force_has_human(int force) {
    return force_human_count(force) != 0;
}

TeamStartLayout team_start_layout() {
    TeamStartLayout layout;
    layout.players_per_team = players_per_team();
    layout.team_count       = team_count();
    // The bound of 4 keeps the index inside the four entries even if the template byte is larger;
    // teams past the count keep the layout's initial values.
    for (int team = 1; team <= 4 && team <= layout.team_count; ++team) {
        layout.manned[team - 1]  = force_has_human(team) || force_has_computer(team);
        layout.leaders[team - 1] = static_cast<uint8_t>(team_leader_of(team));
    }
    return layout;
}

// Looks for kSlotComputer but not kSlotComputerGame. A force holding only the latter is unmanned
// here, though force_has_computer says yes for it.
bool force_is_unmanned(int force) {
    for (int n = 0; n < 8; ++n) {
        if (in_force(n, force) &&
            (player_slots[n].type == kSlotHumanOccupied || player_slots[n].type == kSlotComputer)) {
            return false;
        }
    }
    return true;
}

int count_players_in_force(int force) {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        count += in_force(n, force) &&
                 (player_slots[n].type == kSlotComputerGame || player_slots[n].type == kSlotHumanOccupied);
    }
    return count;
}

int force_human_count(int force) {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        count += in_force(n, force) && player_slots[n].type == kSlotHumanOccupied;
    }
    return count;
}

int force_open_count(int force) {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        count += in_force(n, force) &&
                 (player_slots[n].type == kSlotHuman || player_slots[n].type == kSlotTeamOpen);
    }
    return count;
}

// Gives the lowest open slot, or 8 for none. It accepts the same types as force_open_count, so a
// count above 0 there means a real slot here.
int team_free_slot(int force) {
    for (int n = 0; n < 8; ++n) {
        if (in_force(n, force) &&
            (player_slots[n].type == kSlotHuman || player_slots[n].type == kSlotTeamOpen)) {
            return n;
        }
    }
    return 8;
}

// Prefers the force with the most open slots, then the one with the fewest humans, then the lowest
// number. If forces 1 and 2 both have 2 open but 2 and 1 humans, force 2 is chosen. The result is
// 0 when no force has an open slot.
int choose_force_to_fill() {
    int best = 0, best_open = 0, best_humans = 0;
    for (int force = 1; force <= team_count() && force <= 4; ++force) {
        const int open   = force_open_count(force);
        const int humans = force_human_count(force);
        if (open == 0) {
            continue;
        }
        if (best == 0 || open > best_open || (open == best_open && humans < best_humans)) {
            best        = force;
            best_open   = open;
            best_humans = humans;
        }
    }
    return best;
}

// The leader is the human or kSlotComputerGame slot with the lowest network id; on equal ids the
// lower slot stays. Ids compare as unsigned, so -1 ranks last rather than first. With no such slot
// the result is 255.
int force_leader_slot(int force) {
    int      leader = 255;
    uint32_t lowest = 0;
    for (int n = 0; n < 8; ++n) {
        const PlayerSlot& s = player_slots[n];
        if (!in_force(n, force) || (s.type != kSlotHumanOccupied && s.type != kSlotComputerGame)) {
            continue;
        }
        const auto id = static_cast<uint32_t>(s.network_id);
        if (leader == 255 || id < lowest) {
            leader = n;
            lowest = id;
        }
    }
    return leader;
}

TeamSupplyStarts team_supply_starts() {
    TeamSupplyStarts teams;
    teams.team_game = is_team_game();
    // Leaving here keeps team_race_count, and through it players_per_team, from raising the game
    // error in a game without teams.
    if (!teams.team_game) {
        return teams;
    }
    for (int team = 1; team <= 4; ++team) {
        const int leader        = team_leader_of(team);
        teams.leaders[team - 1] = leader;
        if (leader == 255) {
            continue;
        }
        for (int r = 0; r < 3; ++r) {
            teams.race_counts[team - 1][r] = team_race_count(team, r);
        }
    }
    return teams;
}

// Each team owns a run of slots in kept_slot_races, starting at (team - 1) * size.
int team_race_count(int team, int race) {
    const int size = players_per_team();
    if (team < 1 || size == 0) {
        return 0;
    }
    const int first = (team - 1) * size;
    int       count = 0;
    for (int k = 0; k < size; ++k) {
        const int slot = first + k;
        // Three teams of 3 need nine slots. Team 3 covers 6, 7 and 8, and for slot 8 the race of
        // its first slot, 6, counts again. If even the first slot is past 7, as for team 4 at size
        // 3, the race is -1 and matches none of the races 0..2.
        const int own  = slot < 8 ? kept_slot_races[slot] : (first < 8 ? kept_slot_races[first] : -1);
        count += own == race;
    }
    return count;
}

int first_competitor(int32_t* cursor) {
    *cursor = -1;
    return next_competitor(cursor);
}

// The cursor is a team index in a team game and a slot otherwise, so it must not be carried from
// one kind to the other. The end is signalled by returning the player count, and the parked cursor
// makes a further call return it again.
int next_competitor(int32_t* cursor) {
    const int count = player_count();
    if (is_team_game()) {
        while (++*cursor < 4) {
            const int slot = team_leaders[*cursor];
            // The bound must be tested before the slot lookup: it also drops the 255 of a team
            // without a leader. Slot 11 is left out whatever its type.
            if (slot < count && slot != 11 && competing_type(get_player_slot(player_slots, slot)->type)) {
                return slot;
            }
        }
        *cursor = 4;
        return count;
    }
    while (++*cursor < count) {
        if (*cursor != 11 && competing_type(get_player_slot(player_slots, *cursor)->type)) {
            return *cursor;
        }
    }
    *cursor = count;
    return count;
}

// Lifts the leaders and the other players out of the slots, restores the slots from the map, then
// puts the lifted records back in new places.
void place_teams() {
    PlayerSlot leaders[4];
    int        leader_forces[4];
    int        leader_count = 0;
    for (int force = 1; force <= 4; ++force) {
        const int slot = force_leader_slot(force);
        if (slot == 255) {
            continue;
        }
        // The record must be copied before the slot is reset, and the reset keeps the leader from
        // being collected a second time among the others.
        leaders[leader_count]         = player_slots[slot];
        leader_forces[leader_count++] = force;
        reset_slot_from_map(slot);
    }
    PlayerSlot others[8];
    int        other_count = 0;
    for (int n = 0; n < 8; ++n) {
        const uint8_t type = player_slots[n].type;
        if (!competing_type(type)) {
            continue;
        }
        // Computers that do not lead are not carried over: their team plays through the leader's
        // slot alone.
        if (type == kSlotComputerGame) {
            player_slots[n].type = kSlotInactive;
        } else {
            others[other_count++] = player_slots[n];
        }
    }
    // Forces that have no leader, or for which the map runs out of slots below, are left at 255.
    std::memset(team_leaders, 255, sizeof team_leaders);
    reset_slots_from_map();
    for (int k = 0; k < leader_count; ++k) {
        // The list is built afresh for each leader, since seating the one before overwrote a slot.
        int candidates[8];
        int count = 0;
        for (int n = 0; n < 8; ++n) {
            if (owner_type_3_to_7(player_slots[n].type)) {
                candidates[count++] = n;
            }
        }
        if (count == 0) {
            break;
        }
        // A draw is made only when there is something to choose from.
        const int pick                     = template_byte(kTemplateFixedStarts) != 0 || count == 1
                                                 ? 0
                                                 : game_random_range(0, count - 1, kRandomUseTeamStart);
        // Candidates stand in rising slot order, so with fixed starts the leader gets the lowest:
        // of 1, 4 and 6 that is slot 1.
        const int slot                     = candidates[pick];
        player_slots[slot]                 = leaders[k];
        // The copied record still carries the number of its old slot.
        player_slots[slot].slot_id         = slot;
        team_leaders[leader_forces[k] - 1] = static_cast<uint8_t>(slot);
    }
    // Each remaining player takes the lowest slot without a competitor; one that finds none is
    // dropped.
    for (int k = 0; k < other_count; ++k) {
        for (int n = 0; n < 8; ++n) {
            if (!competing_type(player_slots[n].type)) {
                player_slots[n]         = others[k];
                player_slots[n].slot_id = n;
                break;
            }
        }
    }
    // Must come after the records are in their new slots and before local_player_slot is read
    // below. Listeners still see the slot types that the next loop makes inactive.
    team_seats_placed.raise({});
    for (int n = 0; n < 8; ++n) {
        if (!competing_type(player_slots[n].type)) {
            player_slots[n].type = kSlotInactive;
        }
    }
    // The network layer made its seat map again as it heard the seats were placed: the local player's slot
    // is its seat now (none, -1, for a copy whose player is not seated).
    const int32_t seat = local_player_slot;
    if (seat >= 0 && seat < 8 && player_slots[seat].type == kSlotHumanOccupied) {
        // A teammate plays through the leader's slot: seated in slot 5 in force 2, whose leader is
        // in slot 1, the local player becomes slot 1.
        local_player_slot = team_leader_of(player_slots[seat].force);
    }
    // Indexed by network id, not by slot; 8 marks an id with no acting slot. The unsigned id makes
    // a negative one fail the range test below.
    uint8_t acting[8];
    std::memset(acting, 8, sizeof acting);
    for (int n = 0; n < 8; ++n) {
        const PlayerSlot& s  = player_slots[n];
        const auto        id = static_cast<uint32_t>(s.network_id);
        if (s.type == kSlotHumanOccupied && id < 8) {
            acting[id] = static_cast<uint8_t>(team_leader_of(s.force));
        }
    }
    team_acting_slots_chosen.raise({acting});
}

namespace {

// The human players of slots 0..7 in the force.
bool human_in_force(int slot, int force) {
    return in_force(slot, force) && player_slots[slot].type == kSlotHumanOccupied;
}

}  // namespace

// Covers each ordered pair of humans in the force, so both directions are written. Computers in
// the force are not touched.
void set_force_alliances(int force, uint8_t value) {
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8 && human_in_force(a, force); ++b) {
            // A player's byte toward itself changes only to an alliance: "enemy of oneself" is never set.
            if (human_in_force(b, force) && (a != b || value != 0)) {
                ally(a, b, value);
            }
        }
    }
}

void set_force_vision(int force, bool on) {
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8 && human_in_force(a, force); ++b) {
            // Skipping a player's own pair means that switching vision off never takes away sight
            // of one's own units.
            if (a != b && human_in_force(b, force)) {
                share_vision(a, b, on);
            }
        }
    }
}

namespace {

// Whether the computers of a game whose alliances may change start allied with each other: they ally
// against the people in it. In a melee game of computers alone there is nobody to ally against, and allied
// from the start they would never fight and the game would never end: each computer is for itself. A map
// played by its own settings keeps the rule, its triggers deciding who fights whom.
bool computers_start_allied() {
    if (!alliances_may_change()) {
        return false;
    }
    if (uses_map_settings()) {
        return true;
    }
    for (int s = 0; s < player_count(); ++s) {
        const PlayerSlot* slot = s != 11 ? get_player_slot(player_slots, s) : nullptr;
        if (slot != nullptr && slot->type == kSlotHumanOccupied) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The passes run from general to specific and later ones overwrite earlier ones: computers, then
// rescuable and neutral slots, then the map's force flags, then the two-team split. Changing their
// order changes which rule wins.
void init_alliances() {
    std::memset(player_alliances, 0, sizeof player_alliances);
    if (extended_players_enabled) {
        std::memset(extended_alliance_table(), 0, kMaxPlayerSlots * kMaxPlayerSlots);
    }
    reset_shared_vision();
    for (int s = 0; s < 8; ++s) {
        player_alliances[s][s] = 1;
    }
    const bool computers_ally = computers_start_allied();
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        player_alliances[s][11] = player_alliances[11][s] = 1;
    }
    if (computers_ally) {
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                // At least one of the pair must be below 8, so computers in slots 9 and 10 are not
                // allied with each other here.
                if (a != b && (a < 8 || b < 8) && player_slots[a].type == kSlotComputerGame &&
                    player_slots[b].type == kSlotComputerGame) {
                    player_alliances[a][b] = 2;
                }
            }
        }
    }
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        share_vision(s, s, true);
        const uint8_t type = player_slots[s].type;
        if (type == kSlotRescuable || type == kSlotNeutral) {
            for (int o = 0; o < kClassicPlayerSlots; ++o) {
                // Both directions become 1, replacing a 2 that the computer pass may have set.
                player_alliances[s][o] = player_alliances[o][s] = 1;
            }
        }
    }
    if (uses_map_settings()) {
        for (int force = 1; force <= 4; ++force) {
            // Bit 2 makes allies with value 1, bit 4 raises that to 2 and counts only along with
            // bit 2, and bit 8 shares vision. Flags 14 give value 2 with vision; flags 4 alone
            // give 0.
            const uint8_t flags = force_table.flags[force - 1];
            set_force_alliances(force, (flags & 2) == 0 ? 0 : ((flags & 4) != 0 ? 2 : 1));
            set_force_vision(force, (flags & 8) != 0);
        }
    }
    const bool split = two_team_split_game();
    if (split) {
        // Stops at 10 to leave slot 11 with the alliances set above. The pair of a slot with
        // itself is included and gets 2.
        for (int a = 0; a <= 10; ++a) {
            for (int b = 0; b <= 10; ++b) {
                if (player_slots[a].type == kSlotInactive || player_slots[b].type == kSlotInactive) {
                    continue;
                }
                const bool same        = player_slots[a].force == player_slots[b].force;
                player_alliances[a][b] = same ? 2 : 0;
                if (same) {
                    share_vision(a, b, true);
                }
            }
        }
    }
    if (!extended_players_enabled) {
        return;
    }
    // Repeats the base rules for the whole extended range through ally(); the pairs with slot 11
    // are settled here, so the loop below can skip them.
    for (int k = 0; k < kMaxPlayerSlots; ++k) {
        if (k == 11) {
            continue;
        }
        ally(k, k, 1);
        ally(k, 11, 1);
        ally(11, k, 1);
        share_vision(k, k, true);
    }
    for (int k = 0; k < kMaxPlayerSlots; ++k) {
        for (int l = 0; l < kMaxPlayerSlots; ++l) {
            if (k == l || k == 11 || l == 11) {
                continue;
            }
            const uint8_t tk = get_player_slot(player_slots, k)->type;
            const uint8_t tl = get_player_slot(player_slots, l)->type;
            // The three tests are not exclusive and their order matters: a rescuable or neutral
            // slot replaces the computers' 2 with 1, and the split has the last word. Each step
            // writes one direction, the other following when k and l change places.
            if (computers_ally && tk == kSlotComputerGame && tl == kSlotComputerGame) {
                ally(k, l, 2);
            }
            if (tk == kSlotRescuable || tk == kSlotNeutral || tl == kSlotRescuable || tl == kSlotNeutral) {
                ally(k, l, 1);
            }
            if (split && tk != kSlotInactive && tl != kSlotInactive) {
                const bool same =
                    get_player_slot(player_slots, k)->force == get_player_slot(player_slots, l)->force;
                ally(k, l, same ? 2 : 0);
                if (same) {
                    share_vision(k, l, true);
                }
            }
        }
    }
}
