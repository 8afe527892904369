// The demo install of the game benchmarks: written once per run into a temporary folder of its own (with the
// data folder beside it) and removed when the run ends; a demo game opened on it, and the screen for a
// benchmark that draws the game's view.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/screen.h"
#include "engine/base/step_times.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_launch_options.h"
#include "port/view/port_camera.h"
#include "port/view/port_game_view.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace bench_support {

struct DemoFolder {
    std::string root;
    std::string install;
    std::string error;
    DemoFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-demo-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        root    = pattern;
        install = root + "/install";
        set_data_folder(root + "/data/");
        fixture::write_classic_install(install, fixture::demo_install(), &error);
    }
    ~DemoFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

inline DemoFolder& demo_folder() {
    static DemoFolder folder;
    return folder;
}

// open_demo_game: the demo install opened in `session` and options for one of its maps (its name under the
// install folder); false with the benchmark skipped and why.
inline bool open_demo_game(benchmark::State& state, DemoInstallSession& session, const char* map,
                           DemoGameOptions* options) {
    DemoFolder& folder = demo_folder();
    std::string error  = folder.error;
    if (error.empty() && !session.open(folder.install, &error) && error.empty()) {
        error = "the demo install does not open";
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return false;
    }
    options->map = plat::classic_to_native(folder.install + "/" + map);
    return true;
}

// open_demo_view: `screen` made the engine's screen buffer at `width`, the palette faded in and zooms up to 4
// allowed, for a demo game whose view a benchmark draws; close_demo_view puts the render view, the zoom, the
// camera and the 640-wide screen back and lets the buffer go.
inline void open_demo_view(std::vector<uint8_t>* screen, int width) {
    screen->assign(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight, 0);
    set_screen_buffer(screen->data());
    if (screen_faded_out()) {
        palette_fade_in(0);
    }
    settings_set_number("vantrell", "zoomMax", 4);
    set_initial_view_width(width);
}

inline void close_demo_view() {
    forget_render_view();
    forget_zoom();
    reset_camera();
    set_initial_view_width(640);
    set_screen_buffer(nullptr);
}

// sample_percentile: the value at share p of the sorted values (p = 1: the largest), 0 for none.
inline double sample_percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

// report_step_shares: the share of the logic frames and their hashing together each step took, as counters:
// units (without their path requests), pathing, bullets, the computers, vision, the state hash and the rest.
inline void report_step_shares(benchmark::State& state, const StepTimes& times) {
    const uint64_t* ns    = times.ns;
    const double    total = static_cast<double>(ns[kStepFrame] + ns[kStepStateHash]);
    if (total <= 0) {
        return;
    }
    const auto     share               = [total](uint64_t part) { return static_cast<double>(part) / total; };
    const uint64_t in                  = ns[kStepUnits] + ns[kStepBullets] + ns[kStepAi] + ns[kStepVision];
    state.counters["share_units"]      = share(ns[kStepUnits] - ns[kStepPathing]);
    state.counters["share_pathing"]    = share(ns[kStepPathing]);
    state.counters["share_bullets"]    = share(ns[kStepBullets]);
    state.counters["share_ai"]         = share(ns[kStepAi]);
    state.counters["share_vision"]     = share(ns[kStepVision]);
    state.counters["share_state_hash"] = share(ns[kStepStateHash]);
    state.counters["share_other"]      = share(ns[kStepFrame] > in ? ns[kStepFrame] - in : 0);
}

}  // namespace bench_support
