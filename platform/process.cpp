/*
 * Starts, watches, signals and ends child processes through posix_spawn, waitid and kill, and
 * answers questions about this process from /proc, the environment and the user database. The
 * child functions rest on one rule: an id stays reserved until its child is reaped, so the looks
 * at a child leave it unreaped and signals go out only before the reaping. run_for_output and
 * end_process_groups reap what they handle, while children from start_process and
 * start_process_group are left to the caller. Two pieces of state are shared: the argument list,
 * filled by set_process_arguments before its readers are of use, and the number of the first stop
 * signal, written by the handler that install_stop_signals sets.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/clock.h"

extern char** environ;

namespace plat {

namespace {

std::mutex               g_arguments_mutex;
std::vector<std::string> g_arguments;

// A process that has ended but was not reaped yet shows state "Z" in /proc/<pid>/stat.
bool is_zombie(uint32_t pid) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%u/stat", pid);
    FILE* f = std::fopen(name, "r");
    if (f == nullptr) {
        return false;
    }
    char line[512] = {};
    bool zombie    = false;
    if (std::fgets(line, sizeof line, f) != nullptr) {
        // The command name stands between parentheses and may itself hold ")" or blanks, so the
        // last ")" is the one that ends it. In "42 (a) b) Z 1" the state letter is then found two
        // characters further on.
        const char* close = std::strrchr(line, ')');
        zombie            = close != nullptr && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X');
    }
    std::fclose(f);
    return zombie;
}

// The texts as the exec calls take them: pointers into the strings, a null after the last.
std::vector<char*> null_ended(const std::vector<std::string>& texts) {
    // The pointers borrow the strings' own memory: the list passed in must outlive the result and
    // stay unchanged until the spawn call has returned.
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

uint32_t current_process_id() {
    return static_cast<uint32_t>(::getpid());
}

void set_process_arguments(int argc, char** argv) {
    std::lock_guard<std::mutex> lock(g_arguments_mutex);
    g_arguments.clear();
    for (int i = 0; i < argc; ++i) {
        g_arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
}

// Gives the list itself, not a copy: a later set_process_arguments clears and refills it, which
// ends references to its strings.
const std::vector<std::string>& process_arguments() {
    return g_arguments;
}

std::string process_command_line() {
    std::string line;
    for (size_t i = 0; i < g_arguments.size(); ++i) {
        const std::string& a = g_arguments[i];
        if (i > 0) {
            line.push_back(' ');
        }
        // The arguments game, "my map" and an empty one become: game "my map" "". Without the
        // quotes the empty one would vanish and the blank would split the other in two.
        if (a.empty() || a.find_first_of(" \t") != std::string::npos) {
            line += '"' + a + '"';
        } else {
            line += a;
        }
    }
    return line;
}

bool process_is_running(uint32_t pid) {
    if (pid == 0) {
        return false;
    }
    // Signal 0 delivers nothing and only checks the id. A failure other than ESRCH, such as EPERM
    // for another user's process, still means that the process exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    return !is_zombie(pid);
}

bool reap_ended_child(uint32_t pid) {
    if (pid == 0) {
        return true;
    }
    int   status = 0;
    pid_t done   = 0;
    // With WNOHANG the call gives 0 while the child runs, its id once it is reaped here, and -1
    // with ECHILD when it is no child to wait for. Only the 0 makes the answer false; EINTR says
    // nothing about the child, so the call is repeated.
    while ((done = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return done != 0;
}

bool wait_for_process_exit(uint32_t pid, uint32_t timeout_ms) {
    uint64_t end = tick_count_ms() + timeout_ms;
    // The process is looked at before the clock, so a timeout of 0 still asks once. The end is
    // noticed by polling, since waitpid would work for children only and would reap them.
    while (process_is_running(pid)) {
        if (tick_count_ms() >= end) {
            return false;
        }
        sleep_ms(20);
    }
    return true;
}

std::string find_program_on_path(const std::string& name) {
    const auto runnable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string::npos) {
        return runnable(name) ? name : std::string();
    }
    const char*       env    = std::getenv("PATH");
    const std::string search = env != nullptr ? env : "/usr/bin:/bin";
    size_t            start  = 0;
    // An empty entry is skipped, not read as the current folder. For "/a::/b" the starts are 0, 3
    // and 4: "/a" is tried, the empty entry passed over, then "/b" is tried and the missing colon
    // ends the loop.
    while (start <= search.size()) {
        const size_t      end = search.find(':', start);
        const std::string dir =
            search.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && runnable(dir + "/" + name)) {
            return dir + "/" + name;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

std::string get_explorer_path() {
    const std::string found = find_program_on_path("xdg-open");
    return found.empty() ? "/usr/bin/xdg-open" : found;
}

bool run_for_output(const std::vector<std::string>& arguments, std::string& output, int& exit_code,
                    size_t max_output) {
    output.clear();
    exit_code = -1;
    if (arguments.empty()) {
        return false;
    }
    std::vector<char*> argv    = null_ended(arguments);
    int                ends[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program, and out of children that
    // other threads start meanwhile. The copy that dup2 makes as standard output does not carry
    // the flag and stays open.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_t      pid     = 0;
    const bool started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (!started) {
        ::close(ends[0]);
        return false;
    }
    char buffer[4096];
    // Reads until the end of the pipe, which comes only when no write end is left open; that is
    // why this process closed its own right after the spawn. A descendant that inherited the
    // output keeps the loop waiting even after the child has ended.
    for (;;) {
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Bytes over the limit are still read, as a full pipe would block the child for good. With
        // a limit of 65536 and 65000 bytes kept, a read of 4096 adds 536, and later reads add
        // nothing.
        const size_t room = max_output - std::min(max_output, output.size());
        output.append(buffer, std::min(room, static_cast<size_t>(got)));
    }
    ::close(ends[0]);
    int status = 0;
    // The wait comes after the reading: the other way round, a child with more output than the
    // pipe holds would never end.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    if (!WIFEXITED(status)) {
        return false;
    }
    exit_code = WEXITSTATUS(status);
    return true;
}

int exit_code_of_wait_status(int status) {
    if (status == -1) {
        return -1;
    }
    // An exit with 3 gives 3, and an end by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

uint32_t start_process(const std::vector<std::string>& arguments, const std::vector<std::string>& drop_env) {
    if (arguments.empty()) {
        return 0;
    }
    std::vector<char*> argv = null_ended(arguments);
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        bool dropped = false;
        for (const std::string& name : drop_env) {
            // The "=" must follow the name directly, so dropping HOME leaves HOME_DIR=x in place.
            // The index stays inside the entry because the comparison before it has matched that
            // many characters.
            if (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=') {
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            envp.push_back(*e);
        }
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return 0;
    }
    return static_cast<uint32_t>(pid);
}

int32_t start_process_group(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, int& error) {
    if (arguments.empty()) {
        error = EINVAL;
        return 0;
    }
    // Both arrays point into the caller's strings, which the spawn call needs only until it
    // returns.
    std::vector<char*>         argv = null_ended(arguments);
    std::vector<char*>         envp = null_ended(environment);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t          attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    // A signal mask is inherited through exec, so a signal blocked in the calling thread would
    // otherwise stay blocked in the child, and a SIGTERM meant to end it would have no effect.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    // What this process ignores or catches is the child's own to decide again.
    sigset_t defaults;
    sigemptyset(&defaults);
    // Exec resets caught signals by itself but leaves ignored ones ignored, so each is named here
    // to start at its default.
    for (int signal_number : {SIGTERM, SIGINT, SIGPIPE, SIGHUP, SIGCHLD}) {
        sigaddset(&defaults, signal_number);
    }
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not report it through errno. On success
    // the child already leads the group with its own id, which end_process_groups needs for its
    // negative ids.
    error     = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return error == 0 ? static_cast<int32_t>(pid) : 0;
}

namespace {

// Whether the id is a child of this process not reaped yet (running, or exited and a zombie): while it is
// one, its id, and so its process group's, cannot be taken by another process, which keeps a signal to
// either on its own.
bool unreaped_child(int32_t pid) {
    // WNOWAIT looks at an exited child without reaping it. The call succeeds for a running child
    // as well, because of WNOHANG, and fails with ECHILD for an id that is no unreaped child.
    siginfo_t info{};
    return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Whether the id is a child of this process that still runs: the same look, which names no process when
// the child has not exited.
bool running_child(int32_t pid) {
    // The structure starts zeroed and si_pid stays 0 when no exit is there to report, which tells
    // a running child from a zombie.
    siginfo_t info{};
    return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

}  // namespace

int signal_child(int32_t pid, int signal_number) {
    // INT32_MIN has no positive counterpart, so it is refused before the negation. An id of 0
    // fails the check as well, which keeps kill from signalling this process's own group.
    if (pid == INT32_MIN || !unreaped_child(pid < 0 ? -pid : pid)) {
        errno = ESRCH;
        return -1;
    }
    return ::kill(pid, signal_number);
}

void end_process_groups(const std::vector<int32_t>& children, uint64_t grace_ms) {
    std::vector<int32_t> live;
    for (int32_t pid : children) {
        if (unreaped_child(pid)) {
            ::kill(-pid, SIGTERM);
            live.push_back(pid);
        }
    }
    const uint64_t until = tick_count_ms() + grace_ms;
    // running_child does not reap, so a leader that exits early remains a zombie and holds the
    // group's id until the SIGKILL below. Reaping here would let that id go to a stranger first.
    // The wait ends early once no leader runs.
    while (std::any_of(live.begin(), live.end(), running_child) && tick_count_ms() < until) {
        sleep_ms(5);
    }
    for (int32_t pid : live) {
        // Asked again: another thread's waitpid may have reaped it while the group had its grace.
        if (!unreaped_child(pid)) {
            continue;
        }
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        out.emplace_back(*e);
    }
    return out;
}

std::string user_name() {
    // The effective user's entry in the user database comes first; USER is the fallback, for an
    // account without one.
    if (passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        return pw->pw_name;
    }
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

std::string computer_name() {
    // One byte less than the buffer is offered, so the zeroed last byte ends even a name that
    // fills the rest.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return std::string();
    }
    return name;
}

void terminate_process(int code) {
    // _exit skips the flush that a normal exit gives the C streams, so text still buffered there
    // would be lost without this.
    std::fflush(nullptr);
    ::_exit(code);
}

std::string last_system_error_text(int error_code) {
    return std::string(std::strerror(error_code)) + " (" + std::to_string(error_code) + ")";
}

int64_t process_start_unix_time() {
    // Linux keeps the start as clock ticks since boot (field 22 of /proc/self/stat) and the boot time in
    // /proc/stat; the command name in field 2 may hold blanks, so fields are counted after its ")".
    char  text[4096] = {};
    FILE* stat       = std::fopen("/proc/self/stat", "r");
    if (stat == nullptr) {
        return -1;
    }
    size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[n]           = 0;
    const char* after = std::strrchr(text, ')');
    if (after == nullptr) {
        return -1;
    }
    unsigned long long ticks = 0;
    // The ")" closes field 2 and each blank after it opens the next field, so the first blank
    // leads to field 3. At the 22nd the number starts right after the blank.
    int                field = 2;
    for (const char* p = after + 1; *p != 0 && field < 22; ++p) {
        if (*p == ' ') {
            ++field;
            if (field == 22) {
                ticks = std::strtoull(p + 1, nullptr, 10);
            }
        }
    }
    long long boot = -1;
    FILE*     all  = std::fopen("/proc/stat", "r");
    if (all == nullptr) {
        return -1;
    }
    char line[256];
    // Lines longer than the buffer arrive in pieces; the pattern matches only where a piece begins
    // with btime.
    while (std::fgets(line, sizeof line, all) != nullptr) {
        if (std::sscanf(line, "btime %lld", &boot) == 1) {
            break;
        }
    }
    std::fclose(all);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (field < 22 || boot < 0 || hz <= 0) {
        return -1;
    }
    // The division drops the part of a second: 12345 ticks at 100 per second are 123, and with a
    // boot time of 1000 the result is 1123.
    return boot + static_cast<int64_t>(ticks / static_cast<unsigned long long>(hz));
}

}  // namespace plat

namespace plat {

namespace {

// Atomic because the handler writes it while any thread may be reading it; 0 stands for no signal
// yet.
std::atomic<int> g_stop_signal{0};

void on_stop_signal(int number) {
    // The exchange succeeds only while the stored number is 0, so the first signal is kept even if
    // two arrive together. A SIGINT (2) after that ends the process with 130.
    int expected = 0;
    if (!g_stop_signal.compare_exchange_strong(expected, number)) {
        // The second signal: whoever sent it will not wait for a clean end.
        ::_exit(128 + number);
    }
}

}  // namespace

void install_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a signal must not turn a read or a wait of the game into a failure.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() {
    // Relaxed order is enough, since the number is all that the handler passes on.
    return g_stop_signal.load(std::memory_order_relaxed);
}

int exit_code_after_stop(int code) {
    const int number = stop_signal();
    // A received signal outranks the given code: after SIGTERM (15) the result is 143, even for a
    // code of 0.
    return number != 0 ? 128 + number : code;
}

void forget_stop_signal() {
    g_stop_signal.store(0);
}

}  // namespace plat
