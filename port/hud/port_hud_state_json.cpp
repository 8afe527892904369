/*
 * Answers two commands of the control channel with JSON text. For the state, one snapshot is taken
 * and small writers turn its parts into objects and arrays; for the events, the ring is copied out
 * first and each event then becomes an object holding the members that apply to it. Members joins
 * the names and values, and expects values that are already finished JSON, so quoting and number
 * formatting are done by the helpers beforehand. The outermost braces are left to the caller,
 * which lets the state command append more members to its reply.
 */
#include "port/hud/port_hud_state_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/base/program_state.h"
#include "port/base/port_cp949.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_state.h"
#include "port/svc/svc_control.h"

namespace {

// Repairs the bytes to valid UTF-8 first and quotes second, so the quoted string is built from
// text that is already well formed.
std::string text(const char* bytes) {
    return json_quote(utf8_valid_text(bytes));
}

std::string unsigned_text(uint32_t value) {
    return std::to_string(value);
}

// The mask keeps the low 24 bits, so the result is always six digits: 0xFF12AB34 gives "#12ab34"
// and -1 gives "#ffffff".
std::string colour_text(int32_t colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\"#%06x\"", static_cast<unsigned>(colour) & 0xFFFFFFu);
    return buffer;
}

// Any value other than 0 and 2, out of range ones included, is written as "velkar".
std::string race_text(int race) {
    return race == 0 ? "\"skor\"" : race == 2 ? "\"aurelic\"" : "\"velkar\"";
}

// "%.4f" in every locale: the decimal point is always a point.
std::string fixed4(double value) {
    char       buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return std::string(buffer, r.ptr);
}

// Minutes are not split into hours, so 3725 seconds gives "62:05". A negative time is written as
// an empty string, which keeps the member present with the same type.
std::string clock_text(int32_t seconds) {
    if (seconds < 0) {
        return "\"\"";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "\"%d:%02d\"", seconds / 60, seconds % 60);
    return buffer;
}

// Appends members to a string owned by the caller, which must outlive this object. The caller
// writes the braces. The name goes out unescaped, so it must hold no quotes or control characters,
// and the value is copied as it is.
struct Members {
    std::string& out;
    bool         first = true;
    void         add(const char* name, const std::string& value) {
                if (!first) {
                    out += ',';
        }
                first = false;
                out += '"';
                out += name;
                out += "\":";
                out += value;
    }
};

std::string values_object(const PortHudSnapshot& s) {
    std::string out = "{";
    Members     m{out};
    m.add("minerals", int_text(s.minerals));
    m.add("gas", int_text(s.gas));
    m.add("supply.used", int_text(s.supply_used));
    m.add("supply.max", int_text(s.supply_max));
    m.add("apm", int_text(s.apm));
    m.add("selection.count", int_text(s.selection_count));
    // The snapshot counts pages from 0 and the reply from 1, so the first page is written as 1.
    m.add("selection.page", int_text(s.selection_page + 1));
    m.add("selection.pages", int_text(s.selection_pages));
    m.add("selection.subgroups", int_text(s.selection_subgroups));
    m.add("unit.name", text(s.unit_name));
    m.add("unit.hp", int_text(s.unit_hp));
    m.add("unit.hpMax", int_text(s.unit_hp_max));
    m.add("unit.shields", int_text(s.unit_shields));
    m.add("unit.shieldsMax", int_text(s.unit_shields_max));
    m.add("unit.energy", int_text(s.unit_energy));
    m.add("unit.energyMax", int_text(s.unit_energy_max));
    m.add("unit.kills", int_text(s.unit_kills));
    m.add("idle.count", int_text(s.idle_count));
    m.add("army.count", int_text(s.army_count));
    m.add("game.multiplayer", json_bool(s.multiplayer));
    m.add("game.observer", json_bool(s.observer));
    m.add("game.replay", json_bool(s.replay));
    m.add("minimap.terrain", json_bool(s.minimap_terrain));
    m.add("race", race_text(s.race));
    m.add("player.colour", colour_text(s.colour));
    m.add("group.last", int_text(s.group_last));
    m.add("players.count", int_text(s.player_count));
    // Outside a replay these members are absent rather than null, so a reader has to test
    // game.replay or the member itself.
    if (s.replay) {
        m.add("replay.paused", json_bool(s.replay_paused));
        m.add("replay.speed", text(s.replay_speed_text));
        m.add("replay.step", int_text(s.replay_step));
        m.add("replay.progress", fixed4(s.replay_progress));
        m.add("replay.elapsed", clock_text(s.replay_elapsed));
        m.add("replay.length", clock_text(s.replay_length));
        m.add("replay.tv", json_bool(s.tv));
        m.add("replay.follow", json_bool(s.follow));
        m.add("replay.live", json_bool(s.replay_live));
        m.add("replay.seeking", json_bool(s.replay_seeking));
    }
    m.add("stats.side", json_bool(s.sideShown));
    m.add("stats.popup", json_bool(s.popupShown));
    m.add("teams.count", int_text(s.team_count));
    // The names run from group.0.count upwards, with the number equal to the index in
    // group_counts.
    for (int g = 0; g < kHudHotkeyGroups; ++g) {
        const std::string name = "group." + std::to_string(g) + ".count";
        m.add(name.c_str(), int_text(s.group_counts[g]));
    }
    return out + "}";
}

std::string unit_object(const PortHudSnapshot& s) {
    std::string out = "{";
    Members     m{out};
    m.add("shown", json_bool(s.unit_shown));
    // With no unit shown, type and order are forced to -1 whatever the snapshot holds; 0 could not
    // serve because it is a valid index.
    m.add("type", int_text(s.unit_shown ? s.unit_type : -1));
    m.add("shields", json_bool(s.unit_has_shields));
    m.add("energy", json_bool(s.unit_has_energy));
    m.add("kills", json_bool(s.unit_shows_kills));
    m.add("order", int_text(s.unit_shown ? s.unit_order : -1));
    return out + "}";
}

std::string pair(int32_t a, int32_t b) {
    return "[" + int_text(a) + "," + int_text(b) + "]";
}

std::string players_array(const PortHudSnapshot& s) {
    std::string out = "[";
    for (int r = 0; r < s.player_count; ++r) {
        const PortHudPlayerRow& p = s.players[r];
        out += r > 0 ? ",{" : "{";
        // Each row needs its own Members, since the flag that suppresses the first comma belongs
        // to one object; the comma between rows is written above.
        Members m{out};
        m.add("slot", int_text(p.slot));
        m.add("name", text(p.name));
        m.add("race", race_text(p.race));
        m.add("team", int_text(p.team));
        m.add("colour", colour_text(p.colour));
        m.add("minerals", int_text(p.minerals));
        m.add("gas", int_text(p.gas));
        m.add("supply", pair(p.supply_used, p.supply_max));
        m.add("workers", int_text(p.workers));
        m.add("apm", int_text(p.apm));
        m.add("seen", json_bool(p.seen));
        m.add("eye", json_bool(p.eye));
        out += "}";
    }
    return out + "]";
}

std::string card_array(const PortHudSnapshot& s) {
    std::string out = "[";
    for (int k = 0; k < kHudCardPlaces; ++k) {
        const PortHudCardPlace& p = s.card[k];
        out += k > 0 ? "," : "";
        // An empty place is written as null instead of being skipped, so the index in the array
        // stays equal to the place on the card.
        if (!p.present) {
            out += "null";
            continue;
        }
        out += "{";
        Members    m{out};
        // The hotkey is a single character, and text needs a terminated string. A hotkey of '\0'
        // therefore comes out as an empty string.
        const char hotkey[2] = {p.hotkey, '\0'};
        m.add("icon", int_text(p.icon));
        m.add("enabled", json_bool(p.enabled));
        m.add("hotkey", text(hotkey));
        m.add("costKind", int_text(p.cost_kind));
        m.add("text", text(p.text));
        out += "}";
    }
    return out + "]";
}

bool hud_command(const ControlRequest&, std::string& reply) {
    // This call clears the reply before writing, so the hits have to be appended after it. The
    // comma is right because the state always writes at least its first four members.
    hud_state_json(reply);
    if (program_state == 3) {
        reply += "," + hud_hits_json();  // what the mouse can hit on the last drawn frame
    }
    return true;
}

bool hud_events_command(const ControlRequest& request, std::string& reply) {
    // A missing member counts as 0. The cap comes before the cast because converting a double
    // outside the range of uint32_t is undefined: 5e9 becomes 4294967295, 12.7 becomes 12, and
    // negative, infinite or NaN values become 0.
    const double since = json_number_or(json_member(request, "since"), 0.0);
    // A serial is an unsigned 32-bit number; anything else asks from the start.
    const uint32_t after =
        std::isfinite(since) && since > 0 ? static_cast<uint32_t>(std::min(since, 4294967295.0)) : 0;
    hud_events_json(after, reply);
    return true;
}

}  // namespace

std::string json_bool(bool flag) {
    return flag ? "true" : "false";
}

std::string int_text(int32_t value) {
    return std::to_string(value);
}

// Replaces the content of out. The first four members are written in every state of the program,
// so a client can follow the serial and notice a game starting.
void hud_state_json(std::string& out) {
    PortHudSnapshot s;
    take_hud_snapshot(&s);
    out.clear();
    Members m{out};
    m.add("inGame", json_bool(s.in_game));
    m.add("replay", json_bool(s.replay));
    m.add("frame", unsigned_text(s.frame));
    m.add("serial", unsigned_text(hud_event_counter()));
    // Outside a game the answer ends here, with no values, players or card.
    if (!s.in_game) {
        return;
    }
    m.add("values", values_object(s));
    m.add("player", int_text(s.player));
    m.add("unit", unit_object(s));
    std::string supply = "[";
    // Each pair is used and maximum supply, and its position is the race number 0 to 2.
    for (int r = 0; r < 3; ++r) {
        supply += (r > 0 ? "," : "") + pair(s.supply_used_by_race[r], s.supply_max_by_race[r]);
    }
    m.add("supplyByRace", supply + "]");
    std::string selection = "[";
    // The count of selected units may exceed the list of types kept in the snapshot, so the loop
    // stops at the smaller of the two.
    const int   shown     = std::min(s.selection_count, kHudSelectionTypes);
    for (int k = 0; k < shown; ++k) {
        selection += (k > 0 ? "," : "") + int_text(s.selection_types[k]);
    }
    m.add("selection", selection + "]");
    std::string buttons = "{";
    Members     b{buttons};
    for (int k = 0; k < kHudButtonCount; ++k) {
        b.add(hud_button_name(k), json_bool(s.button_shown[k]));
    }
    m.add("buttons", buttons + "}");
    m.add("players", players_array(s));
    m.add("card", card_array(s));
}

// The serial in the reply is the newest one recorded, which a client can send back as its next
// since. The ring holds 256 events, so a client further behind misses the oldest: at serial 300,
// nothing before 45 is left.
void hud_events_json(uint32_t after, std::string& out) {
    const uint32_t counter = hud_event_counter();
    // Taken out of the ring before anything is written.
    std::vector<PortHudEvent> events(kHudRingSize);
    // The vector starts at the full ring size so that one call has room for everything, then
    // shrinks to the number of events actually copied.
    events.resize(copy_hud_events(after, events.data(), events.size()));
    out.clear();
    Members m{out};
    m.add("serial", unsigned_text(counter));
    std::string list = "[";
    for (size_t i = 0; i < events.size(); ++i) {
        const PortHudEvent& e = events[i];
        list += i > 0 ? ",{" : "{";
        Members em{list};
        em.add("serial", unsigned_text(e.serial));
        em.add("event", text(hud_event_kind_name(e.kind)));
        em.add("frame", unsigned_text(e.frame));
        // Position and building flag describe the unit, so they are written only together with a
        // unit type; type 0 is valid, hence the test against -1.
        if (e.unit >= 0) {
            em.add("unit", int_text(e.unit));
            em.add("x", int_text(e.x));
            em.add("y", int_text(e.y));
            em.add("building", json_bool(e.building));
        }
        // Group 0 is a real group, so only a negative value means none.
        if (e.value >= 0) {
            em.add("group", int_text(e.value));
        }
        // Chosen by kind and not by value, so a vision event keeps this member even when the
        // player is -1.
        if (e.kind == kHudReplayVision) {
            em.add("player", int_text(e.player));
        }
        if (e.step >= 0) {
            em.add("step", int_text(e.step));
        }
        list += "}";
    }
    m.add("events", list + "]");
}

void register_hud_commands() {
    // The listeners are placed before the commands that report what they record become reachable.
    install_hud_notices();
    register_control_command("hud", &hud_command);
    register_control_command("hud_events", &hud_events_command);
}
