// The demo install's game of two computers, saved in mid-game and loaded through start_game as the program
// loads a save: the loaded game goes on with the state hashes of the game that was never saved, whether it
// was saved early (a few units each) or once the towns have grown (workers gathering, buildings going up),
// or with buildings remembered under the fog, which the save keeps and the game's tables never hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/motion/CThingy.h"
#include "engine/shell/engine_main.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/mods/RaceRules.h"
#include "engine/units/races/CUnitAurelic.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kFramesAfter = 40;

int32_t still_clock() {
    return 1000;
}

int remembered_buildings();

// Loads a save and plays kFramesAfter frames of it, each frame's hash beside the one the game that was saved
// (or never saved) gave that frame; the loaded game stays for the caller's checks until end_loaded_game.
// Given `remembered`, the count of buildings the watcher remembers at the save's frame and each one after in
// the game that saved it, the loaded game remembers as many, from its first frame on: the state hash leaves
// the remembered room out, and a memory may last a single frame, until a unit sees the place again.
void play_loaded_game(const std::string& path, uint32_t save_frame,
                      const std::map<uint32_t, uint64_t>& hashes, const std::string& what,
                      const std::map<uint32_t, int>* remembered = nullptr) {
    ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << what << ": " << saved_game_error();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1) << what << ": " << saved_game_error();
    std::vector<int> remembered_expected, remembered_loaded;
    const auto       note_remembered = [&](uint32_t frame) {
        if (remembered != nullptr) {
            const auto at = remembered->find(frame);
            remembered_expected.push_back(at != remembered->end() ? at->second : -1);
            remembered_loaded.push_back(remembered_buildings());
        }
    };
    note_remembered(save_frame);
    set_game_clock(&still_clock);
    begin_game_run();
    std::vector<uint64_t> expected, loaded;
    while (frame_counter < save_frame + kFramesAfter && run_headless_frames(1) == 1) {
        const auto at = hashes.find(frame_counter);
        ASSERT_TRUE(at != hashes.end()) << what << ": frame " << frame_counter;
        expected.push_back(at->second);
        loaded.push_back(game_state_hash());
        note_remembered(frame_counter);
    }
    EXPECT_GE(loaded.size(), kFramesAfter - 4) << what;
    test_support::expect_same_digests(expected, loaded, what.c_str());
    EXPECT_EQ(remembered_loaded, remembered_expected)
        << what << ": the buildings remembered from the save's frame on";
}

void end_loaded_game() {
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
}

class DemoSavedGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        saved_state_ = program_state;
    }
    void TearDown() override {
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        close_saved_game();
        clear_restoring_flag();
        set_save_path_override(nullptr);
        program_state = saved_state_;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
    int16_t                      saved_state_ = 0;
};

int remembered_buildings() {
    int n = 0;
    for (const FogThingy* fog = first_fog_thingy(); fog != nullptr; fog = fog->next) {
        n += fog->sprite != nullptr && sprite_is_remembered(fog->sprite) ? 1 : 0;
    }
    return n;
}

// The first frame of the demo game of `seed` (in the install at `install`) at which the watcher remembers a
// building (0: none by the cap).
uint32_t first_frame_remembering(const std::string& install, uint32_t seed) {
    uint32_t        first = 0;
    DemoGameOptions options;
    options.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    options.seed        = seed;
    options.frame_cap   = 16000;
    options.after_frame = [&first](uint32_t frame) {
        if (first == 0 && remembered_buildings() > 0) {
            first = frame;
        }
    };
    return play_demo_game(options).ready ? first : 0;
}

// The first of the demo's seeds whose watcher remembers a building, with the frame it first does ({0, 0}:
// none of them).
std::pair<uint32_t, uint32_t> seed_remembering(const std::string& install) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        if (const uint32_t frame = first_frame_remembering(install, seed); frame != 0) {
            return {seed, frame};
        }
    }
    return {0, 0};
}

TEST_F(DemoSavedGame, AGameSavedInMidGameLoadsAndGoesOnWithTheHashesOfTheGameNeverSaved) {
    struct Case {
        uint32_t save_frame;
        uint32_t seed;
        bool     remembers;  // the watcher, who sees what the players see, remembers buildings they lost
    };
    // The last game is saved at the frame its watcher first remembers a building its players lost sight of,
    // in the first seed's game where that comes (found by playing them): which seed and how soon follow the
    // demo's data, not this test.
    const auto [remembering_seed, remembering_frame] = seed_remembering(install_);
    ASSERT_NE(remembering_seed, 0u) << "no demo game's watcher remembers a building";
    for (const Case c : {Case{60, 1, false}, Case{400, 1, false}, Case{900, 1, false},
                         Case{remembering_frame, remembering_seed, true}}) {
        const uint32_t               save_frame = c.save_frame;
        const std::string            what       = "saved at frame " + std::to_string(save_frame);
        const std::string            saved      = tmp_ / ("fen_" + std::to_string(save_frame) + ".snx");
        std::string                  save_error;
        std::map<uint32_t, uint64_t> unsaved;
        DemoGameOptions              options;
        options.map       = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed      = c.seed;
        options.frame_cap = save_frame + kFramesAfter;
        std::map<uint32_t, int> remembered;
        options.after_frame = [&](uint32_t frame) {
            if (frame >= save_frame) {
                remembered[frame] = remembered_buildings();
            }
            if (frame == save_frame) {
                set_save_path_override(saved.c_str());
                if (save_game(1, "Fen", 0) != 1) {
                    save_error = saved_game_error();
                }
                set_save_path_override(nullptr);
            }
            if (frame > save_frame) {
                unsaved[frame] = game_state_hash();
            }
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << what << ": " << game.error;
        ASSERT_EQ(save_error, "") << what;
        ASSERT_EQ(unsaved.size(), kFramesAfter) << what << ": the game ended early";

        if (c.remembers) {
            EXPECT_GT(remembered[save_frame], 0) << what;
        }
        // The save keeps what the view remembered, in the remembered buildings' own room again.
        ASSERT_NO_FATAL_FAILURE(play_loaded_game(saved, save_frame, unsaved, what, &remembered));
        end_loaded_game();
    }
}

// One game of the demo's second seed, saved again and again as its towns grow: each save, loaded, goes on
// with the hashes of the game that saved it, whose free lists, records and orders the save keeps as they
// are.
TEST_F(DemoSavedGame, EachOfManySavesOfOneGrowingGameLoadsAndGoesOnAsTheGameThatSavedIt) {
    // Far enough apart that each save's frames after it come before the next save.
    const std::vector<uint32_t> save_frames = {3000, 6000, 7699, 9500, 10600};
    static_assert(kFramesAfter < 1000);
    std::map<uint32_t, std::string> saves;
    std::map<uint32_t, uint64_t>    hashes;
    std::string                     save_error;
    DemoGameOptions                 options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed        = 2;
    options.frame_cap   = save_frames.back() + kFramesAfter;
    options.after_frame = [&](uint32_t frame) {
        hashes[frame] = game_state_hash();
        if (std::find(save_frames.begin(), save_frames.end(), frame) != save_frames.end()) {
            const std::string path = tmp_ / ("grow_" + std::to_string(frame) + ".snx");
            set_save_path_override(path.c_str());
            if (save_game(1, "Grow", 0) == 1) {
                saves[frame] = path;
            } else if (save_error.empty()) {
                save_error = "frame " + std::to_string(frame) + ": " + saved_game_error();
            }
            set_save_path_override(nullptr);
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(save_error, "");
    ASSERT_EQ(saves.size(), save_frames.size()) << "the game ended before its last save";
    ASSERT_TRUE(hashes.count(save_frames.back() + kFramesAfter)) << "the game ended early";

    for (const uint32_t save_frame : save_frames) {
        const std::string what = "saved at frame " + std::to_string(save_frame);
        ASSERT_NO_FATAL_FAILURE(play_loaded_game(saves[save_frame], save_frame, hashes, what));
        end_loaded_game();
    }
}

// The completed power sources standing (a save must keep them, their field sprites and their orders, as
// they are).
int standing_power_sources() {
    int n = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        n += is_power_source(u->unit_type) && (u->status & kUnitCompleted) ? 1 : 0;
    }
    return n;
}

// The power sources the race's buildings draw power from: each completed power building joins them from
// its own idle order, without a save's rebuild.
int listed_power_sources() {
    int n = 0;
    for (const CUnit* u = first_power_source(); u != nullptr; u = next_power_source(u)) {
        ++n;
    }
    return n;
}

// Saving reads the game and writes a file; it changes nothing of the game. An Aurelic melee game saved at
// frame 2000 and again at 4000, its power sources standing, goes on frame for frame as the same game never
// saved, the replay it leaves (which holds no save) plays back with every frame's hash again, and the save
// loaded goes on with those hashes too.
TEST_F(DemoSavedGame, AGameThatSavesGoesOnAsTheSameGameNeverSavedAndItsReplayPlaysBackAlike) {
    DemoGameOptions options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.race            = "aurelic";
    options.computer_race   = "aurelic";
    options.seed            = 2;
    options.frame_cap       = 6000;
    options.hash_frames     = true;
    std::map<uint32_t, uint64_t> by_frame;
    options.after_frame          = [&by_frame](uint32_t frame) { by_frame[frame] = game_state_hash(); };
    const DemoGameResult unsaved = play_demo_game(options);
    ASSERT_TRUE(unsaved.ready) << unsaved.error;

    struct Saved {
        uint32_t frame;
        int      power_sources;
        int      listed;
        int      result;
    };
    std::vector<Saved> saves;
    options.after_frame = [&](uint32_t frame) {
        if (frame == 2000 || frame == 4000) {
            const std::string path = tmp_ / ("same_" + std::to_string(frame) + ".snx");
            set_save_path_override(path.c_str());
            const int sources = standing_power_sources();
            const int listed  = listed_power_sources();
            saves.push_back({frame, sources, listed, save_game(1, "Same", 0)});
            set_save_path_override(nullptr);
        }
    };
    const DemoGameResult saving = play_demo_game(options);
    ASSERT_TRUE(saving.ready) << saving.error;
    ASSERT_EQ(saves.size(), 2u) << "the game ended before its saves";
    for (const Saved& save : saves) {
        EXPECT_EQ(save.result, 1) << "frame " << save.frame << ": " << saved_game_error();
        EXPECT_GT(save.power_sources, 0) << "frame " << save.frame << ": no power source stood";
        EXPECT_EQ(save.listed, save.power_sources)
            << "frame " << save.frame << ": a power source never joined";
    }
    test_support::expect_same_digests(unsaved.hashes, saving.hashes, "the game that saved");

    const DemoGameResult replayed = play_demo_replay(data_.path() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    test_support::expect_same_digests(saving.hashes, replayed.hashes, "its replay played back");

    // The save keeps the power sources as they stood: loaded, the game goes on as the one never saved.
    ASSERT_NO_FATAL_FAILURE(play_loaded_game(tmp_ / "same_4000.snx", 4000, by_frame, "loaded at frame 4000"));
    end_loaded_game();
}

}  // namespace
