// A saved game in which a mod's unit shows frames of the mod's own (the demo mod's warden, drawn from the
// picture sheet art/warden.png): the save names the picture by the mod image's id, and the loaded game shows
// the warden with the sheet's frames again and goes on with the hashes of the game that was never saved.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/mod_data.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/formats/port_modsheet.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_moddata.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/demo_placement.h"
#include "tests/support/frame_digest.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// The hall gets its train order on frame 8. The warden must be complete early enough that 40 more
// frames fit under the cap of 600, or the count of hashes checked after the game comes out short.
constexpr uint32_t kOrderFrame  = 8;
constexpr uint32_t kFrameCap    = 600;
constexpr uint32_t kFramesAfter = 40;
constexpr int      kHall        = 106;

// The same reading on every call, so no time passes by this clock while the test steps the loaded
// game frame by frame.
int32_t still_clock() {
    return 1000;
}

class ModSheetSavedGame : public ::testing::Test {
protected:
    void SetUp() override {
        // Mod tables and rules are process-wide, so what an earlier test left is dropped before
        // the install and the mods are written and opened.
        forget();
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body at once, possibly with the loaded game still
        // running and the still clock set; both are undone here.
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        close_saved_game();
        clear_restoring_flag();
        set_save_path_override(nullptr);
        mods_.use("");
        load_mod_data();
        forget();
    }
    // Touches only process-wide state, which is why it can run at both ends of a test.
    static void forget() {
        reset_mod_tables();
        set_sheet_palette(SheetPalette{});
        mod_rules_on = 0;
        set_mod_requirement_lists(false);
    }

    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    // Built from tmp_, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string                     install_ = tmp_ / "install";
    DemoInstallSession              session_;
};

// The warden's main image: its id and whether it draws with the sheet's frames.
struct WardenImage {
    int  id    = -1;
    bool sheet = false;
};
// Gives the defaults, id -1 and no sheet, when the local player has no such unit or it has no
// sprite or main image yet.
WardenImage warden_image(int warden, int sheet) {
    const CUnit* unit = demo_placement::own_unit(local_player_slot, warden);
    if (unit == nullptr || unit->sprite == nullptr || unit->sprite->primary == nullptr) {
        return {};
    }
    const CImage* image = unit->sprite->primary;
    // The null check comes first so that two missing frame sets, null on both sides, do not count
    // as a match.
    return {image->image_id, image->grp != nullptr && image->grp == mod_image_grp(sheet)};
}

TEST_F(ModSheetSavedGame, AWardenDrawnFromTheSheetIsSavedAndLoadsWithTheSheetsFramesAndTheSameHashes) {
    mods_.use("demo-mod");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    // Row ids exist only once the mod's tables are loaded, so both are looked up after
    // load_mod_data.
    const int                    warden = row_id_by_name(kModUnits, "demo_warden");
    const int                    sheet  = row_id_by_name(kModImages, "warden_sheet");
    const std::string            saved  = tmp_ / "warden.snx";
    std::string                  save_error;
    uint32_t                     save_frame = 0;
    WardenImage                  at_save;
    std::map<uint32_t, uint64_t> unsaved;
    bool                         ordered = false;
    DemoGameOptions              options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed            = 5;
    options.melee_computers = 1;
    options.race            = "velkar";
    options.frame_cap       = kFrameCap;
    options.after_frame     = [&](uint32_t frame) {
        if (frame == kOrderFrame) {
            CUnit* hall = demo_placement::own_unit(local_player_slot, kHall);
            // The train command goes out only if the hall was found and its selection was sent;
            // any failure leaves ordered false.
            ordered     = hall != nullptr && send_selection_change(1, &hall) && send_cmd_train(warden);
        }
        // A save_frame of 0 means not saved yet. Until then each frame looks for the warden, and
        // afterwards only hashes are taken.
        if (save_frame == 0) {
            const CUnit* unit = demo_placement::own_unit(local_player_slot, warden);
            // The unit can be found while it is still in training, so the completed bit decides
            // when to save.
            if (unit == nullptr || (unit->status & kUnitCompleted) == 0) {
                return;
            }
            save_frame = frame;
            at_save    = warden_image(warden, sheet);
            set_save_path_override(saved.c_str());
            if (save_game(1, "Warden", 0) != 1) {
                // Kept and checked after play_demo_game returns, since an ASSERT in here would
                // leave only the callback.
                save_error = saved_game_error();
            }
            set_save_path_override(nullptr);
            return;
        }
        // The save frame itself returned above without a hash. A save on frame 200 gives hashes
        // for 201 to 240, which are the 40 entries counted below.
        if (frame <= save_frame + kFramesAfter) {
            unsaved[frame] = game_state_hash();
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(ordered);
    ASSERT_NE(save_frame, 0u) << "no warden stood before frame " << kFrameCap;
    ASSERT_EQ(save_error, "");
    EXPECT_EQ(at_save.id, sheet);
    EXPECT_TRUE(at_save.sheet);
    ASSERT_EQ(unsaved.size(), kFramesAfter);

    ASSERT_EQ(open_saved_game_path(saved.c_str()), 1) << saved_game_error();
    enable_game_random(true);
    const int ready = start_game();
    // Switched off before the result is checked, so a failed start does not leave it on for later
    // tests.
    enable_game_random(false);
    ASSERT_EQ(ready, 1) << saved_game_error();
    // Read before the loaded game runs a frame, so the picture comes from the load and not from a
    // later change of image.
    const WardenImage loaded_image = warden_image(warden, sheet);
    EXPECT_EQ(loaded_image.id, sheet);
    EXPECT_TRUE(loaded_image.sheet) << "the loaded warden does not draw with the sheet's frames";
    set_game_clock(&still_clock);
    begin_game_run();
    std::vector<uint64_t> expected, loaded;
    while (frame_counter < save_frame + kFramesAfter && run_headless_frames(1) == 1) {
        // Indexing a map with a missing key would insert a zero hash, so the frame is checked to
        // be there first.
        ASSERT_TRUE(unsaved.count(frame_counter)) << "frame " << frame_counter;
        expected.push_back(unsaved[frame_counter]);
        loaded.push_back(game_state_hash());
    }
    // At least 36 of the 40 frames must be compared; otherwise a loaded game that stops at once
    // would pass with two empty lists.
    EXPECT_GE(loaded.size(), kFramesAfter - 4);
    test_support::expect_same_digests(expected, loaded, "the loaded game with the warden");
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
}

}  // namespace
