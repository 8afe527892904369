// The status bars over the fixture's bar colours (colour n of "game\thpbar.pcx" is palette index 200 + n):
// the lengths in whole boxes, the rows of plain and shielded bars with their dividers and slant, the second
// bar's energy and time left, the bar image's rows, and the image renderer reaching the bars through the code
// address table.
#include "engine/console/statbars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/status.h"
#include "engine/game/game_setup.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/sprites/sprite_draw_calls.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/imgrender.h"
#include "engine/video/vidblit.h"
#include "engine/video/view_draw_events.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/event_watch.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using namespace unit_scene;

// A bar 22 pixels wide holds seven boxes of three pixels, each a divider and two fill pixels, plus
// the closing divider in column 21.
constexpr int kX = 100, kY = 100, kWidth = 22;

// The unit starts zeroed, so energy, shields and timers are 0 until a test sets them. Hit points
// are given in whole points and stored in 256ths: 100 becomes 25600.
CUnit hand_unit(int type, int owner, int hit_points) {
    CUnit u{};
    u.unit_type  = static_cast<uint16_t>(type);
    u.owner      = static_cast<uint8_t>(owner);
    u.status     = kUnitCompleted;
    u.hit_points = hit_points * 256;
    return u;
}

// The bars read global state (the surface, the local player, the unit type tables), so each test
// sets it up anew and loads the console from an archive of its own.
class StatusBars : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        scene_.start();
        std::string       error;
        const std::string path = tmp_.path() + "/Console.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, fixture::console_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        local_race = 1;
        console_load();
        local_player_slot                = 0;
        // The type tables mix scales: maximum hit points are in 256ths, maximum shields in whole
        // points. With a maximum of 100, a unit's hit points are also its percentage.
        units_dat.hit_points[kSoldier]   = 100 * 256;
        units_dat.shields_enabled[kTank] = 1;
        units_dat.shields[kTank]         = 40;
        units_dat.hit_points[kTank]      = 100 * 256;
        units_dat.flags[kFlyer] |= kTypeSpellcaster;
    }
    void TearDown() override {
        console_unload();
        kovel_archive_close(archive_);
        DialogStage::TearDown();
    }
    // Draws onto a cleared screen with the whole bar image visible.
    void draw(const CUnit& unit, int height) {
        // Index 0 marks untouched pixels for row(). Without the clearing, a case that draws
        // nothing would still show the bar of the case before it.
        std::fill(screen_.begin(), screen_.end(), uint8_t{0});
        current_surface = &screen_bitmap;
        const FrameRect rect{0, 0, kWidth, height};
        draw_status_bars(kX, kY, &rect, &unit, kWidth);
        current_surface = nullptr;
    }
    // One row of the bar as colour numbers ('.' for an untouched pixel, letters past 9).
    std::string row(int r, int width = kWidth) const {
        std::string s;
        for (int x = 0; x < width; ++x) {
            const uint8_t p = pixel(kX + x, kY + r);
            // Index 203 becomes '3', 210 becomes 'a' and 218 becomes 'i', the colour of borders
            // and dividers.
            s += p == 0 ? '.' : static_cast<char>(p - 200 < 10 ? '0' + (p - 200) : 'a' + (p - 210));
        }
        return s;
    }

    test_support::TempFolder tmp_;
    Scene                    scene_;
    KovelArchive*            archive_ = nullptr;
};

TEST(StatusBarLength, WholeBoxesAndAtLeastOne) {
    const struct {
        // v is a length in hundredths of a pixel, taken to the nearest multiple of 3 with 3 as the
        // least. So 400 gives 3 and 500 gives 6, while 1050, midway between 9 and 12, gives 9.
        int v, length;
    } cases[] = {
        {21 * 100, 21},  // full, 22-pixel bar: seven boxes
        {21 * 1, 3},     // one point of a hundred: one box
        {0, 3},         {299, 3}, {300, 3}, {400, 3}, {500, 6}, {1050, 9}, {1100, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_bar_length(c.v), c.length) << c.v;
    }
}

TEST_F(StatusBars, APlainBarFillsByItsHitPointsBetweenDividers) {
    // The length comes from 21 times the percentage: 50 points give 1050, so 9 pixels or three
    // boxes, and 1 point gives 21, raised to 3 pixels. The filled boxes change colour with the
    // share left (0, 3 or 6 here), and f is the empty part.
    const struct {
        const char* what;
        int         hit_points;
        const char* second_row;
    } cases[] = {
        {"full: 21 of 22 pixels", 100, "i00i00i00i00i00i00i00i"},
        {"one point: one box in the last entry's colours", 1, "i66iffiffiffiffiffiffi"},
        {"half: three boxes in the middle entry's", 50, "i33i33i33iffiffiffiffi"},
        {"above the maximum (a mod's) counts as full", 130, "i00i00i00i00i00i00i00i"},
    };
    for (const auto& c : cases) {
        draw(hand_unit(kSoldier, 0, c.hit_points), 5);
        EXPECT_EQ(row(0), std::string(kWidth, 'i')) << c.what;
        EXPECT_EQ(row(1), c.second_row) << c.what;
        EXPECT_EQ(row(4), std::string(kWidth, 'i')) << c.what;
        EXPECT_EQ(row(5), std::string(kWidth, '.')) << c.what << ": five rows only";
    }
    draw(hand_unit(kSoldier, 0, 100), 4);
    EXPECT_EQ(row(1), std::string(kWidth, '.')) << "four visible rows draw nothing";
}

TEST_F(StatusBars, ShieldsLieOverTheTopRowsWithASlantedEnd) {
    CUnit tank   = hand_unit(kTank, 0, 100);
    // The maximum is 40 whole points, so this is 50 percent. Half a shield fills 12 pixels where
    // half the hit points fill 9: in the length test 22 * 50 = 1100 gives 12 and 21 * 50 = 1050
    // gives 9.
    tank.shields = 20 * 256;  // half: the shield run is 12 pixels
    draw(tank, 7);
    EXPECT_EQ(row(0), "iiiiiiiiiiiiiiiiiiiiii");
    // The slant leaves more of the hit points uncovered on each row: one pixel in row 1, two in
    // row 2, three in row 3. The filled shield ends at column 11; g and h are the empty shield's
    // colours.
    EXPECT_EQ(row(1), "i0iiaaiaaiaaiggiggiggi") << "starts 2 right with a stroke, then shield colour 10";
    EXPECT_EQ(row(2), "i00iibibbibbihhihhihhi");
    EXPECT_EQ(row(3), "i11i1iiiiiiiiiiiiiiiii") << "the fourth shield row is all border colour";
    EXPECT_EQ(row(4), "i11i11i11i11i11i11i11i") << "below the shields the seven-row hit points";
    EXPECT_EQ(row(6), std::string(kWidth, 'i'));
    EXPECT_EQ(row(7), std::string(kWidth, '.'));
    draw(tank, 6);
    EXPECT_EQ(row(4), std::string(kWidth, '.')) << "a shielded bar needs seven visible rows";
}

TEST_F(StatusBars, TheSecondBarShowsEnergyOrTimeForTheLocalPlayersUnits) {
    CUnit caster  = hand_unit(kFlyer, 0, 100);
    caster.energy = 50 * 256;  // a quarter of 200
    CUnit ghost   = hand_unit(kSoldier, 0, 100);
    ghost.status |= kUnitHallucination;
    ghost.death_timer = 675;  // half of 1350
    // Copied after the status and timer are set, so the owner is the sole difference and must be
    // what removes the second bar.
    CUnit enemy_ghost = ghost;
    enemy_ghost.owner = 1;
    const struct {
        const char*  what;
        const CUnit* unit;
        bool         second;
        const char*  row;
    } cases[] = {
        {"a spellcaster's energy", &caster, true, "iccicciffiffiffiffiffi"},
        {"a hallucination's time left", &ghost, true, "iccicciccicciffiffiffi"},
        {"an enemy's hallucination", &enemy_ghost, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unit_bar_has_energy(c.unit), c.second) << c.what;
        draw(*c.unit, 11);
        if (c.second) {
            EXPECT_EQ(row(6), std::string(kWidth, 'i')) << c.what;
            EXPECT_EQ(row(7), c.row) << c.what;
        } else {
            EXPECT_EQ(row(7), std::string(kWidth, '.')) << c.what;
        }
    }
    draw(ghost, 10);
    EXPECT_EQ(row(7), std::string(kWidth, '.')) << "drawn only when all five rows are visible";
    EXPECT_FALSE(unit_bar_has_shields(&ghost));
    // This tank has no shield points and belongs to player 1, yet it counts as shielded: the
    // answer follows the type's shields_enabled, not the unit's current shields.
    const CUnit tank = hand_unit(kTank, 1, 10);
    EXPECT_TRUE(unit_bar_has_shields(&tank)) << "shields show for every player's units";
}

TEST_F(StatusBars, TheRendererDrawsTheBarImageThroughTheCodeTable) {
    const CUnit unit = hand_unit(kSoldier, 0, 100);
    GrpHeader   header{1, kWidth, 5};
    CImage      image{};
    image.grp            = &header;
    image.render_routine = 11 << 1;
    image.screen_x       = kX;
    image.screen_y       = kY;
    image.bounds_width   = kWidth;
    image.bounds_height  = 5;
    // For the bar image this field carries the address of the unit whose bars are drawn, so the
    // unit must outlive the draw.
    image.colouring      = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&unit));
    // The frame gets a size but no pixel data, so the colours checked at the end must come from
    // the console's routine.
    GrpFrame frame{};
    frame.width  = kWidth;
    frame.height = 5;
    std::fill(screen_.begin(), screen_.end(), uint8_t{0});
    current_surface = &screen_bitmap;
    {
        // The screen tells the console once, with the bar image, and the console's routine draws.
        test_support::EventWatch<StatusBarsDrawn, StatusBarsDrawnPlace> drawn(status_bars_drawn);
        EXPECT_TRUE(drawn.filled(StatusBarsDrawnPlace::console));
        blit_image_frame(&image, &frame);
        ASSERT_EQ(drawn.heard.size(), 1u);
        EXPECT_EQ(drawn.heard[0].event.image, &image);
    }
    current_surface = nullptr;
    EXPECT_EQ(row(1), "i00i00i00i00i00i00i00i");
}

// The bar image a selected unit's sprite carries is as high as the bars the console draws for the unit.
TEST_F(StatusBars, TheBarImageHasTheRowsOfTheUnitsBars) {
    // Sprite code reaches the function through this pointer; the direct calls below would not
    // notice a wrong link.
    EXPECT_EQ(sprite_console_calls.status_bar_rows, &status_bar_rows);
    const CUnit soldier = hand_unit(kSoldier, 0, 100);
    const CUnit caster  = hand_unit(kFlyer, 0, 100);
    const CUnit tank    = hand_unit(kTank, 1, 100);
    CUnit       ghost   = hand_unit(kTank, 0, 100);
    ghost.status |= kUnitHallucination;
    // A plain bar takes 5 rows and a shielded one 7. A second bar adds 6, one row between and five
    // of its own: 5 + 6 = 11 for the caster, 7 + 6 = 13 for the shielded hallucination.
    const struct {
        const char*  what;
        const CUnit* unit;
        int          rows;
    } cases[] = {
        {"no unit", nullptr, 5},
        {"plain", &soldier, 5},
        {"shielded", &tank, 7},
        {"a local spellcaster's second bar", &caster, 11},
        {"a local shielded hallucination's second bar", &ghost, 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_bar_rows(c.unit), c.rows) << c.what;
    }
}

}  // namespace
