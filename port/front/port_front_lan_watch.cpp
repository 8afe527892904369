#include "port/front/port_front_lan_watch.h"

#include <cmath>

#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_ui_kit.h"

namespace {

std::string text_of(const PortJson& record, const char* name) {
    return json_string_or(json_member(record, name), "");
}

bool admin() {
    return lan_calls().is_admin != nullptr && lan_calls().is_admin();
}

const PortJson* own_device() {
    return lan_find_device(lan_calls().device_id != nullptr ? lan_calls().device_id() : 0);
}

uint64_t now() {
    return lan_calls().now_ms != nullptr ? lan_calls().now_ms() : ui_clock_ms();
}

void forget_request() {
    LanScreen& screen      = lan_screen();
    screen.watchAskedMatch = 0;
    screen.watchAskedName.clear();
}

// The request withdrawn at the room, so that it sends no feed to a copy that stopped waiting for one.
void withdraw_request() {
    lan_room_send("{\"t\":\"unwatch\"}");
    forget_request();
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
    return lan_screen().watchAskedMatch != 0;
}

std::string lan_watch_refusal(const PortJson& match) {
    if (text_of(match, "state") != "live") {
        return translate("Only a match being played can be watched.");
    }
    const PortJson& watching = json_member(lan_room_state(), "watching");
    if (!admin() && watching.kind == kJsonBool && !watching.flag) {
        return translate("The host has turned watching off.");
    }
    if (const PortJson* device = own_device(); device != nullptr && text_of(*device, "state") == "playing") {
        return translate("You are playing in a match.");
    }
    if (lan_watch_requested()) {
        return translate("A match is on its way.");
    }
    return {};
}

void lan_watch_match(int32_t number) {
    const PortJson* match = lan_find_match(number);
    if (match == nullptr || !lan_watch_refusal(*match).empty()) {
        return;
    }
    const std::string name   = text_of(*match, "name");
    LanScreen&        screen = lan_screen();
    screen.watchAskedMatch   = number;
    screen.watchAskedName    = name;
    lan_room_send("{\"t\":\"watch\",\"match\":" + std::to_string(number) + "}");
    screen.watchAskedAt = now();
    front_log("lan: asked to watch match %d", number);
    lan_toast(translate_format("Watching {0}", {name}),
              translate_format("{0} s behind the players. L goes back there if you fall behind.",
                               {std::to_string(lan_watch_delay_seconds())}));
}

void lan_watch_follow() {
    LanScreen& screen = lan_screen();
    if (screen.watchAskedMatch == 0) {
        return;
    }
    // The room took the request: this copy's device watches the match, and its feed follows.
    const PortJson* device = own_device();
    if (device != nullptr && text_of(*device, "state") == "watching" &&
        json_int32_or(json_member(*device, "match"), 0) == screen.watchAskedMatch) {
        const std::string refusal = lan_watch_start_player(screen.watchAskedMatch, screen.watchAskedName);
        if (refusal.empty()) {
            forget_request();
            screen.result = kLanResultPrepared;
            return;
        }
        withdraw_request();
        lan_toast(translate("The match could not be watched"), refusal);
        return;
    }
    if (now() - screen.watchAskedAt > kLanWatchWaitMs) {
        withdraw_request();
        lan_toast(translate("The Match Did Not Come"),
                  translate("The room sent nothing of it. It may have ended."));
    }
}

std::string lan_watch_start_player(int32_t match, const std::string& name) {
    // The replay player that plays a room's feed behind live is another piece of work; until it takes the
    // match here, the watcher is told so and the room stops sending.
    front_log("watch: the match player is not built yet");  // NOT_BUILT(25)
    front_log("lan: match %d (%s) is not played here", match, name.c_str());
    return translate("The match player is not built yet.");  // NOT_BUILT(25)
}
