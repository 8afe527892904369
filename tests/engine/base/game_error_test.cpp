// raise_game_error in the world's lowest folder: the network layer above reports the error through the hook
// it fills before main; without it the error still reaches standard error, once per call, and nothing else
// happens.
#include "engine/base/game_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GameError, TheNetworkLayerFillsTheHookBeforeMain) {
    EXPECT_NE(game_error_hook, nullptr);
}

TEST(GameError, WithoutTheHookTheErrorIsWrittenToStandardError) {
    const GameErrorHook filled = game_error_hook;
    game_error_hook            = nullptr;
    testing::internal::CaptureStderr();
    raise_game_error(93, "too many walls", "Walls", 12, true);
    raise_game_error(94, nullptr, nullptr, 0, false);
    const std::string err = testing::internal::GetCapturedStderr();
    game_error_hook       = filled;
    EXPECT_NE(err.find("vantrell: game error 93: too many walls (Walls:12)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("vantrell: game error 94:  (:0)\n"), std::string::npos) << err;
}

}  // namespace
