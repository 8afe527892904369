/*
 * Checks how PortHdItems turns a scene's primitive list into HD items, with no GPU: hooks backed
 * by the fixture's maps stand in for the art store and the upload. Each test builds a scene, calls
 * prepare once per simulated frame, and then reads the item list, the rewritten primitives or the
 * draw log. State such as which art is uploaded carries over from one prepare to the next on the
 * same object, so several tests call it repeatedly. Runs are built from the items of the latest
 * prepare.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/hd/port_hd_items.h"
#include "tests/port/hd/hd_scene_builder.h"

namespace {

using test_support::SceneBuilder;

// Art for images 0 to 29 (art id = image), with two frames; uploads are counted and may be made to fail.
class HdItems : public ::testing::Test {
protected:
    // Every art gets a diffuse layer and no normal or depth layer, so sprites count as unlit until
    // a test adds those. The scale and canvas size reappear word for word in the draw log that a
    // later test expects.
    HdItems() {
        for (int i = 0; i < 30; ++i) {
            auto anim                          = std::make_unique<PortHdAnim>();
            anim->art_id                       = i;
            anim->scale                        = 4;
            anim->canvas_width                 = 64;
            anim->canvas_height                = 48;
            anim->frames                       = {PortHdFrame{}, PortHdFrame{}};
            anim->layers[kHdLayerDiffuse].kind = kHdTextureBc3;
            arts.push_back(std::move(anim));
        }
    }

    // The hooks hold a pointer to the fixture, so a test may change the maps or the arts after
    // this call and the next prepare sees it. The returned object must not outlive the fixture.
    PortHdItems make_items() {
        PortHdItemHooks hooks;
        hooks.request_image = [this](int32_t image) {
            // A primitive without a source has image -1, which as a size_t is far past the end of
            // arts, so the one bounds check covers negative ids too.
            return size_t(image) < arts.size() && !held_back.count(image) ? arts[image].get() : nullptr;
        };
        hooks.arriving = [this](int32_t image) { return loading.count(image) != 0; };
        hooks.upload   = [this](const PortHdAnim& art) {
            // Counted before the outcome is known, so that a failed upload shows in the counts as
            // well.
            ++uploads[art.art_id];
            return !failing.count(art.art_id);
        };
        hooks.draw_log = [this](const std::string& line) { draw_log.push_back(line); };
        return PortHdItems(hooks);
    }

    // Leaves the other switches at their defaults; a default object is inactive, which the tests
    // use for HD sprites being off.
    PortHdItemSwitches on() const {
        PortHdItemSwitches s;
        s.active = true;
        return s;
    }

    // The request hook hands out raw pointers into these objects, and tests edit them in place
    // between frames, so they must stay alive while a PortHdItems uses them.
    std::vector<std::unique_ptr<PortHdAnim>> arts;
    std::map<int, int>                       uploads;
    // This map and the two after it are used as sets: the hooks look just for the key, so an entry
    // set to false would still count. Remove the key to undo it.
    std::map<int, bool>                      failing;
    std::map<int, bool>                      held_back;
    std::map<int, bool>                      loading;  // held back images the store still reads
    std::vector<std::string>                 draw_log;
};

TEST_F(HdItems, TakenPrimitivesGetKindWordZeroAndTheRestCountTheItemsBefore) {
    SceneBuilder scene;
    scene.add(kScenePrimFrame, 0, 1);
    scene.add(kScenePrimLine, -1, 0);
    scene.add(kScenePrimFrame, -1, 0);  // no source id
    scene.add(kScenePrimShadow, 1, 0);
    scene.add(kScenePrimGlyph | kScenePrimMirrored, 2, 0);  // never HD
    scene.add(kScenePrimFrame, 3, 5);                       // no frame 5
    PortHdItems                items = make_items();
    std::vector<PortScenePrim> out   = items.prepare(scene.list(), on());
    ASSERT_EQ(out.size(), 6u);
    // The high half of a word left classic is the number of items taken before it. The line
    // follows one taken sprite and gets 1; the glyph follows that sprite and the shadow and gets
    // 2. The words of the taken primitives are 0 whatever their rank.
    const uint32_t expected[] = {0,
                                 1u << 16 | kScenePrimLine,
                                 1u << 16 | kScenePrimFrame,
                                 0,
                                 2u << 16 | kScenePrimGlyph | kScenePrimMirrored,
                                 2u << 16 | kScenePrimFrame};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].kind, expected[i]) << i;
    }
    ASSERT_EQ(items.items().size(), 2u);
    EXPECT_EQ(items.items()[0].frame, 1);
    EXPECT_EQ(items.items()[1].kind, kHdKindShadow);
    EXPECT_EQ(items.items()[1].rank, 1u);

    // Without HD sprites this frame nothing is taken, and every kind word's high half is 0.
    PortHdItemSwitches off;
    out = items.prepare(scene.list(), off);
    EXPECT_TRUE(items.items().empty());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].kind, scene.prims[i].kind) << i;
    }
}

// A mod's image (ids from 999) comes from the mod art hook, and only while HD sprites are drawn and the mods
// switch is on: taken out of the classic scene otherwise, it would be drawn by neither.
TEST_F(HdItems, ModImagesAreTakenOnlyWhileHdSpritesAreDrawn) {
    PortHdAnim mod;
    mod.art_id                       = 1000;
    mod.frames                       = {PortHdFrame{}};
    mod.layers[kHdLayerDiffuse].kind = kHdTextureRgba8;
    SceneBuilder scene;
    scene.add(kScenePrimFrame, 1000, 0);
    scene.add(kScenePrimFrame, 1001, 0);  // a mod image not built (yet)
    const struct {
        bool  active;
        float mods;
        bool  taken;
        int   asked;
    } cases[] = {{true, 1.0f, true, 2}, {false, 1.0f, false, 0}, {true, 0.0f, false, 0}};
    for (const auto& c : cases) {
        int             asked = 0;
        PortHdItemHooks hooks;
        hooks.mod_anim = [&](int32_t id) -> const PortHdAnim* {
            ++asked;
            return id == 1000 ? &mod : nullptr;
        };
        hooks.upload = [](const PortHdAnim&) { return true; };
        PortHdItems        items(hooks);
        PortHdItemSwitches switches          = on();
        switches.active                      = c.active;
        switches.mods                        = c.mods;
        const std::vector<PortScenePrim> out = items.prepare(scene.list(), switches);
        EXPECT_EQ(items.items().size(), c.taken ? 1u : 0u) << c.active << " " << c.mods;
        EXPECT_EQ(out[0].kind == 0, c.taken) << "the classic scene keeps what HD does not draw";
        EXPECT_NE(out[1].kind, 0u);
        EXPECT_EQ(asked, c.asked) << "the store is asked only when its image can be drawn";
    }
}

TEST_F(HdItems, TheKindsMaskChoosesWhatIsDrawnInHd) {
    SceneBuilder scene;
    // One animation for all six, so that the upload budget plays no part.
    scene.add(kScenePrimFrame, 0, 0, 0);
    scene.add(kScenePrimShadow, 0, 0);
    scene.add(kScenePrimBlend, 0, 0, 1024);
    scene.add(kScenePrimDistort, 0, 0, 2048);
    scene.add(kScenePrimCloak, 0, 0, 4096, 8192u << 8 | 0xFE);
    scene.add(kScenePrimTexture, 0, 1, 12288);
    // Bit k of the mask stands for item kind k, and the scene adds its primitives in the order of
    // kinds 0 to 5. So 2 | 32 sets bits 1 and 5 and leaves the shadow and the warp flash, in scene
    // order.
    const struct {
        uint32_t             kinds;
        std::vector<int32_t> hd;
    } cases[] = {{1, {kHdKindSprite}},
                 {63, {0, 1, 2, 3, 4, 5}},
                 {2 | 32, {kHdKindShadow, kHdKindWarpFlash}},
                 {8 | 16, {kHdKindDistortion, kHdKindCloaking}},
                 {0, {}}};
    for (const auto& c : cases) {
        PortHdItems        items    = make_items();
        PortHdItemSwitches switches = on();
        switches.kinds              = c.kinds;
        items.prepare(scene.list(), switches);
        std::vector<int32_t> got;
        for (const PortHdItem& item : items.items()) {
            got.push_back(item.kind);
        }
        EXPECT_EQ(got, c.hd) << "hd.kinds " << c.kinds;
    }
}

TEST_F(HdItems, FourAnimationsAreUploadedAFrame) {
    SceneBuilder scene;
    for (int image = 0; image < 6; ++image) {
        scene.add(kScenePrimFrame, image, 0);
    }
    scene.add(kScenePrimFrame, 0, 1);  // art already uploaded this frame
    // A failed upload spends budget like a good one: images 0, 1, 2 and 3 use up the four,
    // although 1 yields no item. It is not tried again in the second frame, where its count stays
    // at 1.
    failing[1]        = true;
    PortHdItems items = make_items();
    items.prepare(scene.list(), on());
    EXPECT_EQ(items.items().size(), 4u) << "images 0, 2 and 3 (1 failed, 4 and 5 wait), and image 0 again";
    EXPECT_EQ(items.uploads_left(), 0);
    EXPECT_EQ(uploads, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    items.prepare(scene.list(), on());
    EXPECT_EQ(items.items().size(), 6u) << "4 and 5 come in the next frame; 1 stays classic";
    EXPECT_EQ(uploads, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    // The upload is remembered together with the art's revision, so changing the number is enough
    // to send art that is already up once more.
    arts[2]->revision = 7;
    items.prepare(scene.list(), on());
    EXPECT_EQ(uploads[2], 2) << "a new revision is uploaded again";
}

// An item left out for art that is still on its way (the store reading it, or its upload put off by the
// budget) tells the frame so, as its view must be prepared again to show it; art that is missing or failed
// to upload stays classic and asks nothing.
TEST_F(HdItems, TheFrameTellsWhenArtItLeftOutIsStillOnItsWay) {
    enum class Art { kUp, kLoading, kMissing, kFailed, kPastTheBudget, kSwitchedOff };
    // Image 0 is in good order in each case, and the case's trouble falls on image 1, apart from
    // the budget case, which adds more images, and the switched off case, which changes the
    // switches.
    const struct {
        Art  art;
        bool arriving;        // after the first prepare
        bool arriving_later;  // after the second, the store still as it was
    } cases[] = {{Art::kUp, false, false},           {Art::kLoading, true, true},
                 {Art::kMissing, false, false},      {Art::kFailed, false, false},
                 {Art::kPastTheBudget, true, false}, {Art::kSwitchedOff, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.art));
        // The maps belong to the fixture and outlast a pass of this loop, so what one case set
        // would leak into the next.
        held_back.clear();
        loading.clear();
        failing.clear();
        SceneBuilder scene;
        const int    images = c.art == Art::kPastTheBudget ? kHdUploadsPerFrame + 2 : 2;
        for (int image = 0; image < images; ++image) {
            scene.add(kScenePrimFrame, image, 0);
        }
        switch (c.art) {
            case Art::kLoading:
                // Loading and missing art look the same to the request hook, which returns null
                // for both. The arriving hook alone tells them apart.
                held_back[1] = loading[1] = true;
                break;
            case Art::kMissing:
                held_back[1] = true;
                break;
            case Art::kFailed:
                failing[1] = true;
                break;
            default:
                break;
        }
        PortHdItems              items    = make_items();
        const PortHdItemSwitches switches = c.art == Art::kSwitchedOff ? PortHdItemSwitches{} : on();
        items.prepare(scene.list(), switches);
        EXPECT_EQ(items.art_arriving(), c.arriving);
        items.prepare(scene.list(), switches);
        EXPECT_EQ(items.art_arriving(), c.arriving_later);
        if (c.art == Art::kPastTheBudget) {
            EXPECT_EQ(items.items().size(), size_t(images)) << "the rest went up in the second frame";
        }
    }
}

TEST_F(HdItems, TheNinthAnimationOpensANewRun) {
    SceneBuilder scene;
    // The first nine entries name eight different animations, as 0 comes twice, so they share a
    // run. Image 8 would be the ninth and opens the next run, which then lists 0 again because
    // each run keeps its own art list.
    for (int image : {0, 1, 2, 0, 3, 4, 5, 6, 7, 8, 0, 9}) {
        scene.add(kScenePrimFrame, image, 0);
    }
    scene.add(kScenePrimDistort, 9, 0);
    scene.add(kScenePrimFrame, 9, 0);
    PortHdItems items = make_items();
    for (int frame = 0; frame < 3; ++frame) {
        // Four uploads a frame bring in 4, 8 and then all 10 animations. The item list is rebuilt
        // by each prepare, so the last one holds all 14 primitives.
        items.prepare(scene.list(), on());  // 10 animations take three frames of uploads
    }
    ASSERT_EQ(items.items().size(), 14u);
    std::vector<PortHdRun> runs = items.build_runs(true, 0);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[0].batch);
    EXPECT_EQ(runs[0].count, 9u);
    EXPECT_EQ(runs[0].arts, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(runs[1].batch);
    EXPECT_EQ(runs[1].first, 9u);
    EXPECT_EQ(runs[1].arts, (std::vector<int32_t>{8, 0, 9}));
    EXPECT_FALSE(runs[2].batch) << "a distortion is drawn alone";
    EXPECT_TRUE(runs[3].batch) << "after a single item a new batch begins";

    EXPECT_EQ(items.build_runs(false, 0).size(), 14u) << "without the batch pipeline every item alone";
    // Art 0 now has the layers for lighting, so its three sprites each stand alone and split the
    // batches around them: 0, then 1 and 2, 0, 3 to 8, 0, 9, the distortion, and the last 9 make
    // eight runs.
    arts[0]->layers[kHdLayerNormal].kind  = kHdTextureBc1;
    arts[0]->layers[kHdLayerAoDepth].kind = kHdTextureBc1;
    runs                                  = items.build_runs(true, 0.5f);
    EXPECT_FALSE(runs[0].batch) << "a lit sprite is drawn alone";
    EXPECT_EQ(runs.size(), 8u);
}

TEST_F(HdItems, ItemsCarryTheirPlaceTablesAndPlayer) {
    SceneBuilder scene;
    scene.tables[100 + 8]  = 13;  // the remap's base colour index
    scene.tables[4096 + 5] = 3;
    scene.tables[8192 + 3] = 0xF0;  // -16
    scene.add(kScenePrimFrame, 0, 0, 100, 0, 6);
    scene.add(kScenePrimFrame | kScenePrimMirrored, 1, 0);
    scene.add(kScenePrimCloak, 2, 0, 4096, 8192u << 8 | 0xFE);
    scene.add(kScenePrimDistort, 4, 0, 79900);  // the table does not fit: identity values
    scene.add(kScenePrimTexture, 3, 0, 79990);  // 8 x 8 bytes do not fit: stays classic
    scene.add(kScenePrimFrame, 0, 1);
    PortHdItems items = make_items();
    items.prepare(scene.list(), on());
    ASSERT_EQ(items.items().size(), 5u);
    const PortHdItem& plain = items.items()[0];
    // x = 100 - 1 + 16/2 - 2, y = 50 - 1 + 12/2 - 3; mirrored x = 100 - 1 + 2 + 8 - 16/2.
    EXPECT_EQ(plain.centre_x, 105);
    EXPECT_EQ(plain.centre_y, 52);
    EXPECT_TRUE(plain.takes_player_colour);
    EXPECT_EQ(plain.base_index, 13);
    EXPECT_EQ(plain.player, 6);
    const PortHdItem& mirrored = items.items()[1];
    EXPECT_TRUE(mirrored.mirrored);
    EXPECT_EQ(mirrored.centre_x, 101);
    EXPECT_FALSE(mirrored.takes_player_colour);
    const PortHdItem& cloak = items.items()[2];
    // The cloak goes through two tables: entry 5 of the one at 4096 is 3, and entry 3 of the one
    // at 8192 is 0xF0, a signed byte of -16. The second table's offset sits above the low eight
    // bits of the primitive's parameter, and those bits, 0xFE, are the signed threshold -2.
    EXPECT_EQ(cloak.values[5], -16);
    EXPECT_EQ(cloak.threshold, -2);
    const PortHdItem& distortion = items.items()[3];
    EXPECT_EQ(distortion.kind, kHdKindDistortion);
    // The identity gives each index itself, so entry 200 is 200.
    EXPECT_EQ(distortion.values[200], 200);
    const std::vector<std::string> log = {
        "image 0 (art 0) as a sprite: GRP 16x12, HD canvas 64x48 at 4x, 2 frames of 0",
        "image 1 (art 1) as a sprite: GRP 16x12, HD canvas 64x48 at 4x, 2 frames of 0",
        "image 2 (art 2) as cloaking: GRP 16x12, HD canvas 64x48 at 4x, 2 frames of 0",
        "image 4 (art 4) as a distortion: GRP 16x12, HD canvas 64x48 at 4x, 2 frames of 0"};
    EXPECT_EQ(draw_log, log) << "one line per image and kind, the first time";
}

TEST_F(HdItems, FogAndTheOverPassBlendTables) {
    SceneBuilder scene;
    scene.add(kScenePrimFrame, 0, 0);
    scene.add(kScenePrimFog, -1, 0, 1024);
    scene.add(kScenePrimFrame, 1, 0);
    for (int k = 0; k < 10; ++k) {
        scene.add(kScenePrimBlit, -1, 0, 0, 2 + (k % 2));
    }
    scene.add(kScenePrimBlit, -1, 0, 20000, 2);  // past the end of the blob
    scene.add(kScenePrimBlit, -1, 0, 0, 1);      // mode 1 is no blend
    PortHdItems                items = make_items();
    std::vector<PortScenePrim> out   = items.prepare(scene.list(), on());
    EXPECT_TRUE(items.fog_on());
    EXPECT_EQ(items.fog_table(), 1024) << "the fog primitive's shading tables";
    // A fog primitive has no place on the screen: the builder's usual position of 100, 50 is read
    // here as an offset and a row length.
    EXPECT_EQ(items.fog_grid_at(), 100u) << "its grid at its x in the scene's bytes";
    EXPECT_EQ(items.fog_grid_stride(), 50u) << "a row of its grid is its y bytes";
    ASSERT_EQ(items.items().size(), 2u);
    EXPECT_TRUE(items.items()[0].fogged);
    EXPECT_FALSE(items.items()[1].fogged) << "drawn after the fog";
    EXPECT_EQ(items.overlay_tables(), (std::vector<uint32_t>{0, 0})) << "table 0 with modes 2 and 3";
    EXPECT_EQ(items.overlay_modes(), (std::vector<uint32_t>{2, 3}));
    // The rewritten parameter is the table's number, counted from 1, times 256, plus the mode.
    // Table entry 0 with mode 2 gives 258 and entry 1 with mode 3 gives 515. The ten blits
    // alternate between two pairs, so out[11], the ninth, reuses the first entry. Counting from 1
    // leaves a high part of 0 to mean no table.
    EXPECT_EQ(out[3].param, 1u * 256 + 2);
    EXPECT_EQ(out[4].param, 2u * 256 + 3);
    EXPECT_EQ(out[11].param, 1u * 256 + 2);
    EXPECT_EQ(out[13].param, 2u) << "a table past the end is left alone";
    EXPECT_EQ(out[14].param, 1u);
}

}  // namespace
