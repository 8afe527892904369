// Navigation of the new front end in the program's process: where each name leads from each screen, the
// screens' answers, the keys, the delayed fade and the exit fade on a fake clock and presenter, the login's
// pass with the front end's profile, and the prepared starts that cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/net/game_settings.h"
#include "engine/net/net_glue.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_modlist.h"
#include "port/front/port_motion.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_world.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "port/window/port_present.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/front_fake_passes.h"
#include "tests/support/kept_profiles.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"

namespace {

// Log lines gathered since the last clear. Tests clear it just before the step they check, so that
// a line from the set-up or an earlier case cannot satisfy a search.
std::string front_lines;
// Given to the log as a plain function pointer, so it has no object to write to and uses
// front_lines instead. The newline keeps two neighbouring lines from running together into a false
// match.
void        note_front_line(const char* line) {
           front_lines += line;
           front_lines += "\n";
}

// A fake machine: the clock moves by what the loop waits and a fixed cost a frame; each pass takes the
// messages queued for it.
struct Fake : test_support::FakeFrontPasses {
    // Frames drawn since the fake was last replaced. The loop tests turn their timing claims into
    // bounds on this number, as a frame stands for about 1/60 s here.
    int32_t draws = 0;
};
// One shared instance, because the functions below are plain pointers without a context argument.
// A test that counts frames starts from a fresh Fake, or the count would carry over from its
// earlier case.
Fake fake;

// Time in nanoseconds; it moves by what the loop waits, by the fake's cost per frame and where a
// test adds to it.
uint64_t fake_now() {
    return fake.now;
}
// Returns at once and moves the clock instead, so a fade of a second takes no real time and the
// frame counts do not depend on the computer's speed.
void fake_wait(uint64_t ns) {
    fake.now += ns;
}
bool fake_take(plat::PortWindowMessage* message) {
    return fake.take(message);
}
// Hands the message straight to the front end's own intake, with no window in between. The result
// is not looked at, since these tests judge a message by what the front end then does.
void fake_dispatch(const plat::PortWindowMessage& message) {
    int64_t result = -1;
    front_window_message(message.message, message.wparam, message.lparam, &result);
}
// The same size run_loop passes in, so the loop sees no change of size on its first pass.
void fake_client(int32_t* w, int32_t* h) {
    *w = 1280;
    *h = 720;
}
// Starting a frame is what moves the fake to its next queue of messages. Because this comes after
// the loop has taken its messages, a key in the first queue is seen in the second pass.
bool fake_begin(int32_t w, int32_t h, int32_t* dw, int32_t* dh) {
    fake.next_pass();
    *dw = w;
    *dh = h;
    return true;
}
bool fake_draw(int32_t, int32_t, float, int32_t, const char*) {
    ++fake.draws;
    // a runaway loop (a code that never ends it) stops the test instead of hanging it
    if (fake.draws > 2000) {
        // No test expects -99, so a loop stopped here also fails the check on the code it returns.
        front_set_exit(-99);
    }
    return true;
}
// The initialisers are matched by position, so their order must stay that of PortFrontMachine's
// members.
const PortFrontMachine kFakeMachine = {&fake_now,    &fake_wait,  &fake_take, &fake_dispatch,
                                       &fake_client, &fake_begin, &fake_draw};

plat::PortWindowMessage key(uint64_t code) {
    plat::PortWindowMessage m;
    m.message = plat::kMsgKeyDown;
    m.wparam  = code;
    m.lparam  = 0;
    return m;
}

// The keys of one frame, as the loop hands them to front_keys.
void press(std::vector<int32_t> keys) {
    // Goes round the loop: the keys are put straight into the frame's input and handled once. No
    // time passes, so a fade started by a key is still running when this returns. The keys are
    // cleared afterwards so that a later frame does not see them again.
    ui_frame_input().keys = std::move(keys);
    front_keys();
    ui_frame_input().keys.clear();
}

// Every test starts with a fresh fake clock, a loop put on the fake machine, "Wren" as the chosen
// and readable profile, and an empty log. Tests that set further variables or clocks put those
// back themselves.
class FrontNav : public ::testing::Test {
protected:
    void SetUp() override {
        fake = Fake{};
        test_support::start_front_loop(&kFakeMachine);
        // Only "Wren" has a classic profile that reads.
        profiles_.add("Wren");
        // The setting and the kept profile must agree: navigation to a single-player screen needs
        // a name whose profile reads. Tests switch the setting to "Ghost" or "Nobody" to get the
        // case without one.
        settings_set_text("vantrell", "profile", "Wren");
        set_local_player_name("");
        front_lines.clear();
        // Installed after the loop is started and the text cleared, so the test begins with no
        // lines from the set-up.
        set_front_log_listener(&note_front_line);
        // The variable may come from the environment the tests were started in, so it is removed
        // before the test as well as after it.
        unsetenv("VANTRELL_FRONT");
    }
    void TearDown() override {
        set_front_log_listener(nullptr);
        // The content drawer is a global pointer set by single tests; left in place, it would go
        // on being called by the loops of later tests.
        set_front_content(nullptr);
        test_support::put_away_front_loop();
        unsetenv("VANTRELL_FRONT");
    }
    // Declared before the profiles, so it is built first and destroyed last.
    test_support::TestSettingsStore settings_;
    test_support::KeptProfiles      profiles_;
};

// The order counts as well as the text, since row i is compared with entry i. The loops run to the
// tables' own counts, so a new row needs its text here at the same place.
TEST_F(FrontNav, TablesHoldTheirNamesLabelsAndKeys) {
    const std::string tabs[]  = {"menu:Home:H",         "campaign:Campaign:C",
                                 "skirmish:Skirmish:S", "multiplayer:Multiplayer:M",
                                 "replays:Replays:R",   "mods:Mods:D"};
    const std::string items[] = {"settings:Settings:O",    "collections:Collections:C", "hotkeys:Hotkeys:H",
                                 "credits:Show Credits:R", "intro:View Intro:I",        "notes:Patch Notes:P",
                                 "exit:Exit Game:X"};
    for (int32_t i = 0; i < kFrontTabCount; ++i) {
        const PortFrontNavItem& t = front_tabs()[i];
        EXPECT_EQ(std::string(t.name) + ":" + t.label + ":" + t.key, tabs[i]);
    }
    for (int32_t i = 0; i < kFrontDropItemCount; ++i) {
        const PortFrontNavItem& t = front_drop_items()[i];
        EXPECT_EQ(std::string(t.name) + ":" + t.label + ":" + t.key, items[i]);
    }
    // Names can be valid without standing in a table: bench, trainer, lab and score have no tab or
    // menu item.
    for (const char* name : {"bench", "trainer", "lab", "score", "menu", "exit"}) {
        EXPECT_TRUE(front_is_nav_name(name)) << name;
    }
    // The match is exact: a capital, a trailing space or the label "home" in place of the name
    // "menu" is refused.
    for (const char* name : {"", "Menu", "home", "options", "exit "}) {
        EXPECT_FALSE(front_is_nav_name(name)) << name;
    }
    // Null is an accepted argument and counts as no name.
    EXPECT_FALSE(front_is_nav_name(nullptr));
}

// Three patterns run through the table. Home leaves with a code of its own for the target; a
// single-player screen leaves with that screen's code and keeps the name for the next entry; the
// tool screens and multiplayer first go home and then act as home does. The score screen takes
// just "menu" and "exit".
TEST_F(FrontNav, EachNameLeadsWhereItsScreenSays) {
    struct Case {
        uint32_t    screen;
        const char* name;
        bool        profile;     // the setting names a readable profile
        int32_t     exit;        // the exit code chosen
        uint32_t    after;       // the screen afterwards
        bool        quit;        // a quit is requested for the next entry
        const char* remembered;  // the navigation kept for the next entry
        const char* target;      // the single-player target ("-": none was set, "": the campaign)
    };
    // For example, "campaign" on the skirmish screen gives code 17, leaves the screen as it is and
    // remembers "campaign". "exit" there gives 17 too, but asks for a quit and remembers nothing.
    // From the lab, "skirmish" ends at home with code 3 and the target set.
    const Case cases[] = {
        {kFrontHome, "campaign", true, 3, kFrontHome, false, "", ""},
        {kFrontHome, "skirmish", true, 3, kFrontHome, false, "", "skirmish"},
        {kFrontHome, "replays", true, 3, kFrontHome, false, "", "replays"},
        {kFrontHome, "skirmish", false, 0, kFrontHome, false, "", "-"},
        {kFrontHome, "intro", true, 8, kFrontHome, false, "", "-"},
        {kFrontHome, "credits", true, 9, kFrontHome, false, "", "-"},
        {kFrontHome, "exit", true, 2, kFrontHome, false, "", "-"},
        {kFrontHome, "menu", true, 0, kFrontHome, false, "", "-"},
        {kFrontHome, "collections", true, 0, kFrontHome, false, "", "-"},
        {kFrontHome, "hotkeys", true, 0, kFrontHome, false, "", "-"},
        {kFrontHome, "multiplayer", true, 0, kFrontMultiplayer, false, "", "-"},
        {kFrontHome, "mods", true, 0, kFrontHome, false, "", "-"},
        {kFrontHome, "settings", true, 0, kFrontHome, false, "", "-"},
        {kFrontHome, "elsewhere", true, 0, kFrontHome, false, "", "-"},
        {kFrontSkirmish, "exit", true, 17, kFrontSkirmish, true, "", "-"},
        {kFrontSkirmish, "campaign", true, 17, kFrontSkirmish, false, "campaign", "-"},
        {kFrontSkirmish, "menu", true, 17, kFrontSkirmish, false, "", "-"},
        {kFrontSkirmish, "skirmish", true, 0, kFrontSkirmish, false, "", "-"},
        {kFrontSkirmish, "hotkeys", true, 0, kFrontSkirmish, false, "", "-"},
        {kFrontCampaign, "intro", true, 18, kFrontCampaign, false, "intro", "-"},
        {kFrontCampaign, "campaign", true, 0, kFrontCampaign, false, "", "-"},
        {kFrontReplays, "exit", true, 20, kFrontReplays, true, "", "-"},
        {kFrontReplays, "skirmish", true, 20, kFrontReplays, false, "skirmish", "-"},
        {kFrontBench, "exit", true, 2, kFrontBench, false, "", "-"},
        {kFrontBench, "menu", true, 0, kFrontHome, false, "", "-"},
        {kFrontTrainer, "intro", true, 8, kFrontHome, false, "", "-"},
        {kFrontLab, "skirmish", true, 3, kFrontHome, false, "", "skirmish"},
        {kFrontMultiplayer, "credits", true, 9, kFrontHome, false, "", "-"},
        {kFrontScore, "menu", true, 31, kFrontScore, false, "", "-"},
        {kFrontScore, "exit", true, 31, kFrontScore, true, "", "-"},
        {kFrontScore, "intro", true, 0, kFrontScore, false, "", "-"},
        {kFrontScore, "skirmish", true, 0, kFrontScore, false, "", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(front_screen_name(c.screen)) + " -> " + c.name);
        front_shell_reset();
        // "Ghost" has no kept profile, so the setting is filled in but does not read: the campaign
        // or skirmish must then not start.
        settings_set_text("vantrell", "profile", c.profile ? "Wren" : "Ghost");
        front_set_screen(c.screen);
        // Opened by hand so that the last check can tell a menu that was closed from one that was
        // never open.
        front_set_drop_menu(true);
        front_navigate(c.name);
        EXPECT_EQ(front_exit_code(), c.exit);
        EXPECT_EQ(front_current_screen(), c.after);
        EXPECT_EQ(front_quit_requested(), c.quit);
        EXPECT_EQ(front_take_remembered(), c.remembered);
        // Taken before the flag is checked: taking the target leaves the flag up, and it is the
        // login that takes the flag later. A null target stands for the campaign, which the table
        // writes as an empty text.
        const char* target = front_take_single_player_target();
        if (std::string(c.target) == "-") {
            EXPECT_FALSE(front_single_player_flag());
        } else {
            EXPECT_TRUE(front_single_player_flag());
            EXPECT_EQ(std::string(target != nullptr ? target : ""), c.target);
        }
        // a navigable name closes the drop menu; a refused one, and any on the score screen, leave it open
        const bool closes = c.screen != kFrontScore && front_is_navigable(c.name);
        EXPECT_EQ(front_drop_menu_open(), !closes);
    }
}

// A screen's answer counts on that screen alone. 19 leaves the replays with code 19, but the same
// number from the campaign gives 0 and changes nothing.
TEST_F(FrontNav, ScreensAnswersBecomeCodesOrHome) {
    struct Case {
        uint32_t screen;
        int32_t  answer;
        int32_t  exit;
        uint32_t after;
    };
    // The single-player and score screens pass their own numbers on as exit codes. The others
    // translate: 22, 24, 28 and 30 become 256, the code of a prepared game, 27 becomes 4, and 23,
    // 25, 26 and 29 go home without ending the loop.
    const Case cases[] = {
        {kFrontSkirmish, 16, 16, kFrontSkirmish},
        {kFrontSkirmish, 17, 17, kFrontSkirmish},
        {kFrontSkirmish, 0, 0, kFrontSkirmish},
        {kFrontCampaign, 18, 18, kFrontCampaign},
        {kFrontCampaign, 21, 21, kFrontCampaign},
        {kFrontCampaign, 19, 0, kFrontCampaign},
        {kFrontReplays, 19, 19, kFrontReplays},
        {kFrontReplays, 20, 20, kFrontReplays},
        {kFrontReplays, 16, 0, kFrontReplays},
        {kFrontBench, 22, 256, kFrontBench},
        {kFrontBench, 23, 0, kFrontHome},
        {kFrontTrainer, 24, 256, kFrontTrainer},
        {kFrontTrainer, 25, 0, kFrontHome},
        {kFrontMultiplayer, 26, 0, kFrontHome},
        {kFrontMultiplayer, 27, 4, kFrontMultiplayer},
        {kFrontMultiplayer, 28, 256, kFrontMultiplayer},
        {kFrontLab, 29, 0, kFrontHome},
        {kFrontLab, 30, 256, kFrontLab},
        {kFrontScore, 31, 31, kFrontScore},
        {kFrontScore, 30, 0, kFrontScore},
        {kFrontHome, 16, 0, kFrontHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(front_screen_name(c.screen)) + " answers " + std::to_string(c.answer));
        front_shell_reset();
        front_set_screen(c.screen);
        front_apply_result(c.answer);
        EXPECT_EQ(front_exit_code(), c.exit);
        EXPECT_EQ(front_current_screen(), c.after);
    }
}

// An earlier skirmish choice may have left the flag up. Choosing a match in multiplayer must drop
// it, or the flag would outlive the choice it belonged to.
TEST_F(FrontNav, AMatchToPlayClearsTheSinglePlayerFlagBeforeFour) {
    front_navigate("skirmish");
    ASSERT_EQ(front_exit_code(), 3);
    ASSERT_TRUE(front_single_player_flag());
    // Clears the code but not the flag, which gives the state the test needs: a flag from before
    // on the multiplayer screen.
    front_set_exit(0);
    front_set_screen(kFrontMultiplayer);
    front_apply_result(27);
    EXPECT_EQ(front_exit_code(), 4);
    EXPECT_FALSE(front_single_player_flag());
    EXPECT_FALSE(front_login_passed()) << "the login takes no flag that was cleared";
}

TEST_F(FrontNav, KeysOnHomeAndOnTheScreensThatTakeThemAll) {
    // H, the home tab, does nothing on home
    press({'H'});
    EXPECT_EQ(front_exit_code(), 0);
    EXPECT_FALSE(front_delay_running());
    // M, the multiplayer tab, fades out towards its screen as the other tabs do
    press({'M'});
    EXPECT_EQ(front_exit_code(), 0);
    EXPECT_TRUE(front_delay_running());
    // Ends the fade by hand, because a running one would drop or swallow what the following
    // presses ask for.
    front_delay_cancel();
    // D opens the Mods dialog at once, which then takes the keys until Escape closes it
    press({'D'});
    EXPECT_TRUE(front_mods_dialog_open());
    EXPECT_FALSE(front_delay_running());
    // With the Mods dialog open the N is the dialog's, so the notifications stay shown. On home
    // the same key would fold them.
    press({'N'});
    EXPECT_TRUE(front_notifications_shown());
    // Escape goes to the topmost thing first: here it closes the dialog and the exit code stays 0,
    // while on bare home it quits.
    press({kFrontKeyEscape});
    EXPECT_FALSE(front_mods_dialog_open());
    EXPECT_EQ(front_exit_code(), 0);
    // N folds and shows the notifications
    EXPECT_TRUE(front_notifications_shown());
    press({'N'});
    EXPECT_FALSE(front_notifications_shown());
    press({'N'});
    EXPECT_TRUE(front_notifications_shown());
    // F10 opens the drop menu; its letters then choose its items, B closes it
    press({kFrontKeyF10});
    EXPECT_TRUE(front_drop_menu_open());
    // While the drop menu is open its own letters count, so H means the hotkeys item and not the
    // home tab.
    press({'H'});  // "hotkeys" is refused: the menu stays
    EXPECT_TRUE(front_drop_menu_open());
    press({'B'});
    EXPECT_FALSE(front_drop_menu_open());
    press({kFrontKeyF10});
    // The item's navigation is carried out at once, without the fade that a tab gets, and closes
    // the menu.
    press({'I'});
    EXPECT_EQ(front_exit_code(), 8);
    EXPECT_FALSE(front_drop_menu_open());
    front_set_exit(0);
    // Escape and X quit at once, without any fade
    for (int32_t quit_key : {kFrontKeyEscape, static_cast<int32_t>('X')}) {
        front_set_exit(0);
        press({quit_key});
        EXPECT_EQ(front_exit_code(), 2);
        EXPECT_FALSE(front_delay_running());
    }
    // the single-player screens' own handlers get every key, F10 and Escape included
    for (uint32_t screen : {kFrontSkirmish, kFrontCampaign, kFrontReplays}) {
        front_set_exit(0);
        front_set_screen(screen);
        // Five keys that would each have an effect on home, given in one frame; the checks below
        // look for a trace of them in the code, the menu and the notifications.
        press({kFrontKeyF10, kFrontKeyEscape, 'X', 'S', 'N'});
        EXPECT_EQ(front_exit_code(), 0) << front_screen_name(screen);
        EXPECT_FALSE(front_drop_menu_open()) << front_screen_name(screen);
        EXPECT_TRUE(front_notifications_shown()) << front_screen_name(screen);
    }
    // the tool screens open the drop menu with F10 and leave the rest to their handlers
    front_set_screen(kFrontBench);
    // The same key that quits from home has no effect of its own here, as the bench's handler
    // would have to answer it.
    press({kFrontKeyEscape});
    EXPECT_EQ(front_exit_code(), 0);
    press({kFrontKeyF10});
    EXPECT_TRUE(front_drop_menu_open());
}

// The first choice wins: neither another tab nor an immediate name can change the target while the
// fade runs. The fade is stepped by hand here, so its exact length can be checked.
TEST_F(FrontNav, ASecondAnimatedNavigationInTheFadeIsDropped) {
    front_navigate_animated("skirmish");
    EXPECT_TRUE(front_delay_running());
    EXPECT_EQ(front_exit_code(), 0);
    front_navigate_animated("campaign");
    front_navigate_animated("exit");  // not eligible, and dropped too while one runs
    EXPECT_EQ(front_exit_code(), 0);
    // A step answers true when a fade was running at its start, the step that completes it
    // included, and false when there was nothing to run.
    EXPECT_TRUE(front_delay_step(0.03));
    EXPECT_TRUE(front_delay_step(1.0));  // a long frame counts 1/30 s
    EXPECT_TRUE(front_delay_step(0.03));
    EXPECT_EQ(front_exit_code(), 0) << "0.093 s of the 0.12 s fade";
    // 0.03 + 0.033 + 0.03 + 0.03 gives 0.123 s, which passes 0.12 s, so the navigation happens
    // within this step.
    EXPECT_TRUE(front_delay_step(0.03));
    EXPECT_FALSE(front_delay_running());
    EXPECT_EQ(front_exit_code(), 3);
    // The target is still the first name, so the dropped "campaign" left nothing behind.
    EXPECT_STREQ(front_take_single_player_target(), "skirmish");
    EXPECT_FALSE(front_delay_step(0.05));
}

TEST_F(FrontNav, AnimatedNavigationHappensAtOnceWhenItCannotFade) {
    // to the current screen: at once, and it changes nothing
    front_set_screen(kFrontSkirmish);
    front_navigate_animated("skirmish");
    EXPECT_FALSE(front_delay_running());
    EXPECT_EQ(front_exit_code(), 0);
    // "exit" never fades
    front_set_screen(kFrontHome);
    front_navigate_animated("exit");
    EXPECT_FALSE(front_delay_running());
    EXPECT_EQ(front_exit_code(), 2);
    // without a profile: at once, and the profile is asked for instead
    front_set_exit(0);
    // The profile is checked before the fade begins. Otherwise the screen would fade out towards a
    // place it cannot go to.
    settings_set_text("vantrell", "profile", "Ghost");
    front_navigate_animated("campaign");
    EXPECT_FALSE(front_delay_running());
    EXPECT_EQ(front_exit_code(), 0);
    EXPECT_NE(front_lines.find("no profile yet: campaign waits for one"), std::string::npos) << front_lines;
}

// Both conditions are needed, and the flag is used up by the attempt whether or not it passes.
TEST_F(FrontNav, LoginPassesOnlyWithTheFlagAndAReadableProfile) {
    struct Case {
        const char* profile;
        bool        flag;
        bool        passes;
    };
    const Case cases[] = {
        {"Wren", true, true}, {"Wren", false, false}, {"Ghost", true, false}, {"", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.flag ? " flagged" : ""));
        front_shell_reset();
        setenv("VANTRELL_FRONT", "1", 1);
        set_local_player_name("");
        front_lines.clear();
        // The readable name has to be set while navigating, because without it the navigation
        // would raise no flag. The profile under test is put in just before the login, which
        // covers a profile that stops being readable in between.
        settings_set_text("vantrell", "profile", "Wren");
        if (c.flag) {
            front_navigate("skirmish");
            ASSERT_TRUE(front_single_player_flag());
        }
        settings_set_text("vantrell", "profile", c.profile);
        EXPECT_EQ(front_login_passed(), c.passes);
        EXPECT_FALSE(front_single_player_flag()) << "the login takes the flag";
        // The player's name is filled in by a login that passes; a refused one leaves it empty.
        EXPECT_EQ(std::string(local_player_name), c.passes ? "Wren" : "");
        EXPECT_EQ(front_lines.find("profile Wren, the screen passed") != std::string::npos, c.passes);
    }
    // the login dialog's choice becomes the front end's profile
    front_set_profile_setting("Ashling");
    std::string stored;
    ASSERT_TRUE(settings_get_text("vantrell", "profile", stored));
    EXPECT_EQ(stored, "Ashling");
}

// Code 17 leads out of the skirmish screen, not out of the program, so the wish to quit has to be
// kept until the front end is entered again.
TEST_F(FrontNav, ExitOnASinglePlayerScreenQuitsAtTheNextEntry) {
    front_set_screen(kFrontSkirmish);
    front_navigate("exit");
    EXPECT_EQ(front_exit_code(), 17);
    // Reading the request clears it; if it stayed, every later entry would quit too.
    EXPECT_TRUE(front_take_quit_request());
    EXPECT_FALSE(front_take_quit_request()) << "the request is taken once";
}

TEST_F(FrontNav, PreparedStartsThatCannotStartAnswerTheWaitingRequest) {
    motion_reset();
    EXPECT_FALSE(front_has_prepared());
    // A prepared start holds either a map's path or a text to make a map from, and the other
    // argument is null. This one names a file that is not there, the later one gives a text.
    front_prepare_from_control(nullptr, "/nowhere/Fen Gone.kxm", true);
    EXPECT_TRUE(front_has_prepared());
    // 0 means that no game was played. The failed start is dropped and its reveal disarmed, so the
    // front end can go on as if nothing had been prepared.
    EXPECT_EQ(front_start_prepared(), 0);
    EXPECT_NE(front_lines.find("the map could not be started (for an .vqm, vantrell_vqm.log says why): "
                               "/nowhere/Fen Gone.kxm"),
              std::string::npos)
        << front_lines;
    EXPECT_FALSE(front_has_prepared()) << "nothing prepared stays for the next start";
    EXPECT_EQ(motion_intro_state(), kIntroIdle) << "no reveal stays armed for a later game";

    front_prepare_from_control("two armies on ash", nullptr, false);
    EXPECT_TRUE(front_has_prepared());
    EXPECT_EQ(front_start_prepared(), 0);
    EXPECT_NE(front_lines.find("the map could not be made (two armies on ash); vantrell_canvas.log says why"),
              std::string::npos)
        << front_lines;
    EXPECT_FALSE(front_has_prepared());
    EXPECT_EQ(motion_intro_state(), kIntroIdle);
}

// The multiplayer screen prepared a watched room match (its feed began): the prepared start plays it, and
// counts no game of the player's; one that cannot start leaves no reveal armed.
TEST_F(FrontNav, APreparedStartPlaysTheWatchedRoomMatch) {
    using test_support::lan_room;
    using test_support::lan_seat;
    motion_reset();
    test_support::start_lan_screen();
    lan_room.set_connected(true);
    // 2 is the state in which the watch can start; a start that succeeds moves it on to 3.
    lan_watch_record().state = 2;
    // Read before the start, since the check is that the count does not move, whatever it was.
    const int32_t games      = profile_read("Wren").games;
    EXPECT_EQ(front_start_prepared(), 1);
    EXPECT_EQ(lan_seat.watch_starts, 1);
    EXPECT_EQ(lan_watch_record().state, 3);
    EXPECT_EQ(profile_read("Wren").games, games) << "watching is no game of the player's";
    lan_watch_record().state = 2;
    // The fake seat now refuses the start but still counts the attempt, so watch_starts goes to 2
    // although nothing is played.
    lan_seat.watch_start_ok  = false;
    EXPECT_EQ(front_start_prepared(), 0);
    EXPECT_EQ(lan_seat.watch_starts, 2);
    EXPECT_EQ(motion_intro_state(), kIntroIdle) << "no reveal stays armed for a later game";
    // With no watch prepared, the prepared start is the other kinds' again.
    EXPECT_EQ(front_start_prepared(), 0);
    EXPECT_EQ(lan_seat.watch_starts, 2);
    test_support::put_away_lan_screen();
}

// --- on the loop ---

int32_t run_loop() {
    return front_frame_loop(1280, 720, 60);
}

TEST_F(FrontNav, TheSkirmishKeyFadesThenEndsWithThree) {
    fake.passes.push_back({key('S')});
    // A key for each pass, more than the fade can last, so that a pass which lets keys through
    // would show in keys_seen.
    for (int i = 0; i < 40; ++i) {
        fake.passes.push_back({key('Q')});
    }
    // Static because the content drawer is a plain function pointer and its lambda can capture
    // nothing. It keeps its values between runs of the test, hence the clear.
    static std::vector<size_t> keys_seen;
    keys_seen.clear();
    set_front_content([] { keys_seen.push_back(ui_frame_input().keys.size()); });
    EXPECT_EQ(run_loop(), 3);
    // the key arrives in pass 1; 0.12 s at 60 passes a second is 8 more passes of fade, all keys swallowed
    EXPECT_GE(fake.draws, 1 + 7);
    EXPECT_LE(fake.draws, 1 + 9);
    // Starts at 2 because pass 0 is empty and pass 1 holds the S that began the fade.
    for (size_t i = 2; i < keys_seen.size(); ++i) {
        EXPECT_EQ(keys_seen[i], 0u) << "pass " << i;
    }
}

TEST_F(FrontNav, EscapeOnHomeEndsThePassWithoutTheFade) {
    fake.passes.push_back({key('H')});
    fake.passes.push_back({key(kFrontKeyEscape)});
    EXPECT_EQ(run_loop(), 2);
    // each key arrives in the pass after the one it was queued for
    EXPECT_EQ(fake.draws, 3) << "H did nothing; Escape ended its own pass";
}

TEST_F(FrontNav, ABriefingRoomChoiceFadesLeavingEndsAtOnce) {
    struct Case {
        int32_t answer;  // 18 with its next classic screen above the low byte
        int32_t least_draws;
        int32_t most_draws;
    };
    // 18 + 256 x 7 is 1810: the low byte 18 is the exit code, the 7 above it the next screen. With
    // something above the low byte the loop fades for about 66 frames, 1.1 s at 60 a second; a
    // plain 18 ends in the first pass. The code returned is 18 in every case.
    const Case cases[] = {{18 + 256 * 7, 66, 69}, {18 + 256 * 9, 66, 69}, {18, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        front_shell_reset();
        fake = Fake{};
        set_front_machine(&kFakeMachine);
        front_set_screen(kFrontCampaign);
        // The result function is a plain pointer and cannot capture the case, so it reads this
        // static. The value is assigned on its own line because a static's initialiser runs just
        // once.
        static int32_t answer = 0;
        answer                = c.answer;
        set_front_result([] { return answer; });
        EXPECT_EQ(run_loop(), 18);
        EXPECT_GE(fake.draws, c.least_draws);
        EXPECT_LE(fake.draws, c.most_draws);
    }
}

// The prepared game is noticed before the first frame, so the loop returns 256 with nothing drawn.
TEST_F(FrontNav, ThePreparedGameEndsTheLoopAtOnce) {
    front_prepare_from_control(nullptr, "/maps/ready.kxm", false);
    EXPECT_EQ(run_loop(), 256);
    EXPECT_EQ(fake.draws, 0);
}

}  // namespace

namespace {

// The backdrop as the front end enters and moves between screens.
TEST_F(FrontNav, EachEntryShowsTheModsWorldOrTheNamedOneAndSetsTheMood) {
    struct Case {
        const char* what;
        const char* world_variable;  // null: unset
        const char* enter_variable;
        bool        second_entry;
        const char* remembered;  // a navigation chosen on a single-player screen
        const char* planet;      // null: the active mod's own world
        bool        mood_at_once;
        bool        reveal;
    };
    const Case cases[] = {
        {"the first entry with the intro", nullptr, "1", false, nullptr, nullptr, true, true},
        {"the first entry without the intro", nullptr, "0", false, nullptr, nullptr, true, false},
        {"a later entry glides and reveals nothing", nullptr, "1", true, nullptr, nullptr, false, false},
        {"the named world comes after the mod's", "eloth:fallen", "0", false, nullptr, "eloth:fallen", true,
         false},
        {"an unknown named world is tessar", "atlantis", "0", false, nullptr, "tessar", true, false},
        {"a remembered navigation that stays home glides home", nullptr, "1", false, "campaign", nullptr,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front_shell_reset();
        set_front_machine(&kFakeMachine);
        c.world_variable != nullptr ? setenv("VANTRELL_FRONT_WORLD", c.world_variable, 1)
                                    : unsetenv("VANTRELL_FRONT_WORLD");
        setenv("VANTRELL_FRONT_ENTER", c.enter_variable, 1);
        // Starts from another mood on purpose: its field of view is 56 and home's is 52. After the
        // entry, 52 means the mood was set at once, and 56 with a target of 52 means it glides.
        front_world_mood("settings", true);
        // Makes the first entry here, ends its reveal and sets the other mood again, so that the
        // entry checked below is the second one.
        if (c.second_entry) {
            front_enter_world();
            planet_reveal_skip();
            front_world_mood("settings", true);
        }
        if (c.remembered != nullptr) {
            // leaving the skirmish screen by a tab remembers it for the next entry; without a profile the
            // campaign then waits for one, at home
            settings_set_text("vantrell", "profile", "Nobody");
            front_set_screen(kFrontSkirmish);
            front_navigate(c.remembered);
            // Leaving set a code and stayed on the skirmish screen. Both are put back to what an
            // entry begins with, while the remembered name stays.
            front_set_exit(0);
            front_set_screen(kFrontHome);
        }
        // The first entry of a two-entry case names its world as well, so its lines are removed
        // before the one under test.
        front_lines.clear();
        front_enter_world();
        const PortModList& list = mod_list();
        const int          mod  = active_mod_index();
        // The expected world is read from the active mod, so the test holds whichever mod that is;
        // tessar stands in when there is no active mod.
        const std::string  own  = mod >= 0 && mod < static_cast<int>(list.mods.size()) ? list.mods[mod].world
                                                                                       : std::string("tessar");
        const std::string  planet = c.planet != nullptr ? c.planet : own;
        const PlanetRow&   row    = planet_rows()[front_world().current];
        EXPECT_EQ(row.key, planet == "atlantis" ? std::string("tessar") : planet);
        // A negative value means no change of planet is waiting, so the world did not arrive by a
        // transition.
        EXPECT_LT(front_world().pending, 0) << "shown at once";
        EXPECT_EQ(front_world().target_fov, 52) << "home's mood";
        EXPECT_EQ(front_world().fov, c.mood_at_once ? 52.0f : 56.0f);
        // The timer is negative when no reveal runs and counts up from 0 while one does.
        EXPECT_EQ(front_world().reveal_timer >= 0, c.reveal);
        EXPECT_NE(front_lines.find(std::string("world ") + row.key + " (" + row.name + ")"),
                  std::string::npos)
            << front_lines;
    }
    // The fixture does not clear these two, and a world or intro setting left behind would change
    // the entries of later tests.
    unsetenv("VANTRELL_FRONT_WORLD");
    unsetenv("VANTRELL_FRONT_ENTER");
}

TEST_F(FrontNav, TheOpeningTheEnvironmentAsksIsNavigatedToOnceARun) {
    struct Case {
        const char* open;
        int32_t     exit;
        const char* target;  // the single-player target, "-" for none
    };
    const Case cases[] = {
        {"skirmish", kFrontExitSinglePlayer, "skirmish"},
        {"replays", kFrontExitSinglePlayer, "replays"},
        {"exit", kFrontExitQuit, "-"},
        {"collections", 0, "-"},  // a table's name that is never navigated to
        {"nowhere", 0, "-"},
        {"", 0, "-"},
    };
    settings_set_text("vantrell", "profile", "Wren");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        // The reset also makes the opening count as not yet used, so that every case acts as a new
        // run.
        front_shell_reset();
        set_front_machine(&kFakeMachine);
        setenv("VANTRELL_FRONT_OPEN", c.open, 1);
        front_enter_world();
        EXPECT_EQ(front_exit_code(), c.exit);
        const char* target = front_take_single_player_target();
        // Unlike in the navigation table, a null target is written "-" here, so this table could
        // not tell the campaign from no target.
        EXPECT_EQ(std::string(target != nullptr ? target : "-"), c.target);
        // Once a run: the next entry stays home.
        front_set_exit(0);
        front_set_screen(kFrontHome);
        // The variable is still set at this second entry, so staying home shows that the opening
        // was used up and not that it was missing.
        front_enter_world();
        EXPECT_EQ(front_exit_code(), 0);
        EXPECT_EQ(front_current_screen(), kFrontHome);
    }
    unsetenv("VANTRELL_FRONT_OPEN");
}

// The input should end the reveal early, not wait for it. Each case runs three short passes and
// then looks at whether the reveal is still under way.
TEST_F(FrontNav, AKeyOrClickDuringTheRevealShowsThePlanetAtOnce) {
    struct Case {
        const char*                          what;
        std::vector<plat::PortWindowMessage> input;
        bool                                 skipped;
    };
    plat::PortWindowMessage click;
    click.message      = plat::kMsgLeftDown;
    const Case cases[] = {
        {"nothing asked: the reveal goes on", {}, false},
        {"a key", {key('H')}, true},
        {"a click", {click}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front_world_reset();
        front_world_mood("home", true);
        planet_reveal_start();
        fake = Fake{};
        // An empty first queue, so that the reveal is already running on a drawn frame when the
        // input comes.
        fake.passes.push_back({});
        fake.passes.push_back(c.input);
        plat::PortWindowMessage quit;
        quit.message = plat::kMsgQuit;
        // A quit message ends the loop with code 2, so the case needs no key of its own, which
        // would itself skip the reveal.
        fake.passes.push_back({quit});
        EXPECT_EQ(run_loop(), 2);
        // three passes of 1/60 s: a reveal still running is short of its 1.1 s
        EXPECT_EQ(front_world().reveal_timer < 0, c.skipped);
        // 1 is the planet fully shown; a skipped reveal jumps to it instead of stopping half way.
        EXPECT_EQ(front_world().reveal == 1, c.skipped);
    }
}

TEST_F(FrontNav, ScreensThatGoHomeGlideToTheHomeMood) {
    // Set at once, so the field of view starts at the campaign's 44 and differs from home's 52.
    front_world_mood("campaign", true);
    front_set_screen(kFrontBench);
    front_navigate("menu");
    EXPECT_EQ(front_current_screen(), kFrontHome);
    EXPECT_EQ(front_world().target_fov, 52);
    // No frame has run since the navigation, so just the target has moved and the value still has
    // the whole way to glide.
    EXPECT_EQ(front_world().fov, 44) << "by transition";
}

// A second clock, in milliseconds, for the hold on presents. It is kept apart from fake.now, which
// counts nanoseconds, so the hold and the time away can be moved separately.
uint64_t present_now = 5'000;
uint64_t present_clock_ms() {
    return present_now;
}

// Leaving towards a single-player screen does two things: it holds the presents for a while and
// stamps the time, which the next entry reports. Leaving by another code must do neither.
TEST_F(FrontNav, LeavingForASinglePlayerScreenHoldsPresentsAndTheNextEntryTimesTheClassicScreens) {
    struct Case {
        const char* what;
        const char* name;  // what home navigates to before the front end leaves
        bool        held;
    };
    const Case cases[] = {
        {"skirmish: code 3 with its target", "skirmish", true},
        {"campaign: code 3 with its target", "campaign", true},
        {"exit: code 2", "exit", false},
        {"intro: code 8", "intro", false},
    };
    set_present_clock(&present_clock_ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front_shell_reset();
        set_front_machine(&kFakeMachine);
        clear_present_pause();
        fake        = Fake{};
        present_now = 5'000;
        front_navigate(c.name);
        front_hold_after_leaving(front_exit_code());
        EXPECT_EQ(presents_paused(), c.held);
        // 1499 ms is the last moment of the hold and the 1 ms added next reaches 1500, which pins
        // the limit to the millisecond.
        present_now += 1'499;
        EXPECT_EQ(presents_paused(), c.held);
        present_now += 1;
        EXPECT_FALSE(presents_paused()) << "the hold lasts 1.5 s";
        // Takes the target as the classic side would, where one was set. Both arms are made void
        // because the conditional needs them to agree.
        front_single_player_flag() ? (void)front_take_single_player_target() : void();
        // 250,000,000 ns is the 250.0 ms looked for in the log. Nothing else moves this clock
        // between the hold and the loop, so the figure comes out exact.
        fake.now += 250'000'000;  // the classic screens take a quarter of a second
        front_lines.clear();
        // X on home quits with code 2, a short way to make an entry and leave again.
        fake.passes.push_back({key('X')});
        front_set_exit(0);
        EXPECT_EQ(run_loop(), 2);
        EXPECT_EQ(front_lines.find("back from 1.17's screens in 250.0 ms") != std::string::npos, c.held)
            << front_lines;
        // the stamp is said once
        front_lines.clear();
        // A second entry with no leaving in between must not report the old time again.
        fake.passes.push_back({key('X')});
        EXPECT_EQ(run_loop(), 2);
        EXPECT_EQ(front_lines.find("back from"), std::string::npos);
    }
    // Both are global state outside the fixture's care, and a fake clock or a hold left in place
    // would reach later tests.
    set_present_clock(nullptr);
    clear_present_pause();
}

}  // namespace

namespace {

// The world comes from the active mod's own description. A mod that gives none gets skarn, not the
// tessar that an unknown name in the environment leads to.
TEST_F(FrontNav, TheEntryShowsTheActiveModsWorldAndSkarnForAModThatNamesNone) {
    test_support::TestModsFolder mods;
    mods.add("lit", R"({"id": "lit", "world": "quellor"})");
    mods.add("plainworld", R"({"id": "plainworld"})");
    // A world named in the environment comes after the mod's and would hide it.
    unsetenv("VANTRELL_FRONT_WORLD");
    setenv("VANTRELL_FRONT_ENTER", "0", 1);
    struct Case {
        const char* mod;
        const char* world;
    };
    for (const Case c : {Case{"lit", "quellor"}, Case{"plainworld", "skarn"}}) {
        SCOPED_TRACE(c.mod);
        // Without this the second mod's entry would count as a later one and could still hold the
        // first mod's planet.
        front_world_reset();
        settings_set_text("vantrell", "mod", c.mod);
        // The scan has to follow the setting, because the active index checked next must point to
        // the mod just chosen.
        rescan_mods();
        ASSERT_EQ(mod_list().mods[active_mod_index()].id, c.mod);
        front_enter_world();
        EXPECT_STREQ(planet_rows()[front_world().current].key, c.world);
        EXPECT_LT(front_world().pending, 0) << "at once";
    }
    unsetenv("VANTRELL_FRONT_ENTER");
}

}  // namespace
