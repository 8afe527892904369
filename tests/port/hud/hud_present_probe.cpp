#include "tests/port/hud/hud_present_probe.h"

#include "tests/port/hud/hud_active_stage.h"

namespace hud_test {

namespace {

std::vector<float>& tapped() {
    static std::vector<float> samples;
    return samples;
}

}  // namespace

void show_design_in_a_game(const std::string& data_folder) {
    set_audio_output_opener(&open_no_output);
    classic_options.sound_volume    = 100;
    const std::string        folder = data_folder + "huds/shown/";
    test_support::TempFolder temp;
    make_ogg(temp, folder + "files/beep.ogg", 22050, 1, 1000);
    write_text(folder + "hud.json", active_layout());
    settings_set_text("hud", "design", "user:shown");
    settings_set_text("hud", "sound", "on");
    forget_hud_settings();

    program_state = 3;
    reset_hud_state();
    console_set_picture(nullptr, 0, 0, 0);
    ASSERT_TRUE(hud_design_active()) << ActiveDesignStage::first_error();
    record_hud_game_start();
    tapped().clear();
    set_audio_tap([](const float* samples, int32_t frames, int32_t) {
        tapped().insert(tapped().end(), samples, samples + 2 * frames);
    });
}

ShownDesign shown_design() {
    mix_frames(2000);
    set_audio_tap(nullptr);
    ShownDesign          shown;
    const PortHudDesign* design = hud_design_slot();
    if (design != nullptr) {
        shown.loaded = true;
        shown.width  = design->screenWidth;
        shown.height = design->screenHeight;
    }
    for (const float sample : tapped()) {
        shown.loudest = std::max(shown.loudest, std::fabs(sample));
    }
    program_state = 0;
    return shown;
}

}  // namespace hud_test
