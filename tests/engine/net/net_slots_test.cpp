/*
 * Exercises the lobby's player slot table: type predicates, counts, the map from network ids to
 * seats, and the operations that open, close, fill or move a seat. Tests start from zeroed tables,
 * and those that need seats call open_map, which fills setup_player_slots and resets player_slots
 * from it. Occupants are then written straight into player_slots, so the setup table still holds
 * the map's values to compare with. The tables are globals, so the fixture clears them before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ai/Teams.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/net/net_slots.h"

namespace {

class PlayerSlotTable : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    // The local slot and id lie outside clear(), yet tests change them through
    // map_network_players, a move or a direct write, so they are put back here.
    void TearDown() override {
        clear();
        local_player_slot = 0;
        local_network_id  = 0xFFFFFFFF;
    }
    static void clear() {
        std::memset(player_slots, 0, sizeof player_slots);
        std::memset(setup_player_slots, 0, sizeof setup_player_slots);
        game_settings    = {};
        multiplayer_game = false;
        clear_slot_units_removed();
    }
    // A map of eight open seats in two forces, each with its own race; the slots start as the map's.
    static void open_map() {
        for (int n = 0; n < 8; ++n) {
            PlayerSlot& m = setup_player_slots[n];
            m.slot_id     = n;
            m.network_id  = -1;
            m.type        = 6;
            m.race        = static_cast<uint8_t>(n % 3);
            m.force       = static_cast<uint8_t>(n < 4 ? 1 : 2);
        }
        reset_slots_from_map();
    }
    // Writes only the type and id; slot number, race and force stay as open_map left them, so call
    // it after open_map, whose reset would undo it.
    static void human(int n, int32_t id) {
        player_slots[n].type       = 2;
        player_slots[n].network_id = id;
    }
};

TEST_F(PlayerSlotTable, TypeGroups) {
    // Types 0..11 against: human, computer, owner 3..7, occupied, out of the game.
    const char* expected[12] = {"-----", "-c-o-", "h--o-", "-cOo-", "-cOo-", "--O--",
                                "--O--", "-cOo-", "-----", "-----", "----x", "----x"};
    // Each string holds one flag per predicate, in the order of the checks below: type 3, "-cOo-",
    // is a computer, in the owner group and occupied, but neither human nor out.
    for (uint8_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(is_human_type(t), expected[t][0] == 'h');
        EXPECT_EQ(is_computer_type(t), expected[t][1] == 'c');
        EXPECT_EQ(owner_type_3_to_7(t), expected[t][2] == 'O');
        EXPECT_EQ(is_occupied_type(t), expected[t][3] == 'o');
        EXPECT_EQ(is_out_type(t), expected[t][4] == 'x');
    }
}

TEST_F(PlayerSlotTable, CountsAndTheFirstOpenSlot) {
    open_map();
    player_slots[0].type = 8;
    player_slots[1].type = 5;
    player_slots[2].type = 1;
    player_slots[9].type = 6;  // beyond the seats: never counted
    EXPECT_EQ(count_open_slots(), 5);
    // Slots 1 and 2, of types 5 and 1, make the two: type 5 counts here although
    // is_computer_type(5) is false.
    EXPECT_EQ(count_computer_slots(), 2);
    EXPECT_EQ(count_map_start_records(), 8);
    EXPECT_EQ(count_map_computer_records(), 0);
    EXPECT_EQ(first_open_slot(), 3);
    mark_slot_units_removed(3);
    mark_slot_units_removed(9);
    EXPECT_TRUE(first_open_slot_units_removed());
    EXPECT_FALSE(slot_units_removed(9)) << "only the eight seats carry the race choice";
    uint8_t copy[8] = {};
    copy_slot_units_removed(copy, 8);
    EXPECT_EQ(copy[3], 1);
}

TEST_F(PlayerSlotTable, TheSeatMapFollowsTheHumans) {
    open_map();
    human(2, 5);
    human(6, 0);
    player_slots[7].type       = 1;
    player_slots[7].network_id = 3;  // a computer's id names no seat
    map_network_players(5);
    EXPECT_EQ(net_acting_slot[5], 2);
    EXPECT_EQ(net_own_seat[0], 6);
    // 8, one past the last seat, stands for an id without a human seat.
    EXPECT_EQ(net_own_seat[3], 8);
    EXPECT_EQ(local_player_slot, 2);
    EXPECT_EQ(local_seat, 2);
    // No human holds id 7, so the local slot becomes -1 instead of keeping the earlier 2.
    map_network_players(7);
    EXPECT_EQ(local_player_slot, -1);
}

TEST_F(PlayerSlotTable, LobbyOperationsOutsideTeamGames) {
    open_map();
    human(0, 0);
    human(3, 1);
    struct Case {
        const char* what;
        void (*op)(int, int);
        int     slot, requester;
        uint8_t type_after;
    };
    // The cases run in order on one table: seat 4 is closed and then reopened, seat 5 gets the
    // computer that the last case removes.
    for (const Case& c :
         {Case{"closing one's own slot", close_slot, 0, 0, 2},
          Case{"closing a human's slot", close_slot, 3, 0, 2},
          Case{"closing an open seat", close_slot, 4, 0, 8}, Case{"opening it again", open_slot, 4, 0, 6},
          Case{"a computer on an open seat", make_computer_slot, 5, 0, 5},
          Case{"a computer on a human", make_computer_slot, 3, 0, 2},
          Case{"a computer on one's own seat", make_computer_slot, 0, 0, 2},
          Case{"opening a computer's seat", open_slot, 5, 0, 6}}) {
        SCOPED_TRACE(c.what);
        c.op(c.slot, c.requester);
        EXPECT_EQ(player_slots[c.slot].type, c.type_after);
    }
    // The map gives seat 4 race 1 (4 % 3), so 2 tells a kept race from a reloaded one.
    player_slots[4].race = 2;
    close_slot(4, 0);
    EXPECT_EQ(player_slots[4].race, 2) << "a closed seat keeps its race";
    player_slots[4].type = 6;
    make_computer_slot(4, 0);
    EXPECT_EQ(player_slots[4].race, setup_player_slots[4].race) << "a new computer takes the map's race";
}

TEST_F(PlayerSlotTable, TeamGamesCloseAndFillWholeForces) {
    multiplayer_game                = true;
    game_settings.game_template[16] = 2;
    open_map();
    human(0, 0);
    make_computer_slot(5, 0);
    for (int n = 4; n < 8; ++n) {
        EXPECT_EQ(player_slots[n].type, 5) << "the whole force becomes computers";
    }
    // Seat 1 shares force 1 with the requester in seat 0, so it stays open.
    make_computer_slot(1, 0);
    EXPECT_EQ(player_slots[1].type, 6) << "not in the requester's own force";
    close_slot(4, 0);
    for (int n = 4; n < 8; ++n) {
        EXPECT_EQ(player_slots[n].type, 8);
    }
}

TEST_F(PlayerSlotTable, AMovedPlayerTakesTheSeatsRaceAndForce) {
    open_map();
    human(1, 0);
    std::snprintf(player_slots[1].name, sizeof player_slots[1].name, "Brannoc");
    // Differs from seat 1's map race, 1, so the last race check can tell that the vacated seat
    // kept it.
    player_slots[1].race = 2;
    // Must match the moved human's id, 0, for the local slot to follow the move to 5.
    local_network_id     = 0;
    move_player_to_slot(1, 5);
    EXPECT_STREQ(player_slots[5].name, "Brannoc");
    EXPECT_EQ(player_slots[5].slot_id, 5);
    EXPECT_EQ(player_slots[5].race, setup_player_slots[5].race);
    EXPECT_EQ(player_slots[5].force, 2);
    EXPECT_EQ(player_slots[1].type, 6) << "the old seat is the map's again";
    EXPECT_EQ(player_slots[1].race, 2) << "and keeps the race it had";
    EXPECT_EQ(local_player_slot, 5);
}

}  // namespace
