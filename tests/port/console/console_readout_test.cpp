// A mod's unit readout on the console: which statuses become marks, the marks drawn on the 8-bit surface
// (the rank badge's sizes, small and large marks, mode 2's one mark and outline) and the tooltip texts,
// over readouts of the test's own handed to them, a unit's own readout from a script of the test's, settings
// of a readout in use of the test's own, and the data panel's tooltips from the units' own scripted readouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/console/statdata.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console_controls.h"
#include "port/console/port_console_readout.h"
#include "port/data/port_readout.h"
#include "port/data/port_scripts.h"
#include "tests/support/console_stage.h"
#include "tests/support/script_table.h"

namespace {

UnitReadout& given_readout() {
    static UnitReadout readout;
    return readout;
}

// A readout in use of the test's own with these settings: whether ranks show, and its status look.
void use_settings(bool ranks, int32_t look) {
    PortReadout r;
    r.defined          = true;
    r.status_rank_pips = ranks;
    r.look_group_mark  = look;
    use_readout(std::move(r));
}

// A readout in use with one rank, "vet" (Veteran, #ffcc00), shown or not.
void use_ranked_readout(bool ranks) {
    PortReadout r;
    ASSERT_TRUE(read_readout_json(
        R"({"readout": {"ranks": {"vet": {"colour": "#ffcc00", "name": "Veteran"}}}})", r, nullptr, nullptr));
    r.status_rank_pips = ranks;
    use_readout(std::move(r));
}

// The marks and the tip texts are worked out from the test's readout handed to them, the readout in use
// holds the test's settings and is put back afterwards; the surface is a bitmap of the test's own filled
// with a number no mark uses (250 cycles on tileset 0).
class ConsoleReadout : public ::testing::Test {
protected:
    void SetUp() override {
        given_readout()       = {};
        given_readout().valid = true;
        kept_readout_         = readout_in_use();
        use_settings(true, 0);
        reset_readout_state();
        pixels_.assign(size_t(kSide) * kSide, kBack);
        surface_      = {uint16_t(kSide), uint16_t(kSide), pixels_.data()};
        kept_target_  = dialog_target;
        dialog_target = &surface_;
    }
    void TearDown() override {
        dialog_target = kept_target_;
        use_readout(std::move(kept_readout_));
        reset_readout_state();
    }
    uint8_t at(int x, int y) const { return pixels_[size_t(y) * kSide + size_t(x)]; }
    int     count(uint8_t n) const { return int(std::count(pixels_.begin(), pixels_.end(), n)); }

    static constexpr int     kSide = 64;
    static constexpr uint8_t kBack = 250;
    std::vector<uint8_t>     pixels_;
    CBitmap                  surface_{};
    CBitmap*                 kept_target_ = nullptr;
    PortReadout              kept_readout_;
};

ReadoutStatus status(const char* name, int priority, double remaining, int colour = 0x112233,
                     bool good = true) {
    ReadoutStatus s;
    s.name      = name;
    s.priority  = priority;
    s.remaining = remaining;
    s.duration  = remaining > 0 ? 10 : 0;
    s.colour    = colour;
    s.good      = good;
    s.icon      = priority;
    return s;
}

TEST_F(ConsoleReadout, EqualPrioritiesKeepTheThreeShortestAndMode3NoMarks) {
    given_readout().statuses = {status("a", 1, 9), status("b", 1, 2), status("c", 1, 5), status("d", 1, 3),
                                status("e", 0, 1)};
    given_readout().statuses[4].marked = false;  // not marked: neither counted nor kept
    given_readout().rank               = 4;
    given_readout().rank_colour        = 0xABCDEF;
    ReadoutSettings settings;
    settings.ranks = true;
    ReadoutMarks marks;
    ASSERT_TRUE(readout_marks_of(given_readout(), settings, &marks));
    EXPECT_EQ(marks.status_count, 4);
    EXPECT_EQ(marks.mark_count, 3);
    EXPECT_EQ(marks.rank, 5);
    EXPECT_EQ(marks.rank_colour, 0xABCDEF);
    // b (2 s), d (3 s), c (5 s): their icons are their priorities here, so compare names through colours.
    given_readout().statuses[1].colour = 0xB, given_readout().statuses[3].colour = 0xD,
    given_readout().statuses[2].colour = 0xC;
    ASSERT_TRUE(readout_marks_of(given_readout(), settings, &marks));
    EXPECT_EQ((std::vector<int>{marks.colours[0], marks.colours[1], marks.colours[2]}),
              (std::vector<int>{0xB, 0xD, 0xC}));
    // A higher priority comes first whatever its time.
    given_readout().statuses.push_back(status("f", 2, 99, 0xF));
    ASSERT_TRUE(readout_marks_of(given_readout(), settings, &marks));
    EXPECT_EQ(marks.colours[0], 0xF);

    settings.status_look = 3;
    ASSERT_TRUE(readout_marks_of(given_readout(), settings, &marks)) << "the rank still shows";
    EXPECT_EQ(marks.mark_count, 0);
    settings.ranks = false;
    EXPECT_FALSE(readout_marks_of(given_readout(), settings, &marks)) << "no rank shown and no marks";
    given_readout().valid = false;
    settings              = {true, 0};
    EXPECT_FALSE(readout_marks_of(given_readout(), settings, &marks)) << "no readout";
    EXPECT_FALSE(readout_marks_of(given_readout(), settings, nullptr));
}

// A unit's marks come from its own readout, the mod's script's answer, with the readout in use's settings.
TEST_F(ConsoleReadout, AUnitsMarksFollowItsReadoutAndTheReadoutsSettings) {
    test_support::ScriptTable table;
    table.file("r.lua", "function readout(u) return {rank = \"vet\"} end\n");
    table.load();
    ASSERT_TRUE(scripts_have_readout());
    struct Case {
        const char* what;
        bool        ranks;  // the readout in use shows ranks
        bool        in_use;
        bool        marked;
    };
    const Case cases[] = {
        {"a rank shown", true, true, true},
        {"ranks not shown", false, true, false},
        {"no readout in use", true, false, false},
    };
    for (const Case& c : cases) {
        use_ranked_readout(c.ranks);
        if (!c.in_use) {
            use_readout(PortReadout{});
        }
        reset_readout_state();
        CUnit        unit{};
        ReadoutMarks marks;
        EXPECT_EQ(readout_marks(&unit, &marks), c.marked) << c.what;
        if (c.marked) {
            EXPECT_EQ(marks.rank, 1) << c.what << ": the readout's first rank";
            EXPECT_EQ(marks.rank_colour, 0xFFCC00) << c.what;
        }
    }
}

TEST_F(ConsoleReadout, TheRankBadgeIsADarkSquareAroundOneInTheRanksColour) {
    struct Case {
        int rank, inner;
    };
    for (const Case c : {Case{1, 3}, Case{4, 6}, Case{7, 7}, Case{30, 7}}) {
        pixels_.assign(pixels_.size(), kBack);
        ReadoutMarks marks;
        marks.rank          = c.rank;
        marks.rank_colour   = 0x40C0FF;
        const uint8_t inner = palette_number_of_rgb(0x40C0FF);
        ASSERT_NE(inner, 0);
        draw_readout_marks(0, 0, 40, 40, marks);
        const int outer = c.inner + 2, left = 40 - c.inner - 3;
        EXPECT_EQ(count(0), outer * outer - c.inner * c.inner) << "rank " << c.rank;
        EXPECT_EQ(count(inner), c.inner * c.inner) << "rank " << c.rank;
        EXPECT_EQ(at(left, 1), 0);
        EXPECT_EQ(at(left + outer - 1, outer), 0);
        EXPECT_EQ(at(left + 1, 2), inner);
        EXPECT_EQ(at(left + c.inner, 1 + c.inner), inner);
    }
    pixels_.assign(pixels_.size(), kBack);
    ReadoutMarks marks;
    marks.rank = 1;
    draw_readout_marks(0, 0, 11, 40, marks);
    draw_readout_marks(0, 0, 40, 11, marks);
    EXPECT_EQ(count(kBack), kSide * kSide) << "a box under 12 pixels either way gets no marks";
}

TEST_F(ConsoleReadout, TheDataPanelsGroupBoxesDrawTheirUnitsMarks) {
    ASSERT_NE(data_box_marks, nullptr) << "the console folder filled the panel's hook";
    CUnit unit{};
    {
        // The script gives the unit the readout's first rank: rank 1.
        test_support::ScriptTable table;
        table.file("r.lua", "function readout(u) return {rank = \"vet\"} end\n");
        table.load();
        use_ranked_readout(true);
        reset_readout_state();
        data_box_marks(&unit, 4, 4, 36, 36);
        EXPECT_EQ(count(0), 5 * 5 - 3 * 3) << "the badge over the box";
        EXPECT_EQ(at(40 - 3 - 3, 5), 0);
    }
    test_support::ScriptTable table;
    table.file("r.lua", "function readout(u) return nil end\n");
    table.load();
    reset_readout_state();
    pixels_.assign(pixels_.size(), kBack);
    data_box_marks(&unit, 4, 4, 36, 36);
    EXPECT_EQ(count(kBack), kSide * kSide) << "a unit without a readout";
}

TEST_F(ConsoleReadout, SmallAndLargeMarksAndMode2sOneMarkWithItsOutline) {
    ReadoutMarks marks;
    marks.mark_count = 3;
    marks.good[0] = true, marks.good[1] = false, marks.good[2] = true;
    marks.colours[0] = 0x00FF00;
    // Under 24 pixels: small marks 4 apart, a 4 x 4 plate with a 2 x 2 dot.
    draw_readout_marks(0, 0, 20, 20, marks);
    EXPECT_EQ(count(0), 3 * (16 - 4));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(at(1, 2 + 4 * k), 0) << k;
        EXPECT_NE(at(2, 3 + 4 * k), 0) << k;
        EXPECT_NE(at(2, 3 + 4 * k), kBack) << k;
    }
    // At 24 and over: large marks 8 apart, a disc for a good status with its kind's glyph on it, each point
    // (px, py) of the 16 x 16 grid at (1.5, 1.5) + 0.375 (px, py).
    pixels_.assign(pixels_.size(), kBack);
    marks.mark_count = 1;
    draw_readout_marks(0, 0, 30, 30, marks);
    const std::vector<int8_t> glyph = status_icon_strokes(marks.icons[0]);
    ASSERT_GE(glyph.size(), 5u);
    ASSERT_GE(glyph[0], 2) << "the glyph's first run is a stroke";
    const int sx = int(std::lround(1.5 + 0.375 * glyph[1])), sy = int(std::lround(1.5 + 0.375 * glyph[2]));
    EXPECT_EQ(at(sx, sy), palette_number_of_rgb(0x6FE08A)) << "the symbol's first stroke starts there";
    EXPECT_NE(at(1, 4), kBack) << "the disc reaches the left";
    EXPECT_EQ(at(1, 1), kBack) << "but not its corner";
    // Mode 2: one mark only, and the box's outline in the first status's colour.
    pixels_.assign(pixels_.size(), kBack);
    marks.mode       = 2;
    marks.mark_count = 3;
    draw_readout_marks(0, 0, 30, 30, marks);
    const uint8_t edge = palette_number_of_rgb(0x00FF00);
    for (const auto& [x, y] : {std::pair{0, 0}, {29, 0}, {0, 29}, {29, 29}, {15, 0}, {29, 15}}) {
        EXPECT_EQ(at(x, y), edge) << x << ", " << y;
    }
    for (int y = 9; y < 29; ++y) {
        for (int x = 1; x < 9; ++x) {
            EXPECT_EQ(at(x, y), kBack) << "no second mark at " << x << ", " << y;
        }
    }
}

TEST_F(ConsoleReadout, TheTipListsStatusesInWordsAndCutsTheTitleBetweenCharacters) {
    given_readout().title       = "Ab\xC3\xA9";  // the cut falls inside the two-byte character
    given_readout().description = "Watches the pass.";
    given_readout().statuses    = {status("Slowed", 0, 2.1), status("Shielded", 0, 0), status("", 0, 4)};
    char title[4], lines[64];
    ASSERT_TRUE(readout_tip_texts(given_readout(), title, sizeof title, lines, sizeof lines));
    EXPECT_STREQ(title, "Ab");
    EXPECT_STREQ(lines, "Watches the pass.\nSlowed 3s, Shielded");
    given_readout().description.clear();
    given_readout().statuses.clear();
    ASSERT_TRUE(readout_tip_texts(given_readout(), title, sizeof title, lines, sizeof lines));
    EXPECT_STREQ(lines, "Nothing on it now");
    EXPECT_FALSE(readout_tip_texts(given_readout(), title, 0, lines, sizeof lines));
    given_readout().valid = false;
    EXPECT_FALSE(readout_tip_texts(given_readout(), title, sizeof title, lines, sizeof lines));
    // A unit's tip is its own readout's: the script's name and the rank's title.
    test_support::ScriptTable table;
    table.file("r.lua", "function readout(u) return {name = \"Lookout\", rank = \"vet\"} end\n");
    table.load();
    use_ranked_readout(true);
    reset_readout_state();
    CUnit unit{};
    char  long_title[32];
    ASSERT_TRUE(mod_unit_tip_texts(&unit, long_title, sizeof long_title, lines, sizeof lines));
    EXPECT_STREQ(long_title, "Lookout");
    EXPECT_STREQ(lines, "Veteran\nNothing on it now");
    EXPECT_FALSE(mod_unit_tip_texts(nullptr, long_title, sizeof long_title, lines, sizeof lines));
}

// The shown unit's tooltips are its own readout's: a unit of type 0 whose type has all four stat slots
// (armour, shields and two weapons of 30 frames), the mod's script and the readout in use of the test's own
// for each case. The tables and the shown unit are put back afterwards.
class ConsoleReadoutTooltip : public ConsoleReadout {
protected:
    void SetUp() override {
        ConsoleReadout::SetUp();
        units_saved_                 = units_dat;
        weapons_saved_               = weapons_dat;
        units_dat.armor_upgrade[0]   = 3;
        units_dat.shields_enabled[0] = 1;
        units_dat.ground_weapon[0]   = 5;
        units_dat.air_weapon[0]      = 6;
        units_dat.hit_points[0]      = 80 << 8;
        weapons_dat.cooldown[5]      = 30;
        weapons_dat.cooldown[6]      = 30;
        unit_.unit_type              = 0;
        unit_.hit_points             = 40 << 8;
        kept_shown_                  = console_shown_unit();
        set_console_shown_unit(&unit_);
    }
    void TearDown() override {
        set_console_shown_unit(kept_shown_);
        units_dat   = units_saved_;
        weapons_dat = weapons_saved_;
        ConsoleReadout::TearDown();
    }
    // give: the script's readout(unit) answers `answer` (a Lua table); the readout in use leads the slots'
    // tooltips with its own template when one is given.
    static void give(test_support::ScriptTable& table, const std::string& answer,
                     const char* slots_template = nullptr) {
        table.file("r.lua", "function readout(u) return " + answer + " end\n");
        table.load();
        ASSERT_TRUE(scripts_have_readout());
        PortReadout r;
        r.defined = true;
        if (slots_template != nullptr) {
            r.slots_tooltip = {slots_template};
        }
        use_readout(std::move(r));
        reset_readout_state();
    }
    // lua_text: the text as a Lua string.
    static std::string lua_text(const char* text) { return std::string("\"") + text + "\""; }

    UnitsDat   units_saved_;
    WeaponsDat weapons_saved_;
    CUnit      unit_{};
    CUnit*     kept_shown_ = nullptr;
};

TEST_F(ConsoleReadoutTooltip, ALineTooltipFollowsTheClassicTextOrReplacesItOnlyOnLines9To12) {
    struct Case {
        const char* what;
        int         control;
        const char* readout;  // null: the readout has none for the line
        bool        replace;  // the readout's own slot template leads: the classic text is left out
        const char* classic;
        int32_t     size;
        bool        result;
        std::string text;  // the buffer afterwards ("####" untouched)
    };
    const Case cases[] = {
        {"under the lines", 8, "Keen", false, "Blade", 64, false, "####"},
        {"past the lines", 13, "Keen", false, "Blade", 64, false, "####"},
        {"after the classic text", 9, "Keen", false, "Blade\nDamage 5", 64, true, "Blade\nDamage 5\nKeen"},
        {"the last line, a weapon's", 12, "Keen", false, "Hide", 64, true, "Hide\nKeen\nCooldown: 30 frames"},
        {"replacing it", 10, "Keen", true, "Blade", 64, true, "Keen"},
        {"no classic text", 11, "Keen", false, "", 64, true, "Keen\nCooldown: 30 frames"},
        {"no classic text at all", 10, "Keen", false, nullptr, 64, true, "Keen"},
        {"an empty readout text", 9, "", false, "Blade", 64, false, "####"},
        {"no readout text", 9, nullptr, true, "Blade", 64, false, "####"},
        {"no room", 9, "Keen", false, "Blade", 0, false, "####"},
        {"room for the end alone", 9, "Keen", false, "Blade", 1, true, ""},
        {"cut before a two-byte character", 9, "Ab\xC3\xA9", true, "", 4, true, "Ab"},
        {"cut in the joined text", 9, "Keen", false, "Blade", 8, true, "Blade\nK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScriptTable table;
        if (c.readout == nullptr) {
            give(table, "{}");
        } else if (c.replace) {
            give(table, "{}", c.readout);
        } else {
            const std::string t = lua_text(c.readout);
            give(table, "{tooltips = {armor = " + t + ", shields = " + t + ", damage = " + t + "}}");
        }
        char buffer[64];
        std::memset(buffer, 0, sizeof buffer);
        std::memcpy(buffer, "####", 4);
        EXPECT_EQ(readout_line_tooltip(c.control, c.classic, buffer, c.size), c.result);
        EXPECT_EQ(std::string(buffer), c.text);
    }
    test_support::ScriptTable table;
    give(table, "{tooltips = {armor = \"Keen\"}}");
    char buffer[16] = "####";
    // A unit whose type has no slots shown: its readout has no line tooltips, the shown unit's is read.
    CUnit bare{};
    bare.unit_type               = 1;
    units_dat.armor_upgrade[1]   = 60;
    units_dat.shields_enabled[1] = 0;
    units_dat.ground_weapon[1]   = kNoWeapon;
    units_dat.air_weapon[1]      = kNoWeapon;
    set_console_shown_unit(&bare);
    EXPECT_FALSE(readout_line_tooltip(9, "Blade", buffer, sizeof buffer));
    set_console_shown_unit(&unit_);
    EXPECT_TRUE(readout_line_tooltip(9, "Blade", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Blade\nKeen");
    // Without a shown unit there is no readout to ask.
    std::memcpy(buffer, "####", 5);
    set_console_shown_unit(nullptr);
    EXPECT_FALSE(readout_line_tooltip(9, "Blade", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "####");
}

// The data panel's two readout areas, the wireframe (area 0) and the name line (area 1), over a loaded
// console: a worker of the unit scene selected alone and shown, a readout in use and the mod's script of the
// test's own. The areas' controls stand on boxes of the test's own that share a corner, and are put back
// afterwards.
class ConsoleReadoutAreas : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        ConsoleStage::SetUp();
        kept_readout_ = readout_in_use();
        PortReadout r;
        r.defined = true;
        use_readout(std::move(r));
        reset_readout_state();
        worker_ = unit_scene::seen_unit(unit_scene::kWorker, 100, 600);
        ASSERT_NE(worker_, nullptr);
        select_units(1, &worker_, false, false);
        console_update();
        ASSERT_EQ(console_shown_unit(), worker_);
        ASSERT_NE(data_panel_dialog(), nullptr);
        for (int area = 0; area < 2; ++area) {
            controls_[area] = dialog_find_control(data_panel_dialog(), readout_part_control_id(area));
            ASSERT_NE(controls_[area], nullptr) << area;
            kept_rects_[area] = controls_[area]->rect;
            kept_flags_[area] = controls_[area]->flags;
        }
        life_ = "Life " + std::to_string((int64_t(worker_->hit_points) + 255) >> 8) + " of " +
                std::to_string(unit_max_hit_points(worker_) >> 8);
    }
    void TearDown() override {
        for (int area = 0; area < 2; ++area) {
            if (controls_[area] != nullptr) {
                controls_[area]->rect  = kept_rects_[area];
                controls_[area]->flags = kept_flags_[area];
            }
        }
        use_readout(std::move(kept_readout_));
        reset_readout_state();
        ConsoleStage::TearDown();
    }
    // place: area 0 at x 10..29, y 10..19, shown or hidden; area 1 at x 25..44, y 15..34.
    void place(bool area0_shown) {
        controls_[0]->rect = {10, 10, 29, 19};
        controls_[1]->rect = {25, 15, 44, 34};
        for (int area = 0; area < 2; ++area) {
            const bool shown = area == 1 || area0_shown;
            controls_[area]->flags =
                shown ? controls_[area]->flags | kCtrlVisible : controls_[area]->flags & ~kCtrlVisible;
        }
    }

    CUnit*         worker_      = nullptr;
    DialogControl* controls_[2] = {};
    DlgRect        kept_rects_[2]{};
    uint32_t       kept_flags_[2] = {};
    std::string    life_;
    PortReadout    kept_readout_;
};

TEST_F(ConsoleReadoutAreas, TheFirstAreaHoldingThePointDecidesEvenWithoutATooltip) {
    // Area 0's tooltip is the unit's life and the readout's own life tooltip (none without one); area 1's
    // is the readout's first plain line and its own speed tooltip, "Fast".
    struct Case {
        const char* what;
        int         x, y;
        bool        box0;
        const char* life;   // the readout's life tooltip, null none
        const char* line1;  // the readout's first plain line
        int32_t     size;
        bool        result;
        int32_t     area;  // the area whose id is given, -1 none (the id untouched)
        std::string text;
    };
    const Case cases[] = {
        {"area 0's corner", 10, 10, true, "Zero", "One", 64, true, 0, life_ + "\nZero"},
        {"shared, area 0 first", 26, 16, true, "Zero", "One", 64, true, 0, life_ + "\nZero"},
        {"shared, area 0 has no tooltip", 26, 16, true, nullptr, "One", 64, false, -1, "####"},
        {"area 1 alone", 44, 34, true, "Zero", "One", 64, true, 1, "One\nFast"},
        {"area 1 alone, area 0 without one", 40, 30, true, nullptr, "One", 64, true, 1, "One\nFast"},
        {"shared, area 0 has no box", 26, 16, false, "Zero", "One", 64, true, 1, "One\nFast"},
        {"area 0's right edge is outside it", 30, 10, true, "Zero", "One", 64, false, -1, "####"},
        {"below area 1", 30, 35, true, "Zero", "One", 64, false, -1, "####"},
        {"no room", 12, 12, true, "Zero", "One", 0, false, -1, "####"},
        {"room for the end alone", 12, 12, true, "Zero", "One", 1, true, 0, ""},
        {"cut before a three-byte character", 40, 30, true, "Zero", "Zer\xE2\x80\xA6", 5, true, 1, "Zer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScriptTable table;
        const std::string         life = c.life != nullptr ? std::string("life = \"") + c.life + "\", " : "";
        table.file("r.lua", std::string("function readout(u) return {lines = {{text = \"") + c.line1 +
                                "\"}}, tooltips = {" + life + "speed = \"Fast\"}} end\n");
        table.load();
        reset_readout_state();
        place(c.box0);
        char buffer[64];
        std::memset(buffer, 0, sizeof buffer);
        std::memcpy(buffer, "####", 4);
        int32_t id = -7;
        EXPECT_EQ(readout_area_tooltip(c.x, c.y, &id, buffer, c.size), c.result);
        EXPECT_EQ(id, c.area >= 0 ? readout_part_control_id(c.area) : -7)
            << "the id of the area's control in the data panel";
        EXPECT_EQ(std::string(buffer), c.text);
    }
    test_support::ScriptTable table;
    table.file("r.lua", "function readout(u) return {tooltips = {life = \"Zero\"}} end\n");
    table.load();
    reset_readout_state();
    place(true);
    char    buffer[16] = "####";
    int32_t id         = -7;
    select_units(0, nullptr, false, false);
    console_update();
    EXPECT_FALSE(readout_area_tooltip(12, 12, &id, buffer, sizeof buffer)) << "no shown unit";
    EXPECT_EQ(id, -7);
}

TEST_F(ConsoleReadoutTooltip, WithoutReadoutsNoneAnswersAndThePanelsHooksAreFilled) {
    EXPECT_EQ(data_line_tooltip, &readout_line_tooltip);
    EXPECT_EQ(data_area_tooltip, &readout_area_tooltip);
    EXPECT_EQ(data_unit_tip, &mod_unit_tip_texts);
    use_readout(PortReadout{});
    ReadoutPartBox box{1, 2, 3, 4};
    std::string    text;
    bool           replace = false;
    EXPECT_FALSE(readout_area_box(0, &box));
    EXPECT_FALSE(readout_area_tooltip_text(&unit_, 0, &text));
    EXPECT_EQ(readout_area_tooltip_id(0), -1);
    EXPECT_FALSE(readout_line_tooltip_text(&unit_, 0, &text, &replace));
    char    buffer[16] = "####";
    int32_t id         = -7;
    EXPECT_FALSE(readout_line_tooltip(9, "Blade", buffer, sizeof buffer));
    EXPECT_FALSE(readout_area_tooltip(0, 0, &id, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "####");
}

}  // namespace
