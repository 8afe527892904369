/*
 * Checks palette output by installing a sink that records what would go to the display. The sink
 * appends to two parallel lists, the entries of a send and its first index, while current_palette
 * holds the uncorrected colours the tests set and inspect. The fixture brings gamma, fade and
 * cycling to a known state before it empties the lists, so a test counts only its own sends.
 */
#include "engine/video/vidinimo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/screen.h"
#include "platform/clock.h"

namespace {

std::vector<std::vector<PaletteEntry>> sends;
std::vector<int>                       send_first;

void catch_palette(const PaletteEntry* entries, int first, int count) {
    // The entries are copied, so a recorded send keeps its colours when the palette changes later.
    sends.emplace_back(entries, entries + count);
    send_first.push_back(first);
}

class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        set_palette_sink(&catch_palette);
        set_gamma(100);
        clear_colour_cycling();
        // Ends any fade-out an earlier test left behind; the fade test relies on starting from a
        // visible screen.
        palette_fade_in(0);
        for (int i = 0; i < kPaletteSize; ++i) {
            current_palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), uint8_t(i & 1)};
        }
        sends.clear();
        send_first.clear();
    }
    void TearDown() override {
        set_palette_sink(nullptr);
        set_gamma(100);
        // A range may step through a test's own table on the stack: none may outlive its test.
        clear_colour_cycling();
    }
};

TEST_F(Palette, GammaStaysInItsRangeAndCorrectsOnlyWhatIsSent) {
    const struct {
        int set;
        int got;
    } cases[] = {{50, 100}, {150, 100}, {140, 140}, {60, 60}, {100, 100}};
    // 50 and 150 are outside the accepted range and read back as 100, while 140 and 60 are kept.
    for (const auto& c : cases) {
        set_gamma(c.set);
        EXPECT_EQ(get_gamma(), c.got) << c.set;
    }
    set_gamma(100);
    apply_palette();
    // Exactly one send after six set_gamma calls: changing gamma sends nothing until apply_palette
    // runs.
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(std::memcmp(sends[0].data(), current_palette, sizeof current_palette), 0);

    set_gamma(140);  // power 0.6 brightens: 64 -> (0.25^0.6) * 256 = 111.4
    apply_palette();
    EXPECT_EQ(sends[1][64].red, 111);
    EXPECT_EQ(sends[1][64].flags, 0);
    EXPECT_EQ(sends[1][0].red, 0);
    EXPECT_EQ(current_palette[64].red, 64);
}

TEST_F(Palette, FadeOutAndInFollowTheirSteps) {
    palette_fade_out(0);
    ASSERT_EQ(sends.size(), 1u);
    for (const PaletteEntry& e : sends[0]) {
        ASSERT_EQ(e.red | e.green | e.blue, 0);
    }
    EXPECT_TRUE(screen_faded_out());
    // The screen is already black, so a second fade-out adds no send.
    palette_fade_out(5);
    EXPECT_EQ(sends.size(), 1u);

    PaletteEntry bright[kPaletteSize];
    for (auto& e : bright) {
        e = {200, 100, 50, 0};
    }
    set_palette_entries(0, kPaletteSize, bright);
    sends.clear();
    const uint64_t begun = plat::tick_count_ms();
    palette_fade_in(20);
    const uint64_t took = plat::tick_count_ms() - begun;
    // One all-black send before the fade, then steps 0 to 10 of the fade itself.
    ASSERT_EQ(sends.size(), 12u);
    EXPECT_EQ(sends[0][7].red, 0);
    EXPECT_EQ(sends[1][7].red, 0);
    // Send 6 is step 5 of 10, half brightness: red 200 * 5 / 10 = 100 and blue 50 * 5 / 10 = 25.
    EXPECT_EQ(sends[6][7].red, 100);
    EXPECT_EQ(sends[6][7].blue, 25);
    EXPECT_EQ(sends[11][7].green, 100);
    EXPECT_FALSE(screen_faded_out());
    EXPECT_GE(took, 95u) << "ten steps of 10 ms each";
}

TEST_F(Palette, GreyUsesTheBrightnessWeights) {
    current_palette[3] = {100, 200, 50, 1};
    grey_palette();
    // Each product is truncated before the sum: 117 + 5 + 30 = 152. Adding first and dividing once
    // would give 153. The weights total 256.
    const int level = 200 * 151 / 256 + 50 * 28 / 256 + 100 * 77 / 256;
    EXPECT_EQ(current_palette[3].red, level);
    EXPECT_EQ(current_palette[3].blue, level);
    EXPECT_EQ(current_palette[3].flags, 1);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0][3].green, level);
}

TEST_F(Palette, RangeWithoutTableRotatesEverySecondTick) {
    // Slot 0 steps on every second tick over entries 1 to 6. Without a table the colours rotate
    // upwards among themselves: entry 6 wraps to 1 and entry 1 moves to 2.
    set_colour_cycle_range(0, 2, 1, 6, nullptr, 0);
    enable_colour_cycle_range(0);
    const PaletteEntry six = current_palette[6];
    const PaletteEntry one = current_palette[1];
    colour_cycle_step();
    EXPECT_TRUE(sends.empty());
    colour_cycle_step();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(send_first[0], 1);
    EXPECT_EQ(sends[0].size(), 6u);
    EXPECT_EQ(std::memcmp(&current_palette[1], &six, sizeof six), 0);
    EXPECT_EQ(std::memcmp(&current_palette[2], &one, sizeof one), 0);
}

TEST_F(Palette, RangesAboveIndex128GoInTheirOwnPassAndTablesWrap) {
    const PaletteEntry table[3] = {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
    set_colour_cycle_range(0, 1, 10, 11, nullptr, 0);
    set_colour_cycle_range(1, 1, 200, 201, table, 3);
    set_colour_cycle_range(2, 1, 250, 250, nullptr, 0);
    set_colour_cycle_range(3, 0, 0, 0, nullptr, 0);  // ends the list
    // Enabled like the others below, but it comes after the slot that ends the list, so its
    // colours must stay put.
    set_colour_cycle_range(4, 1, 20, 22, nullptr, 0);
    for (int r = 0; r < 5; ++r) {
        enable_colour_cycle_range(r);
    }
    const PaletteEntry twenty = current_palette[20];
    colour_cycle_step();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(send_first[0], 10);
    EXPECT_EQ(send_first[1], 200);
    // One send spans both upper ranges and the gap between them: 200 to 250 inclusive is 51
    // entries.
    EXPECT_EQ(sends[1].size(), 51u);
    EXPECT_EQ(current_palette[200].red, 2);
    EXPECT_EQ(current_palette[201].red, 3);
    EXPECT_EQ(std::memcmp(&current_palette[20], &twenty, sizeof twenty), 0);
    colour_cycle_step();
    colour_cycle_step();
    // The table position moves on by one per step and wraps at 3: entry 200 shows red 2, then 3,
    // then 1 again, with entry 201 one colour ahead.
    EXPECT_EQ(current_palette[200].red, 1);
    EXPECT_EQ(current_palette[201].red, 2);
}

TEST_F(Palette, PaletteTableAsksTheMatcherForEveryReferenceColour) {
    int asked = 0;
    // The lambda captures nothing, so the counter reaches it through the context pointer.
    fill_palette_table(&asked, [](void* context, uint8_t red, uint8_t green, uint8_t blue) -> uint8_t {
        ++*static_cast<int*>(context);
        return static_cast<uint8_t>((red + green + blue) % 256);
    });
    EXPECT_EQ(asked, kPaletteTableEntries);
    EXPECT_EQ(palette_table[12], 0);  // black
}

}  // namespace
