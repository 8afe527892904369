// The live tunables: the registry reads a subsystem's own variable and stores a clamped write into it, and a
// write is heard in the view's place with the value kept.
#include "port/base/port_tunables.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

// The registry keeps the record for the run, so the variable outlives every test.
float test_variable = 0.25f;

// The limits are 0 and 2, and the last member points at the variable itself, so a read or write by
// name reaches test_variable directly.
const ControlTunable kTestTunable = {"tests.tunables.level", 0, 2, 0, "a level of the tunables' own test",
                                     &test_variable};

// Filled by the listener through its context pointer; entry i of both lists belongs to the same
// write.
struct Heard {
    std::vector<const float*> variables;
    std::vector<double>       values;
};

TEST(Tunables, AWriteIsClampedIntoTheVariableAndHeardWithTheValueKept) {
    register_tunable(kTestTunable);
    test_variable = 0.25f;
    double value  = -1;
    ASSERT_TRUE(tunable_value("tests.tunables.level", &value));
    EXPECT_EQ(value, 0.25) << "the registry reads the variable where its subsystem keeps it";
    test_variable = 1.5f;
    ASSERT_TRUE(tunable_value("tests.tunables.level", &value));
    EXPECT_EQ(value, 1.5) << "a change of the subsystem's own shows at once";

    Heard       heard;
    // The unary plus turns the lambda into a plain function pointer, which is possible only
    // without captures. That is why the Heard object travels through the context argument.
    auto* const listener = +[](const TunableWritten& w, void* context) {
        auto* h = static_cast<Heard*>(context);
        h->variables.push_back(w.tunable.value);
        h->values.push_back(w.value);
    };
    // The context has to be read before listen replaces it, since listen hands back only the
    // earlier listener.
    void* const kept_context  = tunable_written().context_at(TunableWrittenPlace::kView);
    const auto  kept_listener = tunable_written().listen(TunableWrittenPlace::kView, listener, &heard);
    const struct {
        double written;
        float  kept;
    } cases[] = {{0.5, 0.5f}, {7, 2.0f}, {-3, 0.0f}, {2, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(set_tunable("tests.tunables.level", c.written));
        EXPECT_EQ(test_variable, c.kept);
        ASSERT_FALSE(heard.values.empty());
        // The event carries the value after clamping, not the one asked for: writing 7 stores 2
        // and tells 2, and writing -3 tells 0.
        EXPECT_EQ(heard.values.back(), c.kept);
        EXPECT_EQ(heard.variables.back(), &test_variable);
    }
    EXPECT_EQ(heard.values.size(), std::size(cases)) << "one event a write";
    EXPECT_FALSE(set_tunable("tests.tunables.none", 1)) << "no tunable has the name";
    EXPECT_FALSE(tunable_value("tests.tunables.none", &value));
    EXPECT_EQ(heard.values.size(), std::size(cases)) << "a write of no tunable tells nothing";
    // heard ends with this test, so the place must go back to its earlier listener and context
    // before a later write could reach it.
    tunable_written().listen(TunableWrittenPlace::kView, kept_listener, kept_context);
}

TEST(Tunables, ASecondRegistrationOfTheNameReplacesTheFirst) {
    // Static, because the registry holds its address and must not be left with a pointer into a
    // finished test.
    static float other = 3;
    register_tunable(kTestTunable);
    register_tunable({"tests.tunables.level", 0, 4, 0, "the level again", &other});
    const ControlTunable* found = find_tunable("tests.tunables.level");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value, &other);
    EXPECT_EQ(found->most, 4);
    double value = 0;
    ASSERT_TRUE(tunable_value("tests.tunables.level", &value));
    EXPECT_EQ(value, 3);
    // Registering the first record again takes the name away from other, so the tests can run in
    // any order.
    register_tunable(kTestTunable);
    EXPECT_EQ(find_tunable("tests.tunables.level")->value, &test_variable);
    EXPECT_EQ(find_tunable("tests.tunables.none"), nullptr);
}

}  // namespace
