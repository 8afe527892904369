#include "platform/rest.h"

#include <cerrno>
#include <ctime>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <sys/prctl.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace plat {

namespace {

void lower_timer_slack_once() {
    static const bool lowered = [] {
        // One nanosecond is the least the kernel takes; 0 would mean "the default" again.
        return ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    }();
    (void)lowered;
}

timespec to_timespec(double seconds) {
    timespec time{};
    if (seconds <= 0) {
        return time;
    }
    const auto nanoseconds = static_cast<long long>(seconds * 1e9);
    time.tv_sec            = static_cast<time_t>(nanoseconds / 1000000000LL);
    time.tv_nsec           = static_cast<long>(nanoseconds % 1000000000LL);
    return time;
}

}  // namespace

RestWake rest_for(double seconds, int input_descriptor) {
    lower_timer_slack_once();
    timespec due = to_timespec(seconds);
    if (input_descriptor >= 0) {
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
            return RestWake::kInput;
        }
        pollfd watched{};
        watched.fd     = input_descriptor;
        watched.events = POLLIN;
        const int got  = ::ppoll(&watched, 1, &due, nullptr);
        if (got == 0) {
            return RestWake::kTimer;
        }
        return got > 0 ? RestWake::kInput : RestWake::kFailed;
    }
    // Without a descriptor the rest is a plain sleep; a signal cuts it short like input would.
    const int result = ::clock_nanosleep(CLOCK_MONOTONIC, 0, &due, nullptr);
    if (result == 0) {
        return RestWake::kTimer;
    }
    return result == EINTR ? RestWake::kInput : RestWake::kFailed;
}

int window_input_descriptor(void* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window == nullptr) {
        return -1;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    // A macro over the display record: no link to the X library is needed.
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

}  // namespace plat
