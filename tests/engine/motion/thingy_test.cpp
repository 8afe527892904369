#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/map/los.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/motion/saved_objects.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/direction.h"
#include "engine/sprites/iscript_events.h"
#include "engine/sprites/unit_links.h"
#include "engine/world/map_state.h"
#include "tests/engine/sprites/image_scene.h"
#include "tests/support/event_watch.h"

namespace {

// Scripts: 0 idles for ever, 3 ends after two frames.
const char* kThingyScripts = R"(
.script 0 0
.anim Init idle
idle: playfram 0
      wait 1
      goto idle
.script 1 0
.anim Init idle
.script 2 0
.anim Init idle
.script 3 0
.anim Init over
over: wait 1
      end
.script 4 0
.anim Init spawn
spawn: sprol 5 3 4
       uflunstable 3
       __2d
rest:  wait 1
       goto rest
)";

constexpr int kExplosionSprite = 5;    // explored rule
constexpr int kEffectSprite    = 200;  // seen-now rule
constexpr int kShortSprite     = 7;    // its script ends
constexpr int kSpawnerSprite   = 8;    // its script spawns a thingy and a flingy
constexpr int kBuildingType    = 106;

class ThingyTest : public testing::Test {
protected:
    void SetUp() override {
        scene.images[3] = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 3, {}};
        for (int id : {kExplosionSprite, kEffectSprite, kTargetMarkerSprite}) {
            scene.sprites[id] = fixture::SpriteDatEntry{0, 0, 1, 0, 0};
        }
        scene.sprites[kShortSprite]   = fixture::SpriteDatEntry{3, 0, 1, 0, 0};
        scene.images[4]               = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 4, {}};
        scene.sprites[kSpawnerSprite] = fixture::SpriteDatEntry{4, 0, 1, 0, 0};
        scene.load(kThingyScripts);
        set_map_size(64, 64);
        // Nobody sees or has explored anything.
        map_tile_flags.assign(64 * 64, 0xFFFF);
        view_unseen_bits           = 0x01;
        local_player_slot          = 0;
        replay_playing             = false;
        replay_reveal_all          = false;
        engine_capacities.thingies = 20;
        reset_thingies();
        units_dat_placement_box[kBuildingType] = {128, 96};
    }
    void TearDown() override {
        release_thingies();
        map_tile_flags.clear();
        set_map_size(0, 0);
        units_dat_placement_box[kBuildingType] = {0, 0};
    }
    static void set_tile(int column, int row, uint8_t not_visible, uint8_t not_explored) {
        map_tile_flags[static_cast<size_t>(row) * 64 + column] = not_visible | (not_explored << 8);
    }

    test_scene::Scene scene;
};

TEST_F(ThingyTest, ResetMakesTheHiddenMarkerFirstAndHandsOutFromTheTop) {
    ASSERT_NE(target_marker.thingy, nullptr);
    EXPECT_EQ(thingy_index(thingy_table, target_marker.thingy), 1u);
    EXPECT_EQ(target_marker.thingy->sprite->sprite_id, kTargetMarkerSprite);
    EXPECT_NE(target_marker.thingy->sprite->flags & kSpriteHidden, 0);
    EXPECT_EQ(target_marker.thingy->sprite->visibility, 0);
    EXPECT_FALSE(target_marker.shown);

    CThingy* a = create_thingy(kExplosionSprite, 100, 100, 0);
    CThingy* b = create_thingy(kExplosionSprite, 100, 100, 0);
    EXPECT_EQ(thingy_index(thingy_table, a), 20u);
    EXPECT_EQ(thingy_index(thingy_table, b), 19u);
    EXPECT_EQ(a->hit_points, 1);
    // A sprite that cannot be made (off the map) puts the record back behind the head, as every free does.
    EXPECT_EQ(create_thingy(kExplosionSprite, 5000, 100, 0), nullptr);
    EXPECT_EQ(thingy_index(thingy_table, create_thingy(kExplosionSprite, 10, 10, 0)), 17u);
    EXPECT_EQ(thingy_index(thingy_table, create_thingy(kExplosionSprite, 10, 10, 0)), 18u);
}

TEST_F(ThingyTest, TargetMarkerShowsOnePixelRightAndBelow) {
    show_target_marker(100, 200);
    EXPECT_TRUE(target_marker.shown);
    EXPECT_EQ(target_marker.thingy->sprite->x, 101);
    EXPECT_EQ(target_marker.thingy->sprite->y, 201);
    // Drawn by the screen itself (it is hidden from the sprite collection), and left marked for redraw.
    CImage* primary = target_marker.thingy->sprite->primary;
    primary->flags &= ~kImageRedraw;
    draw_target_marker();
    EXPECT_NE(primary->flags & kImageRedraw, 0);
    hide_target_marker();
    EXPECT_FALSE(target_marker.shown);
}

TEST_F(ThingyTest, TheMarkerIsForgottenWhenItsSpriteEnds) {
    // Give the marker a script that ends; once its thingy is freed nothing may touch it again.
    sprite_set_image(target_marker.thingy->sprite, 3, 0);
    for (int i = 0; i < 4; ++i) {
        step_thingies();
    }
    EXPECT_EQ(target_marker.thingy, nullptr);
    show_target_marker(10, 10);  // no use of the freed record
    EXPECT_FALSE(target_marker.shown);
    draw_target_marker();
}

TEST_F(ThingyTest, BoxVisibilityTakesTheTilesOnTheMap) {
    CThingy* t = create_thingy(kEffectSprite, 10, 100, 0);
    ASSERT_NE(t, nullptr);
    // The 128 x 64 box around (10, 100) spans tiles -1..2 by 2..3; tile (0, 3) is seen by players 1 and 2.
    set_tile(0, 3, static_cast<uint8_t>(~0x06), 0);
    set_tile(5, 3, static_cast<uint8_t>(~0x80), 0);  // outside the box
    thingy_refresh_visibility_box(t, 128, 64);
    EXPECT_EQ(t->sprite->visibility, 0x06);
    EXPECT_EQ(tile_rect_visible_players(-1, 2, 4, 2), 0x06);
    // The same rectangle cut to the map beforehand, as the unit step's sight walk asks it, and one that
    // ends on the map's last column and row (seen by player 8 there only).
    EXPECT_EQ(tile_rect_visible_players_on_map(0, 2, 3, 2), 0x06);
    set_tile(63, 63, static_cast<uint8_t>(~0x80), 0);
    EXPECT_EQ(tile_rect_visible_players_on_map(61, 62, 3, 2), 0x80);
    EXPECT_EQ(tile_rect_visible_players_on_map(61, 62, 2, 2), 0x00);
    // A box of one tile, read without the loops.
    EXPECT_EQ(tile_rect_visible_players_on_map(63, 63, 1, 1), 0x80);
    EXPECT_EQ(tile_rect_visible_players_on_map(0, 3, 1, 1), 0x06);
    EXPECT_EQ(tile_rect_visible_players_on_map(1, 3, 1, 1), 0x00);

    // A box wholly off the map keeps what the sprite had.
    sprite_move(t->sprite, 2100, 100);
    thingy_refresh_visibility_box(t, 64, 64);
    EXPECT_EQ(t->sprite->visibility, 0x06);
}

TEST_F(ThingyTest, ExplosionsStayForExplorersEffectsOnlyForViewers) {
    CThingy* explosion = create_thingy(kExplosionSprite, 100, 100, 0);
    CThingy* effect    = create_thingy(kEffectSprite, 100, 100, 0);
    // Player 0 explored the tile but does not see it now.
    set_tile(3, 3, 0xFF, static_cast<uint8_t>(~0x01));
    step_thingies();
    EXPECT_EQ(explosion->sprite->visibility & 0x01, 0x01);
    EXPECT_EQ(effect->sprite->visibility & 0x01, 0);
    // Seen now: both.
    set_tile(3, 3, static_cast<uint8_t>(~0x01), static_cast<uint8_t>(~0x01));
    step_thingies();
    EXPECT_EQ(effect->sprite->visibility & 0x01, 0x01);
}

TEST_F(ThingyTest, AThingyWhoseScriptEndsGoesBackToTheFreeList) {
    CThingy* t = create_thingy(kShortSprite, 100, 100, 0);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 4 && t->sprite != nullptr; ++i) {
        step_thingies();
    }
    EXPECT_EQ(t->sprite, nullptr);
    EXPECT_EQ(thingy_table.free_list.head->next, t);  // right behind the head
}

TEST_F(ThingyTest, RememberedBuildingGoesTheFrameOneFootprintTileIsSeen) {
    CSprite* building = create_sprite(0, 320, 320, 1);
    ASSERT_NE(building, nullptr);
    FogThingy* fog = create_fog_thingy(kBuildingType, building);
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(first_fog_thingy(), fog);
    EXPECT_EQ(fog->hit_points, kBuildingType);
    EXPECT_NE(fog->sprite, building);
    EXPECT_EQ(fog->sprite->x, 320);
    // Footprint: 128 x 96 around (320, 320) = tiles 8..11 by 8..10.
    const TileRect r = fog_thingy_footprint(fog);
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(r.columns, 4);
    EXPECT_EQ(r.rows, 3);
    EXPECT_TRUE(fog_thingy_footprint_test(fog, true));  // unexplored

    set_tile(12, 10, static_cast<uint8_t>(~0x01), 0);  // next to it: no effect
    set_tile(8, 11, static_cast<uint8_t>(~0x01), 0);
    step_thingies();
    EXPECT_EQ(first_fog_thingy(), fog);

    // Another player's sight does not count.
    set_tile(11, 10, static_cast<uint8_t>(~0x02), 0);
    step_thingies();
    EXPECT_EQ(first_fog_thingy(), fog);

    set_tile(11, 10, static_cast<uint8_t>(~0x03), 0);
    step_thingies();
    EXPECT_EQ(first_fog_thingy(), nullptr);
    EXPECT_EQ(fog->sprite, nullptr);
    EXPECT_EQ(fog_thingy_table.free_list.head->next, fog);
}

TEST_F(ThingyTest, FindsRememberedBuildingsAndResources) {
    CSprite*   building = create_sprite(0, 320, 320, 1);
    FogThingy* fog      = create_fog_thingy(kBuildingType, building);
    ASSERT_NE(fog, nullptr);
    const int w = fog->sprite->width;
    const int h = fog->sprite->height;
    // (placement width / 2 + sprite x - x) below the visibility width.
    EXPECT_EQ(find_fog_thingy_at(320 + 64, 320 + 48), fog);
    EXPECT_EQ(find_fog_thingy_at(320 + 64 - w, 320 + 48), nullptr);
    EXPECT_EQ(find_fog_thingy_of_sprite(0, 320, 320, 8, 8), fog);
    EXPECT_EQ(find_fog_thingy_of_sprite(0, 330, 320, 8, 8), nullptr);
    EXPECT_EQ(find_fog_thingy_of_sprite(1, 320, 320, 8, 8), nullptr);
    // Types that are never remembered are never found.
    fog->hit_points = 14;
    EXPECT_EQ(find_fog_thingy_at(320 + 64, 320 + 48), nullptr);
    (void)h;
}

TEST_F(ThingyTest, RectangleTestsOfTheLocalPlayer) {
    EXPECT_TRUE(tile_rect_hidden_from_local(0, 0, 0, 0));
    EXPECT_FALSE(tile_rect_unexplored_by_local(0, 0, 0, 0));
    EXPECT_EQ(tile_rect_visible_players(0, 0, 0, 0), 0);
    EXPECT_TRUE(tile_rect_hidden_from_local(0, 0, 64, 64));
    EXPECT_TRUE(tile_rect_unexplored_by_local(0, 0, 2, 2));
    set_tile(1, 1, static_cast<uint8_t>(~0x01), static_cast<uint8_t>(~0x01));
    EXPECT_FALSE(tile_rect_hidden_from_local(0, 0, 2, 2));
    EXPECT_TRUE(tile_rect_unexplored_by_local(0, 0, 2, 2));
    EXPECT_FALSE(tile_rect_unexplored_by_local(1, 1, 1, 1));
    // Rectangles reaching off the map are read only where they lie on it.
    EXPECT_FALSE(tile_rect_hidden_from_local(-10, -10, 12, 12));
    EXPECT_TRUE(tile_rect_hidden_from_local(60, 60, 100, 100));
    // A replay with viewers who see everything hides nothing.
    replay_playing    = true;
    replay_reveal_all = true;
    EXPECT_FALSE(tile_rect_hidden_from_local(40, 40, 1, 1));
    EXPECT_FALSE(tile_rect_unexplored_by_local(40, 40, 1, 1));
    replay_reveal_all  = false;
    replay_viewer_bits = 0x02;
    EXPECT_TRUE(tile_rect_hidden_from_local(1, 1, 1, 1));
    replay_playing = false;
}

TEST_F(ThingyTest, UnitVisibilityTakesTheTileUnderTheSprite) {
    CFlingy mover{};
    mover.sprite = create_sprite(0, 100, 100, 0);
    ASSERT_NE(mover.sprite, nullptr);
    set_tile(3, 3, static_cast<uint8_t>(~0x05), 0);
    EXPECT_FALSE(refresh_unit_visibility(&mover));  // 0xFF -> 0x05: the local player still sees it
    EXPECT_EQ(mover.sprite->visibility, 0x05);
    set_tile(3, 3, static_cast<uint8_t>(~0x04), 0);
    EXPECT_TRUE(refresh_unit_visibility(&mover));
    EXPECT_EQ(mover.sprite->visibility, 0x04);
    EXPECT_FALSE(refresh_unit_visibility(&mover));  // unchanged
    mover.sprite->flags |= kSpriteHidden;
    set_tile(3, 3, 0, 0);
    EXPECT_FALSE(refresh_unit_visibility(&mover));
    EXPECT_EQ(mover.sprite->visibility, 0x04);
}

TEST_F(ThingyTest, ScriptsSpawnThingiesAndFlingiesAndHideTheMarker) {
    std::memset(&flingy_dat, 0, sizeof(flingy_dat));
    flingy_dat.count     = kClassicFlingyCount;
    flingy_dat.sprite[3] = kExplosionSprite;
    reset_flingies();
    show_target_marker(50, 50);
    ASSERT_TRUE(target_marker.shown);

    // The spawner's script tells the movers once that the marker's showing ends.
    test_support::EventWatch<ScriptMarkerHidden, ScriptMarkerHiddenPlace> hidden(script_marker_hidden);
    EXPECT_TRUE(hidden.filled(ScriptMarkerHiddenPlace::movers));
    CThingy* spawner = create_thingy(kSpawnerSprite, 200, 300, 2);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(hidden.heard.size(), 1u);
    // The script ran while the spawner's sprite was made: the next record holds its sprite, at the offset.
    CThingy* made = thingy_by_index(thingy_table, thingy_index(thingy_table, spawner) - 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sprite->sprite_id, kExplosionSprite);
    EXPECT_EQ(made->sprite->x, 203);
    EXPECT_EQ(made->sprite->y, 304);
    EXPECT_EQ(made->sprite->player, 0);

    CFlingy* f = flingy_table.active_list.head;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sprite->sprite_id, kExplosionSprite);
    EXPECT_EQ(f->x, 200);
    EXPECT_EQ(f->move_target_x, 200 + kDirectionTable[f->facing].x);
    EXPECT_FALSE(target_marker.shown);
}

// A spawn told by a script or a building's dust becomes a thingy of player 0 at its point, standing at its
// elevation and flipped as told.
TEST_F(ThingyTest, SpawnedSpritesBecomeThingiesRaisedAndFlippedAsTold) {
    struct Case {
        int  x;
        int  elevation;
        bool flipped;
    };
    for (const Case& c : {Case{100, 5, false}, Case{140, 9, true}, Case{180, 0, false}}) {
        thingy_spawned.raise({kExplosionSprite, c.x, 120, c.elevation, -1, c.flipped});
        const CThingy* made = nullptr;
        for (const CThingy* t = thingy_table.active_list.head; t != nullptr; t = t->next) {
            if (t->sprite != nullptr && t->sprite->x == c.x) {
                made = t;
            }
        }
        ASSERT_NE(made, nullptr) << c.x;
        EXPECT_EQ(made->sprite->sprite_id, kExplosionSprite) << c.x;
        EXPECT_EQ(made->sprite->y, 120) << c.x;
        EXPECT_EQ(made->sprite->player, 0) << c.x;
        EXPECT_EQ(made->sprite->elevation, c.elevation) << c.x;
        ASSERT_NE(made->sprite->primary, nullptr) << c.x;
        EXPECT_EQ((made->sprite->primary->flags & kImageFlipped) != 0, c.flipped) << c.x;
    }
}

TEST_F(ThingyTest, TheSameSeededRunTwiceGivesIdenticalTables) {
    auto run = [this](uint32_t seed) {
        scene.load(kThingyScripts);
        seed_game_random(seed);
        std::memset(&flingy_dat, 0, sizeof(flingy_dat));
        flingy_dat.count               = kClassicFlingyCount;
        flingy_dat.sprite[3]           = kExplosionSprite;
        flingy_dat.top_speed[3]        = 700;
        flingy_dat.acceleration[3]     = 90;
        flingy_dat.turn_radius[3]      = 12;
        flingy_dat.movement_control[3] = kMovementBraking;
        reset_flingies();
        reset_thingies();
        create_thingy(kSpawnerSprite, 700, 900, 1);
        create_thingy(kShortSprite, 100, 100, 0);
        for (int frame = 0; frame < 40; ++frame) {
            step_flingies();
            step_thingies();
        }
        FILE*       file = std::tmpfile();
        std::string error;
        EXPECT_TRUE(save_images(file, &error) && save_sprites(file, &error) && save_thingies(file, &error) &&
                    save_flingies(file, &error))
            << error;
        std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
        std::rewind(file);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        return bytes;
    };
    const std::vector<uint8_t> first = run(77);
    EXPECT_EQ(run(77), first);
    EXPECT_NE(run(78), first);  // the flingy's direction is drawn from the synced random
}

}  // namespace
