#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(Memory, GuardedPagesAreUsableUpToTheGuardAndUnreadableAfterDecommit) {
    const size_t page  = plat::page_size();
    auto*        start = static_cast<unsigned char*>(plat::map_guarded_pages(2 * page));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start[0], 0);
    std::memset(start, 0x11, 2 * page);
    EXPECT_TRUE(plat::memory_is_readable(start, 2 * page));
    EXPECT_FALSE(plat::memory_is_readable(start + 2 * page, 1)) << "the guard page";
    EXPECT_FALSE(plat::memory_is_readable(start + 2 * page - 8, 16)) << "a range that runs into the guard";

    ASSERT_TRUE(plat::decommit_pages(start, 2 * page));
    EXPECT_FALSE(plat::memory_is_readable(start, 1));

    EXPECT_EQ(plat::map_guarded_pages(page + 1), nullptr) << "not a whole number of pages";
    EXPECT_FALSE(plat::memory_is_readable(reinterpret_cast<void*>(16), 4)) << "nothing is mapped that low";
    EXPECT_TRUE(plat::memory_is_readable(nullptr, 0));
}

// The advice changes where the bytes live, never what they are: ranges that hold whole large pages, one
// that holds none, one that starts off a page and an empty one all read back as written.
TEST(Memory, LargePageAdviceKeepsEveryByte) {
    constexpr size_t kLarge = size_t{2} << 20;
    struct Case {
        size_t      offset;
        size_t      bytes;
        const char* what;
    };
    const Case cases[] = {
        {0, 3 * kLarge, "three large pages and some"},
        {4096 + 64, 2 * kLarge + 100, "off a page's start"},
        {64, kLarge / 2, "less than one large page"},
        {0, 0, "nothing"},
    };
    const size_t room = 5 * kLarge;
    auto* const  map  = static_cast<unsigned char*>(plat::map_guarded_pages(room));
    ASSERT_NE(map, nullptr);
    std::vector<unsigned char> expected(room);
    for (size_t i = 0; i < room; ++i) {
        expected[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    }
    std::memcpy(map, expected.data(), room);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::prefer_large_pages(map + c.offset, c.bytes);
        EXPECT_EQ(std::memcmp(map, expected.data(), room), 0);
        // The memory stays writable where it was.
        map[c.offset] ^= 0xFF;
        expected[c.offset] ^= 0xFF;
        EXPECT_EQ(map[c.offset], expected[c.offset]);
    }
    EXPECT_TRUE(plat::decommit_pages(map, room));
}

}  // namespace
