// The start of a skirmish in the test's process: the set-up's checks, the game created from the chosen map,
// and what reaches the coming game's set-up record, the engine's chosen races and the profile.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "engine/net/game_settings.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modraces.h"
#include "port/data/port_players.h"
#include "port/replay/port_observe_mode.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"
#include "tests/support/mods_folder.h"
#include "tools/fixture/fixture_mods.h"

namespace {

using skirmish_stage::SkirmishStage;

// Each test starts with the set-up page already open. SetUp and TearDown form a balanced pair that
// can run more than once within a test, which the table test below depends on to give each of its
// cases a fresh stage.
class SkirmishLaunch : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        skirmish_open(6, nullptr);
    }
    void TearDown() override {
        // The mods folder goes before the stage is taken down. Resetting an empty optional does
        // nothing, so cases that made no folder pass through here unharmed.
        mods_.reset();
        SkirmishStage::TearDown();
    }
    // The map chosen as the browser's choice does it, and the game type by its template type.
    void choose(const char* map) {
        // Choosing by name has to bring up page 1, the set-up page. A failed ASSERT here returns
        // from this helper only, so the calling test still runs on.
        map_browser_choose_named(map);
        ASSERT_EQ(skirmish_state().page, 1) << map;
    }
    // A reference into the live state, so writing through it edits the set-up itself. An index
    // past the map's seats throws instead of growing the list.
    PortSetupSlot& slot(size_t i) { return skirmish_state_mutable().slots.at(i); }

    // Empty until a case needs game modes; emplace makes the folder and reset removes the object
    // again.
    std::optional<test_support::TestModsFolder> mods_;
};

// Every case chooses a map, changes the set-up, starts, and then looks at what was or was not
// handed on. A refused start has to show its error, keep the page's result at stay and leave the
// records as they were; an accepted one has to be prepared and logged.
TEST_F(SkirmishLaunch, AStartChecksTheSetUpAndHandsItsPlayersToTheComingGame) {
    struct Case {
        const char*           name;
        const char*           map;
        // Runs after the map is chosen and before the start, so it edits the seats that the choice
        // laid out.
        std::function<void()> arrange;
        const char*           error;  // empty: the game is prepared
        // Null in the cases that expect an error; it is read only in the branch for a prepared
        // game.
        const char*           said;   // a part of the start's log line
        std::function<void()> check;
    };
    // The lambdas capture by reference and call slot() when they run, not when the table is built,
    // so they reach the state made by the loop's own SetUp.
    const Case cases[] = {
        {"Use Map Settings needs no computer", "(4)Keep.kxm",
         [&] {
             choose_type(kGameTypeMapSettings);
             slot(1).kind  = kSetupSlotClosed;
             slot(2).kind  = kSetupSlotClosed;
             slot(3).kind  = kSetupSlotClosed;
             // A level on a closed seat must not leak into the game: levels_set is still expected
             // to be 0.
             slot(1).level = 4;
         },
         "", ", 0 computers, ",
         [&] { EXPECT_EQ(game_setup_extras().levels_set, 0) << "the map runs its computers"; }},
        {"a map of no computer seats under Use Map Settings", "(2)Alder.kxm",
         [&] {
             choose_type(kGameTypeMapSettings);
             // The set-up's own checks let this through. The refusal comes from creating the game,
             // which is why the check looks for the CreateNewGame line and its code.
             slot(1).kind = kSetupSlotClosed;
         },
         "That map has no room for a computer opponent in this game type.", nullptr,
         [&] { EXPECT_TRUE(logged("skirmish: CreateNewGame (2)Alder.kxm gave 8000000d")); }},
        {"closed and open seats only", "(4)Broad.kxm",
         [&] {
             slot(1).kind = kSetupSlotClosed;
             // An open seat does not count as a computer, so this set-up has none.
             slot(2).kind = kSetupSlotOpen;
             slot(3).kind = kSetupSlotClosed;
         },
         "A skirmish needs at least one computer.", nullptr,
         [&] {
             EXPECT_EQ(multiplayer_setup, 0);
             EXPECT_EQ(current_profile_last_race(), "velkar") << "nothing of a refused start is kept";
         }},
        {"a watched Melee plays as Free For All", "(2)Alder.kxm",
         [&] {
             // With slot 0 a computer no seat is yours, and the start becomes a watched one. The
             // log line still counts 1 computer: the watched seat is left out of that number,
             // though its level reaches entry 0.
             slot(0).kind                 = kSetupSlotComputer;
             slot(0).level                = 3;
             skirmish_live().watch_factor = 16;
         },
         "", "(2)Alder.kxm, Free For All, speed 6, 1 computers, race 1, ",
         [&] {
             EXPECT_TRUE(is_observe_making());
             EXPECT_EQ(game_setup_extras().entries[0].computer_level, 3) << "the watched seat's level";
             EXPECT_TRUE(logged(", watched, mode none"));
         }},
        {"you, closed, computer", "Fens\\Deep\\(3)Moss.kxm",
         [&] {
             choose_type(kGameTypeFreeForAll, true);
             skirmish_state_mutable().team_names = {"North", "South"};
             skirmish_state_mutable().starts     = 1;
             slot(0).race                        = 0;
             slot(1).kind                        = kSetupSlotClosed;
             // A default slot is a computer: with slot 0 yours and slot 1 closed, it is the one
             // that the expected "1 computers" counts.
             slot(2)                             = PortSetupSlot{};
             slot(2).race                        = 2;
             slot(2).level                       = 5;
             slot(2).team                        = 1;
             slot(2).handicap                    = 70;
             SkirmishLive& live                  = skirmish_live();
             // The preview is filled by hand under the chosen map's own path, so these three
             // starts are taken as that map's.
             live.preview_path                   = live.state.map.path;
             live.preview.starts                 = {{0, 100, 100}, {1, 900, 100}, {2, 500, 900}};
         },
         "", "Team Match, speed 6, 1 computers, race 0, Vantrell rules, 2 teams, starts by slot",
         [&] {
             const GameSetupExtras& r = game_setup_extras();
             // Entries go by player, not by slot: slot 1 is closed, so slot 2 becomes player 1 and
             // fills entry 1. Teams are stored one higher than in the set-up, so team 1 arrives as
             // 2 and 0 is left to mean no team.
             EXPECT_EQ(r.entries[1].team, 2);
             EXPECT_EQ(r.entries[1].computer_level, 5);
             EXPECT_EQ(r.entries[1].start, 2) << "the start of slot 2";
             EXPECT_EQ(r.entries[1].handicap, 70);
             EXPECT_EQ(r.entries[0].team, 1);
             EXPECT_EQ(r.entries[2].team, 0) << "two players only";
             EXPECT_EQ(r.rules, 1);
             EXPECT_EQ(chosen_races[0], 0);
             // The chosen races are numbered by player as well: slot 2's race 2 lands at index 1,
             // and index 2 has no player.
             EXPECT_EQ(chosen_races[1], 2);
             EXPECT_EQ(chosen_races[2], kNoRace);
             // Race 0 of slot 0 is kept in the profile as "skor", where the refused start above
             // left "velkar".
             EXPECT_EQ(current_profile_last_race(), "skor");
         }},
        {"team colours give a seat of no colour grey", "(2)Alder.kxm",
         [&] {
             choose_type(kGameTypeFreeForAll, true);
             skirmish_state_mutable().team_names = {"North", "South"};
             skirmish_state_mutable().colours    = 1;
             slot(0).team_shade                  = 0x3366CC;
             slot(1).colour                      = -1;
             slot(1).team                        = 1;
         },
         "", "colours by team",
         [&] {
             const SetupEntry& you = game_setup_extras().entries[0];
             const SetupEntry& it  = game_setup_extras().entries[1];
             EXPECT_EQ(you.custom_colour, 1);
             // The three channels are put back together as 0xRRGGBB: 0x33, 0x66 and 0xCC give
             // 0x3366CC, the shade set on slot 0.
             EXPECT_EQ((you.red << 16) | (you.green << 8) | you.blue, 0x3366CC);
             EXPECT_EQ(it.custom_colour, 1);
             EXPECT_EQ((it.red << 16) | (it.green << 8) | it.blue, 0xB4B4B4);
         }},
        {"a black custom colour is sent as near black", "(2)Alder.kxm",
         [&] {
             slot(1).colour        = kSlotColourCustom;
             slot(1).custom_colour = 0;
             slot(0).colour        = 4;
         },
         "", "colours by player",
         [&] {
             const SetupEntry& it = game_setup_extras().entries[1];
             EXPECT_EQ(it.custom_colour, 1);
             // Each channel of the black 0x000000 arrives as 1, with the custom colour still
             // marked as set. The plain colour 4 of slot 0 passes through unchanged.
             EXPECT_EQ((it.red << 16) | (it.green << 8) | it.blue, 0x010101);
             EXPECT_EQ(game_setup_extras().entries[0].colour, 4);
         }},
        {"a map deleted after it was chosen", "(2)Alder.kxm",
         [&] { ASSERT_TRUE(plat::remove_file(skirmish_state().map.path)); }, "That map is no longer there.",
         nullptr, [&] { EXPECT_EQ(game_setup_extras().levels_set, 0); }},
        {"a mode that plays its own enemy counts one player fewer", "(2)Alder.kxm",
         [&] {
             mods_.emplace();
             std::string error;
             ASSERT_TRUE(fixture::write_mods_folder(mods_->path(), &error)) << error;
             // The mods are read again because the folder was written after the stage came up; the
             // mode's id could not be found otherwise.
             rescan_mods();
             // The map seats two, and the mode's own enemy takes one of them: 2 - 1 leaves 1
             // player, short of the 2 it needs.
             skirmish_live().mode.id = "enemy-mode";
         },
         "It needs 2 players.", nullptr, [&] { EXPECT_FALSE(setup_mode_chosen()); }},
        // A text past what the game record keeps would be cut there, no longer parse, and the game would
        // play the mode's own settings while the set-up showed these.
        {"a mode's settings longer than a game keeps", "(2)Alder.kxm",
         [&] {
             mods_.emplace();
             std::string error;
             ASSERT_TRUE(fixture::write_mods_folder(mods_->path(), &error)) << error;
             rescan_mods();
             // The text is 11 characters before the run of k, 586 in it and 3 after, which makes
             // 600. The JSON is well formed, so its length alone is what gets it refused.
             skirmish_live().mode = {"demo-mode", R"({"kinds":[")" + std::string(586, 'k') + R"("]})", 9};
             ASSERT_EQ(skirmish_live().mode.settings.size(), 600u);
         },
         "The mode's settings are too long for a game.", nullptr,
         [&] {
             EXPECT_FALSE(setup_mode_chosen());
             EXPECT_EQ(mode_setup_choice().id, "") << "the game's record is untouched";
             EXPECT_EQ(mode_setup_choice().settings, "");
             EXPECT_EQ(game_setup_extras().levels_set, 0);
         }},
        {"the chosen mode, its settings and its seed reach the game's record", "(2)Alder.kxm",
         [&] {
             mods_.emplace();
             std::string error;
             ASSERT_TRUE(fixture::write_mods_folder(mods_->path(), &error)) << error;
             rescan_mods();
             skirmish_live().mode = {"demo-mode", R"({"waves":5})", 1234};
         },
         "", "mode demo-mode",
         [&] {
             const PortModeSelection chosen = mode_setup_choice();
             EXPECT_EQ(chosen.id, "demo-mode");
             EXPECT_EQ(chosen.settings, R"({"waves":5})");
             EXPECT_EQ(chosen.seed, 1234u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once before the body and will run TearDown once
        // after it. Tearing down first keeps the pairs balanced, and the last case is cleared by
        // the framework.
        TearDown();
        SetUp();
        // a map whose seats 1 and 2 are the map's computers
        put_map(data_.path() + "/maps", "(4)Keep.kxm");
        // The map was added after the page opened, so the browser has to list the folder again
        // before it can be chosen by name.
        map_browser_rescan();
        choose(c.map);
        c.arrange();
        const std::string path = skirmish_state().map.path;
        skirmish_start();
        if (c.error[0] != '\0') {
            EXPECT_EQ(skirmish_error_line(), c.error);
            EXPECT_EQ(skirmish_result(), kSkirmishStay);
            EXPECT_EQ(skirmish_state().started_here, 0);
        } else {
            EXPECT_EQ(skirmish_error_line(), "");
            EXPECT_EQ(skirmish_result(), kSkirmishPrepared);
            EXPECT_EQ(skirmish_state().started_here, 1);
            EXPECT_TRUE(logged(c.said))
                << (skirmish_stage::log_lines.empty() ? "" : skirmish_stage::log_lines.back());
        }
        // Runs after both outcomes, since refused starts also have records to be checked as
        // untouched.
        c.check();
    }
}

// Player numbers count only the occupied seats in slot order, and the launch lists its players by
// those numbers.
TEST_F(SkirmishLaunch, TheLaunchNumbersSlotsAsPlayersAndWatchesAtTheFastestSpeedOnly) {
    choose("(8)Square.kxm");
    // you, computer, closed, computer, open, computer, closed, closed
    const int32_t kinds[] = {kSetupSlotYou,  kSetupSlotComputer, kSetupSlotClosed, kSetupSlotComputer,
                             kSetupSlotOpen, kSetupSlotComputer, kSetupSlotClosed, kSetupSlotClosed};
    for (size_t i = 0; i < 8; ++i) {
        slot(i).kind = kinds[i];
        // Races repeat 0, 1, 2 along the slots, so a player's race tells which slot it came from:
        // slot 3 has 0 and slot 5 has 2.
        slot(i).race = static_cast<int32_t>(i % 3);
    }
    // Closed and open seats get -1 and use up no number, so slot 3 is player 2 and slot 5 is
    // player 3.
    const int32_t players[] = {0, 1, -1, 2, -1, 3, -1, -1};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(slot_player_index(i), players[i]) << i;
    }
    // One past the last slot gives -1 as well, not an error.
    EXPECT_EQ(slot_player_index(8), -1);
    PortGameLaunch launch;
    skirmish_build_launch(&launch, 3);
    ASSERT_EQ(launch.players.size(), 4u);
    EXPECT_EQ(launch.players[2].race, 0) << "slot 3's race";
    EXPECT_EQ(launch.players[3].race, 2) << "slot 5's race";
    EXPECT_EQ(launch.players[1].colour, 1) << "per-player options: the slot's colour";
    EXPECT_EQ(launch.players[0].level, -1) << "you have no computer level";
    EXPECT_EQ(launch.title, "Melee");
    // The shift binds tighter than the or, so this is 0x10002: the type in the low byte and a 1
    // above the low 16 bits.
    EXPECT_EQ(launch.game_type, 2u | 1u << 16);
    EXPECT_EQ(launch.watched, 0);
    // Building the launch leaves the path empty; trainer_launch_from_setup is the one that gives a
    // resolved path.
    EXPECT_TRUE(launch.map_path.empty());

    slot(0).kind                 = kSetupSlotComputer;
    skirmish_live().watch_factor = 8;
    // The factor of 8 holds only at speed 6. At speed 4 the launch is still watched, but its
    // factor drops to 1. The same launch object is filled again each time, so every build has to
    // replace the values of the one before.
    for (const auto& [speed, factor] : {std::pair{6, 8u}, std::pair{4, 1u}}) {
        skirmish_state_mutable().speed = speed;
        skirmish_build_launch(&launch, 3);
        EXPECT_EQ(launch.watched, 1);
        EXPECT_EQ(launch.watch_factor, factor) << speed;
        EXPECT_EQ(launch.title, "Free For All");
        EXPECT_EQ(launch.game_type & 0xFF, 3u);
        EXPECT_EQ(launch.speed, static_cast<uint32_t>(speed));
    }
    game_launch_free(&launch);
    EXPECT_TRUE(launch.players.empty());
    EXPECT_TRUE(launch.title.empty());
}

}  // namespace
