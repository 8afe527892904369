// Every copy of a game plays the same game whichever seat it shows: the local player's sight, his seat and
// what he sees under the fog (the buildings he remembers) are his copy's view alone. The demo game of two
// computers is played once as the program shows it (its watcher sees what the players see) and again with
// the view changed from the first frame on, and every frame's state hash must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/map/los.h"
#include "engine/motion/CThingy.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Past the first attack on the other town, whose buildings its soldiers then lose sight of, or to the game's
// end (seed 4: with seed 1 the first computer's town now falls before its soldiers lose sight of a building).
constexpr uint32_t kSeed     = 4;
constexpr uint32_t kFrameCap = 9000;
constexpr int      kWatcher  = 0;  // the two computers hold slots 1 and 2

struct ViewCase {
    const char*           name;
    std::function<void()> change;     // run after the first frame
    bool                  remembers;  // the view loses sight of buildings it saw
};

int remembered_buildings() {
    int n = 0;
    for (const FogThingy* fog = first_fog_thingy(); fog != nullptr; fog = fog->next) {
        ++n;
    }
    return n;
}

TEST(LocalSeatGame, EveryFramesStateIsTheSameWhicheverSeatTheCopyShows) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;

    int  most_remembered = 0;
    auto play            = [&](const std::function<void()>& change) {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
        options.seed        = kSeed;
        options.frame_cap   = kFrameCap;
        options.hash_frames = true;
        most_remembered     = 0;
        options.after_frame = [&change, &most_remembered](uint32_t frame) {
            if (frame == 1 && change) {
                change();
            }
            most_remembered = std::max(most_remembered, remembered_buildings());
        };
        return play_demo_game(options);
    };
    const DemoGameResult shown = play(nullptr);
    ASSERT_TRUE(shown.ready) << shown.error;
    // The game may end before the cap (one side destroyed): what the cases need is that the watcher lost
    // sight of buildings on the way.
    ASSERT_GT(shown.hashes.size(), 4000u) << "the game ended before its computers met";
    // Whether the watcher (all players' sight) remembers a building follows the demo's data; the computers'
    // seats below must, and that is what the fault needs.

    const ViewCase cases[] = {
        {"the watcher's own seat alone", [] { set_local_viewer(kWatcher); }, false},
        {"the seat of the first computer",
         [] {
             local_player_slot = 1;
             set_local_viewer(1);
         },
         true},
        {"the seat of the second computer",
         [] {
             local_player_slot = 2;
             set_local_viewer(2);
         },
         true},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DemoGameResult other = play(c.change);
        ASSERT_TRUE(other.ready) << other.error;
        if (c.remembers) {
            EXPECT_GT(most_remembered, 0) << "the view never lost sight of a building";
        }
        test_support::expect_same_digests(shown.hashes, other.hashes, c.name);
    }
}

}  // namespace
