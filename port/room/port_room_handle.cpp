#include "port/room/port_room_handle.h"

#include <algorithm>
#include <limits>

#include "platform/ascii.h"
#include "port/base/port_cp949.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_rules.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_console.h"
#include "port/room/port_room_documents.h"
#include "port/room/port_room_follow.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"

namespace {

constexpr const char* kNotPlayedNow = "That match is not being played now.";
constexpr const char* kWatchingOff  = "The host has turned watching off.";
constexpr const char* kYouPlay      = "You are playing in a match.";

void answer_error(const PortRoomDevice& device, std::string_view text) {
    room_device_send(device, RoomMessageWriter("error").text("text", text).finish());
}

// The match a message names by its "match" number, or null (missing, not a number, or no such match).
PortRoomMatch* named_match(const PortJson& message) {
    const int32_t number = json_int32_or(json_member(message, "match"), 0);
    return number > 0 ? room_match(static_cast<uint32_t>(number)) : nullptr;
}

bool is_played(const PortRoomMatch* match) {
    return match != nullptr && (match->state == "live" || match->state == "starting");
}

std::string lowered(std::string text) {
    for (char& c : text) {
        c = plat::ascii_lower(c);
    }
    return text;
}

void chat(const PortRoomDevice& device, const PortJson& message) {
    PortRoomMatch*  match = device.match != 0 ? room_match(device.match) : named_match(message);
    const PortJson& text  = json_member(message, "text");
    if (match == nullptr || text.kind != kJsonString || text.text.empty()) {
        return;
    }
    // A room runs all evening: a match keeps its newest lines, each of a size a screen can show.
    std::string line = room_device_text(text.text);
    line.resize(utf8_cut_size(line, kRoomChatLineBytes));
    if (match->chat.size() >= kRoomChatLines) {
        match->chat.erase(
            match->chat.begin(),
            match->chat.begin() + static_cast<std::ptrdiff_t>(match->chat.size() - kRoomChatLines + 1));
    }
    match->chat.emplace_back(device.admin ? std::string("Host") : device.name, std::move(line));
}

void status(PortRoomDevice& device, const PortJson& message) {
    // A seat copy's frame is its page's.
    if (device.stream_seat) {
        if (const PortSeatProcess* record = seat_process_of_copy(device.id)) {
            if (PortRoomDevice* page = room_device(static_cast<uint32_t>(record->pageDevice))) {
                page->frame = json_int32_or(json_member(message, "frame"), 0);
            }
        }
        return;
    }
    device.frame = json_int32_or(json_member(message, "frame"), 0);
    if (const PortJson& page = json_member(message, "page"); page.kind == kJsonString) {
        device.page = room_device_text(page.text);
    }
    if (device.web) {
        if (const PortJson& kind = json_member(message, "kind");
            kind.kind == kJsonString && !kind.text.empty()) {
            device.kind = room_device_text(kind.text);
        }
        const std::string route = json_string_or(json_member(message, "route"), "");
        // A page that plays keeps its way of playing until the match is over.
        if ((route == "stream" || route == "tab") && route != device.route && device.state != "playing") {
            device.route = route;
            if (PortSeatProcess* record = seat_process_of_page(device.id)) {
                room_end_seat_process(*record);
            }
            if (route == "tab") {
                room_open_tab_game(device.id);
            } else if (device.state == "lobby") {
                room_start_hidden_seat(device.id, 0);
            }
        }
    }
    const std::string state = json_string_or(json_member(message, "state"), "");
    if (state == "joined" || state == "installing") {
        device.state = state;
    }
}

void note(const PortRoomDevice& device, const PortJson& message) {
    if (!device.web) {
        return;
    }
    std::string text = room_device_text(json_string_or(json_member(message, "text"), ""));
    text.resize(utf8_cut_size(text, kRoomNoteBytes));
    // Quoted, so that a line break in a note cannot forge a line of the log.
    log_printf(kRoomLog, "%s's page: %s", device.name.c_str(), json_quote(text).c_str());
}

// The match a result is of: the one the device plays, or the one it played when that match ended as its
// relay emptied before the copy's result came in.
PortRoomMatch* match_of_result(const PortRoomDevice& device) {
    if (device.match != 0) {
        return room_match(device.match);
    }
    PortRoomMatch* played = device.played != 0 ? room_match(device.played) : nullptr;
    return played != nullptr && played->state == "ended" ? played : nullptr;
}

void result(PortRoomDevice& device, const PortJson& message) {
    PortRoomMatch* match = match_of_result(device);
    device.played        = 0;
    if (match != nullptr) {
        const PortJson& text = json_member(message, "text");
        // The first result wins: a second copy's report of the same end does not rewrite it.
        if (text.kind == kJsonString && !text.text.empty() && match->result.empty()) {
            match->result = room_device_text(text.text);
        }
    }
    if (PortSeatProcess* record = device.stream_seat ? seat_process_of_copy(device.id) : nullptr) {
        // A seat copy's match was its page's: the page is back in the room, and a page that went has no
        // more use for its seat.
        device.match = 0;
        auto it      = the_room().devices.find(static_cast<uint32_t>(record->pageDevice));
        if (it != the_room().devices.end()) {
            PortRoomDevice& page = it->second;
            if (!page.gone) {
                page.state = "joined";
            }
            page.match = 0;
            page.frame = 0;
            page.ready = false;
        }
        // A page that left while its seat played has no more use for it: its match is over, and with the
        // seat goes the way back to it.
        if (it == the_room().devices.end() || it->second.gone) {
            room_end_seat_process(*record);
        }
        return;
    }
    device.state = "joined";
    device.match = 0;
    device.frame = 0;
}

void watch(PortRoomDevice& device, const PortJson& message) {
    if (device.web) {
        room_watch_for_page(device, message);
        return;
    }
    PortRoomMatch* match = named_match(message);
    if (!is_played(match) || device.state == "playing") {
        answer_error(device, kNotPlayedNow);
        return;
    }
    if (!room_watching_allowed(the_room().settings) && !device.admin) {
        answer_error(device, kWatchingOff);
        return;
    }
    room_unseat_device(device);
    match->watchers.push_back(device.id);
    // Its feed starts again from the beginning.
    match->watcher_progress.erase(device.id);
    device.state = "watching";
    device.match = match->number;
    room_log("watch",
             (device.admin ? std::string("The host") : device.name) + " is watching " + match->name + ".",
             {device.id});
}

void unwatch(PortRoomDevice& device) {
    room_unseat_device(device);
    if (PortSeatProcess* record = device.web ? seat_process_of_page(device.id) : nullptr;
        record != nullptr && record->watchMatch != 0) {
        if (const PortRoomDevice* game =
                record->tab ? room_device(static_cast<uint32_t>(record->seatDevice)) : nullptr;
            game != nullptr && game->state == "watching") {
            room_device_send(*game, RoomMessageWriter("end").number("match", game->match).finish());
        }
        stop_seat_process(*record);
    }
    if (device.state == "watching") {
        device.state = device.stream_seat ? "stream" : "joined";
        device.match = 0;
    }
}

// The page a seat copy streams to, or the seat copy that streams to a page: the other end of its "rtc".
PortRoomDevice* rtc_partner(const PortRoomDevice& device) {
    if (device.stream_seat) {
        const PortSeatProcess* record = seat_process_of_copy(device.id);
        PortRoomDevice*        page =
            record != nullptr ? room_device(static_cast<uint32_t>(record->pageDevice)) : nullptr;
        return page != nullptr && page->web && !page->gone ? page : nullptr;
    }
    if (device.web) {
        const PortSeatProcess* record = seat_process_of_page(device.id);
        if (record == nullptr || record->tab || record->seatDevice == 0) {
            return nullptr;
        }
        PortRoomDevice* copy = room_device(static_cast<uint32_t>(record->seatDevice));
        return copy != nullptr && copy->stream_seat && !copy->gone ? copy : nullptr;
    }
    return nullptr;
}

// Signalling between a page and its seat copy: only "type", "sdp" and a true "want" pass, so neither end
// can put anything else before the other.
void forward_rtc(const PortRoomDevice& device, const PortJson& message) {
    PortRoomDevice* partner = rtc_partner(device);
    if (partner == nullptr) {
        return;
    }
    RoomMessageWriter out("rtc");
    const PortJson&   type = json_member(message, "type");
    if (type.kind == kJsonString) {
        out.text("type", type.text);
    }
    const PortJson& sdp = json_member(message, "sdp");
    if (sdp.kind == kJsonString) {
        out.text("sdp", sdp.text);
    }
    const PortJson& want = json_member(message, "want");
    if (want.kind == kJsonBool && want.flag) {
        out.flag("want", true);
    }
    room_device_send(*partner, out.finish());
}

// A seat copy's last stream figures, shown on its page's device in the room's state: the known members of
// their kinds, each written again, so a copy cannot put other JSON into the room's documents.
void keep_stream_figures(const PortRoomDevice& device, const PortJson& message) {
    PortSeatProcess* record = device.stream_seat ? seat_process_of_copy(device.id) : nullptr;
    if (record == nullptr) {
        return;
    }
    std::string figures = "{";
    auto        member  = [&](const char* name, const PortJson& value) {
        if (figures.size() > 1) {
            figures += ',';
        }
        figures += json_quote(name);
        figures += ':';
        figures += json_write(value);
    };
    for (const char* name : {"encoder", "peer"}) {
        if (const PortJson& value = json_member(message, name); value.kind == kJsonString) {
            member(name, value);
        }
    }
    for (const char* name : {"w", "h", "fps", "kbps", "encMs"}) {
        if (const PortJson& value = json_member(message, name); value.kind == kJsonNumber) {
            member(name, value);
        }
    }
    if (const PortJson& value = json_member(message, "score"); value.kind == kJsonBool) {
        member("score", value);
    }
    figures += '}';
    if (figures != record->stats) {
        record->stats      = std::move(figures);
        the_room().changed = true;
    }
}

}  // namespace

void room_watch_for_page(PortRoomDevice& page, const PortJson& message) {
    const bool     big   = json_member(message, "big").kind == kJsonBool && json_member(message, "big").flag;
    PortRoomMatch* match = big ? nullptr : named_match(message);
    if (page.state == "playing") {
        answer_error(page, kYouPlay);
        return;
    }
    if (!big && !is_played(match)) {
        answer_error(page, kNotPlayedNow);
        return;
    }
    if (!room_watching_allowed(the_room().settings)) {
        answer_error(page, kWatchingOff);
        return;
    }
    // A page watches through a seat copy on the room's machine or a tab game: the room's pass keeps it on
    // the match (or on the Big Screen's) from the copy's hello on.
    room_unseat_device(page);
    page.state          = "watching";
    page.match          = big ? 0 : match->number;
    const int32_t watch = big ? -1 : static_cast<int32_t>(match->number);
    if (page.route == "tab") {
        room_open_tab_game(page.id);
        if (PortSeatProcess* record = seat_process_of_page(page.id)) {
            record->watchMatch  = watch;
            record->followMatch = 0;
            record->followAt    = 0;
        }
    } else {
        room_start_hidden_seat(page.id, watch);
    }
}

void room_handle_message(uint32_t number, std::string_view type, const PortJson& message) {
    PortRoomDevice* device = room_device(number);
    if (device == nullptr) {
        return;
    }
    PortRoom& room = the_room();
    if (type == "pong") {
        // A pong with no ping sent measures nothing.
        if (device->ping_sent_at != 0) {
            const uint64_t now     = room_now_ms();
            const uint64_t elapsed = now >= device->ping_sent_at ? now - device->ping_sent_at : 0;
            device->rtt =
                static_cast<int32_t>(std::min<uint64_t>(elapsed, std::numeric_limits<int32_t>::max()));
        }
        return;
    }
    if (device->state.empty() || device->state == "refused" || device->state == "answered") {
        return;
    }
    if (type == "rtc") {
        forward_rtc(*device, message);
        return;
    }
    if (type == "streaming") {
        keep_stream_figures(*device, message);
        return;
    }
    if (device->stream_seat && type != "status" && type != "result" && type != "leave" && type != "watch" &&
        type != "unwatch") {
        return;
    }
    if (type == "chat") {
        chat(*device, message);
    } else if (type == "race") {
        device->race = lowered(room_device_text(json_string_or(json_member(message, "race"), "random")));
    } else if (type == "handicap") {
        device->handicap = snap_handicap(json_int32_or(json_member(message, "handicap"), 100));
    } else if (type == "ready") {
        const PortJson& on = json_member(message, "on");
        device->ready      = on.kind == kJsonBool && on.flag;
    } else if (type == "sit") {
        if (PortRoomMatch* match = named_match(message); match != nullptr) {
            room_sit(*device, *match, json_int32_or(json_member(message, "slot"), -1));
        }
    } else if (type == "stand") {
        room_unseat_device(*device);
    } else if (type == "status") {
        status(*device, message);
    } else if (type == "note") {
        note(*device, message);
    } else if (type == "result") {
        result(*device, message);
    } else if (type == "watch") {
        watch(*device, message);
    } else if (type == "unwatch") {
        unwatch(*device);
    } else if (type == "leave") {
        room_device_leaves(*device, "");
        return;
    } else if (room_is_console_command(type)) {
        // The console's commands are the console's alone, and mark the room changed themselves.
        if (device->admin) {
            room_console_command(*device, type, message);
        }
        return;
    } else {
        return;
    }
    room.changed = true;
}
