// The readout mod in a game of the demo install: its readout.json is loaded when the game is set up and its
// readout(unit) names the selected worker, so the data panel's tooltips, the unit's marks and its tooltip
// texts come from the mod's readout; asking for the readout every frame leaves the game's state as it is.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/console/port_console_readout.h"
#include "port/start/port_demo_game.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// The frame at which the tests select units and read the panel. The games that use it are capped
// past this frame, so that the callback gets to it.
constexpr uint32_t kLookFrame = 12;

// The readout in use belongs to the whole program and not to a game, so the stage loads the mod
// before a test and empties the readout after it. A test may play several games on this one setup.
class ModReadoutGame : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        // The mod is chosen before its data is loaded, since the load takes the mod in use. A
        // failed ASSERT here keeps the test's body from running with another mod or none.
        mods_.use("readout-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
    }
    void TearDown() override {
        ModScriptGameStage::TearDown();
        // An empty readout takes the place of the mod's, and the state kept beside it is reset.
        // Otherwise the next test in the same process would start with this mod's readout.
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
    }
    // Map, computer and seed are fixed, so two games of the same length differ just by what their
    // callbacks do. The hash comparison below rests on that.
    DemoGameOptions demo(uint32_t frames) const {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.seed            = 5;
        options.frame_cap       = frames;
        return options;
    }
};

// The mouse moved to a point of a control of the data panel, as the game's input hands it on.
void move_to(const DialogControl* c, int dx, int dy) {
    // A control's rectangle is relative to its panel, so the panel's corner is added to get a
    // screen point: a panel at left 100 with a control at 20 and dx 5 gives x 125. Both the panel
    // and the control must exist, which the callers check first.
    const DialogControl* panel = data_panel_dialog();
    DialogEvent          e{};
    e.type = kEventMouseMove;
    e.x    = int16_t(panel->rect.left + c->rect.left + dx);
    e.y    = int16_t(panel->rect.top + c->rect.top + dy);
    dialogs_dispatch_input(&e);
}

// Filled by the callback during the game and checked after it. The starting values mean "not
// reached", so a callback that returns early shows up as a failed check.
struct Seen {
    bool                         looked = false, defined = false, marked = false, tip = false;
    std::string                  name, rank, line_tooltip, slot_text, box, title, lines;
    ReadoutMarks                 marks;
    // The slot counts from kDataIconFirst, and the stat is an index into kReadoutStatKeys. Both
    // stay -1 when no slot is visible.
    int                          slot = -1, stat = -1;
    UnitReadout                  console;
    std::vector<PortReadoutLine> shown_lines;
};

TEST_F(ModReadoutGame, TheSelectedWorkersPanelIsTheMods) {
    // The callback overwrites this program-wide value, so it is kept here and put back after the
    // game.
    const int16_t   kept_state = program_state;
    Seen            seen;
    DemoGameOptions options = demo(kLookFrame + 1);
    options.after_frame     = [&seen](uint32_t frame) {
        if (frame != kLookFrame) {
            return;
        }
        seen.defined                = readout_in_use().defined;
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        // Two workers are needed for the group boxes further down. Returning here leaves
        // seen.looked false, which fails the test with a message instead of reading a missing unit
        // or panel.
        if (workers.size() < 2 || data_panel_dialog() == nullptr) {
            return;
        }
        // The selection comes first, then the console takes it over, then the panel is updated.
        // Read before these three steps, the panel would still show the earlier selection.
        select_units(1, &workers[0], false, false);
        console_update_selection();
        console_update();
        const PortUnitReadout* r = unit_readout_lines(workers[0]);
        if (r == nullptr) {
            return;
        }
        // The texts are copied out of the readout, because the checks run after the game has ended
        // and the pointer is not relied on that long.
        seen.looked      = true;
        seen.name        = r->name;
        seen.rank        = r->rank_title;
        seen.shown_lines = r->lines;
        seen.marked      = readout_marks(workers[0], &seen.marks);
        char title[64], lines[256];
        seen.tip   = mod_unit_tip_texts(workers[0], title, sizeof title, lines, sizeof lines);
        seen.title = title;
        seen.lines = lines;
        // The first stat slot the panel shows, and its tooltip.
        for (int16_t id = kDataIconFirst; id < kDataIconFirst + 4 && seen.slot < 0; ++id) {
            const DialogControl* c = dialog_find_control(data_panel_dialog(), id);
            if (c != nullptr && (c->flags & kCtrlVisible) != 0) {
                seen.slot = id - kDataIconFirst;
                seen.stat = unit_slot_stat(workers[0], seen.slot);
                // The mouse has to be over the control before the panel is asked, since the panel
                // answers for the place the mouse is at.
                move_to(c, 5, 5);
                seen.line_tooltip = data_panel_tooltip();
                bool replace      = false;
                // The slot's text is also asked directly, to be compared with what the panel
                // showed. The replace flag is required by the call and not checked here.
                readout_line_tooltip_text(workers[0], seen.slot, &seen.slot_text, &replace);
            }
        }
        // Two workers: the group boxes' tooltips lead with the readout's name and rank.
        select_units(2, workers.data(), false, false);
        console_update_selection();
        console_update();
        const DialogControl* box = dialog_find_control(data_panel_dialog(), kDataBoxFirst);
        if (box != nullptr && (box->flags & kCtrlVisible) != 0) {
            move_to(box, 5, 5);
            seen.box = data_panel_tooltip();
        }
    };
    const DemoGameResult game = play_demo_game(options);
    // Put back before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // leak the changed value into later tests.
    program_state             = kept_state;
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(seen.defined) << "the mod's readout.json is the readout in use";
    ASSERT_TRUE(seen.looked) << "the worker has the mod's readout";
    EXPECT_EQ(seen.name, "Marsh Guard");
    EXPECT_EQ(seen.rank, "Veteran");
    ASSERT_EQ(seen.shown_lines.size(), 1u) << "the burn line drops: the worker has no such status";
    EXPECT_EQ(seen.shown_lines[0].text, "Holds the ford");
    EXPECT_TRUE(seen.marked) << "the rank's pips";
    EXPECT_EQ(seen.marks.rank, 1);
    EXPECT_EQ(seen.marks.rank_colour, 0xFFCC00);
    EXPECT_TRUE(seen.tip);
    EXPECT_EQ(seen.title, "Marsh Guard");
    // The rank leads the lines and the name is left to the title, so the two buffers together hold
    // the same three lines that open the group box's tooltip.
    EXPECT_EQ(seen.lines, "Veteran\nNothing on it now");
    // These two are ASSERTs because the stat is used as an index just below, and -1 would read
    // outside the keys.
    ASSERT_GE(seen.slot, 0) << "the worker's panel shows a stat slot";
    ASSERT_GE(seen.stat, 0);
    // rfind with position 0 can match at the very start alone, so a result of 0 means "starts
    // with". Text found further on would give npos.
    EXPECT_EQ(
        seen.line_tooltip.rfind(std::string(kReadoutStatKeys[size_t(seen.stat)]) + " of Marsh Guard", 0), 0u)
        << "the mod's slot tooltip leads, in place of the classic one: " << seen.line_tooltip;
    EXPECT_EQ(seen.line_tooltip, seen.slot_text);
    EXPECT_EQ(seen.box.rfind("Marsh Guard\nVeteran\nNothing on it now\n", 0), 0u) << seen.box;
}

// The mouse at a point of the data panel, as the game's input hands it on.
void move_in_panel(int x, int y) {
    // Takes a point measured from the panel's corner, where move_to measures from a control's. The
    // panel must exist.
    const DialogControl* panel = data_panel_dialog();
    DialogEvent          e{};
    e.type = kEventMouseMove;
    e.x    = int16_t(panel->rect.left + x);
    e.y    = int16_t(panel->rect.top + y);
    dialogs_dispatch_input(&e);
}

// What the panel answered at one point for one selection.
struct AreaSeen {
    const char*    what   = "";
    // In these arrays index 0 is the wireframe and index 1 the name line, the same numbers the
    // area functions take.
    bool           box[2] = {};
    ReadoutPartBox boxes[2], controls[2];  // the areas' boxes, and the panel's wireframe and name controls
    int32_t        ids[2]   = {};
    bool           answered = false;
    int32_t        id       = 0;
    // The same tooltip by three ways: text from asking for the area at the point, shown from the
    // panel under the mouse, expected from asking for the unit's part. The last stays empty when a
    // look names no unit or area.
    std::string    text, shown, expected;
};

// Seven looks are taken in a single frame and matched by position with the table of cases, so a
// look added or moved here needs the same change there.
TEST_F(ModReadoutGame, TheReadoutsTwoAreasShowTheirTooltipsOverTheWireframeAndTheName) {
    // The points, in the panel's pixels: on the wireframe, on the name line, and on the first stat slot,
    // below the name and right of the wireframe, outside both.
    constexpr int         kWire[2] = {40, 20}, kName[2] = {120, 6}, kSlot[2] = {100, 70};
    const int16_t         kept_state = program_state;
    std::vector<AreaSeen> seen;
    std::string           kept_after_change, name_text;
    bool                  looked  = false;
    DemoGameOptions       options = demo(kLookFrame + 1);
    options.after_frame           = [&](uint32_t frame) {
        if (frame != kLookFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        // The player's first building in the unit list serves as a unit the mod's script gives no
        // readout.
        CUnit*              hall    = nullptr;
        for (CUnit* u = first_visible_unit(); u != nullptr && hall == nullptr; u = u->next) {
            if (u->owner == local_player_slot && (units_dat.flags[u->unit_type] & kTypeBuilding) != 0) {
                hall = u;
            }
        }
        if (workers.size() < 2 || hall == nullptr || data_panel_dialog() == nullptr) {
            return;
        }
        looked = true;
        // One look: the areas' boxes and ids, then the mouse at the point and what the panel showed.
        const auto look = [&seen](const char* what, const int* point, CUnit* unit, int area) {
            AreaSeen a;
            a.what = what;
            for (int i = 0; i < 2; ++i) {
                // Boxes and ids are asked separately because they can disagree: with two units
                // selected there is no box, yet the ids still answer.
                a.box[i] = readout_area_box(i, &a.boxes[i]);
                a.ids[i] = readout_area_tooltip_id(i);
                const DialogControl* c =
                    dialog_find_control(data_panel_dialog(), i == 0 ? kDataWireframe : kDataNameLine);
                if (c != nullptr) {
                    // Kept in the panel's own coordinates, so it can be compared with the area's
                    // box as it is.
                    a.controls[i] = {c->rect.left, c->rect.top, rect_width(c->rect), rect_height(c->rect)};
                }
            }
            // The buffer starts empty, so a look that gets no answer records an empty text and not
            // stray bytes.
            char buffer[512] = "";
            a.answered       = readout_area_tooltip(point[0], point[1], &a.id, buffer, sizeof buffer);
            a.text           = buffer;
            move_in_panel(point[0], point[1]);
            a.shown = data_panel_tooltip();
            if (unit != nullptr && area >= 0) {
                readout_part_tooltip(unit, area, &a.expected, nullptr);
            }
            seen.push_back(std::move(a));
        };
        const auto choose = [](int n, CUnit** units) {
            select_units(n, units, false, false);
            console_update_selection();
            console_update();
        };
        choose(1, &workers[0]);
        look("the wireframe", kWire, workers[0], 0);
        look("the name", kName, workers[0], 1);
        // A rebuilt panel (the worker's life changed) keeps the name's tooltip while the mouse stays.
        name_text = data_panel_tooltip();
        // The life is changed and the panel updated without moving the mouse, so the tooltip has
        // to survive the rebuild by itself. The same amount is given back afterwards, so the later
        // looks find the worker as before.
        workers[0]->hit_points -= 256;
        console_update();
        kept_after_change = data_panel_tooltip();
        workers[0]->hit_points += 256;
        console_update();
        look("outside both", kSlot, workers[0], -1);
        choose(2, workers.data());
        look("two units", kName, nullptr, -1);
        choose(1, &hall);
        look("a building, which the script gives none", kName, nullptr, -1);
        choose(0, nullptr);
        look("no unit", kName, nullptr, -1);
        // A worker is selected again first, so that the missing readout is the one reason for no
        // answer. This look must be the last, as the mod's readout is gone from here on.
        choose(1, &workers[0]);
        PortReadout none;
        use_readout(std::move(none));
        look("no readout", kName, nullptr, -1);
    };
    const DemoGameResult game = play_demo_game(options);
    program_state             = kept_state;
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(looked) << "two workers and a building of the player's";
    // An ASSERT, because the loop below indexes seen by the table's position.
    ASSERT_EQ(seen.size(), 7u);

    struct Case {
        const char* what;
        bool        areas;  // the readout shows: both areas have their boxes and ids
        bool        ids;    // a readout is in use: the ids answer
        bool        answered;
        int32_t     id;
        const char* has;  // a line the tooltip holds
    };
    const Case cases[] = {
        {"the wireframe", true, true, true, 1, "Mends in the reeds"},
        {"the name", true, true, true, -5, "Holds the ford"},
        {"outside both", true, true, false, 0, nullptr},
        {"two units", false, true, false, 0, nullptr},
        {"a building, which the script gives none", false, true, false, 0, nullptr},
        {"no unit", false, true, false, 0, nullptr},
        {"no readout", false, false, false, 0, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case&     c = cases[i];
        const AreaSeen& a = seen[i];
        SCOPED_TRACE(c.what);
        ASSERT_STREQ(a.what, c.what);
        EXPECT_EQ(a.box[0], c.areas);
        EXPECT_EQ(a.box[1], c.areas);
        if (c.areas) {
            EXPECT_EQ(a.boxes[0], a.controls[0]) << "the wireframe's control";
            EXPECT_EQ(a.boxes[1], a.controls[1]) << "the name's control";
            EXPECT_GT(a.boxes[0].width, 0);
            EXPECT_GT(a.boxes[1].width, 0);
        }
        EXPECT_EQ(a.ids[0], c.ids ? 1 : -1);
        // The name's id is negative as well, so a negative id does not by itself mean "none"; -1
        // does.
        EXPECT_EQ(a.ids[1], c.ids ? -5 : -1);
        EXPECT_EQ(a.answered, c.answered);
        if (c.answered) {
            EXPECT_EQ(a.id, c.id);
            EXPECT_EQ(a.text, a.expected) << "the part's tooltip of the shown unit";
            EXPECT_EQ(a.shown, a.text) << "the panel shows it";
            EXPECT_NE(a.text.find(c.has), std::string::npos) << a.text;
        } else {
            // Outside the areas the panel may still show a tooltip of its own, as over the stat
            // slot, so the check is just that the readout's texts are absent from it.
            EXPECT_EQ(a.text, "");
            EXPECT_EQ(a.shown.find("Mends in the reeds"), std::string::npos) << a.shown;
            EXPECT_EQ(a.shown.find("Rolled from"), std::string::npos) << a.shown;
        }
    }
    // The tooltips open with these words, while the table looked for a later line, so both the
    // start and the mod's own line are covered.
    EXPECT_EQ(seen[0].text.rfind("Life ", 0), 0u) << seen[0].text;
    EXPECT_EQ(seen[1].text.rfind("Rolled from ", 0), 0u) << seen[1].text;
    EXPECT_FALSE(seen[2].shown.empty()) << "the stat slot's own tooltip";
    EXPECT_FALSE(name_text.empty());
    EXPECT_EQ(kept_after_change, name_text) << "the name's tooltip stays over a rebuilt panel";
}

// The mouse is moved once, at the look frame. From then on the panel is updated and read after
// each frame, which would catch a tooltip that flickers or is dropped by an update.
TEST_F(ModReadoutGame, TheNamesTooltipStaysFrameAfterFrameWhileTheMouseStays) {
    const int16_t            kept_state = program_state;
    std::vector<std::string> tips;
    std::vector<bool>        shown;
    DemoGameOptions          options = demo(kLookFrame + 60);
    options.after_frame              = [&](uint32_t frame) {
        program_state = 3;
        if (frame == kLookFrame) {
            std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
            if (workers.empty() || data_panel_dialog() == nullptr) {
                return;
            }
            select_units(1, &workers[0], false, false);
            console_update_selection();
            console_update();
            move_in_panel(120, 6);
        }
        if (frame >= kLookFrame) {
            console_update();
            tips.push_back(data_panel_tooltip());
            shown.push_back(context_help_shown());
        }
    };
    const DemoGameResult game = play_demo_game(options);
    program_state             = kept_state;
    ASSERT_TRUE(game.ready) << game.error;
    // Without this the loop would pass with nothing to check.
    ASSERT_FALSE(tips.empty());
    for (size_t i = 0; i < tips.size(); ++i) {
        EXPECT_NE(tips[i].find("Rolled from"), std::string::npos) << "frame " << i << ": " << tips[i];
        EXPECT_TRUE(shown[i]) << "frame " << i;
    }
}

// Plays the same game twice, with and without questions to the readout, then replays the second.
// Equal hashes show that asking changes nothing in the game's state.
TEST_F(ModReadoutGame, AskingForTheReadoutEveryFrameLeavesTheGamesState) {
    DemoGameOptions quiet     = demo(240);
    quiet.hash_frames         = true;
    const DemoGameResult none = play_demo_game(quiet);
    ASSERT_TRUE(none.ready) << none.error;

    DemoGameOptions asked = demo(240);
    asked.hash_frames     = true;
    int answered          = 0;
    asked.after_frame     = [&answered](uint32_t) {
        for (CUnit* worker : demo_placement::own_workers(local_player_slot)) {
            // Adds 1 for each worker that has a readout. The check that the count is above zero
            // keeps the comparison from passing merely because nothing was asked.
            answered += unit_readout_lines(worker) != nullptr;
            std::string text;
            bool        flag = false;
            readout_part_tooltip(worker, 0, &text, &flag);
            readout_slot_tooltip(worker, 0, &text, &flag);
        }
    };
    const DemoGameResult shown = play_demo_game(asked);
    ASSERT_TRUE(shown.ready) << shown.error;
    EXPECT_GT(answered, 0);
    EXPECT_EQ(shown.hashes, none.hashes);

    // The replay of that game, with the worker shown on the panel and its readout asked every frame.
    const int16_t        kept_state = program_state;
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true, [](uint32_t) {
            std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
            // The workers are looked up anew each frame, since the one shown before may be gone,
            // and with none left the panel is given no unit.
            set_console_shown_unit(workers.empty() ? nullptr : workers.front());
            if (!workers.empty()) {
                unit_readout_lines(workers.front());
            }
        });
    // The console would otherwise keep a pointer to a worker of a game that has ended.
    set_console_shown_unit(nullptr);
    program_state = kept_state;
    ASSERT_TRUE(replayed.ready) << replayed.error;
    // Compared with the first game, in which nothing was asked, so the replay must agree with the
    // undisturbed run too.
    EXPECT_EQ(replayed.hashes, none.hashes);
}

// A file that does not parse or has the wrong shape leaves the readout undefined. A single bad
// value is dropped while the rest of the file still counts, so the readout stays defined.
TEST_F(ModReadoutGame, ABadFileKeepsTheDefaultsOrItsValuesAndSaysWhereInTheModsLog) {
    struct Case {
        const char* name;
        const char* text;
        bool        defined;
        const char* told;
    };
    const Case cases[] = {
        {"no JSON", "{\"readout\": {\n  \"in_huds\": tru}}", false, "readout: readout.json does not read: "},
        {"no object", R"({"readout": 3})", false, "readout: readout.json holds one object, \"readout\""},
        {"a bad value", "{\"readout\": {\n\"in_huds\": 2}}", true,
         "readout: readout.in_huds takes true or false (line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The file is written before the game starts, because it is read when the game is set up.
        // That is why each case plays a game of its own.
        ASSERT_TRUE(
            plat::write_file_atomic(mods_ / "readout-mod/data/readout.json", std::string(c.text), &error))
            << error;
        // Starts as the opposite of what is expected, so a callback that never runs fails the
        // check.
        bool            defined   = !c.defined;
        DemoGameOptions options   = demo(2);
        options.after_frame       = [&defined](uint32_t) { defined = readout_in_use().defined; };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_EQ(defined, c.defined);
        EXPECT_EQ(readout_in_use().in_huds, true) << "the default kept";
        std::ifstream      in(settings_.folder() + "/vantrell_mods.log");
        std::ostringstream log;
        log << in.rdbuf();
        EXPECT_NE(log.str().find(c.told), std::string::npos) << log.str();
    }
    // Read once more after the last game: the first case's message must still be there, so a later
    // game's set-up does not wipe the log.
    const std::string log = [&] {
        std::ifstream      in(settings_.folder() + "/vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    EXPECT_NE(log.find("readout.json does not read: "), std::string::npos);
    EXPECT_NE(log.find(" at byte "), std::string::npos) << "the place of the fault";
}

}  // namespace
