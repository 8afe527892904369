// The looks' inputs of the GPU scene: the packed records, the glow and aura slots of a draw, the primitives
// a looked frame, its ground light and its plumes leave in the recorded scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_json.h"
#include "port/looks/port_look_colouring.h"
#include "port/scene/port_scene_recorder.h"
#include "port/svc/svc_control.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/data_folder.h"

namespace {

using look_test::define;

float float_at(const uint8_t* record, size_t at) {
    float f;
    std::memcpy(&f, record + at, 4);
    return f;
}

int32_t int_at(const uint8_t* record, size_t at) {
    int32_t v;
    std::memcpy(&v, record + at, 4);
    return v;
}

const char* const kTunables[] = {"looks",      "looks.steps",     "looks.clarity", "looks.shine",
                                 "looks.glow", "looks.sparkle",   "looks.plume",   "looks.light",
                                 "looks.aura", "looks.aura.speed"};

class GpuLooks : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_palette_, target_palette, sizeof saved_palette_);
        std::memcpy(saved_remap_, draw_remap, sizeof saved_remap_);
        for (int i = 0; i < kPaletteSize; ++i) {
            target_palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                 0};
        }
        reset_looks();
    }
    void TearDown() override {
        end_look_draw();
        for (const char* name : kTunables) {
            set_tunable(name, 1);
        }
        reset_looks();
        std::memcpy(target_palette, saved_palette_, sizeof saved_palette_);
        std::memcpy(draw_remap, saved_remap_, sizeof saved_remap_);
    }
    static void reset_looks() {
        look_list().clear();
        register_look_commands();
        clear_looked_sprites();
        index_look_units();
    }

    test_support::TestDataFolder data_;
    PaletteEntry                 saved_palette_[kPaletteSize];
    uint8_t                      saved_remap_[256];
};

TEST_F(GpuLooks, RecordsCarryEachLooksFiguresAtTheirPlaces) {
    const int first  = define(R"({"name":"first","rule":"greys","material":"gas",
        "ramp":["#100000","#200000","#300000","#400000","#500000","#ff8000"],
        "clarity":0.7,"shine":0.4,"glow":0.9,"sparkle":0.3,
        "light":{"color":"#336699","radius":40,"strength":1.5},
        "zones":[{"mix":0.25},{"rule":"reds","material":"glow","mix":0.5,
                  "ramp":["#000011","#000022","#000033","#000044","#000055","#000066"]}],
        "aura":{"reach":5,"width":1.5,"strength":0.8,"crackle":0.3,"color":"#ff0000","core":"#00ff00",
                "mid":"#0000ff","opacity":0.6,"embers":0.75,"mode":"team","blend":"over","steps":3,
                "dither":true,"overUnits":true}})");
    const int second = define(R"({"name":"second","rule":"none"})");
    ASSERT_EQ(second, first + 1);
    set_tunable("looks.clarity", 2);  // 2 x 0.7 is capped at 1
    set_tunable("looks.aura", 0.5);
    set_tunable("looks.light", 2);
    set_tunable("looks.steps", 0);
    build_look_tables();
    uint32_t       size    = 0;
    const uint8_t* records = pack_looks_for_gpu(&size);
    ASSERT_NE(records, nullptr);
    const size_t count = look_list().size() - 1;
    ASSERT_EQ(size, count * kLookGpuRecordBytes);
    const PortLook& look = look_list()[static_cast<size_t>(first)];
    const uint8_t*  r    = records + static_cast<size_t>(first - 1) * kLookGpuRecordBytes;
    EXPECT_EQ(std::memcmp(r, look.level, 256), 0);
    EXPECT_EQ(std::memcmp(r + 544, look.zone_of_entry, 256), 0);
    EXPECT_GT(r[128], 0) << "a grey entry the look takes has a level";
    struct Float {
        size_t at;
        float  value;
    };
    const Float floats[] = {
        {256, 0x10 / 255.0f},
        {260, 0},
        {256 + 5 * 16, 1},
        {256 + 5 * 16 + 4, 0x80 / 255.0f},
        {352, 1},
        {356, 0.4f},
        {360, 0.9f},
        {364, 0.3f},
        {384, 0x33 / 255.0f},
        {388, 0x66 / 255.0f},
        {392, 0x99 / 255.0f},
        {396, 2 * 0.55f},
        {416, 1},
        {420, 0},
        {428, 0.5f * 0.8f},
        {432, 0},
        {436, 1},
        {444, 0.3f},
        {456, 1},
        {460, 0.6f},
        {464, 1.5f},
        {500, 0.75f},
        {512, kAuraTeam},
        {516, kAuraOver},
        {520, 3},
        {524, 1},
        {536, 1},
        {540, 5},
        {800, 0},
        {808, 0x11 / 255.0f},
        {800 + 5 * 16 + 8, 0x66 / 255.0f},
        {1088, kLookGas},
        {1092, 0.25f},
        {1104, kLookGlow},
        {1108, 0.5f},
    };
    for (const Float& f : floats) {
        EXPECT_FLOAT_EQ(float_at(r, f.at), f.value) << "byte " << f.at;
    }
    EXPECT_EQ(int_at(r, 400), 1) << "gas";
    EXPECT_EQ(int_at(r, 404), 0) << "looks.steps 0";
    // The next look's record follows; a look of the rule "none" takes nothing.
    const uint8_t* n = r + kLookGpuRecordBytes;
    for (int e = 0; e < 256; ++e) {
        ASSERT_EQ(n[e], 0) << e;
    }
    EXPECT_EQ(int_at(n, 400), 0);
}

TEST_F(GpuLooks, NoRecordsWithoutLooksTheirTablesOrTheLooksTunable) {
    uint32_t size = 1;
    look_list().resize(1);  // entry 0 only
    EXPECT_EQ(pack_looks_for_gpu(&size), nullptr);
    EXPECT_EQ(size, 0u);
    reset_looks();
    define(R"({"name":"one","rule":"greys"})");
    size = 1;
    EXPECT_EQ(pack_looks_for_gpu(&size), nullptr) << "the tables are stale until built";
    EXPECT_EQ(size, 0u);
    build_look_tables();
    EXPECT_NE(pack_looks_for_gpu(&size), nullptr);
    set_tunable("looks", 0);
    EXPECT_EQ(pack_looks_for_gpu(&size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(GpuLooks, GlowMarginsAndAuraSlotsOfADraw) {
    const int crystal = define(R"({"name":"crystal","rule":"greys","material":"crystal","glow":0.5})");
    const int dull    = define(R"({"name":"dull","rule":"greys","material":"crystal","glow":0})");
    const int paint   = define(R"({"name":"paint","rule":"greys","material":"paint","glow":1})");
    const int aura    = define(R"({"name":"aura","rule":"none","aura":{"reach":7,"strength":1,"embers":1}})");
    const int calm    = define(R"({"name":"calm","rule":"none","aura":{"reach":4,"strength":1}})");
    const int weak    = define(R"({"name":"weak","rule":"none","aura":{"reach":4,"strength":0}})");
    build_look_tables();
    struct Margin {
        uint32_t word;
        uint32_t margin;
    };
    const uint32_t c = static_cast<uint32_t>(crystal);
    for (const Margin& m : {Margin{c, 6}, Margin{c | 256, 0}, Margin{static_cast<uint32_t>(dull), 0},
                            Margin{static_cast<uint32_t>(paint), 0}, Margin{0, 0}, Margin{250, 0}}) {
        EXPECT_EQ(look_glow_margin(m.word), m.margin) << m.word;
    }
    set_tunable("looks.glow", 0);
    EXPECT_EQ(look_glow_margin(c), 0u);
    set_tunable("looks.glow", 1);
    set_tunable("looks", 0);
    EXPECT_EQ(look_glow_margin(c), 0u);
    set_tunable("looks", 1);

    // A draw under the crystal with three aura looks: the slots in the word's order, the weak one none.
    const uint32_t word = c | static_cast<uint32_t>(aura) << 8 | static_cast<uint32_t>(weak) << 16 |
                          static_cast<uint32_t>(calm) << 24;
    ASSERT_TRUE(begin_look_draw(word, 10));
    EXPECT_EQ(look_aura_slot(0), static_cast<uint32_t>(aura) + 7 * 256 + (12u << 16));
    EXPECT_EQ(look_aura_slot(1), 0u);
    EXPECT_EQ(look_aura_slot(2), static_cast<uint32_t>(calm) + 4 * 256);
    EXPECT_EQ(look_aura_slot(3), 0u);
    set_tunable("looks.aura", 0);
    EXPECT_EQ(look_aura_slot(0), 0u);
    set_tunable("looks.aura", 1);
    end_look_draw();
    EXPECT_EQ(look_aura_slot(0), 0u) << "the draw ended";
}

// A recording stage with the looks' three records pushed into it.
class LookScene : public GpuLooks {
protected:
    const PortSceneList* publish() {
        std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 1);
        finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
        return take_scene_list();
    }
    scene_test::TerrainWorld world_;
};

TEST_F(LookScene, AFrameDrawnUnderALookCarriesItsWordItsGlowAndItsAuras) {
    const int crystal = define(R"({"name":"crystal","rule":"greys","material":"crystal","glow":0.5})");
    const int aura    = define(R"({"name":"aura","rule":"none","aura":{"reach":7,"strength":1,"embers":1}})");
    build_look_tables();
    scene_test::Stage   stage(kSceneModeScreen, false);
    scene_test::Picture picture(64, 64, {scene_test::pattern_frame(20, 10, 40)});
    reset_scene_tileset();
    ASSERT_TRUE(begin_scene());
    scene_test::TerrainWorld::draw_terrain(0, 0);
    const FrameRect whole{0, 0, 20, 10};
    draw_grp_frame(5, 5, picture.frame(0), &whole);  // before any look: no look word
    set_player_draw_color(4);
    ASSERT_TRUE(begin_look_draw(static_cast<uint32_t>(crystal) | static_cast<uint32_t>(aura) << 8, 10));
    draw_grp_frame_flipped(100, 50, picture.frame(0), &whole);
    end_look_draw();
    set_player_draw_color(0);
    const PortSceneList* list = publish();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->primCount, 4u);
    ASSERT_NE(list->lookWords, nullptr);
    EXPECT_EQ(list->lookWords[0], 0);
    EXPECT_EQ(list->lookWords[1], crystal);
    const PortScenePrim& frame = list->prims[1];
    const PortScenePrim& glow  = list->prims[2];
    const PortScenePrim& ring  = list->prims[3];
    EXPECT_EQ(frame.kind, kScenePrimFrame | kScenePrimMirrored);
    EXPECT_EQ(glow.kind, kScenePrimLook | kScenePrimMirrored);
    EXPECT_EQ(glow.x, 94);
    EXPECT_EQ(glow.y, 44);
    EXPECT_EQ(glow.clip1, 32u | 22u << 16);
    EXPECT_EQ(glow.entry, frame.entry);
    EXPECT_EQ(glow.clip0, frame.clip0);
    EXPECT_EQ(glow.table, -1);
    EXPECT_EQ(glow.param, 6u << 16 | static_cast<uint32_t>(crystal) | 0x300);
    EXPECT_EQ(ring.kind, kScenePrimLook | kScenePrimMirrored);
    EXPECT_EQ(ring.x, 93);
    EXPECT_EQ(ring.y, 50 - 7 - 12);
    EXPECT_EQ(ring.clip1, 34u | (10u + 14 + 12) << 16);
    // Bits 16-19 the reach, 20-23 half the ember rows, 24-31 the colour slot.
    EXPECT_EQ(ring.param, (7u | 6u << 4 | 4u << 8) << 16 | static_cast<uint32_t>(aura) | 0x400);
    ASSERT_NE(list->looks, nullptr);
    EXPECT_EQ(list->looksSize, static_cast<int32_t>((look_list().size() - 1) * kLookGpuRecordBytes));
}

TEST_F(LookScene, AGroundLightIsALookEffectAroundTheSprite) {
    const int lamp = define(R"({"name":"lamp","rule":"none","light":{"color":"#ffcc00","radius":25,
        "strength":1.25,"x":3,"y":-4}})");
    const int dark = define(R"({"name":"dark","rule":"none","light":{"radius":25,"strength":0}})");
    build_look_tables();
    scene_test::Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    ASSERT_TRUE(begin_scene());
    scene_test::TerrainWorld::draw_terrain(0, 0);
    CImage image{};
    image.image_id = 77;
    CSprite sprite{};
    sprite.x          = static_cast<int32_t>(screen_position_x) + 200;
    sprite.y          = static_cast<int32_t>(screen_position_y) + 150;
    sprite.primary    = &image;
    sprite.visibility = 0xFF;
    LookedSprite entry{&sprite, lamp, sprite.x, sprite.y, 5, 1, 0, 0};
    push_look_light(entry, lamp, 3);
    push_look_light(entry, dark, 4);  // no strength: nothing
    LookedSprite bare = entry;
    CSprite      none = sprite;
    none.primary      = nullptr;
    bare.sprite       = &none;
    push_look_light(bare, lamp, 5);  // no main image: nothing
    CSprite fogged      = sprite;
    fogged.visibility   = 0;
    LookedSprite hidden = entry;
    hidden.sprite       = &fogged;
    push_look_light(hidden, lamp, 6);  // a sprite the viewer does not see: nothing
    const PortSceneList* list = publish();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->primCount, 1u);
    const PortScenePrim& p = list->prims[0];
    // r 25: half width 8 x 25 / 5 = 40, half height 440 x 25 / 500 = 22, around (203, 146).
    EXPECT_EQ(p.kind, kScenePrimLook);
    EXPECT_EQ(p.x, 203 - 40);
    EXPECT_EQ(p.y, 146 - 22);
    EXPECT_EQ(p.clip1, 81u | 45u << 16);
    EXPECT_EQ(p.clip0, 146u * 65536 + 203);
    EXPECT_EQ(p.entry, 1250u * 65536 + 25);
    EXPECT_EQ(p.param, 3u * 65536 + 0x100 + static_cast<uint32_t>(lamp));
    EXPECT_NE(list->looks, nullptr) << "a look effect brings the looks' records";
}

// One record of the unit table (made for the test when there is none), given back as it was.
struct UnitOnMap {
    bool   made_table = unit_table_base() == nullptr;
    CUnit* unit       = nullptr;
    CUnit  saved{};
    bool   linked = false;
    UnitOnMap() {
        if (made_table) {
            reset_unit_table();
        }
        // A record on none of the lists an earlier game may have left.
        for (uint32_t index = 9; unit == nullptr && unit_by_index(index) != nullptr; ++index) {
            CUnit* candidate = unit_by_index(index);
            bool   listed    = false;
            for (CUnit* head : {first_visible_unit(), first_hidden_unit(), first_dead_unit()}) {
                for (CUnit* u = head; u != nullptr; u = u->next) {
                    listed = listed || u == candidate;
                }
            }
            unit = listed ? nullptr : candidate;
        }
        if (unit != nullptr) {
            saved = *unit;
        }
    }
    ~UnitOnMap() {
        if (linked) {
            unlink_visible_unit(unit);
        }
        clear_looked_sprites();
        if (unit != nullptr) {
            *unit = saved;
        }
        if (made_table) {
            release_unit_table();
        }
    }
};

// A looked resource's remembered copy takes its look's minimap colour from the pass's looked sprites the
// looks gathered: the looked unit of that type at that place gives it, another place or type gives the colour
// handed in.
TEST_F(LookScene, ARememberedResourceTakesTheMinimapColourOfTheLookedUnitWhereItStands) {
    UnitOnMap on_map;
    CUnit*    unit = on_map.unit;
    ASSERT_NE(unit, nullptr);
    const int rich = define(R"({"name":"rich","rule":"greys","units":[176]})");
    ASSERT_GT(rich, 0);
    index_look_units();
    CImage main{};
    main.image_id = 77;
    CSprite sprite{};
    sprite.primary   = &main;
    unit->sprite     = &sprite;
    unit->unit_type  = 176;
    unit->owner      = 11;
    unit->subunit    = nullptr;
    unit->position_x = 300;
    unit->position_y = 200;
    link_visible_unit(unit);
    on_map.linked = true;
    collect_look_draws();
    const uint8_t colour = look_list()[static_cast<size_t>(rich)].minimap_colour;
    ASSERT_NE(colour, 0) << "the greys take entries, so the look has a minimap entry";
    constexpr int kHandedIn = 99;
    ASSERT_NE(colour, kHandedIn);
    struct Case {
        const char* name;
        int32_t     x;
        int32_t     y;
        int         type;
        int         expected;
    };
    const Case cases[] = {
        {"where it stands", 300, 200, 176, colour},
        {"another place", 301, 200, 176, kHandedIn},
        {"another type", 300, 200, 177, kHandedIn},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(looked_unit_minimap_colour_at(c.x, c.y, c.type, kHandedIn), c.expected) << c.name;
    }
    clear_looked_sprites();
    EXPECT_EQ(looked_unit_minimap_colour_at(300, 200, 176, kHandedIn), kHandedIn) << "no pass gathered";
}

// A unit on the map whose type's look has vents: the vents of its main image become plume primitives above
// them, the frame's own vents before the image's any-frame ones, a burning plume-replacing image near a vent
// making that plume taller, wider and hotter; nothing with the plume tunable at 0.
TEST_F(LookScene, AUnitsLookedSpriteGetsAPlumeAboveEachVentOfItsMainImage) {
    UnitOnMap on_map;
    CUnit*    unit  = on_map.unit;
    const int smoke = define(R"({"name":"smoke","rule":"none","units":[33],"plume":{"height":40,"density":1,
        "rise":20,"replaces":[81],"vents":[{"image":77,"x":5,"y":3,"strength":0.8,"width":2},
        {"image":77,"frame":4,"x":-30,"y":1,"strength":1.5,"width":4},{"image":78,"x":0,"y":0}]}})");
    ASSERT_GT(smoke, 0);
    index_look_units();
    build_look_tables();
    scene_test::Stage stage(kSceneModeScreen, false);
    reset_scene_tileset();
    scene_test::TerrainWorld::draw_terrain(0, 0);
    // The main image (32 x 24) centred on the sprite at (200, 150) of the view; two flares of the plume's
    // replacing image, one with its foot next to the second vent, a brighter one far from both.
    const GrpHeader main_grp{8, 32, 24};
    const GrpHeader flare_grp{5, 6, 10};
    CImage          main{};
    main.image_id = 77;
    main.grp      = &main_grp;
    main.frame    = 2;
    CImage near_flare{};
    near_flare.image_id = 81;
    near_flare.grp      = &flare_grp;
    near_flare.frame    = 2;  // burn (1 - 0.25) x min(1, 3) = 0.75
    near_flare.x_offset = -44;
    near_flare.y_offset = -16;
    CImage far_flare    = near_flare;
    far_flare.frame     = 1;  // burn 0.9375, but 100 pixels away
    far_flare.x_offset  = 100;
    main.next           = &near_flare;
    near_flare.next     = &far_flare;
    CSprite sprite{};
    sprite.x           = static_cast<int32_t>(screen_position_x) + 200;
    sprite.y           = static_cast<int32_t>(screen_position_y) + 150;
    sprite.primary     = &main;
    sprite.first_image = &main;
    unit->sprite       = &sprite;
    unit->unit_type    = 33;
    unit->subunit      = nullptr;
    link_visible_unit(unit);
    on_map.linked = true;
    collect_look_draws();
    const uint32_t word = looked_sprite_word(&sprite);
    EXPECT_EQ(word & 0xFF, static_cast<uint32_t>(smoke));
    const auto plumes = [&]() {
        EXPECT_TRUE(begin_scene());
        push_look_plumes(&sprite, word);
        const PortSceneList*       list = publish();
        std::vector<PortScenePrim> out;
        for (uint32_t i = 0; list != nullptr && i < list->primCount; ++i) {
            out.push_back(list->prims[i]);
        }
        return out;
    };
    const uint32_t id = static_cast<uint32_t>(smoke);
    // Frame 2 has no vent of its own: the any-frame vent at (5, 3) of the image's corner (184, 138).
    // P = 40 + 12, half width (52 x 0.075 + 1) x 2 + 52 / 4 = 22.
    std::vector<PortScenePrim> got = plumes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, kScenePrimLook);
    EXPECT_EQ(got[0].x, 189 - 28);
    EXPECT_EQ(got[0].y, 141 - 52);
    EXPECT_EQ(got[0].clip1, 57u | 56u << 16);
    EXPECT_EQ(got[0].clip0, 141u << 16 | 189u);
    EXPECT_EQ(got[0].entry, 200u << 16 | 800u);
    EXPECT_EQ(got[0].param, 0x200u | id);
    // Frame 4 has its own vent (index 1) at (-30, 1): (154, 139); the near flare's foot (156, 139) burns it
    // at round(0.75 x 255) = 191: g = 191 x 52 / 512 = 19, Ph = 71, half width
    // int((71 x 0.075 + 1) x 4 x (191 / 512 + 1)) + 71 / 4 = 34 + 17 = 51.
    main.frame = 4;
    got        = plumes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, 154 - 57);
    EXPECT_EQ(got[0].y, 139 - 71);
    EXPECT_EQ(got[0].clip1, 115u | 75u << 16);
    EXPECT_EQ(got[0].clip0, 139u << 16 | 154u);
    EXPECT_EQ(got[0].entry, 400u << 16 | 1500u);
    EXPECT_EQ(got[0].param, (191u << 8 | 1u) << 16 | 0x200u | id);
    // A hidden flare does not burn.
    near_flare.flags = kImageHidden;
    got              = plumes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].param, 1u << 16 | 0x200u | id);
    // No plume with the tunable at 0, nor for a sprite that is not a looked unit's.
    ASSERT_TRUE(set_tunable("looks.plume", 0));
    EXPECT_TRUE(plumes().empty());
    ASSERT_TRUE(set_tunable("looks.plume", 1));
    CSprite other = sprite;
    EXPECT_TRUE(begin_scene());
    push_look_plumes(&other, word);
    const PortSceneList* list = publish();
    EXPECT_TRUE(list == nullptr || list->primCount == 0);
    // The sprite drawing records the plumes itself, after the sprite's pictures.
    main.frame       = 2;
    near_flare.flags = 0;
    EXPECT_TRUE(begin_scene());
    sprite_draw(&sprite);
    list = publish();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->primCount, 1u);
    EXPECT_EQ(list->prims[0].kind, kScenePrimLook);
    EXPECT_EQ(list->prims[0].param, 0x200u | id);
}

}  // namespace
