/*
 * Places, sizes and shows the program's SDL window and keeps the Settings dialog's displays in
 * step with it. At set-up the run mode and settings are read, SDL's video is started, the
 * presenter is chosen, and the window is placed from the saved choice or, in a hidden or
 * background run, sized to the frame. A display choice passes from the settings through
 * `choose_display` to `place_window`, which makes it fullscreen, borderless or a plain window.
 * Display indexes are positions in the list `current_displays` builds. The functions share the
 * flags below, so the run mode must be read before they are asked.
 */
#include "port/window/port_video.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/rest.h"
#include "platform/window.h"
#include "port/base/port_cp949.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_system_fact_table.h"
#include "port/front/port_chat_filter.h"
#include "port/front/port_settings_table.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "port/window/port_present_events.h"
#include "port/window/port_presenter_choice.h"
#include "port/window/port_window_view_calls.h"

namespace {

constexpr const char* kSection     = "vantrell";
// Bounds what is asked of SDL; a list given through `set_display_list` is used whole.
constexpr int         kMaxDisplays = 16;
// The most displays the Settings dialog offers for one kind.
constexpr int         kMostOfferedDisplays = 256;
// A mode's value is its index here, and these texts are also what the settings store: changing the
// order or the spelling changes the meaning of choices already saved.
constexpr const char* kModeNames[3]        = {"window", "fullscreen", "borderless"};
// How long set-up waits for the window system to show a change (SDL2 has no call that waits for it).
constexpr uint64_t kSyncWaitMs = 500;

// This and `background` are read from the same environment variable, so at most one of them is
// true; with neither, the window is an ordinary visible one that follows the saved choice.
bool  hidden        = false;
bool  background    = false;
bool  test_mouse    = false;
bool  fullscreen    = false;
// Tells borderless from real fullscreen, and counts only while `fullscreen` is true;
// `current_display_choice` answers "window" otherwise.
int   display_mode  = kDisplayWindow;
bool  front_running = false;
// True only after `video_front_started` gave the window a size of its own, so that
// `video_front_ended` knows to put the frame's size back.
bool  front_sized   = false;
int   filter        = 0;
// The area and cursor last handed to SDL, in window units, kept so that `set_text_input_area` can
// skip an unchanged one.
float text_rect[4]  = {-1, -1, -1, -1};
float text_cursor   = -1;

// While this is set, `fake_list` stands in for SDL's displays in every list, search and placement
// below.
bool                      fake_displays = false;
std::vector<DisplayFacts> fake_list;

SDL_Window* the_window() {
    return static_cast<SDL_Window*>(plat::main_window_handle());
}

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && plat::ascii_iequal(v, value);
}

// Pumps SDL until the window's size is what was asked, or a short while passed: SDL2 has no call that waits
// for the window system.
void sync_window(int width, int height) {
    SDL_Window* w = the_window();
    if (w == nullptr) {
        return;
    }
    // Polls in steps of 5 ms. Running out of time is not reported: the caller goes on with
    // whatever size the window has by then.
    const uint64_t end = plat::tick_count_ms() + kSyncWaitMs;
    while (plat::tick_count_ms() < end) {
        SDL_PumpEvents();
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w, &cw, &ch);
        // A width of 0 means no size to wait for: `sync_window(0, 0)` pumps the events once and
        // returns.
        if (width <= 0 || (cw == width && ch == height)) {
            return;
        }
        plat::sleep_ms(5);
    }
}

// Makes the client area as large as the frame, one window unit to a frame pixel. A background run
// may ask for another size.
void size_to_frame() {
    SDL_Window* w = the_window();
    if (w == nullptr) {
        return;
    }
    int width = 0, height = 0;
    frame_size(&width, &height);
    if (background) {
        // The result can be ignored: a missing or malformed size leaves both values as they were,
        // so the frame's size stands.
        parse_window_size(std::getenv("VANTRELL_GAME_SIZE"), &width, &height);
    }
    SDL_SetWindowSize(w, width, height);
}

// A visible window keeps the size its user gave it when the frame changes; only hidden and
// background windows follow. The new size is not taken from the arguments, since `size_to_frame`
// asks for it itself.
void follow_frame_size(int, int) {
    if (hidden || background) {
        size_to_frame();
    }
}

// SDL's error value becomes 0, so the result is never negative. It can still lie past the end of
// an empty or shorter list, which is why callers compare it with the list's size before using it.
int window_display_index() {
    SDL_Window* w = the_window();
    const int   i = w != nullptr ? SDL_GetWindowDisplayIndex(w) : 0;
    return i < 0 ? 0 : i;
}

// The window's borders, which the usable area must hold beside the client size.
void window_frame(int* width, int* height) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (the_window() != nullptr) {
        SDL_GetWindowBordersSize(the_window(), &top, &left, &bottom, &right);
    }
    *width  = left + right;
    *height = top + bottom;
}

// The size is the client area, so the borders are added before comparing. With borders of 16x39
// and a usable area of 1920x1040, 1904x1001 just fits and 1905x1001 does not. A zero or negative
// side never fits, which `toggle_fullscreen` relies on.
bool fits_display(const DisplayFacts& d, int width, int height) {
    int fw = 0, fh = 0;
    window_frame(&fw, &fh);
    return width > 0 && height > 0 && width + fw <= d.usable_width && height + fh <= d.usable_height;
}

// Fills in which display is meant and leaves the choice's width and height alone; they are the
// caller's to set.
void fill_choice(const DisplayFacts& d, int index, DisplayChoice* choice) {
    // Cut between characters: a long name keeps whole characters only.
    copy_utf8_cut(choice->name, sizeof choice->name, d.name);
    choice->index   = index;
    choice->primary = d.primary;
}

// Needs an existing window, which the callers check. Fullscreen is left first because the border,
// size and place belong to the windowed state, and the size is set before the position so that the
// window is centred by its new size.
void become_window(int display, int width, int height) {
    SDL_Window* w = the_window();
    SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, SDL_TRUE);
    SDL_SetWindowResizable(w, SDL_TRUE);
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    sync_window(width, height);
    fullscreen   = false;
    display_mode = kDisplayWindow;
}

// The Settings dialog offers the displays as they are now: set again whenever the list, the window's place
// or frame, or the saved choice may have changed.
void publish_displays() {
    SettingsDisplays& out  = settings_displays();
    int               mode = kDisplayBorderless;
    DisplayChoice     saved{};
    load_display_choice(&mode, &saved);
    out.saved_kind = mode;
    out.saved      = display_pick(saved);
    std::vector<DisplayChoice> rows(kMostOfferedDisplays);
    // The kinds are the display modes' own values, 0 to 2. The one buffer serves all three in
    // turn, and only its first `count` rows belong to the current kind.
    for (int kind = 0; kind < 3; ++kind) {
        const int count = list_display_modes(kind, rows.data(), kMostOfferedDisplays);
        out.offered[kind].clear();
        for (int i = 0; i < count; ++i) {
            out.offered[kind].push_back(display_pick(rows[static_cast<size_t>(i)]));
        }
    }
    // The same conditions under which `apply_display_choice` agrees to move the window.
    out.movable = !hidden && !background && the_window() != nullptr;
}

}  // namespace

SettingsDisplayPick display_pick(const DisplayChoice& choice) {
    SettingsDisplayPick pick;
    pick.name    = choice.name;
    pick.monitor = choice.index;
    pick.primary = choice.primary;
    pick.width   = choice.width;
    pick.height  = choice.height;
    return pick;
}

// The way back from `display_pick`. The name is cut to the choice's fixed buffer, so a longer one
// does not return whole.
DisplayChoice display_choice_of(const SettingsDisplayPick& pick) {
    DisplayChoice choice{};
    copy_utf8_cut(choice.name, sizeof choice.name, pick.name);
    choice.index   = pick.monitor;
    choice.primary = pick.primary;
    choice.width   = pick.width;
    choice.height  = pick.height;
    return choice;
}

// An empty list goes back to SDL's displays. The Settings dialog's lists are rebuilt at once.
void set_display_list(const std::vector<DisplayFacts>& displays) {
    fake_displays = !displays.empty();
    fake_list     = displays;
    publish_displays();
}

// Read afresh at each call, so two calls may differ when a display is plugged in or out. The list
// is empty before SDL's video is up, and callers must allow for that. SDL's order already has the
// primary first, so there a position in the list is also SDL's display index.
std::vector<DisplayFacts> current_displays() {
    std::vector<DisplayFacts> list;
    if (fake_displays) {
        list = fake_list;
    } else if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // SDL answers a failure with a negative count, which gives no rounds of the loop and so an
        // empty list.
        const int count = std::min(SDL_GetNumVideoDisplays(), kMaxDisplays);
        for (int i = 0; i < count; ++i) {
            DisplayFacts d;
            const char*  name = SDL_GetDisplayName(i);
            d.name            = name != nullptr ? name : "?";
            d.primary         = i == 0;  // SDL2 lists the primary display first
            SDL_Rect bounds{}, usable{};
            SDL_GetDisplayBounds(i, &bounds);
            SDL_GetDisplayUsableBounds(i, &usable);
            d.x = bounds.x, d.y = bounds.y, d.width = bounds.w, d.height = bounds.h;
            d.usable_x = usable.x, d.usable_y = usable.y, d.usable_width = usable.w,
            d.usable_height = usable.h;
            SDL_DisplayMode desktop{};
            // The desktop mode's size replaces that of the bounds when SDL knows it; otherwise the
            // bounds stay and the refresh rate is left at its default.
            if (SDL_GetDesktopDisplayMode(i, &desktop) == 0) {
                d.width   = desktop.w;
                d.height  = desktop.h;
                d.refresh = static_cast<float>(desktop.refresh_rate);
            }
            float ddpi = 0;
            // SDL2 has no content scale: the display's density beside the classic 96 dots per inch.
            if (SDL_GetDisplayDPI(i, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
                // 144 dots per inch give 1.5. A display whose density is unknown keeps the default
                // scale.
                d.scale = ddpi / 96.0f;
            }
            for (int m = 0; m < SDL_GetNumDisplayModes(i); ++m) {
                SDL_DisplayMode mode{};
                if (SDL_GetDisplayMode(i, m, &mode) == 0) {
                    d.modes.emplace_back(mode.w, mode.h);
                }
            }
            list.push_back(d);
        }
    }
    // The primary display first, the others in their order.
    std::stable_partition(list.begin(), list.end(), [](const DisplayFacts& d) { return d.primary; });
    return list;
}

bool video_hidden() {
    return hidden;
}
bool video_background() {
    return background;
}
bool video_test_mouse() {
    return test_mouse;
}
bool video_front_running() {
    return front_running;
}
bool video_fullscreen() {
    return fullscreen;
}

void read_window_mode() {
    // Any other value of the variable, or none, leaves both flags false; `setup_video_window`
    // looks for "windowed" and "fullscreen" later.
    hidden     = env_is("VANTRELL_WINDOW", "hidden");
    background = env_is("VANTRELL_WINDOW", "background");
    test_mouse = background && env_is("VANTRELL_TEST_MOUSE", "1");
}

// Both results are written together and only on success, so a caller can put its fallback in them
// first. "800x600" is taken; "800x", "800X600" and "800x600 " are refused.
bool parse_window_size(const char* text, int* width, int* height) {
    if (text == nullptr) {
        return false;
    }
    // Whole numbers read without the locale or overflow, each side within what a window can be; anything
    // else (a sign, a space, a tail) is not a size.
    const char* const end = text + std::strlen(text);
    int               w = 0, h = 0;
    const auto        first = std::from_chars(text, end, w);
    // The end is tested before the separator is read, so a lone "800" stops here.
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != 'x') {
        return false;
    }
    const auto second = std::from_chars(first.ptr + 1, end, h);
    // `from_chars` does read a minus sign, so it is the lower bound that refuses "-800x600", along
    // with a zero side.
    if (second.ec != std::errc() || second.ptr != end || w < 1 || h < 1 || w > kMostWindowSide ||
        h > kMostWindowSide) {
        return false;
    }
    *width  = w;
    *height = h;
    return true;
}

// The largest whole factor at which both sides still fit. A 640x480 view in 2544x1361 gives 2,
// since 3 would need 1440 lines. The answer is 1 even when the view does not fit at all. The
// view's sides must be positive, or growing the factor would never reach the limit.
int default_window_scale(int view_width, int frame_height, int usable_width, int usable_height) {
    int k = 1;
    while (view_width * (k + 1) <= usable_width && frame_height * (k + 1) <= usable_height) {
        ++k;
    }
    return k;
}

void default_window_size(const DisplayFacts* display, int border_width, int border_height, int* width,
                         int* height) {
    int frame_w = 0, frame_h = 0;
    frame_size(&frame_w, &frame_h);
    // The menus' frame is the classic 640 until a game lays out the view's width: sized by the frame, a wide
    // view would be shrunk into the menus' window.
    const int view_w   = present_view_calls.current_view_width();
    // Without a known usable area, twice the view is assumed. The borders still come off it, so
    // the factor is 2 for a borderless window and 1 as soon as either border takes something.
    int       usable_w = 2 * view_w, usable_h = 2 * frame_h;
    if (display != nullptr && display->usable_width > 0) {
        usable_w = display->usable_width;
        usable_h = display->usable_height;
    }
    // The borders reduce the room but are not part of the result, which is a client size.
    const int k = default_window_scale(view_w, frame_h, usable_w - border_width, usable_h - border_height);
    *width      = view_w * k;
    *height     = frame_h * k;
}

// Gives a position in the list, and 0 for anything it does not understand. That 0 also comes back
// for an empty list, so the caller checks it against the list's size.
int background_display(const char* setting, const std::vector<DisplayFacts>& displays) {
    if (setting == nullptr || *setting == '\0' || displays.empty()) {
        return 0;
    }
    if (plat::ascii_iequal(setting, "left") || plat::ascii_iequal(setting, "right")) {
        const bool left = plat::ascii_iequal(setting, "left");
        size_t     best = 0;
        for (size_t i = 1; i < displays.size(); ++i) {
            // The comparison is strict, so of displays starting at the same x the earlier one in
            // the list wins.
            if (left ? displays[i].x < displays[best].x : displays[i].x > displays[best].x) {
                best = i;
            }
        }
        return static_cast<int>(best);
    }
    char*      end = nullptr;
    const long n   = std::strtol(setting, &end, 10);
    // The setting counts from 1: "2" means position 1. "0", "2a" and a number beyond the list fall
    // through to the primary.
    if (end != setting && *end == '\0' && n >= 1 && n <= static_cast<long>(displays.size())) {
        return static_cast<int>(n - 1);
    }
    return 0;  // the primary, which the list has first
}

// A field stays empty when its key is not stored, which lets `choose_display` tell a missing value
// from a stored 0.
SavedDisplaySettings read_saved_display_settings() {
    SavedDisplaySettings saved;
    std::string          text;
    double               number = 0;
    if (settings_get_text(kSection, "display", text)) {
        saved.display = text;
    }
    if (settings_get_text(kSection, "monitor", text)) {
        saved.monitor = text;
    }
    if (settings_get_number(kSection, "monitorIndex", number)) {
        saved.monitor_index = number;
    }
    if (settings_get_number(kSection, "width", number)) {
        saved.width = number;
    }
    if (settings_get_number(kSection, "height", number)) {
        saved.height = number;
    }
    return saved;
}

const char* display_mode_name(int mode) {
    // A mode out of range is brought to the nearest name, 7 giving "borderless", so what is saved
    // can always be read back by `display_mode_named`.
    return kModeNames[std::clamp(mode, 0, 2)];
}

int display_mode_named(const std::optional<std::string>& name) {
    for (int m = 0; m < 3; ++m) {
        // Compared exactly: a hand-edited "Fullscreen" is not the name and gives the default.
        if (name && *name == kModeNames[m]) {
            return m;
        }
    }
    // Also the answer when nothing was saved.
    return kDisplayBorderless;
}

// The index counts only together with the name; it tells apart two displays called the same. With
// displays A, A, B, the choice A at 1 gives 1, A at 2 gives the first A at 0, and an unknown C
// gives 0. An empty list gives 0 too, so the result must be checked before indexing.
int find_display_in(const DisplayChoice& choice, const std::vector<DisplayFacts>& displays) {
    const int count = static_cast<int>(displays.size());
    if (choice.index >= 0 && choice.index < count && displays[choice.index].name == choice.name) {
        return choice.index;
    }
    for (int i = 0; i < count; ++i) {
        if (displays[i].name == choice.name) {
            return i;
        }
    }
    return 0;
}

void choose_display(const SavedDisplaySettings& saved, const std::vector<DisplayFacts>& displays, int* mode,
                    DisplayChoice* choice) {
    *mode   = display_mode_named(saved.display);
    *choice = {};
    // The primary display is the starting point, and stays the choice when no monitor was saved.
    if (!displays.empty()) {
        fill_choice(displays[0], 0, choice);
    }
    choice->index   = 0;
    choice->primary = true;
    int chosen      = 0;
    if (saved.monitor) {
        std::snprintf(choice->name, sizeof choice->name, "%s", saved.monitor->c_str());
        // Without a saved index, -1 makes `find_display_in` go by the name alone.
        choice->index = saved.monitor_index ? static_cast<int32_t>(*saved.monitor_index) : -1;
        chosen        = find_display_in(*choice, displays);
        if (!displays.empty()) {
            // The choice then names the display really found, so a saved monitor that is gone
            // becomes the primary here.
            fill_choice(displays[chosen], chosen, choice);
        }
    }
    if (saved.width) {
        choice->width = static_cast<int32_t>(*saved.width);
    }
    if (saved.height) {
        choice->height = static_cast<int32_t>(*saved.height);
    }
    // Borderless takes the display's size whatever was saved. For the other modes one bad side
    // replaces both: a saved 0x720 on a 1920x1080 display becomes 1920x1080.
    if ((*mode == kDisplayBorderless || choice->width <= 0 || choice->height <= 0) && !displays.empty()) {
        choice->width  = displays[chosen].width;
        choice->height = displays[chosen].height;
    }
}

void setup_video_window(void* native) {
    // Comes first because the chat filter, the presenter's choice and the placing below all depend
    // on the run mode.
    read_window_mode();
    // By default SDL captures the mouse while a button is down, and may minimise a fullscreen
    // window that loses the focus; both are turned off before the video starts.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    double number = 0;
    // A number switch is on unless it is stored as 0.
    const auto flag = [&](const char* key, bool fallback) {
        return settings_get_number(kSection, key, number) ? number != 0 : fallback;
    };
    set_confine_mouse(flag("confineMouse", true));
    const float drag_speed =
        settings_get_number(kSection, "dragScrollSpeed", number) ? static_cast<float>(number) : 0.3f;
    set_drag_scroll(flag("dragScroll", true), drag_speed);
    const float sensitivity_speed =
        settings_get_number(kSection, "mouseSensitivitySpeed", number) ? static_cast<float>(number) : 0.5f;
    set_mouse_sensitivity(flag("mouseSensitivity", false), sensitivity_speed);
    plat::set_pointer_speed_hook(&apply_mouse_sensitivity);
    set_art_filter(settings_get_number(kSection, "artFilter", number) ? static_cast<int>(number) : 0);
    set_hardware_cursor(flag("hardwareCursor", false));
    request_present();
    // Hidden and background windows are the program's own runs and tests: no chat of players to mask.
    if (!hidden && !background) {
        start_badnames_loader(flag("chatFilter", true));
    }

    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        video_failure("SDL_Init");
    }
    SDL_Window* window = static_cast<SDL_Window*>(native != nullptr ? native : plat::main_window_handle());
    if (window == nullptr) {
        video_failure("SDL_CreateWindow");
    }

    const std::vector<DisplayFacts> displays = current_displays();
    const char*                     driver   = SDL_GetCurrentVideoDriver();
    log_startup_step("displays", "%d, the video driver %s", static_cast<int>(displays.size()),
                     driver != nullptr ? driver : "?");
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayFacts& d = displays[i];
        char                section[32], step[32], text[256];
        std::snprintf(section, sizeof section, "display %d", static_cast<int>(i + 1));
        std::snprintf(text, sizeof text, "%s%s, %dx%d at %.2f Hz, scale %.2f", d.name.c_str(),
                      i == 0 ? " (primary)" : "", d.width, d.height, static_cast<double>(d.refresh),
                      static_cast<double>(d.scale));
        note_system_fact(section, "mode", "%s", text);
        std::snprintf(step, sizeof step, "display %d", static_cast<int>(i + 1));
        log_startup_step(step, "%s", text);
    }

    create_frame_palette();
    // The listeners and the pointer speed hook set in this function are taken back in
    // `stop_video_window`; one added here needs its counterpart there.
    set_frame_size_listener(&follow_frame_size);
    set_confine_listener(&update_mouse_confine);
    plat::set_display_list_listener(&publish_displays);
    // Hidden mode shows nothing, so it has no SDL renderer: a headless run draws no frames, except through
    // the GPU presenter when its check is asked for.
    choose_renderer(window, hidden);
    create_frame_texture();
    SDL_ShowCursor(SDL_DISABLE);
    // The loop's rest wakes for the window's input as well as for its timer.
    window_input_set.raise({plat::window_input_descriptor(window)});

    // The environment's "windowed" and "fullscreen" go before the saved choice for this run only:
    // nothing is written to the settings. The window is placed before it is shown.
    if (!hidden && !background) {
        if (env_is("VANTRELL_WINDOW", "windowed")) {
            size_window_to_default();
        } else if (env_is("VANTRELL_WINDOW", "fullscreen")) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            fullscreen   = true;
            display_mode = kDisplayBorderless;
        } else {
            int           mode = 0;
            DisplayChoice choice{};
            load_display_choice(&mode, &choice);
            place_window(mode, choice);
        }
        SDL_ShowWindow(window);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        sync_window(w, h);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        publish_displays();
        return;
    }
    // Only hidden and background runs get here.
    size_to_frame();
    if (hidden) {
        publish_displays();
        return;
    }
    SDL_SetWindowBordered(window, SDL_TRUE);
    const int index = background_display(std::getenv("VANTRELL_DISPLAY"), displays);
    // Fails only when there are no displays, and the window then stays where it is.
    if (index >= 0 && index < static_cast<int>(displays.size())) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const DisplayFacts& d = displays[index];
        // Centres the window on the whole display rather than its usable area: one 800 wide on a
        // display 1920 wide that starts at x 1920 goes to 1920 + 560 = 2480.
        SDL_SetWindowPosition(window, d.x + (d.width - w) / 2, d.y + (d.height - h) / 2);
    }
    // SDL2 cannot make a window that never takes the focus: it is shown without being activated, and real
    // mouse input is dropped by the window procedure.
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    SDL_ShowWindow(window);
    publish_displays();
}

void stop_video_window() {
    if (!hidden && !background) {
        set_confine_rect(nullptr);
    }
    reset_mouse_state();
    set_game_cursor(nullptr);
    release_hardware_cursors();
    stop_gpu_presenter();
    destroy_presenter();
    drop_frame_palette();
    set_frame_size_listener(nullptr);
    set_confine_listener(nullptr);
    window_input_set.raise({-1});
    plat::set_pointer_speed_hook(nullptr);
    fullscreen    = false;
    front_running = false;
    front_sized   = false;
    // The listener goes before the lists are emptied, so that a change of displays cannot fill
    // them again through `publish_displays`.
    plat::set_display_list_listener(nullptr);
    settings_displays() = {};
}

// The ids are plain positions in the current list, valid as long as the displays stay the same.
int list_displays(int* ids, int maximum) {
    const int count = std::min(static_cast<int>(current_displays().size()), maximum);
    for (int i = 0; i < count; ++i) {
        ids[i] = i;
    }
    return count;
}

// A display that is not there gives 0, so the result alone does not tell "not found" from the
// primary.
int find_display(const DisplayChoice& choice) {
    return find_display_in(choice, current_displays());
}

// Fills at most `maximum` rows, grouped by display in list order, and returns how many. Borderless
// has one row for each display, its own size; the other kinds take the display's modes from
// 640x480 up.
int list_display_modes(int mode, DisplayChoice* rows, int maximum) {
    const std::vector<DisplayFacts> displays = current_displays();
    int                             count    = 0;
    int                             fw = 0, fh = 0;
    window_frame(&fw, &fh);
    for (size_t i = 0; i < displays.size() && count < maximum; ++i) {
        const DisplayFacts& d   = displays[i];
        // SDL lists a size once for each refresh rate or pixel format, so 1920x1080 at 60 and at
        // 144 Hz must become one row. The same size on another display is a row of its own.
        const auto          add = [&](int w, int h) {
            for (int r = 0; r < count; ++r) {
                if (rows[r].index == static_cast<int>(i) && rows[r].width == w && rows[r].height == h) {
                    return;
                }
            }
            if (count < maximum) {
                fill_choice(d, static_cast<int>(i), &rows[count]);
                rows[count].width  = w;
                rows[count].height = h;
                ++count;
            }
        };
        if (mode == kDisplayBorderless) {
            add(d.width, d.height);
            continue;
        }
        for (const auto& [w, h] : d.modes) {
            if (w < 640 || h < 480) {
                continue;
            }
            // Only plain windows have to leave room for their borders and the usable area;
            // fullscreen may take the display's full size.
            if (mode == kDisplayWindow && (w + fw > d.usable_width || h + fh > d.usable_height)) {
                continue;
            }
            add(w, h);
        }
    }
    return count;
}

void current_display_choice(int* mode, DisplayChoice* choice) {
    const std::vector<DisplayFacts> displays = current_displays();
    *choice                                  = {};
    const int index                          = window_display_index();
    if (index < static_cast<int>(displays.size())) {
        fill_choice(displays[index], index, choice);
    }
    *mode = fullscreen ? display_mode : kDisplayWindow;
    // Without a window the display is still named, but the size stays 0x0.
    if (the_window() == nullptr) {
        return;
    }
    if (fullscreen) {
        SDL_DisplayMode m{};
        // Real fullscreen reports the window's own mode and falls back to the desktop's if SDL
        // cannot tell; borderless goes straight to the desktop's.
        if ((display_mode == kDisplayFullscreen && SDL_GetWindowDisplayMode(the_window(), &m) == 0) ||
            SDL_GetDesktopDisplayMode(index, &m) == 0) {
            choice->width  = m.w;
            choice->height = m.h;
        }
    } else {
        SDL_GetWindowSizeInPixels(the_window(), &choice->width, &choice->height);
    }
}

void load_display_choice(int* mode, DisplayChoice* choice) {
    choose_display(read_saved_display_settings(), current_displays(), mode, choice);
}

// Stores the choice without moving the window, while `apply_display_choice` moves it without
// storing. All keys are written between the hold and the release, and the displays are published
// last because that reads the saved choice back.
void save_display_choice(int mode, const DisplayChoice& choice) {
    settings_hold_saves();
    settings_set_text(kSection, "display", display_mode_name(mode));
    settings_set_text(kSection, "monitor", choice.name);
    settings_set_number(kSection, "monitorIndex", choice.index);
    settings_set_number(kSection, "width", choice.width);
    settings_set_number(kSection, "height", choice.height);
    settings_release_saves();
    publish_displays();
}

// False means that nothing was changed: hidden and background windows are not moved by a display
// choice.
bool apply_display_choice(int mode, const DisplayChoice& choice) {
    if (hidden || background || the_window() == nullptr) {
        return false;
    }
    place_window(mode, choice);
    request_present();
    update_mouse_confine();
    return true;
}

void place_window(int mode, const DisplayChoice& choice) {
    SDL_Window* w = the_window();
    if (w == nullptr) {
        return;
    }
    const std::vector<DisplayFacts> displays = current_displays();
    const int                       target   = find_display_in(choice, displays);
    // SDL makes a window fullscreen on the display it is on, so it is moved there first, and taken
    // out of fullscreen before that because its position applies to the windowed state.
    if (window_display_index() != target) {
        if (fullscreen) {
            SDL_SetWindowFullscreen(w, 0);
            fullscreen = false;
        }
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED_DISPLAY(target),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(target));
        sync_window(0, 0);
    }
    if (mode == kDisplayFullscreen) {
        SDL_DisplayMode wanted{}, closest{};
        wanted.w = choice.width;
        wanted.h = choice.height;
        // When SDL finds no mode near the wanted size, null leaves the mode to SDL's default.
        SDL_SetWindowDisplayMode(w,
                                 SDL_GetClosestDisplayMode(target, &wanted, &closest) ? &closest : nullptr);
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
        fullscreen   = true;
        display_mode = kDisplayFullscreen;
    } else if (mode == kDisplayBorderless) {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        fullscreen   = true;
        display_mode = kDisplayBorderless;
    } else if (target < static_cast<int>(displays.size()) &&
               fits_display(displays[target], choice.width, choice.height)) {
        become_window(target, choice.width, choice.height);
    } else {
        size_window_to_default();
    }
    publish_displays();
}

void size_window_to_default() {
    if (the_window() == nullptr) {
        return;
    }
    const std::vector<DisplayFacts> displays = current_displays();
    const int                       index    = window_display_index();
    int                             fw = 0, fh = 0;
    window_frame(&fw, &fh);
    int w = 0, h = 0;
    default_window_size(index < static_cast<int>(displays.size()) ? &displays[index] : nullptr, fw, fh, &w,
                        &h);
    // The window is made on the display it is on now, not on the saved one.
    become_window(index, w, h);
    publish_displays();
}

// Switches between a window and fullscreen on the display the window is on; the saved choice
// supplies the sizes and the kind of fullscreen but is not changed.
void toggle_fullscreen() {
    if (the_window() == nullptr || hidden || background) {
        return;
    }
    int           saved_mode = 0;
    DisplayChoice saved{};
    load_display_choice(&saved_mode, &saved);
    int           current_mode = 0;
    DisplayChoice here{};
    current_display_choice(&current_mode, &here);
    if (fullscreen) {
        // If the saved choice is not a window, its size belongs to fullscreen. Zeros make
        // `fits_display` refuse, and the default window size is used.
        const int                       width    = saved_mode == kDisplayWindow ? saved.width : 0;
        const int                       height   = saved_mode == kDisplayWindow ? saved.height : 0;
        const std::vector<DisplayFacts> displays = current_displays();
        const int                       target   = here.index;
        if (target < static_cast<int>(displays.size()) && fits_display(displays[target], width, height)) {
            become_window(target, width, height);
        } else {
            SDL_SetWindowFullscreen(the_window(), 0);
            fullscreen = false;
            size_window_to_default();
        }
    } else {
        here.width  = saved.width;
        here.height = saved.height;
        // A saved "window" does not say which fullscreen is wanted, so it gives borderless, for
        // which `place_window` ignores the size.
        place_window(saved_mode == kDisplayFullscreen ? kDisplayFullscreen : kDisplayBorderless, here);
    }
    publish_displays();
    request_present();
    present_frame();
}

// The width a frame of the present height needs for the display's shape: 1920x1080 with a frame
// 600 high gives 1920 * 600 / 1080 = 1066, rounded down. Multiplying first matters in whole
// numbers. 0 means that the shape is not known.
int display_aspect_width() {
    if (the_window() == nullptr) {
        return 0;
    }
    const std::vector<DisplayFacts> displays = current_displays();
    const int                       index    = window_display_index();
    if (index >= static_cast<int>(displays.size()) || displays[index].height <= 0) {
        return 0;
    }
    int w = 0, h = 0;
    frame_size(&w, &h);
    return displays[index].width * h / displays[index].height;
}

void set_art_filter(int value) {
    // A stored value may be anything, so it is brought into 0 to 3; 0 alone turns the linear
    // scaling off.
    filter = std::clamp(value, 0, 3);
    set_frame_scale_linear(filter != 0);
    set_art_softness(filter);
}

int art_filter() {
    return filter;
}

void video_front_started(int* width, int* height, float* refresh) {
    set_mouse_released(false);
    set_game_cursor(nullptr);
    if (hidden || background) {
        int         w = 0, h = 0;
        const char* asked = std::getenv("VANTRELL_FRONT_SIZE");
        if (parse_window_size(asked, &w, &h)) {
            if (the_window() != nullptr) {
                SDL_SetWindowSize(the_window(), w, h);
                front_sized = true;
            }
        } else if (asked != nullptr && asked[0] != '\0') {
            std::fprintf(stderr,
                         "vantrell: VANTRELL_FRONT_SIZE %s is not a size WIDTHxHEIGHT of 1 to %d each; "
                         "ignored\n",
                         asked, kMostWindowSide);
        }
    } else {
        SDL_ShowCursor(SDL_ENABLE);
        // Adds one to the cursor's count and takes it back if that went above 0, so that repeated
        // starts do not pile up: -1 becomes 0, while 0 goes to 1 and back.
        if (plat::show_cursor_count(true) > 0) {
            plat::show_cursor_count(false);
        }
    }
    // Set before `update_mouse_confine`, so that `video_front_running` already gives the new
    // answer during it; `video_front_ended` keeps the same order.
    front_running = true;
    clear_present_pause();
    update_mouse_confine();
    // Asked after the window may have been given its new size above, so the front gets the size it
    // will draw at.
    client_size(width, height);
    *refresh = static_cast<float>(presenter_display_refresh_hz());
}

void video_front_ended() {
    if (front_sized) {
        size_to_frame();
        front_sized = false;
    }
    if (!hidden && !background) {
        SDL_ShowCursor(SDL_DISABLE);
        // Counts down until the result is negative, however high the count had grown; from 0 one
        // step is enough.
        while (plat::show_cursor_count(false) >= 0) {
        }
    }
    front_running = false;
    update_mouse_confine();
    request_present();
}

// Takes the text field in the frame's coordinates, with `right` and `bottom` the last pixels
// inside it, hence the + 1 on both below.
void set_text_input_area(int left, int top, int right, int bottom, int cursor_offset) {
    if (the_window() == nullptr) {
        return;
    }
    float l = 0, t = 0, r = 0, b = 0, cx = 0, cy = 0;
    screen_to_window(static_cast<float>(left), static_cast<float>(top), &l, &t);
    screen_to_window(static_cast<float>(right + 1), static_cast<float>(bottom + 1), &r, &b);
    // The cursor goes through the same mapping as the corners, so its offset scales with the
    // picture: 10 frame pixels at double size become 20.
    screen_to_window(static_cast<float>(left + cursor_offset), static_cast<float>(top), &cx, &cy);
    const float density = plat::window_pixel_density();
    // The mapped corners are in pixels while SDL takes window units: at a density of 2, pixel 200
    // is unit 100.
    const float rect[4] = {l / density, t / density, r / density, b / density};
    const float cursor  = (cx - l) / density;
    // The same area again costs no call to SDL, so this can be called repeatedly while the text is
    // being edited.
    if (std::memcmp(rect, text_rect, sizeof rect) == 0 && cursor == text_cursor) {
        return;
    }
    std::memcpy(text_rect, rect, sizeof rect);
    text_cursor = cursor;
    // SDL2 takes the area alone; the cursor's place within it is where the text starts.
    SDL_Rect area = {static_cast<int>(rect[0] + cursor), static_cast<int>(rect[1]),
                     static_cast<int>(rect[2] - rect[0] - cursor), static_cast<int>(rect[3] - rect[1])};
    SDL_SetTextInputRect(&area);
}

// 0 means unknown, whether there is no window, SDL fails or the mode gives no rate; callers must
// not divide by it unchecked.
double presenter_display_refresh_hz() {
    SDL_DisplayMode m{};
    if (the_window() == nullptr || SDL_GetCurrentDisplayMode(window_display_index(), &m) != 0) {
        return 0.0;
    }
    return m.refresh_rate;
}
