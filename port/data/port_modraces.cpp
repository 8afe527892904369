/*
 * Keeps the races that mods add, and answers which race a player slot plays and what that changes.
 * A reading takes the "races" records of the last data root, checks each into a PortModRace, sorts
 * them by id and then points the player slots at them again. Outside the store a race is a number,
 * its place in the sorted list plus one, with 0 for none, so whatever changes the list must also
 * move the slots. One store holds the list, the slots, the pending slots and the menu choices, and
 * the queries at the end go from a slot through its number to the race's maps and lists. Where a
 * slot has no such race, the mapping queries hand back the value they were given.
 */
#include "port/data/port_modraces.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/base/port_translation.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlang.h"
#include "port/data/port_modrows.h"

namespace {

// The classic rows an "ai" member maps from, by kind.
constexpr int32_t kClassicUnitRows    = 228;
constexpr int32_t kClassicTechRows    = 44;
constexpr int32_t kClassicUpgradeRows = 61;
// Unit ids 228 to 255 are never a type: 228 is "none" and the ids up to the first new one are left free.
constexpr int32_t kFirstNewUnit  = 256;
// Bounds one entry of a start list, not the sum: two entries of the same unit may each ask for 12.
constexpr int     kMostStartEach = 12;

// Slots, pending slots and choices hold race numbers, not pointers, so a change of the list leaves
// no dangling pointer here. It can still make a number mean another race.
struct RaceStore {
    std::vector<PortModRace>           races;
    std::array<uint8_t, kModRaceSlots> slots{};
    // Kept apart from the slots: in a replay local_mod_race looks here first and falls back to the
    // slot when this is 0.
    std::array<uint8_t, kModRaceSlots> pending{};
    int                                local_choice = 0;
    std::array<int, 8>                 computer_choices{};
    // The ids of the slots' races when the list was emptied for a reading, which places them again.
    bool                                   cleared = false;
    std::array<std::string, kModRaceSlots> cleared_ids;
};

// The store is made on the first call, so it exists whichever code asks first.
RaceStore& store() {
    static RaceStore races;
    return races;
}

// The false result lets a reader report and leave in one statement. The text replaces whatever
// error stood there before.
bool fail(const std::string& text) {
    mod_tables().error = text;
    return false;
}

bool equal_without_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts are needed because tolower is undefined for a negative char, which
               // bytes above 127 are where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// race_word: 0, 1 or 2 for "skor", "velkar" and "aurelic" exactly; -1 for anything else (a non-text too).
int race_word(const PortJson& value) {
    const std::string        text     = value.kind == kJsonString ? value.text : std::string();
    static const char* const kWords[] = {"skor", "velkar", "aurelic"};
    for (int r = 0; r < 3; ++r) {
        if (text == kWords[r]) {
            return r;
        }
    }
    return -1;
}

int64_t unit_reference(const PortJson& value, const std::string& context) {
    return resolve_row_reference("units", value, context);
}

// Each element is either a unit by itself, meaning one of it, or an object with "unit" and
// "count". It stops at the first bad element, with the earlier ones already added to the race.
bool read_start(const PortJson& start, const std::string& context, PortModRace& race) {
    // Set before the loop, so an empty start list still counts as given: race_has_start_units is
    // then true though race_start_unit finds nothing.
    race.start_given = 1;
    for (const PortJson& element : start.elements) {
        const bool      is_object = element.kind == kJsonObject;
        const PortJson& unit      = is_object ? json_member(element, "unit") : element;
        int64_t         count     = 1;
        if (is_object) {
            const PortJson& given = json_member(element, "count");
            // A count beyond any int is out of range whatever it truncates to.
            if (given.kind == kJsonNumber) {
                // The fraction is dropped, so 2.9 counts as 2, while 0.5 becomes 0 and is refused
                // below. A count that is no number leaves the 1 set above.
                count = std::fabs(given.number) < 1e9 ? static_cast<int64_t>(given.number) : 0;
            }
        }
        const int64_t type = unit_reference(unit, context + ".start");
        if (type < 0 || count < 1 || count > kMostStartEach) {
            return fail(context + ": a start unit is a unit, and its count 1 to 12");
        }
        // The row is capped before it is narrowed, since a huge one could otherwise wrap round to
        // a small, valid-looking id.
        race.start_units.emplace_back(static_cast<int32_t>(std::min<int64_t>(type, INT32_MAX)),
                                      static_cast<int32_t>(count));
    }
    return true;
}

// The two lists take opposite ranges: "units" only rows from 256 up, "without" only rows 0 to 227.
// Rows 228 to 255 are refused in both, as they are never a type.
bool read_unit_lists(const PortJson& object, const std::string& context, PortModRace& race) {
    for (const PortJson& element : json_member(object, "units").elements) {
        const int64_t type = unit_reference(element, context + ".units");
        if (type < kFirstNewUnit) {
            return fail(context + ": a race's units are the mod's");
        }
        race.units.push_back(static_cast<int32_t>(std::min<int64_t>(type, INT32_MAX)));
    }
    for (const PortJson& element : json_member(object, "without").elements) {
        const int64_t type = unit_reference(element, context + ".without");
        if (type < 0 || type >= kClassicUnitRows) {
            return fail(context + ": what a race goes without is the original's units");
        }
        race.without.push_back(static_cast<int32_t>(type));
    }
    return true;
}

// read_ai_map: each member's name says its kind: a unit's name, else a tech's (the mod's new techs, then the
// classic names), else an upgrade's.
bool read_ai_map(const PortJson& ai, const std::string& context, PortModRace& race) {
    if (ai.kind != kJsonObject) {
        return true;
    }
    for (const PortJsonMember& member : ai.members) {
        // Upgrades are the default kind, so a name that is no unit, tech or upgrade ends with a
        // negative row and is refused below. As units are tried first, a name that is both a unit
        // and a tech maps the unit.
        int         table   = kModUpgrades;
        const char* name    = "upgrades";
        int32_t     classic = kClassicUpgradeRows;
        auto*       list    = &race.ai_upgrades;
        if (row_id_by_name(kModUnits, member.name) >= 0) {
            table = kModUnits, name = "units", classic = kClassicUnitRows, list = &race.ai_units;
        } else if (row_id_by_name(kModTechs, member.name) >= 0) {
            table = kModTechs, name = "techs", classic = kClassicTechRows, list = &race.ai_techs;
        }
        const int32_t from = row_id_by_name(table, member.name);
        const int64_t to   = resolve_row_reference(name, member.value, context + ".ai");
        // The left side must be a classic row of its kind, while the right side may be any row of
        // the same table. A member naming unit 7 with a value that resolves to row 260 adds the
        // pair (7, 260) to ai_units.
        if (from < 0 || from >= classic || to < 0) {
            return fail(
                context +
                ": a race's ai maps the original's units, techs or upgrades to ones of the same kind");
        }
        list->emplace_back(from, static_cast<int32_t>(std::min<int64_t>(to, INT32_MAX)));
    }
    return true;
}

// Fills the race in place and stops at the first error, so after false it is only partly filled
// and must be dropped. Only the base is required: a missing name falls back to the id, and an
// absent console or music keeps the field's initial value.
bool read_race(const std::string& id, const PortJson& object, PortModRace& race) {
    const std::string context = "races " + id;
    race.id                   = id;
    const PortJson& name      = json_member(object, "name");
    race.name                 = name.kind == kJsonString ? name.text : id;
    race.base                 = race_word(json_member(object, "base"));
    if (race.base < 0) {
        return fail(context + ": its base is skor, velkar or aurelic");
    }
    for (const char* key : {"console", "music"}) {
        const PortJson& value = json_member(object, key);
        if (value.kind == kJsonAbsent) {
            continue;
        }
        const int word = race_word(value);
        if (word < 0) {
            return fail(context + ": its " + key + " is skor, velkar or aurelic");
        }
        (std::string_view(key) == "console" ? race.console : race.music) = word;
    }
    const PortJson& start = json_member(object, "start");
    if (start.kind != kJsonAbsent && !read_start(start, context, race)) {
        return false;
    }
    if (!read_unit_lists(object, context, race) || !read_ai_map(json_member(object, "ai"), context, race)) {
        return false;
    }
    std::string error;
    // Wraps resolve_row_reference so that rows named inside the rules are looked up with this
    // race's context, as its other members are.
    const auto  lookup = [&context](const char* table, const PortJson& value) {
        return resolve_row_reference(table, value, context);
    };
    if (!read_race_rules(object, context, lookup, race.rules, &error)) {
        return fail(error);
    }
    return true;
}

// The slots name their races by place in the list; a reading that changes the list moves them by id.
std::array<std::string, kModRaceSlots> slot_race_ids() {
    std::array<std::string, kModRaceSlots> ids;
    for (size_t s = 0; s < kModRaceSlots; ++s) {
        if (const PortModRace* race = mod_race_at(store().slots[s])) {
            ids[s] = race->id;
        }
    }
    return ids;
}

// A slot whose race is no longer in the list ends at 0. If ids repeat, the first in the list wins.
void place_slots_by_id(const std::array<std::string, kModRaceSlots>& ids) {
    for (size_t s = 0; s < kModRaceSlots; ++s) {
        store().slots[s] = 0;
        for (size_t r = 0; !ids[s].empty() && r < store().races.size(); ++r) {
            if (store().races[r].id == ids[s]) {
                // Place plus one, since 0 means no race: the first race in the list is 1.
                store().slots[s] = static_cast<uint8_t>(r + 1);
                break;
            }
        }
    }
}

// Null covers a slot out of range, a slot without a race and a number past the end of the list, so
// callers need only one test.
const PortModRace* slot_race(int slot) {
    return slot >= 0 && slot < static_cast<int>(kModRaceSlots) ? mod_race_at(store().slots[slot]) : nullptr;
}

// With 300 unit types, 227, 256 and 299 pass, while 228, 255 and 300 do not.
bool is_unit_type(int32_t type, int unit_types) {
    return type >= 0 && type < unit_types && !(type >= kClassicUnitRows && type < kFirstNewUnit);
}

}  // namespace

// Takes the list and the slots together, because the slot numbers mean something only with the
// list they were made for. Pending slots and choices are not part of the state.
PortModRaceState save_mod_races() {
    return PortModRaceState{store().races, store().slots};
}

void restore_mod_races(const PortModRaceState& state) {
    store().races   = state.races;
    store().slots   = state.slots;
    // The restored slots already fit the restored list. Left set, the flag would make the next
    // reading place the slots by the older cleared ids instead.
    store().cleared = false;
}

void clear_mod_races() {
    // The ids must be taken first: once the list is empty, the numbers in the slots lead to no
    // race.
    store().cleared_ids = slot_race_ids();
    store().cleared     = true;
    store().races.clear();
    store().slots.fill(0);
}

// Adds to the list as it stands, without emptying it. When a record fails, the ones read before it
// stay in the list and are still sorted and matched to the slots, so the numbers agree with the
// list on failure too.
bool read_mod_races() {
    const PortModTables& tables = mod_tables();
    // Without a root nothing is touched, so ids kept by clear_mod_races wait for a later reading.
    if (tables.roots.empty()) {
        return true;
    }
    // Taken before any race is added: after a clearing the slots are all 0 and only the kept ids
    // know the races, otherwise the slots still tell them.
    const std::array<std::string, kModRaceSlots> ids =
        store().cleared ? store().cleared_ids : slot_race_ids();
    store().cleared       = false;
    const PortJson& races = json_member(tables.roots.back()->json, "races");
    bool            read  = true;
    for (const PortJsonMember& member : races.members) {
        PortModRace race;
        if (!read_race(member.name, member.value, race)) {
            read = false;
            break;
        }
        store().races.push_back(std::move(race));
    }
    // Byte order, a shorter id before a longer one it begins: a race's number is its place in this order.
    std::stable_sort(store().races.begin(), store().races.end(),
                     [](const PortModRace& a, const PortModRace& b) { return a.id < b.id; });
    // Must come after the sort, because a slot stores a place. If race "m" was number 1 and a new
    // race "c" sorts before it, a slot playing "m" moves from 1 to 2.
    place_slots_by_id(ids);
    // A slot keeps its race number in one byte, and this limit fits in it.
    if (read && store().races.size() > kMostModRaces) {
        return fail("races has more than 250 records");
    }
    return read;
}

// Turns a race number into its record, with null for 0, negatives and numbers past the end. The
// pointer leads into the list itself, so it must not be kept across a reading, a clearing or a
// restore.
const PortModRace* mod_race_at(int index) {
    const std::vector<PortModRace>& races = store().races;
    return index >= 1 && static_cast<size_t>(index) <= races.size() ? &races[static_cast<size_t>(index - 1)]
                                                                    : nullptr;
}

int mod_race_count() {
    return static_cast<int>(store().races.size());
}

std::string mod_race_name(int index) {
    const PortModRace* race = mod_race_at(index);
    return race != nullptr ? race->name : std::string();
}

int mod_race_base(int index) {
    const PortModRace* race = mod_race_at(index);
    return race != nullptr ? race->base : -1;
}

const PortRaceRules* mod_race_rules(int index) {
    const PortModRace* race = mod_race_at(index);
    return race != nullptr ? &race->rules : nullptr;
}

// Tries the ids of all races first, then all names, then translations race by race, so an id wins
// over another race's equal name. Gives the race number, or 0 for none.
int find_mod_race(std::string_view text) {
    const std::vector<PortModRace>& races = store().races;
    for (size_t r = 0; r < races.size(); ++r) {
        if (equal_without_case(races[r].id, text)) {
            return static_cast<int>(r + 1);
        }
    }
    for (size_t r = 0; r < races.size(); ++r) {
        if (equal_without_case(races[r].name, text)) {
            return static_cast<int>(r + 1);
        }
    }
    // An empty text stops here, before it could match an empty translation.
    if (text.empty()) {
        return 0;
    }
    for (size_t r = 0; r < races.size(); ++r) {
        // A key without an entry translates to itself, which is no name of the race.
        const std::string key        = "race/" + races[r].id;
        const char*       translated = translate(key.c_str());
        // The pointers are compared, not the texts: getting the key's own pointer back is the sign
        // of no entry.
        if (translated != key.c_str() && equal_without_case(translated, text)) {
            return static_cast<int>(r + 1);
        }
        // A mod's own translation replaced the name as its data was read: a command or a script written
        // with the mod's untranslated name still finds the race in every language.
        const std::string source = source_text_of_key(key);
        if (!source.empty() && equal_without_case(source, text)) {
            return static_cast<int>(r + 1);
        }
    }
    return 0;
}

int player_mod_race(int slot) {
    return slot >= 0 && slot < static_cast<int>(kModRaceSlots) ? store().slots[slot] : 0;
}

// Looks at the slots alone: pending races and menu choices do not count.
bool any_mod_race() {
    const auto& slots = store().slots;
    return std::any_of(slots.begin(), slots.end(), [](uint8_t r) { return r != 0; });
}

void set_slot_mod_race(int slot, int race) {
    if (slot >= 0 && slot < static_cast<int>(kModRaceSlots)) {
        // Clamped before narrowing: 300 becomes 255, beyond the 250 races a reading accepts, where
        // a plain cast would turn it into 44. The number is not checked against the list here;
        // mod_race_at does that on use.
        store().slots[slot] = static_cast<uint8_t>(std::clamp(race, 0, 255));
    }
}

void clear_slot_mod_races() {
    store().slots.fill(0);
}

void set_pending_slot_races(const uint8_t* bytes, size_t count) {
    // Zeroed first, so a short input leaves the remaining slots without a race and a null one
    // clears them all. Bytes beyond the last slot are ignored.
    store().pending.fill(0);
    if (bytes != nullptr) {
        std::copy(bytes, bytes + std::min(count, kModRaceSlots), store().pending.begin());
    }
}

int pending_slot_race(int slot) {
    return slot >= 0 && slot < static_cast<int>(kModRaceSlots) ? store().pending[slot] : 0;
}

void clear_pending_slot_races() {
    store().pending.fill(0);
}

void set_local_mod_race(int race) {
    store().local_choice = std::max(race, 0);
}

void set_computer_mod_race(int row, int race) {
    if (row >= 0 && row < 8) {
        store().computer_choices[static_cast<size_t>(row)] = std::max(race, 0);
    }
}

int local_mod_race_choice() {
    return store().local_choice;
}

int computer_mod_race_choice(int row) {
    return row >= 0 && row < 8 ? store().computer_choices[static_cast<size_t>(row)] : 0;
}

void clear_mod_race_choices() {
    store().local_choice = 0;
    store().computer_choices.fill(0);
}

// The first pair that fits wins. A target that is no unit type under the caller's count is passed
// over, not returned, so with no other pair for it the classic unit stays.
int race_unit_for_classic(int slot, int unit_type, int unit_types) {
    if (const PortModRace* race = slot_race(slot)) {
        for (const auto& [from, to] : race->ai_units) {
            if (from == unit_type && is_unit_type(to, unit_types)) {
                return to;
            }
        }
    }
    return unit_type;
}

// The reverse of race_unit_for_classic. When several classic units map to one new unit, the first
// pair's classic unit is given, so going there and back may not return the unit started from.
int race_unit_classic(int slot, int unit_type) {
    if (const PortModRace* race = slot_race(slot)) {
        for (const auto& [from, to] : race->ai_units) {
            if (to == unit_type) {
                return from;
            }
        }
    }
    return unit_type;
}

// Unlike the unit lookup, the mapped row is not checked again against a count here.
int race_tech_for_classic(int slot, int tech) {
    if (const PortModRace* race = slot_race(slot)) {
        for (const auto& [from, to] : race->ai_techs) {
            if (from == tech) {
                return to;
            }
        }
    }
    return tech;
}

int race_upgrade_for_classic(int slot, int upgrade) {
    if (const PortModRace* race = slot_race(slot)) {
        for (const auto& [from, to] : race->ai_upgrades) {
            if (from == upgrade) {
                return to;
            }
        }
    }
    return upgrade;
}

// A unit in no race's list is open to everyone, and a listed one only to the races that list it.
// If only race 2 lists unit 260, a slot of race 2 may make it, and a slot of race 1 or of no mod
// race may not.
bool race_may_make(int unit_type, int slot) {
    const PortModRace* own      = slot_race(slot);
    bool               in_lists = false;
    for (const PortModRace& race : store().races) {
        if (std::find(race.units.begin(), race.units.end(), unit_type) != race.units.end()) {
            // Comparing addresses works because slot_race points into this same list.
            if (&race == own) {
                return true;
            }
            in_lists = true;
        }
    }
    return !in_lists;
}

// True for a given but empty list as well, which tells a race that starts with no units from one
// that leaves its start unsaid.
bool race_has_start_units(int slot) {
    const PortModRace* race = slot_race(slot);
    return race != nullptr && race->start_given != 0;
}

// Callers can count index up from 0 until it gives false. On false neither output is written.
bool race_start_unit(int slot, int index, int* unit_type, int* count) {
    const PortModRace* race = slot_race(slot);
    if (race == nullptr || index < 0 || static_cast<size_t>(index) >= race->start_units.size()) {
        return false;
    }
    *unit_type = race->start_units[static_cast<size_t>(index)].first;
    *count     = race->start_units[static_cast<size_t>(index)].second;
    return true;
}

int local_mod_race(const PortLocalSeat& seat) {
    if (seat.slot < 0 || seat.slot >= static_cast<int>(kModRaceSlots)) {
        return 0;
    }
    // A replay ignores the menu choice and goes by the slot's race, the pending one before the
    // current one.
    if (seat.replaying) {
        const int pending = pending_slot_race(seat.slot);
        return pending != 0 ? pending : player_mod_race(seat.slot);
    }
    const int chosen = local_mod_race_choice();
    // The choice counts only while the seat's classic race is the base of the chosen race. The
    // test for 0 or more keeps a choice of no race, whose base reads as -1, from matching a seat
    // whose classic race is -1.
    return mod_race_base(chosen) >= 0 && mod_race_base(chosen) == seat.classic_race ? chosen : 0;
}

// Kind 0 asks for the console and any other kind for the music. A negative theme means the race
// names none, and the fallback stands.
int local_race_theme(const PortLocalSeat& seat, int kind, int fallback) {
    if (mod_rules_on == 0 || store().races.empty()) {
        return fallback;
    }
    const PortModRace* race = mod_race_at(local_mod_race(seat));
    if (race == nullptr) {
        return fallback;
    }
    const int32_t theme = kind == 0 ? race->console : race->music;
    return theme >= 0 ? theme : fallback;
}

int mod_music_track(const PortLocalSeat& seat, int track) {
    if (track < 1 || track > 9 || mod_rules_on == 0) {
        return track;
    }
    const PortModRace* race = mod_race_at(local_mod_race(seat));
    if (race == nullptr || race->music < 0) {
        return track;
    }
    // Tracks 1 to 9 are three for each race word, and the place within the three is kept. With
    // music 2, track 5 is the second of its three, so it becomes 2 * 3 + 1 + 1 = 8.
    return race->music * 3 + (track - 1) % 3 + 1;
}
