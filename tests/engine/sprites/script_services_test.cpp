// What the animation scripts and the sprite drawing ask of the units: whether a ground sprite may be placed
// at a point (the grdsprol opcode), which units' shots spark with the alternate sprite (sprol), and whether
// an image of a filtered kind (selection circles, team circles, health bars) is drawn.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/image_filter.h"
#include "engine/sprites/iscript.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/TechState.h"
#include "engine/units/movement/CUnitCollision.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_iscript.h"

namespace {

using namespace unit_scene;

// Script 5 places a ground sprite (sprite 0) at its own position as it starts; script 0 is the scene's.
constexpr const char* kGroundScripts = R"(
.script 0 0
.anim Init idle
.anim Death die
idle: playfram 0
      wait 1
      goto idle
die:  wait 1
      end
.script 5 2
.anim Init start
.anim Death die5
start: grdsprol 0 0 0
idle5: wait 1
       goto idle5
die5:  wait 1
       end
)";

constexpr int kGroundImage  = 2;
constexpr int kGroundSprite = 2;

// A sprite whose script places a ground sprite is made at each point; the ground test lets the new sprite
// stand on walkable ground inside the map and nowhere else.
TEST(ScriptServices, AGroundSpriteIsPlacedOnlyOnGround) {
    Scene scene;
    scene.start();
    scene.block_tiles(10, 10, 12, 12);
    const fixture::AssembledIscript script = fixture::assemble_iscript(kGroundScripts);
    ASSERT_EQ(script.error, "");
    ASSERT_TRUE(iscript_load(script.bytes));
    images_dat.grp[kGroundImage]     = images_dat.grp[0];
    image_grps[kGroundImage]         = image_grps[0];
    images_dat.script[kGroundImage]  = 5;
    sprites_dat.image[kGroundSprite] = kGroundImage;
    struct Case {
        const char* what;
        int         x;
        int         y;
        bool        placed;
    };
    const Case cases[] = {
        {"open ground", 5 * 32 + 16, 5 * 32 + 16, true},
        {"an unwalkable tile", 11 * 32 + 16, 11 * 32 + 16, false},
        {"the map's edge, where the ground type's box does not fit", 2, 300, false},
    };
    for (const Case& c : cases) {
        const int before = sprite_free_count();
        CSprite*  maker  = create_sprite(kGroundSprite, c.x, c.y, 0);
        ASSERT_NE(maker, nullptr) << c.what;
        EXPECT_EQ(before - sprite_free_count(), c.placed ? 2 : 1) << c.what;
        EXPECT_EQ(position_is_ground(c.x, c.y), c.placed) << c.what;
    }
}

// Shots of types 3 and 17 spark with the alternate sprite once their owner has the upgrade; other types
// never without the expansion's hero rule.
TEST(ScriptServices, TheAlternateSparkFollowsTheTypeAndTheUpgrade) {
    Scene scene;
    scene.start();
    CUnit* u = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    struct Case {
        const char* what;
        int         type;
        uint8_t     level;
        bool        alternate;
    };
    const Case cases[] = {
        {"type 3 without the upgrade", 3, 0, false},
        {"type 3 with the upgrade", 3, 1, true},
        {"type 17 with the upgrade", 17, 2, true},
        {"another type with the upgrade", 4, 1, false},
    };
    // Upgrade 54 is one of the expansion's: its level is kept in the expansion's row, as a game of the
    // expansion leaves it.
    uint8_t& level = upgrade_level_ex[0][54 - kClassicUpgradeTable];
    for (const Case& c : cases) {
        level        = c.level;
        u->unit_type = static_cast<uint16_t>(c.type);
        EXPECT_EQ(unit_uses_alternate_spark(u), c.alternate) << c.what;
    }
    level        = 0;
    u->unit_type = kSoldier;
}

// Script 6 sparks with sprite 3 as it starts, or with the alternate sprite for a bullet's source that asks
// for it; script 0 is the scene's.
constexpr const char* kSparkScripts = R"(
.script 0 0
.anim Init idle
.anim Death die
idle: playfram 0
      wait 1
      goto idle
die:  wait 1
      end
.script 6 2
.anim Init start
.anim Death die6
start: sprol 3 0 0
idle6: wait 1
       goto idle6
die6:  wait 1
       end
)";

constexpr int kSparkImage     = 3;
constexpr int kSparkMaker     = 4;
constexpr int kPlainSpark     = 3;
constexpr int kAlternateSpark = 505;

// How many thingies of a sprite id stand on the map.
int thingies_of(int sprite_id) {
    int count = 0;
    for (const CThingy* t = thingy_table.active_list.head; t != nullptr; t = t->next) {
        count += t->sprite != nullptr && t->sprite->sprite_id == sprite_id ? 1 : 0;
    }
    return count;
}

// A bullet's script reads its source through the bullet's own record field, which the bullets pass in the
// script's context: the spark follows the source as the opcode runs, and a field the source left is none.
TEST(ScriptServices, ABulletsSparkFollowsTheSourceInItsRecordAsTheScriptRuns) {
    Scene scene;
    scene.start();
    const fixture::AssembledIscript script = fixture::assemble_iscript(kSparkScripts);
    ASSERT_EQ(script.error, "");
    ASSERT_TRUE(iscript_load(script.bytes));
    ASSERT_GT(sprite_count, kAlternateSpark);
    images_dat.grp[kSparkImage]        = images_dat.grp[0];
    image_grps[kSparkImage]            = image_grps[0];
    images_dat.script[kSparkImage]     = 6;
    sprites_dat.image[kSparkMaker]     = kSparkImage;
    sprites_dat.image[kPlainSpark]     = 0;
    sprites_dat.image[kAlternateSpark] = 0;
    CUnit* shooter                     = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(shooter, nullptr);
    uint8_t& level = upgrade_level_ex[0][54 - kClassicUpgradeTable];
    struct Case {
        const char* what;
        bool        in_context;  // the bullets passed a source field
        bool        source;      // the field names the shooter (else it is cleared)
        int         type;
        uint8_t     level;
        int         spark;
    };
    const Case cases[] = {
        {"no bullet's source passed", false, false, 3, 1, kPlainSpark},
        {"a source that sparks with the alternate sprite", true, true, 3, 1, kAlternateSpark},
        {"a source without the upgrade", true, true, 3, 0, kPlainSpark},
        {"a source that left the bullet's record", true, false, 3, 1, kPlainSpark},
    };
    for (const Case& c : cases) {
        level                         = c.level;
        shooter->unit_type            = static_cast<uint16_t>(c.type);
        CUnit* const field            = c.source ? shooter : nullptr;
        iscript_context.bullet_source = c.in_context ? &field : nullptr;
        const int plain               = thingies_of(kPlainSpark);
        const int alternate           = thingies_of(kAlternateSpark);
        ASSERT_NE(create_sprite(kSparkMaker, 500, 500, 0), nullptr) << c.what;
        iscript_context.bullet_source = nullptr;
        EXPECT_EQ(thingies_of(kPlainSpark) - plain, c.spark == kPlainSpark ? 1 : 0) << c.what;
        EXPECT_EQ(thingies_of(kAlternateSpark) - alternate, c.spark == kAlternateSpark ? 1 : 0) << c.what;
    }
    level              = 0;
    shooter->unit_type = kSoldier;
}

// The filter of this test is registered once (the list is never emptied) and refuses only while a case asks.
int32_t refused_kind = -1;
int     last_player  = -1;

bool test_filter(int32_t kind, int player, bool allowed) {
    last_player = player;
    return allowed && kind != refused_kind;
}

const ImageDrawFilter kTestFilter = {"test", &test_filter};

TEST(ScriptServices, TheDrawFiltersJudgeOnlyTheirKindsOfImages) {
    static const bool registered = add_image_draw_filter(&kTestFilter);
    ASSERT_TRUE(registered);
    struct Case {
        const char* what;
        int         image;
        int         draw_function;
        int32_t     refused;
        bool        drawn;
    };
    const Case cases[] = {
        {"a selection circle, circles refused", 561, 0, kImageFilterSelectionCircle, false},
        {"the last selection circle", 570, 0, kImageFilterSelectionCircle, false},
        {"a selection circle, team circles refused", 565, 0, kImageFilterTeamCircle, true},
        {"a team circle", 571, 0, kImageFilterTeamCircle, false},
        {"the last team circle", 580, 0, kImageFilterTeamCircle, false},
        {"a health bar by its draw function", 40, 11, kImageFilterHealthBar, false},
        {"an image of no filtered kind", 581, 0, kImageFilterTeamCircle, true},
        {"a unit's image, everything refused but it", 0, 0, kImageFilterSelectionCircle, true},
    };
    for (const Case& c : cases) {
        refused_kind = c.refused;
        last_player  = -1;
        EXPECT_EQ(image_draw_filter(c.image, c.draw_function, 3), c.drawn) << c.what;
    }
    refused_kind = -1;
    EXPECT_TRUE(image_draw_filter(561, 0, 4));
    EXPECT_EQ(last_player, 4) << "a filter learns the sprite's player";
}

}  // namespace
