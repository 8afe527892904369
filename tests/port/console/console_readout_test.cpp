// A mod's unit readout on the console: which statuses become marks, the marks drawn on the 8-bit surface
// (the rank badge's sizes, small and large marks, mode 2's one mark and outline) and the tooltip texts,
// over readouts given through the readout service's seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/console/statdata.h"
#include "engine/dialogs/dlg.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console_controls.h"
#include "port/console/port_console_readout.h"
#include "port/svc/svc_readout.h"

namespace {

UnitReadout& given_readout() {
    static UnitReadout readout;
    return readout;
}
ReadoutSettings& given_settings() {
    static ReadoutSettings settings;
    return settings;
}

// The seam answers with the test's readout for any unit, and puts the stand-ins back afterwards; the
// surface is a bitmap of the test's own filled with a number no mark uses (250 cycles on tileset 0).
class ConsoleReadout : public ::testing::Test {
protected:
    void SetUp() override {
        given_readout()       = {};
        given_readout().valid = true;
        given_settings()      = {true, 0};
        ReadoutSource source;
        source.active   = true;
        source.lines    = [](const CUnit*, UnitReadout* r) { return *r = given_readout(), true; };
        source.settings = [](ReadoutSettings* s) { return *s = given_settings(), true; };
        source.strokes  = [](int) { return std::vector<int8_t>{2, 0, 0, 8, 8, 0}; };
        set_readout_source(source);
        pixels_.assign(size_t(kSide) * kSide, kBack);
        surface_      = {uint16_t(kSide), uint16_t(kSide), pixels_.data()};
        kept_target_  = dialog_target;
        dialog_target = &surface_;
    }
    void TearDown() override {
        dialog_target = kept_target_;
        set_readout_source({});
    }
    uint8_t at(int x, int y) const { return pixels_[size_t(y) * kSide + size_t(x)]; }
    int     count(uint8_t n) const { return int(std::count(pixels_.begin(), pixels_.end(), n)); }

    static constexpr int     kSide = 64;
    static constexpr uint8_t kBack = 250;
    std::vector<uint8_t>     pixels_;
    CBitmap                  surface_{};
    CBitmap*                 kept_target_ = nullptr;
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
    ReadoutMarks marks;
    ASSERT_TRUE(readout_marks(nullptr, &marks));
    EXPECT_EQ(marks.status_count, 4);
    EXPECT_EQ(marks.mark_count, 3);
    EXPECT_EQ(marks.rank, 5);
    EXPECT_EQ(marks.rank_colour, 0xABCDEF);
    // b (2 s), d (3 s), c (5 s): their icons are their priorities here, so compare names through colours.
    given_readout().statuses[1].colour = 0xB, given_readout().statuses[3].colour = 0xD,
    given_readout().statuses[2].colour = 0xC;
    ASSERT_TRUE(readout_marks(nullptr, &marks));
    EXPECT_EQ((std::vector<int>{marks.colours[0], marks.colours[1], marks.colours[2]}),
              (std::vector<int>{0xB, 0xD, 0xC}));
    // A higher priority comes first whatever its time.
    given_readout().statuses.push_back(status("f", 2, 99, 0xF));
    ASSERT_TRUE(readout_marks(nullptr, &marks));
    EXPECT_EQ(marks.colours[0], 0xF);

    given_settings().status_look = 3;
    ASSERT_TRUE(readout_marks(nullptr, &marks)) << "the rank still shows";
    EXPECT_EQ(marks.mark_count, 0);
    given_settings().ranks = false;
    EXPECT_FALSE(readout_marks(nullptr, &marks)) << "no rank shown and no marks";
    given_readout().valid = false;
    given_settings()      = {true, 0};
    EXPECT_FALSE(readout_marks(nullptr, &marks)) << "no readout";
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
    given_readout().rank = 0;  // rank 1
    data_box_marks(nullptr, 4, 4, 36, 36);
    EXPECT_EQ(count(0), 5 * 5 - 3 * 3) << "the badge over the box";
    EXPECT_EQ(at(40 - 3 - 3, 5), 0);
    given_readout().valid = false;
    pixels_.assign(pixels_.size(), kBack);
    data_box_marks(nullptr, 4, 4, 36, 36);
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
    // At 24 and over: large marks 8 apart, a disc for a good status.
    pixels_.assign(pixels_.size(), kBack);
    marks.mark_count = 1;
    draw_readout_marks(0, 0, 30, 30, marks);
    EXPECT_EQ(at(4, 4), palette_number_of_rgb(0x6FE08A))
        << "the symbol's first stroke starts at (1.5, 1.5) + 0";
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
    ASSERT_TRUE(mod_unit_tip_texts(nullptr, title, sizeof title, lines, sizeof lines));
    EXPECT_STREQ(title, "Ab");
    EXPECT_STREQ(lines, "Watches the pass.\nSlowed 3s, Shielded");
    given_readout().description.clear();
    given_readout().statuses.clear();
    ASSERT_TRUE(mod_unit_tip_texts(nullptr, title, sizeof title, lines, sizeof lines));
    EXPECT_STREQ(lines, "Nothing on it now");
    EXPECT_FALSE(mod_unit_tip_texts(nullptr, title, 0, lines, sizeof lines));
    given_readout().valid = false;
    EXPECT_FALSE(mod_unit_tip_texts(nullptr, title, sizeof title, lines, sizeof lines));
}

}  // namespace
