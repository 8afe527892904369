// The data panel on a loaded console: what a building's queue, research and upgrade show and draw, a
// transport's cargo by passenger size, the boxes of a selection's later page with the shown type's boxes
// highlighted, the tooltips the mouse brings up, and the commands a click on an icon or a passenger sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/console_events.h"
#include "engine/console/statbtn.h"
#include "engine/console/statdata.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/combat/CUnitEnergy.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/orders/CUnitCargo.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/video/vidinimo.h"
#include "platform/window.h"
#include "port/game/port_vision.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/units/port_big_selection.h"
#include "tests/support/console_stage.h"
#include "tests/support/event_watch.h"
#include "tests/support/queued_commands.h"
#include "tools/fixture/fixture_console.h"

namespace {

using namespace unit_scene;
using Bytes = std::vector<uint8_t>;

// The pixel checks on the progress bars compare against these two colours to find where the full
// part ends and the empty part begins.
constexpr int kBarEmptyColour = 30;  // the fixture's "pbrempt.pcx" and "pbrfull.pcx"
constexpr int kBarFullColour  = 31;

// The tests work on the engine's global state: they write straight into the dat tables, the
// palette, the selection list and the replay and pause flags, then read back the panel's controls
// and the screen. SetUp therefore keeps copies of the tables and the palette and TearDown puts
// them back. A test that writes to some other global must reset it by its own means.
class DataPanelShows : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        // The base stage comes up before the copies are taken, so the copies hold the tables as
        // the stage left them. TearDown mirrors this and puts them back before the base goes down.
        ConsoleStage::SetUp();
        units_    = std::make_unique<UnitsDat>(units_dat);
        tech_     = std::make_unique<TechDat>(tech_dat);
        upgrades_ = std::make_unique<UpgradesDat>(upgrades_dat);
        weapons_  = std::make_unique<WeaponsDat>(weapons_dat);
        std::memcpy(palette_, current_palette, sizeof palette_);
        // Commands left in the turn buffer would be counted by the first test that reads
        // queued_commands(), so each test starts with an empty one.
        empty_turn_buffer();
    }
    void TearDown() override {
        use_console_art({});
        // An empty show() clears the console list and the shown unit, so neither goes on pointing
        // at units of the test that has just ended. It runs while the test's own table values are
        // still in place; the copies go back further down.
        show({});
        set_selection_maximum(12);
        // Tests that set these flags mostly clear them too, but a failed ASSERT leaves the test
        // body at once and skips those lines. Clearing them here keeps one failure from changing
        // what the next test sees.
        game_paused    = false;
        replay_playing = false;
        context_help_hide();
        empty_turn_buffer();
        units_dat    = *units_;
        tech_dat     = *tech_;
        upgrades_dat = *upgrades_;
        weapons_dat  = *weapons_;
        std::memcpy(current_palette, palette_, sizeof palette_);
        ConsoleStage::TearDown();
    }

    // The console's list is the units, the first one shown, and the panel rebuilt.
    static void show(const std::vector<CUnit*>& units) {
        CUnit** list = console_selection();
        // The loop runs over the whole room of the list and not just over the given units. After a
        // list of three, a list of one must leave null behind it, or the old second and third unit
        // would still be selected.
        for (int i = 0; i < kSelectionRoom; ++i) {
            list[i] = i < static_cast<int>(units.size()) ? units[static_cast<size_t>(i)] : nullptr;
        }
        set_console_shown_unit(units.empty() ? nullptr : units[0]);
        // An update by itself leaves a panel whose unit has not changed as it is, which several
        // tests rely on. The mark forces the rebuild here, so table values changed since the last
        // show() are picked up as well.
        data_panel_mark_dirty();
        data_panel_update();
    }

    // Ids can be negative: the text lines use ids such as -10, while icons, boxes and pictures use
    // positive ones. The result may be null, which text_of() allows for and the other helpers do
    // not.
    static DialogControl* control(int id) {
        return dialog_find_control(data_panel_dialog(), static_cast<int16_t>(id));
    }
    // The control's user pointer is read as a DataIcon here and as a DataBox in box_unit(). The
    // cast checks nothing, so icon() belongs to the icon ids and box_unit() to the cargo cells and
    // group boxes; swapping them would read one record as the other.
    static const DataIcon* icon(int id) { return static_cast<const DataIcon*>(control(id)->user); }
    static CUnit*          box_unit(int id) { return static_cast<const DataBox*>(control(id)->user)->unit; }

    // Walks the direct children of the panel and collects those with the visible flag. The flag is
    // all it looks at, so a control can count as shown before any pixel of it is drawn. Being a
    // set, the result compares without regard to the child order.
    static std::set<int> shown_ids() {
        std::set<int> out;
        for (DialogControl* c = data_panel_dialog()->dialog.first_child; c != nullptr; c = c->next) {
            if ((c->flags & kCtrlVisible) != 0) {
                out.insert(c->id);
            }
        }
        return out;
    }
    // Both ends count as inside, so a row of four icons is asked for as first to first + 3.
    static std::set<int> shown_in(int first, int last) {
        std::set<int> out;
        for (int id : shown_ids()) {
            if (id >= first && id <= last) {
                out.insert(id);
            }
        }
        return out;
    }
    // A control that does not exist and one with a null text both read as an empty string. An
    // expectation of "" therefore says that no text is there, not that the control is.
    static std::string text_of(int id) {
        DialogControl* c = control(id);
        return c != nullptr && c->text != nullptr ? c->text : "";
    }
    // Gives the text expected for a status string by its number, so a caption check is really a
    // check of which string was picked: stat(806) is "Status text 806".
    static std::string stat(int n) { return "Status text " + std::to_string(n); }

    // The screen point (dx, dy) inside a control of the panel.
    static int screen_x(int id, int dx) {
        // A control's rect is relative to the panel, so the panel's own corner is added to reach
        // the screen.
        return data_panel_dialog()->rect.left + control(id)->rect.left + dx;
    }
    static int screen_y(int id, int dy) { return data_panel_dialog()->rect.top + control(id)->rect.top + dy; }
    uint8_t    pixel_in(int id, int dx, int dy) { return pixel(screen_x(id, dx), screen_y(id, dy)); }
    // The rects include their right and bottom edge, hence the + 1: a control from 0 to 35 is 36
    // pixels wide.
    static int width_of(int id) { return control(id)->rect.right - control(id)->rect.left + 1; }
    static int height_of(int id) { return control(id)->rect.bottom - control(id)->rect.top + 1; }
    // A pixel inside a box's frame ring on its left side (the fixture's frames are 36 px rings of 3 px,
    // centred on the control).
    uint8_t frame_pixel(int id) {
        // In a control of exactly 36 px the offset is (36 - 36) / 2 + 1 = 1, inside the 3 px ring.
        // In a narrower one it can fall left of the control, for example (30 - 36) / 2 + 1 = -2,
        // so the cargo test asks for the width before it calls this.
        return pixel_in(id, (width_of(id) - fixture::kButtonFrameSide) / 2 + 1, height_of(id) / 2);
    }
    // The middle lies inside the ring, so this pixel belongs to the icon drawn on the frame, or to
    // whatever is behind it when there is no icon.
    uint8_t middle_pixel(int id) { return pixel_in(id, width_of(id) / 2, height_of(id) / 2); }

    static void move_to(int id) { dialog_test::dispatch(kEventMouseMove, screen_x(id, 5), screen_y(id, 5)); }
    // Sends the whole sequence of a player's click: the pointer arrives, the button goes down, the
    // button comes up, all at one point 5 px inside the control. The move also sets off the hover,
    // so a click can leave a tooltip showing.
    static void click(int id) {
        const int x = screen_x(id, 5);
        const int y = screen_y(id, 5);
        dialog_test::dispatch(kEventMouseMove, x, y);
        dialog_test::dispatch(kEventLeftDown, x, y);
        dialog_test::dispatch(kEventLeftUp, x, y);
    }

    // Makes a building with nothing to do. All queue entries are set to kNoUnitType and the queue
    // starts at slot 0, so a test that then writes entries 0, 1 and 2 finds them in that order on
    // the icons. The null check only keeps the clearing from touching a unit that was not made;
    // the null itself goes back to the caller.
    static CUnit* hall(int owner = 0) {
        CUnit* u = seen_unit(kHall, 900, 900, owner);
        if (u != nullptr) {
            u->build_queue_slot = 0;
            for (uint16_t& q : u->build_queue) {
                q = kNoUnitType;
            }
        }
        return u;
    }

    // The tables as they were before the test. Besides TearDown, the test of the base and status
    // lines copies *units_ back before each of its cases.
    std::unique_ptr<UnitsDat>    units_;
    std::unique_ptr<TechDat>     tech_;
    std::unique_ptr<UpgradesDat> upgrades_;
    std::unique_ptr<WeaponsDat>  weapons_;
    PaletteEntry                 palette_[kPaletteSize]{};
};

// Covers the queue layout from its records down to its pixels: two filled slots, three empty ones,
// the label in the corner of an icon, the progress bar and the decoration beside it.
TEST_F(DataPanelShows, AQueueShowsItsEntriesSlotFramesAndTheBarOfTheUnitBeingMade) {
    CUnit* h    = hall();
    CUnit* made = seen_unit(kSoldier, 700, 700, 0);
    ASSERT_TRUE(h && made);
    h->build_queue[0]     = kSoldier;
    h->build_queue[1]     = kWorker;
    // The bar takes its progress from this unit and not from the queue entry. The layout test
    // further down queues two units without setting one and expects the bar at 0.
    h->current_build_unit = made;
    // With half of the build time left the other half is done, which is the 50 expected below. A
    // bar control carries its percentage in frame_base, the field that holds the frame number on
    // an icon.
    made->build_time_left = units_dat.build_time[kSoldier] / 2;
    show({h});
    refresh_screen();
    EXPECT_EQ(data_panel_mode(), kDataQueue);
    EXPECT_EQ(text_of(kDataQueueText), stat(774 + unit_race(h)));

    // What one of the five queue icons should hold. Kind 3 is an icon that shows a unit type and
    // kind 6 an empty slot, which is disabled and has no label.
    struct Slot {
        int         id;
        uint16_t    kind;
        uint16_t    frame_base;
        bool        enabled;
        std::string label;
    };
    // The label of the second slot is written as two literals because a hex escape takes in every
    // hex digit that follows it. Written together, "\x032" would be the single character 0x32,
    // while the split keeps the byte 3 and the digit 2 apart.
    const Slot slots[] = {
        {2, 3, 2, true, "1 "},
        {3, 3, 4, true,
         "\x03"
         "2\x01 "},
        {4, 6, 8, false, ""},
        {5, 6, 9, false, ""},
        {6, 6, 10, false, ""},
    };
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(icon(s.id)->kind, s.kind);
        EXPECT_EQ(control(s.id)->frame_base, s.frame_base);
        EXPECT_EQ((control(s.id)->flags & kCtrlDisabled) == 0, s.enabled);
        EXPECT_EQ(icon(s.id)->label, s.label);
        EXPECT_EQ(frame_pixel(s.id), fixture::button_frame_colour(s.frame_base));
        if (s.kind == 3) {
            // An enabled icon draws through colour row 3 on its frame.
            EXPECT_EQ(middle_pixel(s.id), fixture::command_icon_colour(icon(s.id)->frame, 3));
        } else {
            EXPECT_NE(middle_pixel(s.id), fixture::command_icon_colour(0, 3)) << "an empty slot has no icon";
        }
    }
    EXPECT_EQ(icon(2)->value, kSoldier);
    EXPECT_EQ(icon(3)->value, kWorker);
    // The label is drawn at the bottom right corner: without it those pixels differ, the top left ones not.
    auto corner = [this](int id, bool bottom_right) {
        // Reads a quarter of the control, half its width by half its height. With an odd size the
        // last column and row are left out: at a width of 37 the right half starts at 18 and ends
        // at 35, so column 36 is not read.
        std::vector<uint8_t> out;
        const int            w = width_of(id), h = height_of(id);
        for (int y = 0; y < h / 2; ++y) {
            for (int x = 0; x < w / 2; ++x) {
                out.push_back(bottom_right ? pixel_in(id, w / 2 + x, h / 2 + y) : pixel_in(id, x, y));
            }
        }
        return out;
    };
    // Both quarters must be read before the label is blanked, as they are the picture the second
    // drawing is compared with.
    const std::vector<uint8_t> labelled                = corner(3, true);
    const std::vector<uint8_t> top_left                = corner(3, false);
    // The label is blanked in the panel's own record and just this control is invalidated. Marking
    // the whole panel dirty would rebuild the record and write the label back, and the two
    // drawings would not differ.
    static_cast<DataIcon*>(control(3)->user)->label[0] = 0;
    control_invalidate(control(3));
    refresh_screen();
    EXPECT_NE(corner(3, true), labelled);
    EXPECT_EQ(corner(3, false), top_left);

    // The bar: half the unit is made, so the left half is full and the right half empty.
    EXPECT_EQ(control(kDataQueueBar)->frame_base, 50);
    const int bar = width_of(kDataQueueBar);
    // Four samples pin the split: one near each end and one on each side of the middle. On a bar
    // 100 px wide these are columns 2, 49, 51 and 98; column 50 itself is left open, so rounding
    // at the split does not matter.
    EXPECT_EQ(pixel_in(kDataQueueBar, 2, 2), kBarFullColour);
    EXPECT_EQ(pixel_in(kDataQueueBar, bar / 2 - 1, 2), kBarFullColour);
    EXPECT_EQ(pixel_in(kDataQueueBar, bar / 2 + 1, 2), kBarEmptyColour);
    EXPECT_EQ(pixel_in(kDataQueueBar, bar - 2, 2), kBarEmptyColour);
    // The decoration: frame 11 centred at the top of its control.
    const int left = (width_of(kDataDecoration) - fixture::kButtonFrameSide - 1) / 2;
    // One pixel in from the frame's left edge and on its second row, which is still inside the 3
    // px ring.
    EXPECT_EQ(pixel_in(kDataDecoration, left + 1, 1), fixture::button_frame_colour(11));

    // The bar moves with the unit being made; the building counts as busy, so each update redraws it.
    made->build_time_left = 0;
    // There is no data_panel_mark_dirty() before this update. The new percentage has to come from
    // the panel's own decision to redraw a busy building.
    data_panel_update();
    EXPECT_EQ(control(kDataQueueBar)->frame_base, 100);
}

TEST_F(DataPanelShows, AQueuedUnitShowsTheIconFrameTheModsArtGivesItsType) {
    ModConsoleArtResult art;
    // Only the worker gets a frame of its own, 300. The soldier has no entry, so its icon falls
    // back to the frame with the same number as its type.
    art.art[kConsoleIcon].frames  = {{kWorker, 300}};
    art.art[kConsoleIcon].written = {300};
    use_console_art(art);
    CUnit* h = hall();
    ASSERT_NE(h, nullptr);
    h->build_queue[0] = kSoldier;
    h->build_queue[1] = kWorker;
    show({h});
    refresh_screen();
    EXPECT_EQ(icon(2)->frame, kSoldier) << "a type without art keeps its own frame";
    EXPECT_EQ(icon(3)->frame, 300);
    // The art changes the frame and leaves the value alone. The value still names the unit type,
    // which is what the icon stands for whatever picture it wears.
    EXPECT_EQ(icon(3)->value, kWorker);
    EXPECT_EQ(middle_pixel(3), fixture::command_icon_colour(300, 3));
}

// Research and upgrade share the same bar, icon and caption controls. What differs is the mode,
// the icon's kind (4 or 5), the table the frame and label come from, the range of captions and the
// cancel command.
TEST_F(DataPanelShows, ResearchAndUpgradesShowTheirIconBarAndCaption) {
    constexpr int kTech                = 5;
    constexpr int kUpgrade             = 7;
    tech_dat.research_time[kTech]      = 1000;
    tech_dat.icon[kTech]               = 40;
    tech_dat.label[kTech]              = 900;
    upgrades_dat.time_base[kUpgrade]   = 800;
    // With a factor of 0 the total time is the base of 800 whatever level the upgrade is at, so
    // the percentage depends on the time left alone.
    upgrades_dat.time_factor[kUpgrade] = 0;
    upgrades_dat.icon[kUpgrade]        = 41;
    upgrades_dat.label[kUpgrade]       = 901;
    CUnit* h                           = hall();
    ASSERT_NE(h, nullptr);
    struct Case {
        const char* what;
        uint16_t    tech;
        uint16_t    upgrade;
        uint16_t    time_left;
        uint8_t     mode;
        uint16_t    percent;
        uint16_t    kind;
        uint16_t    frame;
        int         caption;
        std::string tooltip;
        Bytes       cancel;
    };
    const int  r       = unit_race(h);
    // The percentage is the time done over the total: 1000 with 250 left gives 750 * 100 / 1000 =
    // 75, and 800 with 200 left gives 600 * 100 / 800 = 75. In each case the field not in use
    // holds its idle value, 61 for the upgrade or 44 for the technology, and the panel takes its
    // layout from the other one.
    const Case cases[] = {
        {"research a quarter left",
         kTech,
         61,
         250,
         kDataResearch,
         75,
         4,
         40,
         768 + r,
         stat(806) + "\n(" + stat(900) + ")",
         {0x31}},
        {"research just started",
         kTech,
         61,
         1000,
         kDataResearch,
         0,
         4,
         40,
         768 + r,
         stat(806) + "\n(" + stat(900) + ")",
         {0x31}},
        {"upgrade a quarter left",
         44,
         kUpgrade,
         200,
         kDataUpgrade,
         75,
         5,
         41,
         765 + r,
         stat(805) + "\n(" + stat(901) + ")",
         {0x33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h->variant1.building.tech_in_research    = c.tech;
        h->variant1.building.upgrade_in_research = c.upgrade;
        h->variant1.building.research_time_left  = c.time_left;
        show({h});
        refresh_screen();
        EXPECT_EQ(data_panel_mode(), c.mode);
        EXPECT_EQ(control(kDataResearchBar)->frame_base, c.percent);
        EXPECT_EQ(icon(kDataResearchIcon)->kind, c.kind);
        EXPECT_EQ(icon(kDataResearchIcon)->frame, c.frame);
        EXPECT_EQ(text_of(kDataResearchText), stat(c.caption));
        EXPECT_EQ(middle_pixel(kDataResearchIcon), fixture::command_icon_colour(c.frame, 3));
        EXPECT_EQ(frame_pixel(kDataResearchIcon), fixture::button_frame_colour(2));
        move_to(kDataResearchIcon);
        EXPECT_EQ(data_panel_tooltip(), c.tooltip);
        EXPECT_TRUE(context_help_shown());
        // Emptied right before the click, so the comparison below sees the commands of this click
        // alone. It expects exactly one, which also catches a command sent twice.
        empty_turn_buffer();
        click(kDataResearchIcon);
        EXPECT_EQ(queued_commands(), std::vector<Bytes>{c.cancel});
    }
    // A research that takes no time shows as done (it would divide by 0).
    tech_dat.research_time[kTech]            = 0;
    h->variant1.building.tech_in_research    = kTech;
    h->variant1.building.upgrade_in_research = 61;
    show({h});
    EXPECT_EQ(control(kDataResearchBar)->frame_base, 100);
}

TEST_F(DataPanelShows, IconClicksCancelTheirEntryAndNothingInAReplay) {
    CUnit* h = hall();
    ASSERT_NE(h, nullptr);
    h->build_queue[0] = kSoldier;
    h->build_queue[1] = kWorker;
    h->build_queue[2] = kSoldier;
    show({h});
    struct Case {
        int   id;
        bool  replay;
        Bytes sent;
    };
    // The command is 0x20, the entry's number and a 0. The icons start at id 2, so id 4 is entry 2
    // and sends {0x20, 2, 0}. Slot 3 holds a unit but the case runs as a replay, and slot 5 stands
    // past the three queued units; neither sends anything.
    const Case cases[] = {
        {2, false, {0x20, 0, 0}},
        {4, false, {0x20, 2, 0}},
        {3, true, {}},
        {5, false, {}},  // an empty slot is a display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        replay_playing = c.replay;
        empty_turn_buffer();
        click(c.id);
        // The empty case is spelled out because a list holding one empty command is not the same
        // as an empty list, and the second is what no click produces.
        EXPECT_EQ(queued_commands(), c.sent.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.sent});
    }
    replay_playing = false;
}

// The passengers are loaded in mixed order while the expected cells go by size, largest first, so
// the test tells placing by size from placing by load order.
TEST_F(DataPanelShows, ATransportShowsItsCargoBySizeAndAClickUnloadsThePassenger) {
    constexpr int kTransport           = 11;
    constexpr int kMedium              = kPsionicWorker;
    units_dat.space_required[kTank]    = 4;
    units_dat.space_required[kMedium]  = 2;
    units_dat.space_required[kSoldier] = 1;
    units_dat.space_required[kWorker]  = 1;
    units_dat.flags[kTransport]        = kTypeFlyer;
    struct Case {
        const char*      what;
        int              space;
        std::vector<int> passengers;
        // The cell each passenger lands in, in the order of the passengers, and its box frame.
        std::vector<int> cells;
        std::vector<int> frames;
    };
    // Let p be the spaces taken before a passenger. A medium one lands in cell 21 + p / 2 and a
    // small one in 25 + p. With eight spaces the tank fills p 0 to 3 in cell 18, the medium takes
    // 21 + 4 / 2 = 23 and the small ones 25 + 6 = 31 and 32. With four spaces counting starts at p
    // = 2, so a medium goes to 22 and the small ones after it to 29 and 30.
    const Case cases[] = {
        {"eight spaces: the large cell at the left, the medium after it, the small at the end",
         8,
         {kSoldier, kTank, kMedium, kWorker},
         {31, 18, 23, 32},
         {13, 17, 15, 13}},
        {"four spaces: the cells of the middle", 4, {kMedium, kSoldier, kWorker}, {22, 29, 30}, {15, 13, 13}},
        {"four spaces of small passengers",
         4,
         {kSoldier, kSoldier, kWorker, kWorker},
         {27, 28, 29, 30},
         {13, 13, 13, 13}},
    };
    int x = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        units_dat.space_provided[kTransport] = static_cast<uint8_t>(c.space);
        // Each case gets a transport 200 px to the right of the last, since the units of earlier
        // cases are still in the scene.
        CUnit* t                             = seen_unit(kFlyer, x += 200, 1500, 0);
        ASSERT_NE(t, nullptr);
        // The unit is made as a kFlyer and then given the transport's type number, so the panel
        // looks up its cargo room under the entry that the test has just set.
        t->unit_type = kTransport;
        std::vector<CUnit*> inside;
        for (int type : c.passengers) {
            CUnit* p = seen_unit(type, x, 1700, 0);
            ASSERT_NE(p, nullptr);
            unit_load_into(p, t);
            // A passenger that did not get in would show up below as a wrong set of cells.
            // Stopping here names the real cause.
            ASSERT_EQ(p->status & kUnitInTransport, kUnitInTransport);
            inside.push_back(p);
        }
        show({t});
        refresh_screen();
        EXPECT_EQ(data_panel_mode(), kDataCargo);
        // The sets must be equal, so a cell that shows without a passenger fails as surely as one
        // that is absent. The 15 cells run from the first to the first + 14.
        EXPECT_EQ(shown_in(kDataCargoFirst, kDataCargoFirst + 14),
                  std::set<int>(c.cells.begin(), c.cells.end()));
        for (size_t i = 0; i < inside.size(); ++i) {
            const int cell = c.cells[i];
            SCOPED_TRACE(cell);
            EXPECT_EQ(box_unit(cell), inside[i]);
            EXPECT_EQ(control(cell)->frame_base, c.frames[i]);
            if (width_of(cell) >= fixture::kButtonFrameSide) {
                EXPECT_EQ(frame_pixel(cell), fixture::button_frame_colour(c.frames[i]));
            }
            // The passenger's transport wireframe centred in the cell: its last columns keep their own
            // colour.
            const int wx = (width_of(cell) - fixture::kWireframeSide + 1) / 2;
            const int wy = (height_of(cell) - fixture::kWireframeSide + 1) / 2;
            // The expected colour is made from the passenger's type, so the check tells whose
            // picture is in the cell: type 7 gives 1 + 7 % 100 = 8.
            EXPECT_EQ(pixel_in(cell, wx + fixture::kWireframeSide - 1, wy + 2),
                      1 + inside[i]->unit_type % 100);
        }
        // The base lines stay; the unit's own icon row does not show.
        EXPECT_TRUE(shown_ids().count(kDataHitPoints));
        EXPECT_TRUE(shown_in(kDataIconFirst, kDataIconFirst + 3).empty());

        // Nothing changed: the next update leaves the cells as they are; a hurt passenger redraws them.
        control_hide(control(c.cells[0]));
        // The cell was hidden behind the panel's back, which turns it into a probe: if the update
        // redraws the cargo the cell is visible again, and if it finds nothing changed the cell
        // stays hidden.
        data_panel_update();
        EXPECT_EQ(shown_ids().count(c.cells[0]), 0u);
        // Hit points are kept in 256ths, so this takes off one whole point.
        inside[0]->hit_points -= 256;
        data_panel_update();
        EXPECT_EQ(shown_ids().count(c.cells[0]), 1u);

        move_to(c.cells[0]);
        EXPECT_EQ(data_panel_tooltip(), "Unload " + unit_display_name(inside[0]));
        empty_turn_buffer();
        click(c.cells[0]);
        const std::vector<Bytes> clicked = queued_commands();
        empty_turn_buffer();
        // The expected bytes come from the game's own sender for the same passenger. The check is
        // thus about which passenger is unloaded and does not repeat the command's layout; the
        // size check after it keeps two empty lists from passing as equal.
        send_cmd_unload(inside[0]);
        EXPECT_EQ(clicked, queued_commands());
        ASSERT_EQ(clicked.size(), 1u);
    }
}

// The cargo layout needs both a passenger and the right to see it. An own empty transport and
// another player's loaded one fall back to the plain unit layout, and the loaded one shows its
// cargo once a replay is running.
TEST_F(DataPanelShows, ATransportOfAnotherPlayerOrWithoutCargoShowsAsAUnit) {
    constexpr int kTransport             = 11;
    units_dat.space_provided[kTransport] = 8;
    units_dat.space_required[kSoldier]   = 1;
    CUnit* empty                         = seen_unit(kFlyer, 500, 1500, 0);
    CUnit* other                         = seen_unit(kFlyer, 800, 1500, 1);
    CUnit* p                             = seen_unit(kSoldier, 800, 1700, 1);
    ASSERT_TRUE(empty && other && p);
    empty->unit_type = kTransport;
    other->unit_type = kTransport;
    unit_load_into(p, other);
    for (CUnit* t : {empty, other}) {
        show({t});
        EXPECT_EQ(data_panel_mode(), kDataUnit) << "owner " << int(t->owner);
        EXPECT_TRUE(shown_in(kDataCargoFirst, kDataCargoFirst + 14).empty());
    }
    // A replay shows every player's cargo.
    replay_playing = true;
    show({other});
    EXPECT_EQ(data_panel_mode(), kDataCargo);
    // One small passenger with nothing before it in an eight-space transport takes the first small
    // cell, 25 + 0.
    EXPECT_EQ(box_unit(25), p);
}

TEST_F(DataPanelShows, ALaterPageOfABigSelectionShowsItsBoxesWithTheShownTypeHighlighted) {
    // The palette: every colour far from grey but the box frame's own colour and the one it brightens to.
    constexpr int kFrame      = 13;
    const uint8_t frame_index = fixture::button_frame_colour(kFrame);
    constexpr int kBright     = 240;
    // Entry 0 is left as it was. The palette copy taken in SetUp brings the rest back.
    for (int i = 1; i < kPaletteSize; ++i) {
        current_palette[i] = {250, 0, 250, 0};
    }
    current_palette[frame_index] = {10, 10, 10, 0};
    current_palette[kBright]     = {47, 47, 47, 0};  // 17 * 10 / 10 + 30 = 47
    // Index 0 has to map to itself, otherwise the highlight would also recolour the pixels of
    // colour 0.
    EXPECT_EQ(highlight_remap()[0], 0);
    // The table follows a changed palette, and of two equally near colours it takes the lower index.
    current_palette[kBright - 1] = {47, 47, 47, 0};
    EXPECT_EQ(highlight_remap()[frame_index], kBright - 1);
    // With 239 pushed away again, 240 is the one near match left, and the frame checks further
    // down count on the frame colour turning into exactly that index.
    current_palette[kBright - 1] = {250, 0, 250, 0};
    EXPECT_EQ(highlight_remap()[frame_index], kBright);

    // The usual maximum of 12 fits on one page of boxes. Raising it lets the selection have a
    // second page, and TearDown sets it back to 12.
    set_selection_maximum(255);
    std::vector<CUnit*> units;
    for (int i = 0; i < 13; ++i) {
        units.push_back(seen_unit(kSoldier, 300 + 30 * i, 900, 0));
    }
    for (int i = 0; i < 3; ++i) {
        units.push_back(seen_unit(kWorker, 300 + 30 * i, 1000, 0));
    }
    CUnit** list = console_selection();
    for (size_t i = 0; i < units.size(); ++i) {
        ASSERT_NE(units[i], nullptr);
        list[i] = units[i];
    }
    // The list was filled by hand, so the grouping by type is worked out anew here before anything
    // cycles through the groups.
    regroup_big_selection();
    // Focus the workers: their first one stands at index 13, on the second page.
    while (console_shown_unit() == nullptr || console_shown_unit()->unit_type != kWorker) {
        // Moves the focus on by one group at a time until a worker is shown. The loop ends because
        // the selection holds workers; with none in the list it would run for ever.
        cycle_selection_subgroup(1);
    }
    // Thirteen soldiers fill indices 0 to 12 and the workers follow at 13 to 15. With twelve boxes
    // to a page, index 13 lies on the page that starts at 12, and sixteen units need two pages.
    ASSERT_EQ(selection_page_start(), 12);
    ASSERT_EQ(selection_page_count(), 2);
    data_panel_mark_dirty();
    data_panel_update();
    refresh_screen();
    EXPECT_EQ(data_panel_mode(), kDataGroup);
    // The second page holds indices 12 to 15, one soldier and three workers, so four boxes show
    // and the other eight stay hidden.
    EXPECT_EQ(shown_in(kDataBoxFirst, kDataBoxFirst + 11), (std::set<int>{33, 34, 35, 36}));
    for (int i = 0; i < 4; ++i) {
        CUnit* u = list[12 + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(box_unit(33 + i), u);
        // Box 33 holds the last soldier and keeps the plain frame colour, while the three workers'
        // frames go through the highlight table and come out as kBright.
        EXPECT_EQ(frame_pixel(33 + i), u->unit_type == kWorker ? kBright : frame_index);
    }

    // Clicks over the whole selection: Control takes every worker, Shift every unit but the clicked one.
    struct Click {
        bool   shift;
        bool   ctrl;
        size_t count;
    };
    // Out of sixteen units Control leaves the three workers, Shift leaves 16 - 1 = 15, and a plain
    // click leaves the clicked unit alone.
    for (const Click& k : {Click{false, true, 3}, Click{true, false, 15}, Click{false, false, 1}}) {
        // The click before has cut the selection down, so the full list, its groups and the focus
        // are built again for each case.
        for (size_t i = 0; i < units.size(); ++i) {
            list[i] = units[i];
        }
        regroup_big_selection();
        while (console_shown_unit()->unit_type != kWorker) {
            cycle_selection_subgroup(1);
        }
        data_panel_mark_dirty();
        data_panel_update();
        // Box 34 is index 13, the first worker. The unit is read before the click, as the click
        // may change what the box holds.
        CUnit* clicked = box_unit(34);
        data_group_box_click(control(34), k.shift, k.ctrl);
        std::vector<CUnit*> now;
        for (int i = 0; i < local_selection_count(); ++i) {
            now.push_back(local_selection_unit(i));
        }
        EXPECT_EQ(now.size(), k.count) << k.shift << k.ctrl;
        const bool has_clicked = std::find(now.begin(), now.end(), clicked) != now.end();
        EXPECT_EQ(has_clicked, !k.shift);
        if (k.ctrl) {
            for (CUnit* u : now) {
                EXPECT_EQ(u->unit_type, kWorker);
            }
        }
    }
}

TEST_F(DataPanelShows, TheMouseShowsEachControlsTooltipAndNoneWhilePaused) {
    CUnit* soldier = seen_unit(kSoldier, 600, 600, 0);
    ASSERT_NE(soldier, nullptr);
    // Each label gets a number of its own, so the tooltip shows which table it was taken from: 910
    // comes from the weapon and 911 from the armour upgrade.
    weapons_dat.label[0]              = 910;
    upgrades_dat.label[0]             = 911;
    units_dat.armor_upgrade[kSoldier] = 0;
    units_dat.armor[kSoldier]         = 2;
    show({soldier});
    ASSERT_EQ(data_panel_mode(), kDataUnit);
    // The soldier's icon row: its armour, then its ground weapon.
    ASSERT_EQ(icon(9)->kind, 1);
    ASSERT_EQ(icon(10)->kind, 0);
    const std::string armour = stat(911) + "\n" + stat(778) + " 2";
    const std::string weapon =
        stat(910) + "\n" + stat(777) + " " + std::to_string(unit_weapon_damage(soldier, 0));
    move_to(9);
    EXPECT_EQ(data_panel_tooltip(), armour);
    move_to(10);
    EXPECT_EQ(data_panel_tooltip(), weapon);
    // The icon row is drawn disabled: colour row 4 under its frame.
    refresh_screen();
    EXPECT_EQ(middle_pixel(10), fixture::command_icon_colour(icon(10)->frame, 4));
    EXPECT_EQ(frame_pixel(10), fixture::button_frame_colour(12));
    // Off the icons the tooltip goes, also when a rebuild forgot the hovered icon in between.
    dialog_test::dispatch(kEventMouseMove, 5, 5);
    // The point (5, 5) lies off the icons. Both the panel's own text and the help box have to go,
    // and they are checked apart because another part of the screen can use the same help box.
    EXPECT_STREQ(data_panel_tooltip(), "");
    EXPECT_FALSE(context_help_shown());
    move_to(9);
    ASSERT_TRUE(context_help_shown());
    // The rebuild happens while the pointer is still on the icon. The move after it must hide the
    // box even though the panel no longer knows which icon was under the mouse.
    data_panel_mark_dirty();
    data_panel_update();
    dialog_test::dispatch(kEventMouseMove, 5, 5);
    EXPECT_STREQ(data_panel_tooltip(), "");
    EXPECT_FALSE(context_help_shown());
    // Another part's box is not the panel's to hide.
    show_context_help(5, 5, "Another part");
    // The box now belongs to someone else and the panel has no tooltip up, so moving the mouse
    // must not take it down.
    dialog_test::dispatch(kEventMouseMove, 6, 6);
    EXPECT_TRUE(context_help_shown());
    context_help_hide();
    game_paused = true;
    move_to(9);
    EXPECT_STREQ(data_panel_tooltip(), "");
    game_paused = false;

    // A queued unit names its type in its race's text; a group box has its own text.
    CUnit* h = hall();
    ASSERT_NE(h, nullptr);
    h->build_queue[0] = kWorker;
    show({h});
    move_to(2);
    const char* formats[] = {"Making %s", "Growing %s", "Warping %s"};
    // There are three wordings, one per race, so the race is held to 0..2 before it picks one.
    std::string expected  = formats[std::clamp(unit_race(h), 0, 2)];
    expected.replace(expected.find("%s"), 2, unit_type_name(kWorker));
    EXPECT_EQ(data_panel_tooltip(), expected);
    show({soldier, h});
    ASSERT_EQ(data_panel_mode(), kDataGroup);
    move_to(34);
    EXPECT_EQ(data_panel_tooltip(), stat(809));
}

// Supply rows of the score table: provided, used and maximum per race (doubled counts).
void set_supply(int race, int player, uint32_t provided, uint32_t used, uint32_t maximum) {
    // Each race owns three rows in a line, so race 2 has its used supply in row
    // kScoreSupplyProvided + 3 * 2 + 1, seven past the first.
    player_score_rows[kScoreSupplyProvided + 3 * race][player]     = provided;
    player_score_rows[kScoreSupplyProvided + 3 * race + 1][player] = used;
    player_score_rows[kScoreSupplyProvided + 3 * race + 2][player] = maximum;
}

// Each case builds its own unit, checks the mode and one line of text and, where the layout has an
// icon that cancels, the command it sends. The make functions run inside the loop, so the table
// values they write take effect when their case is reached and stay until TearDown.
TEST_F(DataPanelShows, EachBusyLayoutShowsItsLinesAndItsIconCancelsWhatItShows) {
    struct Case {
        const char*                        what;
        std::function<CUnit*()>            make;
        uint8_t                            mode;
        int                                line;  // a line to check, 0 for none
        std::function<std::string(CUnit*)> text;
        Bytes click_17;  // what a click on the made unit's icon sends (empty: no click)
    };
    const Case cases[] = {
        {"a building with shields and nothing to do",
         [] {
             units_dat.shields_enabled[kStartLocation] = 1;
             units_dat.armor_upgrade[kStartLocation]   = 60;  // no armour icon
             upgrades_dat.label[15]                    = 912;
             return seen_unit(kStartLocation, 1200, 1200, 0);
         },
         kDataArmed,
         0,
         nullptr,
         {}},
        {"a main building's supply",
         [] {
             CUnit* u = hall();
             // Supply is counted in halves, so a used count of 9 stands for 4.5 and is shown
             // rounded up as 5, the number in the expected text.
             set_supply(std::clamp(unit_race(u), 0, 2), 0, 20, 9, 400);
             return u;
         },
         kDataSupply,
         -10,
         [](CUnit* u) { return stat(821 + std::clamp(unit_race(u), 0, 2)) + " 5"; },
         {}},
        {"a building making another",
         [] {
             // Two buildings are needed: one that gives the order and one that is being made. The
             // link is the order with its target, and the target has to be uncompleted for the
             // panel to treat the first as busy making it.
             CUnit* u    = hall();
             CUnit* made = hall();
             made->status &= ~kUnitCompleted;
             u->order_id          = 30;
             u->order_target_unit = made;
             return u;
         },
         kDataMakes,
         kDataMakesText,
         [](CUnit* u) { return stat(787 + std::clamp(unit_race(u->order_target_unit), 0, 2)); },
         {0x34}},
        {"a shell growing a unit",
         [] {
             CUnit* u            = seen_unit(kSoldier, 1500, 1500, 0);
             u->unit_type        = 36;
             u->build_queue_slot = 0;
             u->build_queue[0]   = kSoldier;
             u->status &= ~kUnitCompleted;
             return u;
         },
         kDataShell,
         kDataMakesText,
         [](CUnit* u) { return stat(771 + std::clamp(unit_race(u), 0, 2)); },
         {0x18}},
        {"a missile building making its missile",
         [] {
             CUnit* u          = hall();
             u->unit_type      = 108;
             // The filled queue entry is what picks the missile layout. The same type with an
             // empty queue gets the armed layout in the test of its icon further down.
             u->build_queue[0] = kSoldier;
             return u;
         },
         kDataMissile,
         kDataQueueText,
         [](CUnit* u) { return stat(771 + std::clamp(unit_race(u), 0, 2)); },
         {}},
        {"a mineral field",
         [] {
             CUnit* u                             = seen_unit(kMinerals, 1800, 1800, 11);
             u->variant2.resource.resource_amount = 1500;
             return u;
         },
         kDataResource,
         -11,
         [](CUnit*) { return stat(796) + " 1500"; },
         {}},
        {"a merging pair",
         [] {
             CUnit* u     = seen_unit(kSoldier, 2000, 1500, 0);
             u->unit_type = 63;
             u->order_id  = 106;
             return u;
         },
         kDataConstruction,
         kDataBuildText,
         [](CUnit*) { return stat(790); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* u = c.make();
        ASSERT_NE(u, nullptr);
        show({u});
        EXPECT_EQ(data_panel_mode(), c.mode);
        if (c.line != 0) {
            EXPECT_EQ(text_of(c.line), c.text(u));
        }
        if (c.mode == kDataSupply || c.mode == kDataResource) {
            EXPECT_TRUE(shown_in(kDataIconFirst, kDataIconFirst + 3).empty()) << "no shields, no icon";
        }
        if (c.mode == kDataArmed) {
            // With the armour icon ruled out by the table, the shields icon moves up to the first
            // place of the row.
            EXPECT_EQ(icon(9)->kind, 2) << "the shields icon";
            move_to(9);
            EXPECT_EQ(data_panel_tooltip(), stat(912) + "\n" + stat(779) + " 0");
            EXPECT_EQ(shown_ids().count(kDataStatus), 0u);
            EXPECT_EQ(shown_ids().count(kDataKills), 0u);
        }
        if (!c.click_17.empty()) {
            empty_turn_buffer();
            click(kDataMakesIcon);
            EXPECT_EQ(queued_commands(), std::vector<Bytes>{c.click_17});
        }
        // The panel lets go of this case's unit before the next one is made.
        show({});
    }
}

TEST_F(DataPanelShows, ASupplierWithoutCargoRedrawsWhenTheSupplyChanges) {
    CUnit* u = seen_unit(kSwarmSupply, 900, 900, 0);
    ASSERT_NE(u, nullptr);
    const int r = std::clamp(unit_race(u), 0, 2);
    // The counts are doubled: 16 provided is shown as 8 and 10 used as 5. The maximum is far above
    // both.
    set_supply(r, 0, 16, 10, 400);
    units_dat.armor_upgrade[kSwarmSupply] = 3;
    show({u});
    ASSERT_EQ(data_panel_mode(), kDataSupply);
    // The supplier's one icon is its armour.
    EXPECT_EQ(shown_in(kDataIconFirst, kDataIconFirst + 3), std::set<int>{kDataIconFirst});
    EXPECT_EQ(icon(kDataIconFirst)->kind, 1);
    EXPECT_EQ(icon(kDataIconFirst)->value, 3);
    EXPECT_EQ(text_of(-10), stat(821 + r) + " 5");
    // The building's own share is halved with rounding up, as the used supply is: 15 halves would
    // show as (15 + 1) / 2 = 8.
    EXPECT_EQ(text_of(-11),
              stat(815 + r) + " " + std::to_string((units_dat.supply_provided[kSwarmSupply] + 1) / 2));
    EXPECT_EQ(text_of(-12), stat(818 + r) + " 8");
    // Nothing changed: the lines stay as they are; a changed count redraws them.
    control_hide(control(-10));
    data_panel_update();
    EXPECT_EQ(shown_ids().count(-10), 0u);
    // Going from 10 to 9 leaves the text at 5. The line still has to come back, which shows that
    // the panel compares the raw counts and not the text it made of them.
    set_supply(r, 0, 16, 9, 400);
    data_panel_update();
    EXPECT_EQ(shown_ids().count(-10), 1u);
    EXPECT_EQ(text_of(-10), stat(821 + r) + " 5") << "doubled 9 shows as 5 too";
}

TEST_F(DataPanelShows, AHangarShowsItsChildrenAndRedrawsWhileItHasAny) {
    struct Case {
        int         type;
        int         inside;
        int         outside;
        uint16_t    child;
        std::string label;
    };
    // Carriers count the children inside and out, launchers only those inside.
    const Case cases[] = {{72, 3, 2, 73, "5 "}, {82, 0, 4, 73, "4 "}, {83, 3, 2, 85, "3 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CUnit* u                         = seen_unit(kSoldier, 1200, 1200, 0);
        u->unit_type                     = static_cast<uint16_t>(c.type);
        // The child lists stay empty while the counts are set. The label is made from the counts,
        // so no real children have to be created.
        u->variant1.hangar.inside_head   = nullptr;
        u->variant1.hangar.outside_head  = nullptr;
        u->variant1.hangar.inside_count  = static_cast<uint8_t>(c.inside);
        u->variant1.hangar.outside_count = static_cast<uint8_t>(c.outside);
        u->build_queue_slot              = 0;
        for (uint16_t& q : u->build_queue) {
            q = kNoUnitType;
        }
        show({u});
        EXPECT_EQ(data_panel_mode(), kDataUnit);
        const DataIcon* child = nullptr;
        int             at    = 0;
        // The child's icon may stand behind armour or weapon icons, so the row is searched for the
        // visible icon of kind 3 and its id is kept for the hover and the redraw check.
        for (int id = kDataIconFirst; id < kDataIconFirst + 4; ++id) {
            if (shown_ids().count(id) != 0 && icon(id)->kind == 3) {
                child = icon(id);
                at    = id;
            }
        }
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->value, c.child);
        EXPECT_EQ(child->label, c.label);
        move_to(at);
        const int weapon = c.child == 73 ? 79 : 82;
        EXPECT_EQ(data_panel_tooltip(), stat(c.child == 73 ? 791 : 792) + "\n" + stat(777) + " " +
                                            std::to_string(unit_weapon_damage(u, weapon)));
        // While it has children the panel is redrawn each update; without any it rests.
        control_hide(control(at));
        data_panel_update();
        EXPECT_EQ(shown_ids().count(at), 1u);
        u->variant1.hangar.inside_count  = 0;
        u->variant1.hangar.outside_count = 0;
        // This first update may still redraw, since the counts have just changed. The icon is
        // hidden after it, and it is the second update that shows the panel at rest.
        data_panel_update();
        control_hide(control(at));
        data_panel_update();
        EXPECT_EQ(shown_ids().count(at), 0u);
        show({});
    }
}

TEST_F(DataPanelShows, AltOnABoxSelectsTheRecentGroupOfItsUnit) {
    CUnit* a = seen_unit(kSoldier, 600, 600, 0);
    CUnit* b = seen_unit(kSoldier, 640, 600, 0);
    CUnit* c = seen_unit(kWorker, 680, 600, 0);
    CUnit* d = seen_unit(kWorker, 720, 600, 0);
    ASSERT_TRUE(a && b && c && d);
    // The player's recent group of a: a, b and c, as a selection command of several units leaves it.
    clear_player_selection(0);
    int at = 0;
    for (CUnit* u : {a, b, c}) {
        // put_in_selection() returns how far the selection grew, so the next unit goes into the
        // slot after it.
        at += put_in_selection(u, 0, at);
    }
    // The group is remembered before the selection is cleared. It must outlive the selection, as
    // that is what the click with Alt calls up.
    remember_selection();
    clear_player_selection(0);
    CUnit* others[] = {a, d};
    show({a, d});
    ASSERT_EQ(box_unit(33), a);
    struct Case {
        bool             alt;
        std::set<CUnit*> selected;
    };
    for (const Case& k : {Case{false, {a}}, Case{true, {a, b, c}}}) {
        // The click of the case before has replaced the selection, so a and d are selected afresh
        // each time. Without Alt the click leaves a; with Alt it brings in b and c from the
        // remembered group and drops d, which was not part of it.
        select_units(2, others, false, true);
        show({a, d});
        key_state[plat::kKeyAlt] = k.alt ? 1 : 0;
        click(33);
        // The key goes up straight after the click, because key_state is global and would still
        // read as held in the next case.
        key_state[plat::kKeyAlt] = 0;
        std::set<CUnit*> now;
        for (int i = 0; i < local_selection_count(); ++i) {
            now.insert(local_selection_unit(i));
        }
        EXPECT_EQ(now, k.selected) << k.alt;
    }
}

}  // namespace

// Every layout from a selection made in the scene, each with the exact controls it leaves showing. The
// panel's controls in child order: 1, -5, -7, -8, -20, -21, 9..12, -15, 2..6, 7, 8, -30, 13, -35, 14, 15,
// -40, 16, 17, -10..-13, the cargo cells 18..32 and the boxes 33..44.
TEST_F(DataPanelShows, EveryLayoutComesFromASelectionWithItsOwnControls) {
    constexpr int kTransport             = 11;
    constexpr int kMedium                = kPsionicWorker;
    constexpr int kTech                  = 5;
    constexpr int kUpgrade               = 7;
    units_dat.space_required[kTank]      = 4;
    units_dat.space_required[kMedium]    = 2;
    units_dat.space_required[kSoldier]   = 1;
    units_dat.space_required[kWorker]    = 1;
    units_dat.flags[kTransport]          = kTypeFlyer;
    units_dat.space_provided[kTransport] = 8;
    tech_dat.research_time[kTech]        = 1000;
    units_dat.build_time[kHall]          = 1000;
    units_dat.build_time[kSoldier]       = 400;
    upgrades_dat.time_base[kUpgrade]     = 800;
    upgrades_dat.time_factor[kUpgrade]   = 0;

    int  placed = 0;
    auto place  = [&placed](int type, int owner = 0) {
        ++placed;
        // Spreads the units over a grid of 28 columns so they do not pile up on one spot. The 27th
        // lands at x = 200 + 64 * 27 = 1928 in the first row, the 28th starts the next row at x =
        // 200, y = 1396.
        return seen_unit(type, 200 + 64 * (placed % 28), 1300 + 96 * (placed / 28), owner);
    };
    auto idle = [this](int owner = 0) { return hall(owner); };
    auto busy = [&idle](uint16_t tech, uint16_t upgrade) {
        CUnit* h                                 = idle();
        h->variant1.building.tech_in_research    = tech;
        h->variant1.building.upgrade_in_research = upgrade;
        // One value serves both kinds of work: of the 1000 for the technology half is done, giving
        // 50, and of the 800 for the upgrade 300 * 100 / 800 = 37.5, cut down to 37.
        h->variant1.building.research_time_left  = 500;
        return h;
    };
    auto carrying = [&place](std::vector<int> passengers) {
        CUnit* t     = place(kFlyer);
        t->unit_type = kTransport;
        for (int type : passengers) {
            unit_load_into(place(type), t);
        }
        return t;
    };
    // n soldiers, then three workers: in a selection past 12 the workers' page is shown.
    auto crowd = [&place](int soldiers) {
        std::vector<CUnit*> out;
        for (int i = 0; i < soldiers; ++i) {
            out.push_back(place(kSoldier));
        }
        for (int i = 0; i < 3; ++i) {
            out.push_back(place(kWorker));
        }
        return out;
    };
    // The lines every single unit keeps: the wireframe, the name and the hit points.
    const std::set<int> base = {1, -5, -7};
    // Takes its set by value, so the base lines are added to a copy and each case keeps a set of
    // its own.
    auto                with = [&base](std::set<int> more) {
        more.insert(base.begin(), base.end());
        return more;
    };
    struct Case {
        const char*                          what;
        std::function<std::vector<CUnit*>()> make;
        uint8_t                              mode;
        std::set<int>                        shown;
        int                                  bar     = 0;  // a progress bar to look at, 0 for none
        int                                  percent = 0;
    };
    // The unit makers hold the helpers above by reference and are called in the loop below, while
    // those helpers are still alive. Building the units that late also keeps the panel from seeing
    // a later case's units early.
    const Case cases[] = {
        {"a type that shows its name only",
         [&] {
             CUnit* u     = place(kSoldier);
             u->unit_type = 4;
             return std::vector<CUnit*>{u};
         },
         kDataName,
         {1, -5}},
        {"three units",
         [&] {
             return std::vector<CUnit*>{place(kSoldier), place(kWorker), place(kSoldier)};
         },
         kDataGroup,
         {33, 34, 35}},
        {"fifteen units: the first page holds twelve",
         [&] { return crowd(12); },
         kDataGroup,
         {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44}},
        {"sixteen units focused on the workers: the second page",
         [&] { return crowd(13); },
         kDataGroup,
         {33, 34, 35, 36}},
        {"a soldier", [&] { return std::vector<CUnit*>{place(kSoldier)}; }, kDataUnit,
         with({-20, -21, 9, 10})},
        {"a building with shields and nothing to do",
         [&] {
             units_dat.shields_enabled[kStartLocation] = 1;
             units_dat.armor_upgrade[kStartLocation]   = 60;
             return std::vector<CUnit*>{place(kStartLocation)};
         },
         kDataArmed, with({9})},
        {"another player's building", [&] { return std::vector<CUnit*>{idle(1)}; }, kDataBase, with({-20})},
        {"a building training two units",
         [&] {
             CUnit* h          = idle();
             h->build_queue[0] = kSoldier;
             h->build_queue[1] = kWorker;
             return std::vector<CUnit*>{h};
         },
         kDataQueue, with({-20, -15, 2, 3, 4, 5, 6, 7, 8}), kDataQueueBar, 0},
        {"a building under construction",
         [&] {
             CUnit* h = idle();
             h->status &= ~kUnitCompleted;
             // 250 of the building's 1000 are left, so 750 * 100 / 1000 = 75 percent is built. A
             // building under construction reads its own build time, while the queue bar reads
             // that of the unit being made.
             h->build_time_left = 250;
             return std::vector<CUnit*>{h};
         },
         kDataConstruction, with({-20, -30, 13}), kDataBuildBar, 75},
        {"a building researching", [&] { return std::vector<CUnit*>{busy(kTech, 61)}; }, kDataResearch,
         with({-20, -35, 14, 15}), kDataResearchBar, 50},
        {"a building upgrading", [&] { return std::vector<CUnit*>{busy(44, kUpgrade)}; }, kDataUpgrade,
         with({-20, -35, 14, 15}), kDataResearchBar, 37},
        {"a building making another",
         [&] {
             CUnit* h    = idle();
             CUnit* made = idle();
             made->status &= ~kUnitCompleted;
             made->build_time_left = 500;
             h->order_id           = 30;
             h->order_target_unit  = made;
             return std::vector<CUnit*>{h};
         },
         kDataMakes, with({-20, -40, 16, 17}), kDataMakesBar, 50},
        {"a shell growing a unit",
         [&] {
             CUnit* u            = place(kSoldier);
             u->unit_type        = 36;
             u->build_queue_slot = 0;
             u->build_queue[0]   = kSoldier;
             u->status &= ~kUnitCompleted;
             // The shell's share is measured against the unit it grows: 100 left of the soldier's
             // 400 is 75 percent.
             u->build_time_left = 100;
             return std::vector<CUnit*>{u};
         },
         kDataShell, with({-40, 16, 17}), kDataMakesBar, 75},
        {"a transport with a large, a medium and two small passengers",
         [&] {
             return std::vector<CUnit*>{carrying({kSoldier, kTank, kMedium, kWorker})};
         },
         kDataCargo, with({18, 23, 31, 32})},
        {"a transport with two medium passengers",
         [&] {
             return std::vector<CUnit*>{carrying({kMedium, kMedium})};
         },
         kDataCargo, with({21, 22})},
        {"a transport with eight small passengers",
         [&] {
             return std::vector<CUnit*>{
                 carrying({kSoldier, kSoldier, kSoldier, kSoldier, kWorker, kWorker, kWorker, kWorker})};
         },
         kDataCargo, with({25, 26, 27, 28, 29, 30, 31, 32})},
        {"a main building's supply", [&] { return std::vector<CUnit*>{idle()}; }, kDataSupply,
         with({-20, -10, -11, -12, -13})},
        {"a missile building making its missile",
         [&] {
             CUnit* h          = idle();
             h->unit_type      = 108;
             h->build_queue[0] = kSoldier;
             return std::vector<CUnit*>{h};
         },
         kDataMissile, with({-20, 2, 7, -15}), kDataQueueBar, 0},
        {"a type past the table",
         [&] {
             CUnit* u     = place(kSoldier);
             u->unit_type = 230;
             return std::vector<CUnit*>{u};
         },
         kDataPlain, with({-20, -21, 9, 10})},
        {"a mineral field",
         [&] {
             CUnit* u                             = seen_unit(kMinerals, 1800, 1800, 11);
             u->variant2.resource.resource_amount = 1500;
             return std::vector<CUnit*>{u};
         },
         kDataResource, with({-20, -10, -11, -12, -13})},
        {"an empty gas building",
         [&] {
             CUnit* h                             = idle();
             h->unit_type                         = 110;
             h->variant2.resource.resource_amount = 0;
             return std::vector<CUnit*>{h};
         },
         kDataResource, with({-20, -10, -11, -12, -13})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CUnit*> units = c.make();
        ASSERT_FALSE(units.empty());
        for (CUnit* u : units) {
            ASSERT_NE(u, nullptr);
        }
        // Only the two crowds go past twelve. For all other cases the maximum is put back to 12,
        // so a raised limit does not carry over.
        set_selection_maximum(units.size() > 12 ? 255 : 12);
        if (units.size() > 12) {
            CUnit** list = console_selection();
            for (int i = 0; i < kSelectionRoom; ++i) {
                list[i] = i < static_cast<int>(units.size()) ? units[static_cast<size_t>(i)] : nullptr;
            }
            regroup_big_selection();
            // The size test picks out the crowd of sixteen. The crowd of fifteen keeps the focus
            // it got from the regrouping, stays on the first page and shows all twelve boxes.
            while (units.size() > 15 && console_shown_unit()->unit_type != kWorker) {
                cycle_selection_subgroup(1);
            }
            data_panel_mark_dirty();
            data_panel_update();
        } else {
            show(units);
        }
        EXPECT_EQ(data_panel_mode(), c.mode);
        // The whole set of visible controls is compared, so a control left on from another layout
        // fails here just like one that did not come up.
        EXPECT_EQ(shown_ids(), c.shown);
        if (c.bar != 0) {
            // The full picture's left part up to the share done, the empty one after it.
            refresh_screen();
            EXPECT_EQ(control(c.bar)->frame_base, c.percent);
            // Turns the percentage into a column. On a bar 100 px wide at 37 percent the split is
            // at 37, so column 35 must be full and column 38 empty. At 0 percent there is no full
            // part, and end - 2 would lie outside the bar, so that check is left out.
            const int end = width_of(c.bar) * c.percent / 100;
            if (c.percent > 0) {
                EXPECT_EQ(pixel_in(c.bar, end - 2, 2), kBarFullColour);
            }
            EXPECT_EQ(pixel_in(c.bar, end + 1, 2), kBarEmptyColour);
        }
        show({});
    }
}

// Each group box tells the HD console as its drawing starts and once it is drawn, with the box's own
// control and place, the two in a row for one box before the next.
TEST_F(DataPanelShows, EachGroupBoxTellsTheHdConsoleBeforeAndAfterItIsDrawn) {
    CUnit* first  = seen_unit(kSoldier, 600, 600, 0);
    CUnit* second = seen_unit(kSoldier, 640, 600, 0);
    ASSERT_TRUE(first && second);
    // The watch is in place before the units are shown, so it hears the drawing from the first box
    // on.
    test_support::EventWatch<ConsoleButtonDrawing, ConsoleButtonDrawingPlace> watch(console_button_drawing);
    EXPECT_TRUE(watch.filled(ConsoleButtonDrawingPlace::hd_console));
    show({first, second});
    refresh_screen();
    ASSERT_EQ(data_panel_mode(), kDataGroup);
    // Two boxes with two events each make four. More are allowed, since a box may be drawn more
    // than once, but the count must stay even for the events to pair up.
    ASSERT_GE(watch.heard.size(), 4u);
    ASSERT_EQ(watch.heard.size() % 2, 0u);
    std::vector<const DialogControl*> boxes;
    for (size_t i = 0; i < watch.heard.size(); i += 2) {
        // Events 0 and 1 belong to one box, 2 and 3 to the next. Comparing control and place
        // within each pair shows that no other box's event came in between.
        const ConsoleButtonDrawing& starting = watch.heard[i].event;
        const ConsoleButtonDrawing& drawn    = watch.heard[i + 1].event;
        EXPECT_EQ(starting.stage, ConsoleButtonDrawing::Stage::starting) << i;
        EXPECT_EQ(drawn.stage, ConsoleButtonDrawing::Stage::drawn) << i;
        EXPECT_EQ(starting.control, drawn.control) << i;
        EXPECT_EQ(starting.x, drawn.x) << i;
        EXPECT_EQ(starting.y, drawn.y) << i;
        boxes.push_back(starting.control);
    }
    EXPECT_GE(std::set<const DialogControl*>(boxes.begin(), boxes.end()).size(), 2u) << "a box for each unit";
    show({});
}

// Each group box draws its own unit: the frame its kind of unit gets, then its wireframe through that
// unit's own damage colours (not the shown unit's), with the remap given back after each box.
TEST_F(DataPanelShows, GroupBoxesDrawEachUnitsFrameAndWireframeInItsOwnHealthColours) {
    using Slots        = std::array<int, fixture::kWireframeSlots>;  // twire colours of the columns 0..9
    const Slots full   = {2, 2, 1, 1, 1, 1, 0, 1, 18, 10};     // no shields, every segment and the fill whole
    const Slots nearly = {2, 2, 10, 10, 10, 10, 14, 6, 7, 8};  // under a ninth left
    CUnit*      whole  = seen_unit(kSoldier, 600, 600, 0);
    CUnit*      hurt   = seen_unit(kSoldier, 640, 600, 0);
    CUnit*      ghost  = seen_unit(kWorker, 680, 600, 0);
    ASSERT_TRUE(whole && hurt && ghost);
    // The hurt unit will get a raw value of 1, which is 1/256 of a point. A maximum of at least
    // nine points makes sure this falls under a ninth, the range the second row of colours
    // describes.
    ASSERT_GE(unit_max_hit_points(hurt), 9 * 256);
    for (CUnit* u : {whole, hurt, ghost}) {
        // Held at 0 for all three, so that differences in the colours come from health alone.
        u->wireframe_random = 0;
        u->hit_points       = unit_max_hit_points(u);
    }
    hurt->hit_points = 1;
    // The hallucination is at full health, so its colours match the whole soldier's, while its box
    // frame changes from 13 to 31.
    ghost->status |= kUnitHallucination;
    show({whole, hurt, ghost});
    refresh_screen();
    ASSERT_EQ(data_panel_mode(), kDataGroup);
    struct Box {
        int    id;
        CUnit* unit;
        int    frame;
        Slots  colours;
    };
    const Box boxes[] = {{33, whole, 13, full}, {34, hurt, 13, nearly}, {35, ghost, 31, full}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.id);
        EXPECT_EQ(box_unit(b.id), b.unit);
        EXPECT_EQ(frame_pixel(b.id), fixture::button_frame_colour(b.frame));
        const int wx = (width_of(b.id) - fixture::kWireframeSide + 1) / 2;
        const int wy = (height_of(b.id) - fixture::kWireframeSide + 1) / 2;
        for (int column = 0; column < fixture::kWireframeSlots; ++column) {
            EXPECT_EQ(pixel_in(b.id, wx + column, wy + 5), fixture::wire_colour(b.colours[column]))
                << "column " << column;
        }
        EXPECT_EQ(pixel_in(b.id, wx + fixture::kWireframeSide - 1, wy + 5), 1 + b.unit->unit_type % 100);
    }
    // After the last box each slot of the remap must stand for itself again. Otherwise whatever is
    // drawn next through the table would come out in the last unit's health colours.
    for (int slot = 0; slot < fixture::kWireframeSlots; ++slot) {
        EXPECT_EQ(draw_remap[fixture::wireframe_slot(slot)], fixture::wireframe_slot(slot))
            << "neutral again";
    }
    // A hurt unit redraws its box in its new colours.
    hurt->hit_points = unit_max_hit_points(hurt);
    // Nothing marks the panel dirty here: the update has to notice by itself that the hit points
    // changed.
    data_panel_update();
    refresh_screen();
    const int wx = (width_of(34) - fixture::kWireframeSide + 1) / 2;
    const int wy = (height_of(34) - fixture::kWireframeSide + 1) / 2;
    // Columns 2 and 6 differ between the two states, 10 turning into 1 and 14 into 0, so they show
    // that the box was really redrawn.
    EXPECT_EQ(pixel_in(34, wx + 2, wy + 5), fixture::wire_colour(full[2]));
    EXPECT_EQ(pixel_in(34, wx + 6, wy + 5), fixture::wire_colour(full[6]));
}

// The plain layout shows the kill line of its own unit: never the kills of the unit shown before it.
TEST_F(DataPanelShows, ThePlainLayoutShowsItsOwnUnitsKillsOrNone) {
    constexpr int kCritter            = 13;  // a plain type
    // With 130 for both weapons this type counts as unarmed, and an unarmed unit has no kill line.
    units_dat.ground_weapon[kCritter] = 130;
    units_dat.air_weapon[kCritter]    = 130;
    CUnit* veteran                    = seen_unit(kSoldier, 600, 600, 0);
    CUnit* critter                    = seen_unit(kSoldier, 700, 600, 0);
    CUnit* stranger                   = seen_unit(kSoldier, 800, 600, 0);
    ASSERT_TRUE(veteran && critter && stranger);
    critter->unit_type   = kCritter;
    stranger->unit_type  = 230;  // past the table: plain, with the soldier's weapon
    veteran->kill_count  = 7;
    stranger->kill_count = 2;
    struct Case {
        CUnit*      unit;
        bool        kills_shown;
        std::string kills;
    };
    const Case cases[] = {
        {critter, false, ""},
        {stranger, true, stat(764) + " 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit->unit_type);
        // The veteran is shown before each case to put "7" into the kill line. A layout that
        // forgot to set or hide that line would then show the old number.
        show({veteran});
        ASSERT_EQ(text_of(kDataKills), stat(764) + " 7");
        show({c.unit});
        EXPECT_EQ(data_panel_mode(), kDataPlain);
        EXPECT_EQ(shown_ids().count(kDataKills), c.kills_shown ? 1u : 0u);
        if (c.kills_shown) {
            EXPECT_EQ(text_of(kDataKills), c.kills);
        }
    }
    // Both were created as soldiers and get that type back before the stage is taken down.
    critter->unit_type  = kSoldier;
    stranger->unit_type = kSoldier;
}

// The base lines and the status line of one unit: hit points rounded up with their colour and the shields
// before them, nothing past 9999 or for an invincible unit, energy or time left only for the owner (and in
// a replay), and the status line's first matching rule.
TEST_F(DataPanelShows, TheBaseAndStatusLinesFollowTheUnitAndWhoLooks) {
    using Text               = std::optional<std::string>;  // none: not checked
    constexpr char kWhite[]  = "\x07";
    constexpr char kYellow[] = "\x03";
    constexpr char kRed[]    = "\x06";
    constexpr char kEnergy[] = "\x04";
    struct Case {
        const char*                 what;
        int                         type;
        int                         owner;
        bool                        replay;
        std::function<void(CUnit*)> change;
        Text                        hit_points;
        bool                        energy_shown;
        Text                        energy;
        Text                        status;
    };
    // The maximum is fixed at 60 because the loop sets the soldier's hit points to 60 * 256 before
    // each case.
    const auto hp = [](const char* colour, int n) { return std::string(colour) + std::to_string(n) + "/60"; };
    const Case cases[] = {
        {"a whole soldier", kSoldier, 0, false, [](CUnit*) {}, hp(kWhite, 60), false, {}, {}},
        {"hit points are rounded up: 20 of 60 is 33 percent",
         kSoldier,
         0,
         false,
         [](CUnit* u) { u->hit_points = 19 * 256 + 1; },
         hp(kRed, 20),
         false,
         {},
         {}},
        {"21 of 60 is 35 percent",
         kSoldier,
         0,
         false,
         [](CUnit* u) { u->hit_points = 21 * 256; },
         hp(kYellow, 21),
         false,
         {},
         {}},
        {"shields come first, in whole points rounded down",
         kSoldier,
         0,
         false,
         [](CUnit* u) {
             units_dat.shields_enabled[kSoldier] = 1;
             units_dat.shields[kSoldier]         = 50;
             // The shields hold 20 points and 200 of 256 parts of another, and show as 20. Hit
             // points go the other way: 19 * 256 + 1 shows as 20.
             u->shields                          = 20 * 256 + 200;
         },
         "20/50 " + hp(kWhite, 60),
         false,
         {},
         {}},
        {"an invincible unit",
         kSoldier,
         0,
         false,
         [](CUnit* u) { u->status |= kUnitInvincible; },
         "",
         false,
         {},
         {}},
        {"a maximum past 9999",
         kSoldier,
         0,
         false,
         [](CUnit* u) {
             units_dat.hit_points[kSoldier] = 10000 * 256;
             u->hit_points                  = 10000 * 256;
         },
         "",
         false,
         {},
         {}},
        {"a spellcaster's energy for its owner",
         kSoldier,
         0,
         false,
         [](CUnit* u) {
             units_dat.flags[kSoldier] |= kTypeSpellcaster;
             // The extra 100 parts of a point must not show: the loop expects the energy line to
             // start with 75.
             u->energy = 75 * 256 + 100;
         },
         hp(kWhite, 60),
         true,
         {},
         {}},
        {"another player's spellcaster",
         kSoldier,
         1,
         false,
         [](CUnit* u) {
             units_dat.flags[kSoldier] |= kTypeSpellcaster;
             u->energy = 75 * 256;
         },
         {},
         false,
         {},
         {}},
        {"another player's spellcaster in a replay",
         kSoldier,
         1,
         true,
         [](CUnit* u) {
             units_dat.flags[kSoldier] |= kTypeSpellcaster;
             u->energy = 75 * 256;
         },
         {},
         true,
         {},
         {}},
        {"an own hallucination: its time left and its status",
         kSoldier,
         0,
         false,
         [](CUnit* u) {
             u->status |= kUnitHallucination;
             // The timer is shown in tenths, cut down: 675 / 10 gives 67, before a full time of
             // 135.
             u->death_timer = 675;
         },
         {},
         true,
         std::string(kEnergy) + "67/135",
         stat(832)},
        {"another player's hallucination passes for real",
         kSoldier,
         1,
         false,
         [](CUnit* u) {
             u->status |= kUnitHallucination;
             u->death_timer = 675;
         },
         {},
         false,
         {},
         {}},
        {"a timed unit's life",
         kSoldier,
         0,
         false,
         [](CUnit* u) {
             u->unit_type   = 40;
             u->death_timer = 900;
         },
         {},
         true,
         std::string(kEnergy) + "90/180",
         {}},
        {"weakened armour before blindness",
         kSoldier,
         0,
         false,
         [](CUnit* u) {
             // Both conditions hold at once and the armour line wins, so this case fixes the order
             // of the rules. The next case sets blindness alone and gets its text.
             u->armour_debuff_count = 3;
             u->blind               = 1;
         },
         {},
         false,
         {},
         stat(1300) + " (3)"},
        {"blinded", kSoldier, 0, false, [](CUnit* u) { u->blind = 1; }, {}, false, {}, stat(1299)},
        {"marked by a parasite",
         kSoldier,
         0,
         false,
         [](CUnit* u) { set_unit_parasite_bit(u, 1); },
         {},
         false,
         {},
         stat(827)},
        {"an idle worker",
         kWorker,
         0,
         false,
         [](CUnit* u) { u->order_id = units_dat.idle_order[u->unit_type]; },
         {},
         false,
         {},
         stat(831)},
    };
    int x = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases write into the soldier's table entry, so each one starts from the kept copy.
        // Without it the shields of one case would show up in the hit point line of the next.
        units_dat                           = *units_;
        units_dat.hit_points[kSoldier]      = 60 * 256;
        units_dat.shields_enabled[kSoldier] = 0;
        CUnit* u                            = seen_unit(c.type, x += 60, 1100, c.owner);
        ASSERT_NE(u, nullptr);
        u->hit_points = unit_max_hit_points(u);
        // Runs after the unit has been filled up to its maximum, so a case that sets hit points
        // overrides the full value.
        c.change(u);
        // The flag has to be up while show() builds the lines, since that is when the panel
        // decides whether the energy may be seen. It goes down right after, before a failing check
        // can leave the loop.
        replay_playing = c.replay;
        show({u});
        replay_playing = false;
        ASSERT_EQ(data_panel_mode(), kDataUnit);
        if (c.hit_points) {
            EXPECT_EQ(text_of(kDataHitPoints), *c.hit_points);
        }
        EXPECT_EQ(shown_ids().count(kDataEnergy), c.energy_shown ? 1u : 0u);
        if (c.energy) {
            EXPECT_EQ(text_of(kDataEnergy), *c.energy);
        } else if (c.energy_shown) {
            // For the spellcasters without an expected text of their own, the current energy is 75
            // and the maximum is asked of the unit, converted from 256ths.
            EXPECT_EQ(text_of(kDataEnergy),
                      std::string(kEnergy) + "75/" + std::to_string(unit_max_energy(u) / 256));
        }
        if (c.status) {
            EXPECT_EQ(text_of(kDataStatus), *c.status);
        }
        // The timed unit had its type changed by its case, so the type it was made with goes back
        // in.
        u->unit_type = static_cast<uint16_t>(c.type);
        show({});
    }
}

// Watching a replay, a box still picks its unit out of the selection, while the icons cancel nothing.
TEST_F(DataPanelShows, InAReplayABoxClickStillSelectsItsUnit) {
    CUnit* a = seen_unit(kSoldier, 600, 700, 0);
    CUnit* b = seen_unit(kWorker, 640, 700, 0);
    ASSERT_TRUE(a && b);
    CUnit* both[] = {a, b};
    // The units are selected for real and not just listed in the console, because the check at the
    // end reads the local selection that the click has to narrow down to b.
    select_units(2, both, false, true);
    replay_playing = true;
    show({a, b});
    ASSERT_EQ(box_unit(34), b);
    click(34);
    replay_playing = false;
    ASSERT_EQ(local_selection_count(), 1);
    EXPECT_EQ(local_selection_unit(0), b);
}

// The missile building's icon says whether its missile is ready, and its tooltip is its own text alone.
TEST_F(DataPanelShows, TheMissileBuildingsIconCountsItsReadyMissile) {
    constexpr int kSilo              = 108;
    // Armour, both weapons and shields are switched off for this type, so the missile's icon is
    // the single one left in the row.
    units_dat.armor_upgrade[kSilo]   = 60;
    units_dat.ground_weapon[kSilo]   = 130;
    units_dat.air_weapon[kSilo]      = 130;
    units_dat.shields_enabled[kSilo] = 0;
    CUnit* silo                      = hall();
    CUnit* missile                   = seen_unit(kSoldier, 950, 950, 0);
    ASSERT_TRUE(silo && missile);
    silo->unit_type = kSilo;
    struct Case {
        CUnit*      missile;
        std::string label;
    };
    for (const Case& c : {Case{nullptr, "0 "}, Case{missile, "1 "}}) {
        SCOPED_TRACE(c.label);
        // The missile is found through the building's addon field: null gives the label "0 ", a
        // unit there gives "1 ". The panel is rebuilt for each value by show().
        silo->variant1.building.addon = c.missile;
        show({silo});
        EXPECT_EQ(data_panel_mode(), kDataArmed);
        EXPECT_EQ(shown_in(kDataIconFirst, kDataIconFirst + 3), std::set<int>{kDataIconFirst});
        EXPECT_EQ(icon(kDataIconFirst)->kind, 3);
        EXPECT_EQ(icon(kDataIconFirst)->value, 14);
        EXPECT_EQ(icon(kDataIconFirst)->label, c.label);
        move_to(kDataIconFirst);
        EXPECT_EQ(data_panel_tooltip(), stat(793));
        // The box stands at the icon's left edge (moved up only as far as the screen needs).
        EXPECT_TRUE(context_help_shown());
        // The left edge is compared exactly, but the top only as an upper bound, because the box
        // may be moved up to fit on the screen.
        EXPECT_EQ(context_help_rect().x, screen_x(kDataIconFirst, 0));
        EXPECT_LE(context_help_rect().y, screen_y(kDataIconFirst, 0));
    }
    // The soldier standing in for the missile is unhooked and the building becomes a hall again,
    // so the stage takes down the units in the form they were made.
    silo->variant1.building.addon = nullptr;
    silo->unit_type               = kHall;
}
