/*
 * Keeps the set-up record and two sets of rules, the current game's and those a replay or saved
 * game carries. The setters fill the record before a game starts; decide_rules then joins its
 * rules choice with the caller's questions into the current set, which the getters answer from.
 * For playback, set_recorded_rules has to run before decide_rules, which copies the recorded set.
 * mark_classic_memory_map has to run after it, since each decision rewrites the flags word.
 */
#include "port/base/port_rules.h"

#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_settings.h"

uint8_t mod_rules_on = 0;

namespace {

GameSetupExtras setup_record;

// All-zero defaults mean classic rules with no flags, which is what the getters answer before the
// first decision.
struct RulesState {
    bool     own_rules   = false;
    uint32_t flags       = 0;
    bool     mod_content = false;
};
RulesState current;
RulesState recorded;

// A single-player game whose rules nobody chose (no --rules, no setting, no choice in its set-up) plays the
// program's own rules; the classic rules are the choice of "classic" (or "1.17"), or of a multiplayer game
// whose players chose nothing, since every peer must play the same.
constexpr bool kUnchosenRulesAreOwn = true;

bool valid_entry(int entry) {
    return entry >= 0 && entry < kSetupEntries;
}

}  // namespace

// An initialiser of {kNoSlotRace} would set only the first slot and zero the rest; memset fills
// them all, since each is one byte.
GameSetupExtras::GameSetupExtras() {
    std::memset(slot_races, kNoSlotRace, sizeof slot_races);
}

GameSetupExtras& game_setup_extras() {
    return setup_record;
}

// Assigns in place, so a reference taken from game_setup_extras stays valid and sees the defaults.
void reset_setup_record() {
    setup_record = GameSetupExtras();
}

void set_setup_rules(int choice) {
    setup_record.rules = choice == 0 || choice == 1 ? choice : -1;
}

void set_setup_colour(int entry, int colour) {
    if (!valid_entry(entry)) {
        return;
    }
    setup_record.colours_set = 1;
    SetupEntry& e            = setup_record.entries[entry];
    e.custom_colour          = 0;
    e.colour                 = colour >= 0 && colour <= 64 ? colour : -1;
}

void set_slot_colour_rgb(int entry, uint8_t red, uint8_t green, uint8_t blue) {
    if (!valid_entry(entry)) {
        return;
    }
    setup_record.colours_set = 1;
    SetupEntry& e            = setup_record.entries[entry];
    // This and set_setup_colour each clear what the other sets, so the last call for an entry
    // wins.
    e.colour                 = -1;
    e.custom_colour          = 1;
    e.red                    = red;
    e.green                  = green;
    e.blue                   = blue;
}

void set_setup_extended_players(int count, uint8_t default_race) {
    setup_record.extended_players = count;
    setup_record.default_race     = default_race;
    // Wipes earlier slot races, so set_setup_slot_race has to be called after this.
    std::memset(setup_record.slot_races, kNoSlotRace, sizeof setup_record.slot_races);
}

void set_setup_slot_race(int slot, uint8_t race) {
    if (slot >= 0 && slot < kSetupSlots) {
        setup_record.slot_races[slot] = race;
    }
}

uint8_t snap_handicap(int percent) {
    if (percent >= 100) {
        return 100;
    }
    if (percent <= 50) {
        return 50;
    }
    // Whole-number division does the rounding: 74 gives 79 / 10 = 7 and so 70, while 75 gives 80 /
    // 10 = 8 and so 80.
    return static_cast<uint8_t>((percent + 5) / 10 * 10);
}

void set_setup_handicap(int entry, int percent) {
    if (!valid_entry(entry)) {
        return;
    }
    setup_record.handicaps_set           = 1;
    // Snapping comes before the value is narrowed to a byte; 300 becomes 100 here, where a bare
    // cast would give 44.
    setup_record.entries[entry].handicap = snap_handicap(percent);
}

void set_setup_level(int entry, int level) {
    if (!valid_entry(entry)) {
        return;
    }
    setup_record.levels_set                    = 1;
    setup_record.entries[entry].computer_level = static_cast<uint8_t>(level >= 0 && level <= 10 ? level : 0);
    // The level is also read as the low byte of a 16-bit value, so a leftover 1 here would turn
    // level 5 into 261.
    setup_record.entries[entry].level_extra    = 0;
}

bool set_setup_mode(const std::string& name, const std::string& settings, int32_t seed) {
    // The texts end inside their fields: a longer one would be cut into another mode's name or settings.
    if (name.size() >= kSetupModeNameSize || settings.size() >= kSetupModeSettingsSize) {
        return false;
    }
    // Clearing the whole fields ends the copied texts with a zero, as the size check left room for
    // one, and removes the tail of a longer earlier text.
    std::memset(setup_record.mode_name, 0, sizeof setup_record.mode_name);
    std::memset(setup_record.mode_settings, 0, sizeof setup_record.mode_settings);
    std::memcpy(setup_record.mode_name, name.data(), name.size());
    std::memcpy(setup_record.mode_settings, settings.data(), settings.size());
    setup_record.mode_seed = seed;
    return true;
}

bool setup_handicaps_chosen() {
    if (setup_record.handicaps_set == 0) {
        return false;
    }
    for (const SetupEntry& e : setup_record.entries) {
        // Snapped again because game_setup_extras lets a writer store a raw percentage: 96 reads
        // 100 and does not count, 94 reads 90 and does.
        if (snap_handicap(e.handicap) < 100) {
            return true;
        }
    }
    return false;
}

bool setup_mutators_chosen() {
    return setup_record.mutators_set != 0 && !(setup_record.mutators == SetupMutators());
}

bool setup_mode_chosen() {
    return setup_record.mode_name[0] != '\0';
}

// --- the rules ---------------------------------------------------------------------------------------------
std::string rules_text() {
    return rules_text_of(get_launch_options().rules);
}

std::string rules_text_of(const std::string& option) {
    if (!option.empty()) {
        return option;
    }
    // The classic store's field is 32 bytes; a value it cannot give counts as none.
    char text[32] = {};
    if (!settings_get_text("vantrell", "rules", text, sizeof text)) {
        return std::string();
    }
    text[sizeof text - 1] = '\0';
    return text;
}

bool rules_text_is_classic(const std::string& text) {
    return plat::ascii_iequal(text, "classic") || plat::ascii_iequal(text, "1.17");
}

bool rules_are_classic() {
    return rules_text_is_classic(rules_text());
}

void decide_rules(const RulesQuestions& q) {
    if (q.playing_back) {
        current = recorded;
        return;
    }
    // A campaign mission turns mod content off. A mode still brings the program's own rules there
    // through its own term below, but a loaded mod alone does not.
    current.mod_content = (q.mod_loaded || q.mode) && q.campaign_mission == 0;
    const int choice    = game_setup_extras().rules;
    bool      chosen_own;
    // The rules text is passed over here, so one player's option or setting cannot split the
    // peers; -1 counts as classic.
    if (q.multiplayer) {
        chosen_own = choice == 1;
    } else if (choice == 0 || choice == 1) {
        chosen_own = choice == 1;
    } else {
        chosen_own = q.rules_text.empty() ? kUnchosenRulesAreOwn : !rules_text_is_classic(q.rules_text);
    }
    // These extras outrank even a choice of classic. Choice 0 with only handicaps still gives own
    // rules, with flags 0x020 + 0x040 + 0x080 = 0x0E0.
    current.own_rules = chosen_own || current.mod_content || q.team_plan || q.levels_chosen ||
                        q.bench_unit_options || q.handicaps || q.mutators || q.mode;
    // Read once here: a replay or a saved game carries the word, so the environment of a later run that
    // plays it changes nothing.
    const char* budget = std::getenv("VANTRELL_PATH_BUDGET");
    uint32_t    flags  = kRulesAlwaysBit | kRulesNewMemBit;
    // Only the exact text "117" sets the bit; "1.17" does not.
    flags |= budget != nullptr && std::strcmp(budget, "117") == 0 ? kRulesPathBudgetBit : 0;
    flags |= q.team_plan ? kRulesTeamPlanBit : 0;
    flags |= q.levels_chosen ? kRulesLevelsBit : 0;
    flags |= q.bench_unit_options ? kRulesBenchUnitsBit : 0;
    flags |= q.handicaps ? kRulesHandicapsBit : 0;
    flags |= q.mutators ? kRulesMutatorsBit : 0;
    flags |= q.mode ? kRulesModeBit : 0;
    current.flags = flags;
}

bool program_rules_apply() {
    return current.own_rules;
}

uint32_t rules_flags() {
    return current.flags;
}

bool mod_content_applies() {
    return current.mod_content;
}

void mark_classic_memory_map() {
    // From a plain 0x060 this gives 0x030. Only the current word changes, not the recorded one.
    current.flags = (current.flags | kRulesClassicMemBit) & ~kRulesNewMemBit;
}

void set_recorded_rules(bool own_rules, uint32_t flags, bool mod_content) {
    recorded = {own_rules, flags, mod_content};
}

void clear_recorded_rules() {
    recorded = {};
}

bool recorded_own_rules() {
    return recorded.own_rules;
}

uint32_t recorded_rules_flags() {
    return recorded.flags;
}

bool recorded_mod_content() {
    return recorded.mod_content;
}

// Holds until the next decide_rules; a test restores the old state by passing back what the three
// getters gave before.
void set_current_rules(bool own_rules, uint32_t flags, bool mod_content) {
    current = {own_rules, flags, mod_content};
}
