#include "port/room/port_room_children.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_modlist.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_files.h"
#include "port/room/port_room_follow.h"
#include "port/room/port_room_messages.h"

namespace {

std::string& child_program_override() {
    static std::string path;
    return path;
}

bool names_variable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
}

// The child's process without a shell, in a process group of its own, so that ending it ends whatever
// it started too.
PortRoomChild spawn_child(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    int           error = 0;
    PortRoomChild child;
    child.pid = plat::start_process_group(arguments, environment, error);
    return child;
}

// Ends the children together (their groups given kRoomChildTermMs after SIGTERM, then SIGKILL, and every
// child reaped); all handles closed, of those that had ended already too.
void end_children(const std::vector<PortRoomChild*>& children) {
    std::vector<int32_t> live;
    for (PortRoomChild* child : children) {
        if (child->pid != 0 && !child->ended) {
            live.push_back(child->pid);
        }
    }
    plat::end_process_groups(live, kRoomChildTermMs);
    for (PortRoomChild* child : children) {
        *child = PortRoomChild{};
    }
}

// The copy's data folder: the room's data folder's lan/ and the copy's own name in it.
std::string copy_folder(const std::string& name) {
    const std::string folder = plat::with_trailing_separator(get_data_folder()) + "lan/" + name + "/";
    plat::create_directories(folder);
    return folder;
}

// Steps common to both kinds of started copies: the folder, its settings, the environment and the start.
PortRoomChild start_copy(const std::string& folder_name, const std::string& name, const char* role,
                         int64_t number, const std::string& token) {
    // A room has a data folder from its start; a part run without one (a fuzz target's messages) starts no
    // copy rather than making the copy's folder in the folder it runs from.
    if (get_data_folder().empty()) {
        return {};
    }
    const std::string folder = copy_folder(folder_name);
    std::string       mod;
    settings_get_text("vantrell", "mod", mod);
    // A copy that cannot have its settings still starts: it plays without the room's mod then, and the
    // log says so.
    room_write_child_settings(folder, mods_folder(), mod);
    const std::string program = room_child_program();
    if (program.empty()) {
        return {};
    }
    return spawn_child(room_child_arguments(program, folder, the_room().port, name, role, number),
                       room_child_envp(plat::environment_entries(), token));
}

// The name as the log shows it: no double quote can close the quoted name of a log line.
std::string logged_name(std::string name) {
    std::replace(name.begin(), name.end(), '"', '\'');
    return name;
}

}  // namespace

bool room_child_running(PortRoomChild& child) {
    if (child.pid == 0 || child.ended) {
        return false;
    }
    int         status = 0;
    const pid_t done   = ::waitpid(child.pid, &status, WNOHANG);
    if (done == 0) {
        return true;
    }
    // Reaped now, or gone already (not a child of this process any more): either way it runs no longer.
    child.ended  = true;
    child.status = done == child.pid ? status : -1;
    return false;
}

int32_t room_child_exit_code(const PortRoomChild& child) {
    // A status of -1 (reaped elsewhere) gives -1 too.
    return child.ended ? plat::exit_code_of_wait_status(child.status) : -1;
}

void room_child_end(PortRoomChild& child) {
    end_children({&child});
}

bool seat_process_running(const PortSeatProcess& record) {
    return record.process.pid != 0 || (record.tab && record.active);
}

std::vector<std::string> room_child_arguments(const std::string& program, const std::string& folder,
                                              uint16_t port, const std::string& name, const char* role,
                                              int64_t number) {
    return {program,
            "--data",
            folder,
            "--join",
            format_ipv4(lan_own_listener_address()) + ":" + std::to_string(port),
            "--lan-name",
            name,
            role,
            std::to_string(number) + ":env"};
}

std::vector<std::string> room_child_envp(const std::vector<std::string>& room_environment,
                                         std::string_view                token) {
    std::vector<std::string> envp = room_child_environment(room_environment);
    std::erase_if(envp,
                  [](const std::string& entry) { return names_variable(entry, kRoomChildTokenVariable); });
    envp.push_back(std::string(kRoomChildTokenVariable) + "=" + std::string(token));
    return envp;
}

std::string room_child_program() {
    if (!child_program_override().empty()) {
        return child_program_override();
    }
    char          path[PATH_MAX + 1] = {};
    const ssize_t n                  = ::readlink("/proc/self/exe", path, PATH_MAX);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

void room_set_child_program(const std::string& path) {
    child_program_override() = path;
}

void room_start_host_copy(uint32_t number) {
    PortRoomMatch* match = room_match(number);
    if (match == nullptr || match->copy_process.pid != 0 ||
        room_setting_text(the_room().settings, "copies", "On") == "Off") {
        return;
    }
    match->copy_token = room_make_token();
    match->copy_process =
        start_copy("copy" + std::to_string(number), "Host copy", "--lan-copy", number, match->copy_token);
    if (match->copy_process.pid != 0) {
        match->copy_started = room_now_ms();
        log_printf(kRoomLog, "match %u: its copy started", number);
    } else {
        // No copy holds the token: nothing may say hello with it.
        match->copy_token.clear();
        log_printf(kRoomLog, "match %u: its copy could not be started", number);
    }
}

void room_stop_host_copy(PortRoomMatch& match) {
    room_child_end(match.copy_process);
}

void room_start_hidden_seat(uint32_t page, int32_t watch) {
    const PortRoomDevice* device = room_device(page);
    if (device == nullptr) {
        return;
    }
    if (PortSeatProcess* old = seat_process_of_page(page)) {
        if (old->tab || (old->watchMatch == watch && watch == 0)) {
            return;
        }
        room_end_seat_process(*old);
    }
    PortSeatProcess record;
    record.token      = room_make_token();
    record.name       = device->name;
    record.pageDevice = static_cast<int32_t>(page);
    record.watchMatch = watch;
    record.process =
        start_copy("seat" + std::to_string(page), device->name, "--lan-stream", page, record.token);
    const std::string name = logged_name(record.name);
    if (record.process.pid == 0) {
        log_printf(kRoomLog, "%s's seat on this machine could not be started", name.c_str());
        return;
    }
    record.startedAt = room_now_ms();
    the_room().seat_processes.push_back(std::move(record));
    log_printf(kRoomLog, "%s's seat on this machine started%s", name.c_str(),
               watch == -1  ? ", for the Big Screen"
               : watch != 0 ? ", to watch"
                            : "");
}

void room_open_tab_game(uint32_t page) {
    PortRoomDevice* device = room_device(page);
    if (device == nullptr) {
        return;
    }
    PortRoom&        room   = the_room();
    PortSeatProcess* record = seat_process_of_page(page);
    if (record != nullptr && !record->tab) {
        room_end_seat_process(*record);
        record = nullptr;
    }
    const uint64_t now = room_now_ms();
    if (record == nullptr) {
        PortSeatProcess tab;
        tab.tab        = true;
        tab.active     = true;
        tab.token      = room_make_token();
        tab.name       = device->name;
        tab.pageDevice = static_cast<int32_t>(page);
        tab.startedAt  = now;
        room.seat_processes.push_back(std::move(tab));
        record = &room.seat_processes.back();
        log_printf(kRoomLog, "%s plays in the browser", logged_name(record->name).c_str());
    }
    if (record->seatDevice != 0 && room_device(static_cast<uint32_t>(record->seatDevice)) != nullptr) {
        return;
    }
    if (record->lastTabAt != 0 && now - record->lastTabAt <= kRoomTabAgainMs) {
        return;
    }
    record->lastTabAt = now;
    room_device_send(
        *device, RoomMessageWriter("tab").text("token", record->token).number("port", room.port).finish());
}

void room_end_seat_process(PortSeatProcess& record) {
    record.active = false;
    room_child_end(record.process);
}

void room_end_children() {
    PortRoom&                   room = the_room();
    std::vector<PortRoomChild*> children;
    for (auto& [number, match] : room.matches) {
        children.push_back(&match.copy_process);
    }
    for (PortSeatProcess& record : room.seat_processes) {
        record.active = false;
        children.push_back(&record.process);
    }
    end_children(children);
}
