#include "port/room/port_room.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/random.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_start_hooks.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay_protocol.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_documents.h"
#include "port/room/port_room_feed.h"
#include "port/room/port_room_follow.h"
#include "port/room/port_room_launch.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"

namespace {

PortRoom& room_record() {
    static PortRoom room;
    return room;
}

uint64_t (*room_clock)() = nullptr;

uint64_t now_ms() {
    return room_now_ms();
}

// The counter after a name on a line of /proc/meminfo, in kB; 0 when the line is not there.
uint64_t meminfo_kb(std::string_view meminfo, std::string_view name) {
    size_t at = 0;
    while (at < meminfo.size()) {
        const size_t     end  = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            uint64_t value = 0;
            for (char c : line.substr(name.size() + 1)) {
                if (c >= '0' && c <= '9') {
                    value = value * 10 + static_cast<uint64_t>(c - '0');
                } else if (value != 0) {
                    break;
                }
            }
            return value;
        }
        at = end + 1;
    }
    return 0;
}

// A file of /proc, whose size reads 0 until it is read: in chunks, up to 1 MiB.
std::string proc_text(const char* path) {
    plat::InputFile in{std::string(path)};
    std::string     text;
    char            chunk[4096];
    for (long long n = 0;
         in.is_open() && text.size() < (1u << 20) && (n = in.read(chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

void send_ping(PortRoomDevice& device, uint64_t now) {
    device.ping_sent_at = now;
    room_device_send(device, room_bare_message("ping"));
}

void poll_link_device(PortRoomDevice& device, bool ping_pass, uint64_t now) {
    uint8_t              type = 0;
    std::vector<uint8_t> payload;
    while (!device.gone && net_read_frame(device.connection, type, payload)) {
        if (type == kRoomMessageFrame) {
            room_dispatch_message(
                device.id, std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
        } else if (type == kRoomFeedFrame) {
            // Whoever sends it: a playing copy, a watcher or a match's host copy.
            take_feed_block(device.id, payload);
        }
        // Every other type is dropped.
    }
    if (device.gone) {
        return;
    }
    if (!net_is_open(device.connection)) {
        room_device_leaves(device, "");
    } else if (ping_pass) {
        send_ping(device, now);
    }
}

void take_page_events() {
    PortRoom& room = room_record();
    web_poll();
    std::vector<WebEvent> events;
    web_take_events(events);
    for (WebEvent& event : events) {
        if (event.kind == kWebLogLine) {
            log_printf(kRoomLog, "%s", event.text.c_str());
            continue;
        }
        if (event.kind == kWebPageOpened) {
            room_make_device(event.connection, true, event.address);
            continue;
        }
        for (auto& [number, device] : room.devices) {
            if (!device.gone && device.web && device.connection == event.connection) {
                if (event.kind == kWebPageText) {
                    room_dispatch_message(number, event.text);
                } else if (event.kind == kWebPageClosed) {
                    room_device_leaves(device, "");
                }
                break;
            }
        }
    }
}

}  // namespace

PortRoom& the_room() {
    return room_record();
}

uint64_t room_now_ms() {
    return room_clock != nullptr ? room_clock() : plat::tick_count_ms();
}

void room_set_clock(uint64_t (*clock)()) {
    room_clock = clock;
}

PortRoomDevice& room_make_device(int32_t connection, bool web, uint32_t address) {
    PortRoom&       room   = room_record();
    const uint32_t  number = room.next_device++;
    PortRoomDevice& device = room.devices[number];
    device.id              = number;
    device.connection      = connection;
    device.web             = web;
    device.ip              = format_ipv4(address);
    room.changed           = true;
    return device;
}

void room_reset() {
    // No child of an earlier run outlives it.
    room_end_children();
    room_record() = PortRoom{};
}

std::mt19937& room_random() {
    static std::mt19937 random = [] {
        uint32_t seed[8] = {};
        if (!plat::system_random_bytes(seed, sizeof seed)) {
            // The kernel's source did not answer: the clock still makes two runs differ.
            seed[0] = static_cast<uint32_t>(plat::perf_counter());
            seed[1] = plat::current_process_id();
        }
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        return std::mt19937(sequence);
    }();
    return random;
}

//======================================================================================================
// Names
//======================================================================================================
std::string room_machine_name() {
    const std::string name = host_name();
    return name.empty() ? std::string("this machine") : name;
}

std::string room_name_of(std::string_view option, const RoomSettings& settings, std::string_view machine) {
    if (!option.empty()) {
        return std::string(option);
    }
    std::string name = room_setting_text(settings, "name", "");
    return name.empty() ? std::string(machine) + "'s room" : name;
}

//======================================================================================================
// The log, devices and matches
//======================================================================================================
void room_log(std::string_view kind, std::string_view text, const std::vector<uint32_t>& devices) {
    PortRoom& room = room_record();
    room.log.push_back(PortRoomLogEntry{now_ms(), std::string(kind), std::string(text), devices});
    while (room.log.size() > static_cast<size_t>(kRoomLogEntries)) {
        room.log.pop_front();
    }
    log_write_line(kRoomLog, text);
    room.changed = true;
}

PortRoomDevice* room_device(uint32_t number) {
    auto& devices = room_record().devices;
    auto  it      = devices.find(number);
    return it == devices.end() || it->second.gone ? nullptr : &it->second;
}

PortRoomMatch* room_match(uint32_t number) {
    auto& matches = room_record().matches;
    auto  it      = matches.find(number);
    return it == matches.end() ? nullptr : &it->second;
}

void room_device_send(const PortRoomDevice& device, std::string_view text) {
    if (device.web) {
        web_send_text(device.connection, text);
        return;
    }
    net_send_frame(device.connection, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                   text.size());
}

void room_device_leaves(PortRoomDevice& device, std::string_view reason) {
    if (device.gone) {
        return;
    }
    PortRoom& room = room_record();
    room_unseat_device(device);
    if (!device.files_token.empty()) {
        web_remove_files_token(device.files_token);
    }
    // A page's seat on this machine goes with it, unless the seat plays on for it in a match.
    if (PortSeatProcess* record = device.web ? seat_process_of_page(device.id) : nullptr;
        record != nullptr && device.state != "playing") {
        room_end_seat_process(*record);
    }
    if (PortSeatProcess* record = device.stream_seat ? seat_process_of_copy(device.id) : nullptr) {
        record->seatDevice = 0;
        record->stats.clear();
    }
    // The room's own copies come and go without a word; a device never answered was never in.
    if (!device.admin && !device.host_copy && !device.stream_seat && !device.state.empty() &&
        device.state != "refused") {
        std::string text = device.name + " left the room";
        text += reason.empty() ? std::string(".") : ": " + std::string(reason);
        room_log("leave", text, {device.id});
    }
    device.gone = true;
    if (device.admin && std::none_of(room.devices.begin(), room.devices.end(), [](const auto& entry) {
            return entry.second.admin && !entry.second.gone;
        })) {
        // The console watch counts a minute from here; 0 would read as a console still in.
        room.console_left_at = std::max<uint64_t>(now_ms(), 1);
        log_printf(kRoomLog, "the console has gone");
    }
    if (device.connection >= 0) {
        if (device.web) {
            web_close(device.connection);
        } else {
            net_close(device.connection);
        }
        device.connection = -1;
    }
    room.changed = true;
}

//======================================================================================================
// Load
//======================================================================================================
void room_load_from(PortRoomLoad& load, std::string_view stat, std::string_view meminfo) {
    // "cpu  user nice system idle iowait irq softirq steal ...": every field counts toward all the time,
    // idle and iowait toward the idle time.
    if (stat.substr(0, 4) == "cpu ") {
        uint64_t fields[10] = {};
        size_t   count      = 0;
        size_t   at         = 4;
        while (count < 10 && at < stat.size() && stat[at] != '\n') {
            while (at < stat.size() && stat[at] == ' ') {
                ++at;
            }
            if (at >= stat.size() || stat[at] < '0' || stat[at] > '9') {
                break;
            }
            uint64_t value = 0;
            while (at < stat.size() && stat[at] >= '0' && stat[at] <= '9') {
                value = value * 10 + static_cast<uint64_t>(stat[at] - '0');
                ++at;
            }
            fields[count++] = value;
        }
        if (count >= 4) {
            // guest and guest_nice are counted in user and nice already.
            uint64_t all = 0;
            for (size_t i = 0; i < std::min<size_t>(count, 8); ++i) {
                all += fields[i];
            }
            const uint64_t idle = fields[3] + fields[4];
            if (load.have_reading && all > load.all && idle >= load.idle) {
                const double idle_delta = static_cast<double>(idle - load.idle);
                const double all_delta  = static_cast<double>(all - load.all);
                load.busy_percent       = std::clamp((1.0 - idle_delta / all_delta) * 100.0, 0.0, 100.0);
            }
            load.idle         = idle;
            load.all          = all;
            load.have_reading = true;
        }
    }
    const uint64_t total = meminfo_kb(meminfo, "MemTotal");
    if (total != 0) {
        const uint64_t available = std::min(meminfo_kb(meminfo, "MemAvailable"), total);
        load.memory_total        = static_cast<double>(total) / 1024.0;
        load.memory_used         = static_cast<double>(total - available) / 1024.0;
    }
}

void room_measure_load() {
    room_load_from(room_record().load, proc_text("/proc/stat"), proc_text("/proc/meminfo"));
}

//======================================================================================================
// The tick
//======================================================================================================
void room_poll_devices() {
    PortRoom&      room      = room_record();
    const uint64_t now       = now_ms();
    const bool     ping_pass = now - room.last_ping >= kRoomPingMs;
    if (ping_pass) {
        room.last_ping = now;
    }
    for (auto& [number, device] : room.devices) {
        if (device.gone) {
            continue;
        }
        if (!device.web) {
            poll_link_device(device, ping_pass, now);
        } else if (ping_pass && !device.state.empty() && device.state != "refused") {
            send_ping(device, now);
        }
    }
    take_page_events();
    room_poll_seat_processes();
    // A refused device stays for its answer; a page whose seat on this machine plays on for it stays, so that
    // it can come back to that seat by its back token.
    for (auto it = room.devices.begin(); it != room.devices.end();) {
        if (it->second.gone && it->second.state != "refused" && seat_process_of_page(it->first) == nullptr) {
            if (!it->second.web && it->second.connection >= 0) {
                net_close(it->second.connection);
            }
            it = room.devices.erase(it);
        } else {
            ++it;
        }
    }
}

void room_poll_matches() {
    // The map's order is the ascending match number; a tick may drop or make matches as it goes.
    std::vector<uint32_t> numbers;
    for (const auto& [number, match] : room_record().matches) {
        numbers.push_back(number);
    }
    for (uint32_t number : numbers) {
        if (PortRoomMatch* match = room_match(number)) {
            room_send_lobby_maps(*match);
        }
        if (PortRoomMatch* match = room_match(number)) {
            // A host copy that exited has its handle closed, so that a later start may make another.
            if (match->copy_process.pid != 0 && !room_child_running(match->copy_process)) {
                log_printf(kRoomLog, "match %u: its copy has ended, code %d", number,
                           room_child_exit_code(match->copy_process));
                room_stop_host_copy(*match);
            }
            room_feed_watchers(number);
        }
        if (PortRoomMatch* match = room_match(number)) {
            room_tick_pending_start(*match);
        }
        if (PortRoomMatch* match = room_match(number)) {
            room_tick_relay(*match);
        }
    }
}

bool room_push_due(const PortRoom& room, uint64_t now) {
    const uint64_t since = now - room.last_push;
    return (room.changed && since >= kRoomPushMs) || since >= kRoomSecondMs;
}

//======================================================================================================
// room_main
//======================================================================================================
int room_start() {
    PortRoom& room = room_record();
    // 1. The options, and the start's time.
    const LaunchOptions& options = get_launch_options();
    room.started_at              = now_ms();
    // 2. The sockets.
    if (!net_startup()) {
        return kRoomNoSockets;
    }
    // 3. to 8. The settings, the names, the key and password, the address.
    const std::string settings_path = data_path(kRoomSettingsFile);
    room.settings                   = read_room_settings(settings_path);
    if (!room.settings.fault.empty()) {
        // Whoever started the room hears it at once; the file is left for them to mend.
        std::fprintf(stderr, "vantrell: %s does not read (%s); the room starts with no settings\n",
                     settings_path.c_str(), room.settings.fault.c_str());
        log_printf(kRoomLog, "%s does not read (%s); the room starts with no settings", settings_path.c_str(),
                   room.settings.fault.c_str());
    }
    room.machine  = room_machine_name();
    room.key      = options.room_key;
    room.name     = room_name_of(options.room_name, room.settings, room.machine);
    room.password = options.room_password.empty() ? room_make_password(room_random()) : options.room_password;
    room.address  = format_ipv4(lan_local_address());
    room.port     = lan_port();
    // 9. The LAN port and discovery.
    if (!net_listen_lan()) {
        log_printf(kRoomLog, "cannot listen on port %d: another room or game has it", room.port);
        net_shutdown();
        return kRoomPortTaken;
    }
    // 10. The claim.
    room.claimed = write_room_claim(data_path(kRoomClaimFile), plat::current_process_id(), room.key);
    // 11. The web server and what it serves.
    web_start();
    room.page_port = web_port();
    serve_room_fonts();
    const auto game = plat::get_env("VANTRELL_GAME");
    serve_game_files(room.settings, game ? *game : std::string());
    // 12. and 13. The start line and the first entry.
    log_printf(kRoomLog, "\"%s\" on %s, %s:%d, the page on %d%s", room.name.c_str(), room.machine.c_str(),
               room.address.c_str(), room.port, room.page_port, room.key.empty() ? ", with no console" : "");
    room_log("info", "The server started: " + room.name + ", on " + room.address + ".");
    // Answered from the start: a finder on the network lists the room at its next query, not a second on.
    update_discovery_answer();
    const uint64_t now = now_ms();
    room.last_ping     = now;
    room.last_push     = now;
    room.last_second   = now;
    return -1;
}

bool room_pass() {
    PortRoom& room = room_record();
    if (plat::stop_signal() != 0) {
        room.stop = true;
    }
    if (room.stop) {
        return false;
    }
    net_poll();
    room_take_new_connections();
    room_poll_devices();
    room_poll_matches();
    uint64_t now = now_ms();
    if (now - room.last_second >= kRoomSecondMs) {
        room.last_second = now;
        update_discovery_answer();
        room_measure_load();
    }
    if (room_push_due(room, now)) {
        room.last_push = now;
        room.changed   = false;
        ++room.pushes;
        RoomPushParts parts;
        for (auto& [number, device] : room.devices) {
            if (!device.gone && device.state != "refused") {
                if (const std::string text = room_full_json(number, parts); !text.empty()) {
                    room_device_send(device, text);
                }
            }
        }
    }
    if (room.console_was_in && room.console_left_at != 0 && now - room.console_left_at > kConsoleGoneMs) {
        log_printf(kRoomLog, "the console has been gone a minute; the room stops");
        return false;
    }
    if (room.stop_after_last && std::none_of(room.matches.begin(), room.matches.end(), [](const auto& entry) {
            return entry.second.state == "starting" || entry.second.state == "live";
        })) {
        return false;
    }
    net_wait(static_cast<int32_t>(kRoomWaitMs));
    return true;
}

int room_stop() {
    PortRoom& room = room_record();
    // 1. A match being played ends, so that its players hear why and their copies are back in the room.
    for (auto& [number, match] : room.matches) {
        if (match.state == "starting" || match.state == "live") {
            room_end_match(match, "the server stopped");
        }
    }
    // 2. The room's own copies end with it, each by its own process group, and none is left unreaped.
    room_end_children();
    // 3. and 4. Every device hears that the room closes, and what is queued goes out.
    const std::string closed = room_bare_message("closed");
    for (auto& [number, device] : room.devices) {
        if (!device.gone) {
            room_device_send(device, closed);
        }
    }
    net_poll();
    // The devices read "closed" before the link layer goes: what a poll could not send yet gets a few more.
    for (int i = 0; i < 100; ++i) {
        bool queued = false;
        for (const auto& [number, device] : room.devices) {
            queued = queued || (!device.web && net_unsent_bytes(device.connection) != 0);
        }
        if (!queued) {
            break;
        }
        net_wait(static_cast<int32_t>(kRoomWaitMs));
        net_poll();
    }
    // 5. The claim, when it is this process's.
    remove_room_claim(data_path(kRoomClaimFile), plat::current_process_id(), room.key);
    // 6. The end.
    log_printf(kRoomLog, "stopped");
    web_stop();
    net_shutdown();
    return kRoomStopped;
}

int room_main() {
    if (const int code = room_start(); code >= 0) {
        return code;
    }
    while (room_pass()) {
    }
    return room_stop();
}
