/*
 * Turns what the mod's readout script answers about a unit into the name, rank, lines, stat
 * changes and tooltips the console draws. The script runs through unit_readout_lines, which keeps
 * one answer in a shared cache and asks again when the unit or the hash of its figures and
 * statuses changes. Status lines are rebuilt from the live statuses more often than that, so their
 * times can move without a script run. The tooltip, colour and copy functions further down start
 * from that cached answer. The definition in use must be loaded first: while it is not defined,
 * unit_readout_lines gives null and the functions built on it give false or an empty text.
 */
#include "game/unit_readout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/slot_colours.h"
#include "game/UnitSounds.h"
#include "game/readout_play.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_modlist.h"
#include "port/data/port_picture.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_statuses.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitSelect.h"
#include "units/economy/CUnitResearch.h"
#include "units/mods/UnitStatuses.h"
#include "units/orders/CUnitStep.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};
// A readout.json larger than this is no readout file.
constexpr uint64_t kReadoutFileCap = 64ull << 20;

// The ranks, templates and look settings in use. load_readout and use_readout replace it; the
// cache below holds rank titles and colours copied out of it, so a replaced definition needs a
// fresh script answer to show.
PortReadout readout;

// The cache of the shown unit's readout: the record, the script's lines before the status step, and the key
// the script last ran for.
PortUnitReadout              cached;
std::vector<PortReadoutLine> raw_lines;
UnitId                       cached_unit = 0;
uint32_t                     cached_hash = 0;
// False means that no script run stands behind the two values above, so an id of 0 with a hash of
// 0 is not taken for a stored key.
bool                         key_stored  = false;

// What the last call saw of its unit: the figures the key hashes and the unit's status record as it stood.
// The console asks for each of its parts every frame; while none of this moved, neither did the statuses'
// names, stacks or times, so the record stands as it is without listing the statuses again.
struct LastSeen {
    // False in a default LastSeen and true in what seen_of returns, so a cleared last_seen
    // compares unequal to any unit and forces the full path.
    bool             stored     = false;
    const CUnit*     unit       = nullptr;
    UnitId           id         = 0;
    int32_t          hit_points = 0, shields = 0;
    uint16_t         energy = 0, type = 0;
    uint8_t          kills      = 0;
    bool             has_record = false;
    PortUnitStatuses record{};
    bool             operator==(const LastSeen& o) const {
                    // The record is packed bytes without padding: compared as bytes.
        return stored == o.stored && unit == o.unit && id == o.id && hit_points == o.hit_points &&
               shields == o.shields && energy == o.energy && type == o.type && kills == o.kills &&
               has_record == o.has_record && std::memcmp(&record, &o.record, sizeof record) == 0;
    }
};
LastSeen last_seen;

// Takes the figures straight from the unit, which must not be null. The status record is read
// while the status tables are live; otherwise has_record stays false and the record stays zeroed,
// which keeps the byte comparison meaningful.
LastSeen seen_of(const CUnit* unit) {
    LastSeen seen;
    seen.stored                    = true;
    seen.unit                      = unit;
    seen.id                        = unit_to_id(unit);
    seen.hit_points                = unit->hit_points;
    seen.shields                   = unit->shields;
    seen.energy                    = unit->energy;
    seen.type                      = unit->unit_type;
    seen.kills                     = unit->kill_count;
    const PortUnitStatuses* record = status_tables().live ? unit_statuses(unit) : nullptr;
    seen.has_record                = record != nullptr;
    if (record != nullptr) {
        seen.record = *record;
    }
    return seen;
}

// One list shared by every call, so its storage is reused instead of allocated each time. The
// reference stays valid, but its contents belong to the latest unit asked about.
std::vector<PortStatusView>& status_list() {
    static std::vector<PortStatusView> list;
    return list;
}

// An empty folder means there is none. Without the test the bare file name would be looked up in
// the working directory.
bool read_readout_file(const std::string& folder, std::string& text) {
    return !folder.empty() && read_file_capped(folder + "readout.json", text, kReadoutFileCap);
}

// Leaves an empty folder empty, so that read_readout_file can still refuse it, and accepts either
// kind of slash at the end: "mods/a" becomes "mods/a/", while "mods/a/" is kept.
std::string with_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder;
}

// The part of the script's key that follows the unit's state: life, shields, energy, kills, type,
// and each status's name and stacks in list order. The time left is not hashed, so a status that
// is merely running down does not run the script again. A figure a script should react to has to
// be added both here and in LastSeen, because an equal LastSeen returns before the hash is taken.
uint32_t unit_hash(const CUnit* unit, const std::vector<PortStatusView>& statuses) {
    uint32_t h = uint32_t(unit->hit_points);
    h          = h * 31u + uint32_t(unit->shields);
    h          = h * 31u + uint32_t(uint16_t(unit->energy));
    h          = h * 31u + uint32_t(uint8_t(unit->kill_count));
    h          = h * 31u + uint32_t(uint16_t(unit->unit_type));
    for (const PortStatusView& s : statuses) {
        for (const char c : s.name) {
            h = h * 31u + uint32_t(static_cast<unsigned char>(c));
        }
        h = h * 31u + uint32_t(s.stacks);
    }
    return h;
}

// Terms of a status's effect multiplied by its stacks in 64 bits, so a mod's large values cannot wrap.
void add_term(std::string& out, int64_t value, const char* unit, const char* name) {
    if (value == 0) {
        return;
    }
    // The sign is written apart from the magnitude so that gains carry a plus: 2 with an empty
    // unit and "armour" gives "+2 armour", and -30 with "%" and "speed" gives "-30% speed".
    char text[96];
    std::snprintf(text, sizeof text, "%s%lld%s %s", value < 0 ? "-" : "+",
                  static_cast<long long>(value < 0 ? -value : value), unit, name);
    if (!out.empty()) {
        out += ", ";
    }
    out += text;
}

// Picks the look for a status that names no valid one of its own. The first matching test wins, so
// the order is the ranking: a status that stops movement and also lowers armour gets 0, not 4. The
// result has to stay a kind that the glyph, colour, icon and priority lookups know.
int32_t derived_kind(const PortStatusView& s) {
    if (s.cannot_move) {
        return 0;
    }
    if (s.cannot_attack) {
        return 1;
    }
    // Damage over time counts as kind 2 unless the status also shortens the cooldown. With
    // damage_per_second 512 and attack_cooldown -10, and no life gain or armour change, the choice
    // falls through to kind 6.
    if (s.damage_per_second > 0 && s.attack_cooldown >= 0) {
        return 2;
    }
    if (s.life_per_second > 0) {
        return 3;
    }
    if (s.armor != 0) {
        return s.armor < 0 ? 4 : 5;
    }
    if (s.attack_cooldown != 0) {
        return s.attack_cooldown < 0 ? 6 : 7;
    }
    if (s.move_speed != 0) {
        return s.move_speed < 0 ? 8 : 9;
    }
    if (s.damage_dealt != 0) {
        return s.damage_dealt > 0 ? 10 : 11;
    }
    if (s.damage_taken != 0) {
        return s.damage_taken > 0 ? 12 : 13;
    }
    // A status with no effect tested above shares the look of raised damage.
    return 10;
}

std::vector<int8_t> glyph_strokes(int kind) {
    if (kind < 0 || kind >= kReadoutKinds) {
        return {};
    }
    const std::vector<uint8_t> glyph = status_look_glyph(kind);
    // The glyph bytes are taken over as signed values, so a stored 255 comes out as -1.
    return std::vector<int8_t>(glyph.begin(), glyph.end());
}

// Appends in the script's order and does not stop at the first match, so a key given twice
// contributes both sets of texts. Lines already in the list are kept in front.
void collect_tooltips(const PortUnitReadout& r, std::string_view key, std::vector<std::string>& texts) {
    for (const PortUnitReadout::Tooltip& t : r.tooltips) {
        if (t.key == key) {
            texts.insert(texts.end(), t.texts.begin(), t.texts.end());
        }
    }
}

std::string join_lines(const std::vector<std::string>& texts) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The break goes before each line but the first, so the text never ends in an empty line:
        // "a" and "b" give "a", a break, "b".
        out += (i > 0 ? "\n" : "") + texts[i];
    }
    return out;
}

// The weapons a type's damage slots stand for, in slot order.
std::vector<int> damage_weapons(const CUnit* unit, int used) {
    std::vector<int> weapons;
    const int        ground = unit_ground_weapon(unit), air = unit_air_weapon(unit);
    if (ground != kNoWeapon) {
        weapons.push_back(ground);
        ++used;
    }
    // One weapon serving both ground and air takes a single slot, and the air weapon is left out
    // when four slots are already taken. The count passed in is the number of armour and shield
    // slots in front.
    if (air != kNoWeapon && air != ground && used < 4) {
        weapons.push_back(air);
    }
    return weapons;
}

// Counts the slots ahead of the first damage slot. Its two tests must stay the same as those in
// unit_slot_stat, because readout_slot_tooltip subtracts this count from the slot number to find
// the weapon.
int leading_slots(const CUnit* unit) {
    const int type = unit_effective_type(unit);
    int       n    = 0;
    // Armour follows the effective type, while the shields below follow the unit's present type.
    // The range test comes first because the type indexes the table; an armor_upgrade of 60 gives
    // no armour slot.
    if (type >= 0 && type < kUnitTypeRoom && units_dat.armor_upgrade[type] != 60) {
        ++n;
    }
    if (unit->unit_type < kUnitTypeRoom && units_dat.shields_enabled[unit->unit_type] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

void use_readout(PortReadout&& given) {
    readout = std::move(given);
    // Ranks and templates may differ: the next call asks the script again.
    key_stored = false;
    // Clearing the key alone would not do: an unchanged unit would match last_seen and get the old
    // answer before the key is looked at.
    last_seen  = LastSeen{};
}

const PortReadout& readout_in_use() {
    return readout;
}

// Looks in the current mode's scripts folder first and then in the active mod's data folder. The
// defaults are set beforehand, so they stand when neither has a file.
void load_readout() {
    make_default_readout(readout);
    set_readout_area_size(270, 92);
    std::string text;
    bool        found = read_readout_file(with_slash(mode_scripts_folder()), text);
    if (!found) {
        const PortModList& list  = mod_list();
        const int          index = active_mod_index();
        // The index is checked against the list before use, so no active mod (a negative index) or
        // one past the end of the list counts as no file.
        found                    = index >= 0 && size_t(index) < list.mods.size() &&
                read_readout_file(with_slash(mod_data_folder(list.mods[size_t(index)])), text);
    }
    if (!found) {
        return;
    }
    std::string error;
    if (!read_readout_json(text, readout, nullptr, &error)) {
        log_printf(kModsLog, "readout: %s", error.c_str());
        // A failed read may have filled part of the definition, so the defaults are put back
        // whole. The mod's file is not tried after a broken one from the mode's folder, since that
        // one was found.
        make_default_readout(readout);
    }
}

// Drops everything learned about units but keeps the loaded definition. The cache and last_seen
// must go together: if last_seen stayed, an unchanged unit would match it and get null from the
// emptied cache.
void reset_readout_state() {
    reset_readout_play();
    cached = PortUnitReadout{};
    raw_lines.clear();
    readout_reset_unread();
    cached_unit = 0;
    cached_hash = 0;
    key_stored  = false;
    last_seen   = LastSeen{};
}

// Ids are compared exactly and the first of several equal ones wins. The index is what the cached
// answer carries as rank_index; -1 means the definition has no such rank.
int32_t find_readout_rank(const std::string& id) {
    for (size_t i = 0; i < readout.ranks.size(); ++i) {
        if (readout.ranks[i].id == id) {
            return int32_t(i);
        }
    }
    return -1;
}

std::string status_effect_text(const PortStatusView& s) {
    // A status with zero stacks still acts once, so its effect is not multiplied away.
    const int64_t m = std::max(s.stacks, 1);
    std::string   out;
    add_term(out, int64_t(s.armor) * m, "", "armour");
    add_term(out, int64_t(s.move_speed) * m, "%", "speed");
    add_term(out, int64_t(s.attack_cooldown) * m, "%", "cooldown");
    add_term(out, int64_t(s.damage_dealt) * m, "%", "damage");
    add_term(out, int64_t(s.damage_taken) * m, "%", "damage taken");
    // Life per second is held in 256ths and divided after the stacks are applied: 128 at 3 stacks
    // is 384 / 256, shown as "+1 life/s". What comes to less than one whole point becomes 0 and
    // add_term leaves it out.
    add_term(out, int64_t(s.life_per_second) * m / 256, "", "life/s");
    add_term(out, -(int64_t(s.damage_per_second) * m / 256), "", "life/s");
    for (const auto& [on, text] :
         {std::pair{s.cannot_move, "cannot move"}, std::pair{s.cannot_attack, "cannot attack"}}) {
        if (on) {
            out += out.empty() ? text : std::string(", ") + text;
        }
    }
    return out;
}

// Lines without a status pass through as the script gave them. The others get their name, times,
// stacks and look from the live status with that key, and are dropped when the unit no longer has
// it or the status hides itself. The raw lines stay untouched, so a dropped line can return on a
// later call.
std::vector<PortReadoutLine> build_status_lines(const std::vector<PortReadoutLine>& raw,
                                                const std::vector<PortStatusView>&  statuses) {
    std::vector<PortReadoutLine> out;
    for (const PortReadoutLine& given : raw) {
        if (given.status.empty()) {
            out.push_back(given);
            continue;
        }
        const PortStatusView* found = nullptr;
        for (const PortStatusView& s : statuses) {
            if (s.key == given.status) {
                found = &s;  // the last of several with this id
            }
        }
        if (found == nullptr || !found->show_readout) {
            continue;
        }
        const PortStatusView& s    = *found;
        PortReadoutLine       line = given;
        line.name                  = s.name;
        line.good                  = s.good;
        // Times go from frames to seconds at 24 frames each: 36 frames left gives 1.5.
        line.left                  = s.frames_left / 24.0;
        line.duration              = s.duration / 24.0;
        line.stacks                = s.stacks;
        // The status's own kind is used when it lies in range, else one is derived from its
        // effects. This must come before the colour, icon and priority below, which fall back on
        // line.kind.
        line.kind        = s.look_kind >= 0 && s.look_kind < kReadoutKinds ? s.look_kind : derived_kind(s);
        line.own_colour  = s.has_hue;
        line.kind_colour = s.has_hue ? s.hue : status_look_colour(line.kind);
        line.icon        = s.icon >= 0 ? s.icon : status_look_icon(line.kind);
        line.effect_text = status_effect_text(s);
        line.priority    = s.look_priority >= 0 ? s.look_priority : status_kind_priority(line.kind);
        line.on_wire     = s.show_wire;
        line.in_group    = s.show_group;
        out.push_back(std::move(line));
    }
    return out;
}

// The names and values that templates may use. Life is rounded up, so a unit with 1/256 of a point
// left shows 1 and not 0; shields and energy are rounded down, so 255/256 of a shield point shows
// 0. The unit must not be null.
ReadoutValues readout_template_values(const CUnit* unit, const PortUnitReadout& r, const std::string& title) {
    const auto number = [](int64_t v) { return std::to_string(v); };
    const int  level  = unit_armor_upgrade_level(unit);
    // A building that changes into another shows the shields of what it becomes.
    const int type = unit_effective_type(unit);
    return {
        {"name", r.name},
        {"rank", r.rank_title},
        {"title", title},
        {"kills", number(unit->kill_count)},
        {"life", number((int64_t(unit->hit_points) + 255) >> 8)},
        {"life_max", number(unit_max_hit_points(unit) >> 8)},
        {"shields", number(int64_t(unit->shields) >> 8)},
        {"shields_max", number(type >= 0 && type < kUnitTypeRoom ? unit_type_max_shields(type, unit->owner)
                                                                 : unit_max_shields(unit))},
        {"energy", number(unit->energy >> 8)},
        {"energy_max", number(unit_max_energy_points(unit))},
        {"armor", number(level)},
        {"level", number(level)},
    };
}

// Tells which stat a console slot shows: 0 armour, 1 shields, 2 damage, or -1 for an empty slot.
// Slots close up over what the type lacks: armour, shields and two different weapons give 0, 1, 2,
// 2, while a type with neither armour nor shields has damage in slot 0.
int32_t unit_slot_stat(const CUnit* unit, int slot) {
    if (unit == nullptr || slot < 0 || slot > 3) {
        return -1;
    }
    std::vector<int32_t> slots;
    const int            type = unit_effective_type(unit);
    if (type >= 0 && type < kUnitTypeRoom && units_dat.armor_upgrade[type] != 60) {
        slots.push_back(0);
    }
    if (unit->unit_type < kUnitTypeRoom && units_dat.shields_enabled[unit->unit_type] != 0) {
        slots.push_back(1);
    }
    const size_t damage = damage_weapons(unit, int(slots.size())).size();
    slots.insert(slots.end(), damage, 2);
    return size_t(slot) < slots.size() ? slots[size_t(slot)] : -1;
}

// The pointer leads to the one shared cache, so a call for another unit overwrites what an earlier
// call returned. Null means no defined readout, no unit, no readout script, or a script run that
// failed for the present key.
const PortUnitReadout* unit_readout_lines(const CUnit* unit) {
    // 1.
    if (!readout.defined || unit == nullptr || !scripts_have_readout()) {
        return nullptr;
    }
    const LastSeen now = seen_of(unit);
    // The cheap way out for repeated calls on an unchanged unit. A failed answer is remembered as
    // well, hence the test of valid.
    if (now == last_seen) {
        return cached.valid ? &cached : nullptr;
    }
    last_seen = now;
    // 2., 3.
    std::vector<PortStatusView>& statuses = status_list();
    unit_status_views(unit, statuses);
    const UnitId   id = unit_to_id(unit);
    const uint32_t h  = unit_hash(unit, statuses);
    // 4.
    if (!key_stored || id != cached_unit || h != cached_hash) {
        // 5.
        cached_unit = id;
        // The key is stored before the script runs, so a failing script is logged once for each
        // change of the key and not on every call.
        cached_hash = h;
        key_stored  = true;
        cached      = PortUnitReadout{};
        raw_lines.clear();
        // 6.
        PortJson    answer;
        std::string error;
        if (!run_readout_script(id, answer, &error)) {
            // 7.
            if (!error.empty()) {
                log_printf(kModsLog, "readout: %s", error.c_str());
            }
        } else {
            // 8.
            cached.valid = true;
            const std::vector<std::string_view> stats(kReadoutStatKeys.begin(), kReadoutStatKeys.end());
            readout_warn_unread(answer, {"name", "rank", "lines", "tooltips", "deltas"}, "readout(unit)");
            const PortJson& deltas   = json_member(answer, "deltas");
            const PortJson& tooltips = json_member(answer, "tooltips");
            readout_warn_unread(deltas, stats, "readout(unit).deltas");
            readout_warn_unread(tooltips, stats, "readout(unit).tooltips");
            cached.name     = json_string_or(json_member(answer, "name"), "");
            cached.rank     = json_string_or(json_member(answer, "rank"), "");
            const int32_t i = find_readout_rank(cached.rank);
            // A rank the definition does not know is still shown, under the text the script gave,
            // but it gets no index and so no rank colour.
            if (i >= 0) {
                cached.rank_index  = i;
                cached.rank_title  = readout.ranks[size_t(i)].name;
                cached.rank_colour = readout.ranks[size_t(i)].rgb;
            } else {
                cached.rank_title = cached.rank;
            }
            for (const PortJson& e : json_member(answer, "lines").elements) {
                PortReadoutLine line;
                read_readout_line(e, line);
                // A line with neither text nor status has nothing to show.
                if (!line.text.empty() || !line.status.empty()) {
                    raw_lines.push_back(std::move(line));
                }
            }
            for (size_t k = 0; k < size_t(kReadoutStats); ++k) {
                const PortJson& v = json_member(deltas, kReadoutStatKeys[k]);
                // The flag is kept apart from the value, so a change of 0 the script stated
                // differs from one it left out.
                if (v.kind == kJsonNumber) {
                    cached.delta_set[k] = true;
                    cached.delta[k]     = json_int32_or(v, 0);
                }
            }
            for (const PortJsonMember& m : tooltips.members) {
                PortUnitReadout::Tooltip t;
                t.key = m.name;
                // A tooltip may be one string or a list of them. List members that are not strings
                // are skipped.
                if (m.value.kind == kJsonString) {
                    t.texts.push_back(m.value.text);
                }
                for (const PortJson& e : m.value.elements) {
                    if (e.kind == kJsonString) {
                        t.texts.push_back(e.text);
                    }
                }
                cached.tooltips.push_back(std::move(t));
            }
        }
    }
    // 9.
    if (!cached.valid) {
        return nullptr;
    }
    // Done even when the script did not run, because the times left may have moved since the last
    // call.
    cached.lines = build_status_lines(raw_lines, statuses);
    return &cached;
}

// Resolves a colour to 0xRRGGBB. False means that there is none, such as a unit without a known
// rank or an owner without a custom colour, and leaves the caller's value untouched.
bool readout_colour_rgb(const PortReadoutColour& colour, const PortUnitReadout& r, const CUnit* unit,
                        uint32_t* rgb) {
    uint32_t out = 0;
    switch (colour.kind) {
        case 1:
            if (r.rank_index < 0) {
                return false;
            }
            out = r.rank_colour;
            break;
        case 2: {
            uint8_t custom[3] = {};
            if (unit == nullptr || !get_slot_custom_colour(unit->owner, custom)) {
                return false;
            }
            // The custom colour's bytes come in red, green, blue order: 0x10, 0x20, 0x30 gives
            // 0x102030.
            out = uint32_t(custom[0]) << 16 | uint32_t(custom[1]) << 8 | custom[2];
            break;
        }
        case 3:
            out = colour.rgb;
            break;
        case 4:
        case 5:
            if (unit == nullptr) {
                return false;
            }
            // Both kinds follow the unit's life: red when heavily damaged, yellow in the middle
            // band, green otherwise.
            out = unit_is_heavily_damaged(unit)  ? 0xFF5A4A
                  : unit_hp_in_middle_band(unit) ? 0xF2C94C
                                                 : 0x6FE08A;
            break;
        default:
            return false;
    }
    if (rgb != nullptr) {
        *rgb = out;
    }
    return true;
}

std::string status_line_for_unit(const PortReadoutLine* line, bool short_form) {
    const CUnit* unit = console_shown_unit();
    if (!readout.defined || line == nullptr || unit == nullptr) {
        return {};
    }
    const PortUnitReadout* r = unit_readout_lines(unit);
    if (r == nullptr) {
        return {};
    }
    const std::string& each  = short_form && !readout.each_short.empty() ? readout.each_short : readout.each;
    std::string        text  = status_line_text(*line, line->status.empty() ? std::string() : each,
                                                readout_template_values(unit, *r, ""));
    constexpr size_t   kMost = 259;
    if (text.size() > kMost) {
        // Cut before a continuation byte never leaves half a character.
        size_t cut = kMost;
        // Looks at the first byte to be dropped. If a two-byte character fills bytes 258 and 259,
        // byte 259 is a continuation, so the cut moves back to 258 and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}

// Part 0 is the life figure and part 1 the name. The text is cleared and the flag set before
// anything can fail, so a false result still leaves both defined. A null unit is turned away by
// unit_readout_lines before it is read.
bool readout_part_tooltip(const CUnit* unit, int part, std::string* text, bool* flag) {
    if (text != nullptr) {
        text->clear();
    }
    if (flag != nullptr) {
        *flag = true;
    }
    const PortUnitReadout* r = unit_readout_lines(unit);
    if (r == nullptr || (part != 0 && part != 1)) {
        return false;
    }
    std::vector<std::string> texts;
    if (part == 0) {
        const int64_t life = (int64_t(unit->hit_points) + 255) >> 8;
        texts.push_back(translate_format(
            "Life {0} of {1}", {std::to_string(life), std::to_string(unit_max_hit_points(unit) >> 8)}));
        if (r->delta_set[4]) {
            texts.push_back(stat_delta_text(4, r->delta[4]));
        }
        collect_tooltips(*r, "life", texts);
    } else {
        const std::string shown = unit_display_name(unit);
        if (!r->name.empty() && r->name != shown) {
            texts.push_back(translate_format("Rolled from {0}", {shown}));
        }
        // Takes just the first plain line of the script; lines tied to a status are passed over.
        for (const PortReadoutLine& line : r->lines) {
            if (!line.text.empty() && line.status.empty()) {
                texts.push_back(status_line_text(line, "", readout_template_values(unit, *r, "")));
                break;
            }
        }
        for (int32_t k = 0; k < kReadoutStats; ++k) {
            if (r->delta_set[size_t(k)] && r->delta[size_t(k)] != 0) {
                texts.push_back(stat_delta_text(k, r->delta[size_t(k)]));
            }
        }
        collect_tooltips(*r, "speed", texts);
    }
    // A single line does not make a tooltip. For the life part that one line is the plain life
    // figure, so false means that the readout had nothing to add.
    if (texts.size() < 2) {
        return false;
    }
    if (text != nullptr) {
        *text = join_lines(texts);
    }
    return true;
}

// Gathers the lines for one stat slot in display order: the script's texts, the stat's change, the
// weapon's cooldown and the statuses that touch the stat, with the definition's template lines put
// in front. Returns false with an empty text when nothing was gathered.
bool readout_slot_tooltip(const CUnit* unit, int slot, std::string* text, bool* templated) {
    if (text != nullptr) {
        text->clear();
    }
    if (templated != nullptr) {
        *templated = false;
    }
    const PortUnitReadout* r = unit_readout_lines(unit);
    if (r == nullptr || slot < 0 || slot > 3) {
        return false;
    }
    // 1.
    const int32_t stat = unit_slot_stat(unit, slot);
    if (stat < 0) {
        return false;
    }
    const std::string key = kReadoutStatKeys[size_t(stat)];
    // 2., 3.
    std::vector<std::string> texts;
    collect_tooltips(*r, key, texts);
    if (readout.slots_delta == 2 && r->delta_set[size_t(stat)]) {
        texts.push_back(stat_delta_text(stat, r->delta[size_t(stat)]));
    }
    // 4.
    if (stat == 2) {
        const int              lead    = leading_slots(unit);
        const std::vector<int> weapons = damage_weapons(unit, lead);
        // Slots before the first damage slot were ruled out by the stat, so this indexes the
        // weapon list: with armour and shields in front, slot 3 is weapon 1.
        const int              at      = slot - lead;
        const int weapon = at >= 0 && size_t(at) < weapons.size() ? weapons[size_t(at)] : kNoWeapon;
        if (weapon != kNoWeapon && weapon >= 0 && weapon < kWeaponRoom) {
            const int64_t e = weapons_dat.cooldown[weapon];
            const int64_t f = r->delta_set[3] ? r->delta[3] : 0;
            std::string   line =
                f != 0 && f > -100
                      ? translate_format("Cooldown: {0} frames ({1} base)",
                                         {std::to_string(e), std::to_string(e * 100 / (f + 100))})
                      : translate_format("Cooldown: {0} frames", {std::to_string(e)});
            if (line.size() > 127) {
                line.resize(127);
            }
            texts.push_back(line);
            if (f != 0) {
                texts.push_back(stat_delta_text(3, int32_t(f)));
            }
            collect_tooltips(*r, "cooldown", texts);
        }
    }
    // 5.
    for (const PortReadoutLine& line : r->lines) {
        if (line.status.empty() || line.effect_text.empty()) {
            continue;
        }
        // A status is listed by its one kind, not by each effect it has: one that stops movement
        // and lowers armour is kind 0 and does not appear under armour.
        const bool armour = stat == 0 && (line.kind == 4 || line.kind == 5);
        const bool damage =
            stat == 2 && (line.kind == 6 || line.kind == 7 || line.kind == 10 || line.kind == 11);
        if (armour || damage) {
            texts.push_back(line.name + ": " + line.effect_text);
        }
    }
    // 6.
    if (!readout.slots_tooltip.empty()) {
        const ReadoutValues values = {
            {"stat", key},
            {"title", r->name},
            {"name", r->name},
            {"rank", r->rank_title},
            {"value", r->delta_set[size_t(stat)] ? std::to_string(r->delta[size_t(stat)]) : ""}};
        std::vector<std::string> filled;
        for (const std::string& t : readout.slots_tooltip) {
            filled.push_back(fill_readout_template(t, values));
        }
        // Inserted at the front although filled last, so the definition's own text heads the
        // tooltip.
        texts.insert(texts.begin(), filled.begin(), filled.end());
        if (templated != nullptr) {
            *templated = true;
        }
    }
    // 7.
    if (texts.empty()) {
        return false;
    }
    if (text != nullptr) {
        *text = join_lines(texts);
    }
    return true;
}

// Copies the cached answer into the caller's record, so it outlives the next call. Plain text
// lines are left out; the statuses keep their order. The title falls back to the unit's display
// name when the script gave none.
bool unit_readout_lines(const CUnit* unit, UnitReadout* out) {
    const PortUnitReadout* r = unit_readout_lines(unit);
    if (r == nullptr || out == nullptr) {
        return false;
    }
    *out             = UnitReadout{};
    out->valid       = true;
    out->title       = r->name.empty() ? unit_display_name(unit) : r->name;
    out->description = r->rank_title;
    out->rank        = r->rank_index;
    out->rank_colour = int32_t(r->rank_colour);
    for (const PortReadoutLine& line : r->lines) {
        if (line.status.empty()) {
            continue;
        }
        ReadoutStatus s;
        s.marked     = line.in_group;
        s.name       = line.name;
        s.icon       = line.kind;  // the marks draw the kind's glyph
        s.colour     = int32_t(line.kind_colour);
        s.own_colour = line.own_colour;
        s.good       = line.good;
        s.priority   = line.priority;
        s.remaining  = line.left;
        s.duration   = line.duration;
        out->statuses.push_back(std::move(s));
    }
    return true;
}

bool readout_settings(ReadoutSettings* settings) {
    if (!readout.defined || settings == nullptr) {
        return false;
    }
    settings->ranks       = readout.status_rank_pips;
    settings->status_look = readout.look_group_mark;
    return true;
}

std::vector<int8_t> status_icon_strokes(int icon) {
    return glyph_strokes(icon);
}

// The flag of readout_part_tooltip is not wanted here, so null is passed for it.
bool readout_area_tooltip_text(const CUnit* unit, int area, std::string* text) {
    return text != nullptr && readout_part_tooltip(unit, area, text, nullptr);
}

// Here both outputs are required; replace tells the caller whether the definition's template lines
// are part of the text.
bool readout_line_tooltip_text(const CUnit* unit, int line, std::string* text, bool* replace) {
    return text != nullptr && replace != nullptr && readout_slot_tooltip(unit, line, text, replace);
}
