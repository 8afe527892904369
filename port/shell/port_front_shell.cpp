#include "port/shell/port_front_shell.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/base/program_state.h"
#include "platform/clock.h"
#include "port/base/port_front_log.h"
#include "port/base/port_restart.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_modlist.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_replays_actions.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_menu_quality.h"
#include "port/front/port_message_box.h"
#include "port/front/port_motion.h"
#include "port/front/port_notes.h"
#include "port/front/port_planet.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/front/port_world.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_home.h"
#include "port/shell/port_mods_dialog.h"
#include "port/video/port_card_movie_clip.h"
#include "port/video/port_notes_clip.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"

namespace {

constexpr uint32_t kFrontScreenCount              = 9;
const char* const kScreenNames[kFrontScreenCount] = {"menu",    "skirmish",    "campaign", "replays", "bench",
                                                     "trainer", "multiplayer", "lab",      "score"};

// A refusal to begin a frame before any frame was drawn counts; this many in a row and the classic menus run.
constexpr int32_t kRefusalsBeforeClassic = 10;

struct FrontShell {
    uint32_t    screen         = kFrontHome;
    int32_t     exit           = 0;
    int32_t     pending        = 0;
    int8_t      enabled        = -1;  // -1: not read yet
    bool        open           = false;
    double      exit_fade      = -1;
    float       planet         = 1.0f;
    bool        entered        = false;  // the front end was entered before in this run
    bool        settings_asked = false;  // VANTRELL_FRONT_SETTINGS was read at the first entry
    uint64_t    left_at        = 0;  // when the front end last left for the classic screens (0: not stamped)
    std::string state_line;
    // The input the kit's frame input does not carry.
    bool down = false;
    // The screen laid out last (none before the first pass) and the switch's seconds (-1: none runs).
    int64_t last_screen = -1;
    double  switch_time = -1;
    bool    open_used   = false;  // VANTRELL_FRONT_OPEN was acted on in this run
};
FrontShell shell;

PortFrontContent content = nullptr;

// VANTRELL_FRONT_OPEN, acted on once a run: a navigation name is navigated to, as its tab or key would. The
// tools' screens, the score screen's records and the room server's host view are the subsystems' that
// have them; a name outside the tables does nothing.
void open_from_environment() {
    const char* open = std::getenv("VANTRELL_FRONT_OPEN");
    if (shell.open_used || open == nullptr || open[0] == '\0') {
        return;
    }
    shell.open_used = true;
    if (std::string_view(open).starts_with("score-")) {
        front_log("open %s, as VANTRELL_FRONT_OPEN asks", open);
        front_open_score_preview(std::string_view(open).substr(6));
    } else if (std::string_view(open) == "lanhost" || std::string_view(open) == "lanhost-match") {
        front_log("open %s, as VANTRELL_FRONT_OPEN asks", open);
        front_navigate("multiplayer");
        lan_open_from_environment(open);
    } else if (front_is_navigable(open)) {
        front_log("open %s, as VANTRELL_FRONT_OPEN asks", open);
        front_navigate(open);
    }
}

// The screen's own transforms while the front end goes from one screen to another: a waiting navigation
// fades the screen out, a new screen rises into place; the bar and the corner controls stay put. Neither
// runs while a screen's enter animation or the exit fade does.
void screen_switch_transform(double dt) {
    const bool entering = screen_enter_timer() >= 0;
    const bool fading   = shell.exit_fade >= 0;
    if (static_cast<int64_t>(shell.screen) != shell.last_screen) {
        front_delay_cancel();
        if (shell.last_screen >= 0 && !entering && !fading) {
            shell.switch_time = 0;
        }
        shell.last_screen = shell.screen;
    }
    const bool waiting   = front_delay_running();
    const bool switching = shell.switch_time >= 0;
    if ((waiting || switching) && !entering && !fading) {
        PortDrawZoom zoom;
        if (waiting) {
            zoom.alpha = 1 - ease_gentle(ramp_between(static_cast<float>(front_delay_time()), 0, 0.12f));
        } else {
            const float e = ease_standard(ramp_between(static_cast<float>(shell.switch_time), 0, 0.25f));
            zoom.alpha    = e;
            zoom.offsetY  = 10 * ui_scale_factor() * (1 - e);
        }
        ui_zoom_element(ui_id("root", 0), zoom);
        for (const char* still : {"bar", "avatar", "cardtab", "taskclock", "taskmenu"}) {
            ui_zoom_element(ui_id(still, 0), PortDrawZoom{});
        }
    }
    if (switching) {
        shell.switch_time += dt;
        if (shell.switch_time >= 0.25) {
            shell.switch_time = -1;
        }
    }
}

// --- the program's own machine ---
uint64_t machine_now_ns() {
    return counter_nanoseconds(plat::perf_counter(), plat::perf_frequency());
}
// A precise wait: the bulk slept in whole milliseconds, the last one spun on the counter, so a pass lands
// on its period instead of a scheduler tick late.
void machine_wait_ns(uint64_t nanoseconds) {
    const uint64_t until = machine_now_ns() + nanoseconds;
    if (nanoseconds > 2'000'000) {
        plat::sleep_ms(static_cast<uint32_t>(nanoseconds / 1'000'000 - 1));
    }
    while (machine_now_ns() < until) {
    }
}
bool machine_take(plat::PortWindowMessage* message) {
    return plat::peek_window_message(message);
}
void machine_dispatch(const plat::PortWindowMessage& message) {
    plat::translate_key_message(message);
    plat::dispatch_window_message(message);
}
void machine_client(int32_t* width, int32_t* height) {
    client_size(width, height);
}
bool machine_draw(int32_t width, int32_t height, float planet_scale, int32_t, const char* snapshot) {
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    PlanetParams        planet;
    front_world_params(width, height, &planet);
    return draw_front_frame(width, height, planet, planet_scale, items, count, snapshot);
}
// Why the presenter refused to begin a frame.
const char* presenter_refusal() {
    return gpu_presenter_running() ? front_gpu_status() : "no GPU device";
}
// The engine's top-level state word: a tool or the live channel that starts something changes it.
uint32_t engine_state() {
    return static_cast<uint16_t>(program_state);
}
const PortFrontMachine  kProgramMachine = {&machine_now_ns,   &machine_wait_ns, &machine_take,
                                           &machine_dispatch, &machine_client,  &begin_front_frame,
                                           &machine_draw};
const PortFrontMachine* machine         = &kProgramMachine;

int16_t low_word(int64_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}
int16_t high_word(int64_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}

const char* key_name(uint32_t key) {
    static char text[16];
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        text[0] = static_cast<char>(key);
        text[1] = '\0';
        return text;
    }
    std::snprintf(text, sizeof text, "key %u", key);
    return text;
}

// Messages of a hidden or background window reach the front end only when they are marked injected test
// input; the mark itself is taken off.
bool mouse_message_ignored(uint64_t* wparam) {
    if (!video_hidden() && !video_background()) {
        *wparam &= ~plat::kMouseFlagSynthetic;
        return false;
    }
    const bool marked = (*wparam & plat::kMouseFlagSynthetic) != 0;
    *wparam &= ~plat::kMouseFlagSynthetic;
    return !(marked && video_test_mouse());
}

bool snapshot_wanted_for(uint32_t screen) {
    const char*            named = std::getenv("VANTRELL_FRONT_SNAP_SCREEN");
    const std::string_view want  = (named != nullptr && named[0] != '\0') ? named : "home";
    const std::string_view now =
        screen == kFrontHome || screen >= kFrontScreenCount ? "home" : kScreenNames[screen];
    return want == now;
}

// VANTRELL_FRONT_SNAP_AT: seconds, read without the locale; not a number, or negative: 2.
double snapshot_at() {
    const char* text = std::getenv("VANTRELL_FRONT_SNAP_AT");
    if (text == nullptr || text[0] == '\0') {
        return 2.0;
    }
    double      value = 0;
    double      scale = 0;
    bool        any   = false;
    const char* p     = text;
    for (; std::isdigit(static_cast<unsigned char>(*p)) != 0 || (*p == '.' && scale == 0); ++p) {
        if (*p == '.') {
            scale = 1;
            continue;
        }
        any = true;
        if (scale == 0) {
            value = value * 10 + (*p - '0');
        } else {
            scale /= 10;
            value += (*p - '0') * scale;
        }
    }
    return any && *p == '\0' ? value : 2.0;
}

void state_line_update() {
    std::string line;
    if (shell.screen == kFrontHome || shell.screen >= kFrontScreenCount) {
        const PortModList& list = mod_list();
        const int          mod  = active_mod_index();
        const char*        name =
            mod >= 0 && mod < static_cast<int>(list.mods.size()) ? list.mods[mod].name.c_str() : "none";
        char text[160];
        std::snprintf(text, sizeof text,
                      "menu %s, notifications %s, %d notes, mod %s, mods %s%s, settings %s%s%s, tip %d",
                      front_drop_menu_open() ? "open" : "shut",
                      front_notifications_shown() ? "open" : "folded", notes_unread_count(), name,
                      mods_dialog_is_open() ? "open" : "shut", "", "shut", "", "", -1);
        line = text;
    } else {
        line = kScreenNames[shell.screen];
    }
    if (line != shell.state_line) {
        shell.state_line = line;
        front_log("%s", line.c_str());
    }
}

}  // namespace

const char* front_screen_name(uint32_t screen) {
    return screen < kFrontScreenCount ? kScreenNames[screen] : kScreenNames[0];
}
const char* front_screen_name() {
    return front_screen_name(shell.screen);
}
uint32_t front_current_screen() {
    return shell.screen;
}
void front_set_screen(uint32_t screen) {
    shell.screen = screen;
}

bool front_enabled_from(const char* variable, std::optional<double> menus) {
    if (variable != nullptr && variable[0] != '\0') {
        return variable[0] == '1';
    }
    return !menus.has_value() || *menus != 0;
}

bool front_menus_enabled() {
    if (shell.enabled < 0) {
        std::optional<double> menus;
        double                stored = 0;
        if (settings_get_number("vantrell", "menus", stored)) {
            menus = stored;
        }
        shell.enabled = front_enabled_from(std::getenv("VANTRELL_FRONT"), menus) ? 1 : 0;
    }
    return shell.enabled == 1;
}

void front_menus_disable() {
    shell.enabled = 0;
}

bool front_is_open() {
    return shell.open;
}

// --- the window's messages ---

bool front_window_message(uint32_t message, uint64_t wparam, int64_t lparam, int64_t* result) {
    if (!shell.open) {
        return false;
    }
    if (message >= plat::kMsgMouseMove && message <= plat::kMsgMouseWheel) {
        if (result != nullptr) {
            *result = 0;
        }
        if (mouse_message_ignored(&wparam)) {
            return true;
        }
        ui_input_message(message, wparam, lparam);
        return true;
    }
    const bool taken = ui_input_message(message, wparam, lparam);
    if (taken && result != nullptr) {
        *result = 0;
    }
    return taken;
}

bool ui_input_message(uint32_t message, uint64_t wparam, int64_t lparam) {
    PortUiInput& in = ui_frame_input();
    if (message >= plat::kMsgMouseMove && message <= plat::kMsgMouseWheel) {
        if (message == plat::kMsgMouseWheel) {
            in.wheel += high_word(static_cast<int64_t>(wparam));
            return true;
        }
        in.pointerX = low_word(lparam);
        in.pointerY = high_word(lparam);
        if (message == plat::kMsgLeftDown) {
            shell.down     = true;
            in.leftPressed = true;
            plat::capture_mouse(plat::main_window_handle());
        } else if (message == plat::kMsgLeftUp) {
            shell.down      = false;
            in.leftReleased = true;
            plat::release_mouse_capture();
        }
        return true;
    }
    switch (message) {
        case plat::kMsgSysKeyDown:
            if (wparam == plat::kKeyReturn || wparam == plat::kKeyF4) {
                return false;  // Alt+Enter (full screen) and Alt+F4 (close) are the window's own
            }
            [[fallthrough]];
        case plat::kMsgKeyDown:
            if ((lparam & plat::kKeyWasDown) == 0 || wparam == plat::kKeyBack) {
                ui_press_key(static_cast<int32_t>(wparam));
                front_log("key %s", key_name(static_cast<uint32_t>(wparam)));
            }
            return true;
        case plat::kMsgChar:
            // The window layer delivers text a byte a message; only bytes that can stand in UTF-8 text count.
            if ((wparam >= 32 && wparam <= 126) || (wparam >= 128 && wparam <= 244)) {
                in.typed.push_back(static_cast<char>(wparam));
            }
            return true;
        case plat::kMsgSysChar:
            return wparam != plat::kKeyReturn;
        case plat::kMsgKeyUp:
        case plat::kMsgSysKeyUp:
            return true;
        default:
            return false;
    }
}

void ui_input_release() {
    if (shell.down) {
        plat::release_mouse_capture();
    }
    shell.down      = false;
    PortUiInput& in = ui_frame_input();
    in.leftPressed = in.leftReleased = false;
    in.keys.clear();
    in.typed.clear();
    in.backspaceAt.clear();
    in.wheel = 0;
}

bool ui_pointer_down() {
    return shell.down;
}

void ui_frame_reset() {
    // While the front end draws, typed text arrives as UTF-8 bytes only, never as classic code-page bytes.
    plat::prefer_utf8_characters();
    ui_set_halo_colour(theme_palette().glow);
    ui_frame_stores_reset();
}

void ui_input_clear() {
    PortUiInput& in = ui_frame_input();
    in.leftPressed  = false;
    in.leftReleased = false;
    in.keys.clear();
    in.typed.clear();
    in.backspaceAt.clear();
    in.wheel = 0;
    ui_frame_counted();
}

// --- the message box ---

int32_t front_message_box(const char* title, const char* text, const char* const* buttons,
                          const char* hotkeys, int32_t count) {
    return message_box(title, text, buttons, hotkeys, count);
}

// The profile dialogs and the replays screen confirm a deletion in this box; they sit in a lower folder, so
// the box reaches them through their hooks, filled before anything runs.
[[maybe_unused]] const bool profile_box_given = [] {
    set_profile_message_box(&front_message_box);
    set_replays_message_box(&front_message_box);
    return true;
}();

// The restart the Settings dialog offers starts a new copy here, and this copy ends once the new one started.
[[maybe_unused]] const bool settings_restart_heard = [] {
    settings_restart_chosen.listen(SettingsRestartChosenPlace::shell,
                                   [](const SettingsRestartChosen& e, void*) {
                                       if (restart_self(e.drop_option)) {
                                           front_set_exit(kFrontExitQuit);
                                       }
                                   });
    return true;
}();

// --- the loop ---

uint64_t counter_nanoseconds(uint64_t count, uint64_t frequency) {
    // Whole seconds and the rest apart: the count times 10^9 overflows 64 bits after 18 s of a nanosecond
    // counter.
    if (frequency == 0) {
        return 0;
    }
    return count / frequency * 1'000'000'000ull + count % frequency * 1'000'000'000ull / frequency;
}

void front_wait_precise(uint64_t nanoseconds) {
    machine_wait_ns(nanoseconds);
}
uint64_t front_now_ns() {
    return machine_now_ns();
}

void set_front_machine(const PortFrontMachine* replacement) {
    machine = replacement != nullptr ? replacement : &kProgramMachine;
}

void set_front_content(PortFrontContent replacement) {
    content = replacement;
}

double front_pace_hz(double refresh) {
    if (!(refresh > 20)) {
        return 60;
    }
    return std::min(refresh, 500.0);
}

float front_planet_scale(int32_t height, int32_t quality, float automatic) {
    const float base = quality == 2 ? 720.0f : 1440.0f;
    float scale = height > 0 && base < static_cast<float>(height) ? base / static_cast<float>(height) : 1;
    if (quality == 0) {
        scale *= automatic;
    }
    return scale;
}

void PortPlanetGovernor::frame(double dt, double refresh) {
    if (!(scale > 0.3f) || !(dt <= 0.25)) {
        return;
    }
    if (cooldown > 0) {
        --cooldown;
        return;
    }
    sum += dt;
    ++count;
    if (count >= 30) {
        if (sum / count > 1.2 / front_pace_hz(refresh)) {
            scale    = std::max(0.3f, scale * 0.8f);
            cooldown = 10;
        }
        sum   = 0;
        count = 0;
    }
}

bool front_exit_fades(int32_t code) {
    return code == 256 || code == 16 || code == 19 || code == 21 || code == 257 ||
           (code == kFrontExitCampaignEnd && front_campaign_goes_on());
}
bool front_exit_fade_running() {
    return shell.exit_fade >= 0;
}

void front_set_exit(int32_t code) {
    shell.exit = code;
}
int32_t front_exit_code() {
    return shell.exit;
}

int32_t front_frame_loop(int32_t width, int32_t height, double refresh) {
    const double   hz        = front_pace_hz(refresh);
    const uint64_t period_ns = static_cast<uint64_t>(1e9 / hz);
    const uint32_t state     = engine_state();
    const char*    snap_env  = std::getenv("VANTRELL_FRONT_SNAP");
    const bool   snap_file = snap_env != nullptr && snap_env[0] != '\0' && snapshot_wanted_for(shell.screen);
    const double snap_at   = snapshot_at();
    const char*  exit_env  = std::getenv("VANTRELL_FRONT_EXIT");
    const bool   exit_after_snap = exit_env != nullptr && exit_env[0] == '1';
    shell.open                   = true;
    shell.exit                   = 0;
    shell.exit_fade              = -1;
    ui_input_clear();
    if (shell.left_at != 0) {
        front_log("back from 1.17's screens in %.1f ms",
                  static_cast<double>(machine->now_ns() - shell.left_at) / 1e6);
        shell.left_at = 0;
    }

    const uint64_t     began   = machine->now_ns();
    uint64_t           last    = began;
    uint32_t           passes  = 0;
    uint32_t           drawn   = 0;
    uint32_t           refused = 0;
    bool               snapped = false;
    PortPlanetGovernor governor;
    governor.scale   = shell.planet;
    double  wait_sum = 0, layout_sum = 0, submit_sum = 0, slowest = 0;
    int32_t last_height = height;

    while (shell.exit == 0) {
        // 1. the window's messages; a closed window quits once the pass is done
        plat::PortWindowMessage message;
        while (machine->take_message(&message)) {
            if (message.message == plat::kMsgQuit) {
                shell.exit = kFrontExitQuit;
                break;
            }
            machine->dispatch(message);
        }
        // 2. something started under the front end: end at once
        if (engine_state() != state && shell.exit == 0) {
            shell.exit = kFrontExitStateChanged;
            break;
        }
        // 3. the room this copy sits in, whatever screen shows: a match it launched ends the front end
        if (lan_poll() && shell.exit == 0) {
            front_set_exit(kFrontExitRoomMatch);
        }
        // 5. a game prepared by the live channel: start it at once
        if (front_has_prepared() && shell.exit == 0) {
            shell.exit = kFrontExitPrepared;
            break;
        }
        // 6. time
        const uint64_t start = machine->now_ns();
        const double   dt    = static_cast<double>(start - last) / 1e9;
        last                 = start;
        front_world_tick(dt);
        home_set_frame_time(dt);
        // 8. the delayed navigation and the exit fade swallow the frame's input
        PortUiInput& in = ui_frame_input();
        home_timers_step(dt, in.leftPressed || !in.keys.empty(), shell.screen == kFrontHome);
        // the planet's reveal lasts only while nothing is asked of the front end
        if (front_world().reveal_timer >= 0 &&
            (in.leftPressed || !in.keys.empty() || shell.screen != kFrontHome)) {
            planet_reveal_skip();
        }
        if (front_delay_running()) {
            in.leftPressed = in.leftReleased = shell.down = false;
            in.keys.clear();
            in.typed.clear();
            front_delay_step(dt);
        }
        if (shell.exit_fade >= 0) {
            shell.exit_fade += dt;
            in.leftPressed = in.leftReleased = shell.down = false;
            in.keys.clear();
            in.typed.clear();
            if (shell.exit_fade >= kFrontExitFadeSeconds) {
                shell.exit      = shell.pending;
                shell.pending   = 0;
                shell.exit_fade = -1;
                break;
            }
        }
        // 9 - 10. the client size, then the presenter's frame
        int32_t cw = width, ch = height;
        machine->client_size(&cw, &ch);
        if (passes < 2) {
            front_log("frame %u: begin", passes);
        }
        int32_t        dw = 0, dh = 0;
        const uint64_t asked    = machine->now_ns();
        const bool     begun    = machine->begin_frame(cw, ch, &dw, &dh);
        const uint64_t begun_at = machine->now_ns();
        if (!begun) {
            ++refused;
            // The keys were the shell's this pass; the letters wait for the field of the next drawn frame,
            // and so do the Backspaces among them, whose places in the letters are kept: dropped here, a
            // Backspace pressed while the presenter is busy never took its letter back.
            const auto backspaces = std::count(in.keys.begin(), in.keys.end(), kUiKeyBackspace);
            std::erase(in.keys, kUiKeyBackspace);
            front_keys();
            in.keys.assign(static_cast<size_t>(backspaces), kUiKeyBackspace);
            if (drawn == 0 && refused >= kRefusalsBeforeClassic) {
                const char* why = presenter_refusal();
                why             = why != nullptr && why[0] != '\0' ? why : "none";
                front_log("cannot draw (%s); 1.17's menu runs", why);
                log_startup_step("menus", "Vantrell's menus cannot draw (%s); 1.17's menus run", why);
                shell.exit = kFrontExitClassic;
                front_menus_disable();
                break;
            }
            machine->wait_ns(5'000'000);
            ++passes;
            continue;
        }
        wait_sum += static_cast<double>(begun_at - asked) / 1e6;
        last_height = dh;
        if (passes < 2) {
            front_log("frame %u: %dx%d", passes, dw, dh);
        }
        ui_draw_begin(dw, dh);
        ui_frame_reset();
        // the backdrop world shows through this window behind everything the pass lays out
        draw_backdrop_rect(0, 0, static_cast<float>(dw), static_cast<float>(dh));
        front_keys();
        // A first-start flow that ended with a profile hands back the screen it held.
        if (const std::string resume = profile_take_resume_target(); !resume.empty()) {
            front_navigate(resume.c_str());
        }
        if (passes < 2) {
            front_log("frame %u: layout", passes);
        }
        ui_begin_frame(in.pointerX, in.pointerY, shell.down);
        PortUiElement root    = ui_decl("root", 0);
        root.layout.width     = ui_grow();
        root.layout.height    = ui_grow();
        root.layout.direction = kUiTopToBottom;
        ui_open(root);
        if (content != nullptr) {
            content();
        } else {
            home_frame();
        }
        patch_notes_dialog();
        profile_dialogs();
        mods_dialog();
        settings_dialog();
        settings_confirmations();
        settings_confirm_restore();
        ui_close();
        if (shell.exit == 0) {
            front_apply_result(front_screen_result());
        }
        ui_layout_leak_check(front_screen_name());
        if (passes < 2) {
            front_log("frame %u: laid out", passes);
        }
        if (shell.exit_fade < 0 && front_exit_fades(shell.exit)) {
            shell.pending   = shell.exit;
            shell.exit_fade = 0;
            home_intro_stop();
            planet_reveal_skip();
        }
        if (shell.exit_fade >= 0) {
            shell.exit     = 0;  // held until the fade delivers the pending code
            const float  p = ramp_between(static_cast<float>(shell.exit_fade), 0, 0.25f);
            PortDrawZoom zoom;
            zoom.alpha = 1 - p;
            ui_zoom_element(ui_id("root", 0), zoom);
            // The bar lifts away as it fades.
            zoom.offsetY = -30 * ui_scale_factor() * p;
            ui_zoom_element(ui_id("bar", 0), zoom);
        }
        screen_switch_transform(dt);
        ui_end_layout();
        if (shell.exit_fade >= 0) {
            draw_fill_rect(
                0, 0, static_cast<float>(dw), static_cast<float>(dh),
                {0, 0, 0, ease_standard(ramp_between(static_cast<float>(shell.exit_fade), 0.3f, 0.8f))}, 0);
        }
        state_line_update();
        if (passes < 2) {
            front_log("frame %u: drawn", passes);
        }
        const float  scale    = front_planet_scale(dh, menu_quality(), governor.scale);
        const double since    = static_cast<double>(start - began) / 1e9;
        const bool   snap_due = snap_file && !snapped && since >= snap_at;
        int32_t      count    = 0;
        draw_items(&count);
        const uint64_t laid = machine->now_ns();
        machine->draw_frame(dw, dh, scale, count, snap_due ? snap_env : nullptr);
        const uint64_t presented = machine->now_ns();
        const double   frame_ms  = static_cast<double>(presented - asked) / 1e6;
        layout_sum += static_cast<double>(laid - begun_at) / 1e6;
        submit_sum += static_cast<double>(presented - laid) / 1e6;
        if (drawn >= 2) {
            slowest = std::max(slowest, frame_ms);
        }
        if (drawn < 2) {
            front_log("frame %u: presented, %d primitives, %.1f ms", drawn, count, frame_ms);
            startup_first_frame();
        }
        ++drawn;
        if (snap_due) {
            snapped = true;
            front_log("snapshot %s at %.2f s, %dx%d, %d primitives", snap_env, since, dw, dh, count);
            if (exit_after_snap && shell.exit == 0) {
                shell.exit = kFrontExitQuit;
            }
        }
        ui_input_clear();
        ++passes;
        if (menu_quality() == 0 && drawn > 2) {
            governor.frame(dt, hz);
        }
        const uint64_t spent = machine->now_ns() - start;
        if (spent < period_ns) {
            machine->wait_ns(period_ns - spent);
        }
    }
    shell.open   = false;
    shell.planet = governor.scale;
    front_log("%u frames in %.1f s; chose %d", drawn, static_cast<double>(machine->now_ns() - began) / 1e9,
              shell.exit);
    if (drawn > 0) {
        front_log(
            "%u of the frames shown; a frame %.2f ms waiting for the swapchain, %.2f ms laying out, %.2f ms "
            "submitting; slowest %.1f ms; planet at %.0f%%",
            drawn, wait_sum / drawn, layout_sum / drawn, submit_sum / drawn, slowest,
            100.0 * front_planet_scale(last_height, menu_quality(), governor.scale));
    }
    return shell.exit;
}

bool front_intro_plays() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    if (set("VANTRELL_FRONT_ENTER")) {
        return std::getenv("VANTRELL_FRONT_ENTER")[0] == '1';
    }
    return !set("VANTRELL_FRONT_SNAP") && !set("VANTRELL_FRONT_OPEN") && !set("VANTRELL_FRONT_SETTINGS");
}

void front_enter_world() {
    const PortModList& list = mod_list();
    const int          mod  = active_mod_index();
    if (mod >= 0 && mod < static_cast<int>(list.mods.size())) {
        front_world_planet(list.mods[mod].world.c_str(), true);
    }
    if (const char* named = std::getenv("VANTRELL_FRONT_WORLD"); named != nullptr && named[0] != '\0') {
        front_world_planet(named, true);
    }
    const bool first = !shell.entered;
    shell.entered    = true;
    // A navigation chosen on a single-player screen is carried out now, from home.
    if (const std::string remembered = front_take_remembered(); front_is_nav_name(remembered.c_str())) {
        home_intro_stop();
        front_navigate(remembered.c_str());
        if (shell.exit == 0 && shell.screen == kFrontHome) {
            front_world_mood("home", false);
        }
    } else {
        front_world_mood("home", first);
        if (front_intro_plays()) {
            home_intro_start(first);
            if (first) {
                planet_reveal_start();
            }
        } else {
            home_intro_stop();
        }
        open_from_environment();
    }
    const PlanetPlate plate = front_world_shown_planet();
    front_log("world %s (%s), %s", planet_rows()[front_world().current].key, plate.name,
              front_world().reveal_timer >= 0 ? "revealed" : "shown");
}

void front_hold_after_leaving(int32_t code) {
    if (code == kFrontExitSinglePlayer && front_single_player_flag()) {
        // The classic screens that come next draw their first frame from a blank picture; holding the
        // presents keeps the last menu frame up until they have one.
        pause_presents();
        shell.left_at = std::max<uint64_t>(machine->now_ns(), 1);
    }
}

void front_open_settings_at_start() {
    // Only at the run's first entry: coming back from a game shows the home screen.
    if (shell.settings_asked) {
        return;
    }
    shell.settings_asked = true;
    const char* tab      = std::getenv("VANTRELL_FRONT_SETTINGS");
    if (tab == nullptr || tab[0] == '\0') {
        return;
    }
    settings_open(false, nullptr);
    if (!settings_set_tab(tab)) {
        front_log("VANTRELL_FRONT_SETTINGS names no tab (%s); the dialog opens on its last one", tab);
    }
}

int32_t front_main(int* expansion_flag) {
    if (expansion_flag != nullptr) {
        *expansion_flag = 0;
    }
    if (!front_menus_enabled() || !gpu_presenter_running()) {
        // Said once a run: why the classic main menu is the one shown.
        static bool said = false;
        if (!said) {
            said = true;
            log_startup_step("menus", "the new front end %s; the classic main menu shows",
                             !front_menus_enabled() ? "is off" : "draws only through the GPU presenter");
        }
        return kFrontExitClassic;
    }
    // A reveal armed for a game handed on before is dropped: the player came back without starting one.
    motion_clear();
    // A quit chosen where the front end could not quit at once, and a game prepared meanwhile, answer now.
    if (front_take_quit_request()) {
        return kFrontExitQuit;
    }
    if (front_has_prepared()) {
        return kFrontExitPrepared;
    }
    int   width = 0, height = 0;
    float refresh = 0;
    video_front_started(&width, &height, &refresh);
    front_log("window %dx%d, refresh %.1f", width, height, static_cast<double>(refresh));
    std::string faces[4];
    for (int32_t slot = 0; slot < 4; ++slot) {
        faces[slot] = font_description(slot);
        if (faces[slot].empty()) {
            faces[slot] = "none";
        }
    }
    front_log("text %s; wide %s; bold %s; numbers %s", faces[0].c_str(), faces[1].c_str(), faces[2].c_str(),
              faces[3].c_str());
    ui_load_theme();
    use_notes_clips();
    use_card_movie_clips();
    shell.screen = kFrontHome;
    shell.exit   = 0;
    // After a room match (or the classic screens chosen from it) the multiplayer screen comes back.
    if (lan_should_reopen()) {
        shell.screen = kFrontMultiplayer;
        lan_open();
    }
    front_enter_world();
    front_open_settings_at_start();
    const int32_t answer = shell.exit != 0 ? shell.exit : front_frame_loop(width, height, refresh);
    video_front_ended();
    front_hold_after_leaving(answer);
    // The single-player game the player goes on to set up opens with the reveal of its picture (a game
    // prepared here arms it as it starts).
    if (answer == kFrontExitSinglePlayer) {
        motion_arm_intro();
    }
    const PortModList& list = mod_list();
    const int          mod  = active_mod_index();
    if (expansion_flag != nullptr && mod >= 0 && mod < static_cast<int>(list.mods.size())) {
        *expansion_flag = list.mods[mod].expansion ? 1 : 0;
    }
    return answer;
}

namespace {

int64_t notice_window_proc(void* window, uint32_t message, uint64_t wparam, int64_t lparam) {
    if (int64_t taken = 0; front_window_message(message, wparam, lparam, &taken)) {
        return taken;
    }
    if (message == plat::kMsgDestroy) {
        plat::post_window_message(window, plat::kMsgQuit, 0, 0);
        return 0;
    }
    return plat::default_window_proc(window, message, wparam, lparam);
}

std::string notice_title;
std::string notice_text;

void notice_content() {
    static const char* const ok[] = {"OK"};
    if (message_box(notice_title.c_str(), notice_text.c_str(), ok, "O", 1) == 0 && front_exit_code() == 0) {
        front_set_exit(1);
    }
}

}  // namespace

bool front_show_notice(const char* caption, const char* title, const char* text) {
    read_window_mode();
    if (video_hidden() || plat::main_window_handle() != nullptr) {
        return false;
    }
    std::string error;
    void*       window = plat::create_game_window(&notice_window_proc, caption, false, &error);
    if (window == nullptr) {
        return false;
    }
    if (plat::windows_offscreen() || !start_gpu_presenter(static_cast<SDL_Window*>(window), nullptr, true)) {
        plat::destroy_window(window);
        return false;
    }
    SDL_ShowWindow(static_cast<SDL_Window*>(window));
    notice_title = title != nullptr ? title : "";
    notice_text  = text != nullptr ? text : "";
    front_log("notice: %s", notice_title.c_str());
    set_front_content(&notice_content);
    int32_t width = 0, height = 0;
    SDL_GetWindowSizeInPixels(static_cast<SDL_Window*>(window), &width, &height);
    ui_load_theme();
    const int32_t answer = front_frame_loop(width, height, presenter_display_refresh_hz());
    set_front_content(nullptr);
    front_log("notice closed (%s)", answer == 1 ? "OK" : "the window closed");
    stop_gpu_presenter();
    plat::destroy_window(window);
    return true;
}

const std::string& front_state_line() {
    return shell.state_line;
}

void front_shell_reset() {
    front_nav_reset();
    home_reset();
    front_world_reset();
    shell = FrontShell{};
    message_box_reset();
    forget_menu_quality();
    content = nullptr;
    machine = &kProgramMachine;
}
