// A fault always reaches standard error; it reaches the screen only through the shower a program sets.
#include "platform/fault_box.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Shown {
    plat::BoxKind kind;
    std::string   title;
    std::string   text;
};

std::vector<Shown> shown;

void record(plat::BoxKind kind, const char* title, const char* text) {
    shown.push_back({kind, title, text});
}

// Leaves no shower behind for the other tests of the program, whatever the order they run in.
struct FaultBox : ::testing::Test {
    void SetUp() override { shown.clear(); }
    void TearDown() override { plat::set_fault_box_shower(nullptr); }
};

TEST_F(FaultBox, GoesToStandardErrorAndToTheShowerOnlyWhileOneIsSet) {
    struct Case {
        bool          set_shower;
        plat::BoxKind kind;
        const char*   title;
        const char*   text;
    };
    const Case cases[] = {
        {false, plat::BoxKind::error, "Vantrell", "Out of memory."},
        {true, plat::BoxKind::error, "Vantrell", "Out of memory."},
        {true, plat::BoxKind::warning, "Mod", "a text: with its own colon"},
        {true, plat::BoxKind::information, "", ""},
        {false, plat::BoxKind::warning, "Vantrell", "after the shower was taken away"},
    };
    for (const Case& c : cases) {
        shown.clear();
        plat::set_fault_box_shower(c.set_shower ? record : nullptr);
        ::testing::internal::CaptureStderr();
        plat::show_fault_box(c.kind, c.title, c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(c.title) + ": " + c.text + "\n")
            << c.text;
        ASSERT_EQ(shown.size(), c.set_shower ? 1u : 0u) << c.text;
        if (c.set_shower) {
            EXPECT_EQ(shown[0].kind, c.kind) << c.text;
            EXPECT_EQ(shown[0].title, c.title);
            EXPECT_EQ(shown[0].text, c.text);
        }
    }
}

}  // namespace
