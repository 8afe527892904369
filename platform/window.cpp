#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace plat {

namespace {

std::mutex                posted_lock;
std::deque<WindowMessage> posted;
bool                      insert_on = false;
std::deque<WindowMessage> pending;  // an event can become several messages (text of several bytes)

struct WindowTimer {
    void*              window;
    uint64_t           id;
    uint32_t           period;
    uint64_t           due;
    WindowTimerRoutine routine;
};
std::vector<WindowTimer> timers;
uint64_t                 last_timer_id  = 0;
WindowFocusListener      focus_listener = nullptr;

// The first due timer in the order they were set, as its message.
bool take_due_timer(WindowMessage* out) {
    const uint64_t now = tick_count_ms();
    for (WindowTimer& t : timers) {
        if (t.due <= now) {
            t.due = now + t.period;
            *out  = {t.window, kMsgTimer, t.id, static_cast<int64_t>(reinterpret_cast<intptr_t>(t.routine)),
                     static_cast<uint32_t>(now)};
            return true;
        }
    }
    return false;
}

// Milliseconds until the earliest timer is due (0 when one is overdue), or -1 without timers.
int64_t until_next_timer() {
    if (timers.empty()) {
        return -1;
    }
    const uint64_t now  = tick_count_ms();
    uint64_t       next = UINT64_MAX;
    for (const WindowTimer& t : timers) {
        next = std::min(next, t.due);
    }
    return next <= now ? 0 : static_cast<int64_t>(next - now);
}

uint32_t virtual_key_of(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<uint32_t>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<uint32_t>('0' + (key - SDLK_0));
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return kKeyF1 + static_cast<uint32_t>(key - SDLK_F1);
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return kKeyPad0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
    }
    switch (key) {
        case SDLK_KP_0:
            return kKeyPad0;
        case SDLK_BACKSPACE:
            return kKeyBack;
        case SDLK_TAB:
            return kKeyTab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kKeyReturn;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return kKeyShift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return kKeyControl;
        case SDLK_LALT:
        case SDLK_RALT:
            return kKeyAlt;
        case SDLK_CAPSLOCK:
            return kKeyCapsLock;
        case SDLK_ESCAPE:
            return kKeyEscape;
        case SDLK_SPACE:
            return kKeySpace;
        case SDLK_PAGEUP:
            return kKeyPageUp;
        case SDLK_PAGEDOWN:
            return kKeyPageDown;
        case SDLK_END:
            return kKeyEnd;
        case SDLK_HOME:
            return kKeyHome;
        case SDLK_LEFT:
            return kKeyLeft;
        case SDLK_UP:
            return kKeyUp;
        case SDLK_RIGHT:
            return kKeyRight;
        case SDLK_DOWN:
            return kKeyDown;
        case SDLK_PRINTSCREEN:
            return kKeyPrint;
        case SDLK_INSERT:
            return kKeyInsert;
        case SDLK_DELETE:
            return kKeyDelete;
        case SDLK_NUMLOCKCLEAR:
            return kKeyNumLock;
        case SDLK_SCROLLLOCK:
            return kKeyScroll;
        default:
            return key > 0 && key < 128 ? static_cast<uint32_t>(key) : 0;
    }
}

void* window_of(uint32_t id) {
    return SDL_GetWindowFromID(id);
}

void add(void* window, uint32_t message, uint64_t wparam, int64_t lparam) {
    pending.push_back({window, message, wparam, lparam});
}

// Turns one SDL event into its messages.
void translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint32_t vk = virtual_key_of(e.key.keysym.sym);
            if (vk == 0) {
                return;
            }
            if (vk == kKeyInsert && e.type == SDL_KEYDOWN && !e.key.repeat) {
                insert_on = !insert_on;
            }
            const bool alt    = (e.key.keysym.mod & KMOD_ALT) != 0;
            int64_t    lparam = alt ? kKeyAltContext : 0;
            if (e.key.repeat || e.type == SDL_KEYUP) {
                lparam |= kKeyWasDown;
            }
            const bool down = e.type == SDL_KEYDOWN;
            add(window_of(e.key.windowID),
                alt || vk == kKeyAlt ? (down ? kMsgSysKeyDown : kMsgSysKeyUp)
                                     : (down ? kMsgKeyDown : kMsgKeyUp),
                vk, lparam);
            // Text comes from the key itself for the keys that write no text event of SDL's own.
            if (down && (vk == kKeyReturn || vk == kKeyBack || vk == kKeyEscape || vk == kKeyTab)) {
                add(window_of(e.key.windowID), alt ? kMsgSysChar : kMsgChar, vk, lparam);
            }
            return;
        }
        case SDL_TEXTINPUT:
            for (const char* p = e.text.text; *p != '\0'; ++p) {
                add(window_of(e.text.windowID), kMsgChar, static_cast<uint8_t>(*p), 0);
            }
            return;
        case SDL_MOUSEMOTION:
            add(window_of(e.motion.windowID), kMsgMouseMove, 0, pack_position(e.motion.x, e.motion.y));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint32_t base = 0;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT:
                    base = kMsgLeftDown;
                    break;
                case SDL_BUTTON_RIGHT:
                    base = kMsgRightDown;
                    break;
                case SDL_BUTTON_MIDDLE:
                    base = kMsgMiddleDown;
                    break;
                default:
                    return;
            }
            const bool     down    = e.type == SDL_MOUSEBUTTONDOWN;
            const uint32_t message = down ? (e.button.clicks == 2 ? base + 2 : base) : base + 1;
            add(window_of(e.button.windowID), message, 0, pack_position(e.button.x, e.button.y));
            return;
        }
        case SDL_MOUSEWHEEL: {
            // Touchpads give fractions of a notch; they go on as small deltas for the engine to add up.
            const float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            const int   delta   = static_cast<int>(std::lround(notches * kWheelStep));
            if (delta != 0) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                add(window_of(e.wheel.windowID), kMsgMouseWheel, uint64_t(uint16_t(int16_t(delta))) << 16,
                    pack_position(x, y));
            }
            return;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (focus_listener != nullptr) {
                        focus_listener(true);
                    }
                    add(window_of(e.window.windowID), kMsgActivateApp, 1, 0);
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (focus_listener != nullptr) {
                        focus_listener(false);
                    }
                    add(window_of(e.window.windowID), kMsgActivateApp, 0, 0);
                    return;
                case SDL_WINDOWEVENT_EXPOSED:
                    add(window_of(e.window.windowID), kMsgPaint, 0, 0);
                    return;
                case SDL_WINDOWEVENT_CLOSE:
                    add(window_of(e.window.windowID), kMsgSysCommand, kSysCommandClose, 0);
                    return;
                default:
                    return;
            }
        case SDL_QUIT:
            add(nullptr, kMsgSysCommand, kSysCommandClose, 0);
            return;
        default:
            return;
    }
}

bool take(WindowMessage* out) {
    {
        std::lock_guard<std::mutex> hold(posted_lock);
        if (!posted.empty()) {
            *out = posted.front();
            posted.pop_front();
            return true;
        }
    }
    if (!pending.empty()) {
        *out = pending.front();
        pending.pop_front();
        return true;
    }
    return false;
}

}  // namespace

void* create_window(const char* title, int width, int height, std::string* error, bool for_gpu) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return nullptr;
    }
    SDL_Window* window =
        SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_SHOWN | (for_gpu ? SDL_WINDOW_VULKAN : 0));
    if (window == nullptr && error != nullptr) {
        *error = SDL_GetError();
    }
    if (window != nullptr) {
        SDL_StartTextInput();
    }
    return window;
}

bool windows_offscreen() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

void* create_hidden_window(const char* title, int width, int height, bool offscreen, std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        const char* x11     = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool  display = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
        // A driver the user named is theirs to choose; otherwise a machine without a screen gets the one
        // driver that needs none.
        if ((offscreen || !display) && std::getenv("SDL_VIDEODRIVER") == nullptr) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error != nullptr) {
                *error = SDL_GetError();
            }
            return nullptr;
        }
    }
    SDL_Window* window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_HIDDEN);
    if (window == nullptr && error != nullptr) {
        *error = SDL_GetError();
    }
    if (window != nullptr) {
        SDL_StartTextInput();
    }
    return window;
}

void destroy_window(void* window) {
    if (window != nullptr) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    }
}

bool peek_window_message(WindowMessage* out) {
    if (take(out)) {
        return true;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            translate(e);
            if (take(out)) {
                return true;
            }
        }
    }
    // Timers only once nothing else waits, so that a short period never starves input.
    return take_due_timer(out);
}

bool wait_window_message(WindowMessage* out, int timeout_ms) {
    if (take(out)) {
        return true;
    }
    const int64_t until = until_next_timer();
    const int     wait  = until < 0 ? timeout_ms : static_cast<int>(std::min<int64_t>(timeout_ms, until));
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, wait) == 1) {
            translate(e);
        }
    } else if (until >= 0 && wait > 0) {
        sleep_ms(static_cast<uint32_t>(wait));  // no events without a window: only a timer can come
    }
    return peek_window_message(out);
}

void post_window_message(const WindowMessage& message) {
    std::lock_guard<std::mutex> hold(posted_lock);
    posted.push_back(message);
}

uint64_t set_window_timer(void* window, uint64_t id, uint32_t period_ms, WindowTimerRoutine routine) {
    const uint64_t due = tick_count_ms() + period_ms;
    if (window == nullptr) {
        id = ++last_timer_id;
    } else {
        for (WindowTimer& t : timers) {
            if (t.window == window && t.id == id) {
                t.period  = period_ms;
                t.routine = routine;
                t.due     = due;
                return id;
            }
        }
    }
    timers.push_back({window, id, period_ms, due, routine});
    return id == 0 ? 1 : id;
}

bool remove_window_timer(void* window, uint64_t id) {
    for (auto t = timers.begin(); t != timers.end(); ++t) {
        if (t->id == id && (window == nullptr || t->window == window)) {
            timers.erase(t);
            return true;
        }
    }
    return false;
}

bool window_timer_set(void* window, uint64_t id) {
    return std::any_of(timers.begin(), timers.end(), [&](const WindowTimer& t) {
        return t.id == id && (window == nullptr || t.window == window);
    });
}

bool dispatch_window_timer(const WindowMessage& message) {
    if (message.message != kMsgTimer || message.lparam == 0) {
        return false;
    }
    auto routine = reinterpret_cast<WindowTimerRoutine>(static_cast<intptr_t>(message.lparam));
    routine(message.window, kMsgTimer, message.wparam, message.time);
    return true;
}

void set_window_focus_listener(WindowFocusListener listener) {
    focus_listener = listener;
}

bool toggle_key_on(uint32_t virtual_key) {
    if (virtual_key == kKeyInsert) {
        return insert_on;
    }
    const SDL_Keymod mod = SDL_GetModState();
    switch (virtual_key) {
        case kKeyNumLock:
            return (mod & KMOD_NUM) != 0;
        case kKeyCapsLock:
            return (mod & KMOD_CAPS) != 0;
        case kKeyScroll:
            return (mod & KMOD_SCROLL) != 0;
        default:
            return false;
    }
}

}  // namespace plat
