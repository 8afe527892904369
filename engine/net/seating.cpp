/*
 * Turns the players of a lobby into the slots a game starts with: it draws random races, closes
 * empty seats, gives players their start positions and shuffles the colours. Placement works on
 * two sets of records, the live slots and the map's own: it copies the players out, refills the
 * slots from the map and writes each player over a start. For a restored multiplayer game the
 * saved slots are laid out as a lobby again, with lobby_slot_map noting the game slots of computer
 * seats, and finalize_network_slots reads that table to move records back. Everything works on
 * shared globals, so the order of calls matters.
 */
#include "net/seating.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/Teams.h"
#include "base/game_flags.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "net/game_settings.h"
#include "net/net_slots.h"
#include "port/svc/svc_modes.h"
#include "world/map_state.h"

// Indexed by lobby slot, each entry names the game slot that the seat's record goes back to. A
// seat whose entry is kNoLobbySlot is dropped by finalize_network_slots.
uint8_t lobby_slot_map[8] = {8, 8, 8, 8, 8, 8, 8, 8};

namespace {

// Template bytes the seating reads: byte 0 the game type, bytes 2..3 the sub-value, byte 13 fixed starts.
inline constexpr int     kTemplateType        = 0;
inline constexpr int     kTemplateSubValue    = 2;
inline constexpr int     kTemplateFixedStarts = 13;
inline constexpr uint8_t kTwoTeamSplitType    = 15;
inline constexpr int     kNeutralSlot         = 11;
inline constexpr int     kClassicSeats        = 8;

bool fixed_starts() {
    return game_settings.game_template[kTemplateFixedStarts] != 0;
}

int slots_in_use() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

// The random-race seats: slots 0..7, or every slot in use with extended players.
int race_seat_count() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicSeats;
}

// Dereferences without a check, so n must be a slot in use. finalize_network_slots, whose index
// comes from lobby_slot_map, tests the pointer itself instead.
PlayerSlot& slot_at(int n) {
    return *get_player_slot(player_slots, n);
}

// The map's records stand in two arrays: 0 to 11 in the classic one, and from 12 on in the
// extended one, where record 12 is element 0.
PlayerSlot& map_record(int n) {
    return n < kClassicPlayerSlots ? setup_player_slots[n] : extended_setup_slots()[n - kClassicPlayerSlots];
}

// Seats of these two types share the bag, which spreads the races among them. A random seat of
// another type gets an independent draw in resolve_random_races.
bool is_bag_seat(const PlayerSlot& s) {
    return s.race == kRaceRandom && (s.type == kSlotHumanOccupied || s.type == kSlotComputer);
}

// The races a bag hands out: up to three seats get three different races.
struct RaceBag {
    bool used[3] = {};
    int  left    = 3;

    int  first_clear() const { return !used[0] ? 0 : !used[1] ? 1 : 2; }
    void empty() {
        used[0] = used[1] = used[2] = false;
        left                        = 3;
    }
};

// pick_number counts from 0 and bag_seats is the total expected. With races 0 and 2 used, the
// third pick must be 1 and the bag is refilled for a fourth. When that third pick is also the last
// one, with 3 or 6 seats, it is drawn afresh from all three races, so the final race cannot be
// worked out from the others.
int draw_from_bag(RaceBag& bag, int pick_number, int bag_seats) {
    if (bag.left == 1) {
        int race = bag.first_clear();
        bag.empty();
        if ((pick_number == 2 && bag_seats == 3) || (pick_number == 5 && bag_seats == 6)) {
            race = game_random_range(0, 2, kRandomUseRace);
        }
        return race;
    }
    int race = 0;
    // A coin toss between the two races left: 0 takes the lower, 1 the higher. With race 0 used,
    // the choice is between 1 and 2.
    if (bag.left == 2) {
        const int d = game_random_range(0, 1, kRandomUseRace);
        if (d == 0) {
            race = bag.used[0] ? 1 : 0;
        } else {
            race = bag.used[2] ? 1 : 2;
        }
        // With exactly two seats, one time in eight the second pick is drawn again from all three
        // races, so both seats can end up with the same race.
        if (pick_number == 1 && bag_seats == 2 && game_random_range(0, 7, kRandomUseRace) == 4) {
            race = game_random_range(0, 2, kRandomUseRace);
        }
    } else {
        race = game_random_range(0, 2, kRandomUseRace);
    }
    bag.used[race] = true;
    --bag.left;
    return race;
}

// The seats a placement without a filter uses: slots 0..7, or every extended slot that plays.
bool seat_takes_part(int n, const bool* filter) {
    if (filter != nullptr) {
        return n < kClassicSeats && filter[n];
    }
    if (n < kClassicSeats) {
        return true;
    }
    return extended_players_enabled && n != kNeutralSlot && n < kMaxPlayerSlots && extended_slot_plays(n);
}

// A player's record copied out before its slot is refilled from the map, with the slot it came
// from.
struct Collected {
    PlayerSlot record;
    int        slot;
};

}  // namespace

void clear_lobby_slot_map() {
    std::memset(lobby_slot_map, kNoLobbySlot, sizeof lobby_slot_map);
}

// Works in two walks, both from the highest seat down. The first stores the bag's picks apart and
// leaves those seats marked random; the picks are then shuffled and the second walk writes them
// in. The marks must stay until then, because the second walk finds its seats by them.
void resolve_random_races() {
    const int seats     = race_seat_count();
    int       bag_seats = 0;
    for (int n = 0; n < seats; ++n) {
        bag_seats += n != kNeutralSlot && is_bag_seat(slot_at(n));
    }
    const bool team_game = is_team_game();
    RaceBag    bag;
    uint8_t    picks[kMaxPlayerSlots];
    int        pick_count = 0;
    for (int n = seats - 1; n >= 0; --n) {
        PlayerSlot& seat = slot_at(n);
        if (n == kNeutralSlot || seat.race != kRaceRandom) {
            continue;
        }
        if (is_bag_seat(seat)) {
            picks[pick_count] = static_cast<uint8_t>(draw_from_bag(bag, pick_count, bag_seats));
            ++pick_count;
        } else {
            seat.race = static_cast<uint8_t>(game_random_range(0, 2, kRandomUseRace));
        }
        // A computer's race goes to its whole force. If the computer is a bag seat its race still
        // reads random here, so the rest of the force becomes random as well and is settled later
        // in this function.
        if (team_game && (seat.type == kSlotComputerGame || seat.type == kSlotComputer)) {
            for (int m = 0; m < slots_in_use(); ++m) {
                if (m != kNeutralSlot && slot_at(m).force == seat.force) {
                    slot_at(m).race = seat.race;
                }
            }
        }
    }
    if (bag_seats > 0) {
        // The draws are made even when a swap is skipped, so their number is 32 whatever
        // pick_count is.
        for (int k = 0; k < 16; ++k) {
            const int a = game_random_range(0, bag_seats - 1, kRandomUseRace);
            const int b = game_random_range(0, bag_seats - 1, kRandomUseRace);
            // A force's race copied onto seats already walked can leave fewer picks than bag seats.
            if (a < pick_count && b < pick_count) {
                std::swap(picks[a], picks[b]);
            }
        }
    }
    int next = 0;
    for (int n = seats - 1; n >= 0; --n) {
        PlayerSlot& seat = slot_at(n);
        if (n == kNeutralSlot || !is_bag_seat(seat)) {
            continue;
        }
        // A seat that became random after the walk (a team's copied race) has no pick of its own and draws.
        seat.race =
            next < pick_count ? picks[next++] : static_cast<uint8_t>(game_random_range(0, 2, kRandomUseRace));
    }
}

// Closes the lobby: computers take their in-game type, and open or closed seats become inactive.
// Then one of three placements runs, for team games, map settings or the rest. The result is false
// when the placement left a player without a start.
bool finalize_slot_types() {
    for (int n = 0; n < slots_in_use(); ++n) {
        PlayerSlot& s = slot_at(n);
        if (s.type == kSlotComputer) {
            s.type = kSlotComputerGame;
        } else if (s.type == kSlotHuman || s.type == kSlotClosed) {
            s.type = kSlotInactive;
        }
    }
    bool ok     = true;
    bool placed = false;
    if (is_team_game()) {
        place_teams();
    } else if (uses_map_settings()) {
        placed = place_map_settings_starts(&ok);
    } else {
        ok = place_players_at_starts(nullptr);
    }
    // While a saved game is being restored the colour order is left as it stands.
    if (!saved_game_restoring) {
        shuffle_colour_order(placed);
    }
    return ok;
}

// filter picks the seats among slots 0 to 7 that trade places; null means all that take part.
// Players are lifted out, their slots are refilled from the map records, and the players are then
// written over open starts from the last to the first. Fixed starts skip the drawing only when
// there is no filter, so map settings forces are still shuffled.
bool place_players_at_starts(const bool* filter) {
    const int seat_end =
        filter != nullptr ? kClassicSeats : (extended_players_enabled ? kMaxPlayerSlots : kClassicSeats);
    if (filter == nullptr && fixed_starts()) {
        map_network_players(local_network_id);
        return true;
    }
    Collected players[kMaxPlayerSlots];
    int       count = 0;
    for (int n = 0; n < seat_end; ++n) {
        if (n != kNeutralSlot && seat_takes_part(n, filter) && is_occupied_type(slot_at(n).type)) {
            players[count++] = {slot_at(n), n};
        }
    }
    // This must follow the collecting loop, since it overwrites the players' records. Afterwards
    // the slot types show which seats the map offers as starts.
    for (int n = 0; n < seat_end; ++n) {
        if (n != kNeutralSlot && seat_takes_part(n, filter)) {
            reset_slot_from_map(n);
        }
    }
    // Humans may take only slots 0 to 7, while computers may also take extended ones. Moving
    // humans to the end of the list seats them first, because the next loop runs backwards, so
    // computers cannot use up the classic starts before them.
    if (seat_end > kClassicSeats) {
        std::stable_partition(players, players + count,
                              [](const Collected& c) { return c.record.type != kSlotHumanOccupied; });
    }
    bool ok = true;
    for (int k = count - 1; k >= 0; --k) {
        const Collected& player = players[k];
        const bool       human  = player.record.type == kSlotHumanOccupied;
        const int        wish   = planned_start_of(player.slot, player.record.type);
        int              candidates[kMaxPlayerSlots];
        int              found = 0;
        // The first pass accepts only the player's planned start or, for a player without a plan,
        // starts that nobody has planned. With starts 0, 2 and 5 open and 5 planned, a player
        // without a plan draws between 0 and 2. The second pass takes any open start, and runs
        // only if the first found none.
        for (int pass = 0; pass < 2 && found == 0; ++pass) {
            for (int n = 0; n < seat_end; ++n) {
                if (n == kNeutralSlot || !seat_takes_part(n, filter) || (human && n >= kClassicSeats) ||
                    !owner_type_3_to_7(slot_at(n).type)) {
                    continue;
                }
                if (pass == 0 && (wish >= 0 ? n != wish : start_is_planned(n))) {
                    continue;
                }
                candidates[found++] = n;
            }
        }
        if (found == 0) {
            // More players than start seats: the set-up screens never allow it, and a draw from an empty
            // range has no answer, so the player is left out and the placement says so.
            std::fprintf(stderr, "seating: no start position is left for the player of slot %d\n",
                         player.slot);
            ok = false;
            continue;
        }
        // A planned start that is still open is taken without a random draw. Otherwise a draw is
        // made even if there is just one candidate.
        const int   start = wish >= 0 && found == 1 && candidates[0] == wish
                                ? wish
                                : candidates[game_random_range(0, found - 1, kRandomUseStart)];
        PlayerSlot& seat  = slot_at(start);
        seat              = player.record;
        seat.slot_id      = start;
        set_player_row_key(start, player.slot);
    }
    // With a filter this still covers all of slots 0 to 7, beyond the filtered seats. Later calls
    // for other groups do not suffer, since occupied slots are kept and each call refills its own
    // seats from the map first.
    const int clear_end = filter == nullptr && extended_players_enabled ? kMaxPlayerSlots : kClassicSeats;
    for (int n = 0; n < clear_end; ++n) {
        if (n != kNeutralSlot && !is_occupied_type(slot_at(n).type)) {
            slot_at(n).type = kSlotInactive;
        }
    }
    map_network_players(local_network_id);
    return ok;
}

// Shuffles starts within each force that has random starts, never across forces. *ok is only ever
// lowered, so the caller sets it to true beforehand. The result says whether any seat belonged to
// such a force, and finalize_slot_types passes it on to the colour shuffle.
bool place_map_settings_starts(bool* ok) {
    bool any = false;
    for (int force = 1; force <= 4; ++force) {
        if (!force_is_random_start(force)) {
            continue;
        }
        bool chosen_races[kClassicSeats] = {};
        bool others[kClassicSeats]       = {};
        for (int n = 0; n < kClassicSeats; ++n) {
            const PlayerSlot& m = map_record(n);
            if (m.force != force || (m.type != kSlotComputerGame && m.type != kSlotHumanOccupied &&
                                     m.type != kSlotComputer && m.type != kSlotHuman)) {
                continue;
            }
            // A force is split by whether the map's units are removed for the slot, and each group
            // is placed by itself, so a player moves only between starts that agree on this.
            any                                                = true;
            (slot_units_removed(n) ? chosen_races : others)[n] = true;
        }
        if (!place_players_at_starts(chosen_races) || !place_players_at_starts(others)) {
            *ok = false;
        }
    }
    return any;
}

// Fixed starts keep the colour order too, unless a map settings force was shuffled.
void shuffle_colour_order(bool placed) {
    if (fixed_starts() && !placed) {
        return;
    }
    uint32_t left[kClassicSeats] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < kClassicSeats; ++i) {
        // Draws without repeats, filling the order from slot 7 down. If the first draw is 2, slot
        // 7 gets colour 2, the list closes up to 0, 1, 3, 4, 5, 6, 7 and the next draw is from 0
        // to 6.
        const int a              = game_random_range(0, 7 - i, kRandomUseColour);
        slot_colour_order[7 - i] = left[a];
        std::copy(left + a + 1, left + kClassicSeats - i, left + a);
    }
}

void open_melee_map_records() {
    for (int n = 0; n < kClassicPlayerSlots; ++n) {
        PlayerSlot& m = setup_player_slots[n];
        if (m.type == kSlotRescuable || m.type == kSlotUnused || m.type == kSlotComputer ||
            m.type == kSlotNeutral) {
            m.type = kSlotHuman;
        }
        m.force = 0;
    }
}

// map_start_owners has one bit per slot: the value 5 opens slots 0 and 2 and makes the other
// playable ones inactive. With no bit set the map's types stand.
void seat_melee_map_records() {
    if (map_start_owners == 0) {
        return;
    }
    for (int n = 0; n < 8; ++n) {
        PlayerSlot& m = setup_player_slots[n];
        if (!owner_type_3_to_7(m.type)) {
            continue;
        }
        m.type = (map_start_owners >> n & 1) != 0 ? kSlotHuman : kSlotInactive;
        reset_slot_from_map(n);
    }
}

// Leaves the records alone during a replay. Otherwise all seats it prepares get the race of record
// 0.
void prepare_team_map_records() {
    if (replay_playing) {
        return;
    }
    const uint8_t race = setup_player_slots[0].race;
    if (is_team_game()) {
        const int per_team = players_per_team();
        const int records  = std::min(team_count() * per_team, kClassicSeats);
        for (int n = 0; n < records && per_team > 0; ++n) {
            setup_player_slots[n].type  = kSlotHuman;
            // With three teams of two, records 0 and 1 get force 1, 2 and 3 force 2, 4 and 5 force
            // 3, and 6 and 7 are left as they are.
            setup_player_slots[n].force = static_cast<uint8_t>(1 + n / per_team);
            setup_player_slots[n].race  = race;
        }
        return;
    }
    if (game_settings.game_template[kTemplateType] != kTwoTeamSplitType) {
        return;
    }
    int k = 0;
    std::memcpy(&k, game_settings.game_template + kTemplateSubValue, 2);
    k                           = static_cast<int16_t>(k);
    uint8_t side[kClassicSeats] = {};
    int     taken               = 0;
    for (int n = 0; n < kClassicSeats; ++n) {
        if (!owner_type_3_to_7(setup_player_slots[n].type)) {
            continue;
        }
        // The first k playable records form force 1 and the rest force 2. With k = 3 and records
        // 0, 1, 4 and 6 playable, record 6 alone is on force 2; with k below 1 all of them are.
        if (k >= 1 && taken < k) {
            side[n] = 1;
            ++taken;
        } else {
            side[n] = 2;
        }
    }
    for (int n = 0; n < kClassicSeats; ++n) {
        PlayerSlot& m = setup_player_slots[n];
        if (m.type != kSlotInactive) {
            m.type  = kSlotHuman;
            m.race  = race;
            m.force = side[n];
        }
    }
}

// Returns false when there is no map path or the map cannot be read. In both cases the slots end
// up as they were.
bool read_joined_map_records() {
    // Reading the map seats its records over the slots; the lobby's seated players are what the game plays.
    const int               in_use = slots_in_use();
    std::vector<PlayerSlot> kept(static_cast<size_t>(in_use));
    for (int n = 0; n < in_use; ++n) {
        kept[static_cast<size_t>(n)] = slot_at(n);
    }
    const std::string path = get_map_path(1);
    if (path.empty()) {
        std::fprintf(stderr, "seating: the lobby brought no map for the game\n");
        return false;
    }
    ScenarioHeader header{};
    const bool     read = load_map_for_game(path.c_str(), &header, false) != 0;
    if (read) {
        // The creating copy's lobby opening, step for step.
        if (!uses_map_settings()) {
            seat_melee_map_records();
            open_melee_map_records();
        }
        prepare_team_map_records();
    } else {
        std::fprintf(stderr, "seating: the game's map %s cannot be read\n", path.c_str());
    }
    // This has to come last, because seat_melee_map_records also writes map records into the
    // slots.
    for (int n = 0; n < in_use; ++n) {
        slot_at(n) = kept[static_cast<size_t>(n)];
    }
    return read;
}

namespace {

// The map records rebuilt from the slots after a restore: each record names its slot, no network player.
void rebuild_map_records(int count) {
    for (int n = 0; n < count; ++n) {
        const PlayerSlot& s = slot_at(n);
        PlayerSlot&       m = map_record(n);
        m                   = {};
        m.slot_id           = s.slot_id;
        m.network_id        = -1;
        m.type              = s.type;
        m.race              = s.race;
        m.force             = s.force;
    }
}

}  // namespace

// Team and map settings games keep their seat positions and go through restore_team_slots. Other
// games are packed: humans first, then computers and the other listed types. A computer in slot 0
// with humans in 2 and 5 gives lobby slots 0 and 1 to the humans and 2 to the computer, and
// lobby_slot_map[2] becomes 0.
void restore_network_slots() {
    if (!multiplayer_game) {
        return;
    }
    if (is_team_game() || uses_map_settings()) {
        restore_team_slots();
        return;
    }
    // Turns in-game types back into lobby types, so that human seats are open to be taken again.
    for (int n = 0; n < kClassicSeats; ++n) {
        if (player_slots[n].type == kSlotHumanOccupied) {
            player_slots[n].type = kSlotHuman;
        } else if (player_slots[n].type == kSlotComputerGame) {
            player_slots[n].type = kSlotComputer;
        }
    }
    PlayerSlot copied[kClassicPlayerSlots];
    std::memcpy(copied, player_slots, sizeof copied);
    std::memset(player_slots, 0, sizeof player_slots);
    clear_lobby_slot_map();
    int next = 0;
    for (int i = 0; i < kClassicSeats; ++i) {
        if (copied[i].type == kSlotHuman) {
            player_slots[next++] = copied[i];
        }
    }
    for (int i = 0; i < kClassicSeats; ++i) {
        const uint8_t t = copied[i].type;
        if (t == kSlotRescuable || t == kSlotUnused || t == kSlotComputer || t == kSlotNeutral) {
            // Only these seats get an entry here; the entries of human seats stay at kNoLobbySlot.
            lobby_slot_map[next] = static_cast<uint8_t>(i);
            player_slots[next++] = copied[i];
        }
    }
    for (int n = 0; n < kClassicPlayerSlots; ++n) {
        player_slots[n].slot_id    = n;
        player_slots[n].network_id = -1;
        player_slots[n].force      = 0;
    }
    std::memset(setup_player_slots, 0, sizeof setup_player_slots);
    rebuild_map_records(kClassicPlayerSlots);
}

// Rebuilds slots 0 to 7 from the kept types and races, then uses the saved slots to close seats
// and fill lobby_slot_map.
void restore_team_slots() {
    PlayerSlot copied[kClassicPlayerSlots];
    std::memcpy(copied, player_slots, sizeof copied);
    std::memset(player_slots, 0, sizeof player_slots);
    clear_lobby_slot_map();
    const bool team_game = is_team_game();
    const int  per_team  = team_game ? players_per_team() : 0;
    for (int i = 0; i < kClassicSeats; ++i) {
        const uint8_t kept = kept_slot_types[i];
        PlayerSlot&   s    = player_slots[i];
        // A seat that a human held opens again, and one that was open with nobody in it is closed.
        s.type             = kept == kSlotHumanOccupied ? uint8_t{kSlotHuman}
                             : kept == kSlotHuman       ? uint8_t{kSlotClosed}
                                                        : kept;
        s.race             = kept_slot_races[i];
        s.slot_id          = i;
        s.network_id       = -1;
        if (team_game && per_team > 0) {
            // With two teams of three, slots 0 to 2 get force 1 and 3 to 5 force 2; slots 6 and 7
            // would be team 3 and get force 0.
            const int team = i / per_team + 1;
            s.force        = team <= team_count() ? static_cast<uint8_t>(team) : 0;
        } else if (!team_game) {
            // Read before rebuild_map_records at the end overwrites these records.
            s.force = setup_player_slots[i].force;
        }
    }
    for (int i = 0; i < kClassicSeats; ++i) {
        const PlayerSlot& c = copied[i];
        for (int n = 0; n < kClassicSeats; ++n) {
            // In a team game a saved slot stands for its whole force, so one record can affect
            // several seats; otherwise it matches just its own index.
            const bool same = team_game ? player_slots[n].force == c.force && c.force != 0 : n == i;
            if (!same) {
                continue;
            }
            if ((c.type == kSlotComputerOut && (team_game || n == i)) ||
                (!team_game && c.type == kSlotHumanOut)) {
                player_slots[n].type = kSlotClosed;
            }
            if (is_computer_type(c.type)) {
                // A saved computer of force 2 in slot 1 sets the entries of all force 2 seats to
                // 1. If a force has several, the highest slot wins.
                lobby_slot_map[n] = static_cast<uint8_t>(i);
            }
        }
    }
    rebuild_map_records(slots_in_use());
}

// Ends the lobby of a restored game. Types are settled first, then records move to the game slots
// named in lobby_slot_map, the network players are mapped, and in team games each human force gets
// a human in its leader slot.
void finalize_network_slots() {
    if (!multiplayer_game) {
        return;
    }
    for (int n = 0; n < kClassicPlayerSlots; ++n) {
        PlayerSlot& s = player_slots[n];
        if (s.type == kSlotComputer) {
            s.type = kSlotComputerGame;
        } else if (s.type == kSlotHuman || s.type == kSlotClosed) {
            s.type = kSlotInactive;
        }
    }
    PlayerSlot copied[kClassicPlayerSlots];
    std::memcpy(copied, player_slots, sizeof copied);
    std::memset(player_slots, 0, sizeof player_slots);
    for (int i = 0; i < kClassicSeats; ++i) {
        const uint8_t t = copied[i].type;
        if (!(t >= kSlotComputerGame && t <= kSlotUnused) && t != kSlotNeutral) {
            continue;
        }
        const int target = lobby_slot_map[i];
        if (target == kNoLobbySlot) {
            continue;
        }
        PlayerSlot* s = get_player_slot(player_slots, target);
        if (s != nullptr) {
            *s = copied[i];
        }
    }
    // Moved records still carry their lobby index, so slot_id is written anew.
    for (int n = 0; n < kClassicPlayerSlots; ++n) {
        if (player_slots[n].type != kSlotHumanOccupied) {
            player_slots[n].network_id = -1;
        }
        player_slots[n].slot_id = n;
    }
    map_network_players(local_network_id);
    if (!is_team_game()) {
        return;
    }
    for (int force = 1; force <= 4; ++force) {
        // The leader slot needs a human when the force has humans and no computer. If slot 3 leads
        // and humans with network ids 5 and 2 sit in slots 4 and 5, slot 5 is swapped into slot 3.
        // Ids compare as unsigned, so -1 sorts last.
        const int leader = team_leader_of(force);
        if (!force_has_human(force) || force_has_computer(force) || leader >= kClassicSeats ||
            player_slots[leader].type == kSlotHumanOccupied) {
            continue;
        }
        int      lowest    = -1;
        uint32_t lowest_id = 0xFFFFFFFF;
        for (int n = 0; n < kClassicSeats; ++n) {
            const PlayerSlot& s = player_slots[n];
            if (s.force == force && (s.type == kSlotComputerGame || s.type == kSlotHumanOccupied) &&
                (lowest < 0 || static_cast<uint32_t>(s.network_id) < lowest_id)) {
                lowest    = n;
                lowest_id = static_cast<uint32_t>(s.network_id);
            }
        }
        if (lowest >= 0 && lowest != leader) {
            std::swap(player_slots[leader], player_slots[lowest]);
            player_slots[leader].slot_id = leader;
            player_slots[lowest].slot_id = lowest;
        }
    }
    // The swaps may have moved players, so they are mapped again before the seats below are read.
    map_network_players(local_network_id);
    if (local_seat >= 0 && local_seat < kClassicSeats &&
        player_slots[local_seat].type == kSlotHumanOccupied) {
        local_player_slot = team_leader_of(player_slots[local_seat].force);
    }
    for (int id = 0; id < 8; ++id) {
        const int seat = net_own_seat[id];
        if (seat < kClassicSeats && player_slots[seat].type == kSlotHumanOccupied) {
            const int leader    = team_leader_of(player_slots[seat].force);
            // Team members act through their leader's slot, or through their own seat when the
            // leader is not among slots 0 to 7.
            net_acting_slot[id] = static_cast<uint8_t>(leader < kClassicSeats ? leader : seat);
        }
    }
}
