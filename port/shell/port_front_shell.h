// The front-end shell: the paced frame loop that runs the new menus in the game's window, the intake of the
// window's messages into the UI kit's frame input, the modal message box drawn by the kit, and the choice
// between the new front end and the classic menus (with the fall-back to the classic menus whenever the
// presenter cannot draw).
//
// One record per process, touched only on the main thread: the window procedure, its hook and the loop all
// run there, so nothing here takes a lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window.h"
#include "port/front/port_menu_quality.h"
#include "port/front/port_message_box.h"

// The active screen.
enum PortFrontScreen : uint32_t {
    kFrontHome        = 0,
    kFrontSkirmish    = 1,
    kFrontCampaign    = 2,
    kFrontReplays     = 3,
    kFrontBench       = 4,
    kFrontTrainer     = 5,
    kFrontMultiplayer = 6,
    kFrontLab         = 7,
    kFrontScore       = 8,
};
// front_screen_name: the screen's name; any value outside the list is "menu", as home.
const char* front_screen_name(uint32_t screen);
// The active screen's name.
const char* front_screen_name();
// front_current_screen, front_set_screen: the active screen.
uint32_t front_current_screen();
void     front_set_screen(uint32_t screen);

// Exit codes the shell itself sets.
inline constexpr int32_t kFrontExitClassic      = -1;     // the classic menus run
inline constexpr int32_t kFrontExitQuit         = 2;      // the window closed, or a quit was asked for
inline constexpr int32_t kFrontExitStateChanged = 65520;  // the engine's state changed under the front end

// front_enabled_from: the decision of front_menus_enabled for a VANTRELL_FRONT value (null: unset) and the
// stored `menus` number (none: absent). A set, non-empty variable decides alone, on only with a leading
// "1"; otherwise the setting, on unless 0.
bool front_enabled_from(const char* variable, std::optional<double> menus);
// front_menus_enabled: whether the new front end replaces the classic menus; read once per run.
bool front_menus_enabled();
// front_menus_disable: the front end off for the rest of the run (after it could not draw).
void front_menus_disable();
// front_is_open: true only while front_frame_loop runs.
bool front_is_open();

// The menus' background quality is the front end's (port/front/port_menu_quality.h).

// --- the window's messages
// ---------------------------------------------------------------------------------- front_window_message:
// the front end's hook in the window procedure. Nothing is taken while the front end is not open; mouse
// messages of a hidden or background window change nothing unless marked as injected test input. True when
// taken (the result then 0).
bool front_window_message(uint32_t message, uint64_t wparam, int64_t lparam, int64_t* result);
// ui_input_message: the same intake without those two checks (the in-game menu's layer uses it).
bool ui_input_message(uint32_t message, uint64_t wparam, int64_t lparam);
// The state the kit's frame input does not hold: the left button held. The UI frame counter is the message
// box's (port/front/port_message_box.h), one more as ui_input_clear ends each frame.
bool ui_pointer_down();
// ui_frame_reset: the start of a UI frame: classic high characters held back, the halo colour the
// palette's glow, the previous frame's strings and paint records freed.
void ui_frame_reset();
// ui_input_clear: the end of a UI frame's input: pressed and released off, keys, text and wheel emptied,
// the frame counter one more. The held button and the pointer stay.
void ui_input_clear();
// ui_input_release: a held pointer let go (its mouse capture released) and the frame's input emptied: pressed
// and released flags, keys, typed text and wheel (the in-game menu's opening and closing).
void ui_input_release();

// --- the message box
// ------------------------------------------------------------------------------------ front_message_box: the
// front end's box (port/front/port_message_box.h's message_box), for the callers that hand it on as a
// pointer.
int32_t front_message_box(const char* title, const char* text, const char* const* buttons,
                          const char* hotkeys, int32_t count);

// --- the frame loop
// ------------------------------------------------------------------------------------------ What the loop
// needs of the machine, so that a test runs it on its own clock, presenter and messages.
struct PortFrontMachine {
    uint64_t (*now_ns)()                                                         = nullptr;
    void (*wait_ns)(uint64_t nanoseconds)                                        = nullptr;
    bool (*take_message)(plat::PortWindowMessage* message)                       = nullptr;
    void (*dispatch)(const plat::PortWindowMessage& message)                     = nullptr;
    void (*client_size)(int32_t* width, int32_t* height)                         = nullptr;
    bool (*begin_frame)(int32_t width, int32_t height, int32_t* dw, int32_t* dh) = nullptr;
    bool (*draw_frame)(int32_t width, int32_t height, float planet_scale, int32_t items,
                       const char* snapshot)                                     = nullptr;
};
// front_wait_precise: the program's wait for the rest of a pass: whole milliseconds slept, the last one spun
// on the monotonic counter, so a pass lands on its period rather than a scheduler tick late.
void front_wait_precise(uint64_t nanoseconds);
// counter_nanoseconds: a count of a counter of that frequency as nanoseconds (0 for no frequency).
uint64_t counter_nanoseconds(uint64_t count, uint64_t frequency);
// front_now_ns: the monotonic counter in nanoseconds.
uint64_t front_now_ns();

// set_front_machine: the machine the loop runs on; null gives the program's own back.
void set_front_machine(const PortFrontMachine* machine);

// One frame's screen content, laid out inside the root (the message box of a caller, say); none: the home
// screen's own content only.
using PortFrontContent = void (*)();
void set_front_content(PortFrontContent content);

// front_pace_hz: the refresh rate the loop paces to: 20 Hz or less (or not a number) is 60, above 500 is 500.
double front_pace_hz(double refresh);
// front_planet_scale: the planet's resolution scale for a drawable height, the menu quality and the
// automatic scale.
float front_planet_scale(int32_t height, int32_t quality, float automatic);
// PortPlanetGovernor: the automatic planet scale of quality 0: after 30 drawn frames averaging more than
// 1.2 display periods the scale is 0.8 of itself (never below 0.3), then 10 frames rest; it never grows.
struct PortPlanetGovernor {
    float   scale    = 1.0f;
    int32_t cooldown = 0;
    double  sum      = 0;
    int32_t count    = 0;
    void    frame(double dt, double refresh);
};

// Exit fade: the codes that end through it (18 only when the campaign's choice goes on), and its length.
bool                    front_exit_fades(int32_t code);
bool                    front_exit_fade_running();
inline constexpr double kFrontExitFadeSeconds = 1.1;

// front_set_exit: a screen or navigation chose a code (during the exit fade the pending one wins).
void    front_set_exit(int32_t code);
int32_t front_exit_code();

// front_frame_loop: runs frames until an exit code is chosen and answers it (-1 after ten refused passes
// before any frame was drawn: the classic menus run and the front end stays off).
int32_t front_frame_loop(int32_t width, int32_t height, double refresh);
// front_intro_plays: whether the home intro plays at the entry: not with VANTRELL_FRONT_SNAP,
// VANTRELL_FRONT_OPEN or VANTRELL_FRONT_SETTINGS set, unless a non-empty VANTRELL_FRONT_ENTER says ("1": it
// plays, anything else: not).
bool front_intro_plays();
// front_enter_world: the backdrop at an entry: the active mod's world at once, then VANTRELL_FRONT_WORLD's;
// a navigation remembered from a single-player screen carried out, else the mood "home" (at once on the
// run's first entry, where the planet's reveal starts when the intro plays).
void front_enter_world();
// front_hold_after_leaving: after the front end left with code 3 for a chosen single-player screen, the
// presents hold for 1.5 s and the leaving time is stamped; the next loop logs how long the classic
// screens took.
void front_hold_after_leaving(int32_t code);
// front_main: the entry from the classic main menu: -1 when the classic main menu must run, else the
// frame loop's code; the expansion byte says whether the active mod plays the expansion. The single-player
// code arms the reveal of the game the player goes on to set up; entering drops one armed before.
int32_t front_main(int* expansion_flag);
// front_open_settings_at_start: at the run's first entry, VANTRELL_FRONT_SETTINGS names the tab the Settings
// dialog opens on.
void front_open_settings_at_start();

// front_show_notice: before the game's window exists, a window of its own showing the message box with the
// title, the text and one OK button (its hotkey O), until the button or the key answers or the window is
// closed; the window is gone again afterwards. True when the box was shown; false when no window can be shown
// (a hidden run, no display) or the GPU presenter does not start there, so that the caller's own report is
// the only one.
bool front_show_notice(const char* caption, const char* title, const char* text);

// The last state line logged (home's or the screen's name).
const std::string& front_state_line();
// front_shell_reset: the record as at the program's start (tests).
void front_shell_reset();
