// The fuzz targets' seeds that the fixture tool writes must be inputs the readers take whole: a seed the
// reader refuses would leave its fuzzer stuck at the first check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/pathing/sai_LoadSave.h"
#include "engine/sprites/iscript.h"
#include "engine/video/font.h"
#include "engine/video/grp.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_kovelbmp.h"
#include "port/formats/port_pe_resources.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_engine_scene.h"

namespace {

std::vector<std::vector<uint8_t>> seeds_of(const test_support::TempFolder& tmp, const std::string& target) {
    const std::string folder = tmp / target;
    const std::string command =
        std::string(VANTRELL_FIXTURE_TOOL) + " corpus " + target + " '" + folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1;; ++i) {
        std::vector<uint8_t> bytes;
        if (!plat::read_file(folder + "/seed-" + std::to_string(i), bytes)) {
            break;
        }
        seeds.push_back(bytes);
    }
    EXPECT_FALSE(seeds.empty()) << target;
    return seeds;
}

TEST(FixtureCorpus, TheReadersTakeEverySeedWhole) {
    test_support::TempFolder tmp;
    for (const auto& seed : seeds_of(tmp, "pe_resources_fuzz")) {
        PortPeResources resources;
        std::string     error;
        EXPECT_TRUE(resources.open(seed, &error)) << error;
    }
    for (const auto& seed : seeds_of(tmp, "grp_fuzz")) {
        void* widened = widen_grp_bytes(seed.data(), seed.size());
        ASSERT_NE(widened, nullptr);
        std::vector<int16_t> pixels;
        EXPECT_TRUE(grp_decode_frame(static_cast<const GrpHeader*>(widened), 0, &pixels));
        kovel_free(widened, nullptr, 0, 0);
    }
    for (const auto& seed : seeds_of(tmp, "pcx_fuzz")) {
        uint8_t* pixels = nullptr;
        int32_t  width = 0, height = 0;
        EXPECT_TRUE(decode_pcx(seed.data(), seed.size(), &pixels, &width, &height));
        kovel_free(pixels, nullptr, 0, 0);
    }
    for (auto seed : seeds_of(tmp, "font_fuzz")) {
        ClassicFont font{};
        EXPECT_TRUE(parse_font(seed.data(), static_cast<uint32_t>(seed.size()), &font));
    }
    for (const auto& seed : seeds_of(tmp, "iscript_fuzz")) {
        ASSERT_TRUE(iscript_load(seed));
        EXPECT_NE(iscript_header_of(0), 0u);
    }
    for (const std::string target :
         {"casc_storage_fuzz", "compressed_block_fuzz", "zip_fuzz", "json_fuzz", "settings_fuzz",
          "edition_files_fuzz", "blte_fuzz", "webm_reader_fuzz", "mp4_reader_fuzz", "saved_objects_fuzz"}) {
        seeds_of(tmp, target);
    }
}

TEST(FixtureCorpus, ThePathingSeedLoadsOverItsMap) {
    test_support::TempFolder tmp;
    const auto               seeds = seeds_of(tmp, "pathing_save_fuzz");
    ASSERT_EQ(seeds.size(), 1u);
    test_support::PathTestMap map(64, 48);
    fixture::shape_pathing_map(map);
    map.publish();
    ASSERT_TRUE(ensure_path_records());
    EXPECT_TRUE(load_pathing(seeds[0].data(), seeds[0].size())) << pathing_save_error();
    free_pathing_data();
    free_path_records();
}

TEST(FixtureCorpus, ATargetWithoutSeedsIsAnError) {
    test_support::TempFolder tmp;
    const std::string        command =
        std::string(VANTRELL_FIXTURE_TOOL) + " corpus no_such_fuzz '" + tmp.path() + "x' 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
