// The active HUD design through its two entry points, with the real painter, events put in the ring and the
// test's own clock: what reloads it and when, the events its timelines hear after a reload and while it did
// not play, the animation step's cap, the design "classic", and the start views applied once per game.
#include "port/hud/port_hud_active.h"

#include <gtest/gtest.h>

#include "tests/port/hud/hud_active_stage.h"

namespace {

using namespace hud_test;

// The stage's clock moves only when a test advances it, so a test that leaves it alone sees
// neither a due file check nor an animation step.
class HudActive : public ActiveDesignStage {
protected:
    // The design chosen, the console set up for it and the game's first frame drawn.
    void start_playing(const std::string& layout = active_layout()) {
        choose_design("mine", layout);
        // This order is needed: setting up the console asks whether a design plays, which loads
        // it, and frame() gives no painter until a game start is in the ring. Afterwards the load
        // count stands at 1, which the tests below build on.
        ASSERT_TRUE(set_up_console()) << first_error();
        record_hud_game_start();
        ASSERT_NE(frame(), nullptr);
    }
};

TEST_F(HudActive, TheDesignClassicLoadsNothingAndShowsNoHud) {
    settings_set_text("hud", "design", "classic");
    forget_hud_settings();
    record_hud_game_start();
    // Both ways in are asked, the game's preparation and the console's setup. A load count of 0
    // shows that no load was even tried, not that one was tried and refused.
    EXPECT_FALSE(prepare_game_hud());
    EXPECT_FALSE(set_up_console());
    EXPECT_EQ(frame(), nullptr);
    EXPECT_EQ(hud_design_slot(), nullptr);
    EXPECT_EQ(hud_load_count(), 0u);
}

TEST_F(HudActive, NoHudBeforeTheGameStartedNorOutsideAGame) {
    choose_design("mine", active_layout());
    ASSERT_TRUE(set_up_console());
    EXPECT_EQ(frame(), nullptr) << "no game.start recorded yet";
    record_hud_game_start();
    EXPECT_NE(frame(), nullptr);
    // The design stays loaded and its events stay in the ring; leaving state 3 alone is enough for
    // no painter to be picked. TearDown restores the state.
    program_state = 1;
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(HudActive, AKeyChangeReloadsAtOnceAndForceReloadAtTheNextFrame) {
    start_playing();
    EXPECT_EQ(hud_load_count(), 1u);
    frame();
    EXPECT_EQ(hud_load_count(), 1u) << "nothing changed";

    // The clock stands still through this test, so no file check falls due and the second load can
    // come only from the changed key. forget_hud_settings() makes the next frame read the settings
    // afresh.
    settings_set_text("hud", "tooltips", "off");
    forget_hud_settings();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(hud_load_count(), 2u) << "another key";
    EXPECT_FALSE(design().tooltipsOn);

    force_hud_reload();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(hud_load_count(), 3u);
}

TEST_F(HudActive, AChangedFileReloadsAtTheCheckAfterASecondNotBefore) {
    start_playing();
    // One way to change the design's files. With touch_only the file's time moves and its contents
    // stay; otherwise a file that was not there is written.
    struct Change {
        const char* what;
        std::string path;
        bool        touch_only;
    };
    const std::string folder    = design_folder("mine");
    const Change      changes[] = {
             {"the layout's time", folder + "hud.json", true},
             {"a new picture in files/", folder + "files/new.png", false},
             {"a new parts file", folder + "parts/more.json", false},
    };
    uint32_t loads = hud_load_count();
    for (const Change& change : changes) {
        // This check finds nothing and starts a new second, so the 999 ms and 1 ms below are
        // measured from here.
        clock_.advance_ms(1000);
        frame();  // a check with nothing changed
        ASSERT_EQ(hud_load_count(), loads) << change.what;
        if (change.touch_only) {
            move_time_on(change.path);
        } else {
            // The contents do not matter, not even for the .png, since the layout names neither
            // new file; its appearing in the folder is what has to be noticed.
            write_text(change.path, "{}");
        }
        clock_.advance_ms(999);
        frame();
        EXPECT_EQ(hud_load_count(), loads) << change.what << ": before the second is up";
        clock_.advance_ms(1);
        frame();
        EXPECT_EQ(hud_load_count(), loads + 1) << change.what;
        // Each change adds exactly one load, so the next one is measured against the new count.
        loads = hud_load_count();
    }
}

TEST_F(HudActive, AReloadWritesTheReportAndHearsTheGamesEventsAgainFromItsStart) {
    start_playing();
    EXPECT_TRUE(playing("intro"));
    record_hud_event(kHudGroupRecall, nullptr, 4);
    frame();
    EXPECT_TRUE(playing("recall"));

    const std::string report = settings_.folder() + "vantrell_hud.log";
    // The removal succeeds only if the first load wrote a report, and with that one gone, the
    // report found below must come from the reload.
    ASSERT_TRUE(std::filesystem::remove(report));
    move_time_on(design_folder("mine") + "hud.json");
    clock_.advance_ms(1000);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(hud_load_count(), 2u);
    EXPECT_TRUE(std::filesystem::exists(report));
    EXPECT_TRUE(playing("intro")) << "game.start handled again";
    EXPECT_TRUE(playing("recall")) << "and what came after it";
    // A worked case: with the game start at serial 1, the console's coming in at 2 and the recall
    // at 3, eventSerial is 3 and startSerial 3 - 2 = 1. The reload thus replayed the ring up to
    // its last event and added none.
    EXPECT_EQ(design().startSerial, design().eventSerial - 2) << "start, console in, recall";
}

TEST_F(HudActive, ARefusedDesignWaitsForAChange) {
    // The panels are a number where a list belongs, so the load is refused. It still counts as a
    // load, and its errors stay in the slot.
    choose_design("mine", R"({"version":3,"panels":7})");
    EXPECT_FALSE(set_up_console());
    record_hud_game_start();
    EXPECT_EQ(frame(), nullptr);
    EXPECT_EQ(hud_load_count(), 1u);
    EXPECT_FALSE(design().errors.empty());
    // Each turn lets a full second pass, so a check falls due every time and finds the same files.
    for (int i = 0; i < 3; ++i) {
        clock_.advance_ms(1000);
        EXPECT_EQ(frame(), nullptr);
    }
    EXPECT_EQ(hud_load_count(), 1u) << "not retried while nothing changed";

    write_text(design_folder("mine") + "hud.json", active_layout());
    // Moves the time explicitly, so that the change shows even if the write lands within the file
    // system's time resolution of the first one.
    move_time_on(design_folder("mine") + "hud.json");
    clock_.advance_ms(1000);
    EXPECT_EQ(frame(), nullptr) << "the console still shows the classic panels this frame";
    EXPECT_EQ(hud_load_count(), 2u);
    EXPECT_TRUE(design().plays);
    EXPECT_TRUE(set_up_console());
    EXPECT_NE(frame(), nullptr);
}

TEST_F(HudActive, EventsRecordedWhileItDidNotPlayAreHandledOnceItPlays) {
    choose_design("mine", active_layout());
    ASSERT_TRUE(prepare_game_hud());  // loaded, but the console is not drawn by it yet
    record_hud_game_start();
    record_hud_event(kHudGroupRecall, nullptr, 2);
    // Being loaded is not enough: until the console is set up for the design no painter is given,
    // and the two events wait in the ring.
    EXPECT_EQ(frame(), nullptr);
    ASSERT_TRUE(set_up_console());
    ASSERT_NE(frame(), nullptr);
    EXPECT_TRUE(playing("intro"));
    EXPECT_TRUE(playing("recall"));
}

TEST_F(HudActive, ALongGapStepsTheAnimationsBy100Ms) {
    start_playing();
    const double before = design().painter.clock;
    clock_.advance_ms(5000);
    frame();
    // The cap drops the rest of the gap and does not save it up: 5000 ms count as 100, and the 40
    // ms after them as 40, which makes 140.
    EXPECT_DOUBLE_EQ(design().painter.clock - before, 100.0);
    clock_.advance_ms(40);
    frame();
    EXPECT_DOUBLE_EQ(design().painter.clock - before, 140.0);
}

TEST_F(HudActive, StartViewsApplyOncePerGameAndKeepThePlayersStatsChoice) {
    // The extra member ends in a comma because active_layout() inserts it before "assets". The
    // page "army" is number 2.
    start_playing(active_layout(R"("start":{"stats.page":"army"},)"));
    EXPECT_EQ(stats_page(), 2);
    set_stats_page(1);  // the player's own choice
    frame();
    EXPECT_EQ(stats_page(), 1) << "applied once per game";

    // The next game: its start views leave the stats page the player chose.
    reset_hud_state();
    record_hud_game_start();
    frame();
    // Equal serials show that the start views were dealt with for this second game, so the page
    // staying at 1 means the player's choice was respected, not that the views were still waiting.
    EXPECT_EQ(design().viewsSerial, design().startSerial);
    EXPECT_EQ(stats_page(), 1);
}

}  // namespace
