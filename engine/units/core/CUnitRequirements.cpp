/*
 * Decides whether a unit may take an order, research or use a tech, research an upgrade or make a
 * unit type. The built-in rules are text rows that are turned into word lists once and found
 * through offset columns filled on first use. Each check clears the shared error code, applies
 * fixed tests, picks a mod's list or the built-in one and hands it to interpret. The answer is 1
 * for allowed and 0 or -1 for refused, with the reason left in error_code until something
 * overwrites it. Mod lists take part only while they are switched in force.
 */
#include "units/core/CUnitRequirements.h"

#include <array>
#include <string_view>
#include <vector>

#include "base/cheat_flags.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "port/base/port_rules.h"
#include "port/data/port_modlookups.h"
#include "port/data/port_modraces.h"
#include "port/data/port_modreqs.h"
#include "port/data/port_mutator_game.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/UnitTypeRules.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "units/tech/research_bits.h"

namespace {

// Opcodes share one word stream with unit type ids and are told apart by range. In the place of a
// test, a word below 0xFF00 asks for a count of that type; a word from 0xFF00 up that the running
// interpreter has no case for ends the check as malformed. kLevel2 and kLevel3 are not tests but
// markers that kLevelBranch jumps to.
enum : uint16_t {
    kEnd           = 0xFFFF,
    kOr            = 0xFF01,
    kProducer      = 0xFF02,
    kAnyCount      = 0xFF03,
    kAddonIs       = 0xFF04,
    kGrounded      = 0xFF05,
    kNotGrounded   = 0xFF06,
    kIdle          = 0xFF07,
    kNotBuilding   = 0xFF08,
    kNoTech        = 0xFF09,
    kNoUpgrade     = 0xFF0A,
    kNotMorphing   = 0xFF0B,
    kNoAddon       = 0xFF0C,
    kNoLink        = 0xFF0D,
    kHangarRoom    = 0xFF0E,
    kTechKnown     = 0xFF0F,
    kLinkFree      = 0xFF10,
    kNotBurrowed   = 0xFF11,
    kIsUnit        = 0xFF12,
    kIsBuilding    = 0xFF13,
    kMover         = 0xFF14,
    kArmed         = 0xFF15,
    kWorker        = 0xFF16,
    kFlyingBuild   = 0xFF17,
    kTransport     = 0xFF18,
    kSingleEntity  = 0xFF19,
    kSubunit       = 0xFF1A,
    kHasMines      = 0xFF1B,
    kHero          = 0xFF1C,
    kRightClicks   = 0xFF1D,
    kHallucination = 0xFF1E,
    kLevelBranch   = 0xFF1F,
    kLevel2        = 0xFF20,
    kLevel3        = 0xFF21,
    kDisabledBtn   = 0xFF22,
    kNever         = 0xFF23,
    kExpansion     = 0xFF24,
    kTechNeeded    = 0xFF25,
    kIsBurrowed    = 0xFF26,
};

// Bits of cheat_flags(). Inside the lists kCheatTech lets the tech tests pass, and kCheatCount
// satisfies the plain counts and the addon test of unit-type lists.
inline constexpr uint32_t kCheatTech   = 0x1000;
inline constexpr uint32_t kCheatCount  = 0x2000;
// These two ids do double duty: a building holds them while it researches nothing, and the checks
// reject them as ids to ask about.
inline constexpr int      kNoTechId    = 44;
inline constexpr int      kNoUpgradeId = 61;

// One code serves the whole module and the next check overwrites it, so a caller has to read it
// before asking again.
int32_t error_code         = 0;
// While false, mod_data_list hands out empty lists: classic types fall back to the built-in rows
// and mod unit types cannot be made.
bool    mod_lists_in_force = false;

// --- the built-in tables, written in the notation of the modding documents and turned into words once:
// "ids: clause, clause" with tests of a clause joined by " | ", "FFxx n" an opcode with its operand, a bare
// number a count test, and ", then FF20, ..." / ", then FF21, ..." the lists of the next upgrade levels.

const char* const kUnitLists[] = {
    "0: FF02 111, FF08, FF05",
    "1: FF02 111, FF08, FF05, 117, 112",
    "2: FF02 113, FF05, FF08",
    "3: FF02 113, FF05, FF08, 123",
    "5: FF02 113, FF05, FF08, FF04 120",
    "7: FF02 106, FF08, FF05",
    "8: FF02 114, FF08, FF05",
    "9: FF02 114, FF08, FF05, FF04 115, 116",
    "11: FF02 114, FF08, FF05, FF04 115",
    "12: FF02 114, FF08, FF05, FF04 115, 118",
    "32: FF02 111, FF08, FF05, 112",
    "14: FF02 108, FF10, FF07",
    "34: FF24, FF02 111, FF08, FF05, 112",
    "58: FF24, FF02 114, FF08, FF05, FF04 115, 123",
    "37: FF02 35, 142",
    "38: FF02 35, 135",
    "39: FF02 35, 140",
    "41, 42: FF02 35",
    "43, 47: FF02 35, 141 | FF03 137",
    "44: FF02 43, 137",
    "45: FF02 35, 138",
    "46: FF02 35, 136",
    "50: FF02 130, FF05",
    "62: FF24, FF02 43, 137",
    "103: FF24, FF02 38, FF25 32",
    "64: FF02 154, FF08",
    "65: FF02 160",
    "66: FF02 160, 164",
    "67: FF02 160, 165",
    "69: FF02 155",
    "70: FF02 167",
    "71: FF02 167, 170",
    "72: FF02 167, 169",
    "73: FF02 72 | FF02 82, FF0E",
    "83: FF02 155, 171",
    "85: FF02 83 | FF02 81, FF0E",
    "84: FF02 155, 159",
    "60: FF24, FF02 167",
    "61: FF24, FF02 160, 165",
    "106, 109, 110: FF02 7, FF0B",
    "107: FF02 106, FF0C, FF07, 112",
    "108: FF02 106, FF0C, FF07, 117",
    "111, 122: FF02 7, FF0B, 106",
    "112, 113, 125: FF02 7, FF0B, 111",
    "114, 123: FF02 7, FF0B, 113",
    "115: FF02 114, FF0C, FF07",
    "116: FF02 7, FF0B, 114",
    "117, 118: FF02 116, FF0C, FF07",
    "120: FF02 113, FF0C, FF07",
    "124: FF02 7, FF0B, 122",
    "131, 143: FF02 41, FF11",
    "132: FF02 131, 142, FF07",
    "133: FF02 132, 138, FF07",
    "142, 139: FF02 41, FF11, 131 | FF03 132 | FF03 133",
    "135: FF02 41, FF11, 142",
    "136, 140, 134: FF02 41, FF11, 133",
    "137: FF02 141, FF07, 133",
    "138, 141: FF02 41, FF11, 132 | FF03 133",
    "144: FF02 143, 139",
    "146: FF02 143, 142",
    "149: FF02 41",
    "154, 156, 157: FF02 64",
    "155, 163, 167: FF02 64, 164",
    "159, 171: FF02 64, 155",
    "160, 166: FF02 64, 154",
    "162: FF02 64, 166",
    "164, 172: FF02 64, 160",
    "165: FF02 64, 163",
    "169: FF02 64, 167",
    "170: FF02 64, 167, 165",
};

// A row with nothing after the colon, as for 36 and 102, gives a list without clauses, which
// interpret accepts unless the unit is a hallucination. FF1E in a row is what opens its orders to
// hallucinations.
const char* const kOrderLists[] = {
    "0, 1, 23, 92, 100, 133: FF1E",
    "2, 3, 8, 9, 11, 12: FF12, FF1E",
    "4, 22: FF1A, FF1E",
    "5, 95: FF02 125",
    "6, 10, 13, 14, 157, 21, 49, 152: FF14, FF1E",
    "64: FF02 73, FF1E",
    "65, 165: FF02 85",
    "20: FF02 13",
    "50, 52, 57, 53, 54, 56: FF02 72 | FF02 82, FF1E",
    "58, 7, 62, 59, 60, 61: FF02 83 | FF02 81, FF1E",
    "51, 55: FF02 72 | FF02 82 | FF02 83 | FF02 81, FF1E",
    "18: FF02 124 | FF02 144 | FF02 146 | FF02 162",
    "19: FF02 124 | FF02 144 | FF02 146 | FF02 162 | FF02 209 | FF02 210 | FF02 211 | FF02 212 | FF02 213",
    "25, 26, 70: FF02 41",
    "30, 33, 34, 35: FF02 7",
    "31, 32: FF02 64",
    "36, 102:",
    "39, 40: FF13",
    "15: FF02 106",
    "46: FF02 134, FF0D",
    "108, 27, 28, 29: FF02 45 | FF02 49",
    "41: FF02 36 | FF02 59",
    "69, 79, 80, 81, 82, 84, 85, 86, 90: FF16",
    "71: FF17, FF06",
    "72: FF17, FF05",
    "74: FF17",
    "155: FF02 197 | FF02 198 | FF02 199",
    "77: FF02 35, FF1E",
    "78: FF02 131 | FF02 132 | FF02 133",
    "111, 112, 94: FF18",
    "93: FF18 | FF02 42",
    "97: FF19",
    "101: FF02 143 | FF02 131 | FF02 132 | FF02 133",
    "103: FF02 144 | FF02 146",
    "104: FF02 43",
    "107: FF1D, FF1E",
    "67: FF02 172",
    "140: FF02 33",
    "123, 125, 127, 128, 129: FF02 14",
    "126: FF02 1",
    "130: FF02 71 | FF02 86, FF1E",
    "131: FF02 71 | FF02 86",
    "134, 135: FF02 50, FF1E",
    "136: FF02 50 | FF02 47, FF1E",
    "166: FF02 89 | FF02 90 | FF02 95 | FF02 93 | FF02 94 | FF02 96, FF1E",
    "167: FF02 209 | FF02 210 | FF02 211 | FF02 212 | FF02 213",
    "168, 169: FF02 205 | FF02 206 | FF02 207 | FF02 208",
    "170, 171: FF02 203 | FF02 209 | FF02 210 | FF02 211 | FF02 212 | FF02 213",
    "175, 176, 177, 178: FF02 34",
    "182: FF02 63",
};

// Techs without a row cannot be researched through this table. 4 and 6 are missing here, yet their
// rows in kTechUseLists do not ask for FF0F, so using them needs no research.
const char* const kTechResearchLists[] = {
    "0: FF02 112, FF07, FF05",
    "1, 10: FF02 117, FF07, FF05",
    "3, 5: FF02 120, FF07, FF05",
    "2, 7: FF02 116, FF07, FF05",
    "8: FF02 118, FF07, FF05",
    "9: FF02 115, FF07, FF05",
    "24, 30: FF24, FF02 112, FF07, FF05",
    "11: FF02 131 | FF02 132 | FF02 133, FF07",
    "13, 18, 17: FF02 138, FF07",
    "15, 16: FF02 136, FF07",
    "32: FF24, FF02 135, 132 | 133, FF07",
    "19, 20: FF02 165, FF07",
    "21, 22: FF02 170, FF07",
    "25: FF24, FF02 169, FF07",
    "27, 29, 31: FF24, FF02 165, FF07",
};

// The common opening FF1C | FF0F holds for a hero type or a known tech. Neither test refuses
// outright, which is what lets them stand as alternatives. The producer clause lists the types
// that may use the tech.
const char* const kTechUseLists[] = {
    "0: FF1C | FF0F, FF02 0 | FF02 32 | FF02 20 | FF02 10",
    "1: FF1C | FF0F, FF02 1 | FF02 99 | FF02 104 | FF02 100 | FF02 16",
    "3: FF1C | FF0F, FF1B, FF02 2 | FF02 19",
    "4: FF02 107",
    "5: FF1C | FF0F, FF02 5 | FF02 30 | FF02 23 | FF02 25",
    "2, 7: FF1C | FF0F, FF02 9 | FF02 22",
    "6: FF02 9 | FF02 22",
    "8: FF1C | FF0F, FF02 12 | FF02 28 | FF02 29 | FF02 102",
    "9: FF1C | FF0F, FF02 8 | FF02 21",
    "10: FF1C | FF0F, FF02 1 | FF02 99 | FF02 104 | FF02 100 | FF02 16 | FF02 51",
    "24: FF0F, FF02 34",
    "34: FF02 34",
    ("11: FF1C | FF0F, FF02 103 | FF02 41 | FF02 50 | FF02 46 | FF02 37 | FF02 38 | FF02 52 | FF02 54 | FF02 "
     "53"),
    "12: FF02 45 | FF02 49",
    "13: FF1C | FF0F, FF02 49 | FF02 45",
    "18: FF02 49 | FF02 45",
    "14: FF02 52 | FF02 46, FF11",
    "15: FF1C | FF0F, FF02 52 | FF02 46, FF11",
    "16: FF1C | FF0F, FF02 46 | FF02 52 | FF02 104 | FF02 51, FF11",
    "17: FF1C | FF0F, FF02 45 | FF02 49 | FF02 51, FF11",
    "19: FF1C | FF0F, FF02 67 | FF02 79 | FF02 51",
    "20: FF1C | FF0F, FF02 67 | FF02 79",
    "23: FF02 67",
    "21, 22: FF1C | FF0F, FF02 86 | FF02 71",
    "25: FF1C | FF0F, FF02 60 | FF02 98",
    "28: FF24, FF02 61",
    "27, 31: FF0F, FF02 63",
    "29: FF02 63",
    "30: FF02 34, FF0F",
    "32: FF24, FF0F, FF02 38",
};

// What stands before FF1F applies at every level. At level 0 the check then meets the end word; at
// level 1 it jumps behind FF20 and at level 2 behind FF21. Upgrade 0 thus needs type 116 for its
// second and third level but not for its first.
const char* const kUpgradeLists[] = {
    "0, 7: FF02 122, FF05, FF07, FF1F, then FF20, 116, then FF21, 116",
    "1, 2, 8, 9: FF02 123, FF05, FF07, FF1F, then FF20, 116, then FF21, 116",
    "3, 10, 11: FF02 139, FF07, FF1F, then FF20, 132 | FF03 133, then FF21, 133",
    "4, 12: FF02 141 | FF02 137, FF07, FF1F, then FF20, 132 | FF03 133, then FF21, 133",
    "5, 13: FF02 166, FF07, FF1F, then FF20, 165, then FF21, 165",
    "6, 14: FF02 164, FF07, FF1F, then FF20, 169, then FF21, 169",
    "15: FF02 166, FF07, FF1F, then FF20, 164, then FF21, 164",
    "16: FF02 112, FF05, FF07",
    "17: FF02 120, FF05, FF07",
    "19: FF02 116, FF05, FF07",
    "20, 21: FF02 117, FF05, FF07",
    "22: FF02 115, FF05, FF07",
    "23: FF02 118, FF05, FF07",
    "24, 25, 26: FF02 132 | FF02 133, FF07",
    "27: FF02 142, FF07",
    "28: FF02 142, FF07, 133",
    "29, 30: FF02 135, FF07",
    "31: FF02 138, FF07",
    "32: FF02 136, FF07",
    "33: FF02 164, FF07",
    "34: FF02 163, FF07",
    "35, 36, 37: FF02 171, FF07",
    "38, 39: FF02 159, FF07",
    "40: FF02 165, FF07",
    "41, 42, 43: FF02 169, FF07",
    "44: FF02 170, FF07",
    "47: FF24, FF02 169, FF07",
    "51: FF24, FF02 112, FF05, FF07",
    "49: FF24, FF02 165, FF07",
    "52, 53: FF24, FF02 140, FF07",
    "54: FF24, FF02 120, FF07, 123",
    "60: FF23",
};

// Text without the separator comes back as one part, and empty text as one empty part. The parts
// are views into the input, which has to outlive them; the table rows are literals, so they do.
std::vector<std::string_view> split(std::string_view text, std::string_view by) {
    std::vector<std::string_view> parts;
    size_t                        start = 0;
    for (;;) {
        const size_t at = text.find(by, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + by.size();
    }
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Four characters that begin with FF are read as hex, other tokens as decimal: FF1F becomes 0xFF1F
// and 111 stays 111. Characters are not checked, so rows must use capital hex digits and no signs.
uint16_t parse_word(std::string_view token) {
    const bool hex = token.size() == 4 && token.substr(0, 2) == "FF";
    uint32_t   v   = 0;
    for (char c : token) {
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(c >= 'A' ? c - 'A' + 10 : c - '0');
    }
    return static_cast<uint16_t>(v);
}

void append_list(std::vector<uint16_t>& out, std::string_view body) {
    body = trim(body);
    // An empty body has to stop here. split would return one empty token, parse_word would read it
    // as 0, and the list would gain a count test for type 0.
    if (body.empty()) {
        return;
    }
    for (std::string_view clause : split(body, ", ")) {
        bool first = true;
        for (std::string_view test : split(clause, " | ")) {
            if (!first) {
                // Alternatives get a separator word, clauses do not. "FF02 72 | FF02 82, FF1E"
                // becomes FF02, 72, FF01, FF02, 82, FF1E, and interpret knows a clause is over
                // when no kOr follows a test.
                out.push_back(kOr);
            }
            first = false;
            for (std::string_view token : split(trim(test), " ")) {
                out.push_back(parse_word(token));
            }
        }
    }
}

// Flattens the rows into one array of id, list words and end word, with each further level as
// marker, words and end word. The leading 0 keeps lists away from offset 0, which the columns use
// for "no list". In the upgrade table id 0 sits at word 1 with its list from word 2, FF20 at 8,
// FF21 at 11, and id 7 at 14.
template <size_t N>
std::vector<uint16_t> build_table(const char* const (&lines)[N]) {
    std::vector<uint16_t> words{0};
    for (const char* line : lines) {
        const std::string_view              text(line);
        const size_t                        colon  = text.find(':');
        const std::vector<std::string_view> levels = split(text.substr(colon + 1), ", then ");
        // Ids that share a list each get an entry of their own, in the order written.
        for (std::string_view id : split(text.substr(0, colon), ", ")) {
            words.push_back(parse_word(trim(id)));
            for (size_t level = 0; level < levels.size(); ++level) {
                std::string_view body = levels[level];
                if (level > 0) {
                    // A later level opens with its marker. For "FF20, 116" the marker word is
                    // stored, then its four characters and the comma are cut off, and 116 is left
                    // for append_list.
                    const std::vector<std::string_view> head = split(trim(body), ", ");
                    words.push_back(parse_word(trim(head[0])));
                    body = trim(body).substr(head[0].size());
                    if (!body.empty()) {
                        body.remove_prefix(1);
                    }
                }
                append_list(words, body);
                words.push_back(kEnd);
            }
        }
    }
    // An end word in the place of an id tells rebuild_column that the table is over.
    words.push_back(kEnd);
    return words;
}

// The tables are built on the first call and not changed afterwards, so pointers into them hold
// for the rest of the run. The five entries must stand in the order of RequirementKind's values,
// because the kind is the index.
const std::vector<uint16_t>& table_words(RequirementKind kind) {
    static const std::array<std::vector<uint16_t>, 5> tables = {
        build_table(kUnitLists), build_table(kOrderLists), build_table(kTechResearchLists),
        build_table(kTechUseLists), build_table(kUpgradeLists)};
    return tables[static_cast<size_t>(kind)];
}

// --- unit state the lists read

uint16_t queue_entry(const CUnit* u, int k) {
    // k counts from the head of the ring, not from the start of the array, so 0 is the entry at
    // the head and 4 the fifth one.
    return u->build_queue[(u->build_queue_slot + k) % kBuildQueueSize];
}

bool grounded(const CUnit* u) {
    return (u->status & kUnitGroundedBuilding) != 0;
}

bool building_addon(const CUnit* u) {
    // The secondary order alone is not enough: the building must be grounded and the unit it
    // builds unfinished, so a completed addon no longer keeps it busy.
    return u->secondary_order_id == 37 && grounded(u) && u->current_build_unit != nullptr &&
           !(u->current_build_unit->status & kUnitCompleted);
}

bool type_flag(const CUnit* u, uint32_t flag) {
    return (units_dat.flags[u->unit_type] & flag) != 0;
}

int hangar_inside(const CUnit* u) {
    return u->variant1.hangar.inside_count;
}

int hangar_outside(const CUnit* u) {
    return u->variant1.hangar.outside_count;
}

bool is_transport(const CUnit* u) {
    if (u->status & kUnitHallucination) {
        return false;
    }
    // Type 42 counts as a transport once its owner has upgrade 24. Other types go by the space in
    // the table.
    if (u->unit_type == 42 && get_upgrade_level(u->owner, 24) == 0) {
        return false;
    }
    return units_dat.space_provided[u->unit_type] != 0;
}

int hangar_room(const CUnit* u) {
    // The conditions below group as (hero or upgrade) ? more : less, so a hero type has the larger
    // hangar without the upgrade. A type without a case gets 0, which means no room at all.
    const bool hero = type_flag(u, kTypeHero);
    switch (u->unit_type) {
        case 72:
        case 82:
            return hero || get_upgrade_level(u->owner, 43) ? 8 : 4;
        case 81:
        case 83:
            return hero || get_upgrade_level(u->owner, 36) ? 10 : 5;
        default:
            return 0;
    }
}

int queued_children(const CUnit* u) {
    int n = 0;
    // A count does not depend on order, so this walks the raw array instead of starting at the
    // head slot.
    for (int k = 0; k < kBuildQueueSize; ++k) {
        const uint16_t t = u->build_queue[k];
        n += t == 73 || t == 85;
    }
    return n;
}

int refuse(int32_t code, int result) {
    // Stores the reason and passes the result through, so that a check can refuse in a single
    // return statement.
    error_code = code;
    return result;
}

// A list that breaks the rules of its format ends the check as a list that never allows.
int malformed() {
    return refuse(kReqNever, 0);
}

bool count_type_ok(uint16_t type) {
    // Screens a type word from a list before it is used to ask for a player's counts. A word that
    // fails makes the list malformed.
    return type < kUnitTypeRoom && static_cast<int32_t>(type) < unit_type_count_value;
}

// Word reads that never leave the program.
struct Words {
    RequirementList list;
    bool            read(size_t at, uint16_t* out) const {
                   if (list.words == nullptr || at >= list.size) {
                       return false;
        }
                   *out = list.words[at];
                   return true;
    }
};

bool owner_rules(int player, const CUnit* u, int* result) {
    // The first test that fails sets the code, so another player's unfinished unit is reported as
    // kReqOtherOwner. result is written on failure only; callers return it just when this gives
    // false.
    if (u->owner != player) {
        *result = refuse(kReqOtherOwner, 0);
        return false;
    }
    if (!(u->status & kUnitCompleted)) {
        *result = refuse(kReqNotCompleted, 0);
        return false;
    }
    if (unit_is_disabled(u)) {
        *result = refuse(kReqDisabled, 0);
        return false;
    }
    return true;
}

bool mod_list_present(RequirementList list) {
    return list.words != nullptr && list.size > 0;
}

RequirementList mod_data_list(int map, bool edited, int id) {
    // The result borrows the mod data's vector and must not outlive it. edited chooses between the
    // mod's edit of a classic row and a new row's own list.
    const std::vector<uint16_t>* words = mod_lists_in_force ? mod_requirement_list(map, edited, id) : nullptr;
    return words != nullptr ? RequirementList{words->data(), words->size()} : RequirementList{};
}

// A classic row's list as the mod edits it.
RequirementList mod_script(int map, int id) {
    return mod_data_list(map, true, id);
}

// A new row's own list.
RequirementList mod_list(int map, int id) {
    return mod_data_list(map, false, id);
}

// A new type's build style is that of the classic type it looks like.
int looks_like(int type) {
    // Classic types, and ids past the count, stand for themselves.
    return type >= kFirstModUnitType && type < unit_type_count() && type < kUnitTypeRoom
               ? mod_unit_classic_type(type)
               : type;
}

// Walks the table from word 1 and stores where each id's list begins, one word past the id. In the
// upgrade table 0 gets offset 2, the level entries at words 8 and 11 are recognised by their
// markers and passed over, and 7 gets 15.
template <size_t N>
void rebuild_column(uint16_t (&column)[N], RequirementKind kind, int classic, int mod_first, int mod_end) {
    const Words w{builtin_requirement_table(kind)};
    size_t      pos = 1;
    uint16_t    id  = 0;
    while (w.read(pos, &id) && id != kEnd) {
        if (id != kLevel2 && id != kLevel3 && id < classic && static_cast<size_t>(id) < N) {
            column[id] = static_cast<uint16_t>(pos + 1);
        }
        uint16_t word = 0;
        ++pos;
        while (w.read(pos, &word) && word != kEnd) {
            ++pos;
        }
        ++pos;
    }
    // Ids without a row are set to 0, so that later checks see "no list" instead of starting
    // another rebuild. The loop after this does the same for the given range of mod ids; passing
    // 0, 0 leaves that range empty.
    for (int i = 0; i < classic && static_cast<size_t>(i) < N; ++i) {
        if (column[i] == kRequirementOffsetUnbuilt) {
            column[i] = 0;
        }
    }
    for (int i = mod_first; i < mod_end && static_cast<size_t>(i) < N; ++i) {
        if (column[i] == kRequirementOffsetUnbuilt) {
            column[i] = 0;
        }
    }
}

// Both interpreters: the order, tech and upgrade lists (unit_list false) and the unit-type lists.
int interpret(int id, int player, const CUnit* u, RequirementList list, size_t offset, bool unit_list) {
    // All clauses must hold, and within a clause one passing test is enough. Tests such as
    // kGrounded or kIdle refuse on the spot, though, even before an alternative is read. Only
    // those that merely leave passed unchanged work as alternatives: kProducer, kAnyCount,
    // kTechKnown, kTransport, kHero and plain counts.
    const Words    w{list};
    const uint32_t cheats           = cheat_flags();
    // producer_seen stays true until a kProducer operand matches the unit. A miss before that sets
    // wrong_producer and the match clears both. For a unit of type 132 and "FF02 131 | FF02 132 |
    // FF02 133", the first miss sets wrong_producer, the match clears it, and the last miss
    // changes nothing.
    bool           producer_seen    = true;
    bool           wrong_producer   = false;
    bool           hallucination_ok = false;
    size_t         p                = offset;
    uint16_t       word             = 0;
    if (!w.read(p, &word)) {
        return malformed();
    }
    while (word != kEnd) {
        // passed counts the tests of this clause that held. hard is dropped when the player has a
        // completed unit of a producer type the clause names.
        uint64_t passed = 0;
        bool     hard   = true;
        for (;;) {
            uint16_t op = 0;
            if (!w.read(p++, &op)) {
                return malformed();
            }
            uint16_t operand = 0;
            // kAddonIs and kTechNeeded carry an operand in unit lists; in the other lists they are
            // unknown words and end as malformed. The operand of kTechNeeded is a tech, so it
            // skips the type test and is bounded in its own case.
            if (op == kProducer || op == kAnyCount || (unit_list && (op == kAddonIs || op == kTechNeeded))) {
                if (!w.read(p++, &operand)) {
                    return malformed();
                }
                if (op != kTechNeeded && !count_type_ok(operand)) {
                    return malformed();
                }
            }
            switch (op) {
                case kProducer:
                    // Having the producer somewhere softens a miss: the clause does not end as
                    // kReqNotMet, and the asking unit can be refused as the wrong producer
                    // instead.
                    if (player_completed_count(operand, player) != 0) {
                        hard = false;
                    }
                    if (u->unit_type == operand) {
                        ++passed;
                        wrong_producer = false;
                        producer_seen  = false;
                    } else if (producer_seen) {
                        wrong_producer = true;
                    }
                    break;
                case kAnyCount:
                    // Adds player_unit_count to the completed count, where a bare number in a list
                    // looks at the completed count alone.
                    passed += static_cast<uint64_t>(player_unit_count(operand, player)) +
                              player_completed_count(operand, player);
                    break;
                case kGrounded:
                    if (!grounded(u)) {
                        return refuse(kReqNotGroundedBuild, 0);
                    }
                    ++passed;
                    break;
                case kIdle:
                    if (unit_list ? unit_is_producing(u)
                                  : (queue_entry(u, 0) != kNoUnitType || building_addon(u) ||
                                     building_constructing_unfinished(u))) {
                        return refuse(kReqBusy, 0);
                    }
                    // An empty queue does not make a building idle: a running tech or upgrade
                    // shows as a value other than the "none" ids.
                    if (u->variant1.building.tech_in_research != kNoTechId ||
                        u->variant1.building.upgrade_in_research != kNoUpgradeId) {
                        return refuse(kReqBusy, 0);
                    }
                    ++passed;
                    break;
                case kNotBuilding:
                    if (building_addon(u) || building_constructing_unfinished(u)) {
                        return refuse(kReqBusy, 0);
                    }
                    ++passed;
                    break;
                case kNoTech:
                    if (u->variant1.building.tech_in_research != kNoTechId) {
                        return refuse(kReqBusy, 0);
                    }
                    ++passed;
                    break;
                case kNoUpgrade:
                    if (u->variant1.building.upgrade_in_research != kNoUpgradeId) {
                        return refuse(kReqBusy, 0);
                    }
                    ++passed;
                    break;
                case kNotBurrowed:
                    // In unit lists a burrowed unit is refused whoever runs it. In the other lists
                    // a burrowed unit with its ai pointer set still passes.
                    if ((u->status & kUnitBurrowed) && (unit_list || u->ai == nullptr)) {
                        return refuse(kReqBusy, 0);
                    }
                    ++passed;
                    break;
                case kDisabledBtn:
                    return refuse(kReqOfferedDisabled, -1);
                case kNever:
                    return refuse(kReqNever, 0);
                case kExpansion:
                    if (expansion_mode == 0) {
                        return refuse(kReqNoExpansion, 0);
                    }
                    ++passed;
                    break;
                case kIsBurrowed:
                    if (!(u->status & kUnitBurrowed)) {
                        // The same state refuses with -1 in a unit list and with 0 in the others.
                        return refuse(kReqBusy, unit_list ? -1 : 0);
                    }
                    ++passed;
                    break;
                default:
                    if (unit_list) {
                        switch (op) {
                            case kAddonIs:
                                if ((cheats & kCheatCount) ||
                                    (u->variant1.building.addon != nullptr &&
                                     u->variant1.building.addon->unit_type == operand)) {
                                    ++passed;
                                    break;
                                }
                                // If the unit is already known to be the wrong producer, the error
                                // code is left as it was and the result alone carries the refusal.
                                // kNoAddon below does the same with 0.
                                return wrong_producer ? -1 : refuse(kReqAddonState, -1);
                            case kNotMorphing:
                                if (u->unit_type == 7 && u->order_id == 33) {
                                    return refuse(kReqBusy, 0);
                                }
                                ++passed;
                                break;
                            case kNoAddon:
                                if (u->variant1.building.addon != nullptr) {
                                    return wrong_producer ? 0 : refuse(kReqAddonState, 0);
                                }
                                ++passed;
                                break;
                            case kHangarRoom: {
                                // 255 makes a type without a hangar fail, since hangar_room gives
                                // it 0. Types 72 and 82 also count the children that are outside;
                                // 81 and 83 do not. A type 72 without the upgrade, with 2 inside,
                                // 1 outside and 1 queued, has reached its 4 and is refused.
                                int c = 255;
                                if (u->unit_type == 72 || u->unit_type == 82) {
                                    c = hangar_inside(u) + hangar_outside(u) + queued_children(u);
                                } else if (u->unit_type == 81 || u->unit_type == 83) {
                                    c = hangar_inside(u) + queued_children(u);
                                }
                                if (c >= hangar_room(u)) {
                                    return refuse(kReqNoRoom, 0);
                                }
                                ++passed;
                                break;
                            }
                            case kLinkFree:
                                if (u->variant2.link.linked != nullptr) {
                                    return refuse(kReqNoRoom, 0);
                                }
                                ++passed;
                                break;
                            case kTechNeeded:
                                // The operand is compared with kTechRoom before the lookup, so a
                                // word past the table counts as a missing tech.
                                if (!(cheats & kCheatTech) &&
                                    (operand >= kTechRoom || !get_tech_researched(player, operand))) {
                                    return refuse(kReqTechMissing, -1);
                                }
                                ++passed;
                                break;
                            default:
                                // An unknown opcode or a type out of range is refused as malformed
                                // rather than skipped, because a word that cannot be read leaves
                                // the rest of the list without a known meaning.
                                if (op >= 0xFF00 || !count_type_ok(op)) {
                                    return malformed();
                                }
                                // With the count cheat each plain count is at least 1, so the
                                // clause passes without the building.
                                passed +=
                                    player_completed_count(op, player) + ((cheats & kCheatCount) ? 1 : 0);
                                break;
                        }
                        break;
                    }
                    switch (op) {
                        case kNotGrounded:
                            if (grounded(u)) {
                                return refuse(kReqGroundedBuild, 0);
                            }
                            ++passed;
                            break;
                        case kNoLink:
                            // The link matters for types 108 and 134; other types pass this test
                            // whatever they hold.
                            if ((u->unit_type == 108 || u->unit_type == 134) &&
                                u->variant2.link.linked != nullptr) {
                                return refuse(kReqNotMet, 0);
                            }
                            ++passed;
                            break;
                        case kTechKnown:
                            // Here id is the tech being asked about. Type 103 has tech 11 without
                            // research, and the range test protects the lookup for other ids.
                            if ((id == 11 && u->unit_type == 103) || (cheats & kCheatTech) ||
                                (id >= 0 && id < kTechRoom && get_tech_researched(player, id))) {
                                ++passed;
                            }
                            break;
                        case kIsUnit:
                        case kIsBuilding:
                            // One comparison serves both opcodes. It goes by the grounded status
                            // bit, not by the type, so a building without that bit passes kIsUnit.
                            if (grounded(u) != (op == kIsBuilding)) {
                                return refuse(kReqWrongKind, 0);
                            }
                            ++passed;
                            break;
                        case kMover: {
                            // Takes the kind with its exceptions, so a burrowed type 103 has kind
                            // 3 and cannot be given these orders.
                            const int kind = unit_right_click_kind(u);
                            if (grounded(u) || kind == 0 || kind == 3) {
                                return refuse(kReqWrongKind, 0);
                            }
                            ++passed;
                            break;
                        }
                        case kArmed:
                        case kWorker:
                        case kFlyingBuild:
                        case kSingleEntity:
                        case kSubunit: {
                            const bool ok = op == kArmed          ? unit_has_weapon(u)
                                            : op == kWorker       ? type_flag(u, kTypeWorker)
                                            : op == kFlyingBuild  ? type_flag(u, kTypeFlyingBuilding)
                                            : op == kSingleEntity ? type_flag(u, kTypeSingleEntity)
                                                                  : type_flag(u, kTypeSubunit);
                            if (!ok) {
                                return refuse(kReqWrongKind, 0);
                            }
                            ++passed;
                            break;
                        }
                        case kTransport:
                            // Adds 0 instead of refusing, which is what makes "FF18 | FF02 42"
                            // work: type 42 without its upgrade still passes by the second test.
                            passed += is_transport(u) ? 1 : 0;
                            break;
                        case kHasMines:
                            if (u->variant1.mines.mine_count == 0) {
                                return refuse(kReqNotMet, 0);
                            }
                            ++passed;
                            break;
                        case kHero:
                            passed += type_flag(u, kTypeHero) ? 1 : 0;
                            break;
                        case kRightClicks:
                            if (unit_right_click_kind(u) == 0) {
                                return refuse(kReqNotMet, 0);
                            }
                            ++passed;
                            break;
                        case kHallucination:
                            // Only remembered here. The hallucination test runs after the last
                            // clause, so this word may stand anywhere in the list.
                            hallucination_ok = true;
                            ++passed;
                            break;
                        case kLevelBranch: {
                            const int level =
                                id >= 0 && id < kUpgradeRoom ? get_upgrade_level(player, id) : 0;
                            // Levels 1 and 2 jump ahead; level 0, and a level above 2, read on
                            // from here. For upgrade 0 at level 1 the loop passes the end word,
                            // sees FF20 behind it, stops just past that marker, and 116 becomes
                            // the next clause.
                            if (level == 1 || level == 2) {
                                // Skip to this upgrade's marker; its chain of level entries ends at an end
                                // word that no level entry follows.
                                const uint16_t marker = level == 1 ? kLevel2 : kLevel3;
                                uint16_t       at     = 0;
                                for (;;) {
                                    if (!w.read(p, &at)) {
                                        return malformed();
                                    }
                                    ++p;
                                    if (at == marker) {
                                        break;
                                    }
                                    uint16_t next = 0;
                                    if (at == kEnd &&
                                        (!w.read(p, &next) || (next != kLevel2 && next != kLevel3))) {
                                        return malformed();
                                    }
                                }
                            }
                            ++passed;
                            break;
                        }
                        default:
                            if (op >= 0xFF00 || !count_type_ok(op)) {
                                return malformed();
                            }
                            passed += player_completed_count(op, player);
                            break;
                    }
                    break;
            }
            // Looks at the next word without consuming it. kOr keeps the loop in this clause;
            // another word opens the next clause or ends the list.
            if (!w.read(p, &word)) {
                return malformed();
            }
            if (word != kOr) {
                break;
            }
            ++p;
        }
        // For orders, techs and upgrades a clause that leaves the unit as the wrong producer ends
        // the check, before a missing requirement could be reported.
        if (!unit_list && wrong_producer) {
            return refuse(kReqWrongProducer, 0);
        }
        // Type 1 needs 117 and 112. With no completed 117 that clause has passed 0 and hard still
        // true, so the answer is kReqNotMet with -1.
        if (passed == 0 && hard) {
            return refuse(kReqNotMet, -1);
        }
    }
    if (unit_list) {
        // Unit lists judge the producer after the last clause, so a missing requirement is
        // reported first. Asking a 113 for type 0 while the player has a completed 111 passes the
        // producer clause softly and, if the rest holds, ends here.
        return wrong_producer ? refuse(kReqWrongProducer, -1) : 1;
    }
    // Hallucinations are refused unless the list has allowed them, so a new order row without FF1E
    // stays closed to them.
    if ((u->status & kUnitHallucination) && !hallucination_ok) {
        return refuse(kReqHallucination, 0);
    }
    return 1;
}

}  // namespace

RequirementList builtin_requirement_table(RequirementKind kind) {
    const std::vector<uint16_t>& words = table_words(kind);
    return {words.data(), words.size()};
}

void set_mod_requirement_lists(bool in_force) {
    // Flips the switch and nothing else. The offset columns need no rebuild, because mod lists are
    // looked up by id and do not go through them.
    mod_lists_in_force = in_force;
}

bool mod_requirement_lists_in_force() {
    return mod_lists_in_force;
}

bool race_may_make_unit(int unit_type, int player) {
    // Both must agree: the player's race may make the type, and the type is available to the
    // player.
    return race_may_make(unit_type, player) && unit_type_available(unit_type, player);
}

int worker_race(const CUnit* unit) {
    if (unit == nullptr) {
        return -1;
    }
    const int type = looks_like(unit->unit_type);
    // A mod type is judged by the classic type it looks like. Types other than these three give
    // -1, which callers take as "not a worker".
    const int race = type == 41 ? 0 : type == 7 ? 1 : type == 64 ? 2 : -1;
    if (race < 0) {
        return -1;
    }
    // Only the classic slots play a mod race.
    const int            slot  = unit->owner;
    const PortRaceRules* rules = mod_rules_on != 0 && slot >= 0 && slot < kClassicPlayerSlots
                                     ? mod_race_rules(player_mod_race(slot))
                                     : nullptr;
    // The mod race's build style replaces the unit's own only if that race is based on the
    // worker's race. A type 7 whose owner plays a mod race based on 1 with build 0 gives 0, and so
    // builds by order 25 instead of 30.
    if (rules != nullptr && rules->build >= 0 && mod_race_base(player_mod_race(slot)) == race) {
        return rules->build;
    }
    return race;
}

int worker_build_order(const CUnit* unit, int fallback) {
    constexpr int kBuildOrders[3] = {25, 30, 31};  // morph, construct, warp
    // Without mod rules the race is taken as -1, which hands the fallback back unchanged. A style
    // outside 0..2 does the same.
    const int     race            = mod_rules_on != 0 ? worker_race(unit) : -1;
    return race >= 0 && race < 3 ? kBuildOrders[race] : fallback;
}

int mod_build_order_allowed(int order, const CUnit* unit) {
    // -1 means no opinion: the caller goes on with its own tests. 0 and 1 are final, and 0 comes
    // with an error code.
    if (mod_rules_on == 0 || (order != 25 && order != 30 && order != 31) || worker_race(unit) < 0) {
        return -1;
    }
    // A worker may give just the build order of its style, so with style 0 orders 30 and 31 are
    // refused as the wrong producer.
    if (order != worker_build_order(unit, order)) {
        set_requirement_error(kReqWrongProducer);
        return 0;
    }
    if (unit->status & kUnitHallucination) {
        set_requirement_error(kReqHallucination);
        return 0;
    }
    return 1;
}

int32_t last_requirement_error() {
    return error_code;
}

void set_requirement_error(int32_t code) {
    error_code = code;
}

bool unit_is_disabled(const CUnit* u) {
    return !unit_can_act(u);
}

bool unit_is_producing(const CUnit* u) {
    return queue_entry(u, 0) != kNoUnitType || building_addon(u) || building_constructing_unfinished(u);
}

bool is_valid_tech_id(int tech) {
    // 44 lies inside the range but stands for "no tech", so it is cut out.
    return (tech >= 0 && tech < kNoTechId) || (tech > kNoTechId && tech < tech_count_value);
}

void build_unit_requirement_index() {
    // Unit types are the one table whose column also covers mod ids; those still unbuilt become 0
    // here. The other four calls pass an empty mod range.
    rebuild_column(units_dat.requirements, RequirementKind::units, kClassicUnitTypes, kFirstModUnitType,
                   unit_type_count_value);
}
void build_order_requirement_index() {
    rebuild_column(orders_dat.requirements, RequirementKind::orders, kClassicOrders, 0, 0);
}
void build_tech_research_index() {
    rebuild_column(tech_dat.research_requirements, RequirementKind::tech_research, kClassicTechs, 0, 0);
}
void build_tech_use_index() {
    rebuild_column(tech_dat.use_requirements, RequirementKind::tech_use, kClassicTechs, 0, 0);
}
void build_upgrade_index() {
    rebuild_column(upgrades_dat.requirements, RequirementKind::upgrades, kClassicUpgrades, 0, 0);
}

int evaluate_requirements(int id, int player, const CUnit* u, RequirementList list, size_t offset) {
    // Does not clear error_code first, so after a 1 the code is what it was before the call.
    return interpret(id, player, u, list, offset, false);
}

int order_allowed(int order, int player, const CUnit* u) {
    error_code = kReqOk;
    // kClassicOrders itself is not an order, although ids above it may be; the last two limits
    // keep the index inside the tables.
    if (order < 0 || order == kClassicOrders || order >= order_count_value || order >= kOrderRoom) {
        return refuse(kReqBadOrder, 0);
    }
    if (orders_dat.requirements[order] == kRequirementOffsetUnbuilt) {
        build_order_requirement_index();
    }
    // These tests repeat owner_rules by hand because the rally orders 39 and 40 have to skip the
    // completion test in the middle.
    if (u->owner != player) {
        return refuse(kReqOtherOwner, 0);
    }
    // Rally orders may be given by a building still under construction.
    if (order != 39 && order != 40 && !(u->status & kUnitCompleted)) {
        return refuse(kReqNotCompleted, 0);
    }
    if (unit_is_disabled(u)) {
        return refuse(kReqDisabled, 0);
    }
    // A burrowed unit takes order 118 and no other, except type 103, which goes on to the list.
    if ((u->status & kUnitBurrowed) && u->unit_type != 103 && order != 118) {
        return refuse(kReqBurrowed, 0);
    }
    // While type 7 carries out order 33 it can be given order 1 and nothing else. Unit lists guard
    // the same state with kNotMorphing.
    if (u->unit_type == 7 && u->order_id == 33 && order != 1) {
        return refuse(kReqNotMet, 0);
    }
    const int t = u->unit_type;
    // During order 129 these types accept no order at all; the next test does the same for types
    // 68 and 63 during order 106.
    if ((t == 1 || t == 16 || t == 99 || t == 100 || t == 104) && u->order_id == 129) {
        return refuse(kReqNotMet, 0);
    }
    if ((t == 68 || t == 63) && u->order_id == 106) {
        return refuse(kReqNotMet, 0);
    }
    // The mod's answer comes before the built-in list and replaces it when it is 0 or 1. On -1 the
    // classic rows decide.
    if ((order == 25 || order == 30 || order == 31) && mod_lists_in_force) {
        const int answer = mod_build_order_allowed(order, u);
        if (answer >= 0) {
            return answer;
        }
    }
    const uint16_t offset = orders_dat.requirements[order];
    // The unbuilt value has to be tested again after the rebuild: ids past the classic orders are
    // not reached by it and keep that value.
    if (offset == 0 || offset == kRequirementOffsetUnbuilt) {
        return refuse(kReqNever, 0);
    }
    return evaluate_requirements(order, player, u, builtin_requirement_table(RequirementKind::orders),
                                 offset);
}

int tech_research_allowed(int tech, int player, const CUnit* u) {
    error_code = kReqOk;
    if (tech < 0 || tech == kNoTechId || tech >= tech_count_value || tech >= kTechRoom) {
        return refuse(kReqBadTech, 0);
    }
    if (tech < kClassicTechs && tech_dat.research_requirements[tech] == kRequirementOffsetUnbuilt) {
        build_tech_research_index();
    }
    // Value 3 closes research as a whole, before the unit is even looked at.
    if (game_mutators_on() && mutator_tech() == 3) {
        return refuse(kReqUnavailable, 0);
    }
    int result = 0;
    if (!owner_rules(player, u, &result)) {
        return result;
    }
    const bool            cheat = (cheat_flags() & kCheatTech) != 0;
    const RequirementList own   = mod_list(kModTechRequires, tech);
    // A mod row with its own list skips the availability and cheat tests below, but a tech in
    // research or already known is still refused.
    if (mod_list_present(own)) {
        if (is_tech_in_progress(tech, player)) {
            return refuse(kReqInResearch, 0);
        }
        if (get_tech_researched(player, tech)) {
            return refuse(kReqResearched, 0);
        }
        return evaluate_requirements(tech, player, u, own, 1);
    }
    if (!get_tech_available(player, tech) && !cheat) {
        return refuse(kReqUnavailable, 0);
    }
    if (is_tech_in_progress(tech, player)) {
        return refuse(kReqInResearch, 0);
    }
    // With the tech cheat a classic tech counts as known, so there is nothing left to research and
    // the answer is kReqResearched. The availability test above lets the cheat through so that
    // this reason is the one given.
    if (get_tech_researched(player, tech) || cheat) {
        return refuse(kReqResearched, 0);
    }
    const RequirementList script = mod_script(kModTechRequires, tech);
    if (mod_list_present(script)) {
        return evaluate_requirements(tech, player, u, script, 1);
    }
    // Ids past the classic techs have no entry in the built-in table, so without a mod list they
    // fall through to kReqNever.
    if (tech < kClassicTechs && tech_dat.research_requirements[tech] != 0 &&
        tech_dat.research_requirements[tech] != kRequirementOffsetUnbuilt) {
        return evaluate_requirements(tech, player, u,
                                     builtin_requirement_table(RequirementKind::tech_research),
                                     tech_dat.research_requirements[tech]);
    }
    return refuse(kReqNever, 0);
}

int tech_use_allowed(int tech, int player, const CUnit* u) {
    error_code = kReqOk;
    if (tech < 0 || tech == kNoTechId || tech >= tech_count_value || tech >= kTechRoom) {
        return refuse(kReqBadTech, 0);
    }
    if (tech < kClassicTechs && tech_dat.use_requirements[tech] == kRequirementOffsetUnbuilt) {
        build_tech_use_index();
    }
    int result = 0;
    if (!owner_rules(player, u, &result)) {
        return result;
    }
    // Comes before the lists are chosen, so no list can open a tech to hallucinations.
    if (u->status & kUnitHallucination) {
        return refuse(kReqHallucination, 0);
    }
    const RequirementList own = mod_list(kModTechUseRequires, tech);
    if (mod_list_present(own)) {
        return evaluate_requirements(tech, player, u, own, 1);
    }
    // A tech above 44 without a list of its own may be used freely once the owner and
    // hallucination tests have passed. This return also keeps such ids away from the column read
    // below.
    if (tech > kNoTechId) {
        return 1;
    }
    if (!get_tech_available(player, tech) && !(cheat_flags() & kCheatTech)) {
        return refuse(kReqUnavailable, 0);
    }
    const RequirementList script = mod_script(kModTechUseRequires, tech);
    if (mod_list_present(script)) {
        return evaluate_requirements(tech, player, u, script, 1);
    }
    const uint16_t offset = tech_dat.use_requirements[tech];
    if (offset != 0 && offset != kRequirementOffsetUnbuilt) {
        return evaluate_requirements(tech, player, u, builtin_requirement_table(RequirementKind::tech_use),
                                     offset);
    }
    return refuse(kReqNever, 0);
}

int upgrade_research_allowed(int upgrade, int player, const CUnit* u) {
    error_code = kReqOk;
    if (upgrade < 0 || upgrade == kNoUpgradeId || upgrade >= upgrade_count_value || upgrade >= kUpgradeRoom) {
        return refuse(kReqBadUpgrade, 0);
    }
    if (upgrade < kClassicUpgrades && upgrades_dat.requirements[upgrade] == kRequirementOffsetUnbuilt) {
        build_upgrade_index();
    }
    // Values above 1 stop upgrades, while tech research above stops at 3 alone.
    if (game_mutators_on() && mutator_tech() > 1) {
        return refuse(kReqUpgradeMaxed, 0);
    }
    int result = 0;
    if (!owner_rules(player, u, &result)) {
        return result;
    }
    // Runs before the list, whose level branch depends on the same level. With a maximum of 3, an
    // upgrade at level 2 passes here and is then held to the rules behind FF21.
    if (get_upgrade_level(player, upgrade) >= get_upgrade_max(player, upgrade)) {
        return refuse(kReqUpgradeMaxed, 0);
    }
    if (is_upgrade_in_progress(upgrade, player)) {
        return refuse(kReqInResearch, 0);
    }
    // A new row's own list is tried first and the edit of a classic row second. Both are read from
    // word 1, and either replaces the built-in list entirely.
    RequirementList own = mod_list(kModUpgradeRequires, upgrade);
    if (!mod_list_present(own)) {
        own = mod_script(kModUpgradeRequires, upgrade);
    }
    if (mod_list_present(own)) {
        return evaluate_requirements(upgrade, player, u, own, 1);
    }
    // Unlike a tech above 44 in tech_use_allowed, an upgrade above 61 without a list is refused.
    if (upgrade > kNoUpgradeId) {
        return refuse(kReqNever, 0);
    }
    const uint16_t offset = upgrades_dat.requirements[upgrade];
    if (offset != 0 && offset != kRequirementOffsetUnbuilt) {
        return evaluate_requirements(upgrade, player, u, builtin_requirement_table(RequirementKind::upgrades),
                                     offset);
    }
    return refuse(kReqNever, 0);
}

int can_make_unit_type(int type, int player, const CUnit* u) {
    error_code = kReqOk;
    // The ids between the classic types and the first mod type are a gap that belongs to neither.
    if (type < 0 || (type >= kClassicUnitTypes && type < kFirstModUnitType) ||
        type >= unit_type_count_value || type >= kUnitTypeRoom) {
        return refuse(kReqBadUnitType, 0);
    }
    const bool      mod_type = type >= kFirstModUnitType;
    RequirementList list = mod_type ? mod_list(kModUnitRequires, type) : mod_script(kModUnitRequires, type);
    const bool      from_mod = mod_list_present(list);
    int             result   = 0;
    if (!owner_rules(player, u, &result)) {
        return result;
    }
    bool available = false;
    if (mod_type) {
        // The race test joins in for mod types while mod lists are in force; otherwise
        // availability alone decides, as it does for classic types.
        available = mod_lists_in_force ? race_may_make_unit(type, player) : unit_type_available(type, player);
    } else {
        available = unit_type_available(type, player);
    }
    if (!available) {
        return refuse(kReqUnavailable, 0);
    }
    // The fifth entry from the head shows whether the queue is full. It counts when it holds a
    // trainable type: below 106, or a valid mod type that is not a building.
    const uint16_t fifth = queue_entry(u, 4);
    if (fifth < 106 || (fifth >= kFirstModUnitType && unit_type_is_valid(fifth) &&
                        !(units_dat.flags[fifth] & kTypeBuilding))) {
        return refuse(kReqNoRoom, 0);
    }
    if (u->status & kUnitHallucination) {
        return refuse(kReqHallucination, 0);
    }
    size_t offset = 1;
    if (!from_mod) {
        // A mod type has no built-in row to fall back on, so without a list it cannot be made.
        if (mod_type) {
            return refuse(kReqNever, 0);
        }
        if (units_dat.requirements[type] == kRequirementOffsetUnbuilt) {
            build_unit_requirement_index();
        }
        offset = units_dat.requirements[type];
        list   = builtin_requirement_table(RequirementKind::units);
    }
    // Offset 0 is the filler word in front of the table and means that the type has no list.
    // Reading on from it would run into the entry of another id.
    if (offset == 0) {
        return refuse(kReqNever, 0);
    }
    return interpret(type, player, u, list, offset, true);
}

int unit_type_producer(int type) {
    // Clears the shared code as the checks do, so a refusal reason must be read before this is
    // called.
    error_code = kReqOk;
    if (type < 0 || type >= kUnitTypeRoom || type >= unit_type_count_value ||
        (type >= kClassicUnitTypes && type < kFirstModUnitType)) {
        return kNoUnitType;
    }
    RequirementList list =
        type >= kFirstModUnitType ? mod_list(kModUnitRequires, type) : mod_script(kModUnitRequires, type);
    size_t offset = 1;
    if (!mod_list_present(list)) {
        if (type >= kFirstModUnitType) {
            return kNoUnitType;
        }
        if (units_dat.requirements[type] == kRequirementOffsetUnbuilt) {
            build_unit_requirement_index();
        }
        list   = builtin_requirement_table(RequirementKind::units);
        offset = units_dat.requirements[type];
        if (offset == 0) {
            return kNoUnitType;
        }
    }
    const Words w{list};
    uint16_t    first   = 0;
    uint16_t    operand = 0;
    // Looks at the first two words and no further. Type 73 gives 72, although 82 may make it too,
    // and type 34, whose list opens with FF24, gives kNoUnitType.
    if (w.read(offset, &first) && first == kProducer && w.read(offset + 1, &operand)) {
        return operand;
    }
    return kNoUnitType;
}
