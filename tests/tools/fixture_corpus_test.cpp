// The fuzz targets' seeds that the fixture tool writes must be inputs the readers take whole: a seed the
// reader refuses would leave its fuzzer stuck at the first check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game/saveload.h"
#include "engine/map/map_preview.h"
#include "engine/net/net_record.h"
#include "engine/pathing/sai_LoadSave.h"
#include "engine/shell/engine_main.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/iscript.h"
#include "engine/sprites/iscript_text.h"
#include "engine/video/font.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/data/port_cascstore.h"
#include "port/data/port_vqm.h"
#include "port/data/port_zip.h"
#include "port/formats/port_kovelbmp.h"
#include "port/formats/port_pe_resources.h"
#include "port/lan/port_link.h"
#include "port/replay/port_replay.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"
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
    for (const auto& seed : seeds_of(tmp, "map_preview_fuzz")) {
        // Each a map the preview reads a size, tiles and a start of.
        const PortMapPreview preview = map_preview_from_chk(seed.data(), seed.size());
        EXPECT_GT(preview.width, 0);
        EXPECT_TRUE(preview.tiles_read);
        EXPECT_FALSE(preview.starts.empty());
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
    {
        // The text seeds compile to scripts with headers, all but the last, which stops at its first line.
        const auto seeds = seeds_of(tmp, "iscript_text_fuzz");
        ASSERT_EQ(seeds.size(), 3u);
        for (size_t i = 0; i < seeds.size(); ++i) {
            std::vector<uint8_t>           code;
            std::vector<IscriptTextHeader> headers;
            std::string                    error;
            const std::string_view    text(reinterpret_cast<const char*>(seeds[i].data()), seeds[i].size());
            const IscriptNameResolver resolver{
                [](void*, const char*, const std::string& name) { return name == "known" ? 5 : -1; },
                nullptr};
            const bool ok = compile_iscript_txt(text, 4096, resolver, &code, &headers, &error);
            EXPECT_EQ(ok, i + 1 < seeds.size()) << i << ": " << error;
            EXPECT_EQ(headers.empty(), !ok) << i;
        }
    }
    {
        test_support::TestDataFolder data_folder;  // the replay loader's log
        const auto                   seeds = seeds_of(tmp, "replay_fuzz");
        ASSERT_EQ(seeds.size(), 3u);
        for (size_t i = 0; i < seeds.size(); ++i) {
            const std::string path = tmp / ("seed" + std::to_string(i) + ".rep");
            ASSERT_TRUE(plat::write_file_atomic(path, seeds[i].data(), seeds[i].size()));
            PortReplayInfo       info;
            std::vector<uint8_t> map;
            EXPECT_TRUE(read_replay_info(path.c_str(), info, &map)) << info.text;
            EXPECT_FALSE(map.empty());
            const bool own = i == 2;  // refused by the loader: the own form is not built
            ASSERT_EQ(load_replay(path.c_str(), nullptr), own ? 0 : 1) << last_replay_refusal();
            start_command_playback();
            RecordedGroup        group;
            std::vector<int32_t> frames;
            while (read_next_recorded_frame(group) != -1) {
                frames.push_back(group.frame);
                EXPECT_EQ(group.count, 2);
            }
            stop_command_playback();
            EXPECT_EQ(frames, (i == 0 ? std::vector<int32_t>{4, 9} : std::vector<int32_t>{})) << i;
            free_replay_map_data();
        }
    }
    {
        // The saves open (their header and every section's framing whole) and their header step applies them.
        const uint8_t was = expansion_mode;
        expansion_mode    = 1;
        const auto seeds  = seeds_of(tmp, "save_fuzz");
        ASSERT_EQ(seeds.size(), 3u);
        for (size_t i = 0; i < seeds.size(); ++i) {
            const std::string path = tmp / ("seed" + std::to_string(i) + ".snx");
            ASSERT_TRUE(plat::write_file_atomic(path, seeds[i].data(), seeds[i].size()));
            uint8_t record[kSavedRecordSize];
            EXPECT_EQ(read_saved_game_record(path.c_str(), record), 0) << i;
            ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << i << ": " << saved_game_error();
            EXPECT_EQ(read_saved_game_header(), 1) << i << ": " << saved_game_error();
            EXPECT_EQ(saved_game_id(), 7u) << i;
            close_saved_game();
            clear_restoring_flag();
        }
        expansion_mode = was;
    }
    for (const std::string target :
         {"casc_storage_fuzz", "compressed_block_fuzz", "zip_fuzz", "json_fuzz", "settings_fuzz",
          "edition_files_fuzz", "blte_fuzz", "webm_reader_fuzz", "mp4_reader_fuzz", "saved_objects_fuzz"}) {
        seeds_of(tmp, target);
    }
}

// The map target's first seed opens whole, and so does its last, the map that names every converted
// section; every other one is a zip whose map the container refuses further in.
TEST(FixtureCorpus, TheMapSeedsAreZipsAndTheFirstOpensWhole) {
    test_support::TempFolder tmp;
    const auto               seeds = seeds_of(tmp, "vqm_fuzz");
    ASSERT_GE(seeds.size(), 2u);
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::vector<PortZipEntry> entries;
        EXPECT_TRUE(zip_read_directory({seeds[i].data(), seeds[i].data() + seeds[i].size()}, entries)) << i;
        PortVqmMap  map;
        std::string error;
        EXPECT_EQ(open_vqm_bytes(seeds[i], map, error), i == 0 || i + 1 == seeds.size())
            << i << ": " << error;
    }
}

// The storage target writes a seed's files over the files of its own small storage, by the order of their
// paths: the first seed is that storage whole (every file it names reads back as written), the second the
// same files with one of them cut.
TEST(FixtureCorpus, TheStorageSeedsAreTheSmallStoragesFilesInTheOrderOfTheirPaths) {
    test_support::TempFolder tmp;
    const auto               seeds  = seeds_of(tmp, "casc_storage_fuzz");
    const std::string        folder = tmp / "storage";
    std::string              error;
    const fixture::CascBuild build = fixture::small_vividset();
    ASSERT_TRUE(fixture::write_casc_storage(folder, build, &error)) << error;
    const std::vector<std::string> paths = fixture::storage_file_paths(folder);
    ASSERT_EQ(seeds.size(), 2u);
    std::vector<std::vector<uint8_t>> whole, cut;
    ASSERT_TRUE(fixture::unpack_storage_files(seeds[0].data(), seeds[0].size(), whole));
    ASSERT_TRUE(fixture::unpack_storage_files(seeds[1].data(), seeds[1].size(), cut));
    ASSERT_EQ(whole.size(), paths.size());
    ASSERT_EQ(cut.size(), paths.size());
    size_t cut_files = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::vector<uint8_t> on_disk;
        ASSERT_TRUE(plat::read_file(paths[i], on_disk)) << paths[i];
        EXPECT_EQ(whole[i], on_disk) << paths[i];
        cut_files += cut[i] != on_disk ? 1 : 0;
    }
    EXPECT_EQ(cut_files, 1u);
    auto store = CascStore::open(folder, &error);
    ASSERT_NE(store, nullptr) << error;
    for (const fixture::CascFile& file : build.files) {
        const auto found = store->find(file.name);
        ASSERT_TRUE(found.has_value()) << file.name;
        std::vector<uint8_t> out;
        EXPECT_TRUE(store->read(*found, out, &error)) << error;
        EXPECT_EQ(out, file.data) << file.name;
    }
    // A block that is not a whole list of files is no storage.
    std::vector<std::vector<uint8_t>> files;
    const std::vector<uint8_t>        short_block(seeds[0].begin(), seeds[0].end() - 1);
    EXPECT_FALSE(fixture::unpack_storage_files(short_block.data(), short_block.size(), files));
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

// The frame runs are cut whole, to their last byte.
TEST(FixtureCorpus, TheLanSeedsAreWholeFrameRuns) {
    test_support::TempFolder tmp;
    for (const char* target : {"link_frame_fuzz", "relay_message_fuzz", "lan_provider_fuzz"}) {
        for (const auto& seed : seeds_of(tmp, target)) {
            // The provider's seeds open with the copy's own slot byte.
            size_t               at    = std::string(target) == "lan_provider_fuzz" ? 1 : 0;
            int                  count = 0;
            uint8_t              type  = 0;
            std::vector<uint8_t> payload;
            for (size_t used = 0; link_cut_frame(seed.data() + at, seed.size() - at, kLinkLargeFrameLimit,
                                                 type, payload, used) == PortFrameCut::frame;
                 ++count) {
                at += used;
            }
            EXPECT_EQ(at, seed.size()) << target;
            EXPECT_GE(count, 1) << target;
        }
    }
}

// A room hello seed that is a whole message (bit 1 of its first byte clear) parses and says hello, so the
// fuzzer starts inside admission rather than at the parser's first refusal.
TEST(FixtureCorpus, TheRoomHelloSeedsThatAreMessagesAreHellos) {
    test_support::TempFolder tmp;
    int                      messages = 0;
    for (const auto& seed : seeds_of(tmp, "room_hello_fuzz")) {
        ASSERT_FALSE(seed.empty());
        if ((seed[0] & 2) != 0) {
            continue;
        }
        PortJson message;
        ASSERT_TRUE(json_parse(
            std::string_view(reinterpret_cast<const char*>(seed.data() + 1), seed.size() - 1), message));
        EXPECT_EQ(json_string_or(json_member(message, "t"), ""), "hello");
        ++messages;
    }
    EXPECT_GE(messages, 2);
}

}  // namespace

namespace {

// The memory-address seeds are whole access records of 10 bytes that touch items the map serves.
TEST(FixtureCorpus, TheMemoryAddressSeedsAreWholeAccessRecords) {
    test_support::TempFolder tmp;
    for (const auto& seed : seeds_of(tmp, "eud_fuzz")) {
        EXPECT_FALSE(seed.empty());
        EXPECT_EQ(seed.size() % 10, 0u);
    }
}

}  // namespace

#include "port/hud/port_hud_check.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_path.h"

namespace {

// The HUD seeds are texts a design would hold: each bound text compiles (up to its table's NUL) and each
// path draws at least one outline.
TEST(FixtureCorpus, TheHudSeedsCompileAndDraw) {
    test_support::TempFolder tmp;
    for (const auto& seed : seeds_of(tmp, "hud_expr_fuzz")) {
        std::string text(seed.begin(), seed.end());
        text = text.substr(0, text.find('\0'));
        PortHudExpr store;
        std::string message;
        EXPECT_GE(compile_hud_expr(store, text, message), 0) << text << ": " << message;
    }
    reset_hud_mode_keys();
    for (const auto& seed : seeds_of(tmp, "svg_path_fuzz")) {
        std::string text(seed.begin(), seed.end());
        EXPECT_FALSE(flatten_svg_path(text)->empty()) << text;
    }
}

// The style seeds are style documents whose looks draw the checks' messages, so the fuzzer starts inside the
// checks rather than at the JSON reader's door; one is a whole style with the layout it is worn by, so the
// fuzzer reaches the wearing too.
TEST(FixtureCorpus, TheHudStyleSeedsAreStylesWithLooksToCheck) {
    test_support::TempFolder tmp;
    const auto               seeds = seeds_of(tmp, "hud_style_fuzz");
    ASSERT_FALSE(seeds.empty());
    int worn = 0;
    for (const auto& seed : seeds) {
        std::string text(seed.begin(), seed.end());
        PortJson    style;
        std::string error;
        ASSERT_TRUE(json_parse(text, style, &error)) << error << " in " << text;
        const PortJson& looks = json_member(style, "looks");
        ASSERT_EQ(looks.kind, kJsonObject) << text;
        if (json_member(style, "layout").kind == kJsonObject) {
            EXPECT_GT(json_count(json_member(json_member(style, "layout"), "panels")), 0u) << text;
            ++worn;
            continue;
        }
        PortHudReport report;
        for (const PortJsonMember& look : looks.members) {
            check_style_look(report, look.name, look.value, {});
        }
        EXPECT_FALSE(report.errors.empty()) << text;
    }
    EXPECT_EQ(worn, 1);
}

}  // namespace
