// How frames reach the window: the GPU presenter on a GPU driver, SDL's renderer, or SDL's software renderer
// as the last resort, and the start guard that survives graphics drivers which never come back from making
// a device.
//
// Each start attempt of an automatic choice is written down in "presenter.txt" before it begins, and a
// watchdog thread starts the program again when the attempt has not come back after 20 seconds without work
// (a start that keeps the processor busy, a software driver compiling its shaders on a loaded machine, is
// slow rather than hung, and is given up to two minutes); the next
// start finds the unfinished attempt and leaves that presenter out until the graphics driver or the Renderer
// setting changes. The file goes through a temporary name, renamed and synced, because the guard is needed
// exactly when a start is killed half-way.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Window;

// The four texts mirrored in "presenter.txt".
struct PresenterGuard {
    std::string gpus;      // the system's GPUs and Vulkan drivers when the file was brought up to date
    std::string renderer;  // the renderer setting then
    std::string trying;    // the presenter whose start is under way; empty when none
    std::string hung;      // presenters left out, each followed by a comma
};

PresenterGuard parse_presenter_txt(std::string_view text);
std::string    presenter_txt_text(const PresenterGuard& guard);
// read_presenter_txt: the data folder's file; four empty texts without one.
PresenterGuard read_presenter_txt();
// write_presenter_txt: rewrites the file; false when it could not (the guard then has no effect).
bool write_presenter_txt(const PresenterGuard& guard);
bool presenter_left_out(const PresenterGuard& guard, std::string_view name);

// gpu_description: the ("system", "gpu") fact and every Vulkan driver's manifest with its library's size and
// time, read without making a device, so that a driver update gives another text.
std::string gpu_description();

// The outside world of a choice: the real one makes presenters on the window, tests give fakes.
class PresenterStarter {
public:
    virtual ~PresenterStarter() = default;
    // start_gpu: the GPU presenter on the driver, or on the layer's choice for none.
    virtual bool        start_gpu(const char* driver) = 0;
    virtual std::string gpu_error()                   = 0;
    // create_renderer: SDL's renderer (software only when asked); its name comes back.
    virtual bool create_renderer(bool software, std::string* name) = 0;
    virtual bool restart_self()                                    = 0;
    // end_process: after a successful restart, the start-up log closed with code 1 and the process ended
    // at once (no exit callbacks while the main thread hangs in the driver).
    virtual void end_process() = 0;
};

struct PresenterChoiceInput {
    std::string asked;    // --renderer, else VANTRELL_RENDERER; empty for the automatic choice
    std::string setting;  // the renderer setting
    bool        hidden = false;
    std::string gpus;  // gpu_description()
    uint32_t    watchdog_interval_ms = 100;
    uint32_t    watchdog_checks      = 200;   // 20 s without work
    uint32_t    watchdog_limit       = 1200;  // 2 min in all, working or not
    // The work done so far in nanoseconds, read by the watchdog thread; null for the process's processor
    // time.
    uint64_t (*work_ns)() = nullptr;
};

struct PresenterChoiceResult {
    bool        gpu       = false;  // the GPU presenter runs
    bool        renderer  = false;  // an SDL renderer exists
    bool        tried_gpu = false;
    std::string renderer_name;
    std::string failure;  // why GPU attempts failed, "; " between them
};

// choose_presenter: the choice over a starter; neither gpu nor renderer in the result means nothing could
// draw.
PresenterChoiceResult choose_presenter(PresenterStarter& starter, const PresenterChoiceInput& input);

// The attempt under way (0 for none) and the watchdogs still running (tests wait for them to end).
uint32_t current_presenter_attempt();
int      presenter_watchdogs_running();

// choose_renderer: the program's choice at video set-up; on return a presenter exists or the program ended
// through video_failure. A hidden window starts the GPU presenter only for the GPU check or when a GPU
// presenter is named, since nothing else of it is seen there; without one a hidden run draws nothing.
void choose_renderer(SDL_Window* window, bool hidden);

// What a test build of the program sets before its start, and the shipped program never does: a GPU driver
// whose start hangs on purpose (standing in for a driver that never comes back), and a short watchdog in
// milliseconds (0 keeps the 20 seconds), so that the start guard is seen restarting the program in seconds.
struct PresenterStartSwitches {
    const char* hang_driver = nullptr;
    int         watchdog_ms = 0;
};
void set_presenter_start_switches(const PresenterStartSwitches& switches);
// VANTRELL_GPU_CHECK starts with "1": every presented frame is compared with the palette lookup.
bool gpu_check_on();
// video_failure: the failure box ("%s failed: %s"), then the end of the program.
[[noreturn]] void video_failure(const char* call);
