/*
 * Turns a mod's JSON for statuses, weapon statuses, auras and order blocks into checked
 * declarations, then compiles those into the index-based tables a running game looks things up in.
 * read_status_table gathers one load in temporaries and commits it only when all of it has been
 * read. build_status_tables merges the declarations, sorts the statuses and resolves names to
 * indexes. Unit records hold those indexes plus one, so a rebuild during a game renumbers them
 * before the new tables take over. clear_status_records also resets the tables, so for a new game
 * it has to run before build_status_tables.
 */
#include "port/data/port_statuses.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_hooks.h"

// The count of unit records in use, kept between 0 and kStatusUnitRoom by clear_status_records.
// The loops over unit_records stop here, so a record past it is neither scanned nor renumbered.
int32_t      status_unit_capacity = 0;
// Spans the indexes of the records that differ from an empty one, as find_status_units_extent last
// found them. It does not follow later writes to the records by itself.
RecordExtent status_units_extent;
int32_t      effect_run_count = 0;

namespace {

// What the mods declared, by name and with the load each entry came from. Entries with the same
// key from different loads stay side by side here, which lets drop_statuses_after bring an earlier
// one back.
PortStatusDeclarations declarations;
// The compiled form of the declarations, replaced as a whole by build_status_tables. An index into
// its statuses holds only until the next build.
PortStatusTables       tables;

// Static storage: the records of the largest table cost only the pages a game writes.
PortUnitStatuses unit_records[kStatusUnitRoom];
// Cleared in full by clear_status_records, unlike the unit records, which are cleared only as far
// as they were in use.
PortEffectRun    run_list[kEffectRunRoom];

// Returns false in each case so that a reader can report and leave in one statement. A null error
// drops the text but still signals the failure.
bool fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

// A whole number from a read double, its fractional part dropped toward zero.
int32_t whole(double value) {
    // The cast needs a value that fits 32 bits. The ranges the callers ask for reach 65535 at
    // most.
    return static_cast<int32_t>(std::trunc(value));
}

// Keeps a very short time from becoming zero frames, so that a status, a wait or an aura's
// interval lasts at least one.
int32_t frames_at_least_one(double seconds) {
    return std::max(seconds_to_frames(seconds), 1);
}

// The position of a word is the number stored in a block or an aura, so the order must agree with
// the kTargets constants. Reordering the words would silently change whom a block reaches.
const std::vector<std::string_view> kTargetWords = {"enemies", "allies", "own", "all"};
const std::vector<std::string_view> kAtWords     = {"target", "caster"};
// look_kind is the position in this list: root is 0, dot is 2, slow is 8. Inserting a word in the
// middle renumbers those after it.
const char* const kLookKinds[] = {"root", "disarm", "dot",   "heal",  "armor_down", "armor_up", "haste",
                                  "jam",  "slow",   "swift", "might", "weak",       "frail",    "tough"};
// A block's kind is the position of its word here, and read_one_block switches on it with the
// kEffect constants. Both lists must therefore keep the same order.
const char* const kBlockWords[kEffectKindCount] = {
    "fire",     "damage", "heal", "energy", "status", "remove_statuses", "spawn",
    "teleport", "sound",  "show", "wait",   "repeat", "script"};

// Gives a value for an error message: a string without its quotes, anything else written as JSON.
std::string compact(const PortJson& value) {
    return value.kind == kJsonString ? value.text : json_write(value);
}

std::string joined(const std::vector<std::string_view>& words) {
    std::string text;
    for (const std::string_view w : words) {
        text += (text.empty() ? "" : ", ") + std::string(w);
    }
    return text;
}

// Scans in order because the declarations are unsorted while a load is being read. Duplicate keys
// do no harm here, since the callers in the readers only ask whether the name exists.
const PortStatus* find_declared(const std::vector<PortStatus>& statuses, std::string_view key) {
    for (const PortStatus& s : statuses) {
        if (s.key == key) {
            return &s;
        }
    }
    return nullptr;
}

// Fills only the look fields of s and may leave it half filled on failure. The caller then
// discards the whole status.
bool read_look(const PortJson& look, const std::string& status_path, PortStatus* s, std::string* error) {
    const std::string path = status_path + "'s look";
    if (look.kind != kJsonObject) {
        return fail(error, path + " is an object");
    }
    if (!check_fields(look, {"kind", "icon", "colour", "hue", "pattern", "show", "priority"}, path, error)) {
        return false;
    }
    if (const PortJson& kind = json_member(look, "kind"); kind.kind != kJsonAbsent) {
        // A kind that is not a string becomes empty text, which matches no word and so ends in the
        // same error as an unknown word.
        const std::string text  = kind.kind == kJsonString ? kind.text : std::string();
        const auto*       found = std::find(std::begin(kLookKinds), std::end(kLookKinds), text);
        if (found == std::end(kLookKinds)) {
            std::string words;
            for (const char* k : kLookKinds) {
                words += (words.empty() ? "" : ", ") + std::string(k);
            }
            return fail(error, path + "'s kind is one of " + words);
        }
        s->look_kind = static_cast<int32_t>(found - std::begin(kLookKinds));
    }
    double number = 0;
    // The fallback of -1 lies below the range asked for, so it stands apart from icon 0, which is
    // a valid choice. The priority below works the same way.
    if (!read_number_field(look, "icon", 0, 65535, -1, &number, path, error)) {
        return false;
    }
    s->look_icon = whole(number);
    if (!read_number_field(look, "priority", 0, 1000, -1, &number, path, error)) {
        return false;
    }
    s->look_priority         = whole(number);
    const PortJson&   hue    = json_member(look, "hue");
    const PortJson&   col    = json_member(look, "colour");
    // hue wins over colour when both are strings. A hue of another kind is passed over and colour
    // is used instead.
    const std::string colour = hue.kind == kJsonString ? hue.text : col.kind == kJsonString ? col.text : "";
    // The words for and against pass without setting has_hue, so the look has no fixed colour of
    // its own.
    if (!colour.empty() && colour != "for" && colour != "against") {
        // Length and digits are checked before strtoul, which would otherwise stop quietly at the
        // first bad character. For example #ff8000 becomes 0xff8000, while #f80 is refused for its
        // length.
        const bool hex = colour.size() == 7 && colour[0] == '#' &&
                         std::all_of(colour.begin() + 1, colour.end(), [](char c) {
                             return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                         });
        if (!hex) {
            return fail(error, path + "'s hue is #rrggbb, or for or against to take its side's colour");
        }
        s->hue     = static_cast<uint32_t>(std::strtoul(colour.c_str() + 1, nullptr, 16));
        s->has_hue = true;
    }
    if (const PortJson& pattern = json_member(look, "pattern"); pattern.kind == kJsonString) {
        s->pattern = pattern.text;
    }
    if (const PortJson& show = json_member(look, "show"); show.kind != kJsonAbsent) {
        if (show.kind != kJsonArray) {
            return fail(error, path + "'s show is a list of readout, wire and group");
        }
        // A given list replaces the defaults instead of adding to them. With ["wire"] only
        // show_wire ends up true, and an empty list turns all three off.
        s->show_readout = s->show_wire = s->show_group = false;
        for (const PortJson& element : show.elements) {
            const std::string text = element.kind == kJsonString ? element.text : std::string();
            if (text == "readout") {
                s->show_readout = true;
            } else if (text == "wire") {
                s->show_wire = true;
            } else if (text == "group") {
                s->show_group = true;
            } else {
                return fail(error, path + "'s show names " + text + ", which is not readout, wire or group");
            }
        }
    }
    return true;
}

// The targeting keys of the blocks that reach units: at, radius, targets, buildings.
bool read_block_targeting(const PortJson& object, const std::vector<std::string_view>& allowed,
                          const std::string& path, PortEffectBlock* block, std::string* error) {
    // Each kind of block passes its own list of allowed keys, so a field that belongs to another
    // kind is refused here before anything is read.
    if (!check_fields(object, allowed, path, error) ||
        !read_choice_field(object, "at", kAtWords, 0, &block->at, path, error)) {
        return false;
    }
    double radius = 0;
    if (!read_number_field(object, "radius", 0, 2048, 0, &radius, path, error)) {
        return false;
    }
    block->radius = whole(radius);
    // The target set beforehand in block->targets serves as the fallback. It is passed by value,
    // so using the same field for the result is harmless.
    return read_choice_field(object, "targets", kTargetWords, block->targets, &block->targets, path, error) &&
           read_bool_field(object, "buildings", false, &block->buildings, path, error);
}

// Appends one block and, after it, the blocks nested in it, so a tree of blocks becomes one flat
// list in the order it is written. On failure blocks may already hold part of the tree, and the
// caller gives up the whole list.
bool read_one_block(const PortJson& element, const std::string& path, int depth,
                    const std::vector<PortStatus>& statuses, std::vector<PortEffectBlock>* blocks,
                    const std::string& list_path, std::string* error) {
    if (element.kind != kJsonObject) {
        return fail(error, path + " is a block, an object with \"do\"");
    }
    const PortJson&   what = json_member(element, "do");
    const std::string word = what.kind == kJsonString ? what.text : std::string();
    const auto*       kind = std::find(std::begin(kBlockWords), std::end(kBlockWords), word);
    if (kind == std::end(kBlockWords)) {
        std::string words;
        for (const char* w : kBlockWords) {
            words += (words.empty() ? "" : ", ") + std::string(w);
        }
        return fail(error, path + " does \"" + word +
                               "\", which is no block the engine runs; a block does one of " + words);
    }
    // Nested blocks share this list, so the limit applies to the whole tree and not to each level.
    // The check comes before the block is added.
    if (blocks->size() >= static_cast<size_t>(kEffectBlockRoom)) {
        return fail(error, list_path + " has more than 256 blocks");
    }
    PortEffectBlock block;
    block.kind = static_cast<int32_t>(kind - std::begin(kBlockWords));
    // The default depends on the kind: damage and status aim at enemies, the others at allies. It
    // must be set before read_block_targeting, which uses it as the fallback.
    block.targets =
        block.kind == kEffectDamage || block.kind == kEffectStatus ? kTargetsEnemies : kTargetsAllies;
    const std::vector<std::string_view> targeting = {"do", "at", "radius", "targets", "buildings"};
    // Joins the four targeting keys and "do" with the keys a single kind adds, so heal allows
    // amount while damage allows amount, share and damage_type.
    auto                                with      = [&](std::initializer_list<std::string_view> more) {
        std::vector<std::string_view> keys = targeting;
        keys.insert(keys.end(), more);
        return keys;
    };
    double number = 0;
    switch (block.kind) {
        case kEffectFire:
            // The weapon is optional. Without it read_row_ref leaves ref at -1.
            if (!check_fields(element, {"do", "weapon"}, path, error) ||
                !read_row_ref(element, "weapon", "weapons", false, &block.ref, path, error)) {
                return false;
            }
            break;
        case kEffectDamage: {
            if (!read_block_targeting(element, with({"amount", "share", "damage_type"}), path, &block,
                                      error) ||
                !read_number_field(element, "amount", 1, 10000, 0, &number, path, error)) {
                return false;
            }
            block.amount            = whole(number);
            // Presence is tested on the JSON itself. A block needs amount or share and may have
            // both: {"do": "damage", "share": 25} is accepted and keeps amount 0 and share 25.
            const bool amount_given = json_member(element, "amount").kind != kJsonAbsent;
            if (!read_number_field(element, "share", 1, 100, 0, &number, path, error)) {
                return false;
            }
            block.share = whole(number);
            if (!amount_given && block.share == 0) {
                return fail(error, path +
                                       " needs amount, the damage, or share, a share of the unit's most "
                                       "life in percent");
            }
            // Fallback 3 is the position of normal in the list just before it, so it has to move
            // along if the words change.
            if (!read_choice_field(element, "damage_type",
                                   {"independent", "explosive", "concussive", "normal"}, 3,
                                   &block.damage_type, path, error)) {
                return false;
            }
            break;
        }
        case kEffectHeal:
        case kEffectEnergy:
            if (!read_block_targeting(element, with({"amount"}), path, &block, error)) {
                return false;
            }
            // Without this test a missing amount would quietly take the fallback of 0 and give a
            // block that does nothing.
            if (json_member(element, "amount").kind == kJsonAbsent) {
                return fail(error, path + " needs amount");
            }
            // Energy may be negative, down to -250, so such a block can take energy away. Healing
            // starts at 1.
            if (!read_number_field(element, "amount", block.kind == kEffectHeal ? 1 : -250, 10000, 0, &number,
                                   path, error)) {
                return false;
            }
            block.amount = whole(number);
            break;
        case kEffectStatus:
        case kEffectRemoveStatuses:
            // Giving a status needs a name, while removing may leave it out. The name then stays
            // empty, and build_status_tables sets no index for the block.
            if (!read_block_targeting(element, with({"status"}), path, &block, error) ||
                !read_status_ref(element, "status", block.kind == kEffectStatus, statuses, &block.status,
                                 path, error)) {
                return false;
            }
            break;
        case kEffectSpawn:
            if (!check_fields(element, {"do", "at", "unit", "count", "seconds"}, path, error) ||
                !read_choice_field(element, "at", kAtWords, 0, &block.at, path, error) ||
                !read_row_ref(element, "unit", "units", true, &block.ref, path, error) ||
                !read_number_field(element, "count", 1, 64, 1, &number, path, error)) {
                return false;
            }
            block.amount = whole(number);
            // Seconds may be 0 or absent here, and the result is not raised to one frame as a
            // wait's is.
            if (!read_number_field(element, "seconds", 0, 2700, 0, &number, path, error)) {
                return false;
            }
            block.frames = seconds_to_frames(number);
            break;
        case kEffectTeleport:
            if (!check_fields(element, {"do"}, path, error)) {
                return false;
            }
            break;
        case kEffectSound:
        case kEffectShow: {
            const bool        sound = block.kind == kEffectSound;
            const char* const key   = sound ? "sound" : "sprite";
            if (!check_fields(element, {"do", "at", key}, path, error) ||
                !read_choice_field(element, "at", kAtWords, 0, &block.at, path, error) ||
                !read_row_ref(element, key, sound ? "sounds" : "sprites", true, &block.ref, path, error)) {
                return false;
            }
            break;
        }
        case kEffectWait:
            if (!check_fields(element, {"do", "seconds", "blocks"}, path, error) ||
                !read_number_field(element, "seconds", 1.0 / 24, 2700, 1, &number, path, error)) {
                return false;
            }
            block.frames = frames_at_least_one(number);
            break;
        case kEffectRepeat: {
            if (!check_fields(element, {"do", "times", "blocks"}, path, error) ||
                !read_number_field(element, "times", 1, 1000, 2, &number, path, error)) {
                return false;
            }
            block.amount           = whole(number);
            // A repeat must have something to repeat, so a missing or empty list is an error. A
            // wait may go without blocks.
            const PortJson& nested = json_member(element, "blocks");
            if (nested.kind != kJsonArray || nested.elements.empty()) {
                return fail(error, path + " needs blocks, the blocks it repeats");
            }
            break;
        }
        case kEffectScript: {
            if (!check_fields(element, {"do", "call"}, path, error)) {
                return false;
            }
            const PortJson& call = json_member(element, "call");
            block.call           = call.kind == kJsonString ? call.text : std::string();
            if (block.call.empty()) {
                return fail(error, path + " needs call, a function of the mod's scripts");
            }
            // The function has to be known when the block is read, so the scripts must be loaded
            // before the tables that call them.
            if (!scripts_has_function(block.call)) {
                return fail(error, path + ".call names " + block.call +
                                       ", which no script of the mod gives (a function at a script's top)");
            }
            break;
        }
        default:
            break;
    }
    // The position is remembered instead of a pointer, because adding nested blocks can move the
    // vector's storage. Afterwards end is set to one past the last nested block. A repeat at 2
    // with two plain blocks inside puts them at 3 and 4 and gets end 5, while a plain block at 3
    // gets end 4.
    const size_t at = blocks->size();
    blocks->push_back(block);
    // Only these two kinds nest. read_effect_blocks calls back into this function one level
    // deeper, and it also refuses a "blocks" value that is no list.
    if (block.kind == kEffectWait || block.kind == kEffectRepeat) {
        if (const PortJson& nested = json_member(element, "blocks"); nested.kind != kJsonAbsent) {
            if (!read_effect_blocks(nested, path + ".blocks", depth + 1, statuses, blocks, error)) {
                return false;
            }
        }
    }
    (*blocks)[at].end = static_cast<int32_t>(blocks->size());
    return true;
}

// Reads one aura of a unit row and adds it to out only when all its fields are good. The status is
// kept by name here; build_status_tables finds its index later, since indexes shift as statuses
// come and go.
bool read_aura(const PortJson& value, const std::string& path, const PortModRowRef& row, uint32_t load_index,
               const std::vector<PortStatus>& statuses, std::vector<PortAura>* out, std::string* error) {
    PortAura aura;
    aura.unit_type  = row.id;
    aura.load_index = load_index;
    double number   = 0;
    if (!check_fields(value, {"status", "radius", "targets", "every", "self", "buildings"}, path, error) ||
        !read_status_ref(value, "status", true, statuses, &aura.status, path, error) ||
        !read_number_field(value, "radius", 1, 2048, 160, &number, path, error)) {
        return false;
    }
    aura.radius = whole(number);
    if (!read_choice_field(value, "targets", kTargetWords, kTargetsAllies, &aura.targets, path, error) ||
        !read_number_field(value, "every", 1.0 / 24, 600, 1, &number, path, error)) {
        return false;
    }
    // The shortest allowed interval is one twenty-fourth of a second, and rounding may not take it
    // down to zero frames.
    aura.every = frames_at_least_one(number);
    if (!read_bool_field(value, "self", true, &aura.self, path, error) ||
        !read_bool_field(value, "buildings", false, &aura.buildings, path, error)) {
        return false;
    }
    out->push_back(std::move(aura));
    return true;
}

}  // namespace

// Hands out the live object for changing. Edits made through it reach the game only at the next
// build_status_tables.
PortStatusDeclarations& status_declarations() {
    return declarations;
}

// --- field readers -----------------------------------------------------------------------------------------

bool read_number_field(const PortJson& object, std::string_view key, double least, double most,
                       double fallback, double* out, const std::string& path, std::string* error) {
    return read_hook_number(object, key, least, most, fallback, out, path, error);
}

// Takes a JSON true or false and nothing else: 1 and "true" are errors. An absent key gives the
// fallback and counts as success.
bool read_bool_field(const PortJson& object, std::string_view key, bool fallback, bool* out,
                     const std::string& path, std::string* error) {
    const PortJson& value = json_member(object, key);
    if (value.kind == kJsonAbsent) {
        *out = fallback;
        return true;
    }
    if (value.kind != kJsonBool) {
        return fail(error, path + "." + std::string(key) + " takes true or false");
    }
    *out = value.flag;
    return true;
}

// The result is the position of the word, so callers must list words in the order of the constants
// they compare with. With good and bad, "bad" gives 1. A value that is no string gets the same
// error as an unknown word.
bool read_choice_field(const PortJson& object, std::string_view key,
                       const std::vector<std::string_view>& words, int32_t fallback, int32_t* out,
                       const std::string& path, std::string* error) {
    const PortJson& value = json_member(object, key);
    if (value.kind == kJsonAbsent) {
        *out = fallback;
        return true;
    }
    const auto found =
        value.kind == kJsonString ? std::find(words.begin(), words.end(), value.text) : words.end();
    if (found == words.end()) {
        return fail(error, path + "." + std::string(key) + " is one of " + joined(words));
    }
    *out = static_cast<int32_t>(found - words.begin());
    return true;
}

bool check_fields(const PortJson& value, const std::vector<std::string_view>& allowed,
                  const std::string& path, std::string* error) {
    return check_hook_object(value, allowed, path, error);
}

// Accepts a row's number or its name and gives the id. An optional field that is absent succeeds
// and leaves -1, which is how callers tell that nothing was chosen. A number is used as it stands,
// while a name is looked up in the table.
bool read_row_ref(const PortJson& object, std::string_view key, const char* table, bool required,
                  int32_t* out, const std::string& path, std::string* error) {
    *out                  = -1;
    const PortJson& value = json_member(object, key);
    if (value.kind == kJsonAbsent) {
        return !required || fail(error, path + " needs " + std::string(key));
    }
    int64_t id = -1;
    // The upper bound is exclusive at 2147483648, so the cast to 32 bits below cannot overflow. A
    // fraction is cut off, so 12.9 means row 12. A negative number leaves id at -1 and ends in the
    // error.
    if (value.kind == kJsonNumber && value.number >= 0 &&
        value.number < static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0) {
        id = static_cast<int64_t>(value.number);
    } else if (value.kind == kJsonString) {
        id = type_id_by_name(table, value.text.c_str());
    }
    if (id < 0) {
        return fail(error, path + "." + std::string(key) + " names no " + table + " " + compact(value) +
                               " the mod or the original has");
    }
    *out = static_cast<int32_t>(id);
    return true;
}

// Gives a declared status by name, not by index, since indexes are settled only when the tables
// are built. An optional absent reference succeeds with an empty name.
bool read_status_ref(const PortJson& object, std::string_view key, bool required,
                     const std::vector<PortStatus>& statuses, std::string* out, const std::string& path,
                     std::string* error) {
    out->clear();
    const PortJson& value = json_member(object, key);
    if (value.kind == kJsonAbsent) {
        return !required || fail(error, path + " needs " + std::string(key) + ", a status by name");
    }
    if (value.kind != kJsonString || find_declared(statuses, value.text) == nullptr) {
        return fail(error,
                    path + "." + std::string(key) + " names no status of the mod's (" + compact(value) + ")");
    }
    *out = value.text;
    return true;
}

// These are the three pairs of table and key that read_status_table takes from the mod's rows. A
// fourth kind of row needs an entry in both places.
bool is_status_key(int table, std::string_view key) {
    return (table == kModUnits && key == "aura") || (table == kModWeapons && key == "status") ||
           (table == kModOrders && key == "blocks");
}

// --- the readers -------------------------------------------------------------------------------------------

bool read_statuses(const std::string& key, const PortJson& value, uint32_t load_index, PortStatus* s,
                   std::string* error) {
    const std::string path = "statuses " + key;
    // A key outside this list is refused, so a new status field has to be added here as well as
    // read below.
    if (!check_fields(value,
                      {"name",
                       "icon",
                       "side",
                       "look",
                       "duration",
                       "stacking",
                       "max_stacks",
                       "move_speed",
                       "armor",
                       "damage_dealt",
                       "damage_taken",
                       "attack_cooldown",
                       "cannot_move",
                       "cannot_attack",
                       "damage_per_second",
                       "life_per_second",
                       "overlay",
                       "overlay_by_size",
                       "start_image",
                       "end_image",
                       "on_end"},
                      path, error)) {
        return false;
    }
    s->key                = key;
    s->load_index         = load_index;
    const PortJson& named = json_member(value, "name");
    // The display name falls back to the key, also when the name given is no string.
    s->name               = named.kind == kJsonString ? named.text : key;
    double number         = 0;
    if (!read_number_field(value, "icon", 0, 65535, -1, &number, path, error)) {
        return false;
    }
    s->icon = whole(number);
    // The duration has no sensible default, so its absence is an error. Otherwise the reader below
    // would quietly take one second.
    if (json_member(value, "duration").kind == kJsonAbsent) {
        return fail(error, path + " needs a duration, in seconds");
    }
    if (!read_number_field(value, "duration", 1.0 / 24, 2700, 1, &number, path, error)) {
        return false;
    }
    s->duration = frames_at_least_one(number);
    // Stacking must be read before max_stacks, whose fallback depends on it: 5 when statuses
    // stack, 1 otherwise.
    if (!read_choice_field(value, "stacking", {"refresh", "stack", "ignore"}, kStackingRefresh, &s->stacking,
                           path, error) ||
        !read_number_field(value, "max_stacks", 1, 255, s->stacking == kStackingStack ? 5 : 1, &number, path,
                           error)) {
        return false;
    }
    // max_stacks counts only with stacking. With refresh and max_stacks 10 the number is still
    // range checked, but 1 is stored.
    s->max_stacks = s->stacking == kStackingStack ? whole(number) : 1;
    // Each entry points at the field of s that it fills, so one loop reads all five percentages.
    // The lowest attack_cooldown is -90 where the others allow -100.
    const struct {
        const char* key;
        double      least, most;
        int32_t*    out;
    } percents[] = {
        {"move_speed", -100, 400, &s->move_speed},          {"armor", -100, 100, &s->armor},
        {"damage_dealt", -100, 400, &s->damage_dealt},      {"damage_taken", -100, 400, &s->damage_taken},
        {"attack_cooldown", -90, 400, &s->attack_cooldown},
    };
    for (const auto& p : percents) {
        if (!read_number_field(value, p.key, p.least, p.most, 0, &number, path, error)) {
            return false;
        }
        *p.out = whole(number);
    }
    if (!read_bool_field(value, "cannot_move", false, &s->cannot_move, path, error) ||
        !read_bool_field(value, "cannot_attack", false, &s->cannot_attack, path, error) ||
        !read_bool_field(value, "overlay_by_size", false, &s->overlay_by_size, path, error)) {
        return false;
    }
    if (!read_number_field(value, "damage_per_second", 0, 5000, 0, &number, path, error)) {
        return false;
    }
    // Stored in 256ths so that fractions of a point survive as whole numbers: 1.5 per second
    // becomes 384. Adding a half before floor rounds to the nearest step.
    s->damage_per_second = static_cast<int32_t>(std::floor(number * 256 + 0.5));
    if (!read_number_field(value, "life_per_second", -5000, 5000, 0, &number, path, error)) {
        return false;
    }
    // floor is used instead of a plain cast because the value may be negative, and a cast would
    // round toward zero: -2 gives -512 both before and after the added half.
    s->life_per_second = static_cast<int32_t>(std::floor(number * 256 + 0.5));
    if (!read_row_ref(value, "overlay", "images", false, &s->overlay, path, error) ||
        !read_row_ref(value, "start_image", "images", false, &s->start_image, path, error) ||
        !read_row_ref(value, "end_image", "images", false, &s->end_image, path, error)) {
        return false;
    }
    const PortJson& on_end = json_member(value, "on_end");
    s->on_end              = on_end.kind == kJsonString ? on_end.text : std::string();
    if (!s->on_end.empty() && !scripts_has_function(s->on_end)) {
        return fail(error, path + "'s on_end names " + s->on_end +
                               ", which no script of the mod gives (a function at a script's top)");
    }
    // An absent side is left alone, and status_side works it out from the effects when side is 0.
    // A given one becomes 1 for good or -1 for bad, so it is never mistaken for the undecided 0.
    if (json_member(value, "side").kind != kJsonAbsent) {
        int32_t side = 0;
        if (!read_choice_field(value, "side", {"good", "bad"}, 0, &side, path, error)) {
            return false;
        }
        s->side = side == 0 ? 1 : -1;
    }
    // The look comes last because its result is returned directly. A field read after this point
    // would be skipped for statuses that have a look.
    if (const PortJson& look = json_member(value, "look"); look.kind != kJsonAbsent) {
        return read_look(look, path, s, error);
    }
    return true;
}

// Reads a list of blocks, appending to whatever blocks already holds. It and read_one_block call
// each other for nested lists, with depth starting at 1 for the outermost.
bool read_effect_blocks(const PortJson& list, const std::string& path, int depth,
                        const std::vector<PortStatus>& statuses, std::vector<PortEffectBlock>* blocks,
                        std::string* error) {
    if (list.kind != kJsonArray) {
        return fail(error, path + " is a list of blocks");
    }
    // Bounds the recursion between the two readers, so deeply nested input ends in an error and
    // not in an exhausted stack.
    if (depth > kEffectBlockDepth) {
        return fail(error, path + " nests blocks deeper than 8");
    }
    for (size_t i = 0; i < list.elements.size(); ++i) {
        if (!read_one_block(list.elements[i], path + "[" + std::to_string(i) + "]", depth, statuses, blocks,
                            path, error)) {
            return false;
        }
    }
    return true;
}

// Reads one load's statuses and the rows that refer to them. Everything is collected in local
// lists first, so a failure at any point leaves the declarations as they were.
bool read_status_table(const PortJson& root, uint32_t load_index, const std::vector<PortModRowRef>& rows,
                       std::string* error) {
    // Begins with a copy of the statuses declared so far, so that rows may name a status from an
    // earlier load as well as one from this load.
    std::vector<PortStatus> statuses = declarations.statuses;
    const PortJson&         table    = json_member(root, "statuses");
    if (table.kind != kJsonAbsent && table.kind != kJsonObject) {
        return fail(error, "statuses is an object, each status by its name");
    }
    for (const PortJsonMember& member : table.members) {
        PortStatus status;
        if (!read_statuses(member.name, member.value, load_index, &status, error)) {
            return false;
        }
        // Appended even when the key exists already. Which of the two counts is decided by load
        // index in build_status_tables.
        statuses.push_back(std::move(status));
    }
    std::vector<PortWeaponStatus> weapons;
    std::vector<PortAura>         auras;
    std::vector<PortOrderBlocks>  orders;
    // The rows come after the statuses because their references are checked against the complete
    // list.
    for (const PortModRowRef& row : rows) {
        if (row.value == nullptr) {
            continue;
        }
        if (row.table == kModWeapons) {
            if (json_member(*row.value, "status").kind == kJsonAbsent) {
                continue;
            }
            PortWeaponStatus weapon{row.id, load_index, {}};
            if (!read_status_ref(*row.value, "status", true, statuses, &weapon.status, "weapons " + row.name,
                                 error)) {
                return false;
            }
            weapons.push_back(std::move(weapon));
        } else if (row.table == kModUnits) {
            const PortJson& aura = json_member(*row.value, "aura");
            if (aura.kind == kJsonAbsent) {
                continue;
            }
            const std::string path = "units " + row.name + ".aura";
            if (aura.kind == kJsonArray) {
                // The limit per unit type matches the room that build_status_tables allows, and an
                // empty list is refused instead of being read as no aura.
                if (aura.elements.empty() || aura.elements.size() > static_cast<size_t>(kStatusAuraRoom)) {
                    return fail(error, path + " is one aura or a list of up to three");
                }
                for (size_t i = 0; i < aura.elements.size(); ++i) {
                    if (!read_aura(aura.elements[i], path + " " + std::to_string(i + 1), row, load_index,
                                   statuses, &auras, error)) {
                        return false;
                    }
                }
            } else if (!read_aura(aura, path, row, load_index, statuses, &auras, error)) {
                return false;
            }
        } else if (row.table == kModOrders) {
            const PortJson& list = json_member(*row.value, "blocks");
            if (list.kind == kJsonAbsent) {
                continue;
            }
            PortOrderBlocks order{row.id, load_index, {}};
            if (!read_effect_blocks(list, "orders " + row.name + ".blocks", 1, statuses, &order.blocks,
                                    error)) {
                return false;
            }
            // An empty list is accepted but not recorded, so the order gets no entry from this
            // load.
            if (!order.blocks.empty()) {
                orders.push_back(std::move(order));
            }
        }
    }
    // Nothing can be refused from here on. statuses replaces the old list because it began as a
    // copy of it, while the other three hold only this load's entries and are appended.
    declarations.statuses = std::move(statuses);
    declarations.weapons.insert(declarations.weapons.end(), weapons.begin(), weapons.end());
    declarations.auras.insert(declarations.auras.end(), auras.begin(), auras.end());
    declarations.orders.insert(declarations.orders.end(), orders.begin(), orders.end());
    // A push during a game acts at once.
    if (tables.live) {
        build_status_tables();
    }
    return true;
}

// --- the game's tables -------------------------------------------------------------------------------------

const PortStatusTables& status_tables() {
    return tables;
}

// Gives the start of the whole array. Entries below status_unit_capacity are the ones in use.
PortUnitStatuses* status_unit_records() {
    return unit_records;
}

PortEffectRun* effect_runs() {
    return run_list;
}

// Recomputes the extent from nothing, so records emptied since the last call drop out of it. If no
// record is in use the extent stays at its default.
void find_status_units_extent() {
    static constexpr PortUnitStatuses kEmpty{};
    status_units_extent = {};
    for (int32_t i = 0; i < status_unit_capacity; ++i) {
        if (std::memcmp(&unit_records[i], &kEmpty, sizeof kEmpty) != 0) {
            widen_record_extent(&status_units_extent, i);
        }
    }
}

// Prepares the records for a table of unit_capacity units and resets the effect runs and the
// compiled tables. The declarations are kept, so build_status_tables can compile them again.
void clear_status_records(int32_t unit_capacity) {
    // Covers the larger of the old and the new capacity, so nothing of a bigger earlier table
    // remains. Going from 1700 units to 100 clears 1700 records. Clearing the whole array instead
    // would touch pages that no game has used.
    const int32_t units = std::clamp(std::max(unit_capacity, status_unit_capacity), 0, kStatusUnitRoom);
    std::memset(static_cast<void*>(unit_records), 0, sizeof unit_records[0] * static_cast<size_t>(units));
    status_unit_capacity = std::clamp(unit_capacity, 0, kStatusUnitRoom);
    status_units_extent  = {};
    std::memset(static_cast<void*>(run_list), 0, sizeof run_list);
    effect_run_count = 0;
    tables           = PortStatusTables{};
}

// Finds a status by binary search, which relies on the sort in build_status_tables. The result
// counts from 0, whereas a unit's slot stores one more, so the two must not be compared directly.
// It gives -1 for an unknown name and while no tables are live.
int32_t status_index(std::string_view key) {
    if (!tables.live) {
        return -1;
    }
    const auto found = std::lower_bound(tables.statuses.begin(), tables.statuses.end(), key,
                                        [](const PortStatus& s, std::string_view k) { return s.key < k; });
    return found != tables.statuses.end() && found->key == key
               ? static_cast<int32_t>(found - tables.statuses.begin())
               : -1;
}

bool status_known(std::string_view key) {
    return status_index(key) >= 0;
}

// Compiles all declarations anew into a separate object and swaps it in at the end. Statuses that
// units already carry are followed by name, since adding or dropping one can shift the indexes of
// the others.
void build_status_tables() {
    std::vector<std::string> old_keys;
    const bool               was_live = tables.live;
    // The old order of keys is the only way to tell what the indexes in the unit records mean, so
    // it is saved before the tables change.
    if (was_live) {
        for (const PortStatus& s : tables.statuses) {
            old_keys.push_back(s.key);
        }
    }
    PortStatusTables built;
    for (const PortStatus& s : declarations.statuses) {
        // Merges duplicates so that the highest load index wins, whatever the order in the list.
        // At equal load indexes the one declared later wins.
        auto there = std::find_if(built.statuses.begin(), built.statuses.end(),
                                  [&](const PortStatus& m) { return m.key == s.key; });
        if (there == built.statuses.end()) {
            built.statuses.push_back(s);
        } else if (s.load_index >= there->load_index) {
            *there = s;
        }
    }
    // Byte order, a shorter key first: std::string compares so.
    std::sort(built.statuses.begin(), built.statuses.end(),
              [](const PortStatus& a, const PortStatus& b) { return a.key < b.key; });
    built.live    = true;
    // Searches the tables being built, not the live ones, so it may be called only after the sort
    // above.
    auto index_of = [&](const std::string& key) -> int32_t {
        const auto found =
            std::lower_bound(built.statuses.begin(), built.statuses.end(), key,
                             [](const PortStatus& s, const std::string& k) { return s.key < k; });
        return found != built.statuses.end() && found->key == key
                   ? static_cast<int32_t>(found - built.statuses.begin())
                   : -1;
    };
    // A weapon without a status holds -1. Several declarations for one weapon overwrite each other
    // in order, so the last one stands.
    built.weapons.fill(-1);
    for (const PortWeaponStatus& w : declarations.weapons) {
        if (w.weapon >= 0 && w.weapon < kStatusWeaponLookup) {
            built.weapons[static_cast<size_t>(w.weapon)] = static_cast<int16_t>(index_of(w.status));
        }
    }
    // A type's auras are found by first_aura and aura_count, which works only if they lie next to
    // each other in built.auras.
    built.first_aura.fill(-1);
    for (const PortAura& a : declarations.auras) {
        if (a.unit_type < 0 || a.unit_type >= kStatusTypeLookup) {
            continue;
        }
        const auto type = static_cast<size_t>(a.unit_type);
        // Leaves out auras beyond the room, and those that would land behind another type's aura
        // and break the run. The count is tested before back(), so the list cannot be empty there.
        if (built.aura_count[type] >= kStatusAuraRoom ||
            (built.aura_count[type] > 0 && built.auras.back().unit_type != a.unit_type)) {
            continue;
        }
        if (built.aura_count[type] == 0) {
            built.first_aura[type] = static_cast<int16_t>(built.auras.size());
        }
        // The index goes into a copy, and the declaration keeps only the name, which stays valid
        // across builds.
        PortAura copy     = a;
        copy.status_index = index_of(a.status);
        built.auras.push_back(std::move(copy));
        ++built.aura_count[type];
    }
    // Each order points at its own list in effect_lists, or holds -1 if it has none. A later
    // declaration for the same order takes over the entry.
    built.orders.fill(-1);
    for (const PortOrderBlocks& o : declarations.orders) {
        if (o.order < 0 || o.order >= kStatusOrderLookup) {
            continue;
        }
        std::vector<PortEffectBlock> list = o.blocks;
        for (PortEffectBlock& b : list) {
            // A removal without a name is skipped, so its ref keeps the default instead of
            // becoming the -1 of a name that was not found.
            if (b.kind == kEffectStatus || (b.kind == kEffectRemoveStatuses && !b.status.empty())) {
                b.ref = index_of(b.status);
            }
        }
        built.orders[static_cast<size_t>(o.order)] = static_cast<int16_t>(built.effect_lists.size());
        built.effect_lists.push_back(std::move(list));
    }
    // Renumbers the statuses units carry. If "slow" was at index 2, its slots hold 3; when a new
    // "burn" sorts before it, "slow" moves to 3 and the slots become 4.
    if (was_live) {
        for (int32_t u = 0; u < status_unit_capacity; ++u) {
            PortUnitStatuses& record = unit_records[u];
            for (PortStatusSlot& slot : record.slots) {
                // 0 marks a free slot, which is why stored indexes are one higher than those in
                // the tables.
                if (slot.index == 0) {
                    continue;
                }
                const size_t  old   = slot.index - 1u;
                const int32_t fresh = old < old_keys.size() ? index_of(old_keys[old]) : -1;
                // The slot holds 16 bits, so the largest index that still fits after adding one is
                // 65534.
                if (fresh >= 0 && fresh < 65535) {
                    slot.index = static_cast<uint16_t>(fresh + 1);
                } else {
                    // The status is gone: the slot is freed without its end effects.
                    slot = PortStatusSlot{};
                    // The count must follow the freed slot, because status_modifier_sum skips a
                    // record whose count is 0.
                    if (record.count > 0) {
                        --record.count;
                    }
                }
            }
        }
    }
    // Comes last, so that the live tables stay whole until the new ones are complete.
    tables = std::move(built);
}

// Forgets what later loads declared and keeps the given load itself: with 2, entries from load 3
// onward go. If one of those had replaced a status of the same key, the earlier declaration counts
// again after the rebuild.
void drop_statuses_after(uint32_t load_index) {
    auto later = [load_index](const auto& entry) { return entry.load_index > load_index; };
    std::erase_if(declarations.statuses, later);
    std::erase_if(declarations.auras, later);
    std::erase_if(declarations.weapons, later);
    std::erase_if(declarations.orders, later);
    if (tables.live) {
        build_status_tables();
    }
}

// Gives 1 for a good status and -1 for a bad one, and never 0. A side set in the declaration
// overrides the guess from the effects.
int32_t status_side(const PortStatus& s) {
    if (s.side != 0) {
        return s.side;
    }
    auto          sign = [](int32_t v) { return (v > 0) - (v < 0); };
    // Only the direction of each effect counts, not its size. Taking more damage, a longer
    // cooldown, damage over time and the two bans count against the status.
    const int32_t sum  = sign(s.move_speed) + sign(s.armor) + sign(s.damage_dealt) - sign(s.damage_taken) -
                        sign(s.attack_cooldown) + (s.life_per_second > 0 ? 1 : 0) -
                        (s.damage_per_second > 0 ? 1 : 0) - (s.cannot_attack ? 1 : 0) -
                        (s.cannot_move ? 1 : 0);
    // A tie counts as good: faster movement with more damage taken sums to 0 and gives 1.
    return sum >= 0 ? 1 : -1;
}

// Gives a third of amount times stacks and carries what is left over in remainder, so nothing is
// lost over time. With 256, one stack and remainder 0, three calls give 85, 85 and 86, which add
// up to 256 and leave 0 again.
int32_t per_tick_amount(int32_t amount, int32_t stacks, uint16_t* remainder) {
    const int64_t product = static_cast<int64_t>(amount) * stacks;
    // Works on the magnitude in 64 bits and puts the sign back at the end, so a loss and a gain of
    // the same size are divided alike.
    const int64_t t       = (product < 0 ? -product : product) + *remainder;
    *remainder            = static_cast<uint16_t>(t % 3);
    const int64_t third   = t / 3;
    return static_cast<int32_t>(product < 0 ? -third : third);
}

// Adds up one percentage over all statuses a unit carries. No limit is applied to the result here.
int64_t status_modifier_sum(const PortUnitStatuses& record, PortStatusModifier modifier) {
    if (record.count == 0) {
        return 0;
    }
    int64_t sum = 0;
    for (const PortStatusSlot& slot : record.slots) {
        // Skips free slots and indexes beyond the current tables, for instance when the tables
        // were reset, so the lookup below stays in bounds.
        if (slot.index == 0 || slot.index > tables.statuses.size()) {
            continue;
        }
        const PortStatus& s = tables.statuses[slot.index - 1u];
        int32_t           v = 0;
        switch (modifier) {
            case kModifierMoveSpeed:
                v = s.move_speed;
                break;
            case kModifierArmor:
                v = s.armor;
                break;
            case kModifierDamageDealt:
                v = s.damage_dealt;
                break;
            case kModifierDamageTaken:
                v = s.damage_taken;
                break;
            case kModifierAttackCooldown:
                v = s.attack_cooldown;
                break;
        }
        // Each stack counts in full: a move_speed of -20 with 3 stacks adds -60.
        sum += static_cast<int64_t>(v) * slot.stacks;
    }
    return sum;
}

void reset_statuses() {
    declarations = PortStatusDeclarations{};
    // Capacity 0 still clears the records of the previous game, because the larger of the two
    // capacities is used. Afterwards no unit record is in use.
    clear_status_records(0);
}
