// The chat filter under the thread sanitizer: the main thread filters ten thousand lines while the loader
// thread reads and compiles the list and publishes it, then goes on filtering from the published list.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "port/front/port_chat_filter.h"

namespace {

TEST(ChatFilterThreads, LinesAreFilteredWhileTheLoaderPublishesTheList) {
    ASSERT_TRUE(start_badnames_loader(true));
    for (int i = 0; i < 10000; ++i) {
        // Distinct lines, so the cache fills and starts over while the loader runs.
        const std::string line = "line " + std::to_string(i) + " holds a BLORF";
        char              buffer[64];
        const char*       shown = filter_profanity(line.c_str(), buffer, sizeof buffer);
        if (shown == buffer) {
            EXPECT_EQ(std::string(buffer), "line " + std::to_string(i) + " holds a *****");
        } else {
            EXPECT_EQ(shown, line.c_str()) << "before the list is published a line passes as it is";
        }
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!badnames_loaded() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(badnames_loaded());
    char buffer[64];
    EXPECT_STREQ(filter_profanity("snarg at the end", buffer, sizeof buffer), "***** at the end");
}

}  // namespace
