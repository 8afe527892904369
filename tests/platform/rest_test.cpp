/*
 * Times short rests with and without a descriptor to watch, then takes a range of pages from
 * reserved through committed to released. Both tests use the real system: a pipe supplies the
 * input, and the page size is asked for.
 */
#include "platform/rest.h"

#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/memory.h"

namespace {

// Returns the time taken and hands the reason for waking back through the pointer, so one call
// checks both.
double seconds_of(plat::RestWake* wake, double rest, int descriptor) {
    const auto start = std::chrono::steady_clock::now();
    *wake            = plat::rest_for(rest, descriptor);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Rest, SleepsItsTimeAndWakesAtOnceForInput) {
    plat::RestWake wake = plat::RestWake::kFailed;
    EXPECT_GE(seconds_of(&wake, 0.001, -1), 0.001);
    EXPECT_EQ(wake, plat::RestWake::kTimer);

    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_GE(seconds_of(&wake, 0.002, ends[0]), 0.002);
    EXPECT_EQ(wake, plat::RestWake::kTimer) << "nothing to read: the whole rest";
    // The byte is not read back, so the pipe is still readable when the long rest begins.
    ASSERT_EQ(::write(ends[1], "k", 1), 1);
    EXPECT_LT(seconds_of(&wake, 5, ends[0]), 1) << "input waiting ends a long rest at once";
    EXPECT_EQ(wake, plat::RestWake::kInput);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(plat::window_input_descriptor(nullptr), -1);
}

TEST(Rest, ReservedPagesAreCommittedAsTheyAreNeeded) {
    const size_t page  = plat::page_size();
    auto*        start = static_cast<unsigned char*>(plat::reserve_pages(1024 * page));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(plat::memory_is_readable(start, page)) << "reserved, not usable";
    ASSERT_TRUE(plat::commit_pages(start, 2 * page));
    // The last byte of the second page: the write would fault if just one page had been committed.
    start[2 * page - 1] = 7;
    EXPECT_TRUE(plat::memory_is_readable(start, 2 * page));
    EXPECT_FALSE(plat::memory_is_readable(start + 2 * page, page));
    EXPECT_TRUE(plat::release_pages(start, 1024 * page));
}

}  // namespace
