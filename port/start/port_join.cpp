#include "port/start/port_join.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/base/program_state.h"
#include "engine/menus/glue.h"
#include "engine/net/game_settings.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_launch_record.h"
#include "port/front/port_front_lan.h"
#include "port/lan/port_link.h"
#include "port/lan/port_rooms_found.h"
#include "port/lan/port_seat.h"
#include "port/seat/port_lanwatch.h"
#include "port/seat/port_stream_peer.h"
#include "port/seat/port_stream_seat.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_lanlobby.h"
#include "port/start/port_main.h"
#include "port/start/port_start_events.h"
#include "port/start/port_startup_log.h"

namespace {

constexpr uint32_t kSeatPassMs = 10;

uint64_t seat_timer   = 0;
bool     told_welcome = false;
bool     told_refusal = false;
bool     told_lost    = false;

// What changed at the seat since the last pass, told once each.
void tell_seat_news() {
    if (!told_welcome && seat_is_connected()) {
        told_welcome = true;
        front_log("room: welcomed by %s as device %d%s", seat_room_address().c_str(), seat_device_id(),
                  seat_is_admin() ? ", an admin" : "");
    }
    std::string        fix;
    const std::string& why = seat_refusal(&fix);
    if (!told_refusal && !why.empty()) {
        told_refusal = true;
        std::fprintf(stderr, "vantrell: the room at %s refused this copy: %s %s\n",
                     seat_room_address().c_str(), why.c_str(), fix.c_str());
        front_log("room: refused by %s: %s %s", seat_room_address().c_str(), why.c_str(), fix.c_str());
    }
    if (!told_lost && seat_lost_room()) {
        told_lost = true;
        front_log("room: the link to %s broke", seat_room_address().c_str());
    }
    // While the front end shows, the multiplayer screen takes the room's notices as toasts.
    if (front_is_open()) {
        return;
    }
    for (const std::string& notice : seat_take_notices()) {
        front_log("room: %s", notice.c_str());
    }
}

// A room's texts on one line of the log, whatever bytes the room sent.
std::string one_line(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32) {
            c = ' ';
        }
    }
    return text;
}

// What the multiplayer page's list of rooms would show, told on the front log as it changes: each room
// heard, each new verdict on it, each room no longer heard. Keyed as the list is: "address:port".
std::map<std::string, std::string> told_rooms;

void tell_rooms_found() {
    std::map<std::string, std::string> heard;
    for (const PortFoundRoom& room : list_found_rooms()) {
        const std::string where = room.address + ":" + std::to_string(room.port);
        std::string said = where + " " + json_quote(json_string_or(json_member(room.document, "name"), ""));
        std::string verdict = room.title;
        if (!room.can_join) {
            verdict += ": " + room.text + " " + room.fix;
        }
        said += ": " + one_line(verdict);
        if (told_rooms[where] != said) {
            front_log("rooms: %s", said.c_str());
        }
        heard[where] = std::move(said);
    }
    for (const auto& [where, said] : told_rooms) {
        if (!said.empty() && heard.find(where) == heard.end()) {
            front_log("rooms: %s is no longer heard", where.c_str());
        }
    }
    told_rooms = std::move(heard);
}

// Each launch the room sent, applied in its order; the front log tells what came of each, and a game made or
// joined opens its classic lobby. While the front end shows, the multiplayer screen takes the launches itself
// (lan_poll), so that its own end starts the match.
void take_launches() {
    PortJson launch;
    while (seat_take_launch(launch)) {
        const bool creating = json_string_or(json_member(launch, "role"), "") == "create";
        if (apply_room_launch(launch)) {
            front_log("room: %s the room's match %d: %s, %s", creating ? "made" : "joined",
                      room_match().match, one_line(room_match().title).c_str(),
                      one_line(room_match().subtitle).c_str());
            front_log("room: the match's lobby opens %s",
                      open_room_match_lobby() ? "now" : "when the main menu next shows");
            continue;
        }
        const std::string why = take_room_match_failure();
        front_log("room: the match did not start%s%s", why.empty() ? "" : ": ", one_line(why).c_str());
    }
}

// The live match a --lan-watch copy watches: the one the room follows, else the first live one it pushed.
int32_t match_to_watch(std::string& title) {
    const int32_t followed = seat_followed_match();
    for (const PortJson& match : json_member(room_state_json(), "matches").elements) {
        const int32_t number = json_int32_or(json_member(match, "id"), 0);
        const bool    live   = json_string_or(json_member(match, "state"), "") == "live";
        if (number > 0 && (followed > 0 ? number == followed : live)) {
            title = json_string_or(json_member(match, "name"), "");
            return number;
        }
    }
    return followed;
}

// The match a host copy (--lan-copy N:token) is the copy of; 0 for another copy.
int32_t copy_match() {
    const std::string& copy  = get_launch_options().lan_copy;
    const size_t       colon = copy.find(':');
    return colon == std::string::npos ? 0 : std::atoi(copy.substr(0, colon).c_str());
}
bool copy_watching = false;

// The room's host copy watches its match as soon as it is let in, without asking: the room knows it.
void watch_as_copy_once_in() {
    if (const int32_t copy = copy_match(); copy > 0 && !copy_watching && seat_is_connected()) {
        copy_watching = true;
        watch_as_room_copy(copy);
    }
}

// The watch of a live match while the front end does not show (the classic menus, a copy without the
// front end): --lan-watch, and the room's follow while it watches, ask for a match; what its feed brings
// starts as the next game. While the front end shows, the multiplayer screen owns the asking, the wait and
// the start (the front end's start of what the screen prepared), so that one owner starts the game. The
// game's end and the watch's end after it are followed here whatever shows; the room's host copy watches
// its match as soon as it is let in.
void watch_pass() {
    watch_as_copy_once_in();
    if (!front_is_open()) {
        const LaunchOptions& o = get_launch_options();
        if (o.lan_watch && room_watch().state == 0 && seat_is_connected() && program_state != 3) {
            std::string   title;
            const int32_t match = match_to_watch(title);
            if (match > 0) {
                watch_room_match(match, title);
            }
        }
        watch_receive_feed();
        watch_give_up_asking(plat::tick_count_ms());
        if (watch_feed_arriving() && program_state != 3) {
            front_log("room: watching the room's match %d", room_watch().match);
            if (!watch_start_replay()) {
                front_log("room: the watched match did not start");
            } else if (glue_screen != kGlueReturnScreen) {
                // The classic menus close their screen onto the watched game, which is the next to run.
                glue_screen = kGlueReturnScreen;
            }
        }
    }
    watch_check_leave();
    if (room_watch().playing && program_state != 3 && watch_end_after_game()) {
        front_log("room: the watched match is left");
    }
}

void seat_pass(void*, uint32_t, uint64_t, uint32_t) {
    seat_join_pass();
}

// A stream seat's peer hears the room's signalling, and its driver runs at the end of every poll.
void rtc_heard(const SeatRtcHeard& heard, void*) {
    stream_on_rtc(*heard.message);
}
void seat_polled_once(const SeatPolled& polled, void*) {
    stream_seat_step(polled.connected);
}
[[maybe_unused]] const bool kStreamListenersPlaced =
    (seat_rtc_heard.listen(SeatRtcHeardPlace::stream, rtc_heard),
     seat_polled.listen(SeatPolledPlace::stream, seat_polled_once), true);

}  // namespace

void seat_join_pass() {
    seat_poll();
    tell_seat_news();
    if (!front_is_open()) {
        take_launches();
    }
    tell_rooms_found();
    watch_pass();
}

bool parse_join_target(const std::string& value, std::string& address, int32_t& port) {
    const size_t colon = value.find(':');
    address            = value.substr(0, colon);
    port               = 0;
    if (colon == std::string::npos) {
        return !address.empty();
    }
    const std::string digits = value.substr(colon + 1);
    if (address.empty() || digits.empty() || digits.size() > 5) {
        return false;
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    port = std::stoi(digits);
    return port <= 65535;
}

void start_join_from_options() {
    const LaunchOptions& o = get_launch_options();
    if (o.join.empty()) {
        return;
    }
    std::string address;
    int32_t     port = 0;
    uint32_t    ip   = 0;
    if (!parse_join_target(o.join, address, port) || !parse_ipv4(address.c_str(), ip)) {
        fatal_start_errorf("room",
                           "--join takes a dotted address and, if wanted, a port (10.0.0.5:6112), not %s.",
                           o.join.c_str());
    }
    seat_take_identity();
    net_startup();
    // The hello carries the fingerprint of the game's data, which only the open archives give: taken
    // before, it was the same for every install and no host's room took the copy.
    room_hello_due.raise({});
    if (!seat_connect(address, port, o.room_password, o.room_key)) {
        std::fprintf(stderr, "vantrell: no room answered at %s\n", o.join.c_str());
        front_log("room: no room answered at %s", o.join.c_str());
        log_startup_step("room", "no room answered at %s", o.join.c_str());
    } else {
        log_startup_step("room", "connected to %s as %s, game data fingerprint %s", o.join.c_str(),
                         seat_player_name().c_str(), game_data_fingerprint().c_str());
    }
    // A thread timer: it fires in whichever loop pumps the messages (the front end's, a dialog's, the
    // game's). It lists the rooms found even when this one did not answer, as the page that joins shows the
    // rooms of the network beside the address typed.
    seat_timer = plat::set_window_timer(nullptr, 0, kSeatPassMs, &seat_pass);
}

namespace {

// The state of the match of that number in the room's last push; "" while the push has none.
std::string pushed_match_state(int32_t number) {
    for (const PortJson& match : json_member(room_state_json(), "matches").elements) {
        if (json_int32_or(json_member(match, "id"), 0) == number) {
            return json_string_or(json_member(match, "state"), "");
        }
    }
    return {};
}

}  // namespace

int room_copy_stays() {
    const LaunchOptions& o = get_launch_options();
    // A stream seat plays the room's matches in the ordinary game, for its browser.
    if (o.join.empty() || o.lan_copy.empty()) {
        return -1;
    }
    log_startup_step("room", "a copy the room runs itself: it stays in the room until the room ends it");
    // A host copy is its match's, started when the match went live: once the room's push shows that match
    // neither starting nor live (or gone), the copy goes, and the room closes its handle.
    const int32_t match = copy_match();
    bool          in    = false;
    // Its stay waits on the room, not on a step of the start.
    startup_pause(true);
    while (plat::stop_signal() == 0 && !seat_lost_room() && seat_refusal().empty() &&
           (seat_is_connected() || seat_is_waiting())) {
        in = in || seat_is_connected();
        seat_poll();
        tell_seat_news();
        // A host copy plays its match once the feed's beginning came: the program goes on to its game's
        // start, where the seat's pass starts the watched replay, and the copy ends at the match's end.
        watch_as_copy_once_in();
        watch_receive_feed();
        if (match > 0 && watch_feed_arriving()) {
            log_startup_step("room", "match %d's feed began: its copy plays it", match);
            startup_pause(false);
            return -1;
        }
        const bool pushed = json_member(room_state_json(), "matches").kind == kJsonArray;
        if (const std::string state = pushed_match_state(match);
            match > 0 && pushed && state != "starting" && state != "live") {
            log_startup_step("room", "match %d is over: its copy leaves the room", match);
            break;
        }
        net_wait(50);
    }
    startup_pause(false);
    // The room's end of it (its stop's signal, its link closed) is the planned end; a copy that was never
    // let in failed.
    return plat::exit_code_after_stop(in ? 0 : 1);
}

void finish_join() {
    if (seat_timer != 0) {
        plat::remove_window_timer(nullptr, seat_timer);
        seat_timer = 0;
    }
    if (seat_room_address().empty()) {
        return;
    }
    seat_leave();
    // The goodbye goes out over the link layer's next passes; a little while, never for long.
    const uint64_t until = plat::tick_count_ms() + 500;
    while (net_connection_count() > 0 && plat::tick_count_ms() < until) {
        net_poll();
        net_wait(5);
    }
}
