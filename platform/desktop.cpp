#include "platform/desktop.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace plat {

namespace {

// Held while a running record is read to signal its child, and while it is cleared: a record cleared under
// it has its child reaped only after, so a signal sent under it reaches that child (alive, or a zombie whose
// id nobody else can have), never a process that took the id over.
std::mutex& running_mutex() {
    static std::mutex m;
    return m;
}

std::string trimmed(std::string s) {
    size_t a = s.find_first_not_of(" \t\r\n\"'");
    size_t b = s.find_last_not_of(" \t\r\n\"'");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The answer of one GTK settings.ini: dark, light, or nothing when it does not say.
std::optional<bool> gtk_settings_dark(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::optional<bool> answer;
    std::string         line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key   = trimmed(line.substr(0, eq));
        std::string value = trimmed(line.substr(eq + 1));
        if (key == "gtk-application-prefer-dark-theme") {
            // The word ends at its first NUL.
            if (value == "1" || ascii_iequal(value.c_str(), "true")) {
                return true;
            }
            answer = false;
        } else if (key == "gtk-theme-name" && ascii_iends_with(value, "-dark")) {
            answer = true;
        }
    }
    return answer;
}

}  // namespace

bool desktop_prefers_dark() {
    if (auto theme = get_env("GTK_THEME"); theme && !theme->empty()) {
        return ascii_iends_with(*theme, ":dark");
    }
    std::string config;
    if (auto xdg = get_env("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
        config = *xdg;
    } else if (auto home = get_env("HOME"); home && !home->empty()) {
        config = join_path(*home, ".config");
    } else {
        return false;
    }
    for (const char* file : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
        if (auto dark = gtk_settings_dark(join_path(config, file))) {
            return *dark;
        }
    }
    return false;
}

std::optional<std::string> find_program(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    std::string path  = get_env("PATH").value_or("/usr/bin:/bin");
    size_t      start = 0;
    while (start <= path.size()) {
        size_t      end    = path.find(':', start);
        std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty()) {
            std::string candidate = join_path(folder, name);
            if (::access(candidate.c_str(), X_OK) == 0 && file_exists(candidate)) {
                return candidate;
            }
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> run_program_output(const std::vector<std::string>& arguments, int* exit_code) {
    return run_program_output(arguments, exit_code, nullptr);
}

bool end_running_program(std::atomic<int>& running) {
    std::lock_guard<std::mutex> hold(running_mutex());
    const int                   pid = running.load();
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

std::optional<std::string> run_program_output(const std::vector<std::string>& arguments, int* exit_code,
                                              std::atomic<int>* running) {
    if (exit_code != nullptr) {
        *exit_code = -1;
    }
    if (arguments.empty()) {
        return std::nullopt;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (running != nullptr) {
        running->store(pid);
    }
    std::string out;
    char        buffer[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    // The child is waited for without reaping it and cleared from the record under the lock an end asked
    // for from another thread holds, and only then reaped: that end reaches this child or none, never a
    // process that has taken over the number.
    if (running != nullptr) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> hold(running_mutex());
        running->store(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 127) {
            return std::nullopt;
        }
        if (exit_code != nullptr) {
            *exit_code = WEXITSTATUS(status);
        }
    }
    return out;
}

}  // namespace plat
