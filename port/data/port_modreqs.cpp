/*
 * Turns the conditions written in mod rows into flat lists of 16-bit codes and hands a stored list
 * back by row id. The per-table pass walks the rows just read and gives each to the row reader,
 * which builds a whole list from single conditions and only then puts it in the shared store. New
 * rows go before edits, so an edit's list replaces the one its row brought. A refusal leaves its
 * text in the store's error and stops the pass, with the lists stored before it staying.
 */
#include "port/data/port_modreqs.h"

#include "port/data/port_moddata_calls.h"
#include "port/data/port_modrows.h"

namespace {

// Returns false so that a caller can set the error and refuse in one return statement.
bool refuse(const std::string& text) {
    mod_tables().error = text;
    return false;
}

// The stand-alone state tests of a classic unit's entry in the classic unit requirement table, in table
// order.
std::vector<uint16_t> classic_state_tests(int unit) {
    std::vector<uint16_t>        tests;
    const std::vector<uint16_t>& table = mod_engine_layouts().unit_requirements;
    const uint16_t*              words = table.data();
    const size_t                 count = table.size();
    // Word 0 belongs to no entry. From word 1 on, an entry is an id, its codes and 0xFFFF, so the
    // walk steps from one end code to the word after it.
    size_t                       p     = 1;
    while (p < count && words[p] != kReqCodeEnd) {
        const uint16_t id    = words[p];
        const size_t   first = p + 1;
        size_t         end   = first;
        while (end < count && words[end] != kReqCodeEnd) {
            ++end;
        }
        if (id == unit) {
            for (size_t w = first; w < end; ++w) {
                const uint16_t code = words[w];
                if (code != 0xFF05 && code != 0xFF07 && code != 0xFF08 && code != 0xFF0C) {
                    continue;
                }
                // A test beside an 0xFF01 is one of several alternatives. Copied alone it would
                // become a condition that must hold, so from 0xFF05, 0xFF01, 0xFF07 neither test
                // is taken.
                const bool or_before = w > first && words[w - 1] == kReqCodeOr;
                const bool or_after  = w + 1 < end && words[w + 1] == kReqCodeOr;
                if (!or_before && !or_after) {
                    tests.push_back(code);
                }
            }
            return tests;
        }
        p = end + 1;
    }
    return tests;
}

}  // namespace

bool read_requirement(const PortJson& condition, const std::string& context, std::vector<uint16_t>& list) {
    if (condition.kind == kJsonString && condition.text == "ashenrim") {
        list.push_back(kReqCodeExpansion);
        return true;
    }
    if (condition.kind == kJsonString && condition.text == "researched") {
        list.push_back(kReqCodeResearched);
        return true;
    }
    int64_t id = -1;
    // Tested before the plain unit form, because an object that reached the last branch would
    // resolve to -1 and be refused.
    if (condition.kind == kJsonObject && (json_member(condition, "at").kind != kJsonAbsent ||
                                          json_member(condition, "caster").kind != kJsonAbsent)) {
        const PortJson& at = json_member(condition, "at");
        // The opcode goes in before its operand is resolved, so a refusal leaves the list half
        // written. The caller drops the whole list then.
        list.push_back(kReqCodeActingUnit);
        id = resolve_row_reference("units", at.kind != kJsonAbsent ? at : json_member(condition, "caster"),
                                   context);
    } else if (condition.kind == kJsonObject && json_member(condition, "tech").kind != kJsonAbsent) {
        list.push_back(kReqCodeTechDone);
        id = resolve_row_reference("techs", json_member(condition, "tech"), context);
    } else {
        id = resolve_row_reference("units", condition, context);
    }
    // The codes from 0xFF00 on are the evaluator's opcodes: a row id there would be read as one.
    if (id < 0 || id >= kReqCodeFirstOpcode) {
        return refuse(context + " names no unit or tech the mod or the original has");
    }
    list.push_back(static_cast<uint16_t>(id));
    return true;
}

bool read_requires(const PortModRow& row, std::string_view key, PortModRequirementLists& map, int base_unit) {
    if (row.value == nullptr) {
        return true;
    }
    const PortJson& value = json_member(*row.value, key);
    if (value.kind == kJsonAbsent) {
        return true;
    }
    const std::string context = row.name + "." + std::string(key);
    if (value.kind != kJsonArray) {
        return refuse(context + " is a list");
    }
    // Built apart from the map and moved in at the end, so a refusal halfway leaves the old list
    // alone. Row 300 with ["ashenrim", [5, 6]] becomes 300, 0xFF24, 5, 0xFF01, 6, 0xFFFF.
    std::vector<uint16_t> list{static_cast<uint16_t>(row.id)};
    bool                  inherited = false;
    for (const PortJson& element : value.elements) {
        const size_t begins = list.size();
        if (element.kind == kJsonArray) {
            for (size_t i = 0; i < element.elements.size(); ++i) {
                if (i > 0) {
                    list.push_back(kReqCodeOr);
                }
                if (!read_requirement(element.elements[i], context, list)) {
                    return false;
                }
            }
        } else if (!read_requirement(element, context, list)) {
            return false;
        }
        // Only the codes this element added are searched. A match is the opcode itself, since ids
        // from 0xFF00 on were refused. The tests go in after the whole element, so they never land
        // inside a group of alternatives.
        if (!inherited) {
            bool acts = false;
            for (size_t w = begins; w < list.size(); ++w) {
                acts = acts || list[w] == kReqCodeActingUnit;
            }
            if (acts) {
                inherited = true;
                if (base_unit >= 0 && base_unit < mod_table_info(kModUnits).classic_rows) {
                    const std::vector<uint16_t> tests = classic_state_tests(base_unit);
                    list.insert(list.end(), tests.begin(), tests.end());
                }
            }
        }
    }
    list.push_back(kReqCodeEnd);
    map[row.id] = std::move(list);
    return true;
}

bool read_requires_of_tables(const std::array<size_t, kModTableCount>&                  first_new,
                             const std::array<std::vector<PortModRow>, kModTableCount>& edits) {
    struct Key {
        int         table;
        const char* key;
        int         map;
    };
    static const Key kKeys[] = {
        {kModUnits, "requires", kModUnitRequires},
        {kModTechs, "use_requires", kModTechUseRequires},
        {kModTechs, "requires", kModTechRequires},
        {kModUpgrades, "requires", kModUpgradeRequires},
    };
    PortModTables& store = mod_tables();
    for (const Key& k : kKeys) {
        const int32_t            classic = mod_table_info(k.table).classic_rows;
        std::vector<PortModRow>& rows    = store.tables[k.table].new_rows;
        for (size_t p = first_new[k.table]; p < rows.size(); ++p) {
            // Only a unit row's base can name an entry of the unit requirement table, so the other
            // tables pass -1 and inherit no state tests.
            const int base = k.table == kModUnits ? rows[p].base : -1;
            if (!read_requires(rows[p], k.key, store.requirements.new_rows[k.map], base)) {
                return false;
            }
        }
        for (const PortModRow& edit : edits[k.table]) {
            PortModRequirements& r    = store.requirements;
            // Edits of classic rows have their own map. An edit of a mod row shares the map of the
            // new rows and so replaces that row's list.
            auto&                map  = edit.id < classic ? r.edited_rows[k.map] : r.new_rows[k.map];
            const int            base = k.table == kModUnits ? edit.base : -1;
            if (!read_requires(edit, k.key, map, base)) {
                return false;
            }
        }
    }
    return true;
}

const std::vector<uint16_t>* mod_requirement_list(int map, bool edited, int32_t id) {
    if (map < 0 || map >= kModRequirementMaps) {
        return nullptr;
    }
    const PortModRequirements&     r     = mod_tables().requirements;
    const PortModRequirementLists& lists = edited ? r.edited_rows[map] : r.new_rows[map];
    auto                           it    = lists.find(id);
    // The pointer leads into the map itself, so it holds only until that row's list is replaced or
    // removed.
    return it == lists.end() ? nullptr : &it->second;
}
