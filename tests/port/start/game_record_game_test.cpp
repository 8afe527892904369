// The score screen's record of games played in the program's own process: emptied as each game is set up,
// the second each player went out stamped after every frame, and built from the game's slots, forces and
// figures once the run ends, before the game is freed; then completed from the end-of-game information.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_events.h"
#include "engine/map/mapload.h"
#include "engine/net/PlayerResults.h"
#include "platform/files.h"
#include "port/replay/port_game_record.h"
#include "port/replay/port_player_digest.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The game clock in whole seconds the test sets, so that an out-time is a known second.
uint64_t clock_ms = 0;
// Stands in for the game clock's millisecond source. It moves when a test's after_frame sets
// clock_ms, so no real time enters the out-times.
uint64_t test_ticks() {
    return clock_ms;
}

// Searches by slot number because the list holds just the recorded players: a slot is not an index
// into it. Gives null for a slot not listed; the pointer leads into the record and lasts no longer
// than its player list.
const PortRecordPlayer* player_in(const PortGameRecord& record, int slot) {
    for (const PortRecordPlayer& p : record.players) {
        if (p.slot == slot) {
            return &p;
        }
    }
    return nullptr;
}

// Each test writes a fixture install into its own temporary folder, opens it, and plays games in
// this process through play(). The record is then read from the global game_record(), which a
// later game empties again.
class GameRecordGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The install has to be on disk before the session can open it. A failed assertion here
        // keeps the test body from running, while TearDown still runs.
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        clock_ms = 0;
        set_game_clock_ticks(test_ticks);
    }
    // Takes the test's clock out again, so that later tests in the process do not read clock_ms.
    void TearDown() override { set_game_clock_ticks(nullptr); }

    // A game of the demo map, run for `frames` frames; at frame 1 `script` changes what the record reads.
    DemoGameResult play(bool melee, uint32_t frames, const std::function<void(uint32_t)>& script,
                        const char* map = fixture::kDemoMapName) {
        // Runs one game to its end or to the frame cap, whichever comes first, and returns after
        // the record is built. The fixed seed makes repeated games alike.
        DemoGameOptions o;
        o.map             = plat::classic_to_native(install_ + "/" + map);
        o.melee_computers = melee ? 1 : 0;
        o.seed            = 3;
        o.frame_cap       = frames;
        o.after_frame     = [&](uint32_t frame) {
            // The clock is set after the frame, so frame n + 1 runs with the clock at n seconds,
            // and a record built after frame 6 reads 6. It is set before the script, which sees
            // the new time.
            clock_ms = frame * 1000ull;
            if (script) {
                script(frame);
            }
        };
        return play_demo_game(o);
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    // Built from tmp_, so it must be declared after it. Members are destroyed in reverse order, so
    // session_ goes before the folder its install lies in.
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
};

TEST_F(GameRecordGame, EachGameIsEmptiedAtItsSetUpAndBuiltFromItsSlotsAndFiguresAtItsEnd) {
    // A first game leaves a record behind; the next game's set-up empties it before its first frame.
    ASSERT_TRUE(play(false, 2, {}).ready);
    ASSERT_EQ(game_record().filled, 1);
    int                   filled_at_first_frame = -1;
    // The digests are taken again after every frame, and the last ones are what the record is
    // compared with: the game's own figures are gone once play() returns. Slots 0 to 7 are enough
    // for the demo map, whose players sit in 0 to 2.
    std::vector<uint32_t> digests[kRecordSlots];
    const DemoGameResult  game = play(false, 40, [&](uint32_t frame) {
        if (frame == 1) {
            filled_at_first_frame = game_record().filled;
        }
        for (int s = 0; s < 8; ++s) {
            digests[s].assign(kPlayerDigestWords, 0);
            get_player_digest(s, digests[s].data());
        }
    });
    ASSERT_TRUE(game.ready) << game.error;
    // The first game left filled at 1, so a 0 here shows that the set-up did the emptying and not
    // the end of the second game.
    EXPECT_EQ(filled_at_first_frame, 0);
    const PortGameRecord& r = game_record();
    ASSERT_EQ(r.filled, 1);
    EXPECT_EQ(r.map_name, "(2)Fen Crossing");
    EXPECT_EQ(r.local_left, 0);
    EXPECT_EQ(r.left_at, -1);
    EXPECT_EQ(r.mode_name, "");
    ASSERT_FALSE(r.players.empty());
    for (const PortRecordPlayer& p : r.players) {
        SCOPED_TRACE("slot " + std::to_string(p.slot));
        EXPECT_NE(p.slot, 11);
        EXPECT_EQ(p.result, kRecordPlaying) << "the global record leaves results to the score step";
        EXPECT_EQ(p.out_at, -1);
        EXPECT_EQ(p.colour, player_colour_rgb(p.slot));
        // Words 2 and 3 of the digest are minerals and gas; the unit and structure counts start at
        // word 4. Each of the two scores is the sum of two neighbouring words, and the total adds
        // both scores to the two resources.
        const std::vector<uint32_t>& d          = digests[p.slot];
        const uint32_t               units      = d[4 + 5] + d[4 + 6];
        const uint32_t               structures = d[4 + 12] + d[4 + 13];
        EXPECT_EQ(p.figures[kFigureUnitsProduced], d[4 + 2]);
        EXPECT_EQ(p.figures[kFigureUnitsKilled], d[4 + 4]);
        EXPECT_EQ(p.figures[kFigureUnitsLost], d[4 + 3]);
        EXPECT_EQ(p.figures[kFigureUnitsScore], units);
        EXPECT_EQ(p.figures[kFigureStructuresConstructed], d[4 + 9]);
        EXPECT_EQ(p.figures[kFigureStructuresScore], structures);
        EXPECT_EQ(p.figures[kFigureMineralsMined], d[2]);
        EXPECT_EQ(p.figures[kFigureGasMined], d[3]);
        EXPECT_EQ(p.figures[kFigureTotalScore], units + structures + d[2] + d[3]);
        if (p.computer != 0) {
            EXPECT_GT(p.figures[kFigureTotalScore], 0u) << "a computer's start counts for something";
        }
    }
}

// What a case changes in the game at its first frame, and what the record must show.
struct SetUpCase {
    // Shown by SCOPED_TRACE, so a failure inside a check names its case.
    const char*                                what;
    bool                                       melee;
    std::function<void()>                      script;
    std::function<void(const PortGameRecord&)> check;
};

TEST_F(GameRecordGame, ForcesTypesRacesAndTheMapNameFollowTheGamesSetUp) {
    // Declared out here because the team case fills it from inside its script: the rules must
    // still hold when the record is built at the end of the run, long after the script has
    // returned.
    std::optional<test_support::RulesKept> rules;
    const SetUpCase                        cases[] = {
                               {"a melee game without teams records no forces", true, [] {},
                                [](const PortGameRecord& r) {
             EXPECT_TRUE(r.forces.empty());
             EXPECT_GE(r.players.size(), 2u);
             for (const PortRecordPlayer& p : r.players) {
                 EXPECT_EQ(p.force, -1) << p.slot;
             }
         }},
                               {"a map-settings game with every player alone drops its forces", false,
                                [] {
             // Three different forces mean no two players share one, and then the forces say
             // nothing about sides.
             player_slots[0].force = 1;
             player_slots[1].force = 2;
             player_slots[2].force = 3;
         },
                                [](const PortGameRecord& r) {
             EXPECT_TRUE(r.forces.empty());
             for (const PortRecordPlayer& p : r.players) {
                 EXPECT_EQ(p.force, -1) << p.slot;
             }
         }},
                               {"two players sharing a map force keep it", false,
                                [] {
             // Slot 0 names force 4 first, slot 1 names force 3, and slot 2 finds force 3 already
             // listed.
             player_slots[0].force = 4;
             player_slots[1].force = 3;
             player_slots[2].force = 3;
         },
                                [](const PortGameRecord& r) {
             ASSERT_EQ(r.forces.size(), 2u) << "in the order the players in slot order name them";
             EXPECT_EQ(r.forces[0].number, 4);
             EXPECT_EQ(r.forces[1].number, 3);
             EXPECT_FALSE(r.forces[1].name.empty());
             ASSERT_EQ(r.players.size(), 3u);
             // A player's force is an index into r.forces, not the force's number: force 4 is
             // entry 0, and force 3 is entry 1 for both its players.
             EXPECT_EQ(r.players[0].force, 0);
             EXPECT_EQ(r.players[1].force, 1);
             EXPECT_EQ(r.players[2].force, 1);
         }},
                               {"a team set-up names its teams by force byte and leaves byte 0 out", true,
                                [&rules] {
             rules.emplace(false, kRulesTeamPlanBit, false);
             player_slots[1].force = 0;
             player_slots[2].force = 2;
         },
                                [](const PortGameRecord& r) {
             // Byte 0 means no team, so slot 1 gets -1. Byte 2 gives the name "Team 2" but the
             // number 1, as the number counts from 0; its index is 0, being the one entry.
             ASSERT_EQ(r.forces.size(), 1u);
             EXPECT_EQ(r.forces[0].name, "Team 2");
             EXPECT_EQ(r.forces[0].number, 1);
             ASSERT_NE(player_in(r, 1), nullptr);
             ASSERT_NE(player_in(r, 2), nullptr);
             EXPECT_EQ(player_in(r, 1)->force, -1);
             EXPECT_EQ(player_in(r, 2)->force, 0);
         }},
                               {"slots that left are listed and a computer that left is a computer; race 6 reads 1", false,
                                [] {
             player_slots[0].type = kSlotHumanOut;
             player_slots[1].type = kSlotComputerOut;
             player_slots[1].race = kRaceRandom;
         },
                                [](const PortGameRecord& r) {
             ASSERT_NE(player_in(r, 0), nullptr);
             ASSERT_NE(player_in(r, 1), nullptr);
             EXPECT_EQ(player_in(r, 0)->computer, 0);
             EXPECT_EQ(player_in(r, 1)->computer, 1);
             EXPECT_EQ(player_in(r, 1)->race, 1);
         }},
                               {"a file name with two dots gives the name before the first", true,
                                [] { set_map_path("C:\\maps\\Arena.old.kxm", true); },
                                [](const PortGameRecord& r) { EXPECT_EQ(r.map_name, "Arena"); }},
                               {"a name filling its 25 bytes loses the character the field cuts", true,
                                [] {
             // 23 letters and the first two bytes of a three-byte character.
             std::memcpy(player_slots[1].name, "ABCDEFGHIJKLMNOPQRSTUVW\xE3\x81", 25);
         },
                                [](const PortGameRecord& r) {
             // The 25 bytes copied leave no room for a terminating zero, so reading the name has
             // to stop at the field's length. The two bytes at its end start a character they
             // cannot finish and are dropped.
             ASSERT_NE(player_in(r, 1), nullptr);
             EXPECT_EQ(player_in(r, 1)->name, "ABCDEFGHIJKLMNOPQRSTUVW");
         }},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Two frames are played so that one whole frame runs with the changed slots before the
        // record is built.
        const DemoGameResult game = play(c.melee, 2, [&](uint32_t frame) {
            if (frame == 1) {
                c.script();
            }
        });
        // Ends the team rules before the next case sets up its game; for the other cases there is
        // nothing to drop.
        rules.reset();
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_EQ(game_record().filled, 1);
        c.check(game_record());
    }
}

TEST_F(GameRecordGame, AnOutTimeKeepsItsFirstStampAndTheLeaverTakesTheEndInformationsResult) {
    int                  local = -1;
    // Frame 2's callback sets the clock to 2 s and then the outcome, so the stamp after frame 3
    // reads 2. The change after frame 4 finds a stamp already there. Slot 0 leaves through the
    // event, not through an outcome, so it gets no out-time.
    const DemoGameResult game  = play(false, 6, [&](uint32_t frame) {
        if (frame == 1) {
            local = local_player_slot;
        }
        // Set after frame 2, stamped after frame 3 at the second the clock read through it (2); its later
        // change leaves the stamp.
        if (frame == 2) {
            *player_outcome_entry(2) = kOutcomeDefeat;
        }
        if (frame == 4) {
            *player_outcome_entry(2) = kOutcomeVictory;
            game_progressed.raise({GameProgressed::Stage::local_player_left});
        }
    });
    ASSERT_TRUE(game.ready) << game.error;
    // The map's own rules end the game only when the local watcher's outcome is set.
    ASSERT_EQ(local, 0) << "the watcher sits in slot 0, the map's computers in 1 and 2";
    // The game must reach its cap of 6 frames, or the 6 expected in left_at would not hold.
    ASSERT_EQ(game.frames, 6u);
    const PortGameRecord& r = game_record();
    ASSERT_NE(player_in(r, 0), nullptr);
    ASSERT_NE(player_in(r, 2), nullptr);
    EXPECT_EQ(player_in(r, 2)->out_at, 2);
    EXPECT_EQ(player_in(r, 0)->out_at, -1);
    EXPECT_EQ(player_in(r, 0)->local, 1);
    EXPECT_EQ(player_in(r, 2)->local, 0);
    EXPECT_EQ(r.local_left, 1);
    EXPECT_EQ(r.left_at, 6) << "the game second of the build, not of the leaving";

    // The end information's code stands for the local player; the others' results come from their outcome
    // bytes as the game left them.
    struct EndCase {
        int32_t code;
        int32_t local_result;
        uint8_t other_outcome;
        int32_t other_result;
    };
    // Codes 1, 3 and 4 have results of their own; 0 and 2 are defeats, and so is 7, a code outside
    // that range. In the last column, an outcome of none or held leaves the player as still
    // playing.
    const EndCase ends[] = {
        {0, kRecordDefeat, kOutcomeNone, kRecordPlaying},
        {1, kRecordVictory, kOutcomeLeft, kRecordDisconnected},
        {2, kRecordDefeat, kOutcomeDefeat, kRecordDefeat},
        {3, kRecordDraw, kOutcomeVictory, kRecordVictory},
        {4, kRecordDisconnected, kOutcomeDraw, kRecordDraw},
        {7, kRecordDefeat, kOutcomeHeld, kRecordPlaying},
    };
    for (const EndCase& e : ends) {
        SCOPED_TRACE("code " + std::to_string(e.code));
        *player_outcome_entry(0) = kOutcomeVictory;
        *player_outcome_entry(2) = e.other_outcome;
        // Starts empty in each round: its players come from the record built at the game's end, so
        // one case cannot colour the next. The local player's outcome byte is set to victory
        // before it, which shows up any result wrongly read from there.
        PortGameRecord copy;
        finish_game_record(copy, GameEndInfo{e.code, 0, 1, 321});
        // The record keeps the raw code, while the player's own entry gets the result it stands
        // for.
        EXPECT_EQ(copy.local_result, e.code);
        EXPECT_EQ(copy.replay_saveable, 1);
        EXPECT_EQ(copy.length_seconds, 321);
        EXPECT_EQ(player_in(copy, 0)->result, e.local_result) << "not its outcome byte";
        EXPECT_EQ(player_in(copy, 2)->result, e.other_result);
    }
    // The outcome bytes are globals that outlast the game, so they are cleared for the tests that
    // follow.
    clear_player_outcomes();
}

TEST_F(GameRecordGame, SlotElevenIsNeverAPlayerInAGameOfSixtyFourSlots) {
    const DemoGameResult game = play(true, 1, {}, fixture::kSixtyFourMapName);
    ASSERT_TRUE(game.ready) << game.error;
    const PortGameRecord& r = game_record();
    // Slot 11 is left out although its neighbour 12 plays, so the gap does not come from the list
    // ending early.
    EXPECT_EQ(player_in(r, 11), nullptr);
    EXPECT_NE(player_in(r, 12), nullptr);
    EXPECT_NE(player_in(r, 64), nullptr);
    EXPECT_EQ(r.own_rules, 1) << "a game beyond 8 slots is an extended one";
}

}  // namespace
