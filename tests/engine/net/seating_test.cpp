#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/map/mapstr.h"
#include "engine/net/net_slots.h"
#include "engine/net/seating.h"
#include "engine/world/map_state.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

inline constexpr int kVictoryByte    = 8;   // the template's victory condition
inline constexpr int kFixedStartByte = 13;  // the template's fixed starts
inline constexpr int kTeamCountByte  = 16;

const uint32_t kSeeds[] = {1, 2, 3, 7, 42, 99, 1234, 5150, 65535, 0x7FFFFFFF, 0xDEADBEEF, 0xFFFFFFFF};

class Seating : public ::testing::Test {
protected:
    void SetUp() override {
        clear();
        was_on = enable_game_random(true);
    }
    void TearDown() override {
        enable_game_random(was_on);
        clear();
        local_player_slot = 0;
        local_network_id  = 0xFFFFFFFF;
    }
    static void clear() {
        std::memset(player_slots, 0, sizeof player_slots);
        std::memset(setup_player_slots, 0, sizeof setup_player_slots);
        game_settings        = {};
        multiplayer_game     = false;
        replay_playing       = false;
        saved_game_restoring = false;
        clear_slot_units_removed();
        clear_lobby_slot_map();
        for (uint32_t i = 0; i < 8; ++i) {
            slot_colour_order[i] = i;
        }
    }
    // A melee template: its rules are its own, not the map's.
    static void melee(bool fixed = false) {
        game_settings.game_template[kVictoryByte]    = 1;
        game_settings.game_template[kFixedStartByte] = fixed ? 1 : 0;
    }
    // The map's start seats 0..starts-1 (open seats), every later record empty; the slots as the map's.
    static void map_with_starts(int starts) {
        for (int n = 0; n < 8; ++n) {
            PlayerSlot& m = setup_player_slots[n];
            m.slot_id     = n;
            m.network_id  = -1;
            m.type        = n < starts ? kSlotHuman : kSlotInactive;
        }
        reset_slots_from_map();
    }
    static void seat(int n, uint8_t type, uint8_t race, const char* name = "") {
        player_slots[n].type = type;
        player_slots[n].race = race;
        std::snprintf(player_slots[n].name, sizeof player_slots[n].name, "%s", name);
    }
    bool was_on = false;
};

std::vector<uint8_t> races_of(std::initializer_list<int> slots) {
    std::vector<uint8_t> out;
    for (int n : slots) {
        out.push_back(player_slots[n].race);
    }
    return out;
}

TEST_F(Seating, RandomRacesOverSeeds) {
    // Three random humans and set-up computers share a bag; a random computer set by a tool (type 1) is no
    // bag seat and draws directly. Per seed: the draws are counted under the race id only, the races are
    // valid, the first two bag picks differ (the third is a fresh draw), and the same seed repeats them.
    struct Case {
        int bag_seats;
        int draws_without_extra;  // the bag's draws, the direct draw and the 32 of the shuffle
    };
    // Three: two picks and the fresh third. Two: two picks and the 1-in-8 test (one more when it hits).
    // Six: the last pick of each bag takes no draw but the sixth is fresh.
    const Case cases[] = {{3, 3 + 1 + 32}, {2, 3 + 1 + 32}, {6, 5 + 1 + 32}};
    for (const Case& c : cases) {
        int repeats = 0, permutations = 0, extra_draws = 0;
        for (uint32_t seed : kSeeds) {
            SCOPED_TRACE(testing::Message() << c.bag_seats << " bag seats, seed " << seed);
            std::vector<uint8_t> first;
            for (int run = 0; run < 2; ++run) {
                clear();
                for (int n = 0; n < c.bag_seats; ++n) {
                    seat(n, n % 2 == 0 ? kSlotHumanOccupied : kSlotComputer, kRaceRandom);
                }
                seat(7, kSlotComputerGame, kRaceRandom);
                seat(11, kSlotNeutral, kRaceRandom);
                seed_game_random(seed);
                resolve_random_races();
                EXPECT_EQ(player_slots[11].race, kRaceRandom) << "the neutral slot is never resolved";
                std::vector<uint8_t> got;
                for (int n = 0; n < c.bag_seats; ++n) {
                    got.push_back(player_slots[n].race);
                }
                got.push_back(player_slots[7].race);
                for (uint8_t r : got) {
                    EXPECT_LE(r, 2);
                }
                EXPECT_EQ(get_random_call_count(kRandomUseStart), 0);
                const int draws = get_random_call_count(kRandomUseRace);
                EXPECT_TRUE(draws == c.draws_without_extra ||
                            (c.bag_seats == 2 && draws >= c.draws_without_extra + 1))
                    << draws;
                if (run == 0) {
                    first = got;
                    extra_draws += draws != c.draws_without_extra;
                    std::set<uint8_t> distinct(got.begin(), got.begin() + c.bag_seats);
                    if (c.bag_seats == 3) {
                        EXPECT_GE(distinct.size(), 2u);
                        (distinct.size() == 3 ? permutations : repeats) += 1;
                    }
                    if (c.bag_seats == 6) {
                        // Two bags of three: each race at least once among the first five picks.
                        EXPECT_EQ(distinct.size(), 3u);
                    }
                    if (c.bag_seats == 2 && draws == c.draws_without_extra) {
                        EXPECT_EQ(distinct.size(), 2u) << "without the 1-in-8 fresh draw two picks differ";
                    }
                } else {
                    EXPECT_EQ(got, first);
                }
            }
        }
        if (c.bag_seats == 3) {
            EXPECT_GT(permutations, 0);
            EXPECT_GT(repeats, 0) << "the third pick is a fresh draw, so a repeat occurs over the seeds";
        }
        if (c.bag_seats == 2) {
            EXPECT_LT(extra_draws, static_cast<int>(std::size(kSeeds)));
        }
    }
}

TEST_F(Seating, ARaceAlreadyChosenIsKept) {
    seat(0, kSlotHumanOccupied, 2);
    seat(1, kSlotComputer, 0);
    seed_game_random(5);
    resolve_random_races();
    EXPECT_EQ(races_of({0, 1}), (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(get_random_call_count(kRandomUseRace), 0) << "no bag seat, no shuffle";
}

TEST_F(Seating, StartPositionsOverSeeds) {
    // Four start seats; a human and two computers. Every seed puts each player, whole, on its own start
    // seat with one draw under the start id each; the seat left over and the empty ones are type 0.
    std::set<std::vector<int>> layouts;
    for (uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        std::vector<int> first;
        for (int run = 0; run < 2; ++run) {
            clear();
            melee();
            map_with_starts(4);
            seat(0, kSlotHumanOccupied, 1, "Orsolya");
            player_slots[0].network_id = 0;
            seat(1, kSlotComputerGame, 0, "Vask");
            seat(2, kSlotComputerGame, 2, "Tumbrel");
            local_network_id = 0;
            seed_game_random(seed);
            ASSERT_TRUE(place_players_at_starts(nullptr));
            EXPECT_EQ(get_random_call_count(kRandomUseStart), 3);
            std::vector<int> where(3, -1);
            for (int n = 0; n < 8; ++n) {
                const PlayerSlot& s = player_slots[n];
                EXPECT_EQ(s.slot_id, n);
                if (s.type == kSlotInactive) {
                    continue;
                }
                const std::string name = s.name;
                const int who = name == "Orsolya" ? 0 : name == "Vask" ? 1 : name == "Tumbrel" ? 2 : -1;
                ASSERT_GE(who, 0) << name;
                EXPECT_LT(n, 4);
                where[who] = n;
                EXPECT_EQ(s.type, who == 0 ? kSlotHumanOccupied : kSlotComputerGame);
                EXPECT_EQ(s.race, who == 0 ? 1 : who == 1 ? 0 : 2);
            }
            EXPECT_EQ(std::count(where.begin(), where.end(), -1), 0) << "nobody is lost";
            EXPECT_EQ(net_own_seat[0], where[0]) << "the network seat map follows the human";
            if (run == 0) {
                first = where;
                layouts.insert(where);
            } else {
                EXPECT_EQ(where, first);
            }
        }
    }
    EXPECT_GT(layouts.size(), 3u) << "the seeds give different layouts";
}

TEST_F(Seating, FixedStartsMoveNobodyAndKeepTheColours) {
    melee(true);
    map_with_starts(4);
    seat(0, kSlotHumanOccupied, 1, "Orsolya");
    seat(2, kSlotComputer, 0, "Vask");
    seat(3, kSlotHuman, 0);
    seed_game_random(77);
    ASSERT_TRUE(finalize_slot_types());
    EXPECT_EQ(std::string(player_slots[0].name), "Orsolya");
    EXPECT_EQ(player_slots[2].type, kSlotComputerGame) << "a set-up computer plays";
    EXPECT_EQ(player_slots[3].type, kSlotInactive) << "an open seat is empty";
    EXPECT_EQ(get_random_call_count(kRandomUseStart) + get_random_call_count(kRandomUseColour), 0);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(slot_colour_order[i], i);
    }
}

TEST_F(Seating, MorePlayersThanStartsIsRefusedWithoutAnEmptyDraw) {
    melee();
    map_with_starts(2);
    seat(0, kSlotHumanOccupied, 0, "a");
    seat(1, kSlotComputerGame, 0, "b");
    seat(2, kSlotComputerGame, 0, "c");
    // Slot 2 is no start seat: after the reset from the map it holds nothing, but its player was collected.
    seed_game_random(3);
    EXPECT_FALSE(place_players_at_starts(nullptr));
    EXPECT_EQ(get_random_call_count(kRandomUseStart), 2) << "only the players with candidates drew";
    int seated = 0;
    for (int n = 0; n < 8; ++n) {
        seated += player_slots[n].type != kSlotInactive;
    }
    EXPECT_EQ(seated, 2);
}

TEST_F(Seating, AFilterPlacesOnlyItsSlots) {
    melee();
    map_with_starts(6);
    seat(0, kSlotHumanOccupied, 0, "in");
    seat(4, kSlotComputerGame, 1, "out");
    const bool filter[8] = {true, true, true, false, false, false, false, false};
    seed_game_random(11);
    ASSERT_TRUE(place_players_at_starts(filter));
    EXPECT_EQ(std::string(player_slots[4].name), "out") << "a slot outside the filter stays";
    int in_seat = -1;
    for (int n = 0; n < 3; ++n) {
        if (std::string(player_slots[n].name) == "in") {
            in_seat = n;
        }
    }
    EXPECT_GE(in_seat, 0);
}

TEST_F(Seating, ColourOrderIsAPermutationPerSeed) {
    std::set<std::vector<uint32_t>> orders;
    for (uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        clear();
        seed_game_random(seed);
        shuffle_colour_order(false);
        std::vector<uint32_t> order(slot_colour_order, slot_colour_order + 8);
        std::vector<uint32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(get_random_call_count(kRandomUseColour), 8);
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 6u);
    // Fixed starts keep the order unless the map placed players.
    clear();
    game_settings.game_template[kFixedStartByte] = 1;
    seed_game_random(9);
    shuffle_colour_order(false);
    EXPECT_EQ(get_random_call_count(kRandomUseColour), 0);
    shuffle_colour_order(true);
    EXPECT_EQ(get_random_call_count(kRandomUseColour), 8);
}

TEST_F(Seating, LobbyPreparationsOfTheMapRecords) {
    // A melee game opens the map's computer, rescuable and neutral records and drops their forces.
    const uint8_t types[8] = {kSlotHuman,  kSlotComputer, kSlotRescuable,    kSlotNeutral,
                              kSlotUnused, kSlotInactive, kSlotComputerGame, kSlotHuman};
    for (int n = 0; n < 8; ++n) {
        setup_player_slots[n].type  = types[n];
        setup_player_slots[n].force = 3;
        setup_player_slots[n].race  = static_cast<uint8_t>(n % 3);
    }
    open_melee_map_records();
    const uint8_t opened[8] = {6, 6, 6, 6, 6, 0, 1, 6};
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(setup_player_slots[n].type, opened[n]) << n;
        EXPECT_EQ(setup_player_slots[n].force, 0) << n;
    }

    // The two-team split game: the first k records of types 3..7 go to side 1, the rest to side 2; every
    // record that is not empty becomes an open seat of record 0's race.
    struct Case {
        int     k;
        uint8_t sides[8];
    };
    const Case cases[] = {
        {2, {1, 1, 0, 2, 2, 0, 0, 2}}, {0, {2, 2, 0, 2, 2, 0, 0, 2}}, {9, {1, 1, 0, 1, 1, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const uint8_t before[8] = {kSlotHuman,   kSlotComputer, kSlotInactive,     kSlotRescuable,
                                   kSlotNeutral, kSlotInactive, kSlotComputerGame, kSlotHuman};
        for (int n = 0; n < 8; ++n) {
            setup_player_slots[n]      = {};
            setup_player_slots[n].type = before[n];
            setup_player_slots[n].race = n == 0 ? 2 : 0;
        }
        game_settings                  = {};
        game_settings.game_template[0] = 15;
        game_settings.game_template[2] = static_cast<uint8_t>(c.k);
        prepare_team_map_records();
        for (int n = 0; n < 8; ++n) {
            EXPECT_EQ(setup_player_slots[n].force, c.sides[n]) << n;
            EXPECT_EQ(setup_player_slots[n].type, before[n] == kSlotInactive ? kSlotInactive : kSlotHuman)
                << n;
            if (before[n] != kSlotInactive) {
                EXPECT_EQ(setup_player_slots[n].race, 2) << n;
            }
        }
    }

    // A team game of two teams: eight open seats, four per force, all of record 0's race.
    clear();
    multiplayer_game                            = true;
    game_settings.game_template[kVictoryByte]   = 1;
    game_settings.game_template[kTeamCountByte] = 2;
    setup_player_slots[0].race                  = 1;
    prepare_team_map_records();
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(setup_player_slots[n].type, kSlotHuman);
        EXPECT_EQ(setup_player_slots[n].force, n < 4 ? 1 : 2);
        EXPECT_EQ(setup_player_slots[n].race, 1);
    }
    // Nothing is prepared while a replay plays.
    setup_player_slots[0].type = kSlotComputer;
    replay_playing             = true;
    prepare_team_map_records();
    EXPECT_EQ(setup_player_slots[0].type, kSlotComputer);
}

TEST_F(Seating, ARestoredNetworkGameReturnsEveryPlayerToItsSavedSlot) {
    multiplayer_game = true;
    melee();
    seat(0, kSlotComputerGame, 0, "Vask");
    seat(1, kSlotHumanOccupied, 1, "Orsolya");
    seat(2, kSlotComputerGame, 2, "Tumbrel");
    seat(3, kSlotHumanOccupied, 0, "Idris");
    restore_network_slots();
    // The lobby: the saved humans first as open seats, then the computers, each remembered by the slot map.
    EXPECT_EQ(std::string(player_slots[0].name), "Orsolya");
    EXPECT_EQ(player_slots[0].type, kSlotHuman);
    EXPECT_EQ(std::string(player_slots[1].name), "Idris");
    EXPECT_EQ(std::string(player_slots[2].name), "Vask");
    EXPECT_EQ(player_slots[2].type, kSlotComputer);
    EXPECT_EQ(std::string(player_slots[3].name), "Tumbrel");
    EXPECT_EQ(lobby_slot_map[2], 0);
    EXPECT_EQ(lobby_slot_map[3], 2);
    EXPECT_EQ(lobby_slot_map[0], kNoLobbySlot);
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(player_slots[n].slot_id, n);
        EXPECT_EQ(player_slots[n].network_id, -1);
        EXPECT_EQ(setup_player_slots[n].type, player_slots[n].type) << "map records rebuilt from the slots";
    }
    // Two humans join the lobby seats and are mapped to their saved slots (as the lobby does).
    player_slots[0].type       = kSlotHumanOccupied;
    player_slots[0].network_id = 0;
    player_slots[1].type       = kSlotHumanOccupied;
    player_slots[1].network_id = 1;
    lobby_slot_map[0]          = 1;
    lobby_slot_map[1]          = 3;
    local_network_id           = 1;
    finalize_network_slots();
    const char* expected[4] = {"Vask", "Orsolya", "Tumbrel", "Idris"};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(std::string(player_slots[n].name), expected[n]) << n;
        EXPECT_EQ(player_slots[n].slot_id, n);
    }
    EXPECT_EQ(player_slots[0].type, kSlotComputerGame);
    EXPECT_EQ(player_slots[0].network_id, -1);
    EXPECT_EQ(player_slots[3].network_id, 1);
    EXPECT_EQ(net_own_seat[1], 3);
}

}  // namespace

TEST_F(Seating, AJoinerPlacesTheLobbysPlayersOnTheStartsTheCreatorPlacesThemOn) {
    // The fight map owns starts for slots 1 and 2 only (slot 0 is its watcher): a melee game's lobby seats
    // its two humans there. The creating copy read the map and prepared its records as it opened the lobby;
    // the joining copy's lobby brought only the file.
    test_support::TempFolder tmp;
    const std::string        map = tmp / "fen.kxm";
    std::string              error;
    ASSERT_TRUE(fixture::write_map_archive(map, fixture::demo_fight_scenario(), {}, &error)) << error;
    const auto seat_lobby = [] {
        seat(1, kSlotHumanOccupied, 0, "Ann");
        player_slots[1].network_id = 0;
        seat(2, kSlotHumanOccupied, 1, "Bo");
        player_slots[2].network_id = 1;
    };
    const auto placed = [] {
        std::vector<std::string> who;
        for (int n = 0; n < 8; ++n) {
            who.push_back(player_slots[n].type == kSlotHumanOccupied ? player_slots[n].name : "");
        }
        return who;
    };
    for (uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        clear();
        melee();
        multiplayer_game = true;
        ASSERT_EQ(load_map_for_game(map.c_str(), nullptr, false), 1);
        seat_melee_map_records();
        open_melee_map_records();
        prepare_team_map_records();
        reset_slots_from_map();
        seat_lobby();
        local_network_id = 0;
        seed_game_random(seed);
        ASSERT_TRUE(finalize_slot_types());
        const std::vector<std::string> creator = placed();
        EXPECT_EQ(std::count(creator.begin(), creator.end(), ""), 6) << "both humans play";

        clear();
        melee();
        multiplayer_game = true;
        map_start_owners = 0;
        set_map_path(map.c_str(), false);
        seat_lobby();
        PlayerSlot lobby[kClassicPlayerSlots];
        std::memcpy(lobby, player_slots, sizeof lobby);
        ASSERT_TRUE(read_joined_map_records());
        EXPECT_EQ(std::memcmp(lobby, player_slots, sizeof lobby), 0) << "the lobby's slots are kept";
        local_network_id = 1;
        seed_game_random(seed);
        ASSERT_TRUE(finalize_slot_types()) << "the joiner found a start for each player";
        EXPECT_EQ(placed(), creator);
    }
    free_map_strings();
    current_map_path[0] = '\0';

    // No map brought, or one that cannot be read: the lobby's slots are kept and the caller hears it.
    for (const std::string& path : {std::string(), tmp / "missing.kxm"}) {
        clear();
        set_map_path(path.c_str(), false);
        seat_lobby();
        EXPECT_FALSE(read_joined_map_records()) << path;
        EXPECT_EQ(std::string(player_slots[2].name), "Bo");
    }
    current_map_path[0] = '\0';
    map_start_owners    = 0;
}
