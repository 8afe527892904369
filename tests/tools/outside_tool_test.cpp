// The rule for a missing outside tool: where tools/install-deps has run, a test that cannot find its tool is
// a broken install and fails; by hand it skips with the reason.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"
#include "tests/support/outside_tool.h"

namespace {

void test_without_its_tool() {
    SKIP_OR_FAIL_WITHOUT_TOOL("the made-up tool vantrell-no-such-tool is not installed");
}

// Sets or clears one variable for the life of the object and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (auto old = plat::get_env(name)) {
            saved_ = *old;
            had_   = true;
        }
        if (value != nullptr) {
            plat::set_env(name, value);
        } else {
            plat::unset_env(name);
        }
    }
    ~ScopedVariable() {
        if (had_) {
            plat::set_env(name_, saved_);
        } else {
            plat::unset_env(name_);
        }
    }

private:
    const char* name_;
    std::string saved_;
    bool        had_ = false;
};

TEST(OutsideTools, WhereTheToolsMustBeThereAMissingOneFails) {
    struct Case {
        const char* require;
        const char* ci;
    } cases[] = {{"1", nullptr}, {nullptr, "true"}, {"1", "false"}};
    for (const Case& c : cases) {
        ScopedVariable require("VANTRELL_REQUIRE_TOOLS", c.require);
        ScopedVariable ci("CI", c.ci);
        EXPECT_FATAL_FAILURE(test_without_its_tool(), "vantrell-no-such-tool is not installed");
    }
}

TEST(OutsideTools, ByHandTheToolsAreNotRequired) {
    struct Case {
        const char* require;
        const char* ci;
    } cases[] = {{nullptr, nullptr}, {"0", nullptr}, {"", "false"}};
    for (const Case& c : cases) {
        ScopedVariable require("VANTRELL_REQUIRE_TOOLS", c.require);
        ScopedVariable ci("CI", c.ci);
        EXPECT_FALSE(test_support::outside_tools_required()) << (c.require ? c.require : "-");
    }
}

}  // namespace
