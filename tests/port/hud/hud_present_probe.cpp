/*
 * Puts a design in place for a game, then reads back or repaints what the HUD made of it.
 * show_design_in_a_game installs a tap that gathers mixer samples in one shared list; shown_design
 * removes the tap and measures that list, so the presents under test belong between the two calls.
 * shown_hits and paint_cached_layers work on what a present left behind, so they need one first.
 */
#include "tests/port/hud/hud_present_probe.h"

#include <cmath>

#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/port/hud/hud_active_stage.h"
#include "tests/support/presenter_texture.h"

namespace hud_test {

namespace {

// One list for the process, reached through a function because the tap is a lambda that captures
// nothing.
std::vector<float>& tapped() {
    static std::vector<float> samples;
    return samples;
}

}  // namespace

void paint_cached_layers(uint32_t rgb) {
    // 0xd0308c becomes 208/255, 48/255, 140/255 with full alpha.
    const float               colour[4] = {float((rgb >> 16) & 255) / 255, float((rgb >> 8) & 255) / 255,
                                           float(rgb & 255) / 255, 1};
    PortHudRenderer&          r         = hud_renderer();
    plat::gpu::CommandBuffer* cb        = plat::gpu::acquire_command_buffer(presenter_device());
    for (auto& [key, entry] : r.layers) {
        if (entry.main.texture != nullptr) {
            clear_hud_texture(cb, entry.main.texture, colour);
        }
        release_hud_texture(entry.glow);
        release_hud_texture(entry.shadow);
        // The flags are cleared with the textures they describe, so no entry still claims a
        // released glow or shadow.
        entry.hasGlow   = false;
        entry.hasShadow = false;
        entry.glowPad   = 0;
    }
    for (PortHudGroup& group : r.groups) {
        // Dropping the stored hash makes the next present compose the panel again from the
        // repainted layers.
        group.hash = 0;
    }
    test_support::finish_on_presenter(cb);
}

std::vector<ShownHit> shown_hits() {
    std::vector<ShownHit> out;
    const PortHudDesign*  design = hud_design_slot();
    for (const PortHudHit& hit : hud_hits()) {
        ShownHit shown;
        // A hit whose panel index is out of range is still listed, with an empty id.
        if (design != nullptr && hit.panel >= 0 && size_t(hit.panel) < design->layout.panels.size()) {
            shown.panel = design->layout.panels[size_t(hit.panel)].id;
        }
        shown.x      = hit.e;
        shown.y      = hit.f;
        shown.width  = hit.width;
        shown.height = hit.height;
        shown.slot   = hit.slot;
        shown.action = hit.action;
        out.push_back(shown);
    }
    return out;
}

void show_design_in_a_game(const std::string& data_folder, const std::string& layout) {
    set_audio_output_opener(&open_no_output);
    classic_options.sound_volume    = 100;
    const std::string        folder = data_folder + "huds/shown/";
    test_support::TempFolder temp;
    make_ogg(temp, folder + "files/beep.ogg", 22050, 1, 1000);
    write_text(folder + "hud.json", layout.empty() ? active_layout() : layout);
    settings_set_text("hud", "design", "user:shown");
    settings_set_text("hud", "sound", "on");
    forget_hud_settings();

    program_state = 3;
    reset_hud_state();
    console_set_picture(nullptr, 0, 0, 0);
    // On failure this leaves only this function: the tap is not set and the caller runs on.
    ASSERT_TRUE(hud_design_active()) << ActiveDesignStage::first_error();
    record_hud_game_start();
    tapped().clear();
    set_audio_tap([](const float* samples, int32_t frames, int32_t) {
        // Two floats a frame: 500 frames append 1000 samples.
        tapped().insert(tapped().end(), samples, samples + 2 * frames);
    });
}

void choose_design_setting(const std::string& design) {
    settings_set_text("hud", "design", design);
    forget_hud_settings();
}

bool design_current() {
    return hud_design_current();
}

ShownDesign shown_design() {
    // Mixed while the tap is still set, or these frames would go unheard.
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
        // Measured by magnitude, so -0.4 counts as 0.4; no samples leave 0.
        shown.loudest = std::max(shown.loudest, std::fabs(sample));
    }
    program_state = 0;
    return shown;
}

}  // namespace hud_test
