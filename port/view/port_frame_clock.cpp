/*
 * Rests the main loop between passes and records when game frames ran, frames were shown and the
 * view scrolled, then reports on their evenness. The rest takes its length from the time to the
 * next game frame or present, less a margin, and feeds each timed wake's oversleep back into that
 * margin. The frame clock gathers time stamps in file-level state, which clock_start() empties and
 * the stamp calls extend while it is on. Two readers use those stamps: clock_json() walks the
 * whole record for the live command, and clock_summary() takes the running totals plus a recent
 * window. Nothing here takes a lock, so the calls belong on one thread.
 */
#include "port/view/port_frame_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/rest.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/base/port_string.h"
#include "port/svc/svc_control.h"
#include "port/view/port_frame_rate.h"

namespace {

// --- the rest ---
constexpr int    kOversleepRing     = 256;
// With the 0.2 ms that rest_margin_seconds() adds, this gives a first margin of 2 ms, the top of
// its automatic range. The loop therefore starts cautious, and the estimate can first fall at the
// 64th wake.
constexpr double kStartingOversleep = 0.0018;
double           oversleeps[kOversleepRing];
uint32_t         wake_count           = 0;
double           estimate             = kStartingOversleep;
int              margin_override_us   = -1;  // -1: not set
bool             margin_override_read = false;
int              input_descriptor     = -1;

// A number at the start of the text is enough: "500us" gives 500, while text without a number or
// with a negative one leaves the override unset.
void read_margin_override() {
    margin_override_us = -1;
    if (auto text = plat::get_env("VANTRELL_LOOP_MARGIN_US")) {
        char*      end   = nullptr;
        const long value = std::strtol(text->c_str(), &end, 10);
        if (end != text->c_str() && value >= 0) {
            // The cap of one second is applied while the value is still a long, so a huge number
            // cannot overflow the int.
            margin_override_us = static_cast<int>(std::min<long>(value, 1000000));
        }
    }
    // Set even when no override was found, so the environment is read once and not on every rest.
    margin_override_read = true;
}

// --- the frame clock ---
constexpr size_t kStampLimit = 1048576;

// The nominal time is kept with each stamp, so a later change of speed does not alter how older
// intervals are judged.
struct GameStamp {
    double time;
    float  nominal;
};

// Stamps are milliseconds since start_count, which is a raw counter reading. A run is the stretch
// of game frames since the last gap: run_start is the time of its first stamp and run_sum the
// nominal time of the frames after that one. Real time since run_start minus run_sum is the drift.
struct FrameClock {
    bool                   on          = false;
    uint64_t               start_count = 0;
    std::vector<GameStamp> game;
    std::vector<double>    shown;
    std::vector<double>    scroll;
    uint32_t               gaps      = 0;
    double                 run_sum   = 0;
    double                 run_start = 0;
};
FrameClock frame_clock;

double ms_since_start() {
    // The subtraction is done on the integer counter before the conversion, so a large counter
    // value costs no precision.
    const uint64_t now = clock_counter();
    return static_cast<double>(now - frame_clock.start_count) * 1000.0 /
           static_cast<double>(clock_frequency());
}

// The nominal time of a game frame now: the speed's frame time over the frames run a pass.
float current_nominal() {
    const int32_t speed = std::clamp(game_speed, 0, 6);
    // A count of zero is taken as one frame, which avoids a division by zero. A table time of 42
    // ms with two frames a pass gives a nominal 21 ms.
    const int32_t per   = frames_per_pass != 0 ? frames_per_pass : 1;
    return static_cast<float>(frame_time_ms[speed]) / static_cast<float>(per);
}

// Decides whether an interval counts or is a gap. At a nominal 42 ms the limit is 3 * 42 + 20 =
// 146 ms. A change of nominal time is a gap too, so every run has one nominal time; exact
// comparison of the floats works because equal speeds yield the same division.
bool regular_interval(double length, float nominal, float previous_nominal) {
    return length <= 3.0 * nominal + 20.0 && nominal == previous_nominal;
}

std::string number_list(const std::vector<double>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        text += string_printf("%s%.2f", i == 0 ? "" : ",", values[i]);
    }
    return text + "]";
}

// Differences of consecutive stamps below a limit.
std::vector<double> intervals_below(const std::vector<double>& stamps, double limit) {
    std::vector<double> out;
    for (size_t i = 1; i < stamps.size(); ++i) {
        const double length = stamps[i] - stamps[i - 1];
        if (length < limit) {
            out.push_back(length);
        }
    }
    return out;
}

// The shown stamps s with from <= s < to (the shown list is in time order).
size_t shown_between(double from, double to) {
    // Binary search needs the stamps in ascending order, which holds because they are appended as
    // they are taken and cleared when the clock restarts. The half-open range counts a frame shown
    // exactly on a game stamp in one interval, not in two.
    const auto& shown = frame_clock.shown;
    const auto  first = std::lower_bound(shown.begin(), shown.end(), from);
    const auto  last  = std::lower_bound(shown.begin(), shown.end(), to);
    return last > first ? static_cast<size_t>(last - first) : 0;
}

double clock_seconds() {
    // Stamps exist only after clock_start() has set start_count, so this check also keeps the time
    // from being measured against a start that was never taken.
    if (frame_clock.game.empty() && frame_clock.shown.empty()) {
        return 0;
    }
    return ms_since_start() / 1000.0;
}

bool clock_command(const ControlRequest& request, std::string& reply) {
    // Without "on" the command only reports. The switch is applied before the reply is built, so
    // starting answers with an emptied record, and stopping answers with the one just gathered.
    const PortJson& on = json_member(request, "on");
    if (on.kind == kJsonBool) {
        if (on.flag) {
            clock_start();
        } else {
            clock_stop();
        }
    } else if (on.kind != kJsonAbsent) {
        reply = "\"on\" is true or false";
        return false;
    }
    reply = clock_json();
    return true;
}

}  // namespace

// --- the switches ---------------------------------------------------------------------------------------

void forget_frame_clock_switches() {
    forget_loop_switches();
    margin_override_read = false;
}

// --- the rest -------------------------------------------------------------------------------------------

double rest_margin_seconds() {
    if (!margin_override_read) {
        read_margin_override();
    }
    if (margin_override_us >= 0) {
        // An override is used as given, outside the clamp below: 0 removes the margin, and a large
        // one stops the rest altogether.
        return margin_override_us / 1000000.0;
    }
    // Adds 0.2 ms to the estimate and keeps the result between 0.5 and 2 ms, so one very long
    // oversleep cannot stop resting for good.
    return std::clamp(estimate + 0.0002, 0.0005, 0.002);
}

void record_oversleep(double seconds) {
    // The slot comes from the count before it is raised, and last_oversleep() relies on this when
    // it looks at wake_count - 1.
    oversleeps[wake_count % kOversleepRing] = seconds;
    ++wake_count;
    if (seconds > estimate) {
        estimate = seconds;
    } else if (wake_count % 64 == 0) {
        // Before the ring is full only the slots written since the last reset are read, which is
        // why reset_rest_estimate() can leave old values in place.
        const uint32_t stored = std::min<uint32_t>(wake_count, kOversleepRing);
        // Starting from 0 means that wakes which all came early give an estimate of 0, not a
        // negative one.
        double         most   = 0;
        for (uint32_t i = 0; i < stored; ++i) {
            most = std::max(most, oversleeps[i]);
        }
        estimate = most;
    }
}

double oversleep_estimate() {
    return estimate;
}

uint32_t rest_wakes() {
    return wake_count;
}

double last_oversleep() {
    return wake_count == 0 ? 0 : oversleeps[(wake_count - 1) % kOversleepRing];
}

void reset_rest_estimate() {
    wake_count = 0;
    estimate   = kStartingOversleep;
}

void set_rest_input_descriptor(int descriptor) {
    input_descriptor = descriptor;
}

bool rest_until_next_frame(int32_t ms_to_frame) {
    if (development_mode_on() || !loop_rest_on()) {
        return false;
    }
    // Real division: in integers a bound below one second would always be 0 and the loop would never rest.
    const double frame_bound =
        ms_to_frame >= 2 ? (ms_to_frame - 1) / 1000.0 / static_cast<double>(clock_speed_factor()) : 0.0;
    // A negative answer means that no present bounds the rest, so the frame bound stands alone.
    const double to_present = seconds_until_next_present();
    const double bound      = to_present >= 0 ? std::min(to_present, frame_bound) : frame_bound;
    // With 10 ms to the frame, a speed factor of 1, no present bound and a 2 ms margin, 9 - 2
    // leaves 7 ms, cut to 1 ms. With 2 ms to the frame, 1 - 2 is negative and there is no rest.
    const double length     = std::min(0.001, bound - rest_margin_seconds());
    if (length <= 0) {
        return false;
    }
    const uint64_t before = clock_counter();
    // Only a wake by the timer is measured. One caused by input ends before the asked length and
    // would say nothing about how late the timer fires.
    if (plat::rest_for(length, input_descriptor) != plat::RestWake::kTimer) {
        return false;
    }
    const double slept =
        static_cast<double>(clock_counter() - before) / static_cast<double>(clock_frequency());
    record_oversleep(slept - length);
    return true;
}

// --- the frame clock ------------------------------------------------------------------------------------

int32_t frame_ms_of_speed(int32_t speed) {
    return kClassicFrameTimeMs[std::clamp(speed, 0, kGameSpeeds - 1)];
}

int32_t nominal_frame_ms() {
    return frame_ms_of_speed(game_speed);
}

int32_t speed_frame_ms() {
    return frame_ms_of_speed(game_speed);
}

void clock_start() {
    frame_clock.game.clear();
    frame_clock.shown.clear();
    frame_clock.scroll.clear();
    frame_clock.gaps        = 0;
    frame_clock.run_sum     = 0;
    frame_clock.run_start   = 0;
    frame_clock.start_count = clock_counter();
    frame_clock.on          = true;
}

void clock_stop() {
    // The stamps stay, so the record can still be read until the next clock_start().
    frame_clock.on = false;
}

bool clock_on() {
    return frame_clock.on;
}

void clock_stamp_game_frame() {
    // Once the list is full the running totals stop with it, so they keep matching the stored
    // stamps.
    if (!frame_clock.on || frame_clock.game.size() >= kStampLimit) {
        return;
    }
    const double t = ms_since_start();
    const float  n = current_nominal();
    if (frame_clock.game.empty()) {
        frame_clock.run_start = t;
    } else {
        const GameStamp& last = frame_clock.game.back();
        // On a gap the new stamp opens the next run and its own nominal time is not added, since
        // the sum covers intervals inside the run. Stamps at 0, 43 and 85 ms with a nominal 42
        // give a sum of 84 and a drift of 1 ms.
        if (!regular_interval(t - last.time, n, last.nominal)) {
            ++frame_clock.gaps;
            frame_clock.run_sum   = 0;
            frame_clock.run_start = t;
        } else {
            frame_clock.run_sum += n;
        }
    }
    frame_clock.game.push_back({t, n});
}

void clock_stamp_shown() {
    if (frame_clock.on && frame_clock.shown.size() < kStampLimit) {
        frame_clock.shown.push_back(ms_since_start());
    }
}

void clock_stamp_scroll() {
    if (frame_clock.on && frame_clock.scroll.size() < kStampLimit) {
        frame_clock.scroll.push_back(ms_since_start());
    }
}

std::string clock_interval_stats(const double* values, size_t count) {
    std::vector<double> sorted(values, values + count);
    std::sort(sorted.begin(), sorted.end());
    double mean = 0, sd = 0, least = 0, most = 0, p1 = 0, p99 = 0;
    if (!sorted.empty()) {
        double sum = 0;
        for (double v : sorted) {
            sum += v;
        }
        mean          = sum / static_cast<double>(count);
        double square = 0;
        for (double v : sorted) {
            square += (v - mean) * (v - mean);
        }
        // Divides by the count, not by the count less one: this is the deviation of the list
        // itself, not an estimate from a sample.
        sd    = std::sqrt(square / static_cast<double>(count));
        least = sorted.front();
        most  = sorted.back();
        // Percentiles are picked by index without interpolation. For 200 values they are entries 2
        // and 198 of the sorted list; below 100 values they are simply the least and the most.
        p1    = sorted[count / 100];
        p99   = sorted[count * 99 / 100];
    }
    return string_printf(
        "{\"n\":%u,\"mean\":%.2f,\"sd\":%.2f,\"least\":%.2f,\"most\":%.2f,\"p1\":%.2f,\"p99\":%.2f}",
        static_cast<unsigned>(count), mean, sd, least, most, p1, p99);
}

namespace {
// Writes [bucket,count] pairs and leaves out empty buckets, which keeps a mostly empty histogram
// short.
std::string histogram_text(const std::vector<uint32_t>& buckets) {
    std::string text  = "[";
    bool        first = true;
    for (size_t b = 0; b < buckets.size(); ++b) {
        if (buckets[b] != 0) {
            text += string_printf("%s[%u,%u]", first ? "" : ",", static_cast<unsigned>(b), buckets[b]);
            first = false;
        }
    }
    return text + "]";
}
}  // namespace

std::string clock_histogram_json(const double* values, size_t count) {
    std::vector<uint32_t> buckets(400, 0);
    for (size_t i = 0; i < count; ++i) {
        // Nearest whole millisecond, halves upward; below zero into bucket 0.
        const double bucket = values[i] < 0 ? 0 : std::floor(values[i] + 0.5);
        // Values that round to 400 ms or more are left out here though the statistics count them,
        // so the histogram's total can be below "n".
        if (bucket < 400) {
            ++buckets[static_cast<size_t>(bucket)];
        }
    }
    return histogram_text(buckets);
}

// Recomputes gaps, drift and pace from the stamps by the same rule as clock_stamp_game_frame(), so
// a change to how runs are counted has to be made in both places.
std::string clock_json() {
    const auto&         game = frame_clock.game;
    std::vector<double> game_ms, offsets;
    uint32_t            gaps = 0, within = 0;
    double              run_start = game.empty() ? 0 : game.front().time, run_sum = 0;
    for (size_t i = 1; i < game.size(); ++i) {
        const double length = game[i].time - game[i - 1].time;
        const double n      = game[i].nominal;
        if (!regular_interval(length, game[i].nominal, game[i - 1].nominal)) {
            ++gaps;
            run_start = game[i].time;
            run_sum   = 0;
            continue;
        }
        game_ms.push_back(length);
        offsets.push_back(length - n);
        run_sum += n;
        if (std::fabs(length - n) <= 2) {
            ++within;
        }
    }
    const size_t        recent_from = game_ms.size() > 240 ? game_ms.size() - 240 : 0;
    std::vector<double> recent(game_ms.begin() + static_cast<std::ptrdiff_t>(recent_from), game_ms.end());
    const double        nominal = game.empty() ? current_nominal() : game.back().nominal;
    double              drift = 0, pace = 0;
    if (!game.empty()) {
        const double d = game.back().time - run_start;
        drift          = d - run_sum;
        // Within a run the nominal time is constant, so run_sum / nominal is its number of
        // intervals. A sum of 840 at 42 ms is 20 frames; over 850 ms that is a pace of 23.5 a
        // second.
        pace           = d > 0 ? run_sum / nominal * 1000.0 / d : 0;
    }
    std::vector<uint32_t> per_frame;
    for (size_t i = 1; i < game.size(); ++i) {
        const double length = game[i].time - game[i - 1].time;
        // Only the length is tested here, so an interval across a change of speed counts in this
        // histogram although it is missing from game_ms.
        if (length <= 3.0 * game[i].nominal + 20.0) {
            const size_t shown = shown_between(game[i - 1].time, game[i].time);
            if (per_frame.size() <= shown) {
                per_frame.resize(shown + 1, 0);
            }
            ++per_frame[shown];
        }
    }
    // The limits keep pauses out of the figures: 250 ms or more between shown frames, 60 ms or
    // more between scroll stamps.
    const std::vector<double> shown_ms  = intervals_below(frame_clock.shown, 250);
    const std::vector<double> scroll_ms = intervals_below(frame_clock.scroll, 60);
    const double within_pct = game_ms.empty() ? 0 : within * 100.0 / static_cast<double>(game_ms.size());

    std::string text = string_printf(
        "\"on\":%s,\"seconds\":%.1f,\"frame\":%u,\"replay\":%s,\"speed\":%u,\"nominal_ms\":%.2f,"
        "\"nominal_per_s\":%.2f,\"pace_per_s\":%.2f,\"drift_ms\":%.1f,\"gaps\":%u,\"within_2ms_pct\":%.1f,",
        frame_clock.on ? "true" : "false", clock_seconds(), frame_counter, replay_playing ? "true" : "false",
        static_cast<unsigned>(game_speed), nominal, nominal > 0 ? 1000.0 / nominal : 0.0, pace, drift, gaps,
        within_pct);
    text += "\"game_ms\":" + clock_interval_stats(game_ms.data(), game_ms.size());
    text += ",\"game_hist\":" + clock_histogram_json(game_ms.data(), game_ms.size());
    text += ",\"game_off_ms\":" + clock_interval_stats(offsets.data(), offsets.size());
    text += ",\"recent\":" + number_list(recent);
    text += ",\"shown_ms\":" + clock_interval_stats(shown_ms.data(), shown_ms.size());
    text += ",\"shown_hist\":" + clock_histogram_json(shown_ms.data(), shown_ms.size());
    text += ",\"shown_per_game_frame\":" + histogram_text(per_frame);
    text += ",\"scroll_ms\":" + clock_interval_stats(scroll_ms.data(), scroll_ms.size());
    text += ",\"scroll_hist\":" + clock_histogram_json(scroll_ms.data(), scroll_ms.size());
    return text;
}

void clock_summary(ClockSummary* summary, int32_t window, float* recent_game, int32_t game_capacity,
                   float* recent_shown, int32_t shown_capacity) {
    *summary             = ClockSummary{};
    const auto& game     = frame_clock.game;
    summary->on          = frame_clock.on;
    summary->seconds     = clock_seconds();
    summary->nominal_ms  = game.empty() ? current_nominal() : game.back().nominal;
    summary->gaps        = frame_clock.gaps;
    summary->game_stamps = static_cast<int32_t>(game.size());
    if (!game.empty()) {
        const double d      = game.back().time - frame_clock.run_start;
        summary->drift_ms   = d - frame_clock.run_sum;
        summary->pace_per_s = d > 0 ? frame_clock.run_sum / summary->nominal_ms * 1000.0 / d : 0;
    }
    const int64_t stamps = static_cast<int64_t>(game.size());
    // A window of n intervals needs n + 1 stamps: 100 stamps and a window of 30 give first = 69
    // and intervals ending at stamps 70 to 99. Signed 64-bit values let the subtraction go below
    // zero when there are few stamps.
    const int64_t first  = std::max<int64_t>(0, stamps - window - 1);
    double        sum = 0, squares = 0;
    int32_t       within      = 0;
    int32_t       buckets[16] = {};
    for (int64_t i = first + 1; i < stamps; ++i) {
        const double length = game[i].time - game[i - 1].time;
        // Gaps are skipped and not replaced by older intervals, so summary->intervals can be
        // smaller than the window.
        if (!regular_interval(length, game[i].nominal, game[i - 1].nominal)) {
            continue;
        }
        if (summary->intervals == 0 || length < summary->least_ms) {
            summary->least_ms = length;
        }
        summary->most_ms = std::max(summary->most_ms, length);
        sum += length;
        squares += length * length;
        if (std::fabs(length - game[i].nominal) <= 2) {
            ++within;
        }
        ++summary->intervals;
        const size_t shown = shown_between(game[i - 1].time, game[i].time);
        // The last bucket stands for 15 or more shown frames.
        ++buckets[std::min<size_t>(shown, 15)];
    }
    if (summary->intervals > 0) {
        summary->mean_ms = sum / summary->intervals;
        // The deviation comes from the mean of the squares less the square of the mean, which
        // saves a second pass. For nearly equal lengths rounding can make that slightly negative,
        // and the max keeps the square root from giving NaN.
        summary->sd_ms =
            std::sqrt(std::max(0.0, squares / summary->intervals - summary->mean_ms * summary->mean_ms));
        summary->within_2ms_pct = within * 100.0 / summary->intervals;
    }
    int32_t best = 0;
    for (int32_t b = 0; b < 16; ++b) {
        // The strict comparison lets the smaller number win a tie. With no intervals the answer
        // stays 0 and shown_least keeps its -1.
        if (buckets[b] > buckets[best]) {
            best = b;
        }
        if (buckets[b] != 0) {
            if (summary->shown_least < 0) {
                summary->shown_least = b;
            }
            summary->shown_most = b;
        }
    }
    summary->shown_most_often = best;
    if (recent_game != nullptr && game_capacity > 0 && game.size() > 1) {
        const size_t intervals = game.size() - 1;
        const size_t take      = std::min<size_t>(intervals, static_cast<size_t>(game_capacity));
        for (size_t k = 0; k < take; ++k) {
            // At most size - 1 intervals are taken, so i is at least 1 and i - 1 is a valid stamp.
            // Five stamps and a capacity of 3 give i = 2, 3 and 4. These are raw differences, gaps
            // included, and do not depend on the window.
            const size_t i = game.size() - take + k;
            recent_game[k] = static_cast<float>(game[i].time - game[i - 1].time);
        }
        summary->recent_game_copied = static_cast<int32_t>(take);
    }
    const auto& shown = frame_clock.shown;
    if (recent_shown != nullptr && shown_capacity > 0 && shown.size() > 1) {
        const size_t take = std::min<size_t>(shown.size() - 1, static_cast<size_t>(shown_capacity));
        for (size_t k = 0; k < take; ++k) {
            const size_t i  = shown.size() - take + k;
            recent_shown[k] = static_cast<float>(shown[i] - shown[i - 1]);
        }
        summary->recent_shown_copied = static_cast<int32_t>(take);
    }
}

void register_clock_command() {
    register_control_command("clock", &clock_command);
}

namespace {

// The game loop tells the clock of each game frame it finished and of each rest an unpaced run skips.
[[maybe_unused]] const bool kGameClockHears =
    (game_frame_finished.listen(GameFrameFinishedPlace::frame_clock,
                                [](const GameFrameFinished& finished, void*) {
                                    // The event carries a stage, and only the recorded one makes a
                                    // stamp; stamping at others as well would add intervals that
                                    // are not whole game frames.
                                    if (finished.stage == GameFrameFinished::Stage::recorded) {
                                        clock_stamp_game_frame();
                                    }
                                }),
     loop_rest_skipped.listen(LoopRestSkippedPlace::frame_clock,
                              [](const LoopRestSkipped& skipped, void*) { skip_game_clock(skipped.ms); }),
     true);

}  // namespace
