/*
 * Answers the frame loop's on/off questions from tri-state caches, each filled from the
 * environment or the settings store at its first question unless a setter came first. The setters
 * write the cache alone and store nothing, so their value lasts until forget_loop_switches or the
 * end of the run. The stored frame rate is not cached and is read again at each call.
 */
#include "port/base/port_loop_switches.h"

#include <cstdlib>

#include "platform/folders.h"
#include "port/base/port_settings.h"

namespace {

constexpr const char* kSection = "vantrell";

// A switch read once from its source: unset until then.
enum class Cached : int8_t { kUnset, kOff, kOn };

Cached development_mode  = Cached::kUnset;
Cached frame_timing      = Cached::kUnset;
Cached loop_rest         = Cached::kUnset;
Cached run_in_background = Cached::kUnset;

bool setting_on(const char* key, bool fallback) {
    double value = 0;
    if (!settings_get_number(kSection, key, value)) {
        return fallback;
    }
    return value != 0;
}

Cached from_bool(bool on) {
    return on ? Cached::kOn : Cached::kOff;
}

}  // namespace

bool development_mode_on() {
    if (development_mode == Cached::kUnset) {
        development_mode = from_bool(plat::get_env("VANTRELL_DLLS").has_value());
    }
    return development_mode == Cached::kOn;
}

bool frame_timing_on() {
    if (frame_timing == Cached::kUnset) {
        // The development mode is asked first, so with it on the setting is not read;
        // set_frame_timing still overrides both.
        frame_timing = from_bool(!development_mode_on() && setting_on("frameTiming", true));
    }
    return frame_timing == Cached::kOn;
}

bool loop_rest_on() {
    if (loop_rest == Cached::kUnset) {
        bool on = true;
        if (auto text = plat::get_env("VANTRELL_LOOP_REST")) {
            // Text without a leading number parses as 0, so "on" or "yes" turns the rest off,
            // while "0.5" turns it on.
            on = std::strtod(text->c_str(), nullptr) != 0;
        } else {
            on = setting_on("loopRest", true);
        }
        loop_rest = from_bool(on);
    }
    return loop_rest == Cached::kOn;
}

bool run_in_background_on() {
    if (run_in_background == Cached::kUnset) {
        run_in_background = from_bool(setting_on("runInBackground", false));
    }
    return run_in_background == Cached::kOn;
}

void set_frame_timing(bool on) {
    frame_timing = from_bool(on);
}
void set_loop_rest(bool on) {
    loop_rest = from_bool(on);
}
void set_run_in_background(bool on) {
    run_in_background = from_bool(on);
}

void forget_loop_switches() {
    development_mode  = Cached::kUnset;
    frame_timing      = Cached::kUnset;
    loop_rest         = Cached::kUnset;
    run_in_background = Cached::kUnset;
}

int32_t stored_frame_rate_choice() {
    double value = 2;
    // The negated test also refuses NaN, which `value < 0` would let through to the cast. 4.7 is
    // cut to 4, while 5.5 is over 5 and gives 2.
    if (!settings_get_number(kSection, "frameRate", value) || !(value >= 0) || value > 5) {
        return 2;
    }
    return static_cast<int32_t>(value);
}
