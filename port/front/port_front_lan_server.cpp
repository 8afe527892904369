/*
 * Runs the room server as a separate process of this program and keeps this copy joined to it as
 * its console. The process record, the room's key and its password sit in lan_screen(), where the
 * functions here share them. Starting tries a server already followed, then one found through its
 * claim file, then a new process. After that, repeated calls of lan_console_upkeep notice the
 * server's end through lan_server_running and join the room again when the connection is down.
 */
#include "port/front/port_front_lan_server.h"

#include <poll.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"

namespace {

// The room server writes its claim under this name in its data folder.
constexpr const char* kRoomFile      = "lan_room.json";
constexpr const char* kKeyVariable   = "VANTRELL_ROOM_KEY";
constexpr const char* kPassVariable  = "VANTRELL_ROOM_PASSWORD";
constexpr int         kExitPortTaken = 2;

std::string& program_override() {
    static std::string path;
    return path;
}

// The '=' straight after the name is part of the match, so VANTRELL_ROOM_KEY2=x is not taken for
// VANTRELL_ROOM_KEY. The strict size test keeps the index of that character inside the entry.
bool names_variable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
}

std::string link_target(const std::string& link) {
    char          path[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    // readlink writes no terminating null, so the string is built from its count. A count that
    // fills the buffer may be a path cut short and is answered like a failure, with an empty
    // string.
    return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n)) : "";
}

int open_pidfd(int32_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

// The process behind the pidfd has ended when its descriptor polls readable.
bool pidfd_ended(int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    // The zero timeout makes this a look, not a wait. A failed poll counts as still running.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Puts the record back to pid 0, which lan_server_running reads as no server. The process itself
// gets no signal.
void close_process(LanServerProcess& process) {
    if (process.pidfd >= 0) {
        ::close(process.pidfd);
    }
    process = LanServerProcess{};
}

}  // namespace

std::string lan_server_program() {
    return program_override().empty() ? link_target("/proc/self/exe") : program_override();
}
void lan_set_server_program(const std::string& path) {
    program_override() = path;
}

std::vector<std::string> lan_server_arguments(const std::string& program, const std::string& data_option) {
    std::vector<std::string> arguments{program, "--room"};
    if (!data_option.empty()) {
        arguments.insert(arguments.end(), {"--data", data_option});
    }
    return arguments;
}

// Inherited entries for the two names are dropped before the new ones are added, so the child
// cannot find an older value ahead of its own. With an empty password the variable is left out
// altogether, even if this process had one.
std::vector<std::string> lan_server_environment(const std::vector<std::string>& environment,
                                                const std::string& key, const std::string& password) {
    std::vector<std::string> out;
    for (const std::string& entry : environment) {
        if (!names_variable(entry, kKeyVariable) && !names_variable(entry, kPassVariable)) {
            out.push_back(entry);
        }
    }
    out.push_back(std::string(kKeyVariable) + "=" + key);
    if (!password.empty()) {
        out.push_back(std::string(kPassVariable) + "=" + password);
    }
    return out;
}

std::string lan_random_hex(size_t n) {
    std::vector<unsigned char> bytes(n);
    size_t                     got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it already has.
    while (got < n) {
        const ssize_t r = ::getrandom(bytes.data() + got, n - got, 0);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return {};
        }
        got += static_cast<size_t>(r);
    }
    std::string text;
    char        two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// A child is asked about with waitpid, which also reaps it; a server taken back is asked about
// through its pidfd. Clearing the record at the end makes the next call stop at pid 0, so one end
// is logged and toasted once.
bool lan_server_running() {
    LanServerProcess& process = lan_screen().serverProcess;
    if (process.pid == 0) {
        return false;
    }
    if (process.parent) {
        int         status = 0;
        const pid_t r      = ::waitpid(process.pid, &status, WNOHANG);
        // Zero from WNOHANG means the child has not ended. An interrupted call tells nothing, so
        // it is answered as running and the next call asks again.
        if (r == 0 || (r < 0 && errno == EINTR)) {
            return true;
        }
        // Worked out before close_process sets the pid to 0, since the comparison needs it. A wait
        // that failed leaves no status to decode and gives -1.
        const int code = r == process.pid ? plat::exit_code_of_wait_status(status) : -1;
        close_process(process);
        front_log("lan: the room's server ended (%d)", code);
        if (code == kExitPortTaken) {
            lan_toast(translate("The server could not start"),
                      translate("Another room or game on this machine has its port. Close it, then start the "
                                "server."));
        }
        return false;
    }
    if (!pidfd_ended(process.pidfd)) {
        return true;
    }
    // A room this copy took back is not its child: its exit code is its parent's to read.
    close_process(process);
    front_log("lan: the room's server ended (unknown)");
    return false;
}

// More than a read: through lan_server_running it can reap the child, clear the record and raise
// the toast.
bool lan_server_state() {
    return lan_server_running();
}

// The screen is not touched until the last check has passed, so a false answer leaves the earlier
// record and key as they were.
bool lan_take_back_server() {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(data_path(kRoomFile), bytes, nullptr, 1 << 16)) {
        return false;
    }
    const std::string text(
        bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kLanRoomFileMost)));
    PortJson claim;
    if (!json_parse(std::string_view(text), claim)) {
        return false;
    }
    const std::string key = json_string_or(json_member(claim, "key"), "");
    const PortJson&   pid = json_member(claim, "pid");
    // The range is tested before the cast, because converting a double that int32_t cannot hold is
    // undefined. Casting back then refuses fractions: 4321.5 becomes 4321, which no longer
    // matches.
    if (key.empty() || pid.kind != kJsonNumber || pid.number < 1 || pid.number > INT32_MAX ||
        pid.number != static_cast<double>(static_cast<int32_t>(pid.number))) {
        return false;
    }
    const int32_t id    = static_cast<int32_t>(pid.number);
    const int     pidfd = open_pidfd(id);
    if (pidfd < 0) {
        return false;
    }
    // The image is read while the pidfd holds the process, and the process is seen still running after:
    // so the image read is that process's, not a later one's under a reused id.
    const std::string          image    = link_target("/proc/" + std::to_string(id) + "/exe");
    const std::string          own      = lan_server_program();
    constexpr std::string_view kDeleted = " (deleted)";
    // Linux adds this ending to the link once the program's file is removed or replaced. The test
    // is separate from the comparison because this copy's own link could carry the same ending,
    // and the two would then be equal.
    const bool                 deleted  = image.size() >= kDeleted.size() &&
                         std::string_view(image).substr(image.size() - kDeleted.size()) == kDeleted;
    if (image.empty() || deleted || image != own || pidfd_ended(pidfd)) {
        ::close(pidfd);
        return false;
    }
    LanScreen& screen = lan_screen();
    close_process(screen.serverProcess);
    // parent is false, so lan_server_running follows this process by its pidfd and does not call
    // waitpid on it.
    screen.serverProcess        = LanServerProcess{id, pidfd, false};
    screen.roomKey              = key;
    // Zero lets the next lan_console_upkeep connect at once instead of waiting out the retry time.
    screen.lastConsoleConnectAt = 0;
    screen.consoleLogged        = false;
    front_log("lan: took back the room's server, process %d", id);
    return true;
}

void lan_start_room_server() {
    if (lan_server_running()) {
        return;
    }
    const PortLanCalls& c = lan_calls();
    // A guest's seat in another room is given up first; a console that is still its room's admin
    // keeps its connection.
    if (lan_connected() && !lan_admin()) {
        seat_leave();
    }
    if (lan_take_back_server()) {
        lan_toast(translate("Your room is still open"), translate("This console is back in it."));
        return;
    }
    LanScreen&  screen        = lan_screen();
    const char* fixed         = std::getenv("VANTRELL_LAN_KEY");
    // A non-empty VANTRELL_LAN_KEY fixes the key; otherwise 16 random bytes give 32 hex digits.
    screen.roomKey            = fixed != nullptr && *fixed != '\0' ? std::string(fixed) : lan_random_hex(16);
    const std::string program = lan_server_program();
    // Stays ENOENT when the program's path is empty and nothing is launched, so the log below
    // still has a reason to give.
    int               error   = ENOENT;
    // Without the system's random source there is no key worth having: a guessable one would let anyone on
    // the network act as the room's console, so no room starts.
    if (screen.roomKey.empty()) {
        lan_toast(translate("The server could not start"),
                  translate("Vantrell could not start its room here."));
        front_log("lan: the room's server did not start (no key from the random source)");
        return;
    }
    // The room gets a process group of its own so that it outlives a terminal's Ctrl-C sent to this copy.
    // The key and password reach the child through its own envp only: this process's environment is never
    // changed, so no other thread can start a child that inherits them meanwhile.
    const int32_t pid =
        program.empty()
            ? 0
            : plat::start_process_group(
                  lan_server_arguments(program, c.data_option),
                  lan_server_environment(plat::environment_entries(), screen.roomKey, screen.roomPassword),
                  error);
    if (pid == 0) {
        lan_toast(translate("The server could not start"),
                  translate("Vantrell could not start its room here."));
        front_log("lan: the room's server did not start (%d)", error);
        return;
    }
    // If the pidfd cannot be opened, -1 is stored and the child is still followed, since waitpid
    // needs just the pid.
    screen.serverProcess        = LanServerProcess{pid, open_pidfd(pid), true};
    screen.lastConsoleConnectAt = 0;
    screen.consoleLogged        = false;
    front_log("lan: started the room's server, process %d", pid);
    lan_toast(translate("The server is running"), translate("Listening on this network only."));
}

void lan_stop_room_server(bool after) {
    if (!lan_admin()) {
        return;
    }
    lan_room_send(after ? "{\"t\":\"stop\",\"when\":\"after\"}" : "{\"t\":\"stop\"}");
    // This is a request over the room connection. The process record stays until
    // lan_server_running sees the server end.
    lan_screen().serverStoppedHere = true;
    if (after) {
        lan_toast(translate("The server stops after the last match"),
                  translate("Nobody new can join meanwhile."));
    }
}

void lan_console_upkeep() {
    LanScreen& screen = lan_screen();
    if (!screen.takeBackTried) {
        // Set before the attempt, so that a failed one is not repeated on later calls.
        screen.takeBackTried = true;
        if (!lan_server_running() && lan_take_back_server()) {
            lan_toast(translate("Your room is still open"), translate("This console is back in it."));
        }
    }
    if (!lan_server_running() || screen.roomKey.empty()) {
        return;
    }
    const uint64_t t = lan_now_ms();
    if (!lan_connected() && !lan_connecting() &&
        (screen.lastConsoleConnectAt == 0 || t - screen.lastConsoleConnectAt > kLanConsoleRetryMs)) {
        // Stamped before the join, so an attempt that fails also waits its turn. After a try at
        // 10000 ms, 10500 is still too early and 10501 is the first time that passes.
        screen.lastConsoleConnectAt = t;
        // The room listens where VANTRELL_LAN_BIND puts it, which need not be loopback.
        lan_seat_join(format_ipv4(lan_own_listener_address()), 0, "", screen.roomKey);
    }
    if (!lan_admin()) {
        return;
    }
    // The claim file yields a key but no password, so after a take-back this is where the password
    // is learned. It is kept for the next lan_start_room_server; an empty text leaves the last one
    // in place.
    const std::string password = json_string_or(json_member(lan_room_state(), "passwordText"), "");
    if (!password.empty()) {
        screen.roomPassword = password;
    }
    if (!screen.consoleLogged) {
        screen.consoleLogged = true;
        front_log("lan: the console is in its room");
    }
}

// The key and takeBackTried stay as they are. Once the upkeep has had its one try, a forgotten
// server is found again through lan_start_room_server or a direct lan_take_back_server.
void lan_server_forget() {
    close_process(lan_screen().serverProcess);
}
