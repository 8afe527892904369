// The network game's set-up over the single-machine provider: starting it, creating the game of one copy,
// listing and joining advertised games, the errors and leaving.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/cheats.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/mapload.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "port/base/port_error.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

class NetworkSetup : public ::testing::Test {
protected:
    void SetUp() override {
        // These tests choose and count providers themselves: none may be running when they start.
        shutdown_network(0);
        clear();
        std::string       error;
        const std::string path = tmp_ / "Templates.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, fixture::game_type_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(load_game_templates());
    }
    void TearDown() override {
        kovel_set_last_error(0);  // some tests leave an error the network layer passes over
        shutdown_network(0);
        free_game_templates(0);
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        clear();
    }
    static void clear() {
        std::memset(player_slots, 0, sizeof player_slots);
        game_settings     = {};
        multiplayer_game  = false;
        replay_playing    = false;
        local_player_slot = 0;
        local_seat        = 0;
        local_network_id  = 0xFFFFFFFF;
        set_local_player_name("");
        forget_listed_games();
        clear_network_error_shown();
        set_cheat_flags(0);
    }
    // A listed melee game (the fixture's "Melee" template is type 2, sub-type 0, sub-value 1).
    static ListedGame melee_listing(uint8_t players, uint8_t places) {
        ListedGame g{};
        g.record.cleared_when_saved = 7;
        std::snprintf(g.record.game_name, sizeof g.record.game_name, "Kestrel's Game");
        std::snprintf(g.record.map_title, sizeof g.record.map_title, "Ridge of Ninefold");
        g.record.players   = players;
        g.record.places    = places;
        g.record.game_type = 2;
        g.record.sub_value = 1;
        g.record.unused_50 = 1;  // the listing's replay flag
        return g;
    }
    test_support::TestDataFolder data_folder_;
    test_support::TempFolder     tmp_;
    KovelArchive*                archive_ = nullptr;
};

TEST_F(NetworkSetup, TheSingleMachineProviderStartsWithOneTurnInFlight) {
    ASSERT_EQ(start_network_provider(kProviderSingleMachine), 1);
    EXPECT_EQ(get_network_provider(), kProviderSingleMachine);
    EXPECT_EQ(provider_turn_count, 1);
    EXPECT_GE(max_message_size, 128);
    EXPECT_LE(max_message_size, 512);
    stop_network_provider();
    EXPECT_EQ(get_network_provider(), kNoNetworkProvider);

    // A provider that is not there is refused, not fatally, and leaves no provider selected.
    for (uint32_t code : {kProviderOnline, 0x58585858u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(start_network_provider(code), 0);
        EXPECT_EQ(get_network_provider(), kNoNetworkProvider);
        EXPECT_FALSE(network_error_shown);
    }

    // The local-network provider keeps its two turns in flight.
    ASSERT_EQ(start_network_provider(kProviderLocalNetwork), 1);
    EXPECT_EQ(get_network_provider(), kProviderLocalNetwork);
    EXPECT_EQ(provider_turn_count, 2);
    EXPECT_EQ(max_message_size, 496);
    stop_network_provider();
    EXPECT_EQ(netapi_provider_code(), kProviderSingleMachine);
}

TEST_F(NetworkSetup, TheProgramInformationRecord) {
    ProgramInfo info;
    fill_program_info(&info);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    uint32_t    word  = 0;
    std::memcpy(&word, bytes + 24, 4);
    EXPECT_EQ(word, 0x4D415252u) << "MARR, its first character in the high byte";
    std::memcpy(&word, bytes + 28, 4);
    EXPECT_EQ(word, 213u);
    std::memcpy(&word, bytes + 36, 4);
    EXPECT_EQ(word, 8u);
    std::memcpy(&word, bytes + 52, 4);
    EXPECT_EQ(word, 255u);
    EXPECT_EQ(info.size, 80u);
    EXPECT_STREQ(info.program_name, "Dunmarrow");
    EXPECT_STREQ(info.version_text, "internal version unknown");
    EXPECT_EQ(offsetof(ProgramInfo, language), 76u);
}

TEST_F(NetworkSetup, CreatingTheGameOfOneCopy) {
    player_slots[3].type = kSlotHumanOccupied;
    std::snprintf(player_slots[3].name, sizeof player_slots[3].name, "Orsolya");
    local_player_slot = 3;
    local_seat        = 3;
    GameSettings settings{};
    std::snprintf(settings.game_name, sizeof settings.game_name, "Orsolya");
    settings.places = 1;
    settings.speed  = 4;
    ASSERT_EQ(create_network_game(&settings), 1);
    EXPECT_TRUE(is_game_creator());
    EXPECT_EQ(get_network_provider(), kProviderSingleMachine);
    ASSERT_LT(local_network_id, 8u);
    EXPECT_EQ(player_slots[3].network_id, static_cast<int32_t>(local_network_id));
    EXPECT_EQ(net_acting_slot[local_network_id], 3);
    EXPECT_EQ(game_settings.speed, 4);
    EXPECT_EQ(get_network_player_count(), 1);
    EXPECT_FALSE(network_game_in_progress());
    EXPECT_EQ(start_conditions_met(), 1);

    // Leaving at the end: the exit callback lets the provider go.
    shutdown_network(0);
    EXPECT_EQ(get_network_provider(), kNoNetworkProvider);

    // A game among several copies is not created here.
    multiplayer_game = true;
    EXPECT_EQ(create_network_game(&settings), 0);
    EXPECT_TRUE(network_game_in_progress());
}

TEST_F(NetworkSetup, ListingOverTheSingleMachineProvider) {
    ASSERT_EQ(start_network_provider(kProviderSingleMachine), 1);
    int  calls    = 0;
    auto callback = [](const ListedGame&, void* user) { ++*static_cast<int*>(user); };
    EXPECT_TRUE(list_network_games(callback, &calls));
    EXPECT_EQ(calls, 0) << "one machine advertises no games";
    EXPECT_EQ(listed_game_count(), 0);
    EXPECT_EQ(find_listed_game(7), nullptr);
    // A listing whose statistics text is not understood is dropped; the enumeration still goes on.
    NetGameListing listing{0, 7, "Kestrel's Game", "", 0, 1, 8};
    EXPECT_TRUE(add_listed_game(&listing));
    EXPECT_TRUE(add_listed_game(nullptr));
    EXPECT_EQ(listed_game_count(), 0);
    // Without a provider the listing fails.
    stop_network_provider();
    EXPECT_FALSE(list_network_games(callback, &calls));
}

TEST_F(NetworkSetup, JoiningIsRefusedForFullMismatchedAndUnreachableGames) {
    ASSERT_EQ(start_network_provider(kProviderSingleMachine), 1);
    set_local_player_name("Vask");
    struct Case {
        const char* what;
        ListedGame  game;
        int         kept;
    };
    ListedGame unknown_kind       = melee_listing(1, 8);
    unknown_kind.record.sub_value = 5;
    // No dialog is open: each refusal's error waits for one.
    const Case cases[] = {
        {"a full game", melee_listing(8, 8), 90},
        {"a game of a kind this copy does not have", unknown_kind, 90},
        {"a game the single-machine provider cannot reach", melee_listing(1, 8), 89},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t id_before = local_network_id;
        forget_kept_network_error();
        EXPECT_EQ(join_network_game(c.game), 0);
        EXPECT_EQ(kept_network_error(), c.kept);
        EXPECT_EQ(local_network_id, id_before);
        EXPECT_FALSE(network_error_shown) << "a refused join is no fatal error";
        EXPECT_FALSE(replay_playing) << "the listing's replay flag is never taken";
        EXPECT_EQ(game_settings.unused_50, 0);
        EXPECT_FALSE(is_game_creator());
    }
}

TEST_F(NetworkSetup, AGameDescriptionTakesItsTemplate) {
    uint8_t description[141] = {};
    description[40]          = 2;  // melee
    description[42]          = 1;
    std::memcpy(description + 77, "Ridge of Ninefold", 17);
    ASSERT_EQ(take_game_description(description), 1);
    EXPECT_EQ(game_settings.game_template[8], 1) << "the melee template's victory condition";
    EXPECT_STREQ(game_map_name, "Ridge of Ninefold");
    description[42] = 6;
    EXPECT_EQ(take_game_description(description), 0) << "no template of that kind";
}

TEST_F(NetworkSetup, AFatalErrorIsShownOnceUntilTheMenusClearIt) {
    kovel_set_last_error(0);
    report_network_error(kNetErrorCreate, "net_glue", 577, true);
    EXPECT_TRUE(network_error_shown);
    testing::internal::CaptureStderr();
    report_network_error(kNetErrorEvents, "net_glue", 254, true);
    report_network_error(kNetErrorJoin, "net_glue", 445, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("network error 8"), std::string::npos)
        << "dropped silently";
    clear_network_error_shown();
    // The errors the classic set-up ignores stay ignored.
    for (uint32_t ignored : {ERROR_NOT_OWNER, ERROR_CANCELLED, KOVEL_ERROR_INVALID_PLAYER}) {
        kovel_set_last_error(ignored);
        report_network_error(kNetErrorCreate, "net_glue", 577, true);
        EXPECT_FALSE(network_error_shown) << ignored;
    }
}

// The statuses the set-up screens learn from the network game's set-up.
std::vector<int> screen_statuses;
void             note_status(const LobbyStatusReported& status, void*) {
                screen_statuses.push_back(status.code);
}

// A joiner that has no network id of its own yet is told status 4 and gets no lobby; a game of several
// copies is never made as a game of this copy alone.
TEST_F(NetworkSetup, AJoinerWithoutItsOwnIdGetsStatusFourAndSeveralCopiesAreNotMadeAlone) {
    lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, note_status);
    screen_statuses.clear();
    clear_game_creator();
    local_network_id = 0;
    EXPECT_EQ(begin_network_game(), 0);
    EXPECT_EQ(screen_statuses, std::vector<int>{4});
    lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, nullptr);

    multiplayer_game = true;
    EXPECT_EQ(create_network_game(&game_settings), 0);
    EXPECT_EQ(get_network_provider(), kNoNetworkProvider) << "no provider was started for it";
}

}  // namespace
