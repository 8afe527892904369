// The HD art of the demo's Vividset install, read through the storage as the program reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "port/data/port_casc.h"
#include "port/data/port_dds.h"
#include "port/hd/port_hd_anim.h"
#include "port/hd/port_hd_art.h"
#include "port/hd/port_hd_store.h"
#include "tests/port/hd/hd_demo_edition.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives each test a demo install of its own in a fresh temporary folder. If writing it fails, the
// assertion in SetUp() keeps the test body from running against half an install.
class HdStorage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test_support::write_demo_hd_edition(tmp / "edition")); }
    test_support::TempFolder     tmp;
    test_support::TestDataFolder data;  // the store's log channel writes there
};

TEST_F(HdStorage, TheDemoInstallCarriesHdArtAtBothScales) {
    // The environment variable counts for the whole process, so it is set in a child and the tests
    // that follow do not see it.
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        ASSERT_TRUE(casc_available());
        uint64_t size = 0;
        EXPECT_EQ(casc_load_file("anim/main_000.anim", &size), nullptr)
            << "the classic file layer never gets it";
        const PortHdSource& source = casc_hd_source();
        PortHdBorrowTable   table;
        read_main_sd_anim(source, &table);
        // Image 1 borrows the art of image 0. The reader must follow the table, which is why the
        // art read for image 1 below carries art_id 0.
        EXPECT_EQ(hd_art_id(table, 1), 0);
        for (int scale : {4, 2}) {
            SCOPED_TRACE(scale);
            auto anim = read_hd_anim(source, table, 1, scale);
            ASSERT_NE(anim, nullptr);
            EXPECT_EQ(anim->art_id, 0);
            EXPECT_EQ(anim->scale, scale);
            EXPECT_EQ(anim->canvas_width, 8 * scale);
            ASSERT_EQ(anim->frames.size(), 34u);
            // The multiplication comes first because the division is in whole numbers: 16 * 2 / 4
            // is 8 at 2x, while scale / 4 alone would give 0.
            EXPECT_EQ(anim->frames[7].x, 16 * scale / 4);
            EXPECT_EQ(anim->frames[7].width, 4 * scale);
            for (int layer = 0; layer < kHdLayerKinds; ++layer) {
                EXPECT_NE(anim->layers[layer].kind, kHdTextureNone) << layer;
            }
            // A frame's centre is opaque in the diffuse layer, its corner not.
            const PortHdFrame& f = anim->frames[7];
            EXPECT_TRUE(
                hd_texture_opaque_at(anim->layers[kHdLayerDiffuse], f.x + f.width / 2, f.y + f.height / 2));
            EXPECT_FALSE(hd_texture_opaque_at(anim->layers[kHdLayerDiffuse], f.x, f.y));

            auto tileset = read_hd_tileset(source, 0, scale);
            ASSERT_NE(tileset, nullptr);
            EXPECT_EQ(tileset->megatile_count, 18);
            EXPECT_EQ(tileset->creep_edge_count, 4);
            EXPECT_EQ(tileset->water_mask_count, 2);
            // Entries of the map count masks from 1, with 0 for a megatile without water, so 2
            // names the second of the two masks.
            EXPECT_EQ(tileset->water_map[3], 2);
            EXPECT_EQ(tileset->water_normal_counts[1], 4);
            auto platform = read_hd_tileset(source, 1, scale);
            EXPECT_EQ(platform, nullptr) << "only the first tileset has HD terrain";
            PortHdTilesetArt stars;
            read_hd_star_field(source, scale, &stars);
            EXPECT_EQ(stars.star_field.layers, 5);
            for (int console = 0; console < kHdConsoles; ++console) {
                EXPECT_NE(read_hd_console(source, console, scale), nullptr) << console;
            }
            for (int kind = 0; kind < kHdContentKinds; ++kind) {
                EXPECT_NE(read_hd_console_contents(source, kind, scale), nullptr) << kind;
            }
        }
    });
}

TEST_F(HdStorage, BlocksStayAsTheDdsCarriesThem) {
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        const PortHdFile file = casc_hd_source().load("game/consoles/velkar/console_left.DDS");
        ASSERT_TRUE(file.found());
        // The same file goes through two readers: decode_dds() unpacks it to pixels, read_dds()
        // gives the texture that hd_texture_opaque_at() samples. The unpacked picture is the
        // reference for the other.
        RgbaPicture   reference;
        PortHdTexture texture;
        ASSERT_TRUE(decode_dds(file.data, file.size, &reference));
        ASSERT_TRUE(read_dds(file.data, file.size, &texture));
        ASSERT_EQ(texture.width, reference.width);
        // The texel test agrees with the decoded picture's alpha everywhere.
        int disagree = 0;
        // Steps of 3 and 7 share no factor with the 4 x 4 blocks, so the samples fall on changing
        // places within a block: rows 0, 3, 6, 9 are block rows 0, 3, 2, 1.
        for (int y = 0; y < texture.height; y += 3) {
            for (int x = 0; x < texture.width; x += 7) {
                // Alpha is the fourth byte of a pixel, and the cut lies at half: 128 counts as
                // opaque, 127 does not.
                const bool opaque = reference.pixels[(size_t(y) * reference.width + x) * 4 + 3] >= 128;
                disagree += opaque != hd_texture_opaque_at(texture, x, y);
            }
        }
        EXPECT_EQ(disagree, 0);
    });
}

TEST_F(HdStorage, TheProgramsStoreLoadsFromTheStorage) {
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        ASSERT_TRUE(open_hd_art_store());
        const PortHdAnim* anim = nullptr;
        // The first request answers null and leaves the reading to the loader, so the test asks
        // again every 5 ms, for about ten seconds at the least before it gives up.
        for (int i = 0; i < 2000 && anim == nullptr; ++i) {
            anim = request_hd_image(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->art_id, 0);
        EXPECT_EQ(anim->scale, hd_art_scale());
    });
}

}  // namespace
