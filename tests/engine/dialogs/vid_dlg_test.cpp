// The video options dialog over a headless single-player game: the gamma after the slider's half second,
// colour cycling and the portraits mode at once, Cancel putting all three back, the options menu shown
// again, and the three values' round trip through the settings store.
#include "engine/dialogs/vid_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/console/statport.h"
#include "engine/dialogs/game_menu.h"
#include "engine/game/portraits_option.h"
#include "engine/shell/classic_registry.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "tests/support/event_watch.h"
#include "tests/support/menu_stage.h"

namespace {

using menu_stage::MenuStage;

using Colours = std::vector<std::array<uint8_t, 3>>;

// The palette last sent to the screen, gamma applied.
Colours presented;

void catch_presented(const PaletteEntry* entries, int first, int count) {
    presented.resize(kPaletteSize);
    for (int i = 0; i < count && first + i < kPaletteSize; ++i) {
        presented[static_cast<size_t>(first + i)] = {entries[i].red, entries[i].green, entries[i].blue};
    }
}

Colours current_colours() {
    Colours out;
    for (const PaletteEntry& e : current_palette) {
        out.push_back({e.red, e.green, e.blue});
    }
    return out;
}

class VideoDialog : public MenuStage {
protected:
    void SetUp() override {
        MenuStage::SetUp();
        set_gamma(100);
        set_colour_cycling_enabled(true);
        set_unit_portraits_mode(kPortraitsAnimated);
        std::copy(std::begin(current_palette), std::end(current_palette), saved_palette_);
        for (int i = 0; i < kPaletteSize; ++i) {
            current_palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        }
        presented.clear();
        set_palette_sink(&catch_presented);
    }
    void TearDown() override {
        set_palette_sink(nullptr);
        set_gamma(100);
        std::copy(std::begin(saved_palette_), std::end(saved_palette_), current_palette);
        apply_palette();  // the screen's palette was held back while caught
        set_colour_cycling_enabled(true);
        set_unit_portraits_mode(kPortraitsAnimated);
        MenuStage::TearDown();
    }
    static int  slider_pos() { return scroll_bar_get_pos(control(1)); }
    static bool selected(int id) { return control(id) != nullptr && control(id)->value != 0; }

    PaletteEntry saved_palette_[kPaletteSize]{};
};

TEST_F(VideoDialog, TheGammaFollowsTheSliderAfterHalfASecondAndCancelPutsAllBack) {
    open_options_menu();
    press(3);  // video
    ASSERT_NE(control(1), nullptr);
    EXPECT_EQ(slider_pos(), 100);
    EXPECT_TRUE(selected(5)) << "animated portraits";
    EXPECT_FALSE(selected(3));
    EXPECT_EQ(control(2)->value, 1u) << "colour cycling on";

    scroll_bar_set_pos(control(1), 120);
    ticks(4);
    EXPECT_EQ(get_gamma(), 100);
    presented.clear();
    ticks(1);
    EXPECT_EQ(get_gamma(), 120);
    // The brighter gamma reaches the screen's palette at once.
    ASSERT_EQ(presented.size(), static_cast<size_t>(kPaletteSize));
    EXPECT_NE(presented, current_colours());
    press(3);  // no portraits
    EXPECT_EQ(get_unit_portraits_mode(), kPortraitsNone) << "the mode changes at once";
    press(2);
    EXPECT_FALSE(colour_cycling_enabled());

    presented.clear();
    press(kIdCancel);
    EXPECT_EQ(get_gamma(), 100);
    EXPECT_EQ(presented, current_colours()) << "the screen's palette is sent again without the gamma";
    EXPECT_EQ(presented[100], (std::array<uint8_t, 3>{100, 155, 50}));
    EXPECT_EQ(get_unit_portraits_mode(), kPortraitsAnimated);
    EXPECT_TRUE(colour_cycling_enabled());
    EXPECT_TRUE(open_has(1, "Game Speed")) << "the options menu shows again";
    EXPECT_EQ(options_dialog_count, 0);

    press(3);
    scroll_bar_set_pos(control(1), 80);
    press(4);           // still portraits
    press(kIdDefault);  // before the half second: the slider is taken still
    EXPECT_EQ(get_gamma(), 80);
    EXPECT_EQ(get_unit_portraits_mode(), kPortraitsStill);
    EXPECT_TRUE(open_has(1, "Game Speed"));

    // Opened by itself it closes when done.
    open_video_dialog();
    ASSERT_NE(control(1), nullptr);
    EXPECT_EQ(slider_pos(), 80);
    EXPECT_TRUE(selected(4));
    press(kIdDefault);
    EXPECT_EQ(open_modeless_dialog, nullptr);
}

TEST_F(VideoDialog, TheThreeOptionsComeBackFromTheSettingsStore) {
    PortSettings store(tmp_.path());
    read_video_options(store);
    EXPECT_EQ(get_gamma(), 100);
    EXPECT_TRUE(colour_cycling_enabled()) << "no stored value: on";
    EXPECT_EQ(get_unit_portraits_mode(), kPortraitsAnimated) << "no stored value: animated";

    kovel_reg_save_value(store, kClassicRegistryKey, "Gamma", 0, 200);
    kovel_reg_save_value(store, kClassicRegistryKey, "UnitPortraits", 0, 7);
    set_gamma(130);
    read_video_options(store);
    EXPECT_EQ(get_gamma(), 100) << "a stored 200 reads as 100";
    EXPECT_EQ(get_unit_portraits_mode(), kPortraitsAnimated) << "past 2 counts as 2";

    set_gamma(120);
    set_colour_cycling_enabled(false);
    set_unit_portraits_mode(kPortraitsStill);
    save_video_options(store, 0);
    set_gamma(90);
    set_colour_cycling_enabled(true);
    save_video_options(store, 1);  // a fatal exit writes nothing
    set_gamma(100);
    set_unit_portraits_mode(kPortraitsNone);
    read_video_options(store);
    EXPECT_EQ(get_gamma(), 120);
    EXPECT_FALSE(colour_cycling_enabled());
    EXPECT_EQ(get_unit_portraits_mode(), kPortraitsStill);
}

}  // namespace

namespace {

// The option is the dialogs' own: each setting is told once to the console's portrait panel, with the mode
// as it was kept (clamped to 0 to 2).
TEST_F(VideoDialog, EachPortraitsSettingIsToldOnceWithTheKeptMode) {
    test_support::EventWatch<PortraitsModeSet, PortraitsModeSetPlace> told(portraits_mode_set);
    EXPECT_TRUE(told.filled(PortraitsModeSetPlace::portrait_panel));
    struct Case {
        int asked;
        int kept;
    };
    const Case cases[] = {{kPortraitsStill, kPortraitsStill},
                          {-3, kPortraitsNone},
                          {7, kPortraitsAnimated},
                          {kPortraitsAnimated, kPortraitsAnimated}};
    for (const Case& c : cases) {
        told.heard.clear();
        set_unit_portraits_mode(c.asked);
        EXPECT_EQ(get_unit_portraits_mode(), c.kept) << c.asked;
        ASSERT_EQ(told.heard.size(), 1u) << c.asked;
        EXPECT_EQ(told.heard[0].event.mode, c.kept) << c.asked;
    }
}

}  // namespace
