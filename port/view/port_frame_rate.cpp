#include "port/view/port_frame_rate.h"

#include "engine/game/game_events.h"
#include "engine/game/game_view_calls.h"
#include "port/base/port_loop_switches.h"
#include "port/base/port_settings.h"
#include "port/svc/svc_presenter.h"
#include "port/view/port_frame_clock.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_video.h"

namespace {

int32_t  cached_setting     = -1;
uint64_t next_due           = 0;  // counter value; 0 for none
double   cached_refresh     = 60.0;
uint64_t last_refresh_query = 0;  // tick of the last query plus one; 0 for none

bool           display_given = false;
PresentDisplay given_display;

double display_refresh_hz() {
    return display_given ? given_display.refresh_hz : presenter_display_refresh_hz();
}
bool display_vsync() {
    return display_given ? given_display.vsync : presenter_has_vsync();
}

// The game's loop and its redraw read the limit's kind from the game's record of the clock: it is noted
// with every reading and change of the setting here.
void note_limit(int32_t setting) {
    game_clock_record.frame_rate_limit = setting;
}

}  // namespace

int32_t frame_rate_setting() {
    if (cached_setting < 0) {
        cached_setting = stored_frame_rate_choice();
        note_limit(cached_setting);
    }
    return cached_setting;
}

void set_frame_rate_setting(int32_t value) {
    cached_setting = value >= 6 || value < 0 ? 2 : value;
    note_limit(cached_setting);
    settings_set_number("vantrell", "frameRate", cached_setting);
    next_due = 0;
}

void forget_frame_rate_setting() {
    cached_setting     = -1;
    next_due           = 0;
    cached_refresh     = 60.0;
    last_refresh_query = 0;
    // The pacer reads the setting again at its next use; the game's record holds what it reads now.
    note_limit(stored_frame_rate_choice());
}

void set_present_display(const PresentDisplay* display) {
    display_given = display != nullptr;
    given_display = display != nullptr ? *display : PresentDisplay{};
}

double display_refresh_rate() {
    const uint64_t now = counter_to_ms(clock_counter(), clock_frequency());
    if (last_refresh_query == 0 || now + 1 - last_refresh_query >= 1000) {
        const double hz    = display_refresh_hz();
        cached_refresh     = hz > 20 ? hz : 60.0;
        last_refresh_query = now + 1;
    }
    return cached_refresh;
}

double target_present_rate() {
    double rate = 0;
    switch (frame_rate_setting()) {
        case 1:
            rate = 60;
            break;
        case 2:
            rate = display_refresh_rate();
            break;
        case 3:
            rate = 144;
            break;
        case 4:
            rate = 240;
            break;
        default:
            rate = 0;
            break;
    }
    if (display_vsync()) {
        const double refresh = display_refresh_rate();
        if (rate == 0 || rate > refresh) {
            rate = refresh;
        }
    }
    return rate;
}

bool present_due() {
    if (frame_rate_setting() == 0) {
        return false;
    }
    const double rate = target_present_rate();
    if (rate <= 0) {
        return true;
    }
    const uint64_t now = clock_counter();
    if (next_due != 0 && now < next_due) {
        return false;
    }
    const auto period = static_cast<uint64_t>(static_cast<double>(clock_frequency()) / rate);
    if (next_due != 0 && now - next_due < period) {
        next_due += period;
    } else {
        next_due = now + period;
    }
    return true;
}

double seconds_until_next_present() {
    if (frame_rate_setting() == 0) {
        return -1;
    }
    const uint64_t now = clock_counter();
    if (target_present_rate() != 0 && next_due != 0 && next_due > now) {
        return static_cast<double>(next_due - now) / static_cast<double>(clock_frequency());
    }
    return 0;
}

namespace {

// A game's passes read the limit from the game's record: as its run begins the setting is read into it.
[[maybe_unused]] const bool kPacerHearsTheRun =
    (game_run_beginning.listen(GameRunBeginningPlace::pacer,
                               [](const GameRunBeginning&, void*) { note_limit(frame_rate_setting()); }),
     true);

}  // namespace
