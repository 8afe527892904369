// The demo install's game of economy, played in the program's own process: two computers that start from a
// hall and four workers each gather, put up supply and a production building, train workers to their
// script's target and soldiers, attack, bring the other's buildings down, and the melee rule gives one the
// victory and the other the defeat; every frame's state hash is the same in a fresh process and when the
// replay the game left is played back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kSeed        = 3;
constexpr uint32_t kFrameCap    = 16000;
constexpr int      kComputers   = 2;   // slots 1 and 2, the watcher in slot 0
constexpr int      kWorkerGoal  = 10;  // the melee scripts' worker target
constexpr int      kSampleEvery = 8;

// What the game showed of one computer, sampled every few frames.
struct Side {
    int     race             = -1;
    int32_t gathered_early   = -1;  // minerals gathered by frame 1,000
    int32_t gathered         = 0;
    int     most_workers     = 0;
    int     supply_built_at  = -1;
    int     production_at    = -1;
    int     gas_building_at  = -1;  // its gas building stood complete on the geyser
    int32_t gas_gathered     = 0;
    int     most_soldiers    = 0;
    int     attack_at        = -1;  // a soldier of its own near the other's start
    int     building_lost_at = -1;
    int     buildings_last   = 0;
    int     start_x          = 0;
    int     start_y          = 0;
};

struct Watch {
    Side side[kComputers];
};

int buildings_of(int slot) {
    int n = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        n += u->owner == slot && !unit_is_dead(u) && (units_dat.flags[u->unit_type] & kTypeBuilding) != 0;
    }
    return n;
}

int count_of(int slot, int type) {
    int n = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        n += u->owner == slot && !unit_is_dead(u) && u->unit_type == type ? 1 : 0;
    }
    return n;
}

bool soldier_near(int slot, int x, int y) {
    const int soldier = fixture::demo_race(player_slots[slot].race).soldier;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == slot && !unit_is_dead(u) && u->unit_type == soldier &&
            std::abs(u->position_x - x) < 320 && std::abs(u->position_y - y) < 320) {
            return true;
        }
    }
    return false;
}

void sample(Watch& w, uint32_t frame) {
    for (int i = 0; i < kComputers; ++i) {
        const int   slot = i + 1;
        Side&       s    = w.side[i];
        const auto& race = fixture::demo_race(player_slots[slot].race);
        const Side& them = w.side[1 - i];
        if (s.race < 0) {
            s.race           = player_slots[slot].race;
            s.buildings_last = buildings_of(slot);
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->owner == slot && u->unit_type == race.hall) {
                    s.start_x = u->position_x;
                    s.start_y = u->position_y;
                }
            }
        }
        s.gathered = player_minerals_total[slot];
        if (frame <= 1000) {
            s.gathered_early = s.gathered;
        }
        s.most_workers  = std::max(s.most_workers, count_of(slot, race.worker));
        s.most_soldiers = std::max(s.most_soldiers, count_of(slot, race.soldier));
        if (s.supply_built_at < 0 && player_completed_count(race.supply, slot) > 0) {
            s.supply_built_at = static_cast<int>(frame);
        }
        if (s.production_at < 0 && player_completed_count(race.production, slot) > 0) {
            s.production_at = static_cast<int>(frame);
        }
        if (s.gas_building_at < 0 && player_completed_count(race.gas_building, slot) > 0) {
            s.gas_building_at = static_cast<int>(frame);
        }
        s.gas_gathered = player_gas_total[slot];
        if (s.attack_at < 0 && them.race >= 0 && soldier_near(slot, them.start_x, them.start_y)) {
            s.attack_at = static_cast<int>(frame);
        }
        const int buildings = buildings_of(slot);
        if (s.building_lost_at < 0 && buildings < s.buildings_last) {
            s.building_lost_at = static_cast<int>(frame);
        }
        s.buildings_last = buildings;
    }
}

class DemoMeleeGame : public ::testing::Test {
protected:
    // The computers' stages as the classic game plays them, on the seeds and frames chosen for it.
    test_support::ClassicSetting classic_;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    DemoGameResult play(Watch* watch) {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed        = kSeed;
        options.frame_cap   = kFrameCap;
        options.hash_frames = true;
        if (watch != nullptr) {
            options.after_frame = [watch](uint32_t frame) {
                if (frame % kSampleEvery == 0) {
                    sample(*watch, frame);
                }
            };
        }
        return play_demo_game(options);
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
};

TEST_F(DemoMeleeGame,
       BothComputersGatherBuildTrainAndAttackAndOneWinsByTheMeleeRuleAlikeInAFreshProcessAndItsReplay) {
    Watch                watch;
    const DemoGameResult game = play(&watch);
    ASSERT_TRUE(game.ready) << game.error;
    for (int i = 0; i < kComputers; ++i) {
        const Side& s = watch.side[i];
        SCOPED_TRACE("player " + std::to_string(i + 2));
        EXPECT_GT(s.gathered_early, 0) << "its workers mined in the first minute";
        EXPECT_GT(s.gathered, s.gathered_early) << "and went on mining";
        EXPECT_GE(s.most_workers, kWorkerGoal) << "the hall trained workers to the script's target";
        EXPECT_GE(s.supply_built_at, 0) << "a worker built the supply building";
        EXPECT_GE(s.production_at, 0) << "and the production building";
        EXPECT_GE(s.gas_building_at, 0) << "and the gas building on its geyser";
        EXPECT_GE(s.gas_gathered, 6 * 25) << "whose gas paid for the first wave's soldiers";
        EXPECT_GT(s.most_soldiers, 0) << "which trained soldiers";
    }
    std::printf("%s", game.outcome.c_str());
    ASSERT_TRUE(game.ended) << "no side was beaten in " << game.frames << " frames:\n" << game.outcome;
    ASSERT_TRUE(game.winner == 1 || game.winner == 2) << game.outcome;
    const int   won  = game.winner - 1;
    const int   lost = 1 - won;
    const Side& w    = watch.side[won];
    const Side& l    = watch.side[lost];
    EXPECT_GE(w.most_soldiers, 6) << "the winner's first wave was whole";
    ASSERT_GE(w.attack_at, 0) << "the winner's soldiers came to the other town";
    EXPECT_GT(w.attack_at, w.production_at) << "only once its own town had grown";
    ASSERT_GE(l.building_lost_at, 0) << "a building of the loser fell";
    EXPECT_GT(l.building_lost_at, w.production_at);
    const std::string winner_line = "player " + std::to_string(game.winner + 1) + " (";
    const std::string loser_line  = "player " + std::to_string(lost + 2) + " (";
    const size_t      won_at      = game.outcome.find(winner_line);
    const size_t      lost_at     = game.outcome.find(loser_line);
    ASSERT_NE(won_at, std::string::npos) << game.outcome;
    ASSERT_NE(lost_at, std::string::npos) << game.outcome;
    EXPECT_EQ(game.outcome.compare(game.outcome.find(':', won_at), 10, ": victory,"), 0) << game.outcome;
    EXPECT_EQ(game.outcome.compare(game.outcome.find(':', lost_at), 9, ": defeat,"), 0) << game.outcome;
    EXPECT_NE(game.outcome.find("watching here): watching\n"), std::string::npos) << game.outcome;
    std::printf("winner player %d at frame %u; its first attack at %d, the first building fell at %d\n",
                game.winner + 1, game.frames, w.attack_at, l.building_lost_at);

    const std::string    replay   = data_.path() + "maps/replays/LastReplay.rep";
    const DemoGameResult replayed = play_demo_replay(replay, true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    test_support::expect_same_digests(game.hashes, replayed.hashes, "the replay played back");

    const auto fresh = test_support::digests_in_fresh_process([this] { return play(nullptr).hashes; });
    if (!fresh) {
        return;
    }
    test_support::expect_same_digests(game.hashes, *fresh, "the game in a fresh process");
}

// The air units of the large map's game: a town that has grown puts up the building the air building's
// requirement list asks for (the Skor hall grows into its next form), then the air building, which trains
// flyers for the waves. No flyer stands on the map at the start, so every one seen was trained.
TEST_F(DemoMeleeGame, GrownTownsPutUpTheAirBuildingsRequirementAndTheAirBuildingAndTrainFlyers) {
    // The map's towns play the grand plan, whose first wave asks for its soldiers before its flyers.
    constexpr uint32_t kCap = 20000;
    // A seed on which towns of every race train flyers by the cap (the last race's first near frame 18,500).
    constexpr uint32_t kFlyerSeed = 6;
    struct Race {
        int tech_at   = -1;  // its requirement building stood complete
        int air_at    = -1;  // the air building stood complete
        int flyers_at = -1;  // a flyer of its own was out
    };
    Race            races[3];
    DemoGameOptions options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kEightMapName);
    options.watcher     = false;
    options.seed        = kFlyerSeed;
    options.frame_cap   = kCap;
    options.after_frame = [&races](uint32_t frame) {
        if (frame % kSampleEvery != 0) {
            return;
        }
        for (int slot = 0; slot < 8; ++slot) {
            const int   r    = player_slots[slot].race;
            const auto& race = fixture::demo_race(r);
            Race&       seen = races[r];
            if (seen.tech_at < 0 && player_completed_count(race.tech_building, slot) > 0) {
                seen.tech_at = static_cast<int>(frame);
            }
            if (seen.air_at < 0 && player_completed_count(race.air_building, slot) > 0) {
                seen.air_at = static_cast<int>(frame);
            }
            if (seen.flyers_at < 0 && count_of(slot, race.flyer) > 0) {
                seen.flyers_at = static_cast<int>(frame);
            }
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    int trained = 0;
    for (int r = 0; r < 3; ++r) {
        const Race& seen = races[r];
        SCOPED_TRACE(fixture::demo_race(r).name);
        if (seen.flyers_at < 0) {
            continue;
        }
        ++trained;
        ASSERT_GE(seen.air_at, 0) << "a flyer without its building";
        ASSERT_GE(seen.tech_at, 0) << "an air building without its requirement";
        EXPECT_LE(seen.tech_at, seen.air_at);
        EXPECT_LE(seen.air_at, seen.flyers_at);
    }
    EXPECT_GE(trained, 2) << "races whose computers trained flyers by frame " << kCap;
}

// The defences of the large map's game: a grown town puts up what its race's defence asks for (the Skor a
// root, which grows into the defence where it stands; the Aurelic an armoury; the Velkar only the production
// building it has), then the defences. No defence stands on the map at the start.
TEST_F(DemoMeleeGame, GrownTownsOfEveryRacePutUpWhatTheirDefenceNeedsAndThenTheDefence) {
    constexpr uint32_t kCap = 16000;
    // A seed on which a town of every race has grown that far by the cap (since the later waves set off,
    // no Skor town of seed 5's game grows a defence by then, and since a new base waits for its hall's
    // price, none of seed 2's; of seeds 1-12 only seed 8's Skor do).
    constexpr uint32_t kDefenceSeed = 8;
    struct Race {
        int  needed_at  = -1;     // what the defence asks for stood complete
        int  defence_at = -1;     // a defence stood complete
        bool grown_from = false;  // (the Skor) that defence stands where a root of its player stood
        std::set<std::pair<int, int>> roots;  // the Skor roots seen: their players and places
    };
    Race            races[3];
    DemoGameOptions options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kEightMapName);
    options.watcher     = false;
    options.seed        = kDefenceSeed;
    options.frame_cap   = kCap;
    options.after_frame = [&races](uint32_t frame) {
        if (frame % kSampleEvery != 0) {
            return;
        }
        for (int slot = 0; slot < 8; ++slot) {
            const int   r      = player_slots[slot].race;
            const auto& race   = fixture::demo_race(r);
            Race&       seen   = races[r];
            const int   needed = race.defence_requirement >= 0 ? race.defence_requirement : race.production;
            if (seen.needed_at < 0 && player_completed_count(needed, slot) > 0) {
                seen.needed_at = static_cast<int>(frame);
            }
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->owner != slot || unit_is_dead(u)) {
                    continue;
                }
                const int place = u->position_x * 65536 + u->position_y;
                if (r == 0 && u->unit_type == race.defence_requirement) {
                    seen.roots.insert({slot, place});
                }
                if (seen.defence_at < 0 && u->unit_type == race.defence &&
                    (u->status & kUnitCompleted) != 0) {
                    seen.defence_at = static_cast<int>(frame);
                    seen.grown_from = seen.roots.count({slot, place}) != 0;
                }
            }
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    for (int r = 0; r < 3; ++r) {
        const Race& seen = races[r];
        SCOPED_TRACE(fixture::demo_race(r).name);
        ASSERT_GE(seen.defence_at, 0) << "no defence stood by frame " << kCap;
        ASSERT_GE(seen.needed_at, 0) << "a defence without its requirement";
        EXPECT_LE(seen.needed_at, seen.defence_at);
        if (r == 0) {
            EXPECT_TRUE(seen.grown_from) << "the Skor defence stands where no root of its player stood";
        }
    }
}

// A computer whose towns have all fallen keeps what it has left elsewhere, and its script's last stage still
// sends that at the enemy: the stage's thread drives no town, so it outlives them. Staged against the local
// seat, which gives no orders: early on the computer's hall and workers are destroyed (its only town is
// given up, and the town's threads end with it), and it is left a building and soldiers at home that no town
// holds. Nothing else sends them out, so the game ends only when the last stage has them beat the player.
TEST_F(DemoMeleeGame, AComputerWhoseTownsFellStillSendsItsSoldiersOutInTheLastStage) {
    constexpr uint32_t kStage     = 240;
    constexpr uint32_t kLastStage = 35 * 960;  // the melee scripts' last stage begins at 35 game minutes
    constexpr uint32_t kCap       = kLastStage + 4000;
    int                computer   = -1;
    int                home_x     = 0;  // the computer's start
    int                home_y     = 0;
    int                them_x     = 0;  // the local seat's
    int                them_y     = 0;
    int                soldiers   = 0;
    int                arrived_at = -1;  // a soldier of the computer came to the local seat's start
    DemoGameOptions    options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.seed            = kSeed;
    options.frame_cap       = kCap;
    options.after_frame     = [&](uint32_t frame) {
        if (frame == 1) {
            for (int slot = 0; slot < 8; ++slot) {
                computer = player_slots[slot].type == kSlotComputerGame ? slot : computer;
            }
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if ((units_dat.flags[u->unit_type] & kTypeResourceDepot) == 0) {
                    continue;
                }
                if (u->owner == computer) {
                    home_x = u->position_x;
                    home_y = u->position_y;
                } else if (u->owner == local_player_slot) {
                    them_x = u->position_x;
                    them_y = u->position_y;
                }
            }
        }
        if (computer < 0) {
            return;
        }
        const auto& race = fixture::demo_race(player_slots[computer].race);
        if (frame == kStage) {
            std::vector<CUnit*> town;
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->owner == computer && !unit_is_dead(u)) {
                    town.push_back(u);
                }
            }
            // What it keeps stands apart from where the hall stood, made before the town falls so that the
            // side is never without a building.
            const int x = home_x + (them_x > home_x ? -1 : 1) * 160;
            if (CUnit* b = create_unit_with_subunit(race.production, x, home_y, computer)) {
                finish_unit(b);
            }
            for (int i = 0; i < 4; ++i) {
                if (CUnit* u = create_unit_with_subunit(race.soldier, x, home_y + 80 + 24 * i, computer)) {
                    finish_unit(u);
                    ++soldiers;
                }
            }
            for (CUnit* u : town) {
                kill_unit(u);
            }
        }
        if (arrived_at < 0 && frame % kSampleEvery == 0 && frame > kStage) {
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->owner == computer && !unit_is_dead(u) && u->unit_type == race.soldier &&
                    std::abs(u->position_x - them_x) < 320 && std::abs(u->position_y - them_y) < 320) {
                    arrived_at = static_cast<int>(frame);
                }
            }
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_GE(computer, 0);
    ASSERT_EQ(soldiers, 4) << "the staging made no soldiers at " << home_x << ", " << home_y << " for player "
                           << computer + 1 << "; the game went " << game.frames << " frames";
    ASSERT_GE(arrived_at, 0) << "the computer's soldiers never left home:\n" << game.outcome;
    EXPECT_GE(arrived_at, static_cast<int>(kLastStage)) << "they left before the last stage";
    EXPECT_TRUE(game.ended) << game.outcome;
    EXPECT_EQ(game.winner, computer) << game.outcome;
    std::printf("the computer's soldiers came at frame %d; the game ended at frame %u\n", arrived_at,
                game.frames);
}

// The last stage of the large map's game sends everything that can fight at the enemy again and again: from
// then on a computer trains no workers, and its money goes to the soldiers its staging asks for. A town that
// trained the workers it missed again after each charge (which took them along then) spent its money on
// workers instead, until the last sides had neither money nor soldiers and the game never ended.
TEST_F(DemoMeleeGame, InTheLastStageComputersTrainSoldiersAndNoWorkers) {
    constexpr uint32_t kLastStage  = 35 * 960;  // the melee scripts' last stage begins at 35 game minutes
    constexpr uint32_t kGrace      = 960;       // a worker begun before it may still come out
    constexpr uint32_t kCap        = kLastStage + 5 * 960;
    int                soldiers[8] = {};
    std::string        trained;  // the first worker trained in the last stage
    int                soldiers_made = 0;
    // The computers' units of the frame before and their types: a worker trained is one that was not a
    // worker then and no building either (a Skor worker whose building is given up comes back out of it),
    // and that did not come out of a building of its player given up in this frame (the Skor worker of a
    // gas building given up is a new unit beside the building's dying one).
    std::vector<std::pair<const CUnit*, int>> before;
    DemoGameOptions                           options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kEightMapName);
    options.watcher     = false;
    options.seed        = 2;
    options.frame_cap   = kCap;
    options.after_frame = [&](uint32_t frame) {
        std::vector<std::pair<const CUnit*, int>> now;
        for (int slot = 0; frame >= kLastStage + kGrace && slot < 8; ++slot) {
            for (const CUnit* u = first_player_unit(slot); u != nullptr; u = u->player_next) {
                now.emplace_back(u, u->unit_type);
            }
        }
        std::sort(now.begin(), now.end());
        for (int slot = 0; slot < 8; ++slot) {
            const auto& race = fixture::demo_race(player_slots[slot].race);
            const int   s    = static_cast<int>(player_unit_count(race.soldier, slot));
            if (frame > kLastStage + kGrace) {
                const bool given_up = std::any_of(now.begin(), now.end(), [slot](const auto& unit) {
                    const CUnit* b = unit.first;
                    return b->owner == slot && (units_dat.flags[unit.second] & kTypeBuilding) != 0 &&
                           (b->status & kUnitCompleted) == 0 && unit_is_dying(b);
                });
                for (const auto& [u, type] : now) {
                    if (u->owner != slot || type != race.worker || !trained.empty() || given_up) {
                        continue;
                    }
                    const auto was = std::lower_bound(before.begin(), before.end(), std::pair{u, 0});
                    const bool new_worker =
                        was == before.end() || was->first != u ||
                        (was->second != race.worker && (units_dat.flags[was->second] & kTypeBuilding) == 0);
                    if (new_worker) {
                        trained = "player " + std::to_string(slot + 1) + " trained a worker at frame " +
                                  std::to_string(frame);
                    }
                }
                soldiers_made += s > soldiers[slot] ? s - soldiers[slot] : 0;
            }
            soldiers[slot] = s;
        }
        before = std::move(now);
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_GT(game.frames, kLastStage + kGrace) << "the game ended before its last stage:\n" << game.outcome;
    EXPECT_EQ(trained, "");
    EXPECT_GT(soldiers_made, 0) << "no soldier trained in the last stage";
}

// The benchmark game of eight computers on the large map, as "--bench --players 8" starts it: from the last
// stage on every computer charges again and again with everything that can fight. The workers went along
// (they carry no weapon), left the fields for good and could not be trained again, so no gas came in after
// minute 35; with seed 5 the last three sides held minerals but could pay for no soldier, and the game
// never ended. Now the workers stay home while anything else of theirs can fight, and the game ends. Seed
// 4: since the later waves set off, seed 5's game ends before the last stage, and since the human race's
// workers mine beside a damaged building, so does seed 2's.
TEST_F(DemoMeleeGame, TheLastStagesChargesLeaveTheWorkersMiningAndTheEightComputerGameEnds) {
    constexpr uint32_t kLastStage = 35 * 960;  // the melee scripts' last stage begins at 35 game minutes
    constexpr uint32_t kCharged   = kLastStage + 2 * 600;  // two of its charges have gone
    int32_t            gas_then   = -1;                    // every side's gas gathered by then
    int32_t            gas_last   = -1;                    // and by the game's last frame
    DemoGameOptions    options;
    options.map           = plat::classic_to_native(install_ + "/" + fixture::kEightMapName);
    options.bench_players = 8;
    options.seed          = 4;
    options.frame_cap     = 60000;  // it ends at frame 50,161
    options.after_frame   = [&](uint32_t frame) {
        if (frame < kCharged) {
            return;
        }
        gas_last = 0;
        for (int slot = 0; slot < 8; ++slot) {
            gas_last += player_gas_total[slot];
        }
        gas_then = frame == kCharged ? gas_last : gas_then;
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(game.ended) << "no side won in " << game.frames << " frames:\n" << game.outcome;
    ASSERT_GE(gas_then, 0) << "the game ended before the last stage's charges:\n" << game.outcome;
    EXPECT_GT(gas_last, gas_then) << "no gas came in after the last stage's charges";
    ASSERT_GE(game.winner, 0) << game.outcome;
    int beaten = 0;
    for (int slot = 0; slot < 8; ++slot) {
        const size_t at = game.outcome.find("player " + std::to_string(slot + 1) + " (");
        ASSERT_NE(at, std::string::npos) << game.outcome;
        const bool none =
            game.outcome.compare(game.outcome.find(", ", game.outcome.find("): ", at)), 9, ", 0 units") == 0;
        EXPECT_EQ(none, slot != game.winner) << game.outcome;
        beaten += none ? 1 : 0;
    }
    EXPECT_EQ(beaten, 7) << game.outcome;
    std::printf("the game ended at frame %u\n", game.frames);
}

// The large map's own game of eight computers (every slot a computer, as the benchmark plays it), seed 5,
// never ended: the last two sides had mined their home fields dry before either broke the other, and stood
// facing each other with nothing to pay for a soldier. Each later wave of the melee scripts had been cleared
// in the step that sent it (its staging captain became idle, and the wave stood where it had gathered), and
// the builders of gas buildings walked through buildings for good. The game ends now, with one side left
// and the seven others without a unit.
TEST_F(DemoMeleeGame, TheLargeMapsOwnGameOfEightComputersEndsWithOneSideLeft) {
    DemoGameOptions options;
    options.map               = plat::classic_to_native(install_ + "/" + fixture::kGreatMapName);
    options.watcher           = false;
    options.seed              = 5;
    options.frame_cap         = 90000;  // it ends at frame 40,417
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(game.ended) << "no side won in " << game.frames << " frames:\n" << game.outcome;
    ASSERT_GE(game.winner, 0) << game.outcome;
    for (int slot = 0; slot < 8; ++slot) {
        const size_t at = game.outcome.find("player " + std::to_string(slot + 1) + " (");
        ASSERT_NE(at, std::string::npos) << game.outcome;
        const bool none =
            game.outcome.compare(game.outcome.find(", ", game.outcome.find("): ", at)), 9, ", 0 units") == 0;
        EXPECT_EQ(none, slot != game.winner) << game.outcome;
    }
    std::printf("the game ended at frame %u\n", game.frames);
}

}  // namespace
