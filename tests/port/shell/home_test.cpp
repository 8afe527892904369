// The home screen in the program's process, run by the shell's own frame loop on a fake clock, presenter
// and message queue: what the profile card and the avatar show, where the hero card's buttons lead, which
// notes show as toasts, the drop panels' answers, the clock that cannot read the time, and the two entrance
// animations on a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/window.h"
#include "port/base/port_settings.h"
#include "port/data/port_modlist.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_notes.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_home.h"
#include "tests/support/front_fake_passes.h"
#include "tests/support/kept_profiles.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"

namespace {

// --- the fake machine: a clock that moves as the loop waits, and the messages of each coming pass ---
struct Fake : test_support::FakeFrontPasses {
    int32_t width = 1920, height = 1080;
};
Fake fake;

uint64_t fake_now() {
    return fake.now;
}
void fake_wait(uint64_t ns) {
    fake.now += ns;
}
bool fake_take(plat::PortWindowMessage* message) {
    return fake.take(message);
}
// The window's hook with its hidden-window filter off: the intake itself.
void fake_dispatch(const plat::PortWindowMessage& message) {
    ui_input_message(message.message, message.wparam, message.lparam);
}
void fake_client(int32_t* w, int32_t* h) {
    *w = fake.width;
    *h = fake.height;
}
bool fake_begin(int32_t w, int32_t h, int32_t* dw, int32_t* dh) {
    fake.next_pass();
    *dw = w;
    *dh = h;
    return true;
}
bool fake_draw(int32_t, int32_t, float, int32_t, const char*) {
    fake.now += 2'000'000;
    return true;
}
const PortFrontMachine kFakeMachine = {&fake_now,    &fake_wait,  &fake_take, &fake_dispatch,
                                       &fake_client, &fake_begin, &fake_draw};

plat::PortWindowMessage msg(uint32_t message, uint64_t wparam, int64_t lparam) {
    plat::PortWindowMessage m;
    m.message = message;
    m.wparam  = wparam;
    m.lparam  = lparam;
    return m;
}
int64_t at(float x, float y) {
    return (static_cast<int64_t>(std::lround(y)) & 0xFFFF) << 16 |
           (static_cast<int64_t>(std::lround(x)) & 0xFFFF);
}
// Passes: the pointer moves there, goes down, comes up; then a few quiet passes and a quit.
void click_at(float x, float y) {
    fake.passes.push_back({msg(plat::kMsgMouseMove, 0, at(x, y))});
    fake.passes.push_back({msg(plat::kMsgLeftDown, 0, at(x, y))});
    fake.passes.push_back({msg(plat::kMsgLeftUp, 0, at(x, y))});
}
void quiet(int32_t passes) {
    for (int32_t i = 0; i < passes; ++i) {
        fake.passes.push_back({});
    }
}
void then_quit() {
    fake.passes.push_back({msg(plat::kMsgQuit, 0, 0)});
}
// run: the loop over what was queued (a quit at the end); its exit code.
int32_t run() {
    then_quit();
    return front_frame_loop(fake.width, fake.height, 60);
}
// laid_out: a few passes of the loop with no input, so that the last layout holds every element.
void laid_out() {
    quiet(2);
    run();
}
PortLayoutBox box_of(const char* name, uint32_t index = 0) {
    const PortLayoutElementData data = ui_element_box(ui_id(name, index));
    EXPECT_TRUE(data.found) << name << " " << index;
    return data.box;
}
bool laid(const char* name, uint32_t index = 0) {
    return ui_element_box(ui_id(name, index)).found;
}
void click_on(const char* name, uint32_t index = 0) {
    const PortLayoutBox b = box_of(name, index);
    click_at(b.x + b.w / 2, b.y + b.h / 2);
}

// --- what a box shows: the atlas places of the glyphs of one colour inside it, against a text laid out
// alone through the kit in the same face and size ---
using Glyphs = std::vector<std::pair<float, float>>;
bool same_colour(const float* c, const PortColour& want) {
    return std::fabs(c[0] - want.r) < 1e-3f && std::fabs(c[1] - want.g) < 1e-3f &&
           std::fabs(c[2] - want.b) < 1e-3f;
}
Glyphs glyphs_in(const PortLayoutBox& b, const PortColour& colour) {
    Glyphs              out;
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    for (int32_t i = 0; i < count; ++i) {
        const PortDrawItem& it = items[i];
        const float         cx = it.rect[0] + it.rect[2] / 2, cy = it.rect[1] + it.rect[3] / 2;
        if (it.shape[2] == kUiGlyph && it.color[3] > 0.99f && same_colour(it.color, colour) && cx >= b.x &&
            cx <= b.x + b.w && cy >= b.y && cy <= b.y + b.h) {
            out.push_back({it.uv[0], it.uv[1]});
        }
    }
    return out;
}
Glyphs glyphs_of_text(const std::string& text, int32_t font, float size, float spacing) {
    const PortColour mark = {0.25f, 0.5f, 0.75f, 1};
    ui_draw_begin(fake.width, fake.height);
    ui_frame_stores_reset();
    ui_begin_frame(-1, -1, false);
    PortUiElement root = ui_decl("alone", 0);
    ui_open(root);
    ui_text(ui_frame_string(text), font, size, spacing, mark, -1, 0, kUiWrapNever);
    ui_close();
    ui_end_layout();
    return glyphs_in({0, 0, static_cast<float>(fake.width), static_cast<float>(fake.height)}, mark);
}

std::time_t unreadable_time() {
    return std::numeric_limits<std::time_t>::max();
}

constexpr const char* kOneNote = R"({"entries": [{"id": "v2", "title": "Fen roads", "line": "Roads."}]})";
constexpr const char* kThreeNotes =
    R"({"entries": [{"id": "v3", "title": "Three", "line": "c"}, {"id": "v2", "title": "Two", "line": "b"},
       {"kind": "announcement", "id": "a1", "title": "One", "line": "a"}]})";

class Home : public ::testing::Test {
protected:
    void SetUp() override {
        fake = Fake{};
        test_support::start_front_loop(&kFakeMachine);
        settings_set_text("vantrell", "profile", "");
        settings_set_text("vantrell", "notesDismissed", "");
        notes_reset(kOneNote);
    }
    void TearDown() override {
        test_support::put_away_front_loop();
        notes_reset();
    }
    void profile(const std::string& name) {
        profiles_.add(name.c_str());
        settings_set_text("vantrell", "profile", name);
    }
    test_support::TestSettingsStore settings_;
    test_support::KeptProfiles      profiles_;
};

TEST_F(Home, TheProfileCardAndTheAvatarShowTheProfile) {
    struct Case {
        const char* profile;  // null: none
        const char* card;
        const char* avatar;
    };
    const Case cases[] = {
        {nullptr, "Create a profile", "+"},
        {"alma", "alma", "A"},
        {"\xC3\xA9lan", "\xC3\xA9lan", "\xC3\xA9"},
        {"Wren", "Wren", "W"},
        {"7th", "7th", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        SetUp();
        if (c.profile != nullptr) {
            profile(c.profile);
        }
        laid_out();
        const PortThemePalette& p      = theme_palette();
        const Glyphs            card   = glyphs_in(box_of("cardtab"), p.homeKicker);
        const Glyphs            avatar = glyphs_in(box_of("avatar"), p.homeLabel);
        ASSERT_FALSE(card.empty());
        ASSERT_FALSE(avatar.empty());
        EXPECT_EQ(card, glyphs_of_text(c.card, kFontText, 18, 0));
        EXPECT_EQ(avatar, glyphs_of_text(c.avatar, kFontWide, 40, 0));
        TearDown();
    }
    // A profile whose classic file does not read is no profile.
    SetUp();
    settings_set_text("vantrell", "profile", "Gone");
    laid_out();
    const Glyphs card = glyphs_in(box_of("cardtab"), theme_palette().homeKicker);
    EXPECT_EQ(card, glyphs_of_text("Create a profile", kFontText, 18, 0));
}

TEST_F(Home, TheAvatarTakesTheWholeFirstCharacter) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"", "+"},
        {"alma", "A"},
        {"zed", "Z"},
        {"\xC3\xA9lan", "\xC3\xA9"},
        {"\xE2\x82\xAC"
         "uro",
         "\xE2\x82\xAC"},
        {"\xF0\x9F\x90\xBA"
         "wolf",
         "\xF0\x9F\x90\xBA"},
        {"\xFF"
         "bad",
         "\xFF"},  // no character starts so: the byte as it is
        {"\xC3"
         "(",
         "\xC3"},              // a cut sequence
        {"\xE2\x82", "\xE2"},  // too short
        {"\x80"
         "x",
         "\x80"},  // a continuation byte first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(avatar_text(c.name), c.shown) << c.name;
    }
}

TEST_F(Home, TheHeroButtonsLeadByTheEntrysKind) {
    // The game's own entry: two buttons, both to the campaign (which leaves for the classic flow with the
    // campaign as its target).
    for (const uint32_t index : {0u, 1u}) {
        SetUp();
        profile("Wren");
        laid_out();
        ASSERT_TRUE(laid("cta", 0) && laid("cta", 1));
        const Glyphs kicker = glyphs_in(box_of("hero"), theme_palette().homeKicker);
        EXPECT_EQ(kicker, glyphs_of_text("THE GAME", kFontText, 18, 0.18f));
        laid_out();
        click_on("cta", index);
        EXPECT_EQ(run(), kFrontExitSinglePlayer) << index;
        EXPECT_EQ(front_take_single_player_target(), nullptr) << "the campaign";
        TearDown();
    }
    // A mod whose entry is a canvas: one button, and the front end ends with 256 for the prepared start.
    SetUp();
    test_support::TestModsFolder mods;
    mods.add("cv", R"({"id": "cv", "name": "Canvas Fields", "line": "Paint a battle.",
                        "modes": [{"id": "canvas"}]})");
    mods.use("cv");
    laid_out();
    ASSERT_TRUE(laid("cta", 0));
    EXPECT_FALSE(laid("cta", 1));
    click_on("cta", 0);
    quiet(80);  // the exit fade of 1.1 s
    EXPECT_EQ(run(), kFrontExitPrepared);
    // Its kicker says it is a mod, not the game.
    laid_out();
    const Glyphs kicker = glyphs_in(box_of("hero"), theme_palette().homeKicker);
    EXPECT_EQ(kicker, glyphs_of_text("ACTIVE MOD", kFontText, 18, 0.18f));
}

TEST_F(Home, ToastsShowTheNotesNotDismissed) {
    struct Case {
        const char* notes;
        const char* dismissed;
        int32_t     shown;
        bool        clear_all;
    };
    const Case cases[] = {
        {kOneNote, "", 1, false},         {kThreeNotes, "", 3, true},          {kThreeNotes, "v3", 2, true},
        {kThreeNotes, "v3 a1", 1, false}, {kThreeNotes, "v3 v2 a1", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notes).substr(0, 40) + " / " + c.dismissed);
        SetUp();
        settings_set_text("vantrell", "notesDismissed", c.dismissed);
        notes_reset(c.notes);
        laid_out();
        EXPECT_EQ(laid("toasts"), c.shown > 0) << "no toasts laid out at all without a note";
        int32_t notes = 0;
        for (uint32_t i = 0; i < 3; ++i) {
            notes += laid("note", i) ? 1 : 0;
        }
        EXPECT_EQ(notes, c.shown);
        EXPECT_EQ(laid("clearall"), c.clear_all);
        TearDown();
    }
    // Folded by N, they are gone; Clear all dismisses every one, and the setting keeps that.
    SetUp();
    notes_reset(kThreeNotes);
    laid_out();
    fake.passes.push_back({msg(plat::kMsgKeyDown, 'N', 0)});
    quiet(2);
    run();
    EXPECT_FALSE(laid("toasts"));
    fake.passes.push_back({msg(plat::kMsgKeyDown, 'N', 0)});
    quiet(2);
    run();
    ASSERT_TRUE(laid("clearall"));
    click_on("clearall");
    quiet(2);
    run();
    EXPECT_FALSE(laid("toasts"));
    EXPECT_EQ(notes_unread_count(), 0);
    std::string kept;
    EXPECT_TRUE(settings_get_text("vantrell", "notesDismissed", kept));
    EXPECT_NE(kept.find("a1"), std::string::npos) << kept;
    // One note's close box dismisses that note alone.
    settings_set_text("vantrell", "notesDismissed", "");
    notes_reset(kThreeNotes);
    laid_out();
    click_on("notex", 1);
    quiet(2);
    run();
    EXPECT_TRUE(laid("note", 0));
    EXPECT_FALSE(laid("note", 1));
    EXPECT_TRUE(laid("note", 2));
}

TEST_F(Home, DropListAnswersBackForItsButtonAndForTheScrim) {
    static int32_t              answer = -3;
    static std::vector<int32_t> answers;
    set_front_content([] {
        const PortDropItem items[] = {{"Resume", 'R', true}, {"Save Game", 'S', true}, {"Quit", 'Q', false}};
        answer                     = drop_list("Game Menu", items, 3, "Back", 'B');
        answers.push_back(answer);
    });
    struct Case {
        const char*           what;
        std::function<void()> input;
        int32_t               answer;
    };
    const Case cases[] = {
        {"nothing", [] {}, -1},
        {"the back button", [] { click_on("menuback"); }, kDropBack},
        {"the scrim", [] { click_at(20, 20); }, kDropBack},
        {"an item", [] { click_on("dropitem", 1); }, 1},
        {"a disabled item", [] { click_on("dropitem", 2); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quiet(2);
        run();
        const PortLayoutBox panel = box_of("drop");
        EXPECT_NEAR(panel.w, ui_px(ui_scale(450)), 1);
        EXPECT_NEAR(panel.h, ui_px(ui_scale(76 * 3 + 230)), 1);
        answers.clear();
        c.input();
        run();
        int32_t seen = -1;
        for (const int32_t a : answers) {
            seen = a != -1 ? a : seen;
        }
        EXPECT_EQ(seen, c.answer);
    }
    set_front_content(nullptr);
}

TEST_F(Home, TheDropMenuOpensFromTheMenuButtonAndClosesFromBackAndTheScrim) {
    laid_out();
    ASSERT_FALSE(laid("drop"));
    click_on("taskmenu");
    quiet(2);
    run();
    ASSERT_TRUE(front_drop_menu_open());
    ASSERT_TRUE(laid("dropitem", 6));
    click_on("menuback");
    quiet(1);
    run();
    EXPECT_FALSE(front_drop_menu_open());
    front_set_drop_menu(true);
    laid_out();
    click_at(10, 500);
    quiet(1);
    run();
    EXPECT_FALSE(front_drop_menu_open()) << "the scrim closes it";
    // Show Credits, the fourth item, leaves for the credits.
    front_set_drop_menu(true);
    laid_out();
    click_on("dropitem", 3);
    EXPECT_EQ(run(), kFrontExitCredits);
}

TEST_F(Home, TheClockShowsDashesWhenTheTimeCannotBeRead) {
    EXPECT_EQ(clock_text(static_cast<std::time_t>(-1)), "--:--");
    EXPECT_EQ(clock_text(std::numeric_limits<std::time_t>::max()), "--:--");
    std::tm noon{};
    noon.tm_year  = 126;
    noon.tm_mon   = 10;
    noon.tm_mday  = 9;
    noon.tm_hour  = 7;
    noon.tm_min   = 5;
    noon.tm_isdst = -1;
    EXPECT_EQ(clock_text(std::mktime(&noon)), "07:05");

    set_home_time(&unreadable_time);
    laid_out();
    const Glyphs shown = glyphs_in(box_of("taskclock"), theme_palette().homeClock);
    EXPECT_EQ(shown, glyphs_of_text("--:--", kFontText, 16, 0.04f));
}

TEST_F(Home, TheTabsFollowTheScreenAndSkirmishLeadsToTheClassicFlow) {
    profile("Wren");
    laid_out();
    // Five tabs between six dividers, left to right after the emblem.
    float right = box_of("navhome").x + box_of("navhome").w;
    for (uint32_t m = 0; m < kHomeTabCount; ++m) {
        EXPECT_GE(box_of("nav", m).x, right);
        right = box_of("nav", m).x;
    }
    EXPECT_TRUE(laid("navdiv", kHomeTabCount));
    click_on("nav", 1);  // Skirmish
    quiet(20);           // the content's short fade first
    EXPECT_EQ(run(), kFrontExitSinglePlayer);
    EXPECT_STREQ(front_take_single_player_target(), "skirmish");
    // A tab not built yet (Multiplayer) does nothing.
    SetUp();
    profile("Wren");
    laid_out();
    click_on("nav", 2);
    quiet(20);
    EXPECT_EQ(run(), kFrontExitQuit);
}

TEST_F(Home, HoverAmountsMoveOverTheirTimeAndPersist) {
    laid_out();
    const PortLayoutBox tab = box_of("nav", 0);
    // 0.4 s of hover at 60 passes a second brings the amount to 1; half of it, to a half.
    for (int32_t i = 0; i < 12; ++i) {
        fake.passes.push_back({msg(plat::kMsgMouseMove, 0, at(tab.x + 4, tab.y + 4))});
    }
    run();
    EXPECT_NEAR(home_amounts().tab_hover[0], 0.5f, 0.1f);
    EXPECT_EQ(home_amounts().tab_hover[1], 0);
    quiet(20);
    run();
    EXPECT_FLOAT_EQ(home_amounts().tab_hover[0], 1);
    fake.passes.push_back({msg(plat::kMsgMouseMove, 0, at(5, 600))});
    quiet(30);
    run();
    EXPECT_FLOAT_EQ(home_amounts().tab_hover[0], 0);
}

// --- the animations ---

const PortHomeTransform* find(const std::vector<PortHomeTransform>& all, const std::string& name,
                              uint32_t index = 0) {
    for (const PortHomeTransform& t : all) {
        if (name == t.name && t.index == index) {
            return &t;
        }
    }
    return nullptr;
}

TEST_F(Home, TheIntroBringsTheBarDownAndSlidesTheToastsInOneAfterAnother) {
    ui_draw_begin(1280, 720);
    const float scale = ui_scale_factor();
    bool        ended = false;
    auto        at_t  = [&](double t, bool first, std::vector<int32_t> notes) {
        return home_intro_transforms(t, first, notes, &ended);
    };
    const auto bar = at_t(1.025, true, {0, 1});
    ASSERT_NE(find(bar, "bar"), nullptr);
    EXPECT_NEAR(find(bar, "bar")->zoom.alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(find(bar, "bar")->zoom.offsetY, -15 * scale, 1e-3f);
    EXPECT_FALSE(ended);
    // The avatar overshoots: 1.2 at half way, 1 at the end.
    EXPECT_NEAR(find(at_t(1.55, true, {}), "avatar")->zoom.scale, 1.2f, 1e-4f);
    EXPECT_NEAR(find(at_t(1.7, true, {}), "avatar")->zoom.scale, 1.0f, 1e-4f);

    // Toasts (notes 0 and 2 open, then Clear all) start at 1.75, 1.87 and 1.99 on a first entry and
    // 0.12 s apart from 0.25 on a later one, each taking 0.3 s.
    for (const bool first : {true, false}) {
        const double               s       = first ? 1.75 : 0.25;
        const std::vector<int32_t> open    = {0, 2};
        const char*                names[] = {"note", "note", "clearall"};
        const uint32_t             index[] = {0, 2, 0};
        for (int32_t k = 0; k < 3; ++k) {
            const double start  = s + 0.12 * k;
            const auto   before = at_t(start - 0.01, first, open);
            const auto   mid    = at_t(start + 0.15, first, open);
            ASSERT_NE(find(before, names[k], index[k]), nullptr) << k;
            EXPECT_EQ(find(before, names[k], index[k])->zoom.alpha, 0) << k;
            EXPECT_NEAR(find(before, names[k], index[k])->zoom.offsetX, ui_font_size(427), 1e-2f);
            const float e = find(mid, names[k], index[k])->zoom.alpha;
            EXPECT_GT(e, 0.3f);
            EXPECT_LT(e, 1.0f);
            EXPECT_NEAR(find(mid, names[k], index[k])->zoom.offsetX, ui_font_size(427) * (1 - e), 1e-2f);
            if (k > 0) {
                EXPECT_GT(find(mid, names[k - 1], index[k - 1])->zoom.alpha, e) << "the one before leads";
            }
        }
        // The end: past the last start plus 0.3 (and on a first entry past 1.4 s).
        const double last = s + 0.24 + 0.3;
        at_t(last - 0.005, first, open);
        EXPECT_FALSE(ended);
        EXPECT_TRUE(at_t(last + 0.005, first, open).empty());
        EXPECT_TRUE(ended);
    }
    // Without notes a later entry's intro is over at once; a first one runs its full course.
    at_t(0.56, false, {});
    EXPECT_TRUE(ended);
    at_t(1.39, true, {});
    EXPECT_FALSE(ended);
    at_t(2.06, true, {});
    EXPECT_TRUE(ended);
    // A single note has no Clear all to slide.
    EXPECT_EQ(find(at_t(2.0, true, {1}), "clearall"), nullptr);
}

TEST_F(Home, TheEnterAnimationBringsTheFrameAndThePanelIn) {
    ui_draw_begin(1920, 1080);
    bool       ended = false;
    const auto a     = screen_enter_transforms(0.2, "rppanel", &ended);
    EXPECT_EQ(find(a, "bar")->zoom.alpha, 0);
    EXPECT_NEAR(find(a, "bar")->zoom.offsetY, -90, 1e-3f);
    EXPECT_NEAR(find(a, "taskmenu")->zoom.offsetY, 90, 1e-3f);
    EXPECT_EQ(find(a, "rppanel")->zoom.alpha, 0);
    const auto b = screen_enter_transforms(0.7, "rppanel", &ended);
    EXPECT_NEAR(find(b, "rppanel")->zoom.alpha, 1, 1e-4f);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(screen_enter_transforms(0.76, "rppanel", &ended).empty());
    EXPECT_TRUE(ended);
}

TEST_F(Home, TheIntroTimerRunsInTheLoopAndStopsOnInput) {
    home_intro_start(true);
    quiet(10);
    run();
    const double grown = home_intro_timer();
    EXPECT_GT(grown, 0.15);
    EXPECT_LT(grown, 0.3);
    fake.passes.push_back({msg(plat::kMsgKeyDown, 'Q', 0)});
    run();
    EXPECT_EQ(home_intro_timer(), -1) << "a key stops it";
    // Left to run, it ends by itself past its last start.
    home_intro_start(false);
    quiet(60);
    run();
    EXPECT_EQ(home_intro_timer(), -1);
}

}  // namespace
