// The demo install's fight played inside the process: the fight map's watcher and two armies, every
// frame's state hash the same when the same game runs in a fresh process or in the program itself, its
// replay played back alike after whatever other game the process ran; the eight computers of the large map
// all take part.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ai/AiRequests.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/player_slot.h"
#include "engine/base/step_times.h"
#include "engine/game/victory.h"
#include "engine/menus/gluMain.h"
#include "engine/net/net_slots.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_run_report.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// Long enough for the computers to start their scripts and their armies to meet.
constexpr uint32_t kFrameCap = 600;

// The hashes file of a run (--state-hashes): one hexadecimal hash per line.
std::vector<uint64_t> read_hashes_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string          error;
    EXPECT_TRUE(plat::read_file(path, bytes, &error)) << path << ": " << error;
    std::istringstream    text(std::string(bytes.begin(), bytes.end()));
    std::vector<uint64_t> hashes;
    std::string           line;
    while (std::getline(text, line)) {
        hashes.push_back(std::stoull(line, nullptr, 16));
    }
    return hashes;
}

class DemoGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    DemoGameResult play(uint32_t seed) {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
        options.seed        = seed;
        options.frame_cap   = kFrameCap;
        options.hash_frames = true;
        return play_demo_game(options);
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
};

TEST_F(DemoGame, TheDemoGameHashesEveryFrameAlikeInAFreshProcessAndAnotherSeedPartsFromIt) {
    const DemoGameResult game = play(3);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(game.frames, kFrameCap);
    EXPECT_EQ(game.hashes.size(), game.frames);
    for (const char* line :
         {"player 1 (", "watching here", "player 2 (Skor, computer)", "player 3 (Velkar, computer)"}) {
        EXPECT_NE(game.outcome.find(line), std::string::npos) << line << "\n" << game.outcome;
    }
    if (const char* trace = std::getenv("VANTRELL_DEMO_TRACE"); trace != nullptr && *trace != '\0') {
        std::string error;
        ASSERT_TRUE(write_state_hashes(trace, game.hashes, &error)) << error;
    }
    const std::string replay = data_.path() + "maps/replays/LastReplay.rep";
    EXPECT_TRUE(plat::file_exists(replay)) << "the game left no replay";

    const auto fresh = test_support::digests_in_fresh_process([this] { return play(3).hashes; });
    if (!fresh) {
        return;
    }
    test_support::expect_same_digests(game.hashes, *fresh, "the game in a fresh process");

    // Another seed is another game: the hashes must tell them apart.
    const DemoGameResult other = play(4);
    ASSERT_TRUE(other.ready) << other.error;
    EXPECT_NE(other.hashes, game.hashes);
}

// The benchmarks' shares of a frame: with the steps timed, the fight's game is the same game frame for
// frame, every step it runs has time of its own (the path requests inside the unit step, the steps inside
// the frame), and once it ends nothing is timed any more: the game after it, which asks for no times, adds
// none to the sums.
TEST_F(DemoGame, TheStepsOfEveryFrameAreTimedBesideTheGameWithoutChangingIt) {
    DemoGameOptions options;
    options.map                = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
    options.seed               = 3;
    options.frame_cap          = kFrameCap;
    options.hash_frames        = true;
    options.time_steps         = true;
    uint32_t stepped           = 0;
    options.after_frame        = [&stepped](uint32_t) { ++stepped; };
    const DemoGameResult timed = play_demo_game(options);
    ASSERT_TRUE(timed.ready) << timed.error;
    EXPECT_FALSE(step_timing_on());
    const DemoGameResult plain = play(3);
    ASSERT_TRUE(plain.ready) << plain.error;
    test_support::expect_same_digests(plain.hashes, timed.hashes, "the game with its steps timed");

    const StepTimes& t = timed.step_times;
    EXPECT_EQ(t.frames, stepped);
    const struct {
        StepTimeKind kind;
        const char*  name;
    } steps[] = {{kStepUnits, "units"},  {kStepPathing, "pathing"}, {kStepBullets, "bullets"},
                 {kStepAi, "computers"}, {kStepVision, "vision"},   {kStepStateHash, "state hash"},
                 {kStepFrame, "frames"}};
    for (const auto& step : steps) {
        EXPECT_GT(t.ns[step.kind], 0u) << step.name;
        EXPECT_EQ(step_times().ns[step.kind], t.ns[step.kind]) << step.name << " timed in the game after";
    }
    EXPECT_LT(t.ns[kStepPathing], t.ns[kStepUnits]);
    EXPECT_LT(t.ns[kStepUnits] + t.ns[kStepBullets] + t.ns[kStepAi] + t.ns[kStepVision], t.ns[kStepFrame]);
    EXPECT_EQ(step_times().frames, t.frames);
    EXPECT_EQ(plain.step_times.frames, 0u);
}

// The whole demo game: the armies meet, one computer razes the other's hall, and the melee rule (a side
// without buildings is beaten) ends it long before the program's frame cap. Played back inside the process
// from the replay it left, the game gives every frame's state hash again.
TEST_F(DemoGame, TheDemoGameEndsByTheMeleeRuleAndItsReplayPlaysBackFrameForFrame) {
    DemoGameOptions options;
    options.map               = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
    options.seed              = 4;
    options.frame_cap         = 30000;
    options.hash_frames       = true;
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(game.ended) << "no side was beaten in " << game.frames << " frames:\n" << game.outcome;
    EXPECT_LT(game.frames, 6000u);
    // Both towns start whole: the hall, four workers beside it, six soldiers and two flyers each; the Skor
    // hall has put out its first spawnling by then.
    ASSERT_EQ(game.units_at_start.size(), 8u);
    EXPECT_EQ(game.units_at_start[0], 0) << "the watcher has no units";
    EXPECT_EQ(game.units_at_start[1], 14) << "the Skor town";
    EXPECT_EQ(game.units_at_start[2], 13) << "the Velkar town";
    ASSERT_TRUE(game.winner == 1 || game.winner == 2) << game.outcome;
    const int         loser   = 3 - game.winner;
    const std::string won     = "player " + std::to_string(game.winner + 1) + " (";
    const std::string lost    = "player " + std::to_string(loser + 1) + " (";
    const size_t      won_at  = game.outcome.find(won);
    const size_t      lost_at = game.outcome.find(lost);
    ASSERT_NE(won_at, std::string::npos) << game.outcome;
    ASSERT_NE(lost_at, std::string::npos) << game.outcome;
    EXPECT_NE(game.outcome.find("victory", won_at), std::string::npos) << game.outcome;
    EXPECT_EQ(game.outcome.compare(game.outcome.find(':', lost_at), 9, ": defeat,"), 0) << game.outcome;
    // The watcher commands nothing: it is reported as watching, with no outcome of its own.
    EXPECT_NE(game.outcome.find("watching here): watching\n"), std::string::npos) << game.outcome;

    const std::string    replay   = data_.path() + "maps/replays/LastReplay.rep";
    const DemoGameResult replayed = play_demo_replay(replay, true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    test_support::expect_same_digests(game.hashes, replayed.hashes, "the replay played back");
}

// A computer whose home fields run low founds a second base and asks for its hall there. Asked for at once,
// the hall stood on top of the side's requests until the side held its price, over the soldiers it could
// already pay for: each demo game's towns waited so for about 500 frames, and on the large map a side whose
// home fields had run dry below the price kept the hall there for good, and a game whose last sides were all
// so placed never ended. The new base now asks for its hall once its side holds the price: the sides still
// found their new bases, none waits on a new base's hall it cannot pay for with a soldier's price in hand,
// and the games end by the melee rule.
TEST_F(DemoGame, ANewBaseAsksForItsHallOnceItsSideHoldsItsPrice) {
    for (const uint32_t seed : {3u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        int             waited[8] = {};  // the frames in a row each side has waited so
        int             longest   = 0;
        std::string     who;
        bool            new_base = false;  // a side founded a second town
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed        = seed;
        options.frame_cap   = 30000;
        options.after_frame = [&](uint32_t frame) {
            for (int slot = 0; slot < 8; ++slot) {
                const auto&     race = fixture::demo_race(player_slots[slot].race);
                const AiPlayer* r    = ai_player(slot);
                const auto*     town =
                    r->request_count == 0 ? nullptr : static_cast<const AiTown*>(r->requests[0].data);
                const bool new_base_hall = town != nullptr && r->requests[0].kind == kRequestBuilding &&
                                           r->requests[0].id == race.hall && town->first_building == nullptr;
                const bool soldier_paid = player_minerals[slot] >= units_dat.minerals[race.soldier] &&
                                          player_gas[slot] >= units_dat.gas[race.soldier];
                const bool waits =
                    new_base_hall && soldier_paid && player_minerals[slot] < units_dat.minerals[race.hall];
                waited[slot] = waits ? waited[slot] + 1 : 0;
                if (waited[slot] > longest) {
                    longest = waited[slot];
                    who     = "player " + std::to_string(slot + 1) + " at frame " + std::to_string(frame) +
                          " with " + std::to_string(player_minerals[slot]) + " minerals";
                }
                const AiTown* first = first_town(slot);
                new_base            = new_base || (first != nullptr && first->next != nullptr);
            }
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_TRUE(game.ended) << "no side was beaten in " << game.frames << " frames:\n" << game.outcome;
        EXPECT_EQ(longest, 0) << "a side waited on its new base's hall with a soldier's price in hand: "
                              << who;
        EXPECT_TRUE(new_base) << "no side founded a new base";
    }
}

// A replay is played back from the state its own start sets up, never from what the process kept of the
// game played before it: the seed, the frame counter, the recorded game's settings and slots, the map's
// tables and the command stream's reading place. Each row runs something else between the recorded game and
// its playback.
TEST_F(DemoGame, AReplayPlaysBackAlikeWhateverGameThisProcessPlayedBefore) {
    const DemoGameResult game = play(3);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(game.hashes.size(), kFrameCap);
    const std::string kept = tmp_ / "kept.rep";
    ASSERT_TRUE(plat::copy_file(data_.path() + "maps/replays/LastReplay.rep", kept));
    const struct {
        const char*           between;
        std::function<void()> run;
    } cases[] = {
        {"nothing", [] {}},
        {"the same replay", [&] { EXPECT_TRUE(play_demo_replay(kept, false).ready); }},
        {"another seed's game, longer than the replay",
         [&] {
             DemoGameOptions options;
             options.map       = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
             options.seed      = 11;
             options.frame_cap = kFrameCap + 200;
             EXPECT_TRUE(play_demo_game(options).ready);
         }},
        {"the eight computers of the large map",
         [&] {
             DemoGameOptions options;
             options.map       = plat::classic_to_native(install_ + "/" + fixture::kEightMapName);
             options.watcher   = false;
             options.seed      = 6;
             options.frame_cap = 120;
             EXPECT_TRUE(play_demo_game(options).ready);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.between);
        c.run();
        const DemoGameResult replayed = play_demo_replay(kept, true);
        ASSERT_TRUE(replayed.ready) << replayed.error;
        test_support::expect_same_digests(game.hashes, replayed.hashes, "the replay played back");
    }
}

// The program itself records the game (hidden, its every frame's state hash in a file) in its own process,
// on the install the fixture tool writes for it (this one and the menus' files): the same game played here
// gives the same hashes, and the program's replay played back here gives them again.
TEST_F(DemoGame, TheProgramsGameIsThisProcesssGameAndItsReplayPlaysBackHereFrameForFrame) {
    const std::string program_install = tmp_ / "program-install";
    const std::string write_install =
        std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + program_install + "' > /dev/null";
    ASSERT_EQ(std::system(write_install.c_str()), 0) << write_install;
    const std::string data   = tmp_ / "program-data/";
    const std::string replay = tmp_ / "program.rep";
    const std::string hashes = tmp_ / "program.hashes";
    const std::string output = tmp_ / "program.out";
    plat::create_directories(data);
    const std::string line =
        "env -u VANTRELL_GAME -u VANTRELL_TEST_STARTUP -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_QUIET=1 "
        "VANTRELL_WINDOW=hidden '" +
        std::string(VANTRELL_PROGRAM) + "' --state-hashes '" + hashes + "' --data '" + data +
        "' --install classic --install-folder '" + program_install + "/' --map '" +
        plat::classic_to_native(program_install + "/" + fixture::kDemoFightMapName) +
        "' --ums --seed 3 --record " + std::to_string(kFrameCap) + ",'" + replay + "' > '" + output +
        "' 2>&1";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << line;
    std::vector<uint8_t> said;
    plat::read_file(output, said);
    const std::string text(said.begin(), said.end());
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    ASSERT_TRUE(plat::file_exists(replay)) << text;
    const std::vector<uint64_t> program = read_hashes_file(hashes);
    ASSERT_EQ(program.size(), kFrameCap) << text;

    const DemoGameResult here = play(3);
    ASSERT_TRUE(here.ready) << here.error;
    test_support::expect_same_digests(program, here.hashes, "the same game in this process");
    // The program's install has the expansion's data (the glue screens hold its campaign screen), so its
    // game by the map's settings ran with the expansion and its replay needs it: this process gets the same
    // data before playing it back.
    std::string          error;
    const std::string    expansion_archive = tmp_ / "expansion.mpq";
    const BuiltinDialog* campaigns         = find_builtin_dialog_row(kExpansionCampaigns);
    ASSERT_NE(campaigns, nullptr);
    ASSERT_TRUE(fixture::write_mpq(expansion_archive,
                                   {{kExpansionCampaigns, builtin_dialog_bytes(*campaigns)}}, &error))
        << error;
    KovelArchive* expansion = nullptr;
    ASSERT_EQ(kovel_archive_open(expansion_archive.c_str(), 3000, 0, &expansion), 1);
    const DemoGameResult replayed = play_demo_replay(replay, true);
    kovel_archive_close(expansion);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    test_support::expect_same_digests(program, replayed.hashes, "the program's replay played back here");
}

// A game on a map wider than the classic 256 tiles takes the program's own replay form, but no replay of
// that form is written: it takes no checkpoint, so no state hash at all runs while it plays.
// A great map's game is extended: the replay it writes at its end takes the program's own form, whose SYNC
// records carry a checkpoint every 24 frames. Only while such a replay is kept is the state hashed for them.
bool keeps_no_replay() {
    return false;
}

TEST_F(DemoGame, AGreatMapGameTakesCheckpointsOnlyForTheReplayItKeeps) {
    DemoGameOptions options;
    options.map       = plat::classic_to_native(install_ + "/" + fixture::kGreatMapName);
    options.watcher   = false;
    options.seed      = 5;
    options.frame_cap = 3 * kCheckpointSpacing + 1;
    const struct {
        const char* why;
        bool        kept;
    } cases[] = {{"the program's replay writer", true}, {"a writer keeping no replay", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CheckpointKeeper program = c.kept ? nullptr : set_checkpoint_keeper(&keeps_no_replay);
        double                 ms[kStateDomainCount];
        double                 words[kStateDomainCount];
        double                 total = 0;
        double                 calls = 0;
        take_state_hash_stats(ms, words, &total, &calls);
        const DemoGameResult game = play_demo_game(options);
        if (!c.kept) {
            set_checkpoint_keeper(program);
        }
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_EQ(game.frames, options.frame_cap);
        take_state_hash_stats(ms, words, &total, &calls);
        if (c.kept) {
            EXPECT_GE(calls, 3.0);
            EXPECT_EQ(recorded_checkpoints().size(), 3u);
        } else {
            EXPECT_EQ(calls, 0.0) << "state hashes taken for a replay nobody keeps";
            EXPECT_TRUE(recorded_checkpoints().empty());
        }
    }
}

// The fight's armies may fall to the last soldier on both sides, and then only what the towns still make can
// end it: the workers stay home while soldiers are left (no charge takes them off), mine the field beside
// their hall, and the town puts up its production building and trains soldiers, who go for the other side.
// With seed 63 the workers were sent along at the start and stood at the front with no weapon; the armies
// fell, and the two sides kept a hall and four workers each for good. With seed 93 both fronts fall, and the
// soldiers trained after bring the other side down.
TEST_F(DemoGame, AFightEndsWhenBothArmiesFellWithWhatTheTownsMakeOfTheirFields) {
    struct Case {
        uint32_t seed;
        bool     both_fell;  // the course of the game with the mend: both fronts fall to the last soldier
    };
    for (const Case c : {Case{63, false}, Case{93, true}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        int             fell_at       = -1;  // neither side had a soldier or flyer left
        bool            trained_after = false;
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
        options.seed        = c.seed;
        options.frame_cap   = 30000;
        options.after_frame = [&](uint32_t frame) {
            int fighters[2] = {};
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if ((u->owner == 1 || u->owner == 2) && !unit_is_dead(u)) {
                    const auto& race = fixture::demo_race(player_slots[u->owner].race);
                    fighters[u->owner - 1] += u->unit_type == race.soldier || u->unit_type == race.flyer;
                }
            }
            if (fell_at < 0 && frame > 1 && fighters[0] == 0 && fighters[1] == 0) {
                fell_at = static_cast<int>(frame);
            }
            trained_after = trained_after || (fell_at >= 0 && fighters[0] + fighters[1] > 0);
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_TRUE(game.ended) << "no side was beaten in " << game.frames << " frames:\n" << game.outcome;
        EXPECT_TRUE(game.winner == 1 || game.winner == 2) << game.outcome;
        if (c.both_fell) {
            ASSERT_GE(fell_at, 0) << "a front held:\n" << game.outcome;
            EXPECT_TRUE(trained_after)
                << "no soldier was trained after both fronts fell at frame " << fell_at;
        }
    }
}

// The eight armies of the smaller map, seed 2: once the map's armies were spent, four sides kept their
// production building and 300-700 minerals and never trained a soldier, since each later force was launched
// in the step that staged it, and the game did not end. And a worker that finished a gas building went
// straight to harvesting it without its ground collision back: it walked through buildings from then on,
// and one left idle inside its hall stood where no soldier sent at it could reach it (seed 10 then held
// seven soldiers at home to the cap). Both games end now, every worker that is not building collides, and
// the sides train soldiers of their own after the map's armies.
TEST_F(DemoGame, EightArmiesTrainTheirLaterForcesAndEndWithWorkersThatCollide) {
    // Orders under which a worker stands without ground collision: dying (the swarm's worker that became
    // its building), placing a building, building it, going to a swarm site and growing into the building
    // there, and the clean-up that gives the collision back.
    const std::vector<int> building_orders = {0, 26, 30, 33, 70, 150};
    for (const uint32_t seed : {2u, 10u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::string     walker;  // the first worker seen without ground collision
        int             soldiers[8]   = {};
        int             soldiers_made = 0;
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kEightFightMapName);
        options.watcher     = false;
        options.seed        = seed;
        options.frame_cap   = 60000;
        options.after_frame = [&](uint32_t frame) {
            for (int slot = 0; slot < 8; ++slot) {
                const auto& race = fixture::demo_race(player_slots[slot].race);
                const int   now  = static_cast<int>(player_unit_count(race.soldier, slot));
                soldiers_made += frame > 1 && now > soldiers[slot] ? now - soldiers[slot] : 0;
                soldiers[slot] = now;
            }
            for (const CUnit* u = first_visible_unit(); u != nullptr && walker.empty(); u = u->next) {
                if (u->owner >= 8 || unit_is_dead(u) || unit_sprite_hidden(u) ||
                    u->unit_type != fixture::demo_race(player_slots[u->owner].race).worker ||
                    std::count(building_orders.begin(), building_orders.end(), u->order_id) != 0) {
                    continue;
                }
                if ((u->status & kUnitGroundCollision) == 0) {
                    walker = "player " + std::to_string(u->owner + 1) + "'s worker at " +
                             std::to_string(u->position_x) + "," + std::to_string(u->position_y) +
                             " under order " + std::to_string(u->order_id) + " at frame " +
                             std::to_string(frame);
                }
            }
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_TRUE(game.ended) << "no side won in " << game.frames << " frames:\n" << game.outcome;
        EXPECT_GE(game.winner, 0) << game.outcome;
        EXPECT_EQ(walker, "") << "walks through buildings";
        EXPECT_GT(soldiers_made, 0) << "no side trained a soldier of its own";
        std::printf("seed %u ended at frame %u; %d soldiers trained\n", seed, game.frames, soldiers_made);
    }
}

// The eight armies' towns once spent their last minerals on workers, and their one field was dry by the
// middle of the game: with seed 104 two sides were left with workers, buildings and 25
// minerals each, no soldier and none to pay for, and with seed 171 one such side stood across the map from
// the other's last soldier, whose charge gave up on its way; both games went to the cap. The towns now
// keep a soldier's price back from their workers, and their fields last the longer game: both end, and
// the winner won it with soldiers trained after the map's armies.
TEST_F(DemoGame, EightArmiesWhoseFieldsRunLowKeepASoldiersPriceAndEnd) {
    for (const uint32_t seed : {104u, 171u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        int             soldiers[8]  = {};
        int             made[8]      = {};
        int             poor_buys[8] = {};  // workers bought with fewer minerals than a worker and a soldier
        int32_t         minerals[8]  = {};
        int32_t         gas[8]       = {};
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kEightFightMapName);
        options.watcher     = false;
        options.seed        = seed;
        options.frame_cap   = 60000;
        options.after_frame = [&](uint32_t frame) {
            for (int slot = 0; slot < 8; ++slot) {
                const auto& race = fixture::demo_race(player_slots[slot].race);
                const int   now  = static_cast<int>(player_unit_count(race.soldier, slot));
                if (frame > 1) {
                    made[slot] += now > soldiers[slot] ? now - soldiers[slot] : 0;
                    // A worker's 50 minerals and no gas paid (a soldier costs gas too, the buildings more).
                    poor_buys[slot] += minerals[slot] < 100 && player_minerals[slot] == minerals[slot] - 50 &&
                                       player_gas[slot] >= gas[slot];
                }
                soldiers[slot] = now;
                minerals[slot] = player_minerals[slot];
                gas[slot]      = player_gas[slot];
            }
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_TRUE(game.ended) << "no side won in " << game.frames << " frames:\n" << game.outcome;
        ASSERT_GE(game.winner, 0) << game.outcome;
        EXPECT_GT(made[game.winner], 0) << "the winner trained no soldier of its own";
        for (int slot = 0; slot < 8; ++slot) {
            EXPECT_EQ(poor_buys[slot], 0)
                << "player " << slot + 1 << " bought workers with its last minerals";
        }
    }
}

TEST_F(DemoGame, EightComputersOfTheLargeMapAllTakePart) {
    DemoGameOptions options;
    options.map               = plat::classic_to_native(install_ + "/" + fixture::kEightFightMapName);
    options.watcher           = false;
    options.seed              = 5;
    options.frame_cap         = 240;
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(game.frames, 240u);
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_NE(game.outcome.find("player " + std::to_string(slot) + " ("), std::string::npos)
            << game.outcome;
    }
    // Each starts with thirteen units; the armies meet at the middle and fight at once.
    EXPECT_GT(game.units_at_end, 8) << game.outcome;
    EXPECT_LT(game.units_at_end, 8 * 13) << "no army fought:\n" << game.outcome;
}

}  // namespace
