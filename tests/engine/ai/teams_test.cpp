/*
 * Checks the queries on teams and forces, the starting alliances and shared vision, and the
 * seating of a team game. Each test fills the process-wide slot tables and the template bytes of
 * the game settings, calls one step such as init_alliances or place_teams, and reads the result
 * back from the same kind of global tables. The template bytes must therefore be set before the
 * step runs. The fixture wipes the slots, settings, forces and leaders around each test, while
 * tests that touch other globals put those back themselves.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ai/Teams.h"
#include "engine/ai/team_events.h"
#include "engine/base/game_random.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_slots.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/record/PlayerTables.h"
#include "port/game/port_vision.h"

namespace {

// Whether `viewer` sees with the vision of `seen`.
bool sees_with(int viewer, int seen) {
    // The entry belongs to the player being seen and holds one bit per viewer, so sees_with(2, 1)
    // reads bit 2 of player 1's entry. Swapping the arguments asks the opposite question, and
    // sharing need not run both ways.
    return (*player_vision_entry(seen) >> viewer) & 1;
}

// One row of a seating table; its position in the list becomes the slot number. The id 0xFFFFFFFF,
// used for most rows without a person, turns into -1 in the signed slot field.
struct SlotPlan {
    uint8_t  type;
    uint8_t  force;
    uint32_t network_id;
};

// Clearing on both sides keeps a test from inheriting tables and from leaving them behind. The
// local network id, the local player slot and the extended player flag are not covered here, so a
// test that changes them must restore them before it ends.
class Teams : public ::testing::Test {
protected:
    void        SetUp() override { clear(); }
    void        TearDown() override { clear(); }
    static void clear() {
        std::memset(player_slots, 0, sizeof player_slots);
        std::memset(setup_player_slots, 0, sizeof setup_player_slots);
        game_settings                  = {};
        multiplayer_game               = false;
        // This has to follow the reset of game_settings, which would wipe the byte again.
        game_settings.game_template[8] = 1;  // melee
        force_table                    = {};
        // Zero would name slot 0 as the leader of every team, so the table is filled with 255
        // instead.
        std::memset(team_leaders, 255, sizeof team_leaders);
    }
    // Seats the rows from slot 0 upwards and leaves later slots as they were, so a shorter second
    // list does not empty the tail. The list must not be longer than the slot tables, as nothing
    // checks n.
    static void seat(std::initializer_list<SlotPlan> plans) {
        int n = 0;
        for (const SlotPlan& s : plans) {
            player_slots[n].slot_id    = n;
            player_slots[n].type       = s.type;
            player_slots[n].force      = s.force;
            player_slots[n].network_id = static_cast<int32_t>(s.network_id);
            // The setup table gets the finished row, so both tables agree when a test starts.
            setup_player_slots[n]      = player_slots[n];
            ++n;
        }
    }
};

// The expected sizes match 8 seats divided by the teams and rounded up: 3 teams give 3 per team,
// although 3 times 3 is more than 8. With game type 15 and a team byte of 0 there are still two
// teams of 4, yet is_team_game answers false, so the two answers must not be derived from each
// other.
TEST_F(Teams, TeamCountsAndTeamSizes) {
    multiplayer_game = true;
    struct Case {
        uint8_t game_type, team_count;
        int     teams, per_team;
        bool    team_game;
    };
    // Game type 15 always counts two teams; a single-player game is never a team game.
    for (const Case& c : {Case{3, 2, 2, 4, true}, Case{3, 3, 3, 3, true}, Case{3, 4, 4, 2, true},
                          Case{15, 0, 2, 4, false}, Case{15, 4, 2, 4, true}}) {
        game_settings.game_template[0]  = c.game_type;
        game_settings.game_template[16] = c.team_count;
        EXPECT_EQ(team_count(), c.teams);
        EXPECT_EQ(players_per_team(), c.per_team);
        EXPECT_EQ(is_team_game(), c.team_game);
    }
    // The settings are still those of the last case, type 15 with 4 teams, which counted as a team
    // game a moment ago. Only the multiplayer flag differs.
    multiplayer_game = false;
    EXPECT_FALSE(is_team_game());
}

TEST_F(Teams, FiveTeamsIsAFatalGameError) {
    game_settings.game_template[16] = 5;
    clear_network_error_shown();  // an earlier fatal error in this process would silence this one
    // The capture has to start before the call that reports the error. The text is searched for
    // 0x5D, which is 93 in hexadecimal, and the call itself answers 0 players per team.
    testing::internal::CaptureStderr();
    EXPECT_EQ(players_per_team(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("0x5D"), std::string::npos) << "game error 93";
}

TEST_F(Teams, ForceQueriesAndTheForceToFill) {
    multiplayer_game                = true;
    game_settings.game_template[16] = 3;
    // Slots 0 to 2 form force 1 (a person and two open seats), slots 3 to 5 force 2 (a computer
    // and two open seats), and slots 6 and 7 force 3 (open seats of types 9 and 6).
    seat({{2, 1, 3},
          {6, 1, 0xFFFFFFFF},
          {6, 1, 0xFFFFFFFF},
          {1, 2, 0xFFFFFFFF},
          {6, 2, 0xFFFFFFFF},
          {6, 2, 0xFFFFFFFF},
          {9, 3, 0xFFFFFFFF},
          {6, 3, 0xFFFFFFFF}});
    EXPECT_TRUE(force_has_human(1));
    EXPECT_FALSE(force_has_computer(1));
    EXPECT_TRUE(force_has_computer(2));
    EXPECT_TRUE(force_is_unmanned(2)) << "a running computer (type 1) does not man a force";
    // The running computer in slot 3 counts as a player here although it does not man the force;
    // the two open seats do not count.
    EXPECT_EQ(count_players_in_force(2), 1);
    EXPECT_EQ(force_open_count(3), 2) << "type 9 counts as open";
    // The answer is a slot number over the whole table, not a place within the force. Force 4 has
    // no seats, and 8, one past the last slot, stands for none.
    EXPECT_EQ(team_free_slot(3), 6);
    EXPECT_EQ(team_free_slot(4), 8);
    // Forces 1, 2 and 3 all have two open seats: force 1 has a human, forces 2 and 3 none; 2 is lower.
    EXPECT_EQ(choose_force_to_fill(), 2);
    // Slots 1 and 2 are open too, but they belong to force 1. The answer follows the force chosen
    // above, force 2, whose first open seat is slot 4.
    EXPECT_EQ(first_open_slot(), 4);
    for (int n = 0; n < 8; ++n) {
        // Closing both open types leaves no seat to fill; then 0 means no force and 8 means no
        // slot, so callers must test for these before using them as an index.
        player_slots[n].type =
            player_slots[n].type == 6 || player_slots[n].type == 9 ? 0 : player_slots[n].type;
    }
    EXPECT_EQ(choose_force_to_fill(), 0);
    EXPECT_EQ(first_open_slot(), 8);
}

TEST_F(Teams, TheLeaderIsTheLowestNetworkIdAndHumansComeBeforeComputers) {
    // Slot 0 is a computer whose id reads as -1, below any person's id, so comparing ids alone
    // would pick it over slot 2. In force 3 the open seat carries id 0, the lowest one, and still
    // must not lead.
    seat({{1, 1, 0xFFFFFFFF}, {2, 1, 5}, {2, 1, 2}, {1, 2, 0xFFFFFFFF}, {6, 3, 0}});
    EXPECT_EQ(force_leader_slot(1), 2);
    EXPECT_EQ(force_leader_slot(2), 3);
    EXPECT_EQ(force_leader_slot(3), 255) << "an open seat leads nothing";
}

TEST_F(Teams, CompetitorsAreLiveSlotsOrTeamLeaders) {
    // Types 2, 1, 3 and 7 in slots 0, 2, 5 and 6 are expected in the walk. Types 10 and 11 are the
    // players out of the game, and types 0 and 6 are seats without a player.
    seat({{2, 1, 0},
          {10, 1, 1},
          {1, 2, 0xFFFFFFFF},
          {11, 2, 0xFFFFFFFF},
          {0, 0, 0xFFFFFFFF},
          {3, 3, 0xFFFFFFFF},
          {7, 4, 0xFFFFFFFF},
          {6, 4, 0xFFFFFFFF}});
    // The cursor carries the position from one call to the next, and 8 ends the walk.
    // first_competitor starts it afresh, which is why the second walk can reuse it without a
    // reset.
    int32_t          cursor = 0;
    std::vector<int> seen;
    for (int c = first_competitor(&cursor); c != 8; c = next_competitor(&cursor)) {
        seen.push_back(c);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 5, 6})) << "players out of the game and open seats are skipped";

    // The slots stay as they were, but in a team game only the leaders compete: slots 5 and 6 drop
    // out because neither is named in team_leaders.
    multiplayer_game                = true;
    game_settings.game_template[16] = 2;
    team_leaders[0]                 = 0;
    team_leaders[1]                 = 2;
    seen.clear();
    for (int c = first_competitor(&cursor); c != 8; c = next_competitor(&cursor)) {
        seen.push_back(c);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
}

TEST_F(Teams, StartingAlliancesOverSlotTypesAndTemplateBytes) {
    struct Case {
        const char* what;
        uint8_t     alliance_byte, no_alliance_byte;
        uint8_t     between_computers;
    };
    // Computers get the value 2 towards each other only when byte 15 is set and byte 18 is clear.
    // The third case sets both bytes, which shows that byte 18 overrides byte 15.
    for (const Case& c : {Case{"alliances may change", 1, 0, 2}, Case{"alliances are fixed", 0, 0, 0},
                          Case{"byte 18 forbids them", 1, 1, 0}}) {
        SCOPED_TRACE(c.what);
        seat({{2, 1, 0}, {1, 1, 0xFFFFFFFF}, {1, 2, 0xFFFFFFFF}, {3, 3, 0xFFFFFFFF}, {7, 4, 0xFFFFFFFF}});
        game_settings.game_template[15] = c.alliance_byte;
        game_settings.game_template[18] = c.no_alliance_byte;
        init_alliances();
        // The table holds one entry per direction, so both have to be checked; setting one side
        // does not imply the other.
        EXPECT_EQ(*player_alliance_entry(1, 2), c.between_computers);
        EXPECT_EQ(*player_alliance_entry(2, 1), c.between_computers);
        EXPECT_EQ(*player_alliance_entry(0, 1), 0) << "a human and a computer start as enemies";
        EXPECT_EQ(*player_alliance_entry(0, 0), 1);
        // Slots 9 and 11 lie beyond the seats filled above, so these rules must cover the whole
        // table and not just the seated players.
        for (int other : {0, 2, 9, 11}) {
            EXPECT_EQ(*player_alliance_entry(3, other), 1) << "the rescuable player is allied with everyone";
            EXPECT_EQ(*player_alliance_entry(other, 4), 1) << "everyone is allied with the neutral player";
        }
        EXPECT_EQ(*player_alliance_entry(0, 11), 1);
        EXPECT_TRUE(sees_with(2, 2));
        // Slots 1 and 2 are allied in the first case and still do not share sight: an alliance
        // between computers does not bring vision with it.
        EXPECT_FALSE(sees_with(2, 1));
    }
}

// Computers start allied against the people in a game; a melee game of computers alone is each for itself
// (allied, they would never fight), while a map played by its own settings leaves it to its triggers.
TEST_F(Teams, ComputersStartAlliedAgainstAPersonOrOnAMapBySettings) {
    struct Case {
        const char* what;
        uint8_t     first_type;  // slot 0's: 2 a person, 1 a computer
        uint8_t     melee_byte;  // template byte 8: 1 melee, 0 the map's settings
        uint8_t     between_computers;
    };
    for (const Case& c :
         {Case{"a person plays a melee game", 2, 1, 2}, Case{"computers alone in melee", 1, 1, 0},
          Case{"computers alone on a map by its settings", 1, 0, 2}}) {
        SCOPED_TRACE(c.what);
        seat({{c.first_type, 1, 0}, {1, 1, 0xFFFFFFFF}, {1, 2, 0xFFFFFFFF}, {7, 4, 0xFFFFFFFF}});
        game_settings.game_template[8]  = c.melee_byte;
        // Bytes 15 and 18 hold the pair that permits alliances, so only the type of slot 0 and
        // byte 8 can change the outcome.
        game_settings.game_template[15] = 1;
        game_settings.game_template[18] = 0;
        init_alliances();
        EXPECT_EQ(*player_alliance_entry(1, 2), c.between_computers);
        EXPECT_EQ(*player_alliance_entry(2, 1), c.between_computers);
        // When slot 0 is a computer it belongs to the same group as slots 1 and 2 and follows the
        // case's value; when it is a person the entry stays 0 whatever the computers do among
        // themselves.
        if (c.first_type == 1) {
            EXPECT_EQ(*player_alliance_entry(0, 1), c.between_computers);
        } else {
            EXPECT_EQ(*player_alliance_entry(0, 1), 0) << "a person and a computer start as enemies";
        }
        EXPECT_EQ(*player_alliance_entry(1, 1), 1) << "a computer is allied with itself";
        EXPECT_EQ(*player_alliance_entry(1, 3), 1) << "and with the neutral player";
    }
}

TEST_F(Teams, MapForcesAndTheTwoTeamSplitGame) {
    seat({{2, 1, 0}, {2, 1, 1}, {2, 2, 2}, {2, 2, 3}});
    game_settings.game_template[8] = 0;          // map settings
    // Entry 0 belongs to force 1, so a force's flags sit at its number minus one. Slots 0 and 1
    // get these flags, slots 2 and 3 get none.
    force_table.flags[0]           = 2 | 4 | 8;  // allied victory, shared vision
    force_table.flags[1]           = 0;
    init_alliances();
    EXPECT_EQ(*player_alliance_entry(0, 1), 2);
    EXPECT_TRUE(sees_with(0, 1));
    EXPECT_EQ(*player_alliance_entry(2, 3), 0);
    EXPECT_EQ(*player_alliance_entry(2, 2), 1) << "mode 0 leaves a slot allied with itself";
    EXPECT_FALSE(sees_with(2, 3));

    game_settings.game_template[8] = 1;  // melee
    // Game type 15 in melee no longer looks at the force flags: force 2 still has flags 0, yet its
    // slots 2 and 3 now hold value 2 and share sight. A slot's entry for itself rises to 2 as
    // well, as slot 1 shows.
    game_settings.game_template[0] = 15;
    init_alliances();
    EXPECT_EQ(*player_alliance_entry(2, 3), 2);
    EXPECT_EQ(*player_alliance_entry(1, 1), 2);
    EXPECT_EQ(*player_alliance_entry(0, 2), 0);
    EXPECT_TRUE(sees_with(3, 2));
}

TEST_F(Teams, ForceAlliancesAndVisionReachOnlyTheForcesHumans) {
    // Force 1: humans 0 and 2 and a computer 1; force 2: human 3.
    seat({{2, 1, 0}, {1, 1, 1}, {2, 1, 2}, {2, 2, 3}});
    // Sets the baseline the later checks rely on: each player allied with itself and seeing
    // itself, and slot 0 hostile to the others.
    init_alliances();
    set_force_alliances(1, 1);
    set_force_vision(1, true);
    EXPECT_EQ(*player_alliance_entry(0, 2), 1);
    EXPECT_EQ(*player_alliance_entry(2, 0), 1);
    EXPECT_EQ(*player_alliance_entry(0, 1), 0) << "the computer of the force is left alone";
    EXPECT_EQ(*player_alliance_entry(0, 3), 0) << "another force is left alone";
    EXPECT_TRUE(sees_with(0, 2));
    EXPECT_TRUE(sees_with(2, 0));
    // Here the computer is the viewer: it gains no sight of slot 0 although both are in force 1.
    EXPECT_FALSE(sees_with(1, 0));

    // Undoing the sharing walks over the same pairs, and the pair of a player with itself must be
    // left out. Otherwise slot 0 would end up hostile to itself and blind to its own units.
    set_force_alliances(1, 0);
    set_force_vision(1, false);
    EXPECT_EQ(*player_alliance_entry(0, 2), 0);
    EXPECT_EQ(*player_alliance_entry(0, 0), 1) << "no player becomes its own enemy";
    EXPECT_FALSE(sees_with(0, 2));
    EXPECT_TRUE(sees_with(0, 0)) << "a player keeps its own vision";
}

TEST_F(Teams, PlaceTeamsSeatsLeadersOnStartsAndActsForThem) {
    multiplayer_game                = true;
    game_settings.game_template[16] = 2;
    game_settings.game_template[13] = 1;  // fixed start positions: the first candidate
    for (int n = 0; n < 8; ++n) {
        setup_player_slots[n]         = {};
        setup_player_slots[n].slot_id = n;
        setup_player_slots[n].type    = 6;
        setup_player_slots[n].force   = static_cast<uint8_t>(n < 4 ? 1 : 2);
    }
    // The live slots begin as a copy of the setup slots, all open, before people are put into some
    // of them. Both tables thus agree on the force of each seat.
    for (int n = 0; n < 8; ++n) {
        player_slots[n] = setup_player_slots[n];
    }
    // The name carries the network id, so a person can be recognised after being moved to another
    // slot.
    auto human = [](int n, uint32_t id) {
        player_slots[n].type       = 2;
        player_slots[n].network_id = static_cast<int32_t>(id);
        std::snprintf(player_slots[n].name, sizeof player_slots[n].name, "Ossa%u", id);
    };
    // Force 1 holds ids 4 and 1 in slots 1 and 2, and force 2 holds id 0 in slot 6. Leaders are
    // placed first: id 1 goes to slot 0 and id 0 to slot 1, then id 4 takes slot 2.
    human(1, 4);
    human(2, 1);
    human(6, 0);
    local_network_id = 4;
    place_teams();
    EXPECT_EQ(team_leader_of(1), 0) << "force 1's leader (id 1) takes the first start";
    EXPECT_STREQ(player_slots[0].name, "Ossa1");
    EXPECT_EQ(team_leader_of(2), 1);
    EXPECT_STREQ(player_slots[1].name, "Ossa0");
    EXPECT_STREQ(player_slots[2].name, "Ossa4") << "the other member takes the first free seat";
    EXPECT_EQ(player_slots[2].slot_id, 2);
    EXPECT_EQ(player_slots[3].type, 0) << "seats nobody took are closed down";
    // The seat and the acting slot are two different things: id 4 sits in slot 2 but plays through
    // slot 0, its leader's.
    EXPECT_EQ(local_seat, 2);
    EXPECT_EQ(local_player_slot, 0) << "the local member acts for its leader";
    // This table is indexed by network id, not by slot: ids 4 and 1 both act for slot 0, id 0 for
    // slot 1.
    EXPECT_EQ(net_acting_slot[4], 0);
    EXPECT_EQ(net_acting_slot[1], 0);
    EXPECT_EQ(net_acting_slot[0], 1);
    // The fixture does not clear these two, so they are put back by hand.
    local_network_id  = 0xFFFFFFFF;
    local_player_slot = 0;
}

// A team game's placing tells the network layer once that the seats are placed, before the local seat is
// read, and once which slot each network id acts for; the listeners the network layer placed hear both, in
// that order.
TEST_F(Teams, PlacingTheTeamsTellsTheSeatsAndTheActingSlotsOnce) {
    struct Heard {
        int     seats        = 0;
        int     chosen       = 0;
        int     seats_before = -1;  // the seats told when the acting slots were chosen
        uint8_t slots[8]     = {};
    };
    // Static, so that the lambdas below reach it without a capture; their context argument is
    // already taken by the network layer's own context. A static survives a repeated run of the
    // test, hence the reset that follows.
    static Heard heard;
    heard                  = {};
    static auto seats_next = team_seats_placed.listener_at(TeamSeatsPlacedPlace::network_seats);
    static auto slots_next = team_acting_slots_chosen.listener_at(TeamActingSlotsChosenPlace::command_slots);
    // The static initialisers run once per process, so the listeners are fetched again on each
    // run.
    seats_next             = team_seats_placed.listener_at(TeamSeatsPlacedPlace::network_seats);
    slots_next             = team_acting_slots_chosen.listener_at(TeamActingSlotsChosenPlace::command_slots);
    // These stop the test before anything is replaced: the wrappers call both listeners
    // unconditionally, and leaving later would keep the wrappers installed.
    ASSERT_NE(seats_next, nullptr) << "the network layer hears the seats from the start";
    ASSERT_NE(slots_next, nullptr) << "the network layer hears the acting slots from the start";
    void* const seats_context = team_seats_placed.context_at(TeamSeatsPlacedPlace::network_seats);
    void* const slots_context =
        team_acting_slots_chosen.context_at(TeamActingSlotsChosenPlace::command_slots);
    // The wrapper takes the network layer's place, counts the event and passes it on with the
    // original context, so placing the teams still has its full effect.
    team_seats_placed.listen(
        TeamSeatsPlacedPlace::network_seats,
        [](const TeamSeatsPlaced& e, void* context) {
            ++heard.seats;
            seats_next(e, context);
        },
        seats_context);
    team_acting_slots_chosen.listen(
        TeamActingSlotsChosenPlace::command_slots,
        [](const TeamActingSlotsChosen& e, void* context) {
            ++heard.chosen;
            // Records how many seat events had come by now. Were the order reversed this would be
            // 0, and -1 if the acting slots were never told.
            heard.seats_before = heard.seats;
            std::memcpy(heard.slots, e.slots, sizeof heard.slots);
            slots_next(e, context);
        },
        slots_context);

    multiplayer_game                = true;
    game_settings.game_template[16] = 2;
    game_settings.game_template[13] = 1;
    for (int n = 0; n < 8; ++n) {
        setup_player_slots[n]         = {};
        setup_player_slots[n].slot_id = n;
        setup_player_slots[n].type    = 6;
        setup_player_slots[n].force   = static_cast<uint8_t>(n < 4 ? 1 : 2);
        player_slots[n]               = setup_player_slots[n];
    }
    // Each force has a single person, id 3 in force 1 and id 6 in force 2, so each one is its own
    // leader.
    player_slots[1].type       = 2;
    player_slots[1].network_id = 3;
    player_slots[5].type       = 2;
    player_slots[5].network_id = 6;
    local_network_id           = 3;
    place_teams();
    // The original listeners go back before any check, since the events are shared by the whole
    // process.
    team_seats_placed.listen(TeamSeatsPlacedPlace::network_seats, seats_next, seats_context);
    team_acting_slots_chosen.listen(TeamActingSlotsChosenPlace::command_slots, slots_next, slots_context);

    EXPECT_EQ(heard.seats, 1);
    EXPECT_EQ(heard.chosen, 1);
    EXPECT_EQ(heard.seats_before, 1) << "the seats are told before the acting slots are chosen";
    for (int id = 0; id < 8; ++id) {
        // The other six ids belong to nobody and get 8, one past the last slot, rather than 0,
        // which would be a real slot.
        const uint8_t want = id == 3 ? team_leader_of(1) : id == 6 ? team_leader_of(2) : 8;
        EXPECT_EQ(heard.slots[id], want) << "network id " << id;
        EXPECT_EQ(net_acting_slot[id], want) << "the network layer took network id " << id << "'s slot";
    }
    EXPECT_EQ(local_player_slot, team_leader_of(1)) << "the seat map made again gave the local seat";
    local_network_id  = 0xFFFFFFFF;
    local_player_slot = 0;
}

TEST_F(Teams, PlayersPastSlotThirtyOneSeeWithThemselves) {
    seat({{2, 1, 0}, {1, 1, 1}});
    extended_players_enabled = true;
    init_alliances();
    // The values lie on both sides of bit 32, and 64 lies beyond a 64-bit word, so a mask cut to
    // either width would fail.
    for (const int player : {12, 31, 32, 40, 64}) {
        EXPECT_TRUE((get_shared_vision_mask(player) & vision_bit(player)) == vision_bit(player)) << player;
    }
    // 40 modulo 32 is 8: a shift that wrapped at 32 bits would set bit 8 instead of bit 40, and
    // this catches it.
    EXPECT_TRUE((get_shared_vision_mask(40) & vision_bit(40 % 32)) == VisionMask128{}) << "no other player's";
    // The fixture does not reset the vision of players from 12 upwards, nor the flag below.
    for (int player = 12; player < kMaxPlayerSlots; ++player) {
        reset_shared_vision(player);
    }
    extended_players_enabled = false;
}

// The alliances come before the map: the map's load, which resets the extended fog, keeps every player's own
// sight, past slot 31 too (without it those players saw nothing, not even their own units, and their
// soldiers stood beside their enemies unable to fire); a new game's alliances drop a last game's sharing.
TEST_F(Teams, TheMapsLoadKeepsTheSightTheAlliancesGaveAndANewGameDropsALastGamesSharing) {
    seat({{2, 1, 0}, {1, 1, 1}});
    extended_players_enabled = true;
    // Plants a sharing as a previous game would leave it. It has to come before init_alliances,
    // whose task is to drop it.
    set_shared_vision(40, 50);
    init_alliances();
    EXPECT_TRUE((get_shared_vision_mask(40) & vision_bit(50)) == VisionMask128{}) << "a last game's sharing";
    // Stands for the reset done by the map's load. It runs after the alliances, so each player's
    // own bit must survive it.
    reset_extended_vision();
    for (const int player : {12, 31, 32, 40, 64}) {
        EXPECT_TRUE((get_shared_vision_mask(player) & vision_bit(player)) == vision_bit(player)) << player;
    }
    for (int player = 12; player < kMaxPlayerSlots; ++player) {
        reset_shared_vision(player);
    }
    extended_players_enabled = false;
    reset_extended_vision();
}

}  // namespace
