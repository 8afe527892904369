/*
 * Decides at start what draws the game window and makes a start that hangs recoverable. In
 * automatic mode the order is a GPU driver, the other GPU driver, SDL's own choice of renderer and
 * last its software renderer. Each attempt in that mode leaves its name in a guard file until the
 * call returns, so a name found there at the next start marks an attempt that hung, and its driver
 * is passed over. In a visible automatic start a watchdog thread also restarts the program when an
 * attempt does not return. The choosing goes through the PresenterStarter interface, which
 * WindowStarter ties to the real window, and choose_renderer gathers the inputs and ends the
 * program when a visible window gets no presenter.
 */
#include "port/window/port_presenter_choice.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fault_box.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_restart.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_system_fact_table.h"
#include "port/scene/port_scene_recorder.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"

namespace {

constexpr const char* kGuardFile = "presenter.txt";

// The id of the watched attempt in progress, 0 when there is none. A watchdog remembers its own id
// and stops as soon as this value differs.
std::atomic<uint32_t> attempt_id{0};
// Raised before a watchdog thread is made and lowered as its last act, so a running thread is
// already counted.
std::atomic<int>      watchdogs{0};
uint32_t              attempt_counter = 0;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// One choice in progress: its flags, the guard and the texts it collects.
struct Choice {
    Choice(PresenterStarter& s, const PresenterChoiceInput& in) : starter(s), input(in) {}

    PresenterStarter&           starter;
    const PresenterChoiceInput& input;
    // Set when no presenter was asked for by name. The guard file is read and written only in this
    // mode.
    bool                        automatic = false;
    bool                        try_gpu   = false;
    std::string                 driver;  // empty: the layer's choice
    // When false, the GPU presenter is started with a null driver name.
    bool                        named    = false;
    bool                        software = false;
    bool                        watchdog = false;
    PresenterGuard              guard;
    PresenterChoiceResult       result;

    void add_failure(const std::string& text) {
        if (!result.failure.empty()) {
            result.failure += "; ";
        }
        result.failure += text;
    }

    // Clears the id before writing the file, so the time the write takes does not count as the
    // driver's. The watchdog is not joined: it notices the change after its current sleep and ends
    // by itself.
    void finish_attempt() {
        attempt_id.exchange(0);
        if (automatic) {
            guard.trying.clear();
            write_presenter_txt(guard);
        }
    }

    void begin_attempt(const std::string& name) {
        if (automatic) {
            // Written before anything else, so that a hang leaves it there for the next start.
            guard.trying = name;
            write_presenter_txt(guard);
        }
        // Ids start at 1, as 0 means no attempt. The id is stored before the thread starts, so the
        // thread's first check can find it.
        if (watchdog) {
            const uint32_t id = ++attempt_counter;
            attempt_id.exchange(id);
            start_watchdog(id, name);
        }
        log_startup_step("presenter", "trying %s", name.c_str());
    }

    void start_watchdog(uint32_t id, const std::string& name) {
        PresenterStarter*   s = &starter;
        // The thread gets copies of the times and the name because it is detached and can outlive
        // this Choice, a local of choose_presenter. The overall limit is raised to at least the
        // idle count, as the loop would otherwise stop before that count could be reached.
        const WatchdogTimes times{input.watchdog_interval_ms, input.watchdog_checks,
                                  std::max(input.watchdog_limit, input.watchdog_checks),
                                  input.work_ns != nullptr ? input.work_ns : &plat::process_cpu_ns};
        watchdogs.fetch_add(1);
        try {
            std::thread([id, name, s, times] {
                presenter_watchdog_body(id, name, s, times);
                watchdogs.fetch_sub(1);
            }).detach();
        } catch (const std::system_error&) {
            watchdogs.fetch_sub(1);
            show_start_failure("presenter", "The start watchdog could not be started.");
        }
    }

    struct WatchdogTimes {
        uint32_t interval_ms;
        uint32_t idle_checks;  // checks without work before the restart
        uint32_t all_checks;   // checks in all before the restart, working or not
        uint64_t (*work_ns)();
    };

    // Sleeps one interval at a time and compares the processor time used in it with a threshold.
    // With an interval of 500 ms the threshold is 500 * 1000000 / 20 = 25000000 ns, so a check
    // with under 25 ms of work counts as idle. The multiplication is done in 64 bits because 5000
    // ms would already overflow 32.
    static void presenter_watchdog_body(uint32_t id, const std::string& name, PresenterStarter* s,
                                        const WatchdogTimes& t) {
        // A check in which the process worked a twentieth of the time does not count towards the restart: a
        // driver that never comes back waits, while one compiling its shaders on a loaded machine works on,
        // only slowly. A start that works past the limit is restarted all the same.
        const uint64_t busy  = uint64_t(t.interval_ms) * 1000000u / 20;
        uint64_t       done  = t.work_ns();
        uint32_t       idle  = 0;
        uint32_t       count = 0;
        while (idle < t.idle_checks && count < t.all_checks) {
            std::this_thread::sleep_for(std::chrono::milliseconds(t.interval_ms));
            // The id is 0 once the attempt has returned, or a higher number when the next one has
            // begun; either way this thread has nothing left to watch.
            if (attempt_id.load() != id) {
                return;
            }
            const uint64_t now = t.work_ns();
            // Idle checks add up over the whole attempt: a busy one in between does not set the
            // count back to zero.
            idle += now - done < busy ? 1 : 0;
            done = now;
            ++count;
        }
        log_startup_step("presenter", "%s has not come back in %d s; Vantrell starts again without it",
                         name.c_str(), static_cast<int>(uint64_t(t.interval_ms) * count / 1000));
        // When the new copy cannot be started this one keeps waiting on the driver: there is nothing better.
        if (s->restart_self()) {
            s->end_process();
        }
    }

    bool try_gpu_presenter(const char* d) {
        const std::string name  = d != nullptr ? d : "gpu";
        const std::string label = d != nullptr ? d : "SDL's choice of GPU driver";
        // Only an automatic start obeys the list; a driver asked for by name is tried even if it
        // hung before.
        if (automatic && presenter_left_out(guard, name)) {
            log_startup_step("presenter", "%s left out", label.c_str());
            add_failure(label + ": left out, an earlier start did not come back from it");
            return false;
        }
        begin_attempt(name);
        const bool ok = starter.start_gpu(d);
        // The attempt is closed before its result is looked at. A driver that fails with an error
        // is thus not marked as hung, and only a call that never returns leaves its name behind.
        finish_attempt();
        if (ok) {
            return true;
        }
        const std::string text = label + ": " + starter.gpu_error();
        log_startup_step("presenter", "%s", text.c_str());
        add_failure(text);
        return false;
    }
};

}  // namespace

// Takes lines of key=value ending in LF or CRLF. Lines without an equals sign and unknown keys are
// skipped, a repeated key keeps its last value, and the value starts after the first equals sign,
// so "gpus=a=b" gives "a=b".
PresenterGuard parse_presenter_txt(std::string_view text) {
    PresenterGuard guard;
    size_t         at = 0;
    // With no final newline, end is the text's size and the next position lies one past it, which
    // ends the loop. Empty text makes one pass over an empty line.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key   = line.substr(0, eq);
            const std::string      value = std::string(line.substr(eq + 1));
            if (key == "gpus") {
                guard.gpus = value;
            } else if (key == "renderer") {
                guard.renderer = value;
            } else if (key == "trying") {
                guard.trying = value;
            } else if (key == "hung") {
                guard.hung = value;
            }
        }
        at = end + 1;
    }
    return guard;
}

// The counterpart of parse_presenter_txt. Values are written unescaped, so a line break inside one
// would cut it short when read back.
std::string presenter_txt_text(const PresenterGuard& g) {
    return "gpus=" + g.gpus + "\r\nrenderer=" + g.renderer + "\r\ntrying=" + g.trying + "\r\nhung=" + g.hung +
           "\r\n";
}

// A file that cannot be read gives an empty guard, which means that nothing is left out.
PresenterGuard read_presenter_txt() {
    std::vector<uint8_t> bytes;
    // The file is ours and small; anything larger is not ours to read.
    if (!plat::read_file(get_data_folder() + kGuardFile, bytes, nullptr, 1 << 16)) {
        return {};
    }
    return parse_presenter_txt(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool write_presenter_txt(const PresenterGuard& guard) {
    return plat::write_file_atomic(get_data_folder() + kGuardFile, presenter_txt_text(guard));
}

// The list has a comma after each entry, as in "vulkan,direct3d12,". A match counts only at the
// start of the list or right after a comma, so a name that is merely the tail of a longer entry is
// not found.
bool presenter_left_out(const PresenterGuard& guard, std::string_view name) {
    const std::string item = std::string(name) + ",";
    size_t            at   = 0;
    while ((at = guard.hung.find(item, at)) != std::string::npos) {
        if (at == 0 || guard.hung[at - 1] == ',') {
            return true;
        }
        at += 1;
    }
    return false;
}

std::string gpu_description() {
    namespace fs               = std::filesystem;
    std::string           text = get_system_fact("system", "gpu");
    std::vector<fs::path> manifests;
    std::error_code       ec;
    for (const char* folder :
         {"/etc/vulkan/icd.d", "/usr/local/share/vulkan/icd.d", "/usr/share/vulkan/icd.d"}) {
        // The error code overloads keep a folder that does not exist from throwing; the loop is
        // then skipped.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".json") {
                manifests.push_back(it->path());
            }
        }
        ec.clear();
    }
    // Directory order is unspecified. Without the sort the same drivers could give a different
    // text at the next start, which would empty the left-out list and let a hanging driver be
    // tried again.
    std::sort(manifests.begin(), manifests.end());
    const auto stamp = [](const fs::path& p) {
        std::error_code e;
        const auto      size = fs::file_size(p, e);
        if (e) {
            return std::string("missing");
        }
        // The count is in the file clock's own units and epoch, so it serves only to be compared.
        const auto when = fs::last_write_time(p, e).time_since_epoch().count();
        return std::to_string(size) + " bytes, " + std::to_string(static_cast<long long>(when));
    };
    for (const fs::path& m : manifests) {
        text += (text.empty() ? "" : "; ") + m.filename().string() + " " + stamp(m);
        std::vector<uint8_t> bytes;
        if (!plat::read_file(m.string(), bytes, nullptr, 1 << 16)) {
            continue;
        }
        const std::string json(bytes.begin(), bytes.end());
        // A plain text search instead of a JSON parser. In "library_path": "liba.so" the search
        // for the opening quote starts at the colon, past the key's own quotes. A failed find
        // yields npos, which carries through the later ones, so a single test of q2 covers them
        // all.
        const size_t      key = json.find("\"library_path\"");
        const size_t      q1  = key == std::string::npos ? key : json.find('"', json.find(':', key));
        const size_t      q2  = q1 == std::string::npos ? q1 : json.find('"', q1 + 1);
        if (q2 == std::string::npos) {
            continue;
        }
        fs::path library = json.substr(q1 + 1, q2 - q1 - 1);
        // A relative library name is looked up in the usual library folders and the first hit is
        // taken. When none has it the name stays as it was.
        if (library.is_relative()) {
            for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
                if (fs::exists(fs::path(dir) / library, ec)) {
                    library = fs::path(dir) / library;
                    break;
                }
            }
        }
        text += ", " + library.filename().string() + " " + stamp(library);
    }
    // One line of the guard file.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// Also 0 while an attempt runs unwatched, since only a watched one is given an id.
uint32_t current_presenter_attempt() {
    return attempt_id.load();
}

int presenter_watchdogs_running() {
    return watchdogs.load();
}

PresenterChoiceResult choose_presenter(PresenterStarter& starter, const PresenterChoiceInput& input) {
    Choice            c(starter, input);
    // The request is compared in lower case. A word that matches none of the cases below sets no
    // flag, so the GPU is skipped and SDL picks its renderer.
    const std::string asked = lower(input.asked);
    c.automatic             = asked.empty();
    if (c.automatic) {
        c.try_gpu = true;
        c.named   = true;
        // The setting decides only which driver goes first; in automatic mode the other one
        // follows if it fails.
        c.driver  = lower(input.setting) == "direct3d12" ? "direct3d12" : "vulkan";
    } else if (asked == "direct3d12" || asked == "d3d12") {
        c.try_gpu = c.named = true;
        c.driver            = "direct3d12";
    } else if (asked == "vulkan") {
        c.try_gpu = c.named = true;
        c.driver            = "vulkan";
    } else if (asked == "gpu") {
        c.try_gpu = true;
    } else if (asked == "software") {
        c.software = true;
    }
    // A presenter asked for by name, or a hidden window, gets no watchdog, though an automatic
    // hidden start still keeps the guard file.
    c.watchdog = c.automatic && !input.hidden;

    if (c.automatic) {
        c.guard = read_presenter_txt();
        // The left-out list holds only for the graphics setup and the setting it was made under,
        // so a change in either empties it.
        if (c.guard.gpus != input.gpus || c.guard.renderer != input.setting) {
            c.guard.hung.clear();
            c.guard.gpus     = input.gpus;
            c.guard.renderer = input.setting;
        }
        // A name still here belongs to an attempt that never returned. With trying=vulkan and an
        // empty list, the list becomes "vulkan," and this start goes on to direct3d12. This comes
        // after the reset above, so the latest hang counts even when the setup has changed.
        if (!c.guard.trying.empty()) {
            log_startup_step(
                "presenter",
                "an earlier start did not come back from %s, which is left out until the graphics "
                "driver or Settings' Renderer changes",
                c.guard.trying.c_str());
            if (!presenter_left_out(c.guard, c.guard.trying)) {
                c.guard.hung += c.guard.trying + ",";
            }
            c.guard.trying.clear();
        }
        write_presenter_txt(c.guard);
        if (!c.guard.hung.empty()) {
            // Drops the comma after the last entry, for display only.
            note_system_fact("presenter", "left out", "%s, as an earlier start did not come back from it",
                             c.guard.hung.substr(0, c.guard.hung.size() - 1).c_str());
        }
    }

    if (c.try_gpu) {
        c.result.tried_gpu = true;
        bool ok            = c.try_gpu_presenter(c.named ? c.driver.c_str() : nullptr);
        // Only an automatic start goes on to the other driver. If a driver asked for by name
        // fails, SDL's renderer is next.
        if (!ok && c.automatic && c.named) {
            ok = c.try_gpu_presenter(c.driver == "vulkan" ? "direct3d12" : "vulkan");
        }
        if (ok) {
            c.result.gpu = true;
            // With the GPU presenter the map is drawn on the GPU, unless VANTRELL_GPU_SCENE chose otherwise.
            default_gpu_scene();
            return c.result;
        }
    }
    if (input.hidden) {
        // Nothing of SDL's renderer is seen in a hidden window: a headless run draws no frames.
        return c.result;
    }
    std::string name;
    if (!c.software) {
        if (c.automatic && presenter_left_out(c.guard, "sdl")) {
            log_startup_step("presenter", "SDL's renderer left out");
        } else {
            c.begin_attempt("sdl");
            c.result.renderer = starter.create_renderer(false, &name);
            c.finish_attempt();
        }
    }
    // Reached when software was asked for, when SDL's renderer was left out, or when it failed.
    if (!c.result.renderer) {
        if (c.automatic) {
            // The last resort is tried without a look at the left-out list and without a watchdog,
            // as nothing comes after it. Its name is still recorded, and finish_attempt clears it.
            c.guard.trying = "software";
            write_presenter_txt(c.guard);
        }
        log_startup_step("presenter", "trying %s", "software");
        c.result.renderer = starter.create_renderer(true, &name);
        c.finish_attempt();
    }
    if (!c.result.renderer) {
        return c.result;
    }
    c.result.renderer_name = name;
    log_startup_step("presenter", "SDL's renderer, %s%s", name.c_str(),
                     c.result.tried_gpu ? ", as the GPU presenter did not start" : "");
    note_system_fact(
        "presenter", "renderer", "SDL's %s%s%s", name.c_str(),
        c.result.failure.empty() ? "" : "; the GPU presenter did not start: ", c.result.failure.c_str());
    const std::string log =
        "renderer=sdl " + name + (c.result.tried_gpu ? " (the GPU presenter did not start)" : "") + "\n";
    // Without a data folder (a part run without the program's start) the log has no folder to go to.
    if (!get_data_folder().empty()) {
        plat::write_file_atomic(get_data_folder() + "vantrell_render.log", log);
    }
    return c.result;
}

bool gpu_check_on() {
    // The variable is read once, at the first call; later changes to the environment have no
    // effect.
    static const bool on = [] {
        const char* v = std::getenv("VANTRELL_GPU_CHECK");
        return v != nullptr && v[0] == '1';
    }();
    return on;
}

[[noreturn]] void video_failure(const char* call) {
    char text[512];
    // SDL's error text is copied first, because later SDL calls may replace it. A longer message
    // is cut to fit the buffer.
    std::snprintf(text, sizeof text, "%s failed: %s", call, SDL_GetError());
    if (startup_under_way()) {
        show_start_failure("presenter",
                           "The window could not be drawn: %s. Updating the graphics driver may help.", text);
    }
    plat::show_fault_box(plat::BoxKind::error, "Vantrell", text);
    log_program_end(1);
    std::exit(1);
}

namespace {

// Set by a test build before main; a function's own static, so that no order of static set-up can lose them.
PresenterStartSwitches& start_switches() {
    static PresenterStartSwitches switches;
    return switches;
}

// The program's presenters on the game window.
class WindowStarter final : public PresenterStarter {
public:
    WindowStarter(SDL_Window* window, bool hidden) : window_(window), hidden_(hidden) {}

    bool start_gpu(const char* driver) override {
        if (hangs_on_purpose(driver)) {
            // A test stands in for a driver that never comes back: only the watchdog ends this.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }
        return start_gpu_presenter(window_, driver, !hidden_);
    }
    std::string gpu_error() override { return presenter_error_text(); }
    bool        create_renderer(bool software, std::string* name) override {
        // SDL2 takes its own order (OpenGL first, then OpenGL ES 2) unless SDL_RENDER_DRIVER names one; the
        // software renderer is asked for by that hint.
        const char*       hint  = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        // A copy is needed because SDL_SetHint frees the old value, which the hint pointer refers
        // to.
        const std::string saved = hint != nullptr ? hint : "";
        if (software) {
                   SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        }
        std::string error;
        const bool  ok = create_presenter(window_, &error);
        // Puts the hint back whether or not the renderer was made, so that a later one is not
        // forced into software. A hint that was unset goes back to null.
        if (software) {
                   SDL_SetHint(SDL_HINT_RENDER_DRIVER, hint != nullptr ? saved.c_str() : nullptr);
        }
        SDL_RendererInfo info{};
        // When there is no renderer or SDL cannot describe it, the caller's name is left as it
        // was.
        if (ok && presenter_renderer() != nullptr && SDL_GetRendererInfo(presenter_renderer(), &info) == 0 &&
            info.name != nullptr) {
                   *name = info.name;
        }
        return ok;
    }
    // The leading colons reach the free function; without them the name would find this member,
    // which takes no argument.
    bool restart_self() override { return ::restart_self(nullptr); }
    // Runs on the watchdog's thread while the starting thread is stuck in the driver. _exit skips
    // exit handlers and static destructors, which might otherwise wait on that thread.
    void end_process() override {
        log_program_end(1);
        ::_exit(1);
    }

private:
    static bool hangs_on_purpose(const char* driver) {
        const char* v = start_switches().hang_driver;
        return v != nullptr && driver != nullptr && std::strcmp(v, driver) == 0;
    }

    SDL_Window* window_;
    bool        hidden_;
};

}  // namespace

void set_presenter_start_switches(const PresenterStartSwitches& switches) {
    start_switches() = switches;
}

void choose_renderer(SDL_Window* window, bool hidden) {
    PresenterChoiceInput input;
    // The launch option wins over the environment variable. The saved setting is kept apart,
    // because it only orders the automatic attempts, while a request switches the automatic mode
    // off.
    const std::string&   option = get_launch_options().renderer;
    const char*          env    = std::getenv("VANTRELL_RENDERER");
    input.asked                 = !option.empty() ? option : (env != nullptr ? env : "");
    settings_get_text("vantrell", "renderer", input.setting);
    input.hidden = hidden;
    // A test build's short watchdog, so that a start which hangs on purpose is restarted in seconds.
    if (const int ms = start_switches().watchdog_ms; ms > 0) {
        input.watchdog_interval_ms = 10;
        // With 500 ms this gives 50 idle checks of 10 ms and a limit of 300 checks, or 3 seconds
        // in all. The lower bound of 1 keeps a value under 10 ms from giving no checks.
        input.watchdog_checks      = static_cast<uint32_t>(std::max(1, ms / 10));
        input.watchdog_limit       = input.watchdog_checks * 6;
    }
    const std::string asked = lower(input.asked);
    // A hidden run makes no presenter unless the GPU check is on or the GPU was asked for by one
    // of these two words. It returns before the guard file is touched.
    if (hidden && !gpu_check_on() && asked != "vulkan" && asked != "gpu") {
        return;
    }
    if (plat::windows_offscreen() && !hidden) {
        // The offscreen video driver's windows have no swapchain and are never seen: SDL's renderer draws
        // them into a plain surface, with nothing to choose, guard or log.
        std::string error;
        if (!create_presenter(window, &error)) {
            video_failure("SDL_CreateRenderer");
        }
        return;
    }
    input.gpus = gpu_description();
    WindowStarter               starter(window, hidden);
    const PresenterChoiceResult result = choose_presenter(starter, input);
    // A visible window with nothing to draw it ends the program here, while a hidden one may go on
    // without a presenter.
    if (!result.gpu && !result.renderer && !hidden) {
        video_failure("SDL_CreateRenderer");
    }
    if (result.renderer) {
        SDL_RenderSetVSync(presenter_renderer(), 0);
    }
}
