#include "port/front/port_front_lan_watch.h"

#include <cmath>

#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_seat.h"

constinit EventList<LanWatchAsked, LanWatchAskedPlace>                   lan_watch_asked;
constinit EventList<LanWatchWithdrawn, LanWatchWithdrawnPlace>           lan_watch_withdrawn;
constinit EventList<LanWatchPolled, LanWatchPolledPlace>                 lan_watch_polled;
constinit EventList<LanWatchedGameStarting, LanWatchedGameStartingPlace> lan_watched_game_starting;

LanWatchRecord& lan_watch_record() {
    static LanWatchRecord record;
    return record;
}

namespace {

const PortJson* own_device() {
    return lan_find_device(lan_own_device());
}

int32_t watch_state() {
    return lan_watch_record().state;
}

// --lan-watch: the first match above the last one it watched that may be watched now; one a poll. A match
// that may not be watched yet is passed over without being remembered, so that it is asked for once it may.
void watch_by_command_line() {
    if (!lan_calls().lan_watch || !lan_connected() || watch_state() != kLanWatchNone) {
        return;
    }
    LanScreen&      screen  = lan_screen();
    const PortJson& matches = json_member(lan_room_state(), "matches");
    for (size_t i = 0; matches.kind == kJsonArray && i < matches.elements.size(); ++i) {
        const PortJson& match  = matches.elements[i];
        const int32_t   number = json_int32_or(json_member(match, "id"), 0);
        if (number > screen.lastAutoWatchedMatch && lan_watch_refusal(match).empty()) {
            screen.lastAutoWatchedMatch = number;
            lan_watch_match(number);
            return;
        }
    }
}

// The room's follow request: once no watch runs, the match the room asks this copy to show is watched
// when it may be; a request for one that may not be watched now is dropped, not kept for later.
void watch_by_follow_request() {
    if (!lan_connected() || watch_state() != kLanWatchNone) {
        return;
    }
    const int32_t number = seat_followed_match();
    seat_clear_follow();
    if (number <= 0) {
        return;
    }
    const std::string why = lan_watch_match(number);
    if (!why.empty()) {
        front_log("lan: the room asks to follow match %d: %s", static_cast<int>(number), why.c_str());
        return;
    }
    front_log("lan: following match %d, as the room asks", static_cast<int>(number));
}

}  // namespace

int32_t lan_watch_delay_seconds() {
    const PortJson& delay = json_member(lan_room_state(), "delay");
    if (delay.kind != kJsonNumber || !std::isfinite(delay.number) || delay.number < 0 ||
        delay.number > kLanWatchDelayMost) {
        return kLanWatchDelayFallback;
    }
    return static_cast<int32_t>(std::trunc(delay.number));
}

bool lan_watch_requested() {
    return watch_state() == kLanWatchAsked;
}

bool lan_watch_feed_came() {
    return watch_state() == kLanWatchFeedCame;
}

std::string lan_watch_refusal(const PortJson& match) {
    if (lan_text_of(match, "state") != "live") {
        return translate("Only a match being played can be watched.");
    }
    const PortJson& watching = json_member(lan_room_state(), "watching");
    if (!lan_admin() && watching.kind == kJsonBool && !watching.flag) {
        return translate("The host has turned watching off.");
    }
    if (const PortJson* device = own_device();
        device != nullptr && lan_text_of(*device, "state") == "playing") {
        return translate("You are playing in a match.");
    }
    if (lan_watch_requested()) {
        return translate("A match is on its way.");
    }
    return {};
}

std::string lan_watch_match(int32_t number) {
    const PortJson* match = lan_find_match(number);
    if (match == nullptr) {
        return "it is not in the room";
    }
    if (std::string refusal = lan_watch_refusal(*match); !refusal.empty()) {
        return refusal;
    }
    const std::string name = lan_text_of(*match, "name");
    lan_watch_asked.raise({number, &name});
    lan_screen().watchAskedAt = lan_now_ms();
    front_log("lan: asked to watch match %d", number);
    lan_toast(translate_format("Watching {0}", {name}),
              translate_format("{0} s behind the players. L goes back there if you fall behind.",
                               {std::to_string(lan_watch_delay_seconds())}));
    return {};
}

void lan_watch_poll() {
    // A watch whose game plays is the game's: its feed is taken as the game steps, and its end after the
    // game comes from the program's start.
    if (lan_watch_requested() || lan_watch_feed_came()) {
        lan_watch_polled.raise({});
    }
    watch_by_command_line();
    watch_by_follow_request();
    if (lan_watch_requested() && lan_now_ms() - lan_screen().watchAskedAt > kLanWatchWaitMs) {
        // Withdrawn at the room too, so that it sends no feed to a copy that stopped waiting for one.
        lan_watch_withdrawn.raise({});
        lan_toast(translate("The Match Did Not Come"),
                  translate("The room sent nothing of it. It may have ended."));
    }
}

void lan_watch_follow() {
    if (lan_watch_feed_came()) {
        lan_screen().result = kLanResultPrepared;
    }
}

bool lan_start_watched_match() {
    if (!lan_watch_feed_came()) {
        return false;
    }
    lan_watched_game_starting.raise({});
    if (watch_state() == kLanWatchPlaying) {
        front_log("lan: the watched match's game starts");
        // The watch's end, however it comes, brings the player back here: the room lobby, or the page when
        // the room was lost meanwhile.
        lan_screen().reopenScreen = true;
        return true;
    }
    // The seat's log says what failed; the watch is withdrawn, and the screen shows again.
    front_log("lan: the watched match's game did not start");
    lan_toast(translate("The match could not be watched"),
              translate("Its game could not be started here; vantrell_lan.log says why."));
    return false;
}
