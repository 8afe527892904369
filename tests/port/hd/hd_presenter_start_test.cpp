// The GPU presenter's start and stop as the HD renderer sees them: the switches from the settings, the HD
// pipelines made on the presenter's device and gone after its stop.
#include <gtest/gtest.h>

#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/hd/port_hd_renderer.h"
#include "port/hd/port_hd_tunables.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"

namespace {

class HdPresenterStart : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::pin_lavapipe();
        saved     = hd_tunables();
        saved_mix = hd_art_mix();
    }
    void TearDown() override {
        stop_gpu_presenter();
        hd_tunables() = saved;
        hd_art_mix()  = saved_mix;
    }
    PortHdTunables saved;
    float          saved_mix = 0;
};

TEST_F(HdPresenterStart, WithoutAnInstallHdStaysOffAndLightingFollowsItsSetting) {
    test_support::TestSettingsStore settings;
    settings_set_number("vantrell", "art", 1);
    settings_set_number("vantrell", "hdLighting", 1);
    hd_tunables().hd = 1;
    hd_art_mix()     = 1;
    test_support::run_in_child([&] {
        // No Vividset install in this copy: the store cannot open, so the setting alone does not switch on.
        plat::unset_env("VANTRELL_VIVIDSET");
        ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
        EXPECT_EQ(hd_tunables().hd, 0.0f);
        EXPECT_EQ(hd_art_mix(), 0.0f);
        EXPECT_EQ(hd_tunables().lighting, 1.0f);
        EXPECT_NE(hd_sprite_pass(), nullptr) << "lavapipe samples BC1 and BC3";
        stop_gpu_presenter();
        EXPECT_EQ(hd_sprite_pass(), nullptr);
        EXPECT_FALSE(hd_pipelines_ready());
    });
}

TEST_F(HdPresenterStart, WithAnInstallTheSettingArtStartsInHd) {
    test_support::TempFolder tmp;
    std::string              error;
    ASSERT_TRUE(fixture::write_casc_storage(tmp / "edition", fixture::demo_vividset(), &error)) << error;
    test_support::TestSettingsStore settings;
    test_support::TestDataFolder    data;  // the store's log channel writes there
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        for (const double art : {1.0, 0.0}) {
            settings_set_number("vantrell", "art", art);
            ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
            EXPECT_EQ(hd_tunables().hd, static_cast<float>(art));
            EXPECT_EQ(hd_art_mix(), static_cast<float>(art)) << "no fade at the start";
            EXPECT_EQ(hd_tunables().lighting, 0.0f) << "no setting hdLighting";
            stop_gpu_presenter();
        }
    });
}

}  // namespace
