// The start-up log: every start writes "vantrell_startup.log" in the data folder, one timed line per start-up
// step until the first frame is shown, and how the program ended. The next start reads the previous log,
// keeps a copy under "logs/", and tells the player when the previous run stopped without a word.
//
// A watchdog thread reports, once per step, a step that has run for 30 s, with where the main thread is.
// Waits on the player (message windows, the first-start window, the intro) are bracketed by startup_pause so
// that they are never taken for a stall.
//
// Every line is written to the file at once with one write call, so the file holds every line written
// before a process dies. Lines written before the log opens are kept and follow its header.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "port/base/port_start_hooks.h"

// What a new start learns from the previous log.
struct PreviousStart {
    std::string name;  // "%04u%02u%02u_%02u%02u%02u_%lu" from its header, or ""
    bool        player_start = false;
    bool        completed    = false;
    bool        failed       = false;
    bool        crashed      = false;
    bool        ended        = false;
};

PreviousStart read_previous_start(std::string_view log_text);

// Tunable times, so that tests can run the watchdog in milliseconds instead of half a minute.
struct StartupLogTimes {
    uint32_t stall_after_ms = 30000;  // a step older than this is reported
    uint32_t watch_every_ms = 1000;   // the watchdog's rest between looks
    uint32_t test_stall_ms  = 40000;  // how long a test "stall" holds its step
};

class StartupLog {
public:
    explicit StartupLog(StartupLogTimes times = {});
    ~StartupLog();
    StartupLog(const StartupLog&)            = delete;
    StartupLog& operator=(const StartupLog&) = delete;

    // The log's path is fixed by the caller (the process's log uses data_path); the data folder is where
    // the other logs kept with an unfinished run are copied from.
    void set_paths(const std::string& log_path, const std::string& data_folder);

    void open(bool player_start, bool notices_allowed, const char* kind);
    void line(std::string_view step, std::string_view text);
    void step(std::string_view step, std::string_view text);
    void pause(bool waiting);
    void ready();
    void first_frame();
    bool in_progress() const;
    // Writes the failure line, opens the log when it is not open, and shows the failure window; returns so
    // that callers with clean-up of their own (fatal errors) can end the process themselves.
    void report_failure(std::string_view step, std::string_view message);
    void program_end(int code);
    void program_crash(const std::string& report_folder);
    void another_copy_running();
    void test_step(std::string_view step);
    void set_test_value(const std::string& value);  // in place of VANTRELL_TEST_STARTUP (tests)
    void set_sdl_loaded(bool loaded) { sdl_loaded_ = loaded; }

    std::string path() const;
    std::string kept_text() const;
    bool        is_open() const { return opened_.load(); }
    uint64_t    elapsed_ms() const;
    uint32_t    stalls_reported() const { return stalls_reported_.load(); }
    // How many times the watchdog has looked at the step, so that a test waits for its looks, not a time.
    uint32_t watchdog_looks() const { return watchdog_looks_.load(); }
    // Stops the watchdog and waits for it (tests; the process's log lets it end by itself).
    void stop_watchdog();

private:
    std::string build_line(std::string_view step, std::string_view text) const;
    void        write_text(const std::string& text);  // under the lock
    void        write_header(const char* kind);       // under the lock
    void        watchdog();
    void        notice_previous_run(const PreviousStart& previous, const std::string& moved_path,
                                    const std::string& previous_text);
    // The process's log tells port/base once its start-up is over (port/base/port_start_hooks.h).
    void tell_if_ended() const;

    StartupLogTimes       times_;
    uint64_t              start_counter_ = 0;
    mutable std::mutex    mutex_;
    int                   fd_ = -1;
    std::string           path_;
    std::string           log_path_;
    std::string           data_folder_;
    std::string           pending_;
    std::string           kept_;
    std::string           data_note_;
    std::string           step_name_ = "entry";
    std::atomic<bool>     opened_{false};
    std::atomic<bool>     ready_{false};
    std::atomic<bool>     first_frame_{false};
    std::atomic<bool>     closed_{false};
    std::atomic<bool>     end_logged_{false};
    std::atomic<bool>     stop_{false};
    std::atomic<uint64_t> step_start_ms_{0};
    std::atomic<uint32_t> step_counter_{0};
    std::atomic<int32_t>  waits_{0};
    std::atomic<uint32_t> stalls_reported_{0};
    std::atomic<uint32_t> watchdog_looks_{0};
    bool                  sdl_loaded_ = true;
    bool                  test_read_  = false;
    std::string           test_value_;
    std::thread           watchdog_;
};

// --- the process's start-up log ----------------------------------------------------------------------------

StartupLog& startup_log();

// The first call of the program: the start time, the exit handler, SDL's log hook, and the line "entry".
void start_startup_log();
void begin_startup_log(bool player_start);
void open_startup_log(bool player_start, bool notices_allowed, const char* kind);
// log_startup_step, startup_first_frame and show_start_failure are port/base/port_start_hooks.h's, heard
// here.
void startup_pause(bool waiting);
void startup_ready();
bool startup_in_progress();
void show_startup_notice(const std::string& title, const std::string& text, const std::string& log_text,
                         const std::string& path);
void log_program_crash(const std::string& report_folder);
void log_another_copy_running();
// Opens the log of a start that ends before it reads its settings, so that the lines it wrote are kept.
void        open_early_startup_log();
std::string startup_log_path();
bool        quiet_mode();
void        test_startup_step(const char* step);

// Small services of the log.
std::string path_folder(std::string_view path);
std::string vformat_string(const char* format, va_list args);
std::string read_text_file(const std::string& path);
std::string date_time_pid_text();
void        prune_startup_logs(const std::string& folder);
void        keep_unfinished_logs(const std::string& data_folder, const std::string& destination);
