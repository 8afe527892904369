#include "port/scene/port_full_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/units/record/PlayerTables.h"
#include "port/data/port_kovelfile.h"
#include "port/looks/port_colour_fit.h"
#include "port/looks/port_player_colours.h"
#include "port/svc/svc_control.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A palette of varied colours: every channel takes its own step through the entries.
std::vector<uint8_t> varied_palette(int shift = 0) {
    std::vector<uint8_t> p(256 * 4);
    for (int i = 0; i < 256; ++i) {
        p[4 * i]     = static_cast<uint8_t>(i + shift);
        p[4 * i + 1] = static_cast<uint8_t>((i * 37) & 0xFF);
        p[4 * i + 2] = static_cast<uint8_t>((i * 101 + 17) & 0xFF);
    }
    return p;
}

uint32_t packed(const std::vector<uint8_t>& palette, int i) {
    return palette[4 * i] | palette[4 * i + 1] << 8 | palette[4 * i + 2] << 16 | 0xFFu << 24;
}

TEST(FullColour, PackingClampsAndRounds) {
    EXPECT_EQ(pack_full_colour(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(pack_full_colour(1, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pack_full_colour(-0.5f, 2.0f, 0.5f), 0xFF80FF00u);  // 0.5 x 255 + 0.5 = 128
    EXPECT_EQ(pack_full_colour(1.0f / 255, 0.49f / 255, 254.6f / 255), 0xFFFF0001u);
}

TEST(FullColour, ChannelFactorsOfATable) {
    struct Case {
        const char* what;
        uint8_t     rgb[3];     // every entry 1..255 of the palette, entry 0 black
        int         target;     // table[i] for i >= 1 (-1: i itself; -2: a half-bright entry)
        float       factor[3];  // expected
    };
    const Case cases[] = {
        {"identity", {200, 100, 50}, -1, {1, 1, 1}},
        {"everything to black", {200, 100, 50}, 0, {0, 0, 0}},
        {"a channel with nothing", {200, 0, 50}, 0, {0, 1, 0}},
        {"all black", {0, 0, 0}, 0, {1, 1, 1}},
        {"half as bright, hue kept", {200, 100, 50}, -2, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> palette(256 * 4, 0);
        uint8_t              table[256];
        for (int i = 1; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) {
                palette[4 * i + k] = c.rgb[k];
            }
            table[i] = c.target == -1   ? static_cast<uint8_t>(i)
                       : c.target == -2 ? 1
                                        : static_cast<uint8_t>(c.target);
        }
        table[0] = 0;
        if (c.target == -2) {
            // Entry 1 is the half-bright colour every other entry goes to.
            for (int k = 0; k < 3; ++k) {
                palette[4 + k] = static_cast<uint8_t>(c.rgb[k] / 2);
            }
        }
        float f[3];
        remap_channel_factors(palette.data(), table, f);
        for (int k = 0; k < 3; ++k) {
            if (c.target == -2) {
                // Entry 1 itself maps to itself: (254 x 0.25 + ... ) by hand: sum xy / sum xx.
                const double full = c.rgb[k] / 255.0;
                const double half = (c.rgb[k] / 2) / 255.0;
                const double want = (254 * full * half + half * half) / (254 * full * full + half * half);
                EXPECT_NEAR(f[k], want, 1e-6) << c.what << " channel " << k;
            } else {
                EXPECT_NEAR(f[k], c.factor[k], 1e-6) << c.what << " channel " << k;
            }
        }
    }
}

// The preparation over a hand-made list: a blob of tables and primitives, the engine's slot ramps set to
// known entries and given back afterwards.
class FullColourPrepTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_ramps_, player_color_ramps, sizeof saved_ramps_);
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            for (int k = 0; k < 8; ++k) {
                player_color_ramps[s][k] = static_cast<uint8_t>(100 + s * 8 + k);
            }
        }
        files_.emplace();  // custom colours read their rows from the player colour files
        ASSERT_TRUE(files_->open());
        settings_.emplace();
        clear_slot_custom_colours();
        invalidate_player_colours();
        list_.ringSerial    = 1;
        list_.tilesetSerial = 1;
    }
    void TearDown() override {
        settings_.reset();
        clear_slot_custom_colours();
        files_.reset();
        std::memcpy(player_color_ramps, saved_ramps_, sizeof saved_ramps_);
        invalidate_player_colours();
    }

    // A table of 256 bytes appended to the blob; its offset.
    int32_t add_table(const std::vector<uint8_t>& bytes) {
        const auto at = static_cast<int32_t>(tables_.size());
        tables_.insert(tables_.end(), bytes.begin(), bytes.end());
        return at;
    }
    void add_prim(uint32_t kind, int32_t table, uint8_t slot, uint16_t look = 0) {
        prims_.push_back(PortScenePrim{kind, 0, 0, 0, 0, 8 | 8 << 16, table, 0});
        slots_.push_back(slot);
        looks_.push_back(look);
    }
    const PortSceneList& list(bool with_looks = false) {
        list_.tables        = tables_.data();
        list_.tablesSize    = static_cast<int32_t>(tables_.size());
        list_.prims         = prims_.data();
        list_.primCount     = static_cast<uint32_t>(prims_.size());
        list_.colourSlots   = slots_.data();
        list_.lookWords     = with_looks ? looks_.data() : nullptr;
        list_.minitiles     = minitiles_.empty() ? nullptr : minitiles_.data();
        list_.minitileCount = static_cast<int32_t>(minitiles_.size() / 64);
        return list_;
    }

    std::vector<uint8_t>       tables_;
    std::vector<PortScenePrim> prims_;
    std::vector<uint8_t>       slots_;
    std::vector<uint16_t>      looks_;
    std::vector<uint8_t>       minitiles_;
    PortSceneList              list_{};

private:
    std::optional<look_test::ColourFiles>          files_;
    uint8_t                                        saved_ramps_[kClassicPlayerSlots][8];
    std::optional<test_support::TestSettingsStore> settings_;
};

std::vector<uint8_t> identity_table() {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<uint8_t>(i);
    }
    return t;
}

TEST_F(FullColourPrepTest, PaletteAndTeamColoursArePacked) {
    const auto palette = varied_palette();
    add_prim(kScenePrimFrame, -1, 0);
    FullColourPrep prep;
    prep.prepare(list(), palette.data());
    for (int i : {0, 1, 8, 100, 255}) {
        EXPECT_EQ(prep.params().gPal[i], packed(palette, i)) << i;
    }
    // Without overrides or custom colours a slot's team colours are its ramp's palette colours.
    for (int slot : {0, 3, 7}) {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(prep.params().gShade[slot * 8 + k], packed(palette, 100 + slot * 8 + k))
                << slot << " " << k;
        }
    }
    // A custom colour's shades come from its own RGB ramp.
    set_slot_custom_colour(2, 10, 200, 30, false);
    prep.prepare(list(), palette.data());
    float team[8][3];
    slot_team_colours(2, palette.data(), team);
    EXPECT_EQ(prep.params().gShade[2 * 8], pack_full_colour(team[0][0], team[0][1], team[0][2]));
    EXPECT_NE(prep.params().gShade[2 * 8], packed(palette, 100 + 16));
}

TEST_F(FullColourPrepTest, ExtrasMarkStandardRemapsLookWordsAndChannelFactors) {
    const auto palette = varied_palette();
    // Slot 3's standard remap: entries 8 to 15 are its ramp; a second table differs in one of them.
    std::vector<uint8_t> standard = identity_table();
    for (int k = 0; k < 8; ++k) {
        standard[8 + k] = static_cast<uint8_t>(100 + 3 * 8 + k);
    }
    std::vector<uint8_t> other = standard;
    other[12]                  = 7;
    std::vector<uint8_t> dark(256);
    for (int i = 0; i < 256; ++i) {
        dark[i] = static_cast<uint8_t>(i / 2);
    }
    const int32_t t_standard = add_table(standard);
    const int32_t t_other    = add_table(other);
    const int32_t t_dark     = add_table(dark);
    add_prim(kScenePrimFrame, t_standard, 3, 0x105);
    add_prim(kScenePrimFrame, t_other, 3, 7);
    add_prim(kScenePrimFrame | kScenePrimMirrored, t_standard, 4);  // another slot's ramp differs
    add_prim(kScenePrimCloak, t_standard, 3, 9);                    // kind 5 takes no look word
    add_prim(kScenePrimShadow, t_dark, 0);
    add_prim(kScenePrimRecolour, t_dark, 0);
    add_prim(kScenePrimFrame, static_cast<int32_t>(tables_.size()) - 255, 3);  // its 256 bytes pass the end
    add_prim(kScenePrimShadow, -1, 0);
    add_prim(kScenePrimBlend, t_dark, 0);

    FullColourPrep prep;
    prep.prepare(list(true), palette.data());
    const auto& e = prep.extras();
    ASSERT_EQ(e.size(), prims_.size());
    EXPECT_EQ(e[0].slot, 3u | kFullStandardRemap);
    EXPECT_EQ(e[0].look_word, 0x105u);
    EXPECT_EQ(e[1].slot, 3u);
    EXPECT_EQ(e[1].look_word, 7u);
    EXPECT_EQ(e[2].slot, 4u);
    EXPECT_EQ(e[3].slot, 3u | kFullStandardRemap);
    EXPECT_EQ(e[3].look_word, 0u);
    float want[3];
    remap_channel_factors(palette.data(), dark.data(), want);
    for (int i : {4, 5}) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(e[i].factor[k], want[k]) << i << " " << k;
        }
    }
    for (int i : {6, 7, 8}) {
        const FullPrimExtra zero{};
        EXPECT_EQ(std::memcmp(&e[i], &zero, sizeof zero), 0) << i;
    }
    // Without recorded look words word 1 stays 0.
    prep.prepare(list(false), palette.data());
    EXPECT_EQ(prep.extras()[0].look_word, 0u);
    EXPECT_EQ(prep.extras()[0].slot, 3u | kFullStandardRemap);
}

// The plain scene pass may take a list only when nothing in it reaches the effects' code: a look or area
// primitive anywhere, or a frame whose look word names a look, needs the whole pass.
TEST_F(FullColourPrepTest, OnlyAListWithoutLooksAreasOrLookedFramesIsPlain) {
    struct Prim {
        uint32_t kind;
        uint16_t look;
    };
    struct Case {
        const char*       name;
        std::vector<Prim> prims;
        bool              with_looks;
        bool              plain;
    };
    const Case cases[] = {
        {"empty", {}, true, true},
        {"frames, fog, shadows, blends and blits",
         {{kScenePrimFrame, 0}, {kScenePrimFog, 0}, {kScenePrimShadow, 0}, {kScenePrimBlend, 0},
          {kScenePrimBlit, 0}, {kScenePrimCloak, 9}, {kScenePrimGlyph, 0}},
         true,
         true},
        {"a look primitive last", {{kScenePrimFrame, 0}, {kScenePrimFog, 0}, {kScenePrimLook, 0}}, true, false},
        {"a mirrored look primitive", {{kScenePrimLook | kScenePrimMirrored, 0}}, true, false},
        {"an area first", {{kScenePrimArea, 0}, {kScenePrimFrame, 0}}, true, false},
        {"a looked frame", {{kScenePrimFrame, 0}, {kScenePrimFrame | kScenePrimMirrored, 3}}, true, false},
        {"a looked frame standing for a plume", {{kScenePrimFrame, 0x105}}, true, false},
        {"a plume's frame without a look", {{kScenePrimFrame, 0x100}}, true, true},
        {"look words not recorded", {{kScenePrimFrame, 3}}, false, true},
    };
    for (const Case& c : cases) {
        prims_.clear();
        slots_.clear();
        looks_.clear();
        for (const Prim& p : c.prims) {
            add_prim(p.kind, 0, 0, p.look);
        }
        EXPECT_EQ(full_list_plain(list(c.with_looks)), c.plain) << c.name;
    }
}

// The 32 fog tables: level j darkens every colour to entry (i x j / 31), a table the fit can follow.
std::vector<uint8_t> fog_tables() {
    std::vector<uint8_t> t(8192);
    for (int level = 0; level < 32; ++level) {
        for (int i = 0; i < 256; ++i) {
            t[level * 256 + i] = static_cast<uint8_t>(i * level / 31);
        }
    }
    return t;
}

void expect_rows(const float got[32][3][4], const ColourMatrixRows want[32], const char* what) {
    for (int level = 0; level < 32; ++level) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                ASSERT_FLOAT_EQ(got[level][r][c], want[level].row[r][c]) << what << " level " << level;
            }
        }
    }
}

TEST_F(FullColourPrepTest, FogMatricesFitTheFirstFogAndRefitWhenThePaletteChanges) {
    auto palette = varied_palette();
    palette[2]   = 0;  // entry 0 black: fog level 0 of these tables is black
    // Mini-tiles that show colour 40 far more than any other: the terrain's fit weighs it.
    minitiles_.assign(64 * 10, 40);
    minitiles_[5] = 200;
    add_prim(kScenePrimFrame, -1, 0);
    const std::vector<uint8_t> shading = fog_tables();
    const int32_t              t_fog   = add_table(shading);
    prims_.push_back(PortScenePrim{kScenePrimFog, 0, 10, 0, 0, 0, t_fog, 0});
    slots_.push_back(0);
    looks_.push_back(0);

    FullColourPrep prep;
    prep.prepare(list(), palette.data());
    EXPECT_EQ(prep.fog_fits(), 1);
    double sprite[256];
    sprite_fog_weights(sprite);
    double terrain[256];
    terrain[0] = 0;
    for (int i = 1; i < 256; ++i) {
        terrain[i] = 1 + (i == 40 ? 639 : i == 200 ? 1 : 0);
    }
    ColourMatrixRows want[32];
    fit_fog_matrices(palette.data(), shading.data(), sprite, true, 1.0f, want);
    expect_rows(prep.fog().gFogSprite, want, "sprite");
    fit_fog_matrices(palette.data(), shading.data(), terrain, true, 1.0f, want);
    expect_rows(prep.fog().gFogTerrain, want, "terrain");
    // Level 31 is the identity in both; level 0 of these tables is black.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(prep.fog().gFogSprite[31][r][c], r == c ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(prep.fog().gFogTerrain[31][r][c], r == c ? 1.0f : 0.0f);
            EXPECT_NEAR(prep.fog().gFogSprite[0][r][c], 0.0f, 1e-3);
        }
    }
    // The same palette and table: nothing is fitted again.
    prep.prepare(list(), palette.data());
    EXPECT_EQ(prep.fog_fits(), 1);
    // A fade changes the palette: the caches go and the fog is fitted anew, through the new palette.
    palette    = varied_palette(3);
    palette[2] = 0;
    prep.prepare(list(), palette.data());
    EXPECT_EQ(prep.fog_fits(), 2);
    fit_fog_matrices(palette.data(), shading.data(), sprite, true, 1.0f, want);
    expect_rows(prep.fog().gFogSprite, want, "sprite after the fade");
    // A new table blob (ring serial) refits too.
    list_.ringSerial = 2;
    prep.prepare(list(), palette.data());
    EXPECT_EQ(prep.fog_fits(), 3);
}

TEST_F(FullColourPrepTest, AFogTablePastTheBlobIsNotFitted) {
    const auto palette = varied_palette();
    add_table(std::vector<uint8_t>(4096, 3));
    prims_.push_back(PortScenePrim{kScenePrimFog, 0, 10, 0, 0, 0, 0, 0});  // 8,192 bytes from 0: past the end
    slots_.push_back(0);
    looks_.push_back(0);
    FullColourPrep prep;
    prep.prepare(list(), palette.data());
    EXPECT_EQ(prep.fog_fits(), 0);
    for (int level : {0, 15, 31}) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_FLOAT_EQ(prep.fog().gFogSprite[level][r][r], 1.0f);
        }
    }
}

TEST(FullColour, TheSwitchAndItsTunable) {
    const float kept = full_colour_value();
    register_full_colour_tunable();
    register_full_colour_tunable();  // once: the second call changes nothing
    const ControlTunable* t = find_tunable("colour.full");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->least, 0);
    EXPECT_EQ(t->most, 1);
    EXPECT_EQ(t->step, 1);
    EXPECT_EQ(std::string(t->help),
              "the map in full colour (1): the players' colours in RGB, the fog, shadows and translucency "
              "blended as colours; 0 draws it as the original does, to the pixel. GPU scene only");
    set_full_colour(false);
    EXPECT_FALSE(full_colour_on());
    double v = -1;
    ASSERT_TRUE(tunable_value("colour.full", &v));
    EXPECT_EQ(v, 0);
    struct Case {
        double set;
        bool   on;
    };
    for (const Case c : {Case{0.5, true}, Case{0.49, false}, Case{1, true}, Case{0, false}}) {
        ASSERT_TRUE(set_tunable("colour.full", c.set));
        EXPECT_EQ(full_colour_on(), c.on) << c.set;
    }
    set_full_colour(true);
    EXPECT_TRUE(full_colour_on());
    set_full_colour(kept >= 0.5f);
}

}  // namespace
