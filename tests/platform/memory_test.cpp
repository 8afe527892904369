#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
