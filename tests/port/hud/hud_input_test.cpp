// The mouse over a drawn HUD design, on synthetic hit lists and a fake classic console: which hit a point
// finds, what reaches the classic controls and where, the capture of a minimap drag, the presses of groups,
// stats pages and the menu during a benchmark, the tooltips' ids and texts as a playing design's painter
// is given them, the classic help shown on the HUD and its popup placed beside a panel, and the selection
// slot's grid over a unit scene's selection and its readout area.
#include "port/hud/port_hud_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/input_events.h"
#include "engine/base/input_handlers.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/base/screen.h"
#include "engine/console/hud_mouse.h"
#include "engine/console/status.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/hud_places.h"
#include "engine/net/TurnBuffer.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/formats/port_kovelblit.h"
#include "port/hud/port_hud_active.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_input_tip.h"
#include "port/hud/port_hud_selection.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_state_json.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/hud/port_hud_vocab.h"
#include "port/svc/svc_bench.h"
#include "port/svc/svc_control.h"
#include "port/view/port_tv_mode.h"
#include "tests/port/hud/hud_active_stage.h"
#include "tests/support/menu_stage.h"
#include "tests/support/outside_tool.h"
#include "tests/support/queued_commands.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

// The fake console: three dialogs, each a classic dialog with only its top left on the screen set.
DialogControl dialog_at(int16_t x, int16_t y) {
    DialogControl d{};
    d.rect.left = x;
    d.rect.top  = y;
    return d;
}
DialogControl minimap_dialog = dialog_at(0, 348);
DialogControl card_dialog    = dialog_at(500, 360);
DialogControl menu_dialog    = dialog_at(560, 300);

// The engine's mouse position, which the HUD puts a classic point in for the length of a forwarded event.
std::pair<int, int> engine_mouse() {
    int x = 0, y = 0;
    last_mouse_position(&x, &y);
    return {x, y};
}

DialogControl* as_control(DialogControl& d) {
    return &d;
}

struct Forwarded {
    int type = 0;
    int x = 0, y = 0;
    int mouse_x = 0, mouse_y = 0;      // where the engine's mouse was during the dispatch
    int classic_x = 0, classic_y = 0;  // where the console's record of the mouse saw it then
};

struct World {
    std::vector<Forwarded> forwarded;
    bool                   message_in_dispatch = false;  // a mouse message read during a dispatch
    int                    message_x = 0, message_y = 0;
};
World* world = nullptr;

bool fake_control_box(int kind, int index, DialogControl** dialog, ConsoleControlBox* box) {
    switch (kind) {
        case kConsoleMinimap:
            *dialog = as_control(minimap_dialog);
            *box    = {6, 6, 133, 133};
            return true;
        case kConsoleCard:
            *dialog = as_control(card_dialog);
            *box    = {int16_t(index % 3 * 46), int16_t(index / 3 * 40), int16_t(index % 3 * 46 + 35),
                       int16_t(index / 3 * 40 + 35)};
            return true;
        case kConsoleMenuPanel:
            *dialog = as_control(menu_dialog);
            *box    = {int16_t(index * 20), 0, int16_t(index * 20 + 19), 19};
            return true;
        default:
            return false;
    }
}

// Stands in for the classic dialogs' place among those that hear a forwarded event.
void record_forwarded(const HudMouseForwarded& forwarded, void*) {
    const DialogEvent* event = forwarded.event;
    int                mx = 0, my = 0;
    last_mouse_position(&mx, &my);
    world->forwarded.push_back(
        {event->type, event->x, event->y, mx, my, hud_mouse_record.classic_x, hud_mouse_record.classic_y});
    if (world->message_in_dispatch) {
        set_last_mouse_position(world->message_x, world->message_y);
    }
}

PortHudInputCalls fake_calls() {
    PortHudInputCalls c;
    c.control_box = fake_control_box;
    return c;
}

// A box of w x h local units standing at (x, y) in design units, scaled by s.
PortHudHit box_hit(double x, double y, double w, double h, int slot, int action, int panel,
                   const PortHudLayer* layer, double s = 1) {
    PortHudHit hit;
    hit.a = hit.d = s;
    hit.e         = x;
    hit.f         = y;
    hit.ia = hit.id = 1 / s;
    hit.ie          = -x / s;
    hit.iff         = -y / s;
    hit.width       = w;
    hit.height      = h;
    hit.slot        = slot;
    hit.action      = action;
    hit.panel       = panel;
    hit.layer       = layer;
    return hit;
}

PortHudLayer layer_with(const char* json) {
    PortHudLayer layer;
    EXPECT_TRUE(json_parse(json, layer.json)) << json;
    read_hud_layer_members(layer);
    return layer;
}

DialogEvent mouse_event(int type, int x, int y) {
    DialogEvent event{};
    event.type = static_cast<uint16_t>(type);
    event.x    = static_cast<int16_t>(x);
    event.y    = static_cast<int16_t>(y);
    return event;
}

bool send(int type, int x, int y) {
    DialogEvent event = mouse_event(type, x, y);
    return hud_handle_input(&event);
}

// The input's world over a test's base: the fake console, the classic dialogs' place among those that hear
// a forwarded event taken by the test's recorder, no key held, and a design drawing the console of a game
// in progress over a screen of 1920 x 1080 pixels.
template <class Base>
class InputOver : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        saved_ = hud_input_calls();
        std::memcpy(kept_keys_, key_state, sizeof kept_keys_);
        std::memset(key_state, 0, sizeof key_state);
        last_mouse_position(&kept_mouse_x_, &kept_mouse_y_);
        set_last_mouse_position(0, 0);
        world             = &world_;
        hud_input_calls() = fake_calls();
        kept_dispatch_ =
            hud_mouse_forwarded.listen(HudMouseForwardedPlace::classic_dialogs, &record_forwarded);
        hud_frame_snapshot() = {};
        // A design draws the console of a game in progress.
        kept_state_                             = program_state;
        kept_design_active_                     = console_dialog_record.hud_design_active;
        program_state                           = 3;
        console_dialog_record.hud_design_active = true;
        // The design's points lie over a screen of 1920 x 1080 pixels.
        kept_screen_         = screen_bitmap;
        screen_bitmap.width  = 1920;
        screen_bitmap.height = 1080;
        reset_stats_views();
    }
    void TearDown() override {
        console_dialog_record.hud_design_active = false;
        control_release_input(as_control(menu_dialog));
        reset_hud_input();
        hide_hud_tip();
        clear_hud_hits();
        reset_stats_views();
        reset_hud_state();
        set_selection_maximum(12);
        hud_input_calls() = saved_;
        hud_mouse_forwarded.listen(HudMouseForwardedPlace::classic_dialogs, kept_dispatch_);
        hud_frame_snapshot()                    = {};
        screen_bitmap                           = kept_screen_;
        console_dialog_record.hud_design_active = kept_design_active_;
        program_state                           = kept_state_;
        std::memcpy(key_state, kept_keys_, sizeof kept_keys_);
        set_last_mouse_position(kept_mouse_x_, kept_mouse_y_);
        world = nullptr;
        Base::TearDown();
    }
    World                                                          world_;
    PortHudInputCalls                                              saved_;
    EventList<HudMouseForwarded, HudMouseForwardedPlace>::Listener kept_dispatch_ = nullptr;
    CBitmap                                                        kept_screen_{};
    int16_t                                                        kept_state_         = 0;
    bool                                                           kept_design_active_ = false;
    uint8_t                                                        kept_keys_[256]     = {};
    int                                                            kept_mouse_x_ = 0, kept_mouse_y_ = 0;
    PortHudLayer                                                   plain_ = layer_with("{}");
    PortHudLayer                                                   other_ = layer_with("{}");
};

// A unit scene, made before the test's base: its data folder is then the one a design's settings store in
// the base puts in its place for the test's length.
struct SceneFirst {
    unit_scene::Scene scene_;
};

// The same over a unit scene: the game's units and selection, which the HUD's own presses act on.
template <class Base>
class OnAScene : protected SceneFirst, public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        scene_.start();
        selection_stage::start_selections();
        kept_replay_ = replay_playing;
        empty_turn_buffer();
    }
    void TearDown() override {
        replay_playing = kept_replay_;
        follow_off();
        select_units(0, nullptr, false, false);
        console_update_selection();
        empty_turn_buffer();
        selection_stage::end_selections();
        Base::TearDown();
    }
    // Selects the units locally without sending them, and lets the console take its copy.
    static void select(std::vector<CUnit*> units) {
        select_units(static_cast<int>(units.size()), units.data(), false, false);
        console_update_selection();
    }
    bool kept_replay_ = false;
};

// A design that plays, with the style's ready-made tooltip, whose painter shows the tooltips the input asks
// for: the design's bar (panel 0) and side column (panel 1) anchor them.
class TipDesignStage : public hud_test::ActiveDesignStage {
protected:
    void SetUp() override {
        ActiveDesignStage::SetUp();
        hud_test::write_text(design_folder("tips") + "style.json",
                             R"({"kind":"hud-style","version":1,"tooltip":{}})");
        choose_design("tips", hud_test::active_layout(), {{"tooltips", "on"}});
        ASSERT_TRUE(set_up_console()) << first_error();
        record_hud_game_start();
        ASSERT_NE(frame(), nullptr) << "the painter is given the screen";
        ASSERT_GE(design().painter.tooltipPanel, 0) << "the style's tooltip joins the layout";
    }
    // The playing design's painter, with the tooltip it was last given.
    PortHudPainter& painter() { return design().painter; }
};

using HudInput             = InputOver<testing::Test>;
using HudInputOnAScene     = OnAScene<HudInput>;
using HudInputTips         = InputOver<TipDesignStage>;
using HudInputTipsOnAScene = OnAScene<HudInputTips>;

// What a left click's press did to the game: the follow button follows the selected unit, the stats
// actions show their views; "" for nothing.
std::string what_the_press_did() {
    return following()           ? "follow"
           : stats_view_shown(0) ? "side stats"
           : stats_view_shown(1) ? "popup stats"
                                 : "";
}

TEST_F(HudInputOnAScene, OnlyTheTopmostPanelTakesAPointAndADecorationPassesItDownItsOwnPanel) {
    // One unit selected, which the follow button follows, in a replay, where the stats views show.
    select({selection_stage::seen_unit(unit_scene::kSoldier, 64, 64)});
    ASSERT_NE(console_shown_unit(), nullptr);
    replay_playing = true;
    struct Case {
        const char*             what;
        std::vector<PortHudHit> hits;
        bool                    found;
        int                     panel;
        int                     action;  // of the hit found
        const char*             did;     // what a left click's press did, "" nothing
    };
    const PortHudLayer* p       = &plain_;
    const PortHudLayer* q       = &other_;
    const int           follow  = kHudActionReplayFollow;
    const Case          cases[] = {
                 {"a decoration of a panel over another panel's button takes the point, not the button",
                  {box_hit(100, 100, 200, 100, -1, follow, 0, p), box_hit(150, 120, 100, 50, -1, -1, 1, q)},
                  true,
                  1,
                  -1,
                  ""},
                 {"a picture over a button of its own panel passes the click to the button",
                  {box_hit(150, 120, 100, 50, -1, follow, 1, p), box_hit(150, 120, 100, 50, -1, -1, 1, q)},
                  true,
                  1,
                  follow,
                  "follow"},
                 {"the later of two buttons lies on top",
                  {box_hit(150, 120, 100, 50, -1, kHudActionStatsSide, 1, p),
                   box_hit(150, 120, 100, 50, -1, follow, 1, q)},
                  true,
                  1,
                  follow,
                  "follow"},
                 {"the later of two buttons lies on top, the other way round",
                  {box_hit(150, 120, 100, 50, -1, follow, 1, p),
                   box_hit(150, 120, 100, 50, -1, kHudActionStatsSide, 1, q)},
                  true,
                  1,
                  kHudActionStatsSide,
                  "side stats"},
                 {"edges belong to the box",
                  {box_hit(159.5, 129.5, 10, 10, -1, kHudActionStatsPopup, 0, p)},
                  true,
                  0,
                  kHudActionStatsPopup,
                  "popup stats"},
                 {"nothing under the point", {box_hit(500, 500, 10, 10, -1, follow, 0, p)}, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        follow_off();
        set_stats_view(0, false);
        set_stats_view(1, false);
        ASSERT_EQ(what_the_press_did(), "");
        set_hud_hits(c.hits, 1920);
        double            x = 0, y = 0;
        const PortHudHit* hit = hud_hit_at(159, 129, &x, &y);
        ASSERT_EQ(hit != nullptr, c.found);
        if (hit != nullptr) {
            EXPECT_EQ(hit->panel, c.panel);
            EXPECT_EQ(hit->action, c.action);
        }
        EXPECT_EQ(send(kEventLeftDown, 159, 129), c.found) << "a press on the HUD never reaches the map";
        EXPECT_EQ(what_the_press_did(), c.did);
    }
}

TEST_F(HudInputOnAScene, APlainPressIsTakenWhileMovesAndReleasesPassToTheGame) {
    // A unit selected, which a press of the follow button would follow.
    select({selection_stage::seen_unit(unit_scene::kSoldier, 64, 64)});
    ASSERT_NE(console_shown_unit(), nullptr);
    set_hud_hits({box_hit(0, 0, 400, 200, -1, -1, 0, &plain_)}, 1920);
    const struct {
        int  type;
        bool taken;
    } cases[] = {{kEventMouseMove, false}, {kEventLeftDown, true}, {kEventLeftUp, false},
                 {kEventRightDown, true},  {kEventRightUp, false}, {kEventMiddleDown, true},
                 {kEventLeftDouble, true}, {kEventWheelUp, false}, {kEventKeyDown, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(send(c.type, 50, 50), c.taken) << "event type " << c.type;
    }
    EXPECT_TRUE(world_.forwarded.empty());
    EXPECT_EQ(what_the_press_did(), "") << "no button pressed";
    EXPECT_EQ(stats_page(), 0);
}

TEST_F(HudInput, AMinimapPressCapturesTheDragWithPointsClampedToTheClassicMinimap) {
    // The slot: 300 x 300 units at (0, 780); the classic minimap's 128 x 128 fills it.
    set_hud_hits({box_hit(0, 780, 300, 300, kHudSlotMinimap, -1, 0, &plain_)}, 1920);
    const struct {
        int  type, x, y;
        bool taken;
        bool forwards;
        int  cx, cy;
    } steps[] = {
        {kEventLeftDown, 150, 930, true, true, 6 + 64, 348 + 6 + 64},
        {kEventMouseMove, 1000, 100, true, true, 6 + 127, 348 + 6},  // far outside: clamped to the corner
        {kEventMouseMove, -50, 1070, true, true, 6, 348 + 6 + 123},
        {kEventLeftUp, 1000, 100, true, true, 133, 354},  // the release ends the capture
        {kEventMouseMove, 1000, 100, false, false, 0, 0},
    };
    set_last_mouse_position(7, 9);
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "type " << s.type << " at " << s.x << ", " << s.y);
        const size_t before = world_.forwarded.size();
        EXPECT_EQ(send(s.type, s.x, s.y), s.taken);
        ASSERT_EQ(world_.forwarded.size(), before + (s.forwards ? 1 : 0));
        if (s.forwards) {
            const Forwarded& f = world_.forwarded.back();
            EXPECT_EQ(f.type, s.type);
            EXPECT_EQ(f.x, s.cx);
            EXPECT_EQ(f.y, s.cy);
            EXPECT_EQ(f.mouse_x, s.cx)
                << "the engine's mouse stands at the classic point during the dispatch";
            EXPECT_EQ(f.mouse_y, s.cy);
            EXPECT_EQ(f.classic_x * 10000 + f.classic_y, s.cx * 10000 + s.cy)
                << "and the console's record of the mouse says so";
        }
        EXPECT_EQ(engine_mouse(), std::make_pair(7, 9)) << "and is put back after it";
        EXPECT_EQ(hud_mouse_record.x * 10000 + hud_mouse_record.y, 7 * 10000 + 9);
    }
}

TEST_F(HudInput, ACommandCardSlotForwardsToTheButtonUnderThePoint) {
    // Nine columns of 60 x 60 units; each button's area is its box inset by 6 %.
    set_hud_hits({box_hit(1000, 900, 540, 60, kHudSlotCard, -1, 0, &plain_)}, 1920);
    EXPECT_TRUE(send(kEventLeftDown, 1000 + 4 * 60 + 30, 930));
    ASSERT_EQ(world_.forwarded.size(), 1u);
    // Button 4: the card dialog's (500, 360) + the button's (46, 40) + the middle of its 36 pixels.
    EXPECT_EQ(world_.forwarded[0].x, 500 + 46 + 18);
    EXPECT_EQ(world_.forwarded[0].y, 360 + 40 + 18);
    // The release goes to the same button even from elsewhere.
    EXPECT_TRUE(send(kEventLeftUp, 1010, 901));
    ASSERT_EQ(world_.forwarded.size(), 2u);
    EXPECT_EQ(world_.forwarded[1].x, 500 + 46);
    EXPECT_EQ(world_.forwarded[1].y, 360 + 40);
    // A control holding the dialogs' capture of the event type keeps it: the HUD declines.
    control_capture_event(as_control(menu_dialog), kEventLeftDown);
    EXPECT_FALSE(send(kEventLeftDown, 1000 + 30, 930));
    control_release_input(as_control(menu_dialog));
    EXPECT_EQ(world_.forwarded.size(), 2u);
}

// A forwarded event shows the classic control its point as the engine's mouse for the dispatch and puts the
// mouse back afterwards, unless a mouse message the dispatch read (a control running a loop of its own) left
// a newer place: that one stands.
TEST_F(HudInput, AForwardedEventPutsTheMouseBackUnlessAMessageMovedItMeanwhile) {
    struct Case {
        const char* name;
        bool        message;
        int         after_x, after_y;
    };
    const Case cases[] = {
        {"no message during the dispatch", false, 50, 60},
        {"a message during the dispatch", true, 333, 222},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_.forwarded.clear();
        set_last_mouse_position(50, 60);
        world_.message_in_dispatch = c.message;
        world_.message_x           = 333;
        world_.message_y           = 222;
        forward_hud_event(mouse_event(kEventMouseMove, 0, 0), as_control(card_dialog), 200, 100);
        ASSERT_EQ(world_.forwarded.size(), 1u);
        EXPECT_EQ(world_.forwarded[0].mouse_x * 1000 + world_.forwarded[0].mouse_y, 200100)
            << "the classic point during the dispatch";
        EXPECT_EQ(world_.forwarded[0].x * 1000 + world_.forwarded[0].y, 200100);
        EXPECT_EQ(engine_mouse(), std::make_pair(c.after_x, c.after_y));
    }
}

TEST_F(HudInput, GroupBoxesStatsPagesAndTheMenuSlot) {
    set_hud_hits({box_hit(0, 0, 500, 50, kHudSlotGroups, -1, 0, &plain_),
                  box_hit(0, 100, 50, 50, -1, kHudActionStatsPage, 1, &other_),
                  box_hit(0, 200, 50, 50, kHudSlotMenu, -1, 2, &plain_)},
                 1920);
    // The box index is clamped before it becomes a whole number: no width, or a point far out, is box 0 or 9.
    const struct {
        double width, x;
        int    box;
    } boxes[] = {{0, 10, 0}, {500, 1e300, 9}, {500, -1e300, 0}, {1e-300, 1, 9}};
    for (const auto& b : boxes) {
        PortHudHit slot = box_hit(0, 0, b.width, 50, kHudSlotGroups, -1, 0, &plain_);
        PortHudBox box;
        EXPECT_EQ(hud_group_box(slot, b.x, 5, &box), b.box) << b.width << ", " << b.x;
    }

    // The stats page's next and previous wrap modulo 4.
    std::vector<PortHudHit> hits = hud_hits();
    hits[1].actionArg            = -2;
    set_hud_hits(hits, 1920);
    EXPECT_TRUE(send(kEventLeftDown, 10, 110));
    EXPECT_EQ(stats_page(), 3);
    hits[1].actionArg = -1;
    set_hud_hits(hits, 1920);
    EXPECT_TRUE(send(kEventLeftDown, 10, 110));
    EXPECT_EQ(stats_page(), 0);

    // The menu slot forwards to the classic menu button (during a benchmark it presses the menu itself:
    // HudInputOverTheMenus below).
    EXPECT_TRUE(send(kEventLeftDown, 10, 210));
    EXPECT_EQ(world_.forwarded.size(), 1u);
    EXPECT_TRUE(send(kEventLeftUp, 10, 210));
}

// The HUD over a game whose in-game menus' files are at hand, no classic console loaded: the menu slot has
// no classic menu button to forward to, and during a benchmark presses the game's menu itself, which opens.
class HudInputOverTheMenus : public menu_stage::MenuStage {
protected:
    void SetUp() override {
        MenuStage::SetUp();
        kept_state_                             = program_state;
        kept_design_active_                     = console_dialog_record.hud_design_active;
        program_state                           = 3;
        console_dialog_record.hud_design_active = true;
        kept_screen_                            = screen_bitmap;
        screen_bitmap.width                     = 1920;
        screen_bitmap.height                    = 1080;
        hud_frame_snapshot()                    = {};
    }
    void TearDown() override {
        reset_hud_input();
        clear_hud_hits();
        reset_hud_state();
        bench_run_record                        = {};
        hud_frame_snapshot()                    = {};
        screen_bitmap                           = kept_screen_;
        console_dialog_record.hud_design_active = kept_design_active_;
        program_state                           = kept_state_;
        MenuStage::TearDown();
    }
    CBitmap kept_screen_{};
    int16_t kept_state_         = 0;
    bool    kept_design_active_ = false;
};

TEST_F(HudInputOverTheMenus, TheMenuSlotDuringABenchmarkPressesTheMenuItself) {
    PortHudLayer plain = layer_with("{}");
    set_hud_hits({box_hit(0, 200, 50, 50, kHudSlotMenu, -1, 2, &plain)}, 1920);
    EXPECT_TRUE(send(kEventLeftDown, 10, 210)) << "a press on a plain part of the slot";
    EXPECT_FALSE(send(kEventLeftUp, 10, 210));
    EXPECT_EQ(open_modeless_dialog, nullptr) << "outside a benchmark the slot opens nothing by itself";
    bench_run_record.game_running = true;  // as a benchmark run's game runs
    EXPECT_TRUE(send(kEventLeftDown, 10, 210));
    EXPECT_FALSE(send(kEventLeftUp, 10, 210));
    ASSERT_NE(open_modeless_dialog, nullptr) << "the game menu opened";
    EXPECT_NE(dialog_find_control(open_modeless_dialog, 6), nullptr) << "with its End Mission button";
    EXPECT_FALSE(hud_forwarding());
}

TEST_F(HudInput, WithNoDesignDrawnEveryEventIsDeclined) {
    set_hud_hits({box_hit(0, 0, 1920, 1080, kHudSlotMinimap, -1, 0, &plain_)}, 1920);
    set_last_mouse_position(600, 123);
    int x = 0, y = 0;
    hud_mouse_point(&x, &y);
    // The 128-pixel minimap fitted into the 1920 x 1080 slot: 1080 units wide from x = 420.
    EXPECT_EQ(x, 6 + 21) << "drawn: the classic point of the minimap under the mouse";
    EXPECT_EQ(y, 348 + 6 + 14);
    set_last_mouse_position(321, 123);
    hud_mouse_point(&x, &y);
    EXPECT_EQ(x, -1) << "the letterbox beside the fitted minimap is no classic point";
    console_dialog_record.hud_design_active = false;
    for (int type = kEventKeyDown; type < kEventTypeCount; ++type) {
        EXPECT_FALSE(send(type, 100, 100)) << type;
    }
    EXPECT_TRUE(world_.forwarded.empty());
    hud_mouse_point(&x, &y);
    EXPECT_EQ(x, 321) << "no design drawn: the engine's own mouse";
    EXPECT_EQ(y, 123);
    EXPECT_FALSE(point_over_hud(100, 100));
    KovelRect rect{1, 2, 3, 4};
    confine_to_hud_minimap(&rect);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 4);
}

TEST_F(HudInput, TheMouseOffTheClassicControlsIsNowhereForTheConsole) {
    // A 300-unit square slot shows the 128-pixel minimap; a plain panel lies beside it.
    set_hud_hits({box_hit(0, 780, 300, 300, kHudSlotMinimap, -1, 0, &plain_),
                  box_hit(400, 780, 300, 300, -1, -1, 1, &other_)},
                 1920);
    const struct {
        int mx, my, x, y;
    } cases[] = {{150, 930, 6 + 64, 354 + 64}, {500, 900, -1, -1}, {1500, 100, -1, -1}};
    for (const auto& c : cases) {
        set_last_mouse_position(c.mx, c.my);
        int x = 0, y = 0;
        hud_mouse_point(&x, &y);
        EXPECT_EQ(x, c.x) << c.mx;
        EXPECT_EQ(y, c.y) << c.mx;
        const bool over = c.x != -1 || c.mx == 500;
        EXPECT_EQ(point_over_hud(c.mx, c.my), over) << c.mx;
        // The move offered to the HUD leaves both in the console's record of the mouse.
        send(kEventMouseMove, c.mx, c.my);
        EXPECT_EQ(hud_mouse_record.x * 10000 + hud_mouse_record.y, c.mx * 10000 + c.my) << c.mx;
        EXPECT_EQ(hud_mouse_record.over_hud, over) << c.mx;
        EXPECT_EQ(hud_over_point(c.mx, c.my), over) << c.mx;
        EXPECT_FALSE(hud_over_point(c.mx + 1, c.my)) << "only the point it looked at is known";
        EXPECT_EQ(hud_mouse_record.classic_x * 10000 + hud_mouse_record.classic_y, c.x * 10000 + c.y) << c.mx;
    }
    // A new hit list without the slot is noted at once for the mouse where it stands.
    set_last_mouse_position(150, 930);
    send(kEventMouseMove, 150, 930);
    EXPECT_TRUE(hud_mouse_record.over_hud);
    set_hud_hits({box_hit(400, 780, 300, 300, -1, -1, 1, &other_)}, 1920);
    EXPECT_FALSE(hud_mouse_record.over_hud);
    EXPECT_EQ(hud_mouse_record.classic_x, -1);
}

TEST_F(HudInput, TheCursorClipIsTheMinimapSlotsScreenBox) {
    // At half the screen size: the slot's 300 units stand on 150 pixels.
    screen_bitmap.width  = 960;
    screen_bitmap.height = 540;
    set_hud_hits({box_hit(10, 780, 300, 300, kHudSlotMinimap, -1, 0, &plain_)}, 1920);
    KovelRect rect{0, 348, 133, 479};
    confine_to_hud_minimap(&rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 390);
    EXPECT_EQ(rect.right, 154);
    EXPECT_EQ(rect.bottom, 539);
}

TEST_F(HudInput, TheHitsAsJsonParseAndTheirBoxesMatchTheHits) {
    PortHudHit turned = box_hit(1200, 100, 100, 50, -1, kHudActionMenu, 1, &other_);
    // A quarter turn: local (x, y) lands at (1200 - y, 100 + x).
    turned.a = 0, turned.b = 1, turned.c = -1, turned.d = 0;
    turned.ia = 0, turned.ib = -1, turned.ic = 1, turned.id = 0, turned.ie = -100, turned.iff = 1200;
    PortHudHit huge = box_hit(0, 0, 10, 10, -1, -1, 2, &plain_, 1e300);
    set_hud_hits({box_hit(0, 780, 300, 300, kHudSlotMinimap, -1, 0, &plain_), turned, huge}, 1920);
    test_support::TempFolder tmp;
    const std::string        path = tmp.path() + "/hits.json";
    std::ofstream(path) << "{" << hud_hits_json() << "}";
    const std::vector<uint8_t> out =
        test_support::command_output("jq -e -c '[.hits[] | [.panel, .slot, .action, .box]]' '" + path + "'");
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "[[0,\"minimap\",-1,[0,780,300,1080]],[1,\"\",0,[1150,100,1200,200]],"
              "[2,\"\",-1,[0,0,2147483647,2147483647]]]\n")
        << "a huge transform is clamped before it becomes a whole pixel";
    // The live channel's "hud" command carries the same list after the HUD's state in a game.
    register_hud_commands();
    std::string   reply;
    const int16_t kept_state = program_state;
    program_state            = 3;
    const bool ran           = run_control_command("hud", PortJson(), reply);
    program_state            = kept_state;
    ASSERT_TRUE(ran);
    const std::string hits = hud_hits_json();
    ASSERT_GE(reply.size(), hits.size());
    EXPECT_EQ(reply.substr(reply.size() - hits.size()), hits);
    EXPECT_EQ(reply[reply.size() - hits.size() - 1], ',');
    console_dialog_record.hud_design_active = false;
    clear_hud_hits();
    EXPECT_EQ(hud_hits_json(), "\"hits\":[]");
}

TEST_F(HudInputTips, TooltipsAreRebuiltOnlyWhenTheirIdChanges) {
    PortHudLayer army = layer_with("{}");
    set_hud_hits({box_hit(0, 0, 500, 50, kHudSlotGroups, -1, 0, &plain_),
                  box_hit(0, 100, 80, 80, kHudSlotArmy, -1, 1, &army)},
                 1920);
    send(kEventMouseMove, 10, 10);
    EXPECT_EQ(hud_tip_shown_id(), 101);
    EXPECT_TRUE(painter().tooltipVisible);
    EXPECT_EQ(painter().tipAnchorPanel, 0);
    EXPECT_NEAR(painter().tipAnchor.w, 50, 1e-9) << "the group box, not the whole slot";
    painter().tip.title = "";  // a rebuilt tooltip would be given its title again
    send(kEventMouseMove, 40, 20);
    EXPECT_EQ(painter().tip.title, "") << "moving within the first group box keeps its tooltip";
    EXPECT_EQ(hud_tip_shown_id(), 101);
    send(kEventMouseMove, 120, 20);
    EXPECT_EQ(hud_tip_shown_id(), 103);
    EXPECT_EQ(painter().tip.title, "Control Group 3");
    EXPECT_EQ(painter().tip.key, "3");
    EXPECT_EQ(painter().tip.lines.size(), 2u);

    // The army slot with a tooltip text of its layer: that text is the title, the army's line stays.
    std::vector<PortHudHit> hits = hud_hits();
    hits[1].tooltip              = "Everyone Out";
    set_hud_hits(hits, 1920);
    send(kEventMouseMove, 20, 120);
    EXPECT_EQ(hud_tip_shown_id(), kHudActionArmy);
    EXPECT_EQ(painter().tipAnchorPanel, 1);
    EXPECT_EQ(painter().tip.title, "Everyone Out");
    EXPECT_EQ(painter().tip.lines, std::vector<std::string>{"Selects every unit of yours that fights."});
    // Off the HUD the tooltip goes.
    send(kEventMouseMove, 1500, 900);
    EXPECT_EQ(hud_tip_shown_id(), -1);
    EXPECT_FALSE(painter().tooltipWanted);
    painter().tooltipWanted = true;  // a second hide would take it down again
    send(kEventMouseMove, 1600, 900);
    EXPECT_TRUE(painter().tooltipWanted) << "hidden once, not again on each move";
}

TEST_F(HudInputTips, APlayersVisionEyeInAReplayNamesThePlayerWithTheTypographicApostrophe) {
    hud_frame_snapshot().in_game      = 1;
    hud_frame_snapshot().replay       = 1;
    hud_frame_snapshot().player_count = 2;
    for (int i = 0; i < 2; ++i) {
        PortHudPlayerRow& p = hud_frame_snapshot().players[i];
        p.slot              = i + 2;
        p.eye               = 1;
        p.seen              = i == 0 ? 1 : 0;
        std::snprintf(p.name, sizeof p.name, "%s", i == 0 ? "Ilsa" : "Brannock");
    }
    set_hud_hits({box_hit(0, 0, 400, 200, kHudSlotPlayers, -1, 0, &plain_)}, 1920);
    std::vector<PortHudPlayersRow> rows;
    hud_players_rows(plain_.json, 400, 200,
                     std::span<const PortHudPlayerRow>(hud_frame_snapshot().players, 2), rows);
    const struct {
        int         player;
        const char* title;
        int         id;
    } cases[] = {{0, "Hide Ilsa\u2019s vision", 300 + 2 * 2 + 1},
                 {1, "Show Brannock\u2019s vision", 300 + 2 * 3}};
    for (const auto& c : cases) {
        const PortHudPlayersRow* row = nullptr;
        for (const PortHudPlayersRow& r : rows) {
            row = r.player == c.player ? &r : row;
        }
        ASSERT_NE(row, nullptr) << c.player;
        ASSERT_GT(row->square.w, 1);
        send(kEventMouseMove, int(row->square.x + row->square.w / 2), int(row->square.y + row->square.h / 2));
        EXPECT_EQ(hud_tip_shown_id(), c.id);
        EXPECT_EQ(painter().tip.title, c.title);
    }
}

TEST_F(HudInputTips, AClassicHelpShowsOnTheHudWithItsHotkeyAndCosts) {
    set_hud_hits({box_hit(1000, 900, 540, 60, kHudSlotCard, -1, 0, &plain_)}, 1920);
    hud_frame_snapshot().minerals    = 40;
    hud_frame_snapshot().gas         = 0;
    hud_frame_snapshot().supply_used = 4;
    hud_frame_snapshot().supply_max  = 10;
    const int costs[4]               = {50, 0, 2, 0};
    // Button 1's classic point lies in the card dialog.
    ASSERT_TRUE(show_console_tip_on_hud(-1, 500 + 46 + 5, 360 + 5,
                                        "\x03"
                                        "Attack\nmore",
                                        true, "A", "First\n\nSecond", costs, nullptr));
    EXPECT_TRUE(painter().tooltipVisible);
    const PortHudTipContent& tip = painter().tip;
    EXPECT_EQ(tip.title, "Attack");
    EXPECT_EQ(tip.mark, 0);
    EXPECT_EQ(tip.key, "A");
    EXPECT_EQ(tip.lines, (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(tip.costs[0], "50");
    EXPECT_EQ(tip.costs[1], "");
    EXPECT_EQ(tip.costs[2], "2");
    EXPECT_TRUE(tip.lacking[0]) << "40 minerals of 50";
    EXPECT_FALSE(tip.lacking[1]);
    EXPECT_FALSE(tip.lacking[2]) << "6 of 10 supply";
    EXPECT_EQ(hud_tip_shown_id(), -1) << "the next move over the HUD builds its own tooltip";
    // The box is button 1's area in the slot: column 1 of nine, inset by 6 %.
    EXPECT_NEAR(painter().tipAnchor.x, 1000 + 60 + 3.6, 1e-6);

    const struct {
        const char* title;
        bool        hotkey;
        const char* shown;
        int         mark;
    } titles[] = {{"Build \x03"
                   "Depot",
                   true, "Build Depot", 6},
                  {"Build \x03"
                   "Depot",
                   false, "Build Depot", -1},
                  {"\x03"
                   "A\x03"
                   "B",
                   true, "AB", 0},
                  {"No\x01 mark", true, "No mark", -1}};
    for (const auto& t : titles) {
        int mark = -2;
        EXPECT_EQ(hud_classic_title(t.title, t.hotkey, &mark), t.shown);
        EXPECT_EQ(mark, t.mark) << t.title;
    }
    // Off the HUD's controls, or with no design drawn, the classic box shows it.
    EXPECT_FALSE(show_console_tip_on_hud(-1, 5, 5, "Attack", false, "", "", nullptr, nullptr));
    console_dialog_record.hud_design_active = false;
    EXPECT_FALSE(show_console_tip_on_hud(1, 0, 0, "Attack", false, "", "", nullptr, nullptr));
}

// The classic dialogs' help over the card the design draws reaches the HUD's tooltip through the hit list's
// places; a design that shows no tooltips hands it back to the classic box, placed beside the card's panel.
TEST_F(HudInputTips, AClassicHelpOverTheDesignIsItsTooltipOrTheClassicBoxBesideItsPanel) {
    context_help_init();
    set_hud_hits({box_hit(1000, 900, 540, 60, kHudSlotCard, -1, 0, &plain_)}, 1920, {{900, 800, 700, 280}});
    show_context_help(500 + 46 + 5, 360 + 5, "Attack (A)\nStrike a target");
    EXPECT_TRUE(painter().tooltipVisible);
    const PortHudTipContent tip = painter().tip;
    EXPECT_EQ(tip.title, "Attack");
    EXPECT_EQ(tip.key, "A");
    EXPECT_EQ(tip.lines, std::vector<std::string>{"Strike a target"});
    EXPECT_FALSE(context_help_shown()) << "the classic box stays hidden";

    painter().tip.title = "";     // a tooltip shown would be given its title again
    design().tooltipsOn = false;  // as the settings turn the design's tooltips off
    show_context_help(500 + 18, 360 + 18, "Attack (A)");
    EXPECT_EQ(painter().tip.title, "");
    EXPECT_TRUE(context_help_shown());
    EXPECT_EQ(context_help_rect().x, 1030) << "at button 0's column, as a popup by the panel";

    // A new hit list without the card leaves no place: the classic box at the point.
    context_help_hide();
    design().tooltipsOn = true;
    set_hud_hits({box_hit(0, 0, 100, 100, -1, kHudActionMenu, 0, &plain_)}, 1920);
    show_context_help(500 + 18, 360 + 18, "Attack (A)");
    EXPECT_EQ(painter().tip.title, "");
    EXPECT_TRUE(context_help_shown());
    EXPECT_EQ(context_help_rect().x, 500 + 18);
    context_help_hide();
    context_help_free();
}

TEST_F(HudInput, APopupByAPanelAtTheTopEdgeGoesToTheRoomierSide) {
    struct Case {
        const char* what;
        PortHudRect panel;
        int         left, top;
    };
    // The card slot at (1000, 900); its button 0's middle is at (1000 + 30, 930) design units.
    const Case cases[] = {
        {"room above: above the panel at the point", {900, 800, 700, 280}, 1030, 800 - 100 - 4},
        {"at the top, more room on the left", {1000, 0, 700, 1080}, 1000 - 200 - 4, 930},
        {"at the top, more room on the right", {200, 0, 700, 1080}, 900 + 4, 930},
        {"beside a panel at the right edge", {1800, 0, 100, 1080}, 1800 - 200 - 4, 930},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_hud_hits({box_hit(1000, 900, 540, 60, kHudSlotCard, -1, 0, &plain_)}, 1920, {c.panel});
        KovelRect rect{0, 0, 199, 99};
        place_beside_hud_panel(500 + 18, 360 + 18, &rect);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.right - rect.left, 199);
        EXPECT_EQ(rect.bottom - rect.top, 99);
    }
}

// The selection slot over the game's own selection on a unit scene: the console's copy of the local
// selection lays out the grid, and a cell chooses its unit as the classic status panel does, which becomes
// the local selection and goes out as a command.
TEST_F(HudInputTipsOnAScene, TheSelectionGridPagesSelectsAndShowsItsUnits) {
    set_selection_maximum(250);
    std::vector<CUnit*> units;
    for (int i = 0; i < 30; ++i) {
        units.push_back(
            selection_stage::seen_unit(unit_scene::kSoldier, 64 + 24 * (i % 10), 64 + 24 * (i / 10)));
        ASSERT_NE(units.back(), nullptr);
    }
    PortHudLayer grid = layer_with(R"({"grid":{"cell":[40,40],"rows":2,"cols":[5,5]}})");
    set_hud_hits({box_hit(0, 0, 400, 92, kHudSlotSelection, -1, 0, &grid)}, 1920);
    const PortHudHit& hit = hud_hits()[0];

    select({units[0]});
    EXPECT_FALSE(press_selection_slot(hit, 100, 20, kEventLeftDown)) << "one unit: the classic panel's";
    select(units);
    ASSERT_EQ(console_selection_count(), 30);
    PortHudSelectionGrid g;
    int                  first = -1;
    ASSERT_TRUE(selection_slot_grid(hit, &g, &first));
    ASSERT_TRUE(g.tabs_shown);
    ASSERT_GE(g.pages, 3);
    EXPECT_EQ(first, 0);

    const uint32_t before = hud_event_counter();
    const double   tab_y  = 4 + 2 * (g.tab_height + 3) + 1;
    EXPECT_TRUE(press_selection_slot(hit, g.tab_x + 1, tab_y, kEventLeftDown));
    EXPECT_EQ(hud_event_counter(), before + 1) << "one selection.page event";
    ASSERT_TRUE(selection_slot_grid(hit, &g, &first));
    EXPECT_EQ(first, 2 * g.per_page) << "the third page";
    EXPECT_TRUE(press_selection_slot(hit, g.tab_x + 1, tab_y, kEventLeftDown));
    EXPECT_EQ(hud_event_counter(), before + 1) << "the page shown already: no event";
    EXPECT_TRUE(queued_commands().empty()) << "paging sends nothing";

    // A cell: the unit first + cell is selected, but not while a replay plays; its tooltip shows either way.
    const double cx = g.x + g.cell_width * 1.5, cy = g.y + g.cell_height * 0.5;
    replay_playing = true;
    EXPECT_TRUE(press_selection_slot(hit, cx, cy, kEventLeftDown));
    EXPECT_EQ(local_selection_count(), 30) << "a replay keeps the selection";
    EXPECT_TRUE(queued_commands().empty());
    replay_playing = false;
    EXPECT_TRUE(press_selection_slot(hit, cx, cy, kEventMouseMove));
    EXPECT_EQ(hud_tip_shown_id(), 1000 + first + 1);
    EXPECT_NEAR(painter().tipAnchor.x, g.x + g.cell_width, 1e-9);
    EXPECT_TRUE(press_selection_slot(hit, cx, cy, kEventRightDown)) << "other buttons are taken";
    EXPECT_EQ(local_selection_count(), 30);
    EXPECT_TRUE(press_selection_slot(hit, cx, cy, kEventLeftDown));
    ASSERT_EQ(local_selection_count(), 1);
    EXPECT_EQ(local_selection_unit(0), units[size_t(first + 1)]);
    EXPECT_EQ(queued_commands().size(), 1u) << "the new selection goes out as one command";
}

// A press on a group box recalls, sets or adds to the local player's hotkey group: a recall makes the
// group's units the local selection; each goes out as a hotkey command (0 set, 1 recall, 2 add).
TEST_F(HudInputOnAScene, GroupBoxesRecallSetAndAddTheLocalPlayersGroups) {
    std::vector<CUnit*> units;
    for (int g = 0; g < 10; ++g) {
        units.push_back(selection_stage::seen_unit(unit_scene::kSoldier, 64 + 24 * g, 64, local_player_slot));
        ASSERT_NE(units.back(), nullptr);
        hotkey_group(local_player_slot, g)[0] = unit_to_id(units.back());
    }
    set_hud_hits({box_hit(0, 0, 500, 50, kHudSlotGroups, -1, 0, &plain_)}, 1920);
    struct Case {
        const char*   what;
        int           type, x;
        std::set<int> held;
        int           group;
        int           action;  // of the hotkey command sent
    };
    const Case cases[] = {
        {"a right press on box 3 sets group 4", kEventRightDown, 175, {}, 4, 0},
        {"the tenth box is group 0", kEventLeftDown, 475, {}, 0, 1},
        {"the first box is group 1", kEventLeftDown, 0, {}, 1, 1},
        {"Shift adds", kEventLeftDown, 125, {0x10}, 3, 2},
        {"Ctrl sets", kEventLeftDown, 125, {0x11}, 3, 0},
        {"Shift wins over the right button", kEventRightDown, 125, {0x10}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select({});
        empty_turn_buffer();
        key_state[0x10] = key_state[0x11] = 0;
        for (const int key : c.held) {
            key_state[key] = 1;
        }
        EXPECT_TRUE(send(c.type, c.x, 25));
        if (c.action == 1) {
            ASSERT_EQ(local_selection_count(), 1);
            EXPECT_EQ(local_selection_unit(0), units[size_t(c.group)]);
        } else {
            EXPECT_EQ(local_selection_count(), 0);
        }
        const std::vector<std::vector<uint8_t>> sent = queued_commands();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (std::vector<uint8_t>{kCmdHotkey, uint8_t(c.action), uint8_t(c.group)}));
    }
    key_state[0x10] = key_state[0x11] = 0;
    replay_playing                    = true;
    select({});
    empty_turn_buffer();
    EXPECT_TRUE(send(kEventLeftDown, 0, 25)) << "a replay's press is taken";
    EXPECT_EQ(local_selection_count(), 0) << "but recalls nothing";
    EXPECT_TRUE(send(kEventRightDown, 0, 25));
    EXPECT_TRUE(queued_commands().empty()) << "and sets nothing";
}

TEST_F(HudInput, TheReadoutSizeAndBoxFollowTheSelectionSlot) {
    const struct {
        double w, h;
        int    width, height;
    } sizes[] = {{400, 92, 400, 92},
                 {300, 100, 270, 92},
                 {270, 130, 270, 130},
                 {0, 92, 270, 92},
                 {1e300, 92, 32767, 92}};
    for (const auto& s : sizes) {
        const PortHudReadoutSize size = hud_readout_size_of(s.w, s.h);
        EXPECT_EQ(size.width, s.width) << s.w << " x " << s.h;
        EXPECT_EQ(size.height, s.height) << s.w << " x " << s.h;
    }
    set_hud_hits({box_hit(100, 800, 400, 92, kHudSlotSelection, -1, 0, &plain_, 2)}, 1920);
    PortHudReadoutBox box;
    ASSERT_TRUE(hud_readout_box(&box));
    EXPECT_NEAR(box.box.x, 100, 1e-9) << "a wide slot keeps the readout at its left edge";
    EXPECT_NEAR(box.box.w, 540, 1e-9);
    EXPECT_NEAR(box.scale, 2, 1e-9);
    ASSERT_TRUE(box.extra);
    EXPECT_NEAR(box.slack.x, 640, 1e-9);
    EXPECT_NEAR(box.slack.w, 260, 1e-9);
    EXPECT_EQ(hud_readout_size().width, 400);
    console_dialog_record.hud_design_active = false;
    EXPECT_FALSE(hud_readout_box(&box)) << "no design and no classic panel";
}

}  // namespace
