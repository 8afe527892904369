#include "platform/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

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

// Bits of a key-state entry.
constexpr uint8_t kDownBit    = 0x80;
constexpr uint8_t kToggledBit = 0x01;

constexpr int64_t kKeyTransition = int64_t(1) << 31;
constexpr int64_t kKeyExtended   = int64_t(1) << 24;

// How long after prefer_utf8_characters characters from 128 up come as UTF-8 bytes: longer than a frame of
// the front end, which asks again at each.
constexpr uint64_t kUtf8PreferenceMs = 250;
// Waiting never sleeps longer than this, so that a message posted without waking SDL is still taken soon.
constexpr int kLongestWaitMs = 100;

std::mutex                    inbox_lock;
std::deque<PortWindowMessage> inbox;  // posts of any thread, moved to the queue by the main thread
std::deque<PortWindowMessage> queue;
uint32_t                      wake_event = 0;  // SDL's user event that wakes a waiting get

WindowProc    window_procedure = nullptr;
SDL_Window*   game_window      = nullptr;
void*         capture_window   = nullptr;
float         mouse_x          = 0.0f;
float         mouse_y          = 0.0f;
PointerRecord pointer;  // the host's pointer over the game window (window.h)
float         wheel_remainder = 0.0f;
uint64_t      utf8_deadline   = 0;
int           cursor_count    = 0;
uint8_t       key_states[256];

struct WindowTimer {
    void*              window;
    uint64_t           id;
    uint32_t           period;
    uint64_t           due;
    WindowTimerRoutine routine;
};
std::vector<WindowTimer> timers;
// The layer's own ids (those of null-window timers) count up from far above the small constant ids the
// program gives its windows' timers, and skip any id a live timer holds: a null window's remove takes the
// first timer of that id, so a shared id (the net countdown's third start against the music timer's id 3)
// took the other timer away.
constexpr uint64_t  kFirstLayerTimerId = 0x10000;
uint64_t            last_timer_id      = kFirstLayerTimerId - 1;
WindowFocusListener focus_listener     = nullptr;
DisplayListListener display_listener   = nullptr;
PointerSpeedHook    pointer_speed      = nullptr;

uint32_t now_ms() {
    return static_cast<uint32_t>(tick_count_ms());
}

bool down(uint32_t vk) {
    return (key_states[vk & 0xFF] & kDownBit) != 0;
}

// Alt is the context of a key: down, with Ctrl up (Ctrl+Alt is AltGr on many layouts, which types text).
bool alt_context() {
    return down(kKeyAlt) && !down(kKeyControl);
}

bool is_key_message(uint32_t message) {
    return message == kMsgKeyDown || message == kMsgKeyUp || message == kMsgSysKeyDown ||
           message == kMsgSysKeyUp || message == kMsgChar || message == kMsgSysChar;
}

// A quick Alt+M comes as four events in one pump: by the time the M is taken, Alt is up again. So each key
// message keeps the modifiers of its own moment, and what it means (an accelerator, the character it makes)
// is read from them, as the classic key state follows the messages taken.
uint32_t modifiers_now() {
    return kModifiersStamped | (down(kKeyShift) ? kModifierShift : 0) |
           (down(kKeyControl) ? kModifierControl : 0) | (down(kKeyAlt) ? kModifierAlt : 0);
}

bool modifier_down(uint32_t modifiers, uint32_t vk) {
    if ((modifiers & kModifiersStamped) == 0) {
        return down(vk);
    }
    const uint32_t bit = vk == kKeyShift     ? kModifierShift
                         : vk == kKeyControl ? kModifierControl
                                             : kModifierAlt;
    return (modifiers & bit) != 0;
}

void queue_back(uint32_t message, uint64_t wparam, int64_t lparam) {
    queue.push_back({game_window, message, wparam, lparam, now_ms(), 0, 0,
                     is_key_message(message) ? modifiers_now() : 0});
}

// The first due timer in the order they were set, as its message.
bool take_due_timer(PortWindowMessage* out) {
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

// --- keys -------------------------------------------------------------------------------------------------

struct KeyCode {
    uint8_t vk;
    uint8_t vk_numlock_off;  // the keypad's second meaning, 0 for other keys
    uint8_t scan;
    bool    extended;
};

// The scan codes of the letters A to Z.
constexpr uint8_t kLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct ScancodeKey {
    uint16_t scancode;
    KeyCode  key;
};
constexpr ScancodeKey kOtherKeys[] = {
    {39, {48, 0, 0x0B, false}},   {40, {13, 0, 0x1C, false}},   {41, {27, 0, 0x01, false}},
    {42, {8, 0, 0x0E, false}},    {43, {9, 0, 0x0F, false}},    {44, {32, 0, 0x39, false}},
    {45, {189, 0, 0x0C, false}},  {46, {187, 0, 0x0D, false}},  {47, {219, 0, 0x1A, false}},
    {48, {221, 0, 0x1B, false}},  {49, {220, 0, 0x2B, false}},  {100, {226, 0, 0x56, false}},
    {51, {186, 0, 0x27, false}},  {52, {222, 0, 0x28, false}},  {53, {192, 0, 0x29, false}},
    {54, {188, 0, 0x33, false}},  {55, {190, 0, 0x34, false}},  {56, {191, 0, 0x35, false}},
    {57, {20, 0, 0x3A, false}},   {70, {44, 0, 0x37, true}},    {71, {145, 0, 0x46, false}},
    {72, {19, 0, 0x45, false}},   {73, {45, 0, 0x52, true}},    {74, {36, 0, 0x47, true}},
    {75, {33, 0, 0x49, true}},    {76, {46, 0, 0x53, true}},    {77, {35, 0, 0x4F, true}},
    {78, {34, 0, 0x51, true}},    {79, {39, 0, 0x4D, true}},    {80, {37, 0, 0x4B, true}},
    {81, {40, 0, 0x50, true}},    {82, {38, 0, 0x48, true}},    {83, {144, 0, 0x45, true}},
    {84, {111, 0, 0x35, true}},   {85, {106, 0, 0x37, false}},  {86, {109, 0, 0x4A, false}},
    {87, {107, 0, 0x4E, false}},  {88, {13, 0, 0x1C, true}},    {89, {97, 35, 0x4F, false}},
    {90, {98, 40, 0x50, false}},  {91, {99, 34, 0x51, false}},  {92, {100, 37, 0x4B, false}},
    {93, {101, 12, 0x4C, false}}, {94, {102, 39, 0x4D, false}}, {95, {103, 36, 0x47, false}},
    {96, {104, 38, 0x48, false}}, {97, {105, 33, 0x49, false}}, {98, {96, 45, 0x52, false}},
    {99, {110, 46, 0x53, false}}, {101, {93, 0, 0x5D, true}},   {104, {124, 0, 0x64, false}},
    {105, {125, 0, 0x65, false}}, {106, {126, 0, 0x66, false}}, {224, {17, 0, 0x1D, false}},
    {225, {16, 0, 0x2A, false}},  {226, {18, 0, 0x38, false}},  {227, {91, 0, 0x5B, true}},
    {228, {17, 0, 0x1D, true}},   {229, {16, 0, 0x36, false}},  {230, {18, 0, 0x38, true}},
    {231, {92, 0, 0x5C, true}},
};

// The key an SDL key event stands for; vk 0 for a key the engine does not know.
KeyCode key_of(const SDL_Keysym& sym) {
    const int  sc     = sym.scancode;
    const bool letter = sym.sym >= SDLK_a && sym.sym <= SDLK_z;
    // The layout decides which letter a key is, so that the engine's letter keys follow what the key shows.
    const auto layout_letter = static_cast<uint8_t>('A' + (sym.sym - SDLK_a));
    if (sc >= 4 && sc <= 29) {
        return {letter ? layout_letter : static_cast<uint8_t>('A' + (sc - 4)), 0, kLetterScans[sc - 4],
                false};
    }
    if (sc >= 30 && sc <= 38) {
        return {static_cast<uint8_t>(49 + (sc - 30)), 0, static_cast<uint8_t>(2 + (sc - 30)), false};
    }
    if (sc >= 58 && sc <= 69) {
        const uint8_t scan =
            sc <= 67 ? static_cast<uint8_t>(59 + (sc - 58)) : static_cast<uint8_t>(sc == 68 ? 87 : 88);
        return {static_cast<uint8_t>(112 + (sc - 58)), 0, scan, false};
    }
    for (const ScancodeKey& k : kOtherKeys) {
        if (k.scancode == sc) {
            KeyCode key = k.key;
            if (key.vk_numlock_off != 0 && (sym.mod & KMOD_NUM) == 0) {
                key.vk = key.vk_numlock_off;
            }
            return key;
        }
    }
    if (letter) {
        return {layout_letter, 0, 0, false};
    }
    return {0, 0, 0, false};
}

// The side-specific entry of a modifier key, or 0.
uint32_t side_entry(uint32_t vk, bool right) {
    switch (vk) {
        case kKeyShift:
            return right ? kKeyRightShift : kKeyLeftShift;
        case kKeyControl:
            return right ? kKeyRightControl : kKeyLeftControl;
        case kKeyAlt:
            return right ? kKeyRightAlt : kKeyLeftAlt;
        default:
            return 0;
    }
}

// A press of the entry: it toggles when it was up.
void press_entry(uint32_t entry) {
    uint8_t& s = key_states[entry & 0xFF];
    if ((s & kDownBit) == 0) {
        s ^= kToggledBit;
    }
    s |= kDownBit;
}

void release_entry(uint32_t entry) {
    key_states[entry & 0xFF] &= static_cast<uint8_t>(~kDownBit);
}

// A modifier stays down while either of its sides is.
void settle_modifiers() {
    const uint32_t sides[3][3] = {{kKeyShift, kKeyLeftShift, kKeyRightShift},
                                  {kKeyControl, kKeyLeftControl, kKeyRightControl},
                                  {kKeyAlt, kKeyLeftAlt, kKeyRightAlt}};
    for (const auto& m : sides) {
        if (down(m[1]) || down(m[2])) {
            key_states[m[0]] |= kDownBit;
        }
    }
}

// The system pair for Alt combinations, F10 and Alt itself; the plain pair otherwise.
bool system_key(uint32_t vk) {
    return alt_context() || vk == kKeyF10 || (vk == kKeyAlt && !down(kKeyControl));
}

void translate_key_event(const SDL_KeyboardEvent& e) {
    const KeyCode key = key_of(e.keysym);
    if (key.vk == 0) {
        return;
    }
    const uint32_t vk         = key.vk;
    const bool     pressed    = e.type == SDL_KEYDOWN;
    const bool     was_down   = down(vk);
    const bool     right_side = e.keysym.scancode >= SDL_SCANCODE_RCTRL;
    const uint32_t side       = side_entry(vk, right_side);
    if (pressed) {
        press_entry(vk);
        if (side != 0) {
            press_entry(side);
        }
    } else {
        release_entry(vk);
        if (side != 0) {
            release_entry(side);
        }
        settle_modifiers();
    }
    const bool system = system_key(vk);
    int64_t    lparam = 1 | int64_t(key.scan) << 16;
    if (key.extended) {
        lparam |= kKeyExtended;
    }
    if (alt_context() || (pressed && vk == kKeyAlt)) {
        lparam |= kKeyAltContext;
    }
    if (pressed) {
        if (was_down || e.repeat != 0) {
            lparam |= kKeyWasDown;
        }
        queue_back(system ? kMsgSysKeyDown : kMsgKeyDown, vk, lparam);
    } else {
        queue_back(system ? kMsgSysKeyUp : kMsgKeyUp, vk, lparam | kKeyWasDown | kKeyTransition);
    }
}

// --- characters -------------------------------------------------------------------------------------------

// The code points that the Western code page puts at 128 to 159 (0 where it has none).
constexpr uint16_t kCodePageHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void queue_character(uint32_t byte) {
    queue_back(kMsgChar, byte, 1);
}

// The code points of a UTF-8 text; a broken sequence gives the replacement character and moves on a byte.
std::vector<uint32_t> code_points(const char* text) {
    std::vector<uint32_t> out;
    const auto*           p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        const uint8_t b    = *p;
        int           more = b < 0x80             ? 0
                             : (b & 0xE0) == 0xC0 ? 1
                             : (b & 0xF0) == 0xE0 ? 2
                             : (b & 0xF8) == 0xF0 ? 3
                                                  : -1;
        if (more < 0) {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        uint32_t c  = more == 0 ? b : b & (0x3F >> more);
        bool     ok = true;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = c << 6 | (p[i] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        out.push_back(c);
        p += more + 1;
    }
    return out;
}

// --- mouse ------------------------------------------------------------------------------------------------

// A window point in client pixels, each coordinate cut to 16 bits as the classic parameter keeps them.
int64_t scale_mouse_point(float x, float y) {
    const float density = window_pixel_density();
    return pack_position(static_cast<int>(x * density), static_cast<int>(y * density));
}

// SDL's renderer, once it has a logical size, rewrites a mouse event's point into that size; the window
// procedure takes window points under every presenter (it maps them to the frame itself), so the rewrite
// is undone here. Without it a click under SDL's renderer was mapped twice and landed off its target.
void event_window_point(uint32_t window_id, int x, int y, float* out_x, float* out_y) {
    *out_x                 = static_cast<float>(x);
    *out_y                 = static_cast<float>(y);
    SDL_Window*   window   = SDL_GetWindowFromID(window_id);
    SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
    int           lw = 0, lh = 0;
    if (renderer != nullptr) {
        SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    }
    if (lw > 0 && lh > 0) {
        int wx = 0, wy = 0;
        SDL_RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
        *out_x = static_cast<float>(wx);
        *out_y = static_cast<float>(wy);
    }
}

bool game_window_event(uint32_t window_id) {
    return game_window != nullptr && window_id == SDL_GetWindowID(game_window);
}

// The host's own place of the pointer, in client pixels: its state, not an event's point, which a
// renderer's logical size has rewritten.
void take_host_pointer() {
    int px = 0, py = 0;
    SDL_GetMouseState(&px, &py);
    const float density = window_pixel_density();
    pointer.x           = static_cast<int>(static_cast<float>(px) * density);
    pointer.y           = static_cast<int>(static_cast<float>(py) * density);
}

void translate_motion(const SDL_MouseMotionEvent& e) {
    if (game_window_event(e.windowID)) {
        pointer.over_window = true;
    }
    take_host_pointer();
    event_window_point(e.windowID, e.x, e.y, &mouse_x, &mouse_y);
    int cx = 0, cy = 0;
    if (pointer_speed != nullptr && pointer_speed(&cx, &cy)) {
        const float density = window_pixel_density();
        mouse_x             = (static_cast<float>(cx) + 0.5f) / density;
        mouse_y             = (static_cast<float>(cy) + 0.5f) / density;
    }
    queue_back(kMsgMouseMove, mouse_key_flags(), scale_mouse_point(mouse_x, mouse_y));
}

void translate_button(const SDL_MouseButtonEvent& e) {
    uint32_t entry = 0, base = 0;
    switch (e.button) {
        case SDL_BUTTON_LEFT:
            entry = kKeyLeftButton;
            base  = kMsgLeftDown;
            break;
        case SDL_BUTTON_RIGHT:
            entry = kKeyRightButton;
            base  = kMsgRightDown;
            break;
        case SDL_BUTTON_MIDDLE:
            entry = kKeyMiddleButton;
            base  = kMsgMiddleDown;
            break;
        default:
            return;
    }
    event_window_point(e.windowID, e.x, e.y, &mouse_x, &mouse_y);
    const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
    uint32_t   message = base + 1;
    if (pressed) {
        key_states[entry] |= kDownBit;
        // Every second click of a run is a double click, so that a third quick click is a press again.
        message = e.clicks >= 2 && e.clicks % 2 == 0 ? base + 2 : base;
    } else {
        release_entry(entry);
    }
    queue_back(message, mouse_key_flags(), scale_mouse_point(mouse_x, mouse_y));
}

void translate_wheel(const SDL_MouseWheelEvent& e) {
    const float amount = e.preciseY * (e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
    // Touchpads give fractions of a notch: they add up, and only whole notches go out, so that a slow
    // scroll is never lost and the engine always sees steps of 120.
    wheel_remainder += amount * static_cast<float>(kWheelStep);
    const auto whole = static_cast<int32_t>(std::trunc(wheel_remainder / kWheelStep)) * kWheelStep;
    if (whole == 0) {
        return;
    }
    wheel_remainder -= static_cast<float>(whole);
    int wx = 0, wy = 0;
    if (game_window != nullptr) {
        SDL_GetWindowPosition(game_window, &wx, &wy);
    }
    const float density = window_pixel_density();
    // The wheel's point is a screen point, as the classic message has it.
    const int64_t lparam = pack_position(wx + static_cast<int>(static_cast<float>(e.mouseX) * density),
                                         wy + static_cast<int>(static_cast<float>(e.mouseY) * density));
    queue_back(kMsgMouseWheel, mouse_key_flags() | uint64_t(uint16_t(int16_t(whole))) << 16, lparam);
}

void focus_lost() {
    for (uint8_t& s : key_states) {
        s &= static_cast<uint8_t>(~kDownBit);
    }
    if (capture_window != nullptr) {
        capture_window = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
        queue_back(kMsgCaptureChanged, 0, 0);
    }
    if (focus_listener != nullptr) {
        focus_listener(false);
    }
    queue_back(kMsgActivateApp, 0, 0);
}

// Turns one SDL event into its messages.
void translate_sdl_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            translate_key_event(e.key);
            return;
        case SDL_TEXTINPUT:
            // Alt combinations reach the engine as system characters through translate_key_message.
            if (alt_context()) {
                return;
            }
            for (uint32_t c : code_points(e.text.text)) {
                post_character(c);
            }
            return;
        case SDL_MOUSEMOTION:
            translate_motion(e.motion);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            translate_button(e.button);
            return;
        case SDL_MOUSEWHEEL:
            translate_wheel(e.wheel);
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_LEAVE:
                    if (game_window_event(e.window.windowID)) {
                        pointer.over_window = e.window.event == SDL_WINDOWEVENT_ENTER;
                    }
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (game_window_event(e.window.windowID)) {
                        pointer.window_in_front = true;
                    }
                    if (focus_listener != nullptr) {
                        focus_listener(true);
                    }
                    queue_back(kMsgActivateApp, 1, 0);
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (game_window_event(e.window.windowID)) {
                        pointer.window_in_front = false;
                    }
                    focus_lost();
                    return;
                case SDL_WINDOWEVENT_EXPOSED:
                    queue_back(kMsgPaint, 0, 0);
                    return;
                case SDL_WINDOWEVENT_CLOSE:
                    queue_back(kMsgSysCommand, kSysCommandClose, 0);
                    return;
                default:
                    return;
            }
        case SDL_DISPLAYEVENT:
            if (display_listener != nullptr) {
                display_listener();
            }
            return;
        case SDL_QUIT:
            queue_back(kMsgSysCommand, kSysCommandClose, 0);
            return;
        default:
            return;
    }
}

void drain_inbox() {
    std::lock_guard<std::mutex> hold(inbox_lock);
    while (!inbox.empty()) {
        queue.push_back(inbox.front());
        inbox.pop_front();
    }
}

bool take(PortWindowMessage* out) {
    drain_inbox();
    if (queue.empty()) {
        return false;
    }
    *out = queue.front();
    queue.pop_front();
    const float density = window_pixel_density();
    out->x              = static_cast<int16_t>(static_cast<int>(mouse_x * density));
    out->y              = static_cast<int16_t>(static_cast<int>(mouse_y * density));
    return true;
}

void pump_sdl_events() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        translate_sdl_event(e);
    }
}

void start_text_input() {
    SDL_StartTextInput();
}

void take_toggles_from_keyboard() {
    const SDL_Keymod               mod       = SDL_GetModState();
    const std::pair<uint32_t, int> toggles[] = {
        {kKeyCapsLock, KMOD_CAPS}, {kKeyNumLock, KMOD_NUM}, {kKeyScroll, KMOD_SCROLL}};
    for (const auto& [vk, bit] : toggles) {
        key_states[vk] = static_cast<uint8_t>((key_states[vk] & ~kToggledBit) | ((mod & bit) != 0 ? 1 : 0));
    }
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
        start_text_input();
    }
    return window;
}

bool windows_offscreen() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

namespace {

constexpr int      kDisplayAttempts = 4;
constexpr uint32_t kDisplayPauseMs  = 250;
bool               display_missed   = false;

bool start_video(bool offscreen, std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    const char* x11     = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool  display = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    // A driver the user named is theirs to choose; otherwise a machine without a screen gets the one driver
    // that needs none.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        // The hint outlives the video subsystem: a window shown on the display after an offscreen one (a
        // hidden run, then a shown one in one process) would get the offscreen driver again, without Vulkan.
        if (offscreen || !display) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        } else {
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        }
    }
    // SDL takes its offscreen driver when the display named does not answer. A display that is only slow
    // at that moment (a loaded machine, a server just started) is asked again before the window goes
    // nowhere; the caller tells the user when it still does not answer.
    for (int attempt = 0;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error != nullptr) {
                *error = SDL_GetError();
            }
            return false;
        }
        display_missed =
            display && !offscreen && std::getenv("SDL_VIDEODRIVER") == nullptr && windows_offscreen();
        if (!display_missed || attempt == kDisplayAttempts - 1) {
            return true;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sleep_ms(kDisplayPauseMs);
    }
}

}  // namespace

bool display_not_opened() {
    return display_missed;
}

void* create_hidden_window(const char* title, int width, int height, bool offscreen, std::string* error) {
    if (!start_video(offscreen, error)) {
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_HIDDEN);
    if (window == nullptr && error != nullptr) {
        *error = SDL_GetError();
    }
    if (window != nullptr) {
        start_text_input();
    }
    return window;
}

void* create_game_window(WindowProc procedure, const char* caption, bool offscreen, std::string* error) {
    window_procedure = procedure;
    if (!start_video(offscreen, error)) {
        return nullptr;
    }
    // The GPU presenter's swapchain needs a Vulkan window; it is asked for only when the loader opens, as
    // SDL would refuse the window otherwise. SDL's renderer draws on either kind.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (SDL_Vulkan_LoadLibrary(nullptr) == 0) {
        flags |= SDL_WINDOW_VULKAN;
    }
    SDL_Window* window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 640, 480, flags);
    if (window == nullptr && (flags & SDL_WINDOW_VULKAN) != 0) {
        window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                  480, SDL_WINDOW_HIDDEN);
    }
    if (window == nullptr) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return nullptr;
    }
    game_window = window;
    pointer     = {};
    start_text_input();
    take_toggles_from_keyboard();
    if (wake_event == 0) {
        const Uint32 got = SDL_RegisterEvents(1);
        wake_event       = got == static_cast<Uint32>(-1) ? 0 : got;
    }
    return window;
}

void* main_window_handle() {
    return game_window;
}

bool window_minimised(void* window) {
    return window != nullptr &&
           (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_MINIMIZED) != 0;
}

void destroy_window(void* window) {
    if (window == nullptr) {
        return;
    }
    if (window == game_window) {
        game_window    = nullptr;
        capture_window = nullptr;
        pointer        = {};
        // The front end's wish for UTF-8 characters was the closed window's: the next one starts without it.
        utf8_deadline = 0;
    }
    SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

bool peek_window_message(PortWindowMessage* out) {
    if (take(out)) {
        return true;
    }
    pump_sdl_events();
    if (take(out)) {
        return true;
    }
    // Timers only once nothing else waits, so that a short period never starves input.
    return take_due_timer(out);
}

bool wait_window_message(PortWindowMessage* out, int timeout_ms) {
    if (peek_window_message(out)) {
        return true;
    }
    const int64_t until = until_next_timer();
    const int     wait  = until < 0 ? timeout_ms : static_cast<int>(std::min<int64_t>(timeout_ms, until));
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, wait) == 1) {
            translate_sdl_event(e);
        }
    } else if (wait > 0) {
        sleep_ms(static_cast<uint32_t>(std::min(wait, kLongestWaitMs)));  // no events without video
    }
    return peek_window_message(out);
}

bool get_window_message(PortWindowMessage* out) {
    while (!wait_window_message(out, kLongestWaitMs)) {
    }
    return out->message != kMsgQuit;
}

int64_t dispatch_window_message(const PortWindowMessage& message) {
    if (dispatch_window_timer(message)) {
        return 0;
    }
    if (window_procedure == nullptr || message.window == nullptr) {
        return 0;
    }
    return window_procedure(message.window, message.message, message.wparam, message.lparam);
}

bool translate_key_message(const PortWindowMessage& message) {
    if (message.message != kMsgKeyDown && message.message != kMsgSysKeyDown) {
        return false;
    }
    const auto vk        = static_cast<uint32_t>(message.wparam);
    uint32_t   character = 0;
    if (vk == kKeyBack || vk == kKeyTab || vk == kKeyReturn || vk == kKeyEscape) {
        character = vk;
    } else if (modifier_down(message.modifiers, kKeyControl) && !modifier_down(message.modifiers, kKeyAlt) &&
               vk >= 'A' && vk <= 'Z') {
        character = vk - 'A' + 1;
    } else if (message.message == kMsgSysKeyDown) {
        if (vk >= 'A' && vk <= 'Z') {
            character = modifier_down(message.modifiers, kKeyShift) ? vk : vk - 'A' + 'a';
        } else if ((vk >= '0' && vk <= '9') || vk == kKeySpace) {
            character = vk;
        }
    }
    if (character == 0) {
        return false;
    }
    PortWindowMessage made = message;
    made.message           = message.message == kMsgSysKeyDown ? kMsgSysChar : kMsgChar;
    made.wparam            = character;
    queue.push_front(made);
    return true;
}

void post_window_message(const PortWindowMessage& message) {
    {
        std::lock_guard<std::mutex> hold(inbox_lock);
        inbox.push_back(message);
        if (inbox.back().window == nullptr) {
            inbox.back().window = game_window;
        }
        if (inbox.back().time == 0) {
            inbox.back().time = now_ms();
        }
    }
    // A waiting get wakes at once rather than at the end of its wait.
    if (wake_event != 0 && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Event e{};
        e.type = wake_event;
        SDL_PushEvent(&e);
    }
}

bool post_window_message(void* window, uint32_t message, uint64_t wparam, int64_t lparam) {
    post_window_message(PortWindowMessage{window, message, wparam, lparam});
    return true;
}

int64_t default_window_proc(void* window, uint32_t message, uint64_t wparam, int64_t lparam) {
    // Alt+F4 closes the window as the system's own key for it; where a window manager takes the key first,
    // its close request comes as the close command all the same.
    if (message == kMsgSysKeyDown && wparam == kKeyF4 && (lparam & kKeyAltContext) != 0) {
        post_window_message(window, kMsgSysCommand, kSysCommandClose, 0);
    } else if (message == kMsgSysCommand && (wparam & 0xFFF0) == kSysCommandClose) {
        post_window_message(window, kMsgClose, 0, 0);
    } else if (message == kMsgClose) {
        post_window_message(window, kMsgDestroy, 0, 0);
    }
    return 0;
}

uint64_t set_window_timer(void* window, uint64_t id, uint32_t period_ms, WindowTimerRoutine routine) {
    const uint64_t due = tick_count_ms() + period_ms;
    if (window == nullptr) {
        const auto held = [](uint64_t candidate) {
            return std::any_of(timers.begin(), timers.end(),
                               [&](const WindowTimer& t) { return t.id == candidate; });
        };
        do {
            id = ++last_timer_id;
        } while (held(id));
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

bool dispatch_window_timer(const PortWindowMessage& message) {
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

void set_display_list_listener(DisplayListListener listener) {
    display_listener = listener;
}

void set_pointer_speed_hook(PointerSpeedHook hook) {
    pointer_speed = hook;
}

uint16_t key_state(uint32_t virtual_key) {
    const uint8_t s = key_states[virtual_key & 0xFF];
    return static_cast<uint16_t>(((s & kDownBit) != 0 ? 0x8000 : 0) | (s & kToggledBit));
}

bool toggle_key_on(uint32_t virtual_key) {
    return (key_states[virtual_key & 0xFF] & kToggledBit) != 0;
}

void reset_key_states() {
    std::memset(key_states, 0, sizeof key_states);
}

uint64_t mouse_key_flags() {
    uint64_t flags = 0;
    flags |= down(kKeyLeftButton) ? kMouseFlagLeft : 0;
    flags |= down(kKeyRightButton) ? kMouseFlagRight : 0;
    flags |= down(kKeyMiddleButton) ? kMouseFlagMiddle : 0;
    flags |= down(kKeyShift) ? kMouseFlagShift : 0;
    flags |= down(kKeyControl) ? kMouseFlagControl : 0;
    return flags;
}

void* capture_mouse(void* window) {
    void* previous = capture_window;
    capture_window = window;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_CaptureMouse(window != nullptr ? SDL_TRUE : SDL_FALSE);
    }
    return previous;
}

bool release_mouse_capture() {
    void* had      = capture_window;
    capture_window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_CaptureMouse(SDL_FALSE);
    }
    if (had != nullptr && window_procedure != nullptr) {
        window_procedure(had, kMsgCaptureChanged, 0, 0);
    }
    return true;
}

void* mouse_capture_window() {
    return capture_window;
}

int show_cursor_count(bool show) {
    cursor_count += show ? 1 : -1;
    return cursor_count;
}

void prefer_utf8_characters() {
    utf8_deadline = tick_count_ms() + kUtf8PreferenceMs;
}

void post_character(uint32_t c) {
    if (c == 0xFFFD) {
        return;
    }
    if (c < 128) {
        // Control characters come from translate_key_message, which knows their key.
        if (c >= 32) {
            queue_character(c);
        }
        return;
    }
    const bool utf8 = tick_count_ms() < utf8_deadline;
    if (!utf8) {
        if (c >= 160 && c <= 255) {
            queue_character(c);
            return;
        }
        for (uint32_t i = 0; i < 32; ++i) {
            if (kCodePageHigh[i] != 0 && kCodePageHigh[i] == c) {
                queue_character(128 + i);
                return;
            }
        }
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        return;
    }
    if (c < 0x800) {
        queue_character(0xC0 | c >> 6);
    } else if (c < 0x10000) {
        queue_character(0xE0 | c >> 12);
        queue_character(0x80 | (c >> 6 & 0x3F));
    } else {
        queue_character(0xF0 | c >> 18);
        queue_character(0x80 | (c >> 12 & 0x3F));
        queue_character(0x80 | (c >> 6 & 0x3F));
    }
    queue_character(0x80 | (c & 0x3F));
}

void inject_key(uint32_t virtual_key, bool pressed, uint32_t character) {
    const uint32_t vk = virtual_key & 0xFF;
    if (vk == 0) {
        return;
    }
    const bool was_down = down(vk);
    if (pressed) {
        press_entry(vk);
    } else {
        release_entry(vk);
    }
    const bool system = system_key(vk);
    int64_t    lparam = 1;
    if (alt_context() || (pressed && vk == kKeyAlt)) {
        lparam |= kKeyAltContext;
    }
    if (!pressed) {
        queue_back(system ? kMsgSysKeyUp : kMsgKeyUp, vk, lparam | kKeyWasDown | kKeyTransition);
        return;
    }
    if (was_down) {
        lparam |= kKeyWasDown;
    }
    queue_back(system ? kMsgSysKeyDown : kMsgKeyDown, vk, lparam);
    if (character >= 32 && character != 127 && !alt_context() && (!down(kKeyControl) || down(kKeyAlt))) {
        post_character(character);
    }
}

void inject_mouse_button(uint32_t message, int x, int y) {
    switch (message) {
        case kMsgLeftDown:
        case kMsgLeftDouble:
            key_states[kKeyLeftButton] |= kDownBit;
            break;
        case kMsgLeftUp:
            release_entry(kKeyLeftButton);
            break;
        case kMsgRightDown:
        case kMsgRightDouble:
            key_states[kKeyRightButton] |= kDownBit;
            break;
        case kMsgRightUp:
            release_entry(kKeyRightButton);
            break;
        case kMsgMiddleDown:
        case kMsgMiddleDouble:
            key_states[kKeyMiddleButton] |= kDownBit;
            break;
        case kMsgMiddleUp:
            release_entry(kKeyMiddleButton);
            break;
        default:
            break;
    }
    queue_back(message, mouse_key_flags() | kMouseFlagSynthetic, pack_position(x, y));
}

void last_mouse_point(float* x, float* y) {
    *x = mouse_x;
    *y = mouse_y;
}

const PointerRecord& pointer_record() {
    return pointer;
}

void place_pointer(int x, int y) {
    if (game_window == nullptr) {
        return;
    }
    const float density = window_pixel_density();
    SDL_WarpMouseInWindow(game_window, static_cast<int>(static_cast<float>(x) / density),
                          static_cast<int>(static_cast<float>(y) / density));
    take_host_pointer();
}

float window_pixel_density() {
    if (game_window == nullptr) {
        return 1.0f;
    }
    int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(game_window, &points_w, &points_h);
    SDL_GetWindowSizeInPixels(game_window, &pixels_w, &pixels_h);
    if (points_w <= 0 || pixels_w <= 0) {
        return 1.0f;
    }
    return static_cast<float>(pixels_w) / static_cast<float>(points_w);
}

int match_accelerator(const PortAccelEntry* entries, size_t count, uint32_t message, uint64_t wparam,
                      uint32_t modifiers) {
    const bool key_down  = message == kMsgKeyDown || message == kMsgSysKeyDown;
    const bool character = message == kMsgChar || message == kMsgSysChar;
    if (entries == nullptr || (!key_down && !character)) {
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        const PortAccelEntry& e = entries[i];
        if (e.key != (wparam & 0xFFFF)) {
            continue;
        }
        if ((e.flags & kAccelVirtualKey) != 0) {
            if (key_down && ((e.flags & kAccelShift) != 0) == modifier_down(modifiers, kKeyShift) &&
                ((e.flags & kAccelControl) != 0) == modifier_down(modifiers, kKeyControl) &&
                ((e.flags & kAccelAlt) != 0) == modifier_down(modifiers, kKeyAlt)) {
                return static_cast<int>(i);
            }
        } else if (character && ((e.flags & kAccelAlt) != 0) == (message == kMsgSysChar)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool translate_accelerator(void* window, const PortAccelTable* table, const PortWindowMessage& message) {
    if (table == nullptr) {
        return false;
    }
    const int hit = match_accelerator(table->entries.data(), table->entries.size(), message.message,
                                      message.wparam, message.modifiers);
    if (hit < 0 || window_procedure == nullptr) {
        return false;
    }
    window_procedure(window != nullptr ? window : game_window, kMsgCommand,
                     uint64_t(table->entries[static_cast<size_t>(hit)].command) + 0x10000, 0);
    return true;
}

PortAccelTable* accelerators_from_resource(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < 8) {
        return nullptr;
    }
    auto* table = new PortAccelTable;
    for (size_t at = 0; at + 8 <= length; at += 8) {
        const auto flags = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        table->entries.push_back({static_cast<uint8_t>(flags & 0x7F), 0,
                                  static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8),
                                  static_cast<uint16_t>(bytes[at + 4] | bytes[at + 5] << 8)});
        if ((flags & 0x80) != 0) {
            break;
        }
    }
    return table;
}

PortAccelTable* create_accelerator_table(const PortAccelEntry* entries, int count) {
    if (entries == nullptr || count <= 0) {
        return nullptr;
    }
    auto* table = new PortAccelTable;
    table->entries.assign(entries, entries + count);
    return table;
}

int copy_accelerator_table(const PortAccelTable* table, PortAccelEntry* destination, int n) {
    if (table == nullptr) {
        return 0;
    }
    const int size = static_cast<int>(table->entries.size());
    if (destination == nullptr) {
        return size;
    }
    const int copied = std::clamp(n, 0, size);
    std::copy_n(table->entries.begin(), copied, destination);
    return copied;
}

bool destroy_accelerator_table(PortAccelTable* table) {
    if (table == nullptr) {
        return false;
    }
    delete table;
    return true;
}

}  // namespace plat
