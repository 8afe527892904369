/*
 * Checks the switches behind HD art and HD lighting: how the mix between classic and HD frames
 * steps with time, what the presenter's start reads from the settings, how tools reach the
 * tunables by name, and when the art key takes effect. The state under test is global and reached
 * through references, so the HdTunables fixture saves the tunables and the mix around each of its
 * tests. Pipeline readiness and the scene mode are global too but outside the fixture, so tests
 * that need them set them by hand. Most tests walk a table of named cases, and the name is printed
 * when a case fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "port/base/port_settings.h"
#include "port/hd/port_hd_tunables.h"
#include "port/scene/port_scene_recorder.h"
#include "port/svc/svc_control.h"
#include "tests/support/settings_store.h"

namespace {

TEST(HdArtMix, MovesTowardTheTargetOverTheFade) {
    const struct {
        const char* what;
        float       mix;
        double      seconds;
        float       hd, fade;
        bool        can_draw;
        float       after;
    } cases[] = {
        {"fade 0 switches on at once", 0, 0.001, 1, 0, true, 1},
        {"fade 0 switches off at once", 1, 0.001, 0, 0, true, 0},
        {"a thirtieth of a second of half a second", 0, 1.0 / 30, 1, 0.5f, true, 1.0f / 15},
        {"a long frame moves by a thirtieth at most", 0, 2.0, 1, 0.5f, true, 1.0f / 15},
        {"toward classic", 0.5f, 0.01, 0, 0.5f, true, 0.48f},
        {"never past the target", 0.99f, 0.03, 0.7f, 0.5f, true, 1},
        {"without drawing the target at once", 0.2f, 0.01, 1, 0.5f, false, 1},
        {"below a half is classic", 0.3f, 0.0, 0.49f, 0.5f, true, 0.3f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(step_hd_art_mix(c.mix, c.seconds, c.hd, c.fade, c.can_draw), c.after, 1e-5) << c.what;
    }
    // With 0.5 the mix takes half a second: fifteen frames of a thirtieth.
    float mix    = 0;
    int   frames = 0;
    // The bound of 100 frames ends the loop if the mix stalls below 1, so a stall shows as a wrong
    // count instead of a hang.
    while (mix < 1 && frames < 100) {
        mix = step_hd_art_mix(mix, 1.0 / 30, 1, 0.5f, true);
        ++frames;
    }
    EXPECT_EQ(frames, 15);
}

// Each test may write the globals freely, since TearDown puts back both values even after a failed
// assertion.
class HdTunables : public ::testing::Test {
protected:
    void SetUp() override {
        saved     = hd_tunables();
        saved_mix = hd_art_mix();
    }
    void TearDown() override {
        hd_tunables() = saved;
        hd_art_mix()  = saved_mix;
    }
    PortHdTunables saved;
    float          saved_mix = 0;
};

// At namespace scope because the store question is passed as a plain function pointer, which
// cannot capture a local counter.
int  store_asks = 0;
bool store_open_answer(bool open) {
    ++store_asks;
    return open;
}

TEST_F(HdTunables, ThePresentersStartSetsHdAndLightingFromTheSettings) {
    test_support::TestSettingsStore settings;
    const struct {
        const char* what;
        double      art;  // -1: no setting
        double      lighting;
        bool        store_open;
        float       hd, lit;
        int         asks;
    } cases[] = {
        {"HD art asked and the store open", 1, 1, true, 1, 1, 1},
        {"any non-zero value asks", 2, 0.5, true, 1, 1, 1},
        {"asked without a store", 1, 0, false, 0, 0, 1},
        {"off never asks the store", 0, -1, true, 0, 0, 0},
        {"no setting never asks the store", -1, 1, true, 0, 1, 0},
        {"lighting 0", 1, 0, true, 1, 0, 1},
    };
    for (const auto& c : cases) {
        // Settings outlast a case, so both keys are removed first; otherwise a case marked -1
        // would read the value left by the one before.
        for (const char* key : {"art", "hdLighting"}) {
            settings.store().remove("vantrell", key);
        }
        if (c.art >= 0) {
            settings_set_number("vantrell", "art", c.art);
        }
        if (c.lighting >= 0) {
            settings_set_number("vantrell", "hdLighting", c.lighting);
        }
        // Both switches begin at the opposite of the expected value and the mix half way, so a
        // start that leaves one untouched fails.
        hd_tunables().hd       = 1 - c.hd;
        hd_tunables().lighting = 1 - c.lit;
        hd_art_mix()           = 0.5f;
        store_asks             = 0;
        // The unary plus turns each captureless lambda into a function pointer, which gives both
        // arms of the conditional one type.
        start_hd_switches_with(c.store_open ? +[] { return store_open_answer(true); }
                                            : +[] { return store_open_answer(false); });
        EXPECT_EQ(hd_tunables().hd, c.hd) << c.what;
        EXPECT_EQ(hd_art_mix(), c.hd) << c.what << ": the mix starts where hd is, with no fade";
        EXPECT_EQ(hd_tunables().lighting, c.lit) << c.what;
        EXPECT_EQ(store_asks, c.asks) << c.what;
        EXPECT_FALSE(hd_art_fading()) << c.what;
    }
    EXPECT_NE(find_tunable("hd.terrain"), nullptr) << "the start registers the tunables";
    hd_art_mix() = 0.25f;
    EXPECT_TRUE(hd_art_fading());
}

TEST_F(HdTunables, ToolsSetThemWithinTheirRanges) {
    // Registered twice on purpose: the lookups by name below must still work after a repeat.
    register_hd_tunables();
    register_hd_tunables();
    double value = -1;
    ASSERT_TRUE(tunable_value("hd.kinds", &value));
    EXPECT_EQ(value, hd_tunables().kinds);
    ASSERT_TRUE(set_tunable("hd.kinds", 1));
    EXPECT_EQ(hd_tunables().kinds, 1.0f);
    // A value out of range is accepted and clamped, not refused: the call returns true and 9 is
    // stored as 2.
    ASSERT_TRUE(set_tunable("hd.fade", 9));
    EXPECT_EQ(hd_tunables().fade, 2.0f) << "clamped to the range";
    ASSERT_TRUE(set_tunable("hd.light.strength", 1.5));
    EXPECT_EQ(hd_tunables().light_strength, 1.5f);
    for (const char* name :
         {"hd", "hd.fog", "hd.debug", "hd.terrain", "hd.mods", "hd.console", "hd.lighting", "hd.water"}) {
        const ControlTunable* t = find_tunable(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_NE(std::string(t->help), "") << name;
    }
}

// The mix is moving while HD art can be drawn and the mix has not reached `hd`'s target: then a still view
// must be recorded again for the next frame to step it.
TEST_F(HdTunables, TheMixIsMovingUntilItReachesItsTargetWhereHdArtCanBeDrawn) {
    const struct {
        const char* what;
        float       hd, mix;
        bool        pipelines;
        int         mode;
        bool        moving;
    } cases[] = {
        {"at HD art", 1, 1, true, kSceneModeScreen, false},
        {"at the classic frames", 0, 0, true, kSceneModeScreen, false},
        {"the key asked for HD art", 1, 0, true, kSceneModeScreen, true},
        {"the key asked for the classic frames", 0, 1, true, kSceneModeScreen, true},
        {"half way", 1, 0.5f, true, kSceneModeScreen, true},
        {"a half counts as on", 0.5f, 0.999f, true, kSceneModeScreen, true},
        {"no pipelines", 1, 0, false, kSceneModeScreen, false},
        {"the scene not on the screen", 1, 0, true, kSceneModeMap, false},
    };
    for (const auto& c : cases) {
        set_hd_pipelines_ready(c.pipelines);
        set_scene_mode(c.mode, false);
        hd_tunables().hd = c.hd;
        hd_art_mix()     = c.mix;
        EXPECT_EQ(hd_art_moving(), c.moving) << c.what;
    }
    // The fixture does not restore these two. The loop uses EXPECT, which does not leave the test,
    // so a failed case still gets here.
    set_hd_pipelines_ready(false);
    set_scene_mode(-1, false);
}

TEST_F(HdTunables, TheArtKeyFlipsHdOnlyWhenItCanBeDrawn) {
    test_support::TestSettingsStore settings;
    const struct {
        const char* what;
        float       hd;
        bool        can_draw, store_open;
        float       after;
        bool        written;
    } cases[] = {
        {"on", 0.0f, true, true, 1.0f, true},
        {"off", 1.0f, true, true, 0.0f, true},
        {"a half counts as on", 0.5f, true, true, 0.0f, true},
        {"no pipelines", 0.0f, false, true, 0.0f, false},
        {"no store", 1.0f, true, false, 1.0f, false},
    };
    for (const auto& c : cases) {
        // With the key gone beforehand, finding it after the flip proves that this flip wrote it.
        settings.store().remove("vantrell", "art");
        hd_tunables().hd = c.hd;
        toggle_hd_art_when(c.can_draw, c.store_open);
        EXPECT_EQ(hd_tunables().hd, c.after) << c.what;
        double art = -1;
        EXPECT_EQ(settings_get_number("vantrell", "art", art), c.written) << c.what;
        if (c.written) {
            EXPECT_EQ(art, c.after) << c.what;
        }
    }
    // In this program no presenter made the HD pipelines: the key and the settings switch leave HD art off.
    set_hd_pipelines_ready(false);
    hd_tunables().hd = 0;
    toggle_hd_art();
    set_hd_art(true);
    EXPECT_EQ(hd_tunables().hd, 0.0f);
    // Lighting does not wait for the pipelines: it goes on here although they are not ready.
    set_hd_lighting(true);
    EXPECT_EQ(hd_tunables().lighting, 1.0f);
}

}  // namespace
