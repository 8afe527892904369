/*
 * Checks the parsing of processor lists, the reading of level 3 caches and the setting of a
 * thread's affinity. The cache test builds a small tree of per-processor cache folders in a
 * temporary folder and passes its path to the reader, so the machine's own caches play no part.
 * The affinity test works on the real thread it runs in, and puts the first mask back at its end.
 */
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

void write_text(const std::string& path, const std::string& text) {
    // A file stream does not make missing folders, so the parents have to exist before it opens
    // the file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text << "\n";
}

void write_cache(const test_support::TempFolder& root, int cpu, int index, const char* level,
                 const char* type, const char* size, const char* shared) {
    // The root path is joined without a separator, so it has to end in a slash: processor 2 and
    // index 3 give cpu2/cache/index3/ below it.
    const std::string folder =
        root.path() + "cpu" + std::to_string(cpu) + "/cache/index" + std::to_string(index) + "/";
    write_text(folder + "level", level);
    write_text(folder + "type", type);
    write_text(folder + "size", size);
    write_text(folder + "shared_cpu_list", shared);
}

TEST(Processors, CpuListsParseToMasks) {
    struct Case {
        const char* text;
        bool        ok;
        uint64_t    mask;
    };
    // Bit n stands for processor n: "0-1,4,6-7" is 0x3 + 0x10 + 0xC0 = 0xD3.
    const Case cases[] = {
        {"0", true, 0x1},
        {"0-3", true, 0xF},
        {"0-1,4,6-7", true, 0xD3},
        {"62-65", true, 0xC000000000000000ull},  // processors past 63 are out of reach
        {"", false, 0},
        {"a", false, 0},
        {"3-1", false, 0},
        {"1,", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t mask = 0;
        EXPECT_EQ(plat::parse_cpu_list(c.text, &mask), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(mask, c.mask) << '"' << c.text << '"';
        }
    }
}

TEST(Processors, Level3CachesAreReadOncePerSharedCache) {
    test_support::TempFolder root;
    // Two processors on a large cache, two on a small one; level 1 and 2 entries are not counted.
    for (int cpu = 0; cpu < 4; ++cpu) {
        const bool big = cpu < 2;
        write_cache(root, cpu, 0, "1", "Data", "32K", std::to_string(cpu).c_str());
        write_cache(root, cpu, 1, "1", "Instruction", "32K", std::to_string(cpu).c_str());
        write_cache(root, cpu, 2, "2", "Unified", "1024K", std::to_string(cpu).c_str());
        write_cache(root, cpu, 3, "3", "Unified", big ? "96M" : "32768K", big ? "0-1" : "2-3");
    }
    const std::vector<plat::CacheGroup> caches = plat::level3_caches(root.path());
    // Four processors describe two caches, so entries with the same sharing list have to fold into
    // one group.
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(caches[0].size_bytes, 96ull * 1024 * 1024);
    EXPECT_EQ(caches[0].cpu_mask, 0x3u);
    EXPECT_EQ(caches[1].size_bytes, 32ull * 1024 * 1024);
    EXPECT_EQ(caches[1].cpu_mask, 0xCu);

    test_support::TempFolder empty;
    EXPECT_TRUE(plat::level3_caches(empty.path()).empty());
}

TEST(Processors, ThreadAffinityRoundTrips) {
    uint64_t mask = 0;
    ASSERT_TRUE(plat::get_thread_affinity(&mask));
    ASSERT_NE(mask, 0u);
    // Keeps the lowest set bit, as ~mask + 1 is the two's complement negative: 0xC gives 0x4.
    const uint64_t lowest = mask & (~mask + 1);
    ASSERT_TRUE(plat::set_thread_affinity(lowest));
    uint64_t now = 0;
    ASSERT_TRUE(plat::get_thread_affinity(&now));
    EXPECT_EQ(now, lowest);
    EXPECT_FALSE(plat::set_thread_affinity(0));
    ASSERT_TRUE(plat::set_thread_affinity(mask));
}

}  // namespace
