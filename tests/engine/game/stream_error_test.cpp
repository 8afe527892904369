// A streamed file that cannot be read: the streaming thread's callback lets the read be tried again three
// times, then keeps the first failing file's name and stops the stream; the main thread's message pump
// raises the kept name as the fatal error with code 15.
#include <gtest/gtest.h>

#include "engine/game/gamedata.h"
#include "engine/shell/wndproc.h"
#include "platform/folders.h"
#include "tests/support/data_folder.h"

namespace {

// The fatal error writes its log into the data folder: each test has one of its own.
class StreamErrors : public ::testing::Test {
protected:
    void SetUp() override { plat::set_env("VANTRELL_QUIET", "1"); }

    test_support::TestDataFolder data_folder_;
};

TEST_F(StreamErrors, AReadIsTriedAgainThreeTimesAndNothingIsRaisedMeanwhile) {
    for (uint32_t status : {0u, 1u, 2u, 3u}) {
        EXPECT_TRUE(stream_error_hook("music\\cinder.wav", 0, status)) << "status " << status;
    }
    pump_messages(0);  // nothing is kept: the pump goes on
    raise_pending_stream_error();
    SUCCEED();
}

TEST_F(StreamErrors, TheFourthFailureStopsTheStreamAndThePumpRaisesTheFirstFailingFile) {
    // Kept in the child only: the name, once kept, is the process's last word.
    EXPECT_EXIT(
        {
            const bool goes_on = stream_error_hook("music\\cinder.wav", 0, 4);
            stream_error_hook("sound\\ember.wav", 0, 9);
            if (!goes_on) {
                pump_messages(0);
            }
        },
        ::testing::ExitedWithCode(1), "Vantrell stopped: music.cinder\\.wav");
    EXPECT_EXIT(
        {
            stream_error_hook("", 0, 4);
            raise_pending_stream_error();
        },
        ::testing::ExitedWithCode(1), "\\*unknown\\*");
}

}  // namespace
