// The demo's Vividset install with its HD art of our own at both scales, for the tests that load HD art the
// way the program does (compressing the art takes a moment, so only those tests write it).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_hd_art.h"

namespace test_support {

inline ::testing::AssertionResult write_demo_hd_edition(const std::string& folder) {
    fixture::CascBuild build = fixture::demo_vividset();
    fixture::add_demo_hd_art(build, fixture::demo_picture_images());
    std::string error;
    if (!fixture::write_casc_storage(folder, build, &error)) {
        return ::testing::AssertionFailure() << "the demo's Vividset storage: " << error;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test_support
