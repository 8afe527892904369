// The MUTATORS tab of the set-up page run in the test's process: the summary card and the tab bar lead to
// it, its clicks and arrow keys change the set-up's set and log it, the game started from it plays that set,
// and a room guest only looks.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/game_settings.h"
#include "platform/window.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_frontlobby.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"

namespace {

using skirmish_stage::SkirmishStage;

constexpr int32_t          kEscape = 27;
constexpr int32_t          kDown = int32_t(plat::kKeyDown), kRight = int32_t(plat::kKeyRight);
// While skirmish_live().context points here, setup_mutators_input().may_change is false; with a
// null context it is true.
constexpr PortSetupContext kGuest = {"testguest", "Room", "Ready", "", 2};

// Each test starts on the set-up page of (2)Alder.kxm with no context and row 0 selected. The
// selection and the live context are put back around each test, because the tests count key
// presses from row 0 and one leaves kGuest in place.
class SetupMutators : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        mutators_panel_select_row(0);
        skirmish_open(6, nullptr);
        map_browser_choose_named("(2)Alder.kxm");
        ASSERT_EQ(skirmish_state().page, 1);
        // The first test asks for boxes and clicks before running a frame of its own, so the page
        // has to be laid out here.
        frame();
        frame();
    }
    void TearDown() override {
        skirmish_live().context = nullptr;
        front_open_dropdown().clear();
        mutators_panel_select_row(0);
        SkirmishStage::TearDown();
    }
    // An empty log gives an empty string, as back() on an empty vector is undefined; the
    // comparison then fails normally.
    std::string last_line() const {
        return skirmish_stage::log_lines.empty() ? std::string() : skirmish_stage::log_lines.back();
    }
};

TEST_F(SetupMutators, TheCardAndTheTabBarLeadToThePanelAndBack) {
    EXPECT_TRUE(shown("skmutsum")) << "the game options end with the summary card";
    EXPECT_FALSE(shown("skmutbox"));
    click("skmutgo");
    EXPECT_EQ(skirmish_options_tab(), kOptionsTabMutators);
    frame();
    EXPECT_TRUE(shown("skmutbox"));
    EXPECT_FALSE(shown("skopts")) << "the panel takes the whole options area";
    EXPECT_FLOAT_EQ(box("skmutbox").w, box("skvtabs").w) << "the panel is as wide as the tab bar";
    click("skvtab", 0);
    EXPECT_EQ(skirmish_options_tab(), kOptionsTabGame);
    frame();
    EXPECT_TRUE(shown("skopts"));
    click("skvtab", 1);
    EXPECT_EQ(skirmish_options_tab(), kOptionsTabMutators);
    // Escape leaves the panel; a key of the page's own (A, the map browser) still works on the tab
    key(kEscape);
    EXPECT_EQ(skirmish_options_tab(), kOptionsTabGame);
    // Escape went back to the game options, so U opens the tab again before A is tried on it.
    key('U');
    key('A');
    EXPECT_TRUE(map_browser_modal_open());
}

TEST_F(SetupMutators, ChangesAreLoggedAndTheGameStartedPlaysThem) {
    key('U');
    frame();
    click("skpreset", 2);
    // The literal is cut after \x97 because a hex escape takes in every hex digit that follows,
    // and the 4 would become part of it.
    EXPECT_EQ(last_line(),
              "skirmish: mutators: mineral fields \xc3\x97"
              "4, geysers \xc3\x97"
              "4, start resources 1,000 / 500, "
              "every base rich");
    // Down moves in display order: from row 0 through geysers (1), rich bases (2) and start
    // resources (3) to the supply cap at 5.
    for (int i = 0; i < 5; ++i) {
        key(kDown);
    }
    EXPECT_EQ(mutators_panel_state().selected_row, kRowSupply);
    // The first Right gives a supply cap of 300, the second 400.
    key(kRight);
    key(kRight);
    EXPECT_EQ(skirmish_state().mutators.supply, 400);
    EXPECT_NE(last_line().find(", supply cap 400"), std::string::npos) << last_line();
    // the badge counts five rows; the summary card on the first tab says Custom's count
    EXPECT_EQ(mutator_changed_rows(skirmish_state().mutators), 5);
    EXPECT_EQ(mutators_summary_status(skirmish_state().mutators), "5 ON");
    // Start from the tab: the game's set is the panel's
    key('G');
    ASSERT_EQ(skirmish_result(), kSkirmishPrepared) << skirmish_error_line();
    const GameSetupExtras& record = game_setup_extras();
    EXPECT_EQ(record.mutators_set, 1);
    EXPECT_TRUE(mutators_equal(record.mutators, skirmish_state().mutators));
    EXPECT_EQ(record.mutators.supply, 400);
    EXPECT_EQ(record.mutators.rich, 4);
}

TEST_F(SetupMutators, ARoomGuestSeesTheHostsSetAndChangesNothing) {
    skirmish_live().context = &kGuest;
    key('U');
    frame();
    // Counted after the tab is open, so only lines written by the three attempts below can change
    // the number.
    const size_t lines = skirmish_stage::log_lines.size();
    click("skpreset", 1);
    key(kRight);
    // The index combines row and chip as row * 16 + chip, here chip 3 of the minerals row.
    click("skmutchip", kRowMinerals * 16 + 3);
    EXPECT_TRUE(mutators_are_classic(skirmish_state().mutators));
    EXPECT_EQ(skirmish_stage::log_lines.size(), lines) << last_line();
    key(kDown);
    EXPECT_EQ(mutators_panel_state().selected_row, kRowGas) << "the selection still moves";
    key(kEscape);
    frame();
    EXPECT_EQ(mutators_summary_button(skirmish_state().mutators, setup_mutators_input().may_change),
              "See Mutators");
    click("skmutgo");
    EXPECT_EQ(skirmish_options_tab(), kOptionsTabMutators) << "the card still opens the panel";
}

TEST_F(SetupMutators, ThePanelsInputComesFromTheSetup) {
    PortSkirmishSetup& s = skirmish_state_mutable();
    struct Case {
        int32_t     speed;
        const char* word;
    };
    // Speeds outside the named range take the nearest end: -3 reads as Slowest, and 40 as Fastest,
    // just like 6.
    for (const Case& c : {Case{-3, "Slowest"}, Case{3, "Normal"}, Case{6, "Fastest"}, Case{40, "Fastest"}}) {
        s.speed = c.speed;
        EXPECT_STREQ(setup_mutators_input().speed_name, c.word) << c.speed;
    }
    const PortMutatorsPanelInput input = setup_mutators_input();
    // The input points at the set-up's own set and holds no copy of it.
    EXPECT_EQ(input.set, &s.mutators);
    EXPECT_TRUE(input.may_change);
    EXPECT_EQ(input.map_preview, &skirmish_live().preview) << "the preview is the chosen map's";
    EXPECT_EQ(std::string(input.map_title), s.map.title);
    EXPECT_FALSE(input.use_map_settings);
    // Only the path changes here; the preview is given out only while its path matches the chosen
    // map.
    skirmish_live().preview_path = "maps/(4)Broad.kxm";
    EXPECT_EQ(setup_mutators_input().map_preview, nullptr) << "another map's preview is none";
    // The input is built anew on each call, so the change of context shows in a fresh one and not
    // in the one taken above.
    skirmish_live().context = &kGuest;
    EXPECT_FALSE(setup_mutators_input().may_change);
}

}  // namespace
