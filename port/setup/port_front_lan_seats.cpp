/*
 * Turns one match record of the room into the seats that the set-up's slot list draws.
 * lan_match_seats walks the seat records in slot order, looks up the device behind each person and
 * puts lan_device_label's line in that seat's note. Missing fields fall back to defaults, so a
 * partial record still gives seats. Nothing is kept between calls.
 */
#include "port/setup/port_front_lan_seats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "port/base/port_rules.h"
#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_status.h"

namespace {

// The joiner of the device line: a blank, the middle dot and a blank.
constexpr const char* kJoiner = " \xc2\xb7 ";

std::string text_of(const PortJson& record, const char* name) {
    return json_string_or(json_member(record, name), "");
}

int32_t own_device() {
    return lan_own_device();
}

}  // namespace

int32_t lan_race_number(const std::string& key) {
    if (key == "skor") {
        return 0;
    }
    if (key == "velkar") {
        return 1;
    }
    if (key == "aurelic") {
        return 2;
    }
    return kSetupRaceRandom;
}

std::vector<PortLobbySeat> lan_match_seats(const PortJson& match) {
    const PortJson& players = json_member(match, "mapPlayers");
    // The slot list has room for the room's eight seats only, so a record that claims more lists eight.
    const int32_t count =
        std::min(players.kind == kJsonNumber ? json_int32_or(players, 0) : kLanSeatsMost, kLanSeatsMost);
    const PortJson&            records = json_member(match, "seats");
    const size_t               listed  = records.kind == kJsonArray    ? records.elements.size()
                                         : records.kind == kJsonObject ? records.members.size()
                                                                       : 0;
    std::vector<PortLobbySeat> seats;
    // The shorter limit ends the list: a "mapPlayers" of 4 with six records gives four seats. A
    // count of zero or less gives none, and it is tested before the cast, which would turn -1 into
    // a huge size.
    for (size_t i = 0; count > 0 && i < static_cast<size_t>(count) && i < listed; ++i) {
        // Records that come as an object are only counted; such seats show the defaults, such as
        // "open".
        const PortJson& record = records.kind == kJsonArray ? records.elements[i] : json_absent();
        PortLobbySeat   seat;
        seat.kind           = json_string_or(json_member(record, "owner"), "open");
        seat.race           = lan_race_number(text_of(record, "race"));
        seat.handicap       = snap_handicap(json_int32_or(json_member(record, "handicap"), 100));
        seat.name           = text_of(record, "name");
        const PortJson& rdy = json_member(record, "ready");
        seat.ready          = rdy.kind == kJsonBool && rdy.flag;
        const int32_t dev   = json_int32_or(json_member(record, "dev"), 0);
        // The kind is tested too, because dev reads as 0 on a seat that names no device.
        seat.is_you         = seat.kind == "player" && dev == own_device();
        if (seat.kind == "player") {
            if (const PortJson* device = lan_find_device(dev)) {
                seat.note = lan_device_label(*device);
            }
        }
        seats.push_back(std::move(seat));
    }
    return seats;
}

std::string lan_device_label(const PortJson& device) {
    const double rtt = json_number_or(json_member(device, "rtt"), 0);
    char         time[32];
    // Written as a negated test so that NaN lands here too. Otherwise 12.6 prints as "13 ms", and
    // the cap at 1e9 keeps the text within the 32 bytes.
    if (!(rtt >= 1)) {
        std::snprintf(time, sizeof time, "<1 ms");
    } else {
        std::snprintf(time, sizeof time, "%.0f ms", std::min(rtt, 1e9));
    }
    return lan_route_label(device) + kJoiner + lan_device_kind_label(device) + kJoiner + time;
}
