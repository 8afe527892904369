/*
 * Checks how a look recolours sprites: which palette entries it takes, what their remap and level
 * become, which look a unit ends up with, and how the drawing remap changes around each image. A
 * test defines looks from JSON and, where it reads their tables or draws, builds those first. The
 * palette, the drawing remap, the look list, the hook and the unit table are globals, so the
 * fixture puts them into a known state before a test and cleans up after it.
 */
#include "port/looks/port_look_colouring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/engine_capacities.h"
#include "engine/base/slot_looks.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/grpblit.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_json.h"
#include "port/svc/svc_control.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/support/data_folder.h"

namespace {

using look_test::define;
using look_test::parse;

// A global because the hook is a plain function that carries no state of its own. A test sets the
// look id here, and reset_looks puts it back to 0.
int hook_answer = 0;
int test_hook(int, const CUnit*) {
    return hook_answer;
}

class LookColouring : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_palette_, target_palette, sizeof saved_palette_);
        std::memcpy(saved_remap_, draw_remap, sizeof saved_remap_);
        // A palette of greys 0..255 with a few coloured entries: 40 to 47 blue, 50 to 52 red.
        for (int i = 0; i < kPaletteSize; ++i) {
            target_palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                 0};
        }
        for (int i = 40; i < 48; ++i) {
            // Blue runs from 100 at entry 40 to 205 at entry 47, so the blues differ in lightness
            // and still fit a byte.
            target_palette[i] = {10, 20, static_cast<uint8_t>(100 + 15 * (i - 40)), 0};
        }
        // Three entries of exactly one colour: the spread test needs a group with no range of
        // lightness.
        for (int i = 50; i < 53; ++i) {
            target_palette[i] = {200, 30, 30, 0};
        }
        // An existing unit table is used as it is. Only a table made here is released in TearDown.
        if (unit_table_base() == nullptr) {
            reset_unit_table();
            made_table_ = true;
        }
        unit_       = &unit_table_base()[5];
        saved_unit_ = *unit_;
        reset_looks();
    }
    // The unit record goes back before the table may be released, because unit_ points into that
    // table.
    void TearDown() override {
        reset_looks();
        *unit_ = saved_unit_;
        if (made_table_) {
            release_unit_table();
        }
        std::memcpy(target_palette, saved_palette_, sizeof saved_palette_);
        std::memcpy(draw_remap, saved_remap_, sizeof saved_remap_);
    }
    // Runs before and after each test, so no look, hook or assignment passes from one to the next.
    // A zero byte for a player or a unit means it has no look of its own.
    static void reset_looks() {
        set_look_hook(nullptr);
        hook_answer = 0;
        look_list().clear();
        register_look_commands();
        std::memset(player_look_bytes(), 0, kLookPlayers);
        std::memset(unit_look_bytes(), 0, kLookUnitBytes);
        clear_looked_sprites();
        index_look_units();
    }
    // Builds the tables of all looks defined so far and returns the one at this id, which is its
    // index in the list. The tests finish with one reference before they define another look, so
    // none relies on an element staying put while the list grows.
    PortLook& built(int id) {
        build_look_tables();
        return look_list()[static_cast<size_t>(id)];
    }

    test_support::TestDataFolder data_;
    PaletteEntry                 saved_palette_[kPaletteSize];
    uint8_t                      saved_remap_[256];
    CUnit*                       unit_       = nullptr;
    bool                         made_table_ = false;
    CUnit                        saved_unit_;
};

TEST_F(LookColouring, AllNeverTakesEntryZeroOrThePlayerColours) {
    PortLook& look = built(define(R"({"name":"everything","rule":"all"})"));
    EXPECT_FALSE(look.taken[0]);
    for (int e = 8; e <= 15; ++e) {
        EXPECT_FALSE(look.taken[e]) << e;
        EXPECT_EQ(look.remap[e], e);
    }
    // 1 and 7 lie just below the player colours and 16 just above, so both edges of the excluded
    // range are covered.
    for (const int e : {1, 7, 16, 100, 255}) {
        EXPECT_TRUE(look.taken[e]) << e;
        EXPECT_GE(look.remap[e], 16) << "the new entry lies in 16 to 247";
        EXPECT_LE(look.remap[e], 247);
        // Levels of taken entries start at 1, which keeps 0 for entries the look leaves alone.
        EXPECT_GE(look.level[e], 1);
    }
    EXPECT_NE(look.minimap_colour, 0);
}

TEST_F(LookColouring, TheEarlierZoneKeepsAnEntryAndOneLightnessSpreadsToTheMiddle) {
    // Entries 50 to 52 share one colour: spread over the ramp they all sit at its middle.
    PortLook& look = built(define(R"({"name":"two","rule":"entries","entries":[50,51,52,60],
        "zones":[{},{"rule":"reds"}]})"));
    // Entries 50 to 52 fit both zones, the list of zone 0 and the reds of zone 1, so they show
    // that the first match wins.
    for (const int e : {50, 51, 52, 60}) {
        EXPECT_EQ(look.zone_of_entry[e], 0) << e << " is zone 0's";
    }
    // With no range to spread over, the position is 0.5. The curve gives 0.5^0.85 = 0.555, times
    // 254 is 140.9, rounded 141, plus 1 makes level 142. The same formula maps 0 to 1 and 1 to
    // 255.
    const int middle = static_cast<int>(std::round(std::pow(0.5f, 0.85f) * 254)) + 1;
    PortLook& red    = built(define(R"({"name":"red","rule":"entries","entries":[50,51,52]})"));
    for (const int e : {50, 51, 52}) {
        EXPECT_EQ(red.level[e], middle) << e;
    }
    EXPECT_EQ(red.remap[50], red.remap[52]);
    // "keep": each entry's own lightness; a mix of 0 keeps the entry's own colour.
    PortLook& keep = built(define(R"({"name":"keep","rule":"greys","mix":0,"fit":"keep"})"));
    // The wanted colour is the grey 128 itself, and entry 128 holds exactly that, so it maps to
    // itself.
    EXPECT_EQ(keep.remap[128], 128);
    EXPECT_LT(keep.level[60], keep.level[200]);
}

TEST_F(LookColouring, RulesTakeTheirEntries) {
    struct Case {
        const char* rule;
        int         taken;
        int         left;
    };
    // The indices refer to the palette made in SetUp: 45 is blue, 50 is red, 100 is grey. A taken
    // of -1 means the rule has no entry to check.
    const Case cases[] = {{"blues", 45, 100}, {"reds", 50, 45}, {"greys", 100, 50}, {"none", -1, 100}};
    for (const Case& c : cases) {
        PortLook& look =
            built(define(std::string(R"({"name":")") + c.rule + R"(","rule":")" + c.rule + "\"}"));
        if (c.taken >= 0) {
            EXPECT_TRUE(look.taken[c.taken]) << c.rule;
        }
        EXPECT_FALSE(look.taken[c.left]) << c.rule;
    }
    // The exception removes only the named entry, and its neighbour 101 is still taken as a grey.
    PortLook& except = built(define(R"({"name":"except","rule":"greys","except":[100]})"));
    EXPECT_FALSE(except.taken[100]);
    EXPECT_TRUE(except.taken[101]);
}

// The low byte of the word is the recolouring look, the next byte an aura look. The steps add
// sources one at a time, so each shows which earlier one it overrides: the type, the player, then
// the hook or the unit's own byte.
TEST_F(LookColouring, TheLookWordOfAUnit) {
    const int paint  = define(R"({"name":"paint"})");
    const int type   = define(R"({"name":"type","units":[7]})");
    const int halo   = define(R"({"name":"halo","rule":"none","aura":{"reach":2}})");
    unit_->owner     = 3;
    unit_->unit_type = 7;
    const int index  = static_cast<int>(unit_ - unit_table_base());
    EXPECT_EQ(look_word_of_unit(unit_, true), static_cast<uint32_t>(type)) << "the type's look";
    // Indexed by the unit's owner, which is 3 here.
    player_look_bytes()[3] = static_cast<uint8_t>(paint);
    EXPECT_EQ(look_word_of_unit(unit_, true), static_cast<uint32_t>(paint))
        << "the player's before the type's";
    EXPECT_EQ(look_word_of_unit(unit_, false), static_cast<uint32_t>(type)) << "without player looks";
    set_look_hook(test_hook);
    hook_answer = halo;
    EXPECT_EQ(look_word_of_unit(unit_, true), static_cast<uint32_t>(halo * 256 + halo)) << "the hook first";
    set_look_hook(nullptr);
    // Indexed by the unit's place in the table. If halo were 3 and paint 1, the word would be 3 x
    // 256 + 1 = 769.
    unit_look_bytes()[index] = static_cast<uint8_t>(halo);
    EXPECT_EQ(look_word_of_unit(unit_, true), static_cast<uint32_t>(halo * 256 + paint))
        << "an aura-only look keeps the player's recolour and shows its aura";
    unit_look_bytes()[index] = kNoLookAtAll;
    EXPECT_EQ(look_word_of_unit(unit_, true), 0u) << "255 hides every look";
    // An unknown id does not hide the looks as 255 does: the choice falls through to the player's
    // look.
    unit_look_bytes()[index] = 200;
    EXPECT_EQ(look_word_of_unit(unit_, true), static_cast<uint32_t>(paint)) << "an id past the list is none";
}

// The minimap draws a resource (a neutral player's mineral field or geyser) in its look's colour, through
// the table of slot looks it asks; a resource without a look, or hidden from every look, keeps the
// interface's colour it hands in.
TEST_F(LookColouring, AResourcesMinimapDotTakesItsLooksColour) {
    constexpr int kInterfaceColour = 99;
    const int     rich             = define(R"({"name":"rich","units":[176]})");
    unit_->owner                   = 11;
    unit_->unit_type               = 176;
    const int index                = static_cast<int>(unit_ - unit_table_base());
    const int colour               = built(rich).minimap_colour;
    ASSERT_NE(colour, 0);
    // If the two colours were equal, the checks below could not tell the look's answer from the
    // colour handed in.
    ASSERT_NE(colour, kInterfaceColour);
    EXPECT_EQ(slot_looks.look_minimap_colour_of_unit(unit_, kInterfaceColour), colour);
    unit_look_bytes()[index] = kNoLookAtAll;
    EXPECT_EQ(slot_looks.look_minimap_colour_of_unit(unit_, kInterfaceColour), kInterfaceColour);
    // The unit must stop hiding its looks first, or the next check would pass whatever its type.
    unit_look_bytes()[index] = 0;
    unit_->unit_type         = 177;
    EXPECT_EQ(slot_looks.look_minimap_colour_of_unit(unit_, kInterfaceColour), kInterfaceColour)
        << "another resource type has no look";
}

TEST_F(LookColouring, TheRemapIsRestoredAfterEachImage) {
    const int look_id = define(R"({"name":"paint","rule":"greys","images":[20,21]})");
    const int circled = define(R"({"name":"circled","rule":"greys","circle":true})");
    // Starting from the identity, an entry differs afterwards only if the look changed it.
    for (int i = 0; i < 256; ++i) {
        draw_remap[i] = static_cast<uint8_t>(i);
    }
    draw_remap[9] = 100;  // a player-colour position holding a grey: the look leaves it
    uint8_t before[256];
    std::memcpy(before, draw_remap, sizeof before);
    build_look_tables();
    const PortLook& look = look_list()[static_cast<size_t>(look_id)];
    ASSERT_TRUE(begin_look_draw(static_cast<uint32_t>(look_id), 20));
    // The look is applied on top of the value the remap already holds, here 100.
    EXPECT_EQ(draw_remap[100], look.remap[100]);
    int changed = 0;
    for (int c = 0; c < 256; ++c) {
        changed += draw_remap[c] != before[c] ? 1 : 0;
    }
    EXPECT_GT(changed, 0) << "the greys move toward the ramp";
    EXPECT_EQ(draw_remap[9], 100);
    EXPECT_EQ(draw_remap[40], 40) << "not a grey";
    EXPECT_EQ(current_look_word(), static_cast<uint32_t>(look_id));
    end_look_draw();
    EXPECT_EQ(std::memcmp(draw_remap, before, sizeof before), 0);
    EXPECT_EQ(current_look_word(), 0u);
    // A refused begin changes nothing, so no end_look_draw follows it.
    EXPECT_FALSE(begin_look_draw(static_cast<uint32_t>(look_id), 22)) << "an image the look does not name";
    EXPECT_FALSE(begin_look_draw(static_cast<uint32_t>(look_id), 565)) << "a selection circle, circle off";
    EXPECT_EQ(std::memcmp(draw_remap, before, sizeof before), 0);
    ASSERT_TRUE(begin_look_draw(static_cast<uint32_t>(circled), 565));
    end_look_draw();
    EXPECT_EQ(std::memcmp(draw_remap, before, sizeof before), 0);
}

// The sprites' drawing tells the looks of each image of a looked sprite before and after it draws it: an
// image the look takes is drawn through its recolour and the remap is put back after it; an image it does
// not take is drawn through the remap as it stands, which its end leaves alone, whatever the remap held when
// an earlier image was drawn under the look.
TEST_F(LookColouring, EachImageOfALookedSpriteIsDrawnUnderTheLookItsImagesName) {
    const int look_id = define(R"({"name":"paint","rule":"greys","images":[20]})");
    build_look_tables();
    const PortLook& look = look_list()[static_cast<size_t>(look_id)];
    CImage          main{};
    main.image_id = 20;
    CSprite sprite{};
    // The main image stays 20 in every case, so a refusal of 21 or 565 must come from the id of
    // the image being drawn.
    sprite.primary = &main;
    struct Case {
        const char* name;
        int         image_id;
        uint8_t     base;  // the remap's entry 100 as the image is to be drawn
        bool        recoloured;
    };
    const Case cases[] = {
        {"a named image", 20, 100, true},
        {"an image the look does not name", 21, 101, false},
        {"a named image again", 20, 102, true},
        {"a selection circle, which it does not name", 565, 103, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 256; ++i) {
            draw_remap[i] = static_cast<uint8_t>(i);
        }
        // A different base in each case exposes a stale copy: in the second case, restoring what
        // was saved for the first would put back 100 instead of 101.
        draw_remap[100] = c.base;
        uint8_t before[256];
        std::memcpy(before, draw_remap, sizeof before);
        looked_image_drawing.raise({&sprite, static_cast<uint32_t>(look_id), c.image_id});
        EXPECT_EQ(draw_remap[100], c.recoloured ? look.remap[c.base] : c.base);
        EXPECT_EQ(current_look_word(), c.recoloured ? static_cast<uint32_t>(look_id) : 0u);
        // Raised after a refused image too, so the end has to cope with no look having begun.
        looked_image_drawn.raise({});
        EXPECT_EQ(std::memcmp(draw_remap, before, sizeof before), 0)
            << "the remap as it was before the image";
        EXPECT_EQ(current_look_word(), 0u);
    }
}

}  // namespace
