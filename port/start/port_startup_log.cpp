/*
 * Writes a timed log of the program's start and reads the previous one to tell how the last run
 * ended. Lines wait in pending_ until open or another_copy_running has set up the log, then go
 * through write_text to the file and to a copy in memory. A watchdog thread, started by open,
 * compares the clock with the time and counter that step sets and logs a stall. The first frame, a
 * failure, a crash or the program's end closes the start-up and stops the watching. Free functions
 * and event listeners at the end forward to one process-wide log, while a test can make its own.
 */
#include "port/start/port_startup_log.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_system_facts.h"
#include "port/svc/svc_crash.h"

namespace {

// The process's own log, whose end of the start-up the folders below read in port/base's flag; a test's log
// of its own tells nobody.
std::atomic<const StartupLog*> g_process_log{nullptr};

// Limits of the copy kept in memory, in bytes. Head and tail together must stay below the limit,
// or a trim would repeat text instead of dropping it.
constexpr size_t kKeptLimit = 262144;
constexpr size_t kKeptHead  = 16384;
constexpr size_t kKeptTail  = 114688;

// Written into the header and searched for by the next run in read_previous_start. Changing the
// words makes older logs look like tool starts, and no other kind may contain them.
const char* const kPlayerStart = "a player's start";
const char* const kToolStart   = "a start for a script, a test or a tool";
const char* const kEarlyEnd    = "a start that ended before it read its settings";
const char* const kOtherCopy   = "a start that found another copy running";

uint64_t now_ms_since(uint64_t start_counter) {
    uint64_t ticks = plat::perf_counter() - start_counter;
    // Dividing the frequency first avoids multiplying a large tick count by 1000. It needs a
    // counter of at least 1000 ticks per second: at 1,000,000,000 the divisor is 1,000,000, so
    // 5,000,000 ticks give 5 ms.
    return ticks / (plat::perf_frequency() / 1000);
}

std::string strip_line_ends(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

int create_log_file(const std::string& path) {
    // Empties an existing file, so the previous log has to be read and moved away first. Returns
    // -1 with errno set on failure. O_CLOEXEC keeps programs started from this one from inheriting
    // the open log.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

//======================================================================================================
// Small services
//======================================================================================================
std::string path_folder(std::string_view path) {
    size_t at = path.find_last_of("\\/");
    // Keeps the separator, so callers append a name directly: "a/b.log" gives "a/", and a bare
    // "b.log" gives an empty string.
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

// A missing file and an empty one both give an empty string, which open takes as no earlier log. A
// read error ends the loop and returns what was read so far.
std::string read_text_file(const std::string& path) {
    plat::InputFile in(path);
    std::string     out;
    if (!in.is_open()) {
        return out;
    }
    char chunk[8192];
    for (;;) {
        long long n = in.read(chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
}

// Every part but the process id is padded with zeros, so names built from it sort by time as plain
// text; prune_startup_logs depends on that.
std::string date_time_pid_text() {
    plat::LocalTime t = plat::local_time();
    char            text[64];
    std::snprintf(text, sizeof text, "%04u%02u%02u_%02u%02u%02u_%lu", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, static_cast<unsigned long>(plat::current_process_id()));
    return text;
}

// Works on the text alone. The name is rebuilt from the header's date, time and process id, so the
// moved log is named after the run that wrote it, not the one that found it: 07:08:09 with process
// 42 ends in "070809_42". If any of the seven numbers is missing the name stays empty and the
// caller makes one up.
PreviousStart read_previous_start(std::string_view text) {
    PreviousStart p;
    std::string   s(text);
    size_t        at = s.find("log, ");
    if (at != std::string::npos) {
        unsigned      y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
        unsigned long pid = 0;
        if (std::sscanf(s.c_str() + at, "log, %u-%u-%u %u:%u:%u, process %lu", &y, &mo, &d, &h, &mi, &se,
                        &pid) == 7) {
            char name[64];
            std::snprintf(name, sizeof name, "%04u%02u%02u_%02u%02u%02u_%lu", y, mo, d, h, mi, se, pid);
            p.name = name;
        }
    }
    p.player_start = s.find(kPlayerStart) != std::string::npos;
    // These patterns mirror build_line, where "] " closes the time and ": " follows the step.
    // Renaming one of those steps where it is logged would blind this check.
    p.completed    = s.find("] complete: ") != std::string::npos;
    p.failed       = s.find("] failed: ") != std::string::npos;
    p.crashed      = s.find("] crashed: ") != std::string::npos;
    p.ended        = s.find("] ended: ") != std::string::npos;
    return p;
}

void prune_startup_logs(const std::string& folder) {
    std::vector<std::string> names;
    for (const plat::DirEntry& e : plat::list_directory(folder)) {
        if (!e.is_directory && e.name.rfind("startup_", 0) == 0 && ends_with(e.name, ".log")) {
            names.push_back(e.name);
        }
    }
    std::sort(names.begin(), names.end());
    // Sorted names run from oldest to newest, so this keeps the last five: with seven files,
    // indexes 0 and 1 are removed. Adding 5 to i, rather than taking it from the size, avoids
    // unsigned wrap-around when there are fewer than five.
    for (size_t i = 0; i + 5 < names.size(); ++i) {
        plat::remove_file(plat::join_path(folder, names[i]));
    }
}

void keep_unfinished_logs(const std::string& data_folder, const std::string& destination) {
    for (const plat::DirEntry& e : plat::list_directory(data_folder)) {
        // The start-up log is left out because the file of that name in the data folder is already
        // this run's; the caller has copied the earlier one under the same name, and copying again
        // would overwrite it.
        if (e.is_directory || e.name.rfind("vantrell_", 0) != 0 || !ends_with(e.name, ".log") ||
            e.name == "vantrell_gpu_debug.log" || e.name == "vantrell_startup.log") {
            continue;
        }
        plat::copy_file(plat::join_path(data_folder, e.name), plat::join_path(destination, e.name));
    }
}

//======================================================================================================
// StartupLog
//======================================================================================================
StartupLog::StartupLog(StartupLogTimes times) : times_(times), start_counter_(plat::perf_counter()) {}

StartupLog::~StartupLog() {
    // The thread uses this object and writes through fd_, so it must have ended before the file is
    // closed.
    stop_watchdog();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void StartupLog::stop_watchdog() {
    // The flag has to be set before the join, or the join would wait for the start-up to end. The
    // watchdog sleeps in slices of at most 10 ms, so it notices soon.
    stop_ = true;
    if (watchdog_.joinable()) {
        watchdog_.join();
    }
}

void StartupLog::set_paths(const std::string& log_path, const std::string& data_folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_path_    = log_path;
    data_folder_ = data_folder;
}

uint64_t StartupLog::elapsed_ms() const {
    return now_ms_since(start_counter_);
}

// At 12345 ms the line begins "[    12.345] ". Trailing line ends are stripped from the text so
// that exactly one is added; line ends inside it stay, as a stall's stack needs them.
std::string StartupLog::build_line(std::string_view step, std::string_view text) const {
    uint64_t ms = elapsed_ms();
    char     head[64];
    std::snprintf(head, sizeof head, "[%6lld.%03lld] ", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return std::string(head) + std::string(step) + ": " + strip_line_ends(text) + "\r\n";
}

// The caller holds mutex_. The file gets the whole text even when the memory copy is trimmed or no
// file could be opened.
void StartupLog::write_text(const std::string& text) {
    kept_ += text;
    if (kept_.size() > kKeptLimit) {
        // Keeps the beginning, with the header and first steps, and the most recent part. One byte
        // over 262144 cuts the copy to 131072, so the next trim is a long way off. The cut can
        // fall in the middle of a line.
        kept_ = kept_.substr(0, kKeptHead) + kept_.substr(kept_.size() - kKeptTail);
    }
    if (fd_ >= 0) {
        // One write per line, so that a process that dies leaves every line it wrote.
        ssize_t ignored = ::write(fd_, text.data(), text.size());
        (void)ignored;
    }
}

// Called with mutex_ held and before any other text is written, so that the header stands at the
// top of the file.
void StartupLog::write_header(const char* kind) {
    plat::LocalTime t = plat::local_time();
    char            head[256];
    // read_previous_start parses this line from "log, " onwards in the next run, so the two
    // formats have to change together.
    std::snprintf(head, sizeof head,
                  "Vantrell start-up log, %04u-%02u-%02u %02u:%02u:%02u, process %lu\r\n%s\r\n", t.year,
                  t.month, t.day, t.hour, t.minute, t.second,
                  static_cast<unsigned long>(plat::current_process_id()), kind);
    std::string text = head;
    if (!data_note_.empty()) {
        text += data_note_ + "\r\n";
    }
    record_system_facts(sdl_loaded_);
    text += "\r\n" + system_facts_text() + "\r\n";
    write_text(text);
}

void StartupLog::line(std::string_view step, std::string_view text) {
    // Built before the lock is taken, so the time is that of the call and not of the moment the
    // lock came free.
    std::string                 built = build_line(step, text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (opened_) {
        write_text(built);
    } else {
        // Nothing is written yet, but the line already has its time; open writes the waiting lines
        // after the header in the order they came.
        pending_ += built;
    }
}

void StartupLog::step(std::string_view name, std::string_view text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step_name_ = std::string(name.substr(0, 63));
    }
    // The time is set before the counter goes up. The other way round, the watchdog could see a
    // new step with the old step's start time and report a stall that never was.
    step_start_ms_ = elapsed_ms();
    ++step_counter_;
    line(name, text);
    // Last, so that the step's own line is in the log before a test stalls or fails it.
    test_step(name);
}

// Calls come in pairs and may nest, as waits_ is a count. Both ends restart the step's clock, so
// time spent waiting for the player is not held against the step.
void StartupLog::pause(bool waiting) {
    waits_ += waiting ? 1 : -1;
    step_start_ms_ = elapsed_ms();
}

void StartupLog::ready() {
    if (!ready_.exchange(true)) {
        step("ready", "the menus or the game come next");
    }
}

void StartupLog::first_frame() {
    // The order of the two tests matters: a frame shown before ready() leaves first_frame_ unset,
    // so a later frame can still complete the start.
    if (!ready_ || first_frame_.exchange(true)) {
        return;
    }
    line("complete", "the first frame shown, " + std::to_string(elapsed_ms()) + " ms after the start");
    tell_if_ended();
    crash_test_point("menus");
}

bool StartupLog::in_progress() const {
    return !first_frame_ && !closed_;
}

void StartupLog::tell_if_ended() const {
    // Only the process's own log may report the end to the rest of the program; a log made by a
    // test stays silent.
    if (this == g_process_log.load() && !in_progress()) {
        note_startup_ended();
    }
}

std::string StartupLog::path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

std::string StartupLog::kept_text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

void StartupLog::set_test_value(const std::string& value) {
    // Marks the value as read, so test_step does not replace it with the environment's.
    test_read_  = true;
    test_value_ = value.substr(0, 95);
}

// The value has the form "step:action" and is read from the environment once. "entry:stall" sleeps
// when the step "entry" comes; any other action after the colon makes that step fail and ends the
// process with code 1. A value without a colon does nothing.
void StartupLog::test_step(std::string_view name) {
    if (!test_read_) {
        test_read_ = true;
        if (auto v = plat::get_env("VANTRELL_TEST_STARTUP")) {
            test_value_ = v->substr(0, 95);
        }
    }
    size_t colon = test_value_.find(':');
    if (colon == std::string::npos || test_value_.substr(0, colon) != name) {
        return;
    }
    std::string action = test_value_.substr(colon + 1);
    // Cleared before acting, so the test fires once even if the same step comes again.
    test_value_.clear();
    if (action == "stall") {
        line("test", "VANTRELL_TEST_STARTUP stalls the start at " + std::string(name));
        plat::sleep_ms(times_.test_stall_ms);
        return;
    }
    report_failure(name, "VANTRELL_TEST_STARTUP failed this step, for a test.");
    log_program_end(1);
    std::exit(1);
}

// Runs in three stages: claim the opening under the lock, do the file work without it, then
// publish the result under it. Lines logged by other threads meanwhile go to pending_ instead of
// waiting for the disk.
void StartupLog::open(bool player_start, bool notices_allowed, const char* kind) {
    std::string log_path;
    std::string data_folder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One opening per log: a second call returns here, also while the first is still at its
        // file work, because path_ is already set.
        if (opened_ || !path_.empty() || fd_ >= 0) {
            return;
        }
        if (log_path_.empty()) {
            log_path_    = data_path("vantrell_startup.log");
            data_folder_ = get_data_folder();
        }
        log_path    = log_path_;
        data_folder = data_folder_;
        path_       = log_path;  // marks the opening as begun
    }
    std::string log_folder = path_folder(log_path);

    std::string   previous_text = read_text_file(log_path);
    std::string   moved;
    PreviousStart previous;
    if (!previous_text.empty()) {
        previous         = read_previous_start(previous_text);
        std::string logs = log_folder + "logs/";
        plat::create_directories(logs);
        std::string name = previous.name.empty() ? date_time_pid_text() + "_earlier" : previous.name;
        moved            = logs + "startup_" + name + ".log";
        if (!plat::rename_file(log_path, moved)) {
            // An empty name means the old log could not be moved. It is then overwritten below,
            // and no notice is shown, since there would be no file to point to.
            moved.clear();
        }
        prune_startup_logs(logs);
    }

    int         fd = create_log_file(log_path);
    std::string note;
    std::string used_path = log_path;
    if (fd < 0) {
        // Read at once, because later calls may change errno.
        int error = errno;
        note      = "The data folder " + mask_user_profile(log_folder) + " cannot be written (error " +
               std::to_string(error) + "); this log is in the system's temporary folder instead.";
        std::string tmp = plat::temp_folder();
        used_path.clear();
        if (!tmp.empty() && tmp.size() <= 220) {
            std::string folder = tmp + "Vantrell/";
            plat::create_directories(folder);
            used_path = folder + "startup_" + date_time_pid_text() + ".log";
            fd        = create_log_file(used_path);
            if (fd < 0) {
                // With no file in either folder, path_ ends up empty but the log still counts as
                // open: lines go to the memory copy, which an error window can show.
                used_path.clear();
            }
        }
    }

    {
        std::lock_guard<std::mutex> lock(mutex_);
        fd_        = fd;
        path_      = used_path;
        data_note_ = note;
        opened_    = true;
        write_header(kind != nullptr ? kind : (player_start ? kPlayerStart : kToolStart));
        write_text(pending_);
        pending_.clear();
    }
    // Comes after the block because line takes mutex_ itself, and a std::mutex cannot be locked
    // twice by one thread.
    line("data folder", note.empty() ? mask_user_profile(log_folder) + ", written" : note);

    stop_     = false;
    watchdog_ = std::thread([this] { watchdog(); });

    // Shown only from one player's start to the next; a tool's run that was cut short is no news
    // to the player. The watchdog already runs, and show_startup_notice pauses it while the window
    // is up.
    if (!moved.empty() && previous.player_start && player_start && notices_allowed) {
        notice_previous_run(previous, moved, previous_text);
    }
}

void StartupLog::notice_previous_run(const PreviousStart& previous, const std::string& moved,
                                     const std::string& previous_text) {
    std::string log_folder = path_folder(log_path_);
    // Menus reached but neither an end nor a crash logged: the session was cut off. The second
    // case is a start with none of the four marks. A run that ended, failed or crashed with its
    // line written brings no notice.
    if (previous.completed && !previous.ended && !previous.crashed) {
        std::string name   = previous.name.empty() ? date_time_pid_text() : previous.name;
        std::string folder = log_folder + "crashes/" + name + "_unfinished/";
        plat::create_directories(folder);
        plat::copy_file(moved, folder + "vantrell_startup.log");
        keep_unfinished_logs(data_folder_, folder);
        line("earlier",
             "the last session ended with no word; its logs are kept in " + mask_user_profile(folder));
        show_startup_notice(
            "Vantrell stopped unexpectedly the last time it ran",
            "It ended with no crash report, as when it is ended from outside or the system stops "
            "it. Its logs are kept in\n" +
                folder,
            previous_text, folder);
    } else if (!previous.completed && !previous.failed && !previous.crashed && !previous.ended) {
        line("earlier", "the last start did not finish; its log is " + mask_user_profile(moved));
        show_startup_notice(
            "The last start of Vantrell did not finish",
            "It stopped, or was stopped, before its menus came up. Its log is kept in\n" + moved,
            previous_text, moved);
    }
}

void StartupLog::watchdog() {
    uint32_t reported_counter = 0;
    // Needed because the counter also starts at 0: without it, a stall before the first step would
    // pass for one already reported.
    bool     reported_any     = false;
    while (!stop_ && !first_frame_ && !closed_) {
        for (uint32_t slept = 0; slept < times_.watch_every_ms && !stop_; slept += 10) {
            // The last slice is shortened to fit: an interval of 25 ms sleeps 10, 10 and 5.
            plat::sleep_ms(std::min<uint32_t>(10, times_.watch_every_ms - slept));
        }
        if (stop_ || first_frame_ || closed_) {
            break;
        }
        const bool waiting = waits_ > 0;
        if (waiting) {
            // Moves the start along while someone waits, so the count begins afresh when the wait
            // is over.
            step_start_ms_ = elapsed_ms();
        }
        uint32_t   counter  = step_counter_;
        // One report per step: a step that stays stuck is not logged again, and the next step's
        // new counter arms the report once more.
        const bool reported = reported_any && counter == reported_counter;
        if (waiting || reported || elapsed_ms() - step_start_ms_ < times_.stall_after_ms) {
            ++watchdog_looks_;
            continue;
        }
        std::string name;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            name = step_name_;
        }
        std::string text =
            "no step for " + std::to_string(times_.stall_after_ms / 1000) + " s since \"" + name + "\"";
        std::vector<char> stack(8192);
        size_t            n = print_thread_stack(nullptr, stack.data(), stack.size());
        if (n > 0) {
            // The length returned is capped at the buffer's size before it is used to read the
            // buffer.
            text += "; the main thread is in:\r\n" + std::string(stack.data(), std::min(n, stack.size()));
        }
        line("stalled", text);
        reported_counter = counter;
        reported_any     = true;
        ++stalls_reported_;
        ++watchdog_looks_;
    }
}

void StartupLog::report_failure(std::string_view name, std::string_view message) {
    line("failed", std::string(name) + ": " + mask_user_profile(message));
    // Set before the log is opened below, so the watchdog that open starts finds the start-up over
    // and ends at once.
    closed_ = true;
    tell_if_ended();
    // A failure can come before the settings are read and the log is open. Opening it now writes
    // the waiting lines, the failure among them, to a file. Notices are off, so the failure's
    // window is the only one.
    if (!opened_ && path_.empty()) {
        open(false, false, kEarlyEnd);
    }
    if (quiet_mode()) {
        return;
    }
    std::string path = this->path();
    std::string text =
        std::string(message) +
        (path.empty() ? "\n\nNo log could be written." : "\n\nThe start-up log has the details:\n" + path);
    std::string details = startup_steps_report("Vantrell could not start", kept_text());
    show_error_window("Vantrell could not start", text, details, path);
}

void StartupLog::program_end(int code) {
    // Shared with program_crash: the first of the two to come is logged and later ones are
    // dropped. A crash followed by a normal exit therefore stays a crash for the next run.
    if (end_logged_.exchange(true)) {
        return;
    }
    closed_ = true;
    tell_if_ended();
    line("ended", "the program ended, code " + std::to_string(code));
}

void StartupLog::program_crash(const std::string& report_folder) {
    if (end_logged_.exchange(true)) {
        return;
    }
    closed_ = true;
    tell_if_ended();
    line("crashed", "the report is in " + mask_user_profile(report_folder));
}

void StartupLog::another_copy_running() {
    // Logged before the lock, since line takes it. If the log is already open the line is in its
    // file; otherwise it waits in pending_ and is written below.
    line("ended", "another Vantrell is running on this data folder, so this copy ends");
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    tell_if_ended();
    // No watchdog is started and no earlier log is moved here: this copy is ending, and the log in
    // the data folder is still in use by the other one.
    if (opened_ || !path_.empty()) {
        return;
    }
    if (log_path_.empty()) {
        log_path_    = data_path("vantrell_startup.log");
        data_folder_ = get_data_folder();
    }
    // The running copy owns "vantrell_startup.log"; this start's log goes beside the earlier ones.
    std::string logs = path_folder(log_path_) + "logs/";
    plat::create_directories(logs);
    std::string own = logs + "startup_" + date_time_pid_text() + ".log";
    int         fd  = create_log_file(own);
    if (fd >= 0) {
        fd_     = fd;
        path_   = own;
        opened_ = true;
        write_header(kOtherCopy);
        write_text(pending_);
        pending_.clear();
    }
}

//======================================================================================================
// The process's start-up log
//======================================================================================================
namespace {

SDL_LogOutputFunction g_previous_sdl_output = nullptr;
void*                 g_previous_sdl_data   = nullptr;

void sdl_log_to_startup(void* userdata, int category, SDL_LogPriority priority, const char* message) {
    (void)userdata;
    // SDL's messages go into this log only while the start-up lasts. The output function that was
    // set before gets them in either case, so nothing is lost from the usual output.
    if (startup_in_progress() && message != nullptr) {
        static const char* const names[] = {"", "verbose", "debug", "info", "warning", "error", "critical"};
        // SDL2 numbers its priorities from verbose (1); the names follow its own order.
        int         p    = static_cast<int>(priority);
        const char* name = (p >= 1 && p <= 6) ? names[p] : "";
        startup_log_line(
            "sdl", format_to_string("SDL's %s (category %d): ", name, category) + mask_user_profile(message));
    }
    if (g_previous_sdl_output != nullptr) {
        g_previous_sdl_output(g_previous_sdl_data, category, priority, message);
    }
}

void startup_log_at_exit() {
    // Runs at a normal exit. program_end takes only the first end, so code 0 is logged just when
    // no other end was recorded before.
    log_program_end(0);
}

}  // namespace

StartupLog& startup_log() {
    static StartupLog* log = [] {
        // Made on first use and never deleted, so listeners before main and the exit handler can
        // both rely on it.
        StartupLog* made = new StartupLog();
        g_process_log.store(made);
        return made;
    }();
    return *log;
}

void start_startup_log() {
    StartupLog& log = startup_log();
    log.set_sdl_loaded(true);
    std::atexit(startup_log_at_exit);
    // The earlier function must be fetched before the new one is set; fetched afterwards, it would
    // be sdl_log_to_startup itself, which would then call itself without end.
    SDL_LogGetOutputFunction(&g_previous_sdl_output, &g_previous_sdl_data);
    SDL_LogSetOutputFunction(sdl_log_to_startup, nullptr);
    log.line("entry", "started: " + mask_user_profile(plat::process_command_line()));
    log.test_step("entry");
}

namespace {

// The folders below the start read whether the process's log is open in port/base's flag.
void tell_if_opened() {
    if (startup_log().is_open()) {
        note_startup_log_opened();
    }
}

}  // namespace

void begin_startup_log(bool player_start) {
    startup_log().open(player_start, true, nullptr);
    tell_if_opened();
}

void open_startup_log(bool player_start, bool notices_allowed, const char* kind) {
    startup_log().open(player_start, notices_allowed, kind);
    tell_if_opened();
}

namespace {

// The folders below the start tell it their lines, steps, first frame, failure and the program's end through
// port/base's events, heard from before main, so that a line is never lost for want of a listener.
[[maybe_unused]] const bool kStartupLogHooksSet = [] {
    // The listeners go through startup_log(), which makes the log when it is first asked for, so
    // an event raised before main finds one.
    startup_line_noted.listen(StartupLineNotedPlace::start_log,
                              [](const StartupLineNoted& e, void*) { startup_log().line(e.step, e.text); });
    program_end_reached.listen(ProgramEndReachedPlace::start_log,
                               [](const ProgramEndReached& e, void*) { startup_log().program_end(e.code); });
    startup_step_logged.listen(StartupStepLoggedPlace::start_log,
                               [](const StartupStepLogged& e, void*) { startup_log().step(e.step, e.text); });
    first_frame_shown.listen(FirstFrameShownPlace::start_log,
                             [](const FirstFrameShown&, void*) { startup_log().first_frame(); });
    start_failed.listen(StartFailedPlace::start_log, [](const StartFailed& e, void*) {
        startup_log().report_failure(e.step, e.text);
        // Quiet mode shows no window; a script still sees why the start ended.
        if (quiet_mode()) {
            std::fprintf(stderr, "Vantrell could not start: %s\n", e.text.c_str());
        }
    });
    return true;
}();

}  // namespace

void startup_pause(bool waiting) {
    startup_log().pause(waiting);
}

void startup_ready() {
    startup_log().ready();
}

bool startup_in_progress() {
    return startup_log().in_progress();
}

void show_startup_notice(const std::string& title, const std::string& text, const std::string& log_text,
                         const std::string& path) {
    // Returns before the pause, so the two pause calls below stay paired.
    if (quiet_mode()) {
        return;
    }
    // The window waits for the player; without the pause, a slow reader would be logged as a
    // stalled start.
    startup_pause(true);
    std::string details = startup_steps_report(title, log_text);
    show_error_window(title, text, details, path);
    startup_pause(false);
}

void log_program_crash(const std::string& report_folder) {
    startup_log().program_crash(report_folder);
}

void log_another_copy_running() {
    startup_log().another_copy_running();
    tell_if_opened();
}

void open_early_startup_log() {
    // Does nothing once the log is open, so the header of a normal start is not replaced by that
    // of an early end.
    if (!startup_log().is_open()) {
        startup_log().open(false, false, kEarlyEnd);
        tell_if_opened();
    }
}

std::string startup_log_path() {
    return startup_log().path();
}

bool quiet_mode() {
    // Either sign is enough. The file is looked for in the working folder, and of the variable
    // only its presence counts, not its value. Both are checked afresh on each call.
    return plat::file_exists("vantrell_quiet.flag") || plat::get_env("VANTRELL_QUIET").has_value();
}

void test_startup_step(const char* step) {
    startup_log().test_step(step);
}
