#include "port/front/port_motion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "port/base/port_layer_record.h"
#include "port/front/port_draw_list.h"

void (*motion_present_request)() = nullptr;

namespace {

// The longest step of the clock: a stall longer than this (loading, a debugger) does not make a running
// reveal jump to its end, it only goes on where it was.
constexpr double kLongestStep = 0.1;

// The values at rest and held before a reveal; the letterbox keeps its value when held.
constexpr float kRest[kMotionValues] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kHeld[kMotionValues] = {0.86f, 0.18f, 0.0f, 1.0f, 0.0f};

struct MotionState {
    double      clock     = 0;
    uint64_t    last_tick = 0;   // 0: no tick yet
    double      slow      = -1;  // negative: not read yet
    MotionTween tweens[kMotionValues];
    uint32_t    intro = kIntroIdle;
    bool        hold  = false;
};

MotionTween rest_tween(int index) {
    MotionTween t;
    t.from = kRest[index];
    t.to   = kRest[index];
    return t;
}

MotionState fresh_state() {
    MotionState s;
    for (int i = 0; i < kMotionValues; ++i) {
        s.tweens[i] = rest_tween(i);
    }
    return s;
}

MotionState      state       = fresh_state();
MotionTickSource tick_source = nullptr;

uint64_t tick_now() {
    return tick_source != nullptr ? tick_source() : plat::perf_counter();
}

void ask_present() {
    if (motion_present_request != nullptr) {
        motion_present_request();
    }
}

// A duration or a delay below 0, or NaN, counts as 0.
double non_negative(double seconds) {
    return seconds > 0 ? seconds : 0;
}

bool moving(const MotionTween& t, double now) {
    return now < t.start + t.duration && t.from != t.to;
}

void set_at_once(int index, float value) {
    MotionTween& t = state.tweens[index];
    t.from         = value;
    t.to           = value;
    t.start        = state.clock;
    t.duration     = 0;
    t.easing       = kEaseLinear;
}

void set_all_at_once(const float* values) {
    for (int i = 0; i < kMotionValues; ++i) {
        set_at_once(i, values[i]);
    }
}

// The layer over the game picture: the letterbox bars and the black fade; drawn over the game only.
const LayerDescriptor kMotionLayer = {
    "motion", 100,     0,       &motion_layer_on, nullptr, &motion_layer_draw,
    nullptr,  nullptr, nullptr, nullptr,          nullptr};
[[maybe_unused]] const bool kMotionLayerRegistered = register_layer(&kMotionLayer);

// Every game's set-up starts as one without a countdown: a reveal armed for it is prepared, and any other
// game starts with the picture at rest. A game held for its countdown (port_intro.h) is armed after this, by
// the game run, and puts its own held pose over these values.
void set_up_for_game(const GameSettingUp& event, void*) {
    if (event.stage == GameSettingUp::Stage::view_placed) {
        motion_prepare_intro();
    }
}

// The clock ticks only while a game runs, so a transition cut short by the game's end would stay where it
// was, and the presenter would go on scaling and fading the menus' picture after it; a reveal prepared for
// a game that ended before its first pass would open the next game instead.
void leave_game(const GameEnding& event, void*) {
    if (event.stage == GameEnding::Stage::leaving) {
        set_all_at_once(kRest);
        if (state.intro == kIntroPrepared) {
            state.intro = kIntroIdle;
        }
    }
}

[[maybe_unused]] const bool kMotionHooksSet =
    (motion_pass_hook = &motion_tick, game_setting_up.listen(GameSettingUpPlace::motion, set_up_for_game),
     game_ending.listen(GameEndingPlace::motion, leave_game), true);

}  // namespace

double motion_slow_factor_from(const char* text) {
    if (text == nullptr) {
        return 1;
    }
    const char* end   = text + std::strlen(text);
    double      value = 0;
    // from_chars reads the C locale's form whatever the process's locale is.
    const std::from_chars_result read = std::from_chars(text, end, value);
    if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value) || !(value >= 1)) {
        return 1;
    }
    return value;
}

uint64_t motion_ticks_now() {
    return tick_now();
}

void set_motion_tick_source(MotionTickSource source) {
    tick_source     = source;
    state.last_tick = 0;
    state.slow      = -1;
}

void motion_reset() {
    state = fresh_state();
}

void motion_tick() {
    if (state.slow < 0) {
        const char* text = std::getenv("VANTRELL_MOTION_SLOW");
        if (text == nullptr) {
            text = std::getenv("VANTRELL_INTRO_SLOW");
        }
        state.slow = motion_slow_factor_from(text);
    }
    const uint64_t now = tick_now();
    if (state.last_tick != 0) {
        // A source that goes backwards gives no step, never a negative one.
        const double real = now > state.last_tick ? double(now - state.last_tick) / 1e9 : 0.0;
        state.clock += std::min(real, kLongestStep) / state.slow;
    }
    // A source reading 0 would look like no tick; 1 ns later is the same moment for the clock.
    state.last_tick = now != 0 ? now : 1;
    if (state.intro == kIntroPrepared) {
        state.intro = kIntroIdle;
        motion_intro_start();
    }
    for (const MotionTween& t : state.tweens) {
        if (moving(t, state.clock)) {
            ask_present();
            break;
        }
    }
}

double motion_clock() {
    return state.clock;
}

float tween_value(const MotionTween& tween, double t) {
    if (t <= tween.start) {
        return tween.from;
    }
    if (!(tween.duration > 0) || t >= tween.start + tween.duration) {
        return tween.to;
    }
    const float p     = static_cast<float>((t - tween.start) / tween.duration);
    float       eased = p;
    switch (tween.easing) {
        case kEaseStandard:
            eased = ease_standard(p);
            break;
        case kEaseCubicOut: {
            const float q = 1 - p;
            eased         = 1 - q * q * q;
            break;
        }
        case kEaseCubicInOut:
            if (p < 0.5f) {
                eased = 4 * p * p * p;
            } else {
                const float q = 1 - p;
                eased         = 1 - 4 * q * q * q;
            }
            break;
        default:
            break;
    }
    return tween.from + (tween.to - tween.from) * eased;
}

void tween_start(int index, float target, double duration, double delay, uint32_t easing) {
    if (index < 0 || index >= kMotionValues) {
        return;
    }
    MotionTween& t     = state.tweens[index];
    const double start = state.clock + non_negative(delay);
    // The new move starts where the old one is at that moment, so a restart while moving has no jump.
    t.from     = tween_value(t, start);
    t.to       = target;
    t.easing   = easing;
    t.start    = start;
    t.duration = non_negative(duration);
    ask_present();
}

float motion_value(int index) {
    if (index < 0 || index >= kMotionValues) {
        return 0;
    }
    return tween_value(state.tweens[index], state.clock);
}

void motion_values_read(MotionValues* out) {
    for (int i = 0; i < kMotionValues; ++i) {
        out->value[i] = motion_value(i);
    }
}

void motion_intro_start() {
    tween_start(kMotionBlack, 0.0f, 1.2, 0, kEaseStandard);
    tween_start(kMotionViewScale, 1.0f, 1.6, 0, kEaseCubicOut);
    tween_start(kMotionHudShift, 0.0f, 0.6, 1.0, kEaseStandard);
    tween_start(kMotionHudAlpha, 1.0f, 0.6, 1.0, kEaseStandard);
}

void motion_outro_start(double seconds) {
    const double d = non_negative(seconds);
    tween_start(kMotionHudShift, kHeld[kMotionHudShift], d / 2, 0, kEaseStandard);
    tween_start(kMotionHudAlpha, kHeld[kMotionHudAlpha], d / 2, 0, kEaseStandard);
    tween_start(kMotionViewScale, kHeld[kMotionViewScale], d, 0, kEaseCubicInOut);
    tween_start(kMotionBlack, kHeld[kMotionBlack], d, 0, kEaseStandard);
}

void motion_hold() {
    for (int i = 0; i < kMotionValues; ++i) {
        if (i != kMotionLetterbox) {
            set_at_once(i, kHeld[i]);
        }
    }
}

void motion_prepare_intro() {
    state.hold = false;
    if (state.intro == kIntroArmed) {
        motion_hold();
        state.intro = kIntroPrepared;
    } else {
        set_all_at_once(kRest);
    }
}

void motion_arm_intro() {
    state.intro = kIntroArmed;
}

void motion_clear() {
    state.intro = kIntroIdle;
    state.hold  = false;
}

uint32_t motion_intro_state() {
    return state.intro;
}

void motion_request() {
    state.hold = true;
}

bool motion_pending() {
    return state.hold;
}

bool is_input_message(uint32_t message, int64_t lparam) {
    const bool alt_held = (lparam & (int64_t{1} << 29)) != 0;
    switch (message) {
        case plat::kMsgSysKeyDown:
        case plat::kMsgSysKeyUp:
        case plat::kMsgSysChar:
            return !alt_held;
        case plat::kMsgKeyDown:
        case plat::kMsgKeyUp:
        case plat::kMsgChar:
            return true;
        default:
            // The mouse's button and wheel messages; its movement (512) is left to the window.
            return message >= 513 && message <= 526;
    }
}

bool motion_layer_on() {
    return motion_value(kMotionBlack) > 0 || motion_value(kMotionLetterbox) > 0;
}

bool motion_layer_draw(uint32_t, uint32_t, float x, float y, float w, float h) {
    const float v    = motion_value(kMotionLetterbox);
    const float f    = motion_value(kMotionBlack);
    bool        drew = false;
    if (v > 0) {
        const float bar = std::min(v, 0.5f) * h;
        draw_fill_rect(x, y, w, bar, {0, 0, 0, 1}, 0);
        draw_fill_rect(x, y + h - bar, w, bar, {0, 0, 0, 1}, 0);
        drew = true;
    }
    if (f > 0) {
        draw_fill_rect(x, y, w, h, {0, 0, 0, std::min(f, 1.0f)}, 0);
        drew = true;
    }
    return drew;
}
