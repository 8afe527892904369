// The queries and actions on the active design, one table: a design the settings just replaced is not
// current, the hidden slots' range, the side insets before and after the first frame, the faint panel that
// does not count for the pointer, the preview mailbox, hover and leave fired once per change, a bound text
// showing the game's values, a style's music player, the input's tooltip on the design, the selection colour
// taken from the light; and the game's own readers of the design (the view's width, seeking).
#include "port/hud/port_hud_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/units/record/PlayerTables.h"
#include "port/hud/port_hud_input_tip.h"
#include "port/hud/port_hud_items.h"
#include "port/replay/replay_seek_calls.h"
#include "port/view/port_game_view.h"
#include "tests/port/hud/hud_active_stage.h"

namespace {

using namespace hud_test;

// Adds to the stage what the table's rows call through a HudQueries reference. These members are
// public because the rows' lambdas capture nothing and reach the playing design only through the
// fixture handed to them.
class HudQueries : public ActiveDesignStage {
public:
    // What the renderer does after a frame: builds the items and leaves a hit list.
    void draw_frame() {
        // ASSERT_NE in a void helper leaves the helper only, so a row goes on after a failed pick
        // and reports its own checks as well.
        std::vector<PortHudValue>* values  = nullptr;
        PortHudPainter*            painter = pick_hud_design(1920, 1080, values);
        ASSERT_NE(painter, nullptr);
        // One snapshot serves all calls. It has to be taken before build_panel_items, which reads
        // the game's values from it rather than from the game.
        static PortHudSnapshot snapshot;
        take_hud_snapshot(&snapshot);
        build_panel_items(*painter, snapshot);
        // One default hit is enough to make the list count as a drawn frame; the pointer row below
        // empties it again to show the difference.
        set_hud_hits({PortHudHit{}}, painter->designWidth);
    }
    // The painter's running number of started timelines, or -1 without a design. Rows compare it
    // with an earlier reading, so only the difference matters.
    int starts() { return hud_design_slot() != nullptr ? hud_design_slot()->painter.serial : -1; }
};

TEST_F(HudQueries, TheOperationsOnTheActiveDesign) {
    using Settings = std::vector<std::pair<std::string, std::string>>;
    // Rows are filled by position, so a row that gives a style has to write out the layout before
    // it, even when that is the default one.
    struct Case {
        const char*                      what;
        Settings                         settings;
        std::function<void(HudQueries&)> check;
        std::string                      layout = active_layout();
        std::string                      style  = "";  // the folder's style.json, when given
    };
    std::string with_time = active_layout(R"("mode":"replay",)");
    with_time.replace(with_time.find(R"({"slot":"menu"})"), 0, R"({"slot":"time"},)");
    std::string with_count = active_layout();
    // A replace of length 0 inserts the text layer in front of the menu slot. If active_layout no
    // longer held that exact text, find would give npos and replace would throw std::out_of_range.
    with_count.replace(with_count.find(R"({"slot":"menu"})"), 0,
                       R"({"id":"count","text":"{minerals}/{gas} at {time}"},)");
    std::string with_tip = active_layout();
    with_tip.replace(with_tip.find(R"({"id":"intro")"), 0,
                     R"({"id":"tipin","on":"tip.show","panel":"bar","end":"hold"},)");
    // The order of the rows matters twice. A row's index names its design, so the settings
    // "user:q1..." and "user:q6..." belong to the rows at index 1 and 6, and a row put in above
    // them means renumbering. Settings also carry over: the first row turns the tooltips off and a
    // later one has to turn them on.
    const Case cases[] = {
        {"an outdated design still plays but is not current",
         {},
         [](HudQueries& t) {
             t.draw_frame();
             EXPECT_TRUE(hud_design_current());
             EXPECT_TRUE(hud_has_seek_control());
             settings_set_text("hud", "tooltips", "off");
             // From here the loaded design is behind its settings: it stays in its slot and plays
             // on, but queries that need a current design say no until the next draw_frame picks
             // it anew.
             forget_hud_settings();
             EXPECT_TRUE(hud_design_slot()->plays);
             EXPECT_FALSE(hud_design_current());
             EXPECT_FALSE(hud_has_seek_control());
             t.draw_frame();
             EXPECT_TRUE(hud_has_seek_control()) << "current again once reloaded";
         }},
        {"hidden slots: only kinds 0 to 22, as the settings hide them",
         {{"user:q1.hide.time", "1"}},
         [](HudQueries&) {
             EXPECT_TRUE(hud_slot_hidden(kHudSlotTime));
             EXPECT_FALSE(hud_slot_hidden(kHudSlotApm));
             // One below the first kind and one past the last: both have to answer "not hidden"
             // instead of being looked up.
             EXPECT_FALSE(hud_slot_hidden(-1));
             EXPECT_FALSE(hud_slot_hidden(kHudSlotKindCount));
         }},
        {"side insets are 0 until the design was given a screen",
         {},
         [](HudQueries& t) {
             // Starting from -1 proves that the query writes both results even before a frame;
             // starting from 0 would hide a query that leaves them alone.
             double    left = -1, right = -1;
             // Read while the insets are still 0, so it is the full width that the last check
             // takes the column from.
             const int whole = game_view_width();
             hud_side_insets(left, right);
             EXPECT_EQ(left, 0);
             EXPECT_EQ(right, 0);
             t.draw_frame();
             hud_side_insets(left, right);
             EXPECT_DOUBLE_EQ(left, 120);
             EXPECT_EQ(right, 0);
             // The view's width loses the column: 120 of 1080 units of the frame's 480 lines.
             EXPECT_EQ(game_view_width(), static_cast<int>(std::floor(whole - 120.0 * 480 / 1080 + 0.5)));
         }},
        {"a panel at opacity 0.04 does not take the pointer",
         {},
         [](HudQueries& t) {
             EXPECT_FALSE(hud_point_over_panel(300, 20)) << "nothing drawn yet";
             t.draw_frame();
             EXPECT_TRUE(hud_point_over_panel(300, 20));
             EXPECT_TRUE(hud_point_over_panel(200, 40)) << "edges included";
             EXPECT_FALSE(hud_point_over_panel(1870, 1030)) << "the faint square";
             EXPECT_FALSE(hud_point_over_panel(1000, 500));
             // The design stays loaded and its panels stay placed; only the hit list is emptied,
             // and that alone makes the same point miss.
             clear_hud_hits();
             EXPECT_FALSE(hud_point_over_panel(300, 20)) << "a frame that drew nothing";
         }},
        {"the preview mailbox gives the request once",
         {},
         [](HudQueries&) {
             PortHudPreviewRequest request;
             request.x         = 10;
             request.loadCount = 7;
             post_hud_preview(request);
             request.loadCount = 8;
             post_hud_preview(request);  // a second post replaces the first
             const std::optional<PortHudPreviewRequest> first = take_hud_preview();
             ASSERT_TRUE(first.has_value());
             // 8 shows that the second post won. The x of 10 was set before both posts, so it
             // comes through with either.
             EXPECT_EQ(first->loadCount, 8u);
             EXPECT_FLOAT_EQ(first->x, 10);
             EXPECT_FALSE(take_hud_preview().has_value());
         }},
        {"hover and leave fire once per change",
         {},
         [](HudQueries& t) {
             t.draw_frame();
             // Read after the frame, so that timelines started with the design are not counted.
             // From here: entering starts one, moving inside the same panel none, leaving one, a
             // further call while already outside none, then one more for entering and one for
             // leaving.
             const int before = t.starts();
             hud_update_hover(true, 300, 20);
             hud_update_hover(true, 310, 25);
             EXPECT_EQ(t.starts(), before + 1);
             EXPECT_TRUE(t.playing("over"));
             hud_update_hover(true, 1000, 500);
             hud_update_hover(false, 0, 0);
             EXPECT_EQ(t.starts(), before + 2);
             EXPECT_TRUE(t.playing("out"));
             hud_update_hover(true, 300, 20);
             hud_update_hover(false, 300, 20);  // the input stops handling the HUD
             EXPECT_EQ(t.starts(), before + 4);
         }},
        {"the selection colour \"light\" is the design's light",
         {{"user:q6.light", "#ff8000"}, {"user:q6.selection", "light"}},
         [](HudQueries&) {
             float r = 0, g = 0, b = 0;
             ASSERT_TRUE(hud_selection_colour(r, g, b));
             EXPECT_FLOAT_EQ(r, 1.0f);
             // #ff8000 is 255, 128, 0 out of 255, so green is 128 / 255, about 0.502, and not
             // exactly one half.
             EXPECT_NEAR(g, 128 / 255.0f, 1e-6);
             EXPECT_FLOAT_EQ(b, 0.0f);
         }},
        {"no selection colour is none",
         {},
         [](HudQueries&) {
             float r = 0, g = 0, b = 0;
             EXPECT_FALSE(hud_selection_colour(r, g, b));
         }},
        {"a bound text shows the shown player's game as the frame's snapshot reads it",
         {},
         [](HudQueries& t) {
             int32_t        kept_minerals[kClassicPlayerSlots], kept_gas[kClassicPlayerSlots];
             const uint32_t kept_seconds = elapsed_game_seconds;
             std::memcpy(kept_minerals, player_minerals, sizeof kept_minerals);
             std::memcpy(kept_gas, player_gas, sizeof kept_gas);
             // Every slot gets the same amounts, so the text comes out the same whichever player
             // is shown.
             for (int i = 0; i < kClassicPlayerSlots; ++i) {
                 player_minerals[i] = 1250;
                 player_gas[i]      = 75;
             }
             elapsed_game_seconds = 3725;
             t.draw_frame();
             // All texts are gathered, not just the bound one, so the comparison also fails if
             // another layer shows text of its own.
             std::vector<std::string> texts;
             for (const PortHudPaintItem& item : t.design().painter.items) {
                 if (item.look != nullptr && !item.look->text.empty()) {
                     texts.push_back(item.look->text);
                 }
             }
             // The game's globals go back before the check, and no ASSERT in this row stands
             // between the change and this point that could leave early and pass the values on to
             // later rows.
             std::memcpy(player_minerals, kept_minerals, sizeof kept_minerals);
             std::memcpy(player_gas, kept_gas, sizeof kept_gas);
             elapsed_game_seconds = kept_seconds;
             // 3725 seconds are 62 minutes and 5 seconds; the minutes run past 59 instead of
             // turning into an hour.
             EXPECT_EQ(texts, std::vector<std::string>{"1250/75 at 62:05"});
         },
         with_count},
        {"a style's music player joins the playing design as its music panel, each layer named for its place",
         {},
         [](HudQueries& t) {
             t.draw_frame();
             const PortHudPainter& painter = t.design().painter;
             // Stops the row before a negative index is turned into a huge size_t on the next
             // line.
             ASSERT_GE(painter.musicPanel, 0);
             const PortHudPanel& panel = t.design().layout.panels[size_t(painter.musicPanel)];
             EXPECT_EQ(panel.id, "music");
             ASSERT_FALSE(panel.layers.empty());
             EXPECT_EQ(panel.layers.front().id, "w0-button-0");
             ASSERT_EQ(painter.musicLayers.size(), panel.layers.size());
             for (const PortHudMusicLayer& place : painter.musicLayers) {
                 EXPECT_GE(place.kind, 0) << "every layer of the built player names a place";
             }
         },
         active_layout(),
         R"({"kind":"hud-style","version":1,"looks":{"key":{"fill":"#303030"}},)"
         R"("musicPlayer":{"version":1,"materials":{"button":"key"}}})"},
        {"a tooltip the input asks for stands below the playing design's top bar and hides again",
         {{"tooltips", "on"}},  // an earlier row turned them off
         [](HudQueries& t) {
             t.draw_frame();
             PortHudPainter& painter = t.design().painter;
             ASSERT_GE(painter.tooltipPanel, 0) << "the style's tooltip joins the layout";
             PortHudTipContent tip;
             tip.title = "Open the {m}enu";
             tip.key   = "F10";
             tip.lines = {"Pauses a game alone"};
             PortHudHit hit;
             hit.e = 200;  // the bar's own units to the screen's: it stands at x 200
             // The control's box is in the bar's units: x 10 plus the shift of 200 puts it at 210
             // on the screen, and y 4 plus a height of 32 puts its lower edge at 36, the limit the
             // box is held to below.
             ASSERT_TRUE(show_hud_tip_at(7, tip, hit, {10, 4, 40, 32}));
             EXPECT_EQ(hud_tip_shown_id(), 7);
             EXPECT_TRUE(painter.tooltipVisible);
             EXPECT_EQ(painter.tipAnchorPanel, 0);
             EXPECT_EQ(painter.tip.title, "Open the {m}enu");
             PortHudRect box;
             ASSERT_TRUE(hud_panel_box(painter, painter.tooltipPanel, box));
             EXPECT_GE(box.y, 36) << "no room above a control at the top of the screen";
             EXPECT_GT(box.w, 0);
             EXPECT_GT(box.h, 0);
             EXPECT_LE(box.x + box.w, painter.designWidth);
             // The plate's outline is a path that begins with a move and ends by closing itself.
             EXPECT_EQ(painter.platePath.front(), 'M');
             EXPECT_EQ(painter.platePath.back(), 'Z');
             EXPECT_TRUE(t.playing("tipin")) << "the show timeline of the control's panel";
             hide_hud_tip();
             EXPECT_EQ(hud_tip_shown_id(), -1);
             EXPECT_FALSE(painter.tooltipWanted);
         },
         with_tip,
         R"({"kind":"hud-style","version":1,"tooltip":{}})"},
        {"with tooltips off the input's tooltip shows nothing",
         {{"tooltips", "off"}},
         [](HudQueries& t) {
             t.draw_frame();
             // Makes sure that the refusal below comes from the setting and not from a design
             // without a tooltip panel.
             ASSERT_GE(t.design().painter.tooltipPanel, 0) << "the design has a tooltip to show";
             PortHudTipContent tip;
             tip.title = "Open the menu";
             EXPECT_FALSE(show_hud_tip_at(8, tip, PortHudHit{}, {0, 0, 40, 40}));
             EXPECT_EQ(hud_tip_shown_id(), -1);
             EXPECT_FALSE(t.design().painter.tooltipVisible);
         },
         with_tip,
         R"({"kind":"hud-style","version":1,"tooltip":{}})"},
    };
    record_hud_game_start();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "q" + std::to_string(index++);
        // All rows run inside one test, so SetUp does not run between them; what the previous row
        // left in the slot, the console and the hit list has to be dropped by hand.
        drop_hud_design();
        reset_console_state();
        clear_hud_hits();
        if (!c.style.empty()) {
            // The style has to lie in the folder before the design is chosen and loaded.
            write_text(design_folder(name) + "style.json", c.style);
        }
        choose_design(name, c.layout, c.settings);
        // A failure here ends the whole table, while an ASSERT inside a check only leaves that
        // row's lambda and the next row still runs.
        ASSERT_TRUE(set_up_console()) << first_error();
        c.check(*this);
    }
}

// Asks the same three readers before a design is on screen and while it is current, and two of
// them again once its settings have changed.
TEST_F(HudQueries, SeekingTheStatsViewsAndTheCameraAskTheCurrentDesign) {
    std::string       layout = active_layout();
    const std::string seek   = R"({"rect":true,"action":"replay.seek"})";
    layout.replace(layout.find(seek), seek.size(), seek + R"(,{"slot":"stats","view":"popup"})");
    choose_design("mine", layout, {{"mapRaise", "60.7"}});
    EXPECT_FALSE(replay_seek_calls.seek_control_shown());
    EXPECT_EQ(view_hud_map_raise(), 0) << "no design on screen raises the map";
    EXPECT_FALSE(design_shows_stats_view(1));
    ASSERT_TRUE(set_up_console()) << first_error();
    EXPECT_TRUE(replay_seek_calls.seek_control_shown());
    EXPECT_TRUE(design_shows_stats_view(1));
    EXPECT_FALSE(design_shows_stats_view(0));
    // 60.7 is cut to 60, not rounded up to 61.
    EXPECT_EQ(view_hud_map_raise(), 60);
    settings_set_text("hud", "tooltips", "off");
    forget_hud_settings();
    EXPECT_FALSE(replay_seek_calls.seek_control_shown()) << "the design is about to be replaced";
    EXPECT_EQ(view_hud_map_raise(), 0);
}

}  // namespace
