// The motion clock: a small animation service for the picture of a running game. It keeps its own clock in
// seconds, advanced once per pass of the game's loop, and five eased values: the game picture's scale, the
// HUD's shift and opacity (the presenter reads these three), the black fade over the picture and the
// letterbox bars (the "motion" layer draws these two). A reveal opens a game: the picture grows from 86 %
// to full size out of black while the HUD slides in; its reverse closes it.
//
// The clock is presentation only: it never draws on the game's random numbers and never enters the state
// hash, so a run with a reveal and one without give the same game. Each step of the clock is at most 0.1 s,
// so a long stall (loading, a debugger) does not make a reveal jump to its end.
//
// Main thread only.
#pragma once

#include <cstdint>

// The five values, by index.
inline constexpr int kMotionViewScale = 0;
inline constexpr int kMotionHudShift  = 1;
inline constexpr int kMotionHudAlpha  = 2;
inline constexpr int kMotionBlack     = 3;
inline constexpr int kMotionLetterbox = 4;
inline constexpr int kMotionValues    = 5;

// Easings of a tween.
inline constexpr uint32_t kEaseLinear     = 0;
inline constexpr uint32_t kEaseStandard   = 1;
inline constexpr uint32_t kEaseCubicOut   = 2;
inline constexpr uint32_t kEaseCubicInOut = 3;

// The intro's states: idle, armed (the next prepared game start is revealed), prepared (the next tick
// starts the reveal).
inline constexpr uint32_t kIntroIdle     = 0;
inline constexpr uint32_t kIntroArmed    = 1;
inline constexpr uint32_t kIntroPrepared = 2;

struct MotionTween {
    float    from     = 0;
    float    to       = 0;
    double   start    = 0;  // seconds of the motion clock
    double   duration = 0;  // seconds
    uint32_t easing   = kEaseLinear;
};

// What the presenter reads: the five values now.
struct MotionValues {
    float value[kMotionValues];
};

// motion_tick: advances the clock by the real time since the last tick (at most 0.1 s) over the slow
// factor; starts a prepared reveal; asks for a present while a tween moves. Once per pass of the game loop.
void motion_tick();
// motion_clock: the clock in seconds.
double motion_clock();
// tween_start: tween `index` moves from its value at now + delay to `target` over `duration` seconds
// (negative or NaN delays and durations count as 0); an index above 4 does nothing.
void tween_start(int index, float target, double duration, double delay, uint32_t easing);
// tween_value: the tween's value at time t.
float tween_value(const MotionTween& tween, double t);
// motion_value: tween `index`'s value now; 0 for an index out of range.
float motion_value(int index);
// motion_values_read: the five values now.
void motion_values_read(MotionValues* out);
// motion_intro_start: the reveal starts now. motion_outro_start: its reverse over `seconds`.
void motion_intro_start();
void motion_outro_start(double seconds);
// motion_hold: the values held before a reveal, at once.
void motion_hold();
// motion_prepare_intro: a game is being set up without a countdown: the hold flag goes off; an armed intro
// takes the held values and is prepared (the next tick reveals), otherwise every value is at rest at once.
void motion_prepare_intro();
// motion_arm_intro: the next prepared game start is revealed. motion_clear: intro idle, hold flag off.
void     motion_arm_intro();
void     motion_clear();
uint32_t motion_intro_state();
// motion_request: a match start is being held. motion_pending: whether one is.
void motion_request();
bool motion_pending();
// is_input_message: whether a layer that swallows input should take this window message: key messages
// (system ones only without Alt held, so that Alt+F4 reaches the window), mouse buttons and the wheel.
bool is_input_message(uint32_t message, int64_t lparam);

// motion_layer_draw: the letterbox bars and the black fade over the area, into the draw list; true when it
// drew something. motion_layer_on: whether the fade or the letterbox is above 0.
bool motion_layer_on();
bool motion_layer_draw(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);

// The clock's source, a monotonic counter in nanoseconds (the system's by default; tests put their own in
// place, null gives the system's back). Setting it forgets the last tick and the slow factor read.
using MotionTickSource = uint64_t (*)();
void set_motion_tick_source(MotionTickSource source);
// motion_ticks_now: the source's reading now, in nanoseconds (what else counts real time beside the clock
// reads, so that a test's source moves both).
uint64_t motion_ticks_now();
// motion_reset: the clock at 0, every tween at rest, intro idle, hold flag off, no tick yet, the slow factor
// read again (tests; the program starts this way).
void motion_reset();
// motion_slow_factor_from: the slow factor a variable's text gives: below 1, NaN, infinite, unreadable or
// absent (null) count as 1, and so does a text that is more than one number. Read without the locale.
double motion_slow_factor_from(const char* text);

// Filled by the presenter's folder at start: a present of the frame is asked for (none: nothing asked).
extern void (*motion_present_request)();
