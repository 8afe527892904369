// A mod's tileset in a whole game, on the demo install with the fixture's demo mod: the map lays a patch of
// reeds between the first town's hall and the fields above it. Without the mod its workers walk through the
// reeds while they gather; the demo mod makes the reeds' group not walkable, so the same game goes otherwise
// (its workers path round the patch), its replay gives every hash again, and the game's tileset shows the
// mod's colour and megatile picture.
#include <gtest/gtest.h>

#include <string>

#include "engine/map/Gamemap.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "port/data/port_modtileset.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

constexpr uint32_t kFrames = 600;

bool on_reeds(const CUnit* u) {
    const int x = u->position_x / 32;
    const int y = u->position_y / 32;
    return x >= fixture::kDemoReedLeft && x < fixture::kDemoReedLeft + fixture::kDemoReedColumns &&
           y >= fixture::kDemoReedTop && y < fixture::kDemoReedTop + fixture::kDemoReedRows;
}

struct Played {
    DemoGameResult game;
    int            frames_on_reeds = 0;  // ground units standing on the patch, summed over the frames
    // The game's tileset on its first frame: the walkable mini-tiles of the reeds' megatile, palette entry
    // 247, the step megatile 17's mirrored references and those to pictures past the install's 16, the first
    // pixel of its top-left and bottom-left mini-tiles, the reeds' colour's nearest entry, the look flag.
    int      reeds_walkable = -1;
    uint32_t colour_247     = 0;
    int      mirrored_refs  = 0;
    int      new_pictures   = 0;
    int      top_pixel      = -1;
    int      bottom_pixel   = -1;
    int      reeds_index    = -1;
    bool     look_changed   = false;
};

void look_at_tileset(Played& played) {
    const size_t reeds    = tile_group_megatile(fixture::kDemoReedGroup, 0);
    played.reeds_walkable = 0;
    for (size_t k = 0; k < 16; ++k) {
        played.reeds_walkable += (tileset.minitile_flags[16 * reeds + k] & kMiniWalkable) != 0;
    }
    const PaletteEntry& c = tileset.palette[247];
    played.colour_247     = uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
    const auto* refs      = static_cast<const uint32_t*>(tileset.picture_refs);
    for (int k = 0; k < 16; ++k) {
        played.mirrored_refs += refs[16 * 17 + k] & 1;
        played.new_pictures += (refs[16 * 17 + k] >> 1) >= 16;
    }
    played.top_pixel    = tileset.minitile_pictures[(refs[16 * 17] >> 1) * 64];
    played.bottom_pixel = tileset.minitile_pictures[(refs[16 * 17 + 12] >> 1) * 64];
    played.reeds_index =
        tileset_colour_index(reinterpret_cast<const uint8_t*>(tileset.palette), 0, fixture::kDemoReedsColour);
    played.look_changed = mod_tileset_look_changed(0);
}

class ModTilesetGame : public test_support::ModGameStage {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        std::string error;
        ASSERT_TRUE(fixture::write_map_archive(map_, fixture::demo_reed_scenario(), {}, &error)) << error;
    }

    Played play() {
        Played          played;
        DemoGameOptions options;
        options.map         = map_;
        options.seed        = 5;
        options.frame_cap   = kFrames;
        options.hash_frames = true;
        options.after_frame = [&](uint32_t frame) {
            if (frame == 1) {
                look_at_tileset(played);
            }
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (!unit_is_dead(u) && !(units_dat.flags[u->unit_type] & (kTypeBuilding | kTypeFlyer)) &&
                    on_reeds(u)) {
                    ++played.frames_on_reeds;
                }
            }
        };
        played.game = play_demo_game(options);
        return played;
    }

    std::string map_ = tmp_ / "reeds.kxm";
};

TEST_F(ModTilesetGame, ReedsMadeNotWalkableTurnTheWorkersAsideAndTheReplayKeepsEveryHash) {
    const Played classic = play();
    ASSERT_TRUE(classic.game.ready) << classic.game.error;
    ASSERT_EQ(classic.game.hashes.size(), kFrames);
    EXPECT_GT(classic.frames_on_reeds, 0) << "the workers walk through the reeds to their fields";
    EXPECT_FALSE(mod_tileset_look_changed(0));

    mods_.use("demo-mod");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const Played modded = play();
    ASSERT_TRUE(modded.game.ready) << modded.game.error;
    ASSERT_EQ(modded.game.hashes.size(), kFrames);
    EXPECT_NE(modded.game.hashes, classic.game.hashes);
    EXPECT_EQ(modded.frames_on_reeds, 0) << "no walker stands where the reeds stop it";

    // The game's tileset as the mod wrote it: the reeds' megatile not walkable, the new palette colour, the
    // step megatile's top mini-tiles new pictures in the reeds' colour and its bottom ones its old pictures.
    EXPECT_EQ(modded.reeds_walkable, 0);
    EXPECT_EQ(modded.colour_247, 0xD0B040u);
    EXPECT_EQ(modded.mirrored_refs, 0);
    EXPECT_EQ(modded.new_pictures, 16) << "every mini-tile of the step has a new picture";
    EXPECT_EQ(modded.top_pixel, modded.reeds_index);
    EXPECT_EQ(modded.bottom_pixel, fixture::kTilesetGroundColour) << "the old picture shows through";
    EXPECT_TRUE(modded.look_changed);
    EXPECT_EQ(classic.reeds_walkable, 16);
    EXPECT_EQ(classic.new_pictures, 0);
    EXPECT_FALSE(classic.look_changed);

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, modded.game.hashes);

    // With the rules off the game's tileset is the install's own again.
    mod_rules_on         = 0;
    const Played unruled = play();
    ASSERT_TRUE(unruled.game.ready) << unruled.game.error;
    EXPECT_EQ(unruled.game.hashes, classic.game.hashes);
    EXPECT_EQ(unruled.reeds_walkable, 16);
    EXPECT_EQ(unruled.new_pictures, 0);
    EXPECT_FALSE(unruled.look_changed);
    mod_rules_on = 1;
}

}  // namespace

namespace {

// The front end's map preview reads the tileset's files apart from the game's tables: with the demo mod
// loaded it shows the mod's colour and megatile picture whatever the rules, and never its walkability.
TEST_F(ModTilesetGame, AMapPreviewShowsTheLoadedModsTilesetLooks) {
    TilesetPictureFiles classic;
    std::string         error;
    ASSERT_TRUE(load_tileset_picture_files(0, &classic, &error)) << error;
    mods_.use("demo-mod");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    for (const uint8_t rules : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(rules);
        mod_rules_on = rules;
        TilesetPictureFiles shown;
        ASSERT_TRUE(load_tileset_picture_files(0, &shown, &error)) << error;
        EXPECT_EQ(shown.palette[247].red, 0xD0);
        EXPECT_EQ(shown.palette[246].red, classic.palette[246].red);
        EXPECT_EQ(shown.groups, classic.groups) << "the reeds' group flags are the megatiles'";
        ASSERT_GT(shown.minitile_pictures.size(), classic.minitile_pictures.size());
        const uint16_t top = shown.picture_refs[16 * 17];
        EXPECT_GE(top >> 1, classic.minitile_pictures.size() / 64);
        EXPECT_EQ(shown.picture_refs[0], classic.picture_refs[0]);
        EXPECT_EQ(shown.minitile_pictures[static_cast<size_t>(top >> 1) * 64],
                  tileset_colour_index(reinterpret_cast<const uint8_t*>(shown.palette), 0,
                                       fixture::kDemoReedsColour));
    }
    mod_rules_on = 1;
}

}  // namespace
