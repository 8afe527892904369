/*
 * Turns discovery answers into a list of rooms a player can pick from. Each answer is parsed and
 * stored under its sender and port; a listing drops the stale rooms and judges the rest.
 * list_found_rooms drives this with one clock reading per call. The verdict is worked out anew at
 * each listing, so a change of the active mod shows at the next one.
 */
#include "port/lan/port_rooms_found.h"

#include <cmath>
#include <string_view>

#include "platform/clock.h"
#include "port/base/port_translation.h"
#include "port/base/port_version.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"

namespace {

constexpr uint16_t kBodyFormat = 2;
constexpr uint8_t  kKindRoom   = 2;

uint64_t (*finder_clock)() = nullptr;

uint64_t finder_now() {
    return finder_clock != nullptr ? finder_clock() : plat::tick_count_ms();
}

// The JSON of a kind 2 body: the bytes after the head up to the NUL (all of them when none comes).
bool read_room_body(const std::vector<uint8_t>& body, PortJson& out) {
    PortLanReader r(body);
    // The head is three bytes, a u16 format and a u8 kind. A shorter body has to end here, or
    // size() - 3 below would wrap to a huge length.
    if (r.u16() != kBodyFormat || r.u8() != kKindRoom || r.overflow()) {
        return false;
    }
    const char*  json = reinterpret_cast<const char*>(body.data()) + 3;
    const size_t left = body.size() - 3;
    size_t       end  = 0;
    while (end < left && json[end] != '\0') {
        ++end;
    }
    return json_parse(std::string_view(json, end), out);
}

// The verdict of the first rule that applies, with its texts translated.
void judge_found_room(PortFoundRoom& room, const std::string& version, bool sim_matches,
                      const std::string& mod, const std::string& fingerprint, const PortRoomsJudge& judge) {
    // The order of the tests decides what the player is told: a room with another version and
    // another mod names only the version.
    room.can_join = false;
    if (version != kLanVersion || !sim_matches) {
        room.title = translate("Another version");
        room.text  = translate_format(
             "Its host plays {0}, and this copy is {1}: the two compute the game differently.",
             {version_for_people(version), version_for_people(kLanVersion)});
        room.fix = translate("Its host's page offers its version to install beside this one.");
    } else if (mod != judge.mod_label) {
        // The labels are compared whole and carry the mod's version, so a mod at 1.2 does not
        // match the same mod at 1.3.
        room.title = translate("Needs a mod");
        if (!mod.empty()) {
            room.text =
                translate_format("Its host plays the mod {0}, which this copy does not have active.", {mod});
            room.fix = translate_format("Activate {0} under Mods, then join.", {mod});
        } else {
            room.text = translate_format("This copy has the mod {0} active, and the room plays without one.",
                                         {judge.mod_label});
            room.fix  = translate("Turn it off under Mods, then join.");
        }
    } else if (!fingerprint.empty() && fingerprint != judge.fingerprint) {
        // Only a fingerprint that the room gave can lead here; a room without one is not held back
        // for its data.
        room.title = translate("Other game data");
        room.text  = translate_format("Its game data is not this copy's (fingerprint {0}).", {fingerprint});
        room.fix   = translate("Its host's page has the game data to install.");
    } else {
        room.can_join = true;
        room.title    = translate("Plays here");
        room.text.clear();
        room.fix.clear();
    }
}

}  // namespace

void PortRoomsFound::take(const std::vector<PortDiscoveryAnswer>& answers, uint64_t now_ms) {
    for (const PortDiscoveryAnswer& answer : answers) {
        PortJson document;
        if (!read_room_body(answer.body, document)) {
            continue;
        }
        const PortJson& port     = json_member(document, "port");
        const bool      numbered = port.kind == kJsonNumber;
        // The key says port 0 for a room that gives no port number, while room.port below falls
        // back to lan_port(). A later answer under the same key overwrites the entry.
        const int32_t   key_port = numbered ? json_int32_or(port, 0) : 0;
        Heard&          room     = heard_[format_ipv4(answer.sender) + ":" + std::to_string(key_port)];
        room.heard_ms            = now_ms;
        room.port                = numbered ? key_port : static_cast<int32_t>(lan_port());
        room.version             = json_string_or(json_member(document, "version"), "");
        const PortJson& sim      = json_member(document, "sim");
        // Compared as doubles after dropping the fraction, so 24.5 counts as 24 and a number too
        // large for an integer is not cast to one.
        room.sim_matches =
            sim.kind == kJsonNumber && std::trunc(sim.number) == static_cast<double>(kLanSimulation);
        room.mod         = json_string_or(json_member(document, "mod"), "");
        room.fingerprint = json_string_or(json_member(document, "fp"), "");
        // Comes last, because port and sim refer into the document that is given away here.
        json_move_assign(room.document, document);
    }
}

bool PortRoomsFound::query_due(uint64_t now_ms) {
    // Asked at 1000, the next query is due at 1500. A clock set back makes the unsigned difference
    // huge, so a query is due then too.
    if (queried_ && now_ms - queried_ms_ < kRoomsQueryEveryMs) {
        return false;
    }
    queried_    = true;
    queried_ms_ = now_ms;
    return true;
}

std::vector<PortFoundRoom> PortRoomsFound::list(uint64_t now_ms, const PortRoomsJudge& judge) {
    std::vector<PortFoundRoom> out;
    for (auto it = heard_.begin(); it != heard_.end();) {
        const Heard& room = it->second;
        // Heard at 1000, a room is still listed at 6000 and gone at 6001. The first test keeps a
        // room whose time lies ahead of now_ms, where the subtraction would wrap.
        if (now_ms > room.heard_ms && now_ms - room.heard_ms > kRoomsForgetAfterMs) {
            it = heard_.erase(it);
            continue;
        }
        PortFoundRoom found;
        found.address = it->first.substr(0, it->first.find(':'));
        found.port    = room.port;
        json_copy_assign(found.document, room.document);
        judge_found_room(found, room.version, room.sim_matches, room.mod, room.fingerprint, judge);
        out.push_back(std::move(found));
        ++it;
    }
    return out;
}

std::vector<PortFoundRoom> list_found_rooms() {
    // Remembered for the whole process: a screen that closes and opens again finds the rooms it heard.
    static PortRoomsFound rooms;
    const uint64_t        now = finder_now();
    net_poll();
    // The answers are taken before the query goes out, so what this query brings is counted in a
    // later call.
    rooms.take(discovery_take_answers(), now);
    if (rooms.query_due(now)) {
        discovery_query();
    }
    return rooms.list(now, {active_mod_label(), game_data_fingerprint()});
}

void set_found_rooms_clock(uint64_t (*clock)()) {
    finder_clock = clock;
}
