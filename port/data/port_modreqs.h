// The requirement lists of mod rows: a row's "requires" (units, techs, upgrades) or "use_requires" (techs) in
// types.json, in a readable form, turned into the 16-bit codes the engine's requirement evaluator walks.
//
// A list is the row's id (its low 16 bits), the conditions' codes and 0xFFFF. The JSON form is an array whose
// elements are conditions or, as arrays, groups of alternatives (0xFF01 between them). A condition is the
// text "ashenrim" (0xFF24) or "researched" (0xFF0F), an object with "at" or "caster" naming the unit that
// acts (0xFF02 and the unit; "at" first), an object with "tech" (0xFF25 and the tech), or else a unit that
// the player must have. The first condition on the acting unit of a unit row made from a classic unit also
// takes that unit's own state tests (0xFF05, 0xFF07, 0xFF08, 0xFF0C that stand alone in its classic entry),
// so that a unit built like a classic building is trained in the same states as the building trains its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/data/port_moddata.h"

inline constexpr uint16_t kReqCodeOr          = 0xFF01;
inline constexpr uint16_t kReqCodeActingUnit  = 0xFF02;
inline constexpr uint16_t kReqCodeResearched  = 0xFF0F;
inline constexpr uint16_t kReqCodeExpansion   = 0xFF24;
inline constexpr uint16_t kReqCodeTechDone    = 0xFF25;
inline constexpr uint16_t kReqCodeEnd         = 0xFFFF;
inline constexpr uint16_t kReqCodeFirstOpcode = 0xFF00;

// read_requires: the row's `key` into its list in `map`, replacing an earlier one; `base_unit` the classic
// unit a unit row is made from (-1 for the other tables). True when the key is absent or read; false with
// mod_error_text set, and then the map keeps what it had.
bool read_requires(const PortModRow& row, std::string_view key, PortModRequirementLists& map, int base_unit);
// read_requirement: one condition's codes appended to `list`; false with mod_error_text set.
bool read_requirement(const PortJson& condition, const std::string& context, std::vector<uint16_t>& list);

// read_requires_of_tables: the requirement keys of one read's rows (the new rows from `first_new` of each
// table and the edits), into the store's maps; false at the first refusal.
bool read_requires_of_tables(const std::array<size_t, kModTableCount>&                  first_new,
                             const std::array<std::vector<PortModRow>, kModTableCount>& edits);

// mod_requirement_list: the stored list of a row of a map (edited: the classic rows' map), or null.
const std::vector<uint16_t>* mod_requirement_list(int map, bool edited, int32_t id);
