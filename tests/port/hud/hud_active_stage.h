// The stage of the active HUD design's tests: a game in progress (program state 3) with the console drawn by
// whatever design plays, the GPU presenter running headless on lavapipe, a clock of the test's own, a
// settings store whose section "hud" chooses a user design written into its data folder's "huds/", and the
// mixer with no output device behind it. Everything is given back at the end: the design slot emptied, the
// hit list and the preview mailbox cleared, the console, the ring's game state and the stats views reset.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/dialogs/opt_dlgs.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/console/port_console.h"
#include "port/hud/port_hud_active.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_settings.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/sound/port_dsound.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gpu_device.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"

namespace hud_test {

inline bool open_no_output() {
    return true;
}

// Mixes whatever clips wait, so that none sounds in a later test.
inline std::vector<float> mix_frames(int32_t frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    mixer_render(out.data(), frames);
    return out;
}

inline void drain_mixer() {
    for (int i = 0; i < 8; ++i) {
        mix_frames(65536);
    }
}

// An Ogg Vorbis file of a steady tone, made from raw 16-bit samples by oggenc.
inline void make_ogg(const test_support::TempFolder& temp, const std::string& path, int rate, int channels,
                     int frames) {
    std::vector<uint8_t> raw;
    for (int f = 0; f < frames; ++f) {
        const auto sample = static_cast<int16_t>(8000 * std::sin(f * 0.05));
        for (int c = 0; c < channels; ++c) {
            raw.push_back(static_cast<uint8_t>(sample & 0xff));
            raw.push_back(static_cast<uint8_t>((sample >> 8) & 0xff));
        }
    }
    const std::string raw_path = temp.path() + "tone.raw";
    write_bytes(raw_path, raw);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test_support::command_output("oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " +
                                 std::to_string(rate) + " -o '" + path + "' '" + raw_path + "' 2>&1");
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
}

class ActiveDesignStage : public ::testing::Test {
public:
    void SetUp() override {
        forced_ = plat::get_env("VANTRELL_HUD");
        plat::unset_env("VANTRELL_HUD");
        kept_state_  = program_state;
        kept_replay_ = replay_playing;
        kept_volume_ = classic_options.sound_volume;
        set_audio_output_opener(&open_no_output);
        set_audio_tap(nullptr);
        set_master_volume(1.0f);
        set_window_focus_sound(true);
        drain_mixer();
        test_support::pin_lavapipe();
        ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
        program_state  = 3;
        replay_playing = false;
        reset_hud_state();
        reset_stats_views();
        drop_hud_design();
        forget_hud_settings();
    }
    void TearDown() override {
        drop_hud_design();
        clear_hud_hits();
        take_hud_preview();
        reset_console_state();
        stop_gpu_presenter();
        program_state  = kept_state_;
        replay_playing = kept_replay_;
        reset_hud_state();
        reset_stats_views();
        stats_view_state()           = StatsViewState{};
        classic_options.sound_volume = kept_volume_;
        set_audio_tap(nullptr);
        drain_mixer();
        if (forced_) {
            plat::set_env("VANTRELL_HUD", *forced_);
        } else {
            plat::unset_env("VANTRELL_HUD");
        }
        forget_hud_settings();
    }

    // The design's folder in the user designs folder, with a trailing "/".
    std::string design_folder(const std::string& name) const {
        return settings_.folder() + "huds/" + name + "/";
    }

    // Writes the layout as a user design and chooses it, with the section's other values.
    void choose_design(const std::string& name, const std::string& layout,
                       const std::vector<std::pair<std::string, std::string>>& values = {}) {
        write_text(design_folder(name) + "hud.json", layout);
        settings_set_text("hud", "design", "user:" + name);
        for (const auto& [key, value] : values) {
            settings_set_text("hud", key, value);
        }
        forget_hud_settings();
    }

    // The console set up for the game: it asks whether a design plays, which loads it.
    bool set_up_console() {
        console_set_picture(nullptr, 0, 0, 0);
        return hud_design_active();
    }

    PortHudPainter* frame(int32_t width = 1920, int32_t height = 1080) {
        std::vector<PortHudValue>* values = nullptr;
        PortHudPainter*            p      = pick_hud_design(width, height, values);
        EXPECT_EQ(p != nullptr, values != nullptr);
        return p;
    }

    PortHudDesign& design() {
        PortHudDesign* held = hud_design_slot();
        EXPECT_NE(held, nullptr);
        static PortHudDesign none;
        return held != nullptr ? *held : none;
    }

    // The load's first error, for a failure's message.
    static std::string first_error() {
        const PortHudDesign* held = hud_design_slot();
        return held == nullptr || held->errors.empty() ? std::string() : held->errors.front();
    }

    // Whether a timeline of that id plays in the design's painter.
    bool playing(const std::string& id) {
        const PortHudDesign& d = design();
        for (const PortHudActiveTimeline& entry : d.painter.active) {
            if (d.layout.timelines[static_cast<size_t>(entry.timeline)].id == id) {
                return true;
            }
        }
        return false;
    }

    test_support::FakeClock         clock_;
    test_support::TestSettingsStore settings_;

private:
    std::optional<std::string> forced_;
    int16_t                    kept_state_  = 0;
    bool                       kept_replay_ = false;
    uint32_t                   kept_volume_ = 0;
};

// A design of three panels: a bar at the top left that takes hovers and holds a seek control, a column the
// full height of the screen at the left, and a faint square at the bottom right. Its timelines hold on
// after they ran, so that the test sees which have started.
inline std::string active_layout(const std::string& extra_members = "") {
    return R"({"version":3,"screen":1080,)" + extra_members +
           R"("assets":{"beep":{"audio":"beep.ogg"}},)"
           R"("panels":[)"
           R"({"id":"bar","ax":"left","ay":"top","x":200,"y":0,"w":300,"h":40,"hover":true,)"
           R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"},)"
           R"({"rect":true,"action":"replay.seek"}]},)"
           R"({"id":"side","ax":"left","ay":"top","x":0,"y":0,"w":120,"h":1080,"layers":[{"rect":true}]},)"
           R"({"id":"faint","ax":"right","ay":"bottom","x":0,"y":0,"w":100,"h":100,"opacity":0.04,)"
           R"("layers":[{"rect":true}]}],)"
           R"("timelines":[{"id":"intro","on":"game.start","end":"hold","cues":[[0,"beep",0.5]]},)"
           R"({"id":"recall","on":"group.recall","end":"hold"},)"
           R"({"id":"over","on":"panel.hover","panel":"bar","end":"hold"},)"
           R"({"id":"out","on":"panel.leave","panel":"bar","end":"hold"},)"
           R"({"id":"press","on":"panel.press","panel":"bar","end":"hold"}]})";
}

}  // namespace hud_test
