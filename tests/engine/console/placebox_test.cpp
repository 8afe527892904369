// The building placement box over the fixture's console and a production scene: the box snapped to the
// tile grid under the mouse, its site checks (with an add-on's building beside it), the grid cells drawn
// again only when their codes change, the click, end and cancel, the resource markers, and the build
// command's execution over a table of sites.
#include "engine/console/placebox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/cur.h"
#include "engine/console/msglines.h"
#include "engine/console/status.h"
#include "engine/game/game_input.h"
#include "engine/game/game_setup.h"
#include "engine/game/victory.h"
#include "engine/map/view_services.h"
#include "engine/net/CommandExec.h"
#include "engine/net/GameCommand.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/build_command.h"
#include "engine/net/net_slots.h"
#include "engine/shell/wndproc.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "platform/window.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/plain_view.h"
#include "tests/support/production_scene.h"
#include "tests/support/queued_commands.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using namespace unit_scene;
using namespace production_scene;
using Bytes = std::vector<uint8_t>;

// Sends the move through the window procedure, the way a real mouse message arrives, so the
// pointer is also held to the screen: an x of 700 ends up in the column of tile 19.
void move_mouse(int x, int y) {
    engine_window_proc(nullptr, plat::kMsgMouseMove, 0, plat::pack_position(x, y));
}

// The tile under a screen point with the view at the map's corner: the box's top-left cell.
constexpr int kTile = 32;
// Five pixels inside the tile, so tile 3 gives 101. The same value serves for x and y, and it
// names a map tile directly only while the view is at 0.
int           mouse_at_tile(int tile) {
              return tile * kTile + 5;
}

// The order number these tests place buildings with. It travels in the build command and becomes
// the unit's order when that command is carried out.
constexpr int kVelkarBuild = 30;

// Joins the dialog stage, a unit scene and a console loaded from an archive written for the test.
// Tests put units on the map, start a placement and read the box's slots: slot 1 for the building
// being placed, slot 0 for the building an add-on belongs to.
class PlacementBox : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        scene_.start();
        make_types();
        selection_stage::start_selections();
        std::string                       error;
        const std::string                 path  = tmp_.path() + "/Console.mpq";
        std::vector<fixture::ArchiveFile> files = fixture::console_files();
        for (fixture::ArchiveFile& f : fixture::cursor_files()) {
            files.push_back(std::move(f));
        }
        // The archive has to be written and opened before the console, the texts and the cursors
        // are loaded below. A failed assertion here ends the set-up, and the test body is then not
        // run.
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        local_race       = 1;
        replay_playing   = false;
        multiplayer_game = false;
        console_load();
        load_stat_txt();
        load_cursors();
        load_text_colours();
        init_message_lines();
        local_network_id  = 0;
        acting_network_id = 0;
        plain_view::show();
        screen_position_x = 0;
        screen_position_y = 0;
        // The placement starts from a clean state with the view at the map's corner, and the turn
        // buffer is emptied so that queued_commands() shows just what the test itself sent.
        init_building_placement();
        empty_turn_buffer();
        // The offset is in pixels: 96 right and 32 down are 3 tiles and 1 tile. The minerals and
        // gas are there so that cost does not stand in the way of a building.
        units_dat.addon_position[kAddonShed]       = UnitPlacementBox{96, 32};
        *player_minerals_entry(player_minerals, 0) = 5000;
        *player_gas_entry(player_gas, 0)           = 5000;
    }
    void TearDown() override {
        // The placement is ended first, while the cursors and the console it uses are still
        // loaded. The archive is closed after everything loaded from it has been freed.
        cancel_building_placement();
        free_placement_pictures();
        empty_turn_buffer();
        plain_view::hide();
        set_console_shown_unit(nullptr);
        free_cursors();
        console_unload();
        kovel_archive_close(archive_);
        selection_stage::end_selections();
        DialogStage::TearDown();
    }

    // begin: placing `type` for a shown unit with the mouse over the tile (tx, ty).
    static void begin(CUnit* shown, int order, int type, int tx, int ty) {
        // The shown unit and the mouse are set before the placement begins, because beginning it
        // already checks the site: callers read placement_result() right after this without an
        // update.
        set_console_shown_unit(shown);
        move_mouse(mouse_at_tile(tx), mouse_at_tile(ty));
        begin_building_placement(order, type);
    }
    // The slot's cell codes, rows from the top.
    static std::string cells(int slot, int columns, int rows) {
        std::string s;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // One digit for each cell, with a slash between rows. The step from row to row is
                // kPlacementColumns, the width of the slot's table, and not the width of the
                // building.
                s += static_cast<char>('0' + placement_slot_cells(slot)[r * kPlacementColumns + c]);
            }
            s += r + 1 < rows ? "/" : "";
        }
        return s;
    }
    // The status line, where refusals go.
    static std::string status_line() { return message_lines.text[kStatusLineSlot]; }

    test_support::TempFolder tmp_;
    Scene                    scene_;
    SlotTypes                slots_;
    KovelArchive*            archive_ = nullptr;
};

TEST_F(PlacementBox, TheBoxSnapsToTheTileUnderTheMouse) {
    CUnit* worker = put(kWorker, 40 * kTile, 40 * kTile, 0);
    ASSERT_NE(worker, nullptr);
    struct Case {
        const char* what;
        int         x, y;
        uint32_t    view_x, view_y;
        int         tile_x, tile_y, layer_x, layer_y;
    };
    const Case cases[] = {
        {"inside a tile", 100, 120, 0, 0, 3, 3, 96, 96},
        {"on a tile's first pixel", 96, 96, 0, 0, 3, 3, 96, 96},
        {"on a tile's last pixel", 127, 127, 0, 0, 3, 3, 96, 96},
        {"a scrolled view", 100, 120, 64, 32, 5, 4, 96, 96},
        {"a view inside a tile moves the box to the next", 10, 10, 16, 16, 1, 1, 16, 16},
        {"past the screen's right the pointer stops at its last column", 700, 100, 0, 0, 19, 3, 608, 96},
    };
    set_console_shown_unit(worker);
    begin_building_placement(kVelkarBuild, kHall);
    ASSERT_TRUE(is_placing_building());
    EXPECT_EQ(placement_type(1), kHall);
    EXPECT_EQ(placement_type(0), kPlacementNoneType) << "no add-on, no builder slot";
    // With the view at 64, 32 the pointer at 100, 120 is over map pixel 164, 152, which is tile 5,
    // 4. The layer then stands at 5 * 32 - 64 = 96. With the view at 16, 16 tile 0 would start at
    // -16, off the screen, so the box takes tile 1 at screen position 16.
    for (const Case& c : cases) {
        screen_position_x = c.view_x;
        screen_position_y = c.view_y;
        move_mouse(c.x, c.y);
        update_placement_box();
        const ScreenLayer& layer = screen_layers[kPlacementLayer];
        EXPECT_EQ(layer.on, 1) << c.what;
        int16_t tx = 0, ty = 0;
        placement_tile(&tx, &ty);
        EXPECT_EQ(tx, c.tile_x) << c.what;
        EXPECT_EQ(ty, c.tile_y) << c.what;
        EXPECT_EQ(layer.x, c.layer_x) << c.what;
        EXPECT_EQ(layer.y, c.layer_y) << c.what;
        // The hall is 3 tiles wide, so its layer is 3 * 32 pixels.
        EXPECT_EQ(layer.width, 96) << "the picture covers the footprint";
    }
}

TEST_F(PlacementBox, SiteChecksMarkEachCellAndTheAddonsBuildingToo) {
    CUnit* worker = put(kWorker, 2 * kTile + 16, 60 * kTile + 16, 0);
    // The soldier belongs to another player and stands in the centre of tile 11, 6. A hall at 10,
    // 5 covers columns 10 to 12 and rows 5 to 7, so the middle cell is the one marked.
    put(kSoldier, 11 * kTile + 16, 6 * kTile + 16, 1);  // the middle of a hall at (10, 5)
    ASSERT_NE(worker, nullptr);
    struct Case {
        const char* what;
        int         tile_x, tile_y;
        uint32_t    view_x;
        int         result;
        const char* cells;
    };
    const Case cases[] = {
        {"open ground", 3, 3, 0, kSiteFine, "000/000/000"},
        {"a unit in the middle", 10, 5, 0, kSiteBlocked, "000/040/000"},
        {"past the map's right edge", 18, 3, 1536, kSiteOutsideMap, "333/333/333"},
    };
    set_console_shown_unit(worker);
    begin_building_placement(kVelkarBuild, kHall);
    // The codes seen here are 0 for a free cell, 4 for a blocked one and 3 for one outside the
    // map. A view at 1536 starts at tile 48, so mouse tile 18 stands for map tile 66.
    for (const Case& c : cases) {
        screen_position_x = c.view_x;
        move_mouse(mouse_at_tile(c.tile_x), mouse_at_tile(c.tile_y));
        update_placement_box();
        EXPECT_EQ(placement_result(), c.result) << c.what;
        EXPECT_EQ(cells(1, 3, 3), c.cells) << c.what;
    }
    screen_position_x = 0;
    cancel_building_placement();

    // An add-on: the shed sits 3 tiles right of and 1 below its building's top-left tile.
    CUnit* barracks = put(kBarracks, 2 * kTile + 48, 8 * kTile + 32, 0);
    ASSERT_NE(barracks, nullptr);
    begin(barracks, kPlaceAddon, kAddonShed, 5, 9);
    EXPECT_EQ(placement_type(0), kBarracks) << "the building that builds it is slot 0";
    EXPECT_EQ(screen_layers[kAddonBuilderLayer].on, 1);
    EXPECT_EQ(placement_result(), kSiteFine);
    // The barracks itself stands on these cells and they still read as free, so the building does
    // not count as an obstacle to its own place.
    EXPECT_EQ(cells(0, 3, 2), "000/000") << "the building's own place";
    EXPECT_EQ(screen_layers[kAddonBuilderLayer].x, 2 * kTile);
    EXPECT_EQ(screen_layers[kAddonBuilderLayer].y, 8 * kTile);

    // The shed's place is free but the building beside it is blocked: the building's refusal shows.
    put(kSoldier, 16 * kTile + 16, 3 * kTile + 16, 1);
    // A shed at 18, 4 puts its building at 15, 3, covering columns 15 to 17. The soldier on tile
    // 16, 3 blocks the middle of the top row, while the shed's own four cells stay free.
    move_mouse(mouse_at_tile(18), mouse_at_tile(4));
    update_placement_box();
    EXPECT_EQ(cells(1, 2, 2), "00/00");
    EXPECT_EQ(cells(0, 3, 2), "040/000");
    EXPECT_EQ(placement_result(), kSiteBlocked);
    // Both refused: the add-on's own code wins.
    put(kSoldier, 61 * kTile + 16, 3 * kTile + 16, 1);
    // The view starts at tile 48, so the shed is at map tile 63, 4 and its building at 60, 3. The
    // new soldier at 61, 3 blocks the building, and the shed is refused for reaching outside the
    // map. Two different codes are needed to tell which one is reported.
    screen_position_x = 1536;
    move_mouse(mouse_at_tile(15), mouse_at_tile(4));
    update_placement_box();
    EXPECT_EQ(cells(0, 3, 2), "040/000");
    EXPECT_EQ(placement_result(), kSiteOutsideMap);
}

TEST_F(PlacementBox, OnlyCellsWhoseCodesChangedAreDrawnAgain) {
    CUnit* worker = put(kWorker, 2 * kTile + 16, 60 * kTile + 16, 0);
    put(kSoldier, 6 * kTile + 16, 4 * kTile + 16, 1);  // the right column's middle once the box is at (4, 3)
    ASSERT_NE(worker, nullptr);
    // The pixel checks at the end tell free cells from refused ones by these two colours, so they
    // would prove nothing if the colours were equal.
    ASSERT_NE(interface_colour(19), interface_colour(20));
    begin(worker, kVelkarBuild, kHall, 3, 3);
    EXPECT_EQ(placement_cells_drawn(), 9) << "a new box draws every cell once";
    // 101 + 20 is 121, still below 128 where tile 4 begins, so the box stays where it was.
    move_mouse(mouse_at_tile(3) + 20, mouse_at_tile(3) + 20);
    update_placement_box();
    EXPECT_EQ(placement_cells_drawn(), 9) << "within one tile nothing changed";
    // The count is a running total. At 4, 3 the box covers columns 4 to 6 and takes in the soldier
    // on 6, 4, so one code goes from 0 to 4 and the total from 9 to 10. Going back changes the
    // same cell again, which makes 11.
    move_mouse(mouse_at_tile(4), mouse_at_tile(3));
    update_placement_box();
    EXPECT_EQ(cells(1, 3, 3), "000/004/000");
    EXPECT_EQ(placement_cells_drawn(), 10) << "one tile on, one cell's code changed";
    move_mouse(mouse_at_tile(3), mouse_at_tile(3));
    update_placement_box();
    EXPECT_EQ(placement_cells_drawn(), 11) << "and back";

    // The layer shows the cells in the interface's fine and refused colours, every other pixel.
    move_mouse(mouse_at_tile(4), mouse_at_tile(3));
    update_placement_box();
    std::fill(screen_.begin(), screen_.end(), uint8_t{0});
    // The layer's draw routine is called directly and writes to current_surface, so the surface is
    // set for the call and cleared before the pixels are read.
    current_surface          = &screen_bitmap;
    const ScreenLayer& layer = screen_layers[kPlacementLayer];
    layer.draw(layer.user, nullptr);
    current_surface = nullptr;
    EXPECT_EQ(pixel(4 * kTile, 3 * kTile), interface_colour(19));
    EXPECT_EQ(pixel(4 * kTile + 1, 3 * kTile), 0) << "the building shows between the pattern's pixels";
    EXPECT_EQ(pixel(6 * kTile, 4 * kTile), interface_colour(20));
    // The pattern is a checkerboard: the coloured samples have an even sum of x and y, as 223 +
    // 129 here, and the empty one at 129, 96 has an odd sum.
    EXPECT_EQ(pixel(6 * kTile + 31, 4 * kTile + 1), interface_colour(20));
    EXPECT_EQ(pixel(5 * kTile + 31, 5 * kTile + 31), interface_colour(19));
}

TEST_F(PlacementBox, AClickBuildsOnAGoodSiteAndReportsABadOne) {
    CUnit* worker = put(kWorker, 2 * kTile + 16, 60 * kTile + 16, 0);
    put(kSoldier, 11 * kTile + 16, 6 * kTile + 16, 1);
    ASSERT_NE(worker, nullptr);
    begin(worker, kVelkarBuild, kHall, 10, 5);
    // The site is known to be refused before the first click, so the empty status line after that
    // click shows that a click over the console is dropped before the site is considered.
    ASSERT_EQ(placement_result(), kSiteBlocked);

    DialogEvent click = dialog_test::event(kEventLeftDown, 320, 420);
    placement_click(&click);
    EXPECT_TRUE(is_placing_building()) << "a click over the console neither builds nor cancels";
    EXPECT_EQ(status_line(), "");
    EXPECT_TRUE(queued_commands().empty());

    click = dialog_test::event(kEventLeftDown, mouse_at_tile(10), mouse_at_tile(5));
    placement_click(&click);
    EXPECT_TRUE(is_placing_building()) << "a refused site keeps the placement";
    EXPECT_EQ(status_line(), stat_txt_string(build_site_refusal_text(kSiteBlocked)));
    EXPECT_TRUE(queued_commands().empty());

    // No update is called between the move and the click. The command expected below carries tile
    // 3, 4, so the click has to go by the new place and not by the refused one shown before.
    move_mouse(mouse_at_tile(3), mouse_at_tile(4));
    click = dialog_test::event(kEventLeftDown, mouse_at_tile(3), mouse_at_tile(4));
    placement_click(&click);
    EXPECT_FALSE(is_placing_building());
    ASSERT_EQ(queued_commands().size(), 1u);
    // The bytes are the command, the order, then the tile's x, its y and the building type as
    // 16-bit numbers, low byte first.
    EXPECT_EQ(queued_commands()[0], (Bytes{kCmdBuild, kVelkarBuild, 3, 0, 4, 0, kHall, 0}));
    EXPECT_EQ(screen_layers[kPlacementLayer].on, 0);
    EXPECT_EQ(get_cursor(), kCursorArrow);

    // A landing on a blocked site has its own text.
    CUnit* flying = put(kBarracks, 30 * kTile + 48, 40 * kTile + 32, 0);
    ASSERT_NE(flying, nullptr);
    // The barracks covers 3 by 2 tiles from 10, 5, so the soldier on 11, 6 is under its bottom
    // row. The status line still holds the earlier refusal, which the landing text has to replace.
    begin(flying, kPlaceLanding, kBarracks, 10, 5);
    ASSERT_NE(placement_result(), kSiteFine);
    click = dialog_test::event(kEventLeftDown, mouse_at_tile(10), mouse_at_tile(5));
    placement_click(&click);
    EXPECT_TRUE(is_placing_building());
    EXPECT_EQ(status_line(), stat_txt_string(863));
}

TEST_F(PlacementBox, EndingGivesTheChoiceUnlessTheSiteIsRefused) {
    CUnit* worker = put(kWorker, 2 * kTile + 16, 60 * kTile + 16, 0);
    put(kSoldier, 11 * kTile + 16, 6 * kTile + 16, 1);
    ASSERT_NE(worker, nullptr);
    struct Case {
        const char* what;
        int         tile_x;
        bool        cancelled;
        bool        still_placing;
        int         type_out, order_out;
    };
    const Case cases[] = {
        {"a good site", 3, false, false, kHall, kVelkarBuild},
        {"a refused site goes on", 10, false, true, kPlacementNoneType, -1},
        {"cancelled on a refused site", 10, true, false, kHall, kVelkarBuild},
        {"cancelled on a good site", 3, true, false, kHall, kVelkarBuild},
    };
    for (const Case& c : cases) {
        begin(worker, kVelkarBuild, kHall, c.tile_x, 5);
        // Both outputs start at -1, so the refused case shows that the type is still written, as
        // kPlacementNoneType, while the placement goes on.
        int type = -1, order = -1;
        end_building_placement(&type, &order, c.cancelled);
        EXPECT_EQ(is_placing_building(), c.still_placing) << c.what;
        EXPECT_EQ(type, c.type_out) << c.what;
        EXPECT_EQ(order, c.order_out) << c.what;
        // The refused case leaves its placement open, so each case cancels before the next one
        // begins. For the others this is a second end, which must change nothing.
        cancel_building_placement();
        EXPECT_FALSE(is_placing_building());
        EXPECT_EQ(screen_layers[kPlacementLayer].on, 0) << c.what;
    }
    EXPECT_TRUE(queued_commands().empty()) << "ending sends nothing: only a click builds";
}

TEST_F(PlacementBox, GasBuildingsShowMarkersOverNeutralGeysers) {
    CUnit* worker = put(kWorker, 2 * kTile + 16, 60 * kTile + 16, 0);
    CUnit* first  = put(kGeyser, 10 * kTile, 10 * kTile + 16, kNeutralPlayer);
    put(kGeyser, 30 * kTile, 20 * kTile + 16, kNeutralPlayer);
    // This geyser has an owner, so it must be missing from the count of two asserted below.
    put(kGeyser, 40 * kTile, 40 * kTile + 16, 1);  // not a neutral one
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(first, nullptr);
    begin(worker, kVelkarBuild, kGasBuilding, 3, 3);
    ASSERT_EQ(placement_marker_count(), 2);
    EXPECT_EQ(placement_markers()[0].type, kGasBuilding);
    // The markers' order is not part of the rule, so the first geyser's position is looked for
    // among all of them.
    bool found = false;
    for (int i = 0; i < placement_marker_count(); ++i) {
        found |= placement_markers()[i].x == first->sprite->x && placement_markers()[i].y == first->sprite->y;
    }
    EXPECT_TRUE(found) << "a marker stands over the geyser itself";

    CUnit* late = put(kGeyser, 50 * kTile, 50 * kTile + 16, kNeutralPlayer);
    // Putting a geyser on the map adds no marker by itself. This call adds one for a single unit,
    // and the refresh after it searches the map again and must arrive at the same three.
    mark_new_resource(late);
    EXPECT_EQ(placement_marker_count(), 3);
    refresh_placement_markers();
    EXPECT_EQ(placement_marker_count(), 3) << "found again, not added twice";
    cancel_building_placement();
    EXPECT_EQ(placement_marker_count(), 0);

    begin(worker, kVelkarBuild, kHall, 3, 3);
    EXPECT_EQ(placement_marker_count(), 0) << "no markers for other buildings";
    // With a building that needs no geyser being placed, the call is ignored, so callers can
    // report a new geyser without asking what is being placed.
    mark_new_resource(late);
    EXPECT_EQ(placement_marker_count(), 0);
}

// The units tell a placement under way that its ground changed (a lift-off, a landing): the markers are
// found again, and a placement the shown unit may no longer carry out ends.
TEST_F(PlacementBox, TheUnitsRefreshAPlacementUnderWayThroughTheirEvent) {
    // Whether the worker may still build is asked again during this test, so availability and the
    // requirement entries are put into a known state before any unit is made.
    reset_unit_availability();
    for (uint16_t& w : units_dat.requirements) {
        w = kRequirementOffsetUnbuilt;
    }
    CUnit* worker = put(kWorker, 2 * kTile + 16, 60 * kTile + 16, 0);
    put(kGeyser, 10 * kTile, 10 * kTile + 16, kNeutralPlayer);
    ASSERT_NE(worker, nullptr);
    begin(worker, kVelkarBuild, kGasBuilding, 3, 3);
    ASSERT_EQ(placement_marker_count(), 1);
    CUnit* later = put(kGeyser, 30 * kTile, 20 * kTile + 16, kNeutralPlayer);
    // The new geyser has no marker until an event reports it, so the next count shows the effect
    // of the event and not of the unit's creation.
    EXPECT_EQ(placement_marker_count(), 1);
    placement_ground_changed.raise({PlacementGroundChanged::Kind::geyser_back, later});
    EXPECT_EQ(placement_marker_count(), 2) << "a geyser back from its gas building gets its marker";
    placement_ground_changed.raise({PlacementGroundChanged::Kind::ground_changed, nullptr});
    EXPECT_EQ(placement_marker_count(), 2) << "found anew, the same two";
    EXPECT_TRUE(is_placing_building());
    placement_ground_changed.raise({PlacementGroundChanged::Kind::site_taken, worker});
    EXPECT_TRUE(is_placing_building()) << "the shown unit may still carry it out";
    set_console_shown_unit(nullptr);
    // Clearing the shown unit does not end the placement. The event makes the placement check
    // again whether that unit can carry it out, and with no unit it closes and its markers go.
    placement_ground_changed.raise({PlacementGroundChanged::Kind::site_taken, worker});
    EXPECT_FALSE(is_placing_building()) << "no shown unit carries it out any more";
    EXPECT_EQ(placement_marker_count(), 0);
    // An event after the end must do nothing; in particular it must not bring the placement back.
    placement_ground_changed.raise({PlacementGroundChanged::Kind::ground_changed, nullptr});
    EXPECT_FALSE(is_placing_building());
}

TEST_F(PlacementBox, TheOrderRulesForTheShownUnit) {
    constexpr int kBeaconType = 197;
    reset_unit_availability();
    // The engine's own requirement lists, as for a units.dat that leaves them to it.
    for (uint16_t& w : units_dat.requirements) {
        w = kRequirementOffsetUnbuilt;
    }
    // The beacon type is a copy of the hall, so it gets the hall's data under its own number. The
    // beacon cases then differ from the hall just by type.
    clone_type(kHall, kBeaconType);
    units_dat.flags[kBarracks] |= kTypeFlyingBuilding;
    CUnit* worker = put(kWorker, 2 * kTile + 16, 60 * kTile + 16, 0);
    CUnit* lifted = put(kBarracks, 20 * kTile + 48, 20 * kTile + 32, 0);
    CUnit* beacon = put(kBeaconType, 30 * kTile + 48, 30 * kTile + 48, 0);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(lifted, nullptr);
    ASSERT_NE(beacon, nullptr);
    // A landing is meant for a building in the air, so the barracks, made on the ground, loses its
    // grounded status here.
    lifted->status &= ~kUnitGroundedBuilding;
    struct Case {
        const char* what;
        int         order, type;
        CUnit*      unit;
        uint32_t    seconds;
        bool        allowed;
    };
    const Case cases[] = {
        {"no unit", kPlaceLanding, kBarracks, nullptr, 0, false},
        {"a worker's build of what it makes", kVelkarBuild, kHall, worker, 0, true},
        {"a worker's build of a unit", kVelkarBuild, kSoldier, worker, 0, false},
        {"an order below the placement orders", 24, kBarracks, lifted, 0, false},
        {"an order past them", 156, kBarracks, lifted, 0, false},
        {"an order between them that places nothing", 40, kBarracks, lifted, 0, false},
        {"a landing of the unit's own type", kPlaceLanding, kBarracks, lifted, 0, true},
        {"a landing of another type", kPlaceLanding, kHall, lifted, 0, false},
        {"a landing the unit's order rules refuse", kPlaceLanding, kWorker, worker, 0, false},
        {"a tunnel's end of another type", kPlaceTunnelEnd, kHall, lifted, 0, false},
        {"a beacon in time", kPlaceBeacon, kBeaconType, beacon, 600, true},
        {"a beacon too late", kPlaceBeacon, kBeaconType, beacon, 601, false},
        {"a beacon of another type", kPlaceBeacon, kHall, beacon, 0, false},
    };
    const uint32_t kept = elapsed_game_seconds;
    // In most refused cases one thing is wrong and the rest fits. The worker's landing names the
    // worker's own type, so the type check passes and the unit's order rules have to refuse it.
    // The beacon's limit is inclusive: 600 seconds is allowed and 601 is not.
    for (const Case& c : cases) {
        elapsed_game_seconds = c.seconds;
        EXPECT_EQ(build_order_allowed(c.order, c.type, c.unit), c.allowed) << c.what;
    }
    elapsed_game_seconds = kept;

    // The shown unit's placement ends once it may no longer carry it out.
    begin(lifted, kPlaceLanding, kBarracks, 3, 3);
    EXPECT_TRUE(placement_still_allowed());
    close_invalid_placement_box();
    EXPECT_TRUE(is_placing_building());
    // Showing another unit makes the placement invalid but leaves it open. It ends when
    // close_invalid_placement_box() is called, which left it alone while the lifted barracks was
    // shown.
    set_console_shown_unit(worker);
    EXPECT_FALSE(placement_still_allowed());
    close_invalid_placement_box();
    EXPECT_FALSE(is_placing_building());
}

TEST_F(PlacementBox, TheBuildCommandChecksTheSiteAgainOnEveryCopy) {
    // The blocked case depends on this soldier: a hall at 10, 5 has it under its middle cell.
    ASSERT_NE(put(kSoldier, 11 * kTile + 16, 6 * kTile + 16, 1), nullptr);
    struct Case {
        const char* what;
        int         unit_type;
        int         order, type, tile_x, tile_y;
        uint16_t    order_before;  // 0: as made
        bool        ordered;
        int32_t     target_x, target_y;
        bool        queued, refused;
    };
    const Case cases[] = {
        {"open ground", kWorker, kVelkarBuild, kHall, 3, 4, 0, true, 3 * kTile + 48, 4 * kTile + 48, true,
         false},
        {"a blocked site", kWorker, kVelkarBuild, kHall, 10, 5, 0, false, 0, 0, false, true},
        {"a landing goes at once", kBarracks, kPlaceLanding, kBarracks, 8, 8, 0, true, 8 * kTile + 48,
         8 * kTile + 32, false, false},
        {"a swarm worker already building", kSwarmWorker, kVelkarBuild, kHall, 3, 4, 26, false, 0, 0, false,
         false},
    };
    // Each unit goes 6 tiles further right than the last, at columns 30, 36, 42 and 48, so the
    // earlier cases' units do not stand in its way.
    int column = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* unit = put(c.unit_type, column * kTile + 48, 50 * kTile + 32, 0);
        column += 6;
        ASSERT_NE(unit, nullptr);
        // Giving the worker an order of its own beforehand makes it busy. The command must then
        // leave that order alone, without a refusal text.
        if (c.order_before != 0) {
            unit->order_id = c.order_before;
        }
        selection_stage::executed_select({unit});
        init_message_lines();
        console_clear_card_dirty();
        const uint16_t before = unit->order_id;
        // The tile is packed into one number with x in the low 16 bits and y in the high 16: tile
        // 3, 4 becomes 0x00040003.
        carry_out_build(c.order, c.type,
                        static_cast<uint32_t>(c.tile_x) | static_cast<uint32_t>(c.tile_y) << 16);
        // The flag was cleared just before the call. It is expected for the busy worker too,
        // although nothing was ordered there: just the refused site leaves the panel as it was.
        EXPECT_EQ(console_card_dirty(), !c.refused) << "the panel rebuilds after a build carried out";
        if (c.ordered) {
            EXPECT_EQ(unit->order_id, c.order);
            // The target is the building's centre and not its corner. A hall of 3 by 3 tiles at 3,
            // 4 gives 96 + 48 = 144 and 128 + 48 = 176, while a barracks, 2 tiles high, adds 32
            // downwards.
            EXPECT_EQ(unit->order_target_x, c.target_x);
            EXPECT_EQ(unit->order_target_y, c.target_y);
        } else {
            EXPECT_EQ(unit->order_id, before);
        }
        bool in_queue = false;
        // A build leaves the building's type in the worker's queue, while a landing moves a
        // building that already exists and queues nothing. The whole queue is searched, so the
        // position in it does not matter.
        for (uint16_t q : unit->build_queue) {
            in_queue |= q == c.type;
        }
        EXPECT_EQ(in_queue, c.queued);
        EXPECT_EQ(status_line(), c.refused ? stat_txt_string(build_site_refusal_text(kSiteBlocked)) : "");
    }
}

}  // namespace
