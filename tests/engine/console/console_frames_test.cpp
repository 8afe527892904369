// A fight of fixture soldiers gives the same frame digests whether its console is updated and drawn
// every pass (its portrait, status list box and resource line running on their timers over a selection
// and a leaderboard, the data panel showing the selection's boxes) or hidden: nothing the console shows
// reaches the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/console/StatLB.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/leaderboard.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/PlayerTables.h"
#include "port/data/port_kovelfile.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"
#include "port/view/port_frame_clock.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/fight_scene.h"
#include "tests/support/frame_digest.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using namespace unit_scene;

// The game's clock stands still, so real time can't make the two runs differ.
int32_t still_clock() {
    return 1000;
}
// Movies follow the dialogs' clock, which moves only when a drawn pass adds to it. The portrait
// therefore plays at the same pace on a slow or a fast machine.
uint64_t movie_clock() {
    return dialog_test::clock_now;
}

constexpr int kFrames = 160;

// Both games are played by run(), which leaves what the console showed in the members below,
// because the console itself is unloaded by the time the test can look.
class ConsoleFrames : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(archive_path(), fixture::console_files(), &error)) << error;
        smacker_set_clock(movie_clock);
    }
    void TearDown() override {
        console_unload();
        kovel_video_destroy_all();
        smacker_set_clock(nullptr);
        // run() closes its archive and sets the pointer to null, so this closes only one that is
        // still open.
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        // The leaderboard and the local race are globals that run() fills; later tests must not
        // see them.
        reset_leaderboard(false);
        local_race = 0;
        DialogStage::TearDown();
    }

    // The fight for `frames` frames; the digest after every frame.
    std::vector<uint64_t> run(bool drawn) {
        // Everything up to the selection is the same for both values of `drawn`, down to the
        // arguments of start(). A difference in the digests can then come only from the console.
        Scene scene;  // a scene of its own per game, as a fresh process would have
        scene.start(1700, 77);
        EXPECT_TRUE(fight_scene::start_fresh_fight());
        EXPECT_EQ(kovel_archive_open(archive_path().c_str(), 2000, 0, &archive_), 1);
        selection_stage::start_selections();
        std::vector<CUnit*> mine;
        for (int i = 0; i < 6; ++i) {
            // Each side stands in two columns of three: soldier 4 has column 1 and row 1, so it is
            // at (630, 430) and its opponent at (730, 440).
            CUnit* a = fight_scene::place(kSoldier, 600 + 30 * (i / 3), 400 + 30 * (i % 3), 0);
            CUnit* b = fight_scene::place(kSoldier, 700 + 30 * (i / 3), 410 + 30 * (i % 3), 1);
            order_unit(a, fight_scene::kGuard);
            order_unit(b, fight_scene::kGuard);
            mine.push_back(a);
        }
        // The race is set before the load because the console picks its parts by it.
        local_race = 1;
        console_load();
        load_stat_txt();
        leaderboard.kind       = 17;
        leaderboard.text       = 0;
        leaderboard_table()[0] = {0, 5};
        leaderboard_table()[1] = {1, 3};
        player_minerals[0]     = 400;
        select_units(static_cast<int>(mine.size()), mine.data(), false, false);
        // The dialogs are hidden rather than left unloaded, so both games run with a loaded
        // console and the same selection.
        if (!drawn) {
            for (DialogControl* d = first_open_dialog(); d != nullptr; d = next_open_dialog(d)) {
                control_hide(d);
            }
        }
        set_game_clock(&still_clock);
        game_running       = true;
        frame_counter      = 0;
        periodic_countdown = 1;
        std::vector<uint64_t> digests;
        for (int f = 0; f < kFrames; ++f) {
            // Frames are run one at a time so that a digest can be taken after each; a difference
            // then names the first frame that went wrong.
            EXPECT_EQ(run_headless_frames(1), 1);
            if (drawn) {
                if (f == 40) {
                    // The talking portrait and, later, the resized list are started in mid-fight
                    // to have more of the console at work while the digests are taken.
                    console_portrait_talk(mine[0], 400, true, 17, 10);
                }
                if (f == 80) {
                    status_list_toggle_size();
                }
                refresh_game_visuals();
                // The clock moves before the timers are polled, or none would fall due. Over 160
                // frames it advances 6720 ms, enough for the mineral number to roll up to 400.
                dialog_test::clock_now += 42;
                dialog_poll_timers();
                refresh_screen();
                if (f == 0) {
                    first_panel_mode_ = data_panel_mode();
                }
            }
            // The digest is taken after the drawing, outside the condition, so anything the
            // console changed in the game shows in this same frame.
            digests.push_back(test_support::frame_digest());
        }
        // What the console showed at the end, to know it worked.
        shown_minerals_ = resources_shown_minerals();
        shown_list_     = status_list_state();
        shown_unit_     = console_portrait_view().unit != nullptr;
        stop_game_loop(4);
        set_game_clock(nullptr);
        release_bullet_table();
        free_sight_shapes(sight_shapes, kSightShapeCount);
        console_unload();
        kovel_archive_close(archive_);
        // Without this, TearDown would close the archive a second time.
        archive_ = nullptr;
        selection_stage::end_selections();
        return digests;
    }

    std::string archive_path() const { return tmp_.path() + "/Console.mpq"; }

    test_support::TempFolder tmp_;
    KovelArchive*            archive_          = nullptr;
    int32_t                  shown_minerals_   = 0;
    StatusListState          shown_list_       = kStatusListHidden;
    bool                     shown_unit_       = false;
    // The hidden run never sets this, so -1 means that no drawn pass has taken place.
    int                      first_panel_mode_ = -1;
};

TEST_F(ConsoleFrames, AGameGivesTheSameDigestsWithItsConsoleDrawnEveryPassOrHidden) {
    const std::vector<uint64_t> hidden = run(false);
    // This check has to stand between the two runs, since the second overwrites the members.
    EXPECT_EQ(shown_list_, kStatusListHidden) << "the hidden console's timers never ran";
    const std::vector<uint64_t> drawn = run(true);
    EXPECT_EQ(shown_minerals_, 400) << "the drawn console's numbers rolled up";
    EXPECT_EQ(shown_list_, kStatusListScore);
    EXPECT_TRUE(shown_unit_) << "its portrait showed the selected soldier";
    EXPECT_EQ(first_panel_mode_, kDataGroup) << "the data panel showed the six soldiers' boxes";
    ASSERT_EQ(hidden.size(), static_cast<size_t>(kFrames));
    // If the fight stood still, equal digests would prove nothing about the console.
    EXPECT_NE(hidden.front(), hidden.back()) << "the fight must change over its frames";
    EXPECT_EQ(status_list_box, nullptr) << "the console is gone after the run";
    test_support::expect_same_digests(hidden, drawn, "the drawn console");
}

}  // namespace
