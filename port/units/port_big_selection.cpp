/*
 * Groups and pages the console's selection when more than twelve units can be selected.
 * regroup_big_selection reorders the console's list in place by rank and type, and
 * cycle_selection_subgroup moves the focus between those types; both leave page, subgroup and
 * focused type in shared state that the small queries read. Separately, display switches and hooks
 * decide which selection marks are drawn, and the large selections and hotkey groups are saved and
 * loaded as two blocks in a fixed order.
 */
#include "port/units/port_big_selection.h"

#include <algorithm>
#include <vector>

#include "engine/base/compress.h"
#include "engine/sprites/image_filter.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "port/base/port_json.h"

namespace {

inline constexpr int      kPage     = 12;
inline constexpr uint16_t kNoType   = 0xFFFF;
inline constexpr int      kBarsDraw = 11;

int                 page_start = 0;
int                 subgroup   = 0;
int                 subgroups  = 0;
uint16_t            focused    = kNoType;
// The units of the last regrouping, which tell a selection that only lost units from a new one.
// They are compared as pointers and not dereferenced.
std::vector<CUnit*> remembered;

SelectionDisplay                display{true, true, true};
std::vector<SelectionImageHook> hooks;

bool big_mode() {
    return selection_maximum() > kPage;
}

int rank_of(int type) {
    return type > 227 ? 0 : units_dat.rank[type];
}

// Types come in order of first appearance, so on a regrouped list this gives the subgroups' order
// again.
std::vector<uint16_t> distinct_types(CUnit* const* list, int n) {
    std::vector<uint16_t> types;
    for (int i = 0; i < n; ++i) {
        if (std::find(types.begin(), types.end(), list[i]->unit_type) == types.end()) {
            types.push_back(list[i]->unit_type);
        }
    }
    return types;
}

void focus_type(CUnit* const* list, int n, uint16_t type) {
    focused = type;
    for (int i = 0; i < n; ++i) {
        if (list[i]->unit_type == type) {
            set_console_shown_unit(list[i]);
            // Integer division finds the first slot of the unit's page: index 29 gives 29 / 12 *
            // 12 = 24.
            page_start = i / kPage * kPage;
            return;
        }
    }
}

}  // namespace

// A kind that is neither circle falls to the health bars' switch. The filter can turn a yes into a
// no, but an earlier no stands.
bool hud_selection_filter(int32_t kind, int, bool answer) {
    const bool on = kind == kImageFilterSelectionCircle ? display.circles
                    : kind == kImageFilterTeamCircle    ? display.team_circles
                                                        : display.health_bars;
    return answer && on;
}

namespace {

// The console skin's switches judge the sprites' selection marks from before the entry on.
const ImageDrawFilter       kHudJsonFilter      = {"hud.json", &hud_selection_filter};
// Exists for its initialiser, which registers the filter during static initialisation.
[[maybe_unused]] const bool kHudJsonFilterAdded = add_image_draw_filter(&kHudJsonFilter);

}  // namespace

void regroup_big_selection() {
    if (!big_mode()) {
        return;
    }
    CUnit**               list  = console_selection();
    const int             n     = console_selection_count();
    std::vector<uint16_t> types = distinct_types(list, n);
    if (n <= 1) {
        subgroup   = 0;
        subgroups  = n;
        focused    = n == 1 ? list[0]->unit_type : kNoType;
        page_start = 0;
        remembered.assign(list, list + n);
        return;
    }
    // The stable sort keeps types of equal rank in order of first appearance: types A, B, C with
    // ranks 5, 9, 5 become B, A, C.
    std::stable_sort(types.begin(), types.end(),
                     [](uint16_t a, uint16_t b) { return rank_of(a) > rank_of(b); });
    std::vector<CUnit*> regrouped;
    for (uint16_t t : types) {
        for (int i = 0; i < n; ++i) {
            if (list[i]->unit_type == t) {
                regrouped.push_back(list[i]);
            }
        }
    }
    std::copy(regrouped.begin(), regrouped.end(), list);
    // Stays true while every unit selected now was also there last time, so losing units keeps the
    // focused type if one of it is left. A single new unit puts the focus back on the first
    // subgroup.
    bool only_lost = true;
    for (CUnit* u : regrouped) {
        only_lost = only_lost && std::find(remembered.begin(), remembered.end(), u) != remembered.end();
    }
    subgroup = 0;
    if (only_lost) {
        auto at  = std::find(types.begin(), types.end(), focused);
        subgroup = at == types.end() ? 0 : static_cast<int>(at - types.begin());
    }
    subgroups = static_cast<int>(types.size());
    focus_type(list, n, types[static_cast<size_t>(subgroup)]);
    remembered = regrouped;
}

void cycle_selection_subgroup(int step) {
    if (!big_mode()) {
        return;
    }
    CUnit**                     list  = console_selection();
    const int                   n     = console_selection_count();
    const std::vector<uint16_t> types = distinct_types(list, n);
    const int                   k     = static_cast<int>(types.size());
    if (k < 2) {
        return;
    }
    // The second remainder wraps a negative step: with k = 3, subgroup 0 and step -1, -1 % 3 is
    // -1, and (-1 + 3) % 3 is 2.
    subgroup  = ((step + subgroup) % k + k) % k;
    subgroups = k;
    focus_type(list, n, types[static_cast<size_t>(subgroup)]);
}

int selection_page_start() {
    return big_mode() ? page_start : 0;
}

int selection_page_count() {
    // Rounds up, so 25 units take (25 + 11) / 12 = 3 pages; an empty selection still counts as one
    // page.
    return big_mode() ? std::max(1, (console_selection_count() + kPage - 1) / kPage) : 1;
}

int selection_subgroup() {
    return big_mode() ? subgroup : 0;
}

int selection_subgroup_count() {
    return big_mode() ? subgroups : 1;
}

int selection_focused_type() {
    return focused;
}

bool selection_has_mixed_types() {
    const CUnit* shown = console_shown_unit();
    if (!big_mode() || shown == nullptr) {
        return false;
    }
    CUnit** list = console_selection();
    for (int i = 0; i < selection_maximum(); ++i) {
        if (list[i] != nullptr && list[i]->unit_type != shown->unit_type) {
            return true;
        }
    }
    return false;
}

void read_selection_display_settings(const PortJson& object, std::string* log) {
    // The reset comes first, so an absent or malformed member means true and not the value of an
    // earlier read.
    display = {true, true, true};
    struct Switch {
        const char* name;
        bool*       value;
    };
    const Switch switches[] = {{"circles", &display.circles},
                               {"teamCircles", &display.team_circles},
                               {"healthBars", &display.health_bars}};
    for (const Switch& s : switches) {
        const PortJson& v = json_member(object, s.name);
        if (v.kind == kJsonBool) {
            *s.value = v.flag;
        } else if (v.kind != kJsonAbsent && log != nullptr) {
            *log += std::string("selection: ") + s.name + " is true or false\n";
        }
    }
}

SelectionDisplay selection_display() {
    return display;
}

void add_selection_image_hook(SelectionImageHook hook) {
    hooks.push_back(hook);
}

void clear_selection_image_hooks() {
    hooks.clear();
}

bool may_draw_selection_image(int image_id, int draw_function, int owner) {
    int kind = -1;
    // The draw function is tested before the image: image 565 drawn with function 11 is kind 2,
    // with another function kind 0. An image without a kind is allowed without asking the filter
    // or the hooks.
    if (draw_function == kBarsDraw) {
        kind = 2;
    } else if (image_id >= 561 && image_id <= 570) {
        kind = 0;
    } else if (image_id >= 571 && image_id <= 580) {
        kind = 1;
    }
    if (kind < 0) {
        return true;
    }
    bool answer = image_draw_filter(image_id, draw_function, owner);
    // Each hook's return replaces the answer so far, so the hook added last decides and can even
    // allow what the filter refused.
    for (SelectionImageHook hook : hooks) {
        answer = hook(kind, owner, answer);
    }
    return answer;
}

// --- saved games

namespace {

inline constexpr int kClassicSelectionMaximum = 12;

void report(std::string* error, const char* text) {
    if (error != nullptr) {
        *error = text;
    }
}

}  // namespace

bool save_big_selections(FILE* file, std::string* error) {
    const int m = selection_maximum();
    // Nothing is written at the classic maximum, and load_big_selections skips reading by the same
    // test. The maximum must therefore match on both sides, or the reads no longer line up with
    // the file.
    if (m <= kClassicSelectionMaximum) {
        return true;
    }
    const int           rows = selection_row_count();
    std::vector<UnitId> ids(static_cast<size_t>(rows) * static_cast<size_t>(m), 0);
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < m; ++i) {
            const CUnit* u                        = player_selection_unit(row, i);
            // Rows lie one after another: with m = 24, slot 3 of row 2 is index 2 * 24 + 3 = 51.
            // An id of 0 marks an empty slot.
            ids[static_cast<size_t>(row) * m + i] = u != nullptr ? unit_to_id(u) : 0;
        }
    }
    if (write_compressed_block(ids.data(), ids.size() * sizeof(UnitId), file) == 0) {
        report(error, "the big selections could not be written");
        return false;
    }
    if (write_compressed_block(hotkey_group_table(), hotkey_group_table_entries() * sizeof(UnitId), file) ==
        0) {
        report(error, "the big hotkey groups could not be written");
        return false;
    }
    return true;
}

// Both blocks are read into local vectors before anything is restored, so a damaged second block
// leaves the current selections and groups as they were.
bool load_big_selections(FILE* file, std::string* error) {
    const int m = selection_maximum();
    if (m <= kClassicSelectionMaximum) {
        return true;
    }
    const int           rows = selection_row_count();
    std::vector<UnitId> ids(static_cast<size_t>(rows) * static_cast<size_t>(m));
    std::vector<UnitId> groups(hotkey_group_table_entries());
    if (read_compressed_block(ids.data(), ids.size() * sizeof(UnitId), file) != 1) {
        report(error, "the big selections of the saved game are damaged");
        return false;
    }
    if (read_compressed_block(groups.data(), groups.size() * sizeof(UnitId), file) != 1) {
        report(error, "the big hotkey groups of the saved game are damaged");
        return false;
    }
    // A row is a packed list: an id that no longer names a unit is left out rather than kept as a gap,
    // which would hide the units behind it from every later command.
    std::vector<CUnit*> row_units(static_cast<size_t>(m));
    for (int row = 0; row < rows; ++row) {
        // One buffer serves all rows, so without the clearing a shorter row would keep units of
        // the row before it.
        std::fill(row_units.begin(), row_units.end(), nullptr);
        int kept = 0;
        for (int i = 0; i < m; ++i) {
            const UnitId id = ids[static_cast<size_t>(row) * m + i];
            if (CUnit* u = id != 0 ? unit_from_id(id) : nullptr) {
                row_units[kept++] = u;
            }
        }
        restore_player_selection_row(row, row_units.data());
    }
    std::copy(groups.begin(), groups.end(), hotkey_group_table());
    return true;
}
