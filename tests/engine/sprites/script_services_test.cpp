// What the animation scripts and the sprite drawing read of the units and the map: whether a ground sprite
// may be placed at a point (the grdsprol opcode), which units' shots spark with the alternate sprite (sprol),
// whether a unit's mover is within reach of its target (trgtrangecondjmp), and whether an image of a
// filtered kind (selection circles, team circles, health bars) is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/image_filter.h"
#include "engine/sprites/iscript.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitPlace.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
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
        EXPECT_EQ(terrain_allows_unit_at(0, c.x, c.y), c.placed)
            << c.what << ": the first unit type's terrain rule";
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

// Script 7, a bullet's (beside the scripts above), sparks with sprite 3 a frame after it starts, as the
// bullets step it with their context set, or with the alternate sprite for a source that asks for it.
constexpr const char* kBulletSparkScripts = R"(
.script 7 2
.anim Init start7
.anim Death die7
start7: wait 1
        sprol 3 0 0
idle7:  wait 1
        goto idle7
die7:   wait 1
        end
)";

constexpr int kBulletImage  = 4;
constexpr int kBulletSprite = 5;
constexpr int kBulletFlingy = 5;
constexpr int kSparkWeapon  = 41;

// A sprite of no bullet sparks plainly; a bullet's script sparks as its source's type and upgrades ask when
// the bullets step it, and plainly once the source left the bullet's record.
TEST(ScriptServices, ABulletsSparkFollowsTheSourceInItsRecord) {
    Scene scene;
    scene.start();
    reset_bullets();
    const fixture::AssembledIscript script =
        fixture::assemble_iscript(std::string(kSparkScripts) + kBulletSparkScripts);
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
    uint8_t& level     = upgrade_level_ex[0][54 - kClassicUpgradeTable];
    level              = 1;
    shooter->unit_type = 3;
    // A sprite's script run by none of the bullets has no source to ask.
    {
        const int before = thingies_of(kPlainSpark);
        ASSERT_NE(create_sprite(kSparkMaker, 500, 500, 0), nullptr);
        EXPECT_EQ(thingies_of(kPlainSpark) - before, 1) << "a sprite of no bullet";
        EXPECT_EQ(thingies_of(kAlternateSpark), 0) << "a sprite of no bullet";
    }
    images_dat.grp[kBulletImage]          = images_dat.grp[0];
    image_grps[kBulletImage]              = image_grps[0];
    images_dat.script[kBulletImage]       = 7;
    sprites_dat.image[kBulletSprite]      = kBulletImage;
    flingy_dat.sprite[kBulletFlingy]      = kBulletSprite;
    weapons_dat.flingy[kSparkWeapon]      = kBulletFlingy;
    weapons_dat.behaviour[kSparkWeapon]   = 1;
    weapons_dat.lifetime[kSparkWeapon]    = 60;
    weapons_dat.launch_turn[kSparkWeapon] = 0;
    struct Case {
        const char* what;
        bool        source;  // the bullet's record keeps its source
        int         type;
        uint8_t     level;
        int         spark;
    };
    const Case cases[] = {
        {"a source that sparks with the alternate sprite", true, 3, 1, kAlternateSpark},
        {"another such type with the upgrade's second level", true, 17, 2, kAlternateSpark},
        {"a source without the upgrade", true, 3, 0, kPlainSpark},
        {"another type with the upgrade", true, 4, 1, kPlainSpark},
        {"a source that left the bullet's record", false, 3, 1, kPlainSpark},
    };
    for (const Case& c : cases) {
        level                      = c.level;
        shooter->unit_type         = static_cast<uint16_t>(c.type);
        const int before_plain     = thingies_of(kPlainSpark);
        const int before_alternate = thingies_of(kAlternateSpark);
        CBullet*  b                = create_bullet(kSparkWeapon, 500, 500, 0, 0, shooter);
        ASSERT_NE(b, nullptr) << c.what;
        ASSERT_EQ(b->source_unit, shooter) << c.what;
        if (!c.source) {
            bullets_forget_unit(shooter);
        }
        // The script waits a frame before it sparks: the steps go on until a spark stands, for a few frames.
        for (int frame = 0; frame < 4 && thingies_of(kPlainSpark) + thingies_of(kAlternateSpark) ==
                                             before_plain + before_alternate;
             ++frame) {
            step_bullets();
        }
        EXPECT_EQ(thingies_of(kPlainSpark) - before_plain, c.spark == kPlainSpark ? 1 : 0) << c.what;
        EXPECT_EQ(thingies_of(kAlternateSpark) - before_alternate, c.spark == kAlternateSpark ? 1 : 0)
            << c.what;
    }
    EXPECT_FALSE(iscript_context.bullet_source_sparks_alternate) << "the bullets clear the context after";
    level              = 0;
    shooter->unit_type = kSoldier;
    release_bullet_table();
}

// Script 8 sparks with sprite 505 when its unit's mover is within 64 pixels of its target as it starts, and
// with sprite 3 otherwise.
constexpr const char* kReachScripts = R"(
.script 8 2
.anim Init start8
.anim Death die8
start8: trgtrangecondjmp 64 near8
        sprol 3 0 0
        goto idle8
near8:  sprol 505 0 0
idle8:  wait 1
        goto idle8
die8:   wait 1
        end
)";

// The range jump reads the script unit's mover and its target's place from the unit records themselves.
TEST(ScriptServices, TheRangeJumpFollowsTheUnitsMoverAndTarget) {
    Scene scene;
    scene.start();
    const fixture::AssembledIscript script =
        fixture::assemble_iscript(std::string(kSparkScripts) + kReachScripts);
    ASSERT_EQ(script.error, "");
    ASSERT_TRUE(iscript_load(script.bytes));
    images_dat.grp[kSparkImage]        = images_dat.grp[0];
    image_grps[kSparkImage]            = image_grps[0];
    images_dat.script[kSparkImage]     = 8;
    sprites_dat.image[kSparkMaker]     = kSparkImage;
    sprites_dat.image[kPlainSpark]     = 0;
    sprites_dat.image[kAlternateSpark] = 0;
    CUnit* unit                        = placed_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(unit, nullptr);
    struct Case {
        const char* what;
        int         target_x;  // -1: no target
        bool        near;
    };
    const Case cases[] = {
        {"a target 40 pixels away", 340, true},
        {"a target 120 pixels away", 420, false},
        {"no target", -1, false},
    };
    for (const Case& c : cases) {
        CUnit* target = c.target_x >= 0 ? placed_unit(kSoldier, c.target_x, 300, 1) : nullptr;
        ASSERT_TRUE(c.target_x < 0 || target != nullptr) << c.what;
        unit->order_target_unit            = target;
        const int            near          = thingies_of(kAlternateSpark);
        const int            far           = thingies_of(kPlainSpark);
        const IscriptContext saved_context = iscript_context;
        iscript_context.unit               = unit;
        ASSERT_NE(create_sprite(kSparkMaker, 500, 500, 0), nullptr) << c.what;
        iscript_context = saved_context;
        EXPECT_EQ(thingies_of(kAlternateSpark) - near, c.near ? 1 : 0) << c.what;
        EXPECT_EQ(thingies_of(kPlainSpark) - far, c.near ? 0 : 1) << c.what;
        unit->order_target_unit = nullptr;
    }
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
