/*
 * Checks how a player slot's colour is chosen and how it becomes palette entries and true colours.
 * The plain tests cover the OKLab conversions and hex parsing; the others run on a fixture that
 * fills the engine's global tables with a made palette and puts the old contents back afterwards.
 * The slot tests make a choice through a custom colour, the option text or the two settings, set
 * the game state it depends on, and read back the remap ramp, the minimap entry or the true
 * colours. The expected values come from helpers that repeat the fixture's numbers, so the tables
 * and the helpers must change together.
 */
#include "port/looks/port_player_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/slot_colours.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "platform/folders.h"
#include "port/data/port_kovelfile.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using fixture::kFirstMinimapColour;
using fixture::kFirstPlayerColour;

// The heads of the 16 rows; each row darkens in twelfths toward shade 7. Row 14 is grey.
constexpr uint8_t kRowHeads[16][3] = {
    {200, 40, 40},   {40, 60, 200},  {40, 170, 160},  {140, 60, 180},  {230, 130, 30}, {110, 70, 30},
    {200, 170, 120}, {230, 230, 60}, {50, 180, 60},   {230, 120, 170}, {120, 130, 40}, {60, 200, 230},
    {30, 30, 110},   {160, 230, 70}, {150, 150, 150}, {120, 20, 30},
};
constexpr int kGreyRow = 14;

// Shade 0 is the head itself and shade 7 is 5/12 of it, rounded down: a head of 200 gives 200,
// 183, 166 and so on to 83. The product is computed as an int, so 230 * 12 does not overflow
// before the division.
uint8_t shade_of(uint8_t head, int k) {
    return static_cast<uint8_t>(head * (12 - k) / 12);
}

// Owns the engine's globals for the length of one test. They are plain process-wide tables, so
// anything a new test writes to them needs a matching save in SetUp and restore in TearDown, or it
// leaks into the tests that run later.
class PlayerColours : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_env("VANTRELL_QUIET", "1");
        std::memcpy(saved_palette_, target_palette, sizeof saved_palette_);
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_ramps_, player_color_ramps, sizeof saved_ramps_);
        std::memcpy(saved_minimap_, player_minimap_colors, sizeof saved_minimap_);
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        saved_state_  = program_state;
        saved_local_  = local_player_slot;
        saved_replay_ = replay_playing;

        // A grey ramp, entry i being (i, i, i), gives each entry outside the player rows a known
        // brightness. The tests on the shown palette count on this: entry 33 has red 33.
        for (int i = 0; i < kPaletteSize; ++i) {
            target_palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                 0};
        }
        // The rows go in after the grey ramp because they overwrite part of it: 16 rows of 8
        // shades, so row r, shade k lies at kFirstPlayerColour + 8 * r + k.
        for (int r = 0; r < 16; ++r) {
            for (int k = 0; k < 8; ++k) {
                const uint8_t* h                               = kRowHeads[r];
                target_palette[kFirstPlayerColour + 8 * r + k] = {shade_of(h[0], k), shade_of(h[1], k),
                                                                  shade_of(h[2], k), 0};
            }
        }
        // Each slot's own remap and minimap colour: entries no row uses, so a test sees which source
        // answered.
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            for (int k = 0; k < 8; ++k) {
                player_color_ramps[s][k] = static_cast<uint8_t>(s * 8 + k);
            }
            player_minimap_colors[s] = static_cast<uint8_t>(228 + s);
        }
        std::memset(player_slots, 0, sizeof player_slots);
        std::memset(player_alliances, 0, sizeof player_alliances);
        // State 0 stands for no running game, so ally and colour-blind overrides stay inactive
        // until a test calls start_game.
        program_state     = 0;
        local_player_slot = 0;
        replay_playing    = false;

        files_.emplace();  // custom colours read their rows from the player colour files
        ASSERT_TRUE(files_->open());
        settings_.emplace();
        clear_slot_custom_colours();
        load_colour_option("");
        invalidate_player_colours();
    }

    // The order matters. The settings, custom colours and option text go first, so that the update
    // finds nothing left to apply; the update runs while the colour files are still open; and the
    // saved tables are copied back last, over whatever the update wrote.
    void TearDown() override {
        settings_.reset();
        clear_slot_custom_colours();
        load_colour_option("");
        invalidate_player_colours();
        program_state = saved_state_;
        update_player_colours();  // both settings off again: no override is left for the next test
        files_.reset();
        std::memcpy(target_palette, saved_palette_, sizeof saved_palette_);
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(player_color_ramps, saved_ramps_, sizeof saved_ramps_);
        std::memcpy(player_minimap_colors, saved_minimap_, sizeof saved_minimap_);
        std::memcpy(player_alliances, saved_alliances_, sizeof saved_alliances_);
        local_player_slot = saved_local_;
        replay_playing    = saved_replay_;
        plat::unset_env("VANTRELL_QUIET");
    }

    // The numbers go straight into the store, so the invalidate call is what makes the change take
    // effect. Changes to the game state, such as an alliance or program_state, need no such call
    // before a query.
    void set_settings(double ally, double blind) {
        settings_->store().set_number("vantrell", "allyColours", ally);
        settings_->store().set_number("vantrell", "colourBlind", blind);
        invalidate_player_colours();
    }

    // A running game whose playing slots are those of `types`.
    void start_game(const std::vector<uint8_t>& types, int local) {
        // State 3 is a running game. A type of 0 marks a slot that does not play, while 1 and 2
        // both play. Only the slots listed in `types` are written, and the list must not be longer
        // than player_slots.
        program_state = 3;
        for (size_t s = 0; s < types.size(); ++s) {
            player_slots[s].type = types[s];
        }
        local_player_slot = local;
    }

    // The remap a slot has when it shows a whole palette row: row 2 gives kFirstPlayerColour + 16
    // to kFirstPlayerColour + 23.
    static std::vector<uint8_t> row_entries(int row) {
        std::vector<uint8_t> out(8);
        for (int k = 0; k < 8; ++k) {
            out[k] = static_cast<uint8_t>(kFirstPlayerColour + 8 * row + k);
        }
        return out;
    }
    static std::vector<uint8_t> ramp_of(int slot) {
        uint8_t out[8];
        get_slot_colour_ramp(slot, out);
        return {out, out + 8};
    }
    // Repeats the formula SetUp uses for player_color_ramps, so slot 4 gives 32 to 39. A ramp
    // equal to this means that no override or rebuild touched the slot.
    static std::vector<uint8_t> own_ramp(int slot) {
        std::vector<uint8_t> out(8);
        for (int k = 0; k < 8; ++k) {
            out[k] = static_cast<uint8_t>(slot * 8 + k);
        }
        return out;
    }
    // The true colours of a slot read through the base palette itself.
    static std::vector<float> team_colours(int slot) {
        // The shown palette is a byte copy of the base palette, four bytes an entry, so the ratio
        // between the two is 1 and the slot's colours come back unscaled. The result is flat:
        // shade k, channel c is at k * 3 + c.
        uint8_t palette[256 * 4];
        std::memcpy(palette, target_palette, sizeof palette);
        float out[8][3];
        slot_team_colours(slot, palette, out);
        return {&out[0][0], &out[0][0] + 24};
    }
    // Builds the expected ramp with the same build_colour_ramp the looks use, so comparing with it
    // proves which colour a slot took, not that the ramp itself is right. The tests on a row's own
    // head and on the grey row check the ramp's values.
    static std::vector<float> ramp_for(uint8_t r, uint8_t g, uint8_t b) {
        PortSlotColour c{};
        c.has_colour = 1;
        c.red        = r;
        c.green      = g;
        c.blue       = b;
        build_colour_ramp(c);
        return {&c.ramp[0][0], &c.ramp[0][0] + 24};
    }

    test_support::TestDataFolder                   data_;
    // These two are optional so that SetUp can create them after the tables are filled and
    // TearDown can end each at its own point, the settings before the last update and the files
    // after it.
    std::optional<test_support::TestSettingsStore> settings_;
    std::optional<look_test::ColourFiles>          files_;
    PaletteEntry                                   saved_palette_[kPaletteSize];
    PlayerSlot                                     saved_slots_[kClassicPlayerSlots];
    uint8_t                                        saved_ramps_[kClassicPlayerSlots][8];
    uint8_t                                        saved_minimap_[kClassicPlayerSlots];
    uint8_t                                        saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
    int16_t                                        saved_state_  = 0;
    int32_t                                        saved_local_  = 0;
    bool                                           saved_replay_ = false;
};

// The five table colours use only channel values 0 and 1, which the sRGB curve maps to themselves,
// so they say little about the curve. The mid-range colour at the end is the one that fails if the
// curve and its inverse do not match.
TEST(OkLab, PublishedColoursAndTheWayBack) {
    struct Case {
        float rgb[3];
        float lab[3];
    };
    // The published OKLab values of the sRGB primaries, white and black.
    const Case cases[] = {
        {{1, 1, 1}, {1.0f, 0.0f, 0.0f}},
        {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {{1, 0, 0}, {0.627955f, 0.224863f, 0.125846f}},
        {{0, 1, 0}, {0.866440f, -0.233888f, 0.179498f}},
        {{0, 0, 1}, {0.452014f, -0.032457f, -0.311528f}},
    };
    for (const Case& c : cases) {
        float l = 0, a = 0, b = 0;
        rgb_to_oklab(c.rgb[0], c.rgb[1], c.rgb[2], l, a, b);
        EXPECT_NEAR(l, c.lab[0], 2e-4) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
        EXPECT_NEAR(a, c.lab[1], 2e-4) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
        EXPECT_NEAR(b, c.lab[2], 2e-4) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
        float back[3];
        EXPECT_TRUE(oklab_to_srgb(l, a, b, back[0], back[1], back[2]));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(back[i], c.rgb[i], 1e-4);
        }
    }
    // A colour of the middle range goes there and back too.
    float l = 0, a = 0, b = 0, back[3];
    srgb_to_oklab(0.3f, 0.55f, 0.8f, l, a, b);
    ASSERT_TRUE(oklab_to_srgb(l, a, b, back[0], back[1], back[2]));
    EXPECT_NEAR(back[0], 0.3f, 1e-4);
    EXPECT_NEAR(back[1], 0.55f, 1e-4);
    EXPECT_NEAR(back[2], 0.8f, 1e-4);
}

TEST(OkLab, TheGamutEdgeAllowsHalfAnEightBitStep) {
    struct Case {
        float rgb[3];
        bool  inside;
        float clamped[3];
    };
    // Half of one 8-bit step, 0.5 / 255 or about 0.00196. An overshoot of 0.6 of it (1.00118)
    // still counts as inside and one of twice it (1.0039) does not; both stay well clear of the
    // limit, so rounding in the conversions cannot flip the answer.
    const float half    = 1.0f / 510.0f;
    const Case  cases[] = {
         {{1.0f + 0.6f * half, 0.0f, 0.0f}, true, {1, 0, 0}},
         {{1.0f + 2.0f * half, 0.0f, 0.0f}, false, {1, 0, 0}},
         {{0.0f, -0.6f * half, 0.5f}, true, {0, 0, 0.5f}},
         {{0.0f, -2.0f * half, 0.5f}, false, {0, 0, 0.5f}},
         {{0.5f, 0.5f, 1.0f + 4.0f * half}, false, {0.5f, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        float l = 0, a = 0, b = 0, out[3];
        srgb_to_oklab(c.rgb[0], c.rgb[1], c.rgb[2], l, a, b);
        EXPECT_EQ(oklab_to_srgb(l, a, b, out[0], out[1], out[2]), c.inside)
            << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(out[i], c.clamped[i], 2e-3) << "channel " << i << " is clamped";
            // The tolerance above would let an unclamped 1.00118 pass, so these two bounds are
            // what prove that a colour accepted as inside is clamped as well.
            EXPECT_GE(out[i], 0.0f);
            EXPECT_LE(out[i], 1.0f);
        }
    }
}

TEST(HexColour, SixDigitsReadWhole) {
    struct Case {
        const char* text;
        bool        ok;
        uint8_t     rgb[3];
    };
    // One optional '#' and then exactly six hex digits in either case. A sign, a space or a 0x
    // prefix is refused even where the text is six characters long, so a parser built on a lenient
    // number reader would fail here.
    const Case cases[] = {
        {"#ff8000", true, {255, 128, 0}},
        {"12abEF", true, {0x12, 0xAB, 0xEF}},
        {"#12zzzz", false, {}},
        {"#12345", false, {}},
        {"1234567", false, {}},
        {"##123456", false, {}},
        {"", false, {}},
        {"#", false, {}},
        {"12 456", false, {}},
        {"+12345", false, {}},
        {"0x1234", false, {}},
    };
    for (const Case& c : cases) {
        // The sevens are a marker: a parser that stored the first digits before it met a bad one,
        // as in #12zzzz, would change them.
        uint8_t out[3] = {7, 7, 7};
        EXPECT_EQ(parse_hex_colour(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out[0], c.rgb[0]) << c.text;
            EXPECT_EQ(out[1], c.rgb[1]) << c.text;
            EXPECT_EQ(out[2], c.rgb[2]) << c.text;
        } else {
            EXPECT_EQ(out[0], 7) << c.text << " leaves the output alone";
        }
    }
}

// Entries are compared in palette order and an equal distance must not replace the one already
// found. Row 1, shade 2 is offset 10 and row 3, shade 5 is offset 29, so offset 10 wins; in row 6
// the equal shades 1 and 4 give shade 1.
TEST_F(PlayerColours, NearestEntryTiesKeepTheEarlierEntry) {
    // Row 3's shade 5 and row 1's shade 2 made one colour: row 1 comes first.
    target_palette[kFirstPlayerColour + 8 * 3 + 5] = target_palette[kFirstPlayerColour + 8 * 1 + 2];
    const PaletteEntry& e                          = target_palette[kFirstPlayerColour + 8 * 1 + 2];
    EXPECT_EQ(nearest_player_colour_index(e.red / 255.0f, e.green / 255.0f, e.blue / 255.0f),
              kFirstPlayerColour + 8 * 1 + 2);
    // Shades of one row made equal: the lower shade.
    target_palette[kFirstPlayerColour + 8 * 6 + 1] = target_palette[kFirstPlayerColour + 8 * 6 + 4];
    const PaletteEntry& f                          = target_palette[kFirstPlayerColour + 8 * 6 + 4];
    EXPECT_EQ(nearest_player_colour_index(f.red / 255.0f, f.green / 255.0f, f.blue / 255.0f),
              kFirstPlayerColour + 8 * 6 + 1);
    // A colour off every entry takes the nearest in OKLab, not the nearest in RGB bytes.
    EXPECT_EQ(nearest_player_colour_index(1.0f, 1.0f, 0.2f), kFirstPlayerColour + 8 * 7);
}

// A custom colour equal to a row's head must reproduce that row: the float ramp lands on its eight
// shades, and a rebuild then finds exactly its eight entries as the nearest. The 0.6 allows for
// just over half a byte step of rounding.
TEST_F(PlayerColours, ARowsOwnHeadGivesTheRowBackAndRebuildWritesItsEntries) {
    for (const int row : {0, 3, 11}) {
        const uint8_t* h    = kRowHeads[row];
        const auto     ramp = ramp_for(h[0], h[1], h[2]);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(ramp[k * 3 + 0] * 255.0f, shade_of(h[0], k), 0.6f) << "row " << row << " shade " << k;
            EXPECT_NEAR(ramp[k * 3 + 1] * 255.0f, shade_of(h[1], k), 0.6f) << "row " << row << " shade " << k;
            EXPECT_NEAR(ramp[k * 3 + 2] * 255.0f, shade_of(h[2], k), 0.6f) << "row " << row << " shade " << k;
        }
        set_slot_custom_colour(5, h[0], h[1], h[2], true);
        EXPECT_EQ(ramp_of(5), row_entries(row)) << "row " << row;
        EXPECT_EQ(slot_minimap_colour(5), kFirstPlayerColour + 8 * row) << "row " << row;
    }
    // Without rebuild the engine's tables keep the slot's own colours; only the true colours change.
    clear_slot_custom_colours();
    for (int k = 0; k < 8; ++k) {
        player_color_ramps[6][k] = static_cast<uint8_t>(6 * 8 + k);
    }
    // The last argument is the rebuild flag. With false the remap still points at the slot's own
    // entries 48 to 55, while the true colours already follow the custom colour.
    set_slot_custom_colour(6, 10, 200, 30, false);
    EXPECT_EQ(ramp_of(6), own_ramp(6));
    EXPECT_EQ(team_colours(6), ramp_for(10, 200, 30));
    uint8_t rgb[3];
    ASSERT_TRUE(get_slot_custom_colour(6, rgb));
    EXPECT_EQ(rgb[1], 200);
    clear_slot_custom_colour(6);
    EXPECT_FALSE(get_slot_custom_colour(6, rgb));
}

TEST_F(PlayerColours, AColourNearTheGreyRowKeepsOneHueAndChroma) {
    const uint8_t colour[3] = {165, 150, 145};
    float         lc = 0, ac = 0, bc = 0;
    srgb_to_oklab(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, lc, ac, bc);
    const auto ramp       = ramp_for(colour[0], colour[1], colour[2]);
    // Above any lightness a colour can have, white being 1, so the first shade passes the
    // darker-than-before check.
    float      previous_l = 2;
    for (int k = 0; k < 8; ++k) {
        float l = 0, a = 0, b = 0;
        srgb_to_oklab(ramp[k * 3], ramp[k * 3 + 1], ramp[k * 3 + 2], l, a, b);
        EXPECT_NEAR(std::atan2(b, a), std::atan2(bc, ac), 0.05) << "shade " << k;
        EXPECT_NEAR(std::hypot(a, b), std::hypot(ac, bc), 2e-3) << "shade " << k;
        EXPECT_LT(l, previous_l) << "shade " << k << " is darker than the one before";
        previous_l = l;
    }
    // The steps of lightness are the grey row's: it is the row whose head is nearest.
    float first_l = 0, unused_a = 0, unused_b = 0;
    srgb_to_oklab(ramp[0], ramp[1], ramp[2], first_l, unused_a, unused_b);
    float grey_l0 = 0;
    srgb_to_oklab(150 / 255.0f, 150 / 255.0f, 150 / 255.0f, grey_l0, unused_a, unused_b);
    // The ramp copies the row's lightness as a ratio to its head, not as a difference. For shade 3
    // the grey row holds 150 * 9 / 12 = 112, so the ramp's shade 3 has the head's lightness times
    // L(112) / L(150).
    for (int k = 1; k < 8; ++k) {
        float l = 0, grey_lk = 0;
        srgb_to_oklab(ramp[k * 3], ramp[k * 3 + 1], ramp[k * 3 + 2], l, unused_a, unused_b);
        const float g = shade_of(kRowHeads[kGreyRow][0], k) / 255.0f;
        srgb_to_oklab(g, g, g, grey_lk, unused_a, unused_b);
        EXPECT_NEAR(l / first_l, grey_lk / grey_l0, 2e-3) << "shade " << k;
    }
}

TEST_F(PlayerColours, TheColourOptionSetsItsValidItemsWithRebuild) {
    // Only the first item is valid: 70 is above the last slot, the third has no colon and the last
    // has five digits. The bad items set nothing, and they do not undo the good one.
    load_colour_option("3:#ff0000,70:00ff00,nocolon,5:12345");
    apply_colour_option();
    uint8_t rgb[3];
    ASSERT_TRUE(get_slot_custom_colour(3, rgb));
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
    EXPECT_FALSE(get_slot_custom_colour(5, rgb));
    EXPECT_FALSE(get_slot_custom_colour(70, rgb));
    for (int s = 0; s < kPlayerColourSlots; ++s) {
        if (s != 3) {
            EXPECT_FALSE(get_slot_custom_colour(s, rgb)) << "slot " << s;
        }
    }
    // Red is nearest to row 0 and its ramp is rewritten in the engine's table.
    EXPECT_EQ(slot_minimap_colour(3), nearest_player_colour_index(1, 0, 0));
    EXPECT_EQ(ramp_of(3)[0], kFirstPlayerColour);
    EXPECT_NE(ramp_of(3), own_ramp(3));

    struct Case {
        const char* text;
        int         slot;  // -1: nothing is set
        uint8_t     rgb[3];
    };
    // The slot number is read leniently and the colour strictly. Leading space and a plus sign are
    // accepted, a missing number means slot 0, and what follows the digits is ignored, so 4x is
    // slot 4. Slots run from 0 to 64, and when a slot is named twice the later item wins.
    const Case cases[] = {
        {" +7:#0000ff", 7, {0, 0, 255}},
        {":00ff00", 0, {0, 255, 0}},
        {"-1:#ffffff", -1, {}},
        {"64:102030", 64, {16, 32, 48}},
        {"65:102030", -1, {}},
        {"2:#ff0000,2:#00ff00", 2, {0, 255, 0}},
        {"4x:#123456", 4, {0x12, 0x34, 0x56}},
        {"4:#12zzzz", -1, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        clear_slot_custom_colours();
        load_colour_option(c.text);
        apply_colour_option();
        // Every slot is looked at, not just the expected one, so a colour stored under a wrong
        // number fails too. With c.slot at -1 no slot matches, and all must be unset.
        for (int s = 0; s < kPlayerColourSlots; ++s) {
            const bool set = get_slot_custom_colour(s, rgb);
            EXPECT_EQ(set, s == c.slot) << c.text << " slot " << s;
            if (set) {
                EXPECT_EQ(rgb[0], c.rgb[0]) << c.text;
                EXPECT_EQ(rgb[1], c.rgb[1]) << c.text;
                EXPECT_EQ(rgb[2], c.rgb[2]) << c.text;
            }
        }
    }
}

TEST_F(PlayerColours, ColourBlindPalettesTakeThePlayingSlotsInTurnAndWrap) {
    set_settings(0, 1);
    // Slot 1 does not play: it takes no colour and does not count.
    start_game({1, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0);
    const uint8_t mode1[9][3] = {{0, 114, 178},   {230, 159, 0},   {240, 228, 66},
                                 {204, 121, 167}, {0, 158, 115},   {213, 94, 0},
                                 {86, 180, 233},  {240, 240, 240}, {0, 114, 178}};
    // The playing slots in order, indexed by turn. Slot 1 is skipped, so slot 2 has turn 1 and
    // takes (230, 159, 0); slot 9 is the ninth to play, turn 8, and wraps to the first of the
    // eight colours.
    const int     playing[9]  = {0, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int turn = 0; turn < 9; ++turn) {
        const uint8_t* c = mode1[turn];
        EXPECT_EQ(team_colours(playing[turn]), ramp_for(c[0], c[1], c[2])) << "turn " << turn;
        EXPECT_EQ(slot_minimap_colour(playing[turn]),
                  nearest_player_colour_index(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f));
    }
    EXPECT_EQ(ramp_of(1), own_ramp(1));
    EXPECT_EQ(slot_minimap_colour(1), 229);

    // A replay keeps the colour-blind colours in slot order; mode 2 has its own palette.
    replay_playing = true;
    // Ally colours are switched on here as well, but a replay ignores them, so the colours still
    // go by turn and not by relation. Slot 9, at turn 8, again gets the first colour.
    set_settings(1, 2);
    EXPECT_EQ(team_colours(0), ramp_for(228, 0, 43));
    EXPECT_EQ(team_colours(2), ramp_for(0, 200, 215));
    EXPECT_EQ(team_colours(9), ramp_for(228, 0, 43));
}

// The relation picks the row: 0 for an enemy, 1 for the local player, 2 for an ally. The minimap
// takes kFirstMinimapColour plus the same number, not the row's head entry. Only the local
// player's line of player_alliances is set, so an alliance counts without being returned.
TEST_F(PlayerColours, AllyColoursFollowTheLocalPlayersAlliances) {
    set_settings(1, 0);
    start_game({1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
    player_alliances[1][2] = 1;
    EXPECT_EQ(ramp_of(1), row_entries(1)) << "self";
    EXPECT_EQ(ramp_of(2), row_entries(2)) << "ally";
    EXPECT_EQ(ramp_of(0), row_entries(0)) << "enemy";
    EXPECT_EQ(ramp_of(3), row_entries(0)) << "enemy";
    EXPECT_EQ(ramp_of(4), own_ramp(4)) << "a slot that does not play keeps its own colours";
    EXPECT_EQ(slot_minimap_colour(1), kFirstMinimapColour + 1);
    EXPECT_EQ(slot_minimap_colour(2), kFirstMinimapColour + 2);
    EXPECT_EQ(slot_minimap_colour(3), kFirstMinimapColour + 0);
    // A row override has no custom colour: the true colours are the palette's.
    const auto shown = team_colours(2);
    EXPECT_FLOAT_EQ(shown[0], target_palette[kFirstPlayerColour + 16].red / 255.0f);

    // The alliance changes: the next query shows it.
    player_alliances[1][2] = 0;
    // Any of the non-zero values used here, 1 or 2, makes an ally.
    player_alliances[1][3] = 2;
    EXPECT_EQ(ramp_of(2), row_entries(0));
    EXPECT_EQ(ramp_of(3), row_entries(2));

    // Colour-blind mode 1 gives the relations its own colours.
    set_settings(1, 1);
    // The relations use fixed places in the mode 1 palette, whatever the slot's turn: the first
    // colour for self, the third for an ally and the sixth for an enemy. Slot 3 is the ally by
    // now, since the alliance with slot 2 has ended.
    EXPECT_EQ(team_colours(1), ramp_for(0, 114, 178));
    EXPECT_EQ(team_colours(3), ramp_for(240, 228, 66));
    EXPECT_EQ(team_colours(0), ramp_for(213, 94, 0));

    // A replay turns ally mode off.
    set_settings(1, 0);
    replay_playing = true;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(ramp_of(s), own_ramp(s)) << "slot " << s;
    }
}

// The engine's drawing reads the display's colours from its own tables: the looks write the colours of the
// choices as a game's looks are rebuilt, and the players' tables pick each slot's from the game's state, so
// an alliance changed in the game shows there with nothing told to the looks. Outside a game the looks write
// nothing, and the settings changed in a game are written at once.
TEST_F(PlayerColours, TheEnginesTablesShowTheColoursTheLooksWroteForTheGamesState) {
    set_settings(1, 0);
    EXPECT_FALSE(slot_colour_overrides.by_relation) << "outside a game the choices wait for one";
    start_game({1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
    // start_game only sets globals, so without this call the override table would still hold the
    // choices made outside a game, and by_relation would stay false.
    rebuild_player_colours();  // as a game's set-up does once its palette is loaded
    ASSERT_TRUE(slot_colour_overrides.by_relation);
    const auto shown_ramp = [](int slot) {
        const uint8_t* ramp = slot_shown_ramp(slot);
        return std::vector<uint8_t>(ramp, ramp + 8);
    };
    EXPECT_EQ(shown_ramp(1), row_entries(1)) << "self";
    EXPECT_EQ(player_color_index(1), kFirstMinimapColour + 1);
    EXPECT_EQ(shown_ramp(2), row_entries(0)) << "an enemy";
    // Nothing is rebuilt or invalidated between this write and the next two checks: the tables
    // hold a colour for each relation, and the relation is worked out when a slot is asked for.
    player_alliances[1][2] = 1;
    EXPECT_EQ(shown_ramp(2), row_entries(2)) << "the alliance shows at once";
    EXPECT_EQ(player_color_index(2), kFirstMinimapColour + 2);
    EXPECT_EQ(shown_ramp(4), own_ramp(4));
    EXPECT_EQ(player_color_index(4), 228 + 4);
    // Colour-blind mode 1 changed in the game: its relation colours are written as the settings change.
    set_settings(1, 1);
    EXPECT_EQ(player_color_index(1), nearest_player_colour_index(0 / 255.0f, 114 / 255.0f, 178 / 255.0f));
    // With both settings off, the invalidate inside set_settings must by itself remove the
    // override from the engine's tables, as no query of the looks comes between.
    set_settings(0, 0);
    EXPECT_EQ(shown_ramp(1), own_ramp(1));
    EXPECT_EQ(player_color_index(1), 228 + 1);
}

// The local slot 5 has type 0 and still gets the self row, so being the local player is decided
// before the test for playing. Slot 6, equally idle but not local, keeps its own colours.
TEST_F(PlayerColours, AnObserverTakesTheSelfColour) {
    set_settings(1, 0);
    start_game({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5);
    EXPECT_EQ(ramp_of(5), row_entries(1));
    EXPECT_EQ(slot_minimap_colour(5), kFirstMinimapColour + 1);
    EXPECT_EQ(ramp_of(6), own_ramp(6));
    EXPECT_EQ(ramp_of(0), row_entries(0));
}

TEST_F(PlayerColours, OverridesEndWithTheSettingsAndOutsideAGame) {
    set_settings(1, 0);
    start_game({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0);
    ASSERT_EQ(ramp_of(1), row_entries(0));
    // Only the state changes, with no invalidate, so each query has to look at program_state
    // again; the return to 3 below brings the override back the same way.
    program_state = 0;
    EXPECT_EQ(ramp_of(1), own_ramp(1)) << "outside a game no override is active";
    program_state = 3;
    ASSERT_EQ(ramp_of(1), row_entries(0));
    set_settings(0, 0);
    EXPECT_EQ(ramp_of(1), own_ramp(1));
    EXPECT_EQ(slot_minimap_colour(1), 229);
    // A colour-blind value other than 1 or 2 is off.
    set_settings(0, 3);
    EXPECT_EQ(ramp_of(1), own_ramp(1));
}

TEST_F(PlayerColours, TheTrueColoursFollowTheShownPalette) {
    // No rebuild, so the slot's remap stays on its own entries 16 to 23. Their brightness in the
    // shown palette, divided by that in the base palette, is the ratio that scales the custom
    // colour.
    set_slot_custom_colour(2, 30, 160, 90, false);
    uint8_t black[256 * 4] = {};
    float   out[8][3];
    slot_team_colours(2, black, out);
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(out[k][c], 0.0f) << "a palette faded to black makes the custom colour black";
        }
    }
    // Brighter than the base palette brightens, capped at twice and at 1.
    uint8_t bright[256 * 4];
    std::memcpy(bright, target_palette, sizeof bright);
    for (int i = 0; i < 256 * 4; ++i) {
        // Entry 16 goes from 16 to 48, a ratio of 3 that is cut to 2. Green starts at 160 / 255 =
        // 0.627 in shade 0, so doubling it passes 1 and the second cap applies.
        bright[i] = static_cast<uint8_t>(std::min(255, bright[i] * 3));
    }
    const auto base = ramp_for(30, 160, 90);
    slot_team_colours(2, bright, out);
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(out[k][c], std::min(1.0f, 2.0f * base[k * 3 + c]) + 1e-6f);
            EXPECT_GE(out[k][c], base[k * 3 + c] - 1e-6f);
        }
    }
    // Ramp entries whose base brightness is at most 0.5 keep the ratio 1 whatever the palette shows.
    for (int k = 0; k < 8; ++k) {
        // All eight shades now point at entry 0, which is made black below. Its base brightness of
        // 0 cannot serve as a divisor, so the custom colour must come through unscaled even though
        // the shown palette is black.
        player_color_ramps[2][k] = 0;
    }
    target_palette[0] = {0, 0, 0, 0};
    slot_team_colours(2, black, out);
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(out[k][c], base[k * 3 + c]);
        }
    }
    // Without a custom colour the palette's own entries.
    slot_team_colours(4, bright, out);
    // Slot 4, shade 1 is entry 33, whose red was tripled to 99, so the expected value is 99 / 255.
    EXPECT_FLOAT_EQ(out[1][0], bright[4 * (4 * 8 + 1)] / 255.0f);
}

TEST_F(PlayerColours, SlotsAboveTheLastAnswerForSlotZero) {
    for (const int slot : {65, 200, -1}) {
        // Writing and reading treat a bad slot differently: a write is dropped, while a read
        // answers for slot 0. If the write also fell back to slot 0, its rebuild would change that
        // slot's remap and the comparison with own_ramp(0) would fail.
        set_slot_custom_colour(slot, 1, 2, 3, true);
        uint8_t rgb[3];
        EXPECT_FALSE(get_slot_custom_colour(slot, rgb)) << slot;
        clear_slot_custom_colour(slot);
        EXPECT_EQ(slot_minimap_colour(slot), slot_minimap_colour(0)) << slot;
        EXPECT_EQ(ramp_of(slot), own_ramp(0)) << slot;
        EXPECT_EQ(slot_colour_ramp(slot), slot_colour_remap(0)) << slot;
        EXPECT_EQ(team_colours(slot), team_colours(0)) << slot;
    }
    // Slots 0 to 64, which agrees with the option text accepting 64 and refusing 65.
    EXPECT_EQ(player_colour_slot_count(), 65);
}

}  // namespace
