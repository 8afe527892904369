// Command cards of memory-address maps: a map may point a button set's buttons at button records in its
// own memory. The pointer is remembered (the engine's set row keeps its own array), and after every pass
// the set is rebuilt from the records the map left there. A record's condition and action are 1.16.1 code
// addresses; the classic code table turns them into this program's routines of the right kind, and a
// button whose routines it does not know is present but never shown and does nothing.
#include "port/console/port_eud_cards.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/console/classic_code.h"
#include "engine/console/statbtn.h"
#include "engine/game/game_loop.h"
#include "platform/little_endian.h"
#include "port/eud/port_eud.h"
#include "port/eud/port_eud_tables.h"

namespace {

// Base of the item in the map's address space. Set n's row starts at kCommandCards + kSetRow * n,
// so with 12-byte rows set 2's is at 0x518800.
constexpr uint32_t kCommandCards = 0x5187E8;
constexpr uint32_t kSetRow       = kEudCommandCardRow;
static_assert(kEudCommandCardSets == kButtonSetCount, "one row of the command-cards item per button set");

// True once some set was installed from a map, so that a reset frees the button sets only when
// there is something to give back.
bool cards_made = false;

// What each rebuilt set was last given, so that an unchanged card is not installed again every pass.
struct Installed {
    // Tells a set never installed from one installed with no buttons; bytes and routines are empty
    // in both cases.
    bool                                made = false;
    std::vector<uint8_t>                bytes;
    std::vector<ResolvedButtonRoutines> routines;
};
std::array<Installed, kButtonSetCount> installed;

std::vector<EudCodePair> test_pairs;
// Kept apart from the rows, so that an empty test table still replaces the build's pairs.
bool                     test_pairs_set = false;

std::span<const EudCodePair> pairs() {
    return test_pairs_set ? std::span<const EudCodePair>(test_pairs) : eud_code_pairs();
}

}  // namespace

void eud_use_code_pairs(std::vector<EudCodePair> rows) {
    // The look-up by address halves its way through the rows, so they must rise by classic
    // address. The build's own pairs are not sorted here and must come in that order.
    std::sort(rows.begin(), rows.end(),
              [](const EudCodePair& a, const EudCodePair& b) { return a.classic < b.classic; });
    test_pairs     = std::move(rows);
    test_pairs_set = true;
}

void eud_use_build_code_pairs() {
    test_pairs.clear();
    test_pairs_set = false;
}

// Goes in two steps: the address picks a row, then the row's engine key is looked up among the
// routines of the asked kind. Only an exact address counts; one that falls between two rows gives
// null.
ClassicRoutine eud_classic_function_of(uint32_t address, RoutineKind kind) {
    const std::span<const EudCodePair> rows = pairs();
    auto                               it   = std::lower_bound(rows.begin(), rows.end(), address,
                                                               [](const EudCodePair& row, uint32_t a) { return row.classic < a; });
    if (it == rows.end() || it->classic != address) {
        return nullptr;
    }
    return find_classic_routine(it->engine, kind);
}

// The rows are ordered by classic address, not by engine key, so this walks them all. When several
// addresses share a routine, the first row, the one with the lowest address, wins.
uint32_t eud_function_address(ClassicRoutine routine, RoutineKind kind) {
    const uint32_t key = classic_routine_address(routine, kind);
    if (key == 0) {
        return 0;
    }
    for (const EudCodePair& row : pairs()) {
        if (row.engine == key) {
            return row.classic;
        }
    }
    return 0;
}

// The storage must hold kButtonSetCount rows. Each row is three little-endian dwords: the count at
// 0, the buttons pointer at 4, the connected set at 8. A set the engine lacks is written as having
// no buttons and no connected set.
void eud_fill_command_cards(uint8_t* storage) {
    for (int n = 0; n < kButtonSetCount; ++n) {
        const ButtonSet* set = button_set(static_cast<uint16_t>(n));
        uint8_t*         row = storage + n * kSetRow;
        plat::write_le32(row, set != nullptr ? set->count : 0);
        // The engine's button arrays have no 1.16.1 address.
        plat::write_le32(row + 4, 0);
        plat::write_le32(row + 8, set != nullptr ? set->connected : kNoConnectedSet);
    }
}

void eud_reset_command_cards() {
    // The remembered contents must go together with the sets. If they stayed, the same card in the
    // next game would look unchanged and would not be installed.
    for (Installed& i : installed) {
        i = Installed{};
    }
    if (cards_made) {
        free_button_sets();
        cards_made = false;
    }
}

void eud_rebuild_command_card(uint32_t set) {
    const uint32_t                      p      = eud_remembered_buttons(set);
    const PortEudRead                   header = eud_read_dword(kCommandCards + kSetRow * set);
    // Only the low 16 bits are the count: 0x00020009 gives 9 buttons. A header that is not served
    // gives an empty card.
    const uint32_t                      count  = header.served ? header.value & 0xFFFF : 0;
    std::vector<uint8_t>                bytes(static_cast<size_t>(count) * kClassicButtonSize);
    std::vector<ClassicButtonRecord>    records(count);
    std::vector<ResolvedButtonRoutines> routines(count);
    for (uint32_t b = 0; b < count; ++b) {
        const uint32_t at   = p + static_cast<uint32_t>(kClassicButtonSize) * b;
        uint8_t*       rec  = bytes.data() + static_cast<size_t>(b) * kClassicButtonSize;
        bool           read = true;
        // Reading stops at the first dword that is not served; the record's later bytes stay 0
        // from the vector's construction.
        for (uint32_t w = 0; w < 5 && read; ++w) {
            const PortEudRead d = eud_read_dword_joined(at + 4 * w);
            read                = d.served;
            plat::write_le32(rec + 4 * w, d.value);
        }
        records[b] = read_classic_button(rec);
        const ClassicRoutine condition =
            read ? eud_classic_function_of(records[b].condition, RoutineKind::kButtonCondition) : nullptr;
        const ClassicRoutine action =
            read ? eud_classic_function_of(records[b].action, RoutineKind::kButtonAction) : nullptr;
        // Both routines must be known. With only one of them the button would be shown without
        // effect, or act without its own condition.
        if (condition != nullptr && action != nullptr) {
            routines[b] = {reinterpret_cast<ButtonCondition>(condition),
                           reinterpret_cast<ButtonAction>(action)};
            continue;
        }
        // The button still takes its place in the card, so the count and the other buttons'
        // indexes stay as the map set them.
        routines[b] = {cond_never, noop};
        // The key is unique per set and button because the button index stays below 65536: set 3,
        // button 5 gives 0x080000030005. Each bad button is thus logged once, not after every
        // pass.
        if (eud_say_once((uint64_t{8} << 40) + (static_cast<uint64_t>(set) << 16) + b)) {
            eud_log("frame %u: card %u's button %u at 0x%08X: %s", frame_counter, set, b, at,
                    read ? "functions not ones Vantrell has, not shown" : "not served, not shown");
            eud_log_recent_accesses();
            eud_log_current_trigger();
        }
    }
    Installed& last = installed[set];
    // The routines are compared as well as the bytes, since equal bytes can resolve differently
    // once the code pairs change. The size check must come before std::equal, which is given no
    // end for the second range.
    const bool same = last.bytes == bytes && last.routines.size() == routines.size() &&
                      std::equal(routines.begin(), routines.end(), last.routines.begin(),
                                 [](const ResolvedButtonRoutines& a, const ResolvedButtonRoutines& b) {
                                     return a.condition == b.condition && a.action == b.action;
                                 });
    if (same && last.made) {
        return;
    }
    set_button_set(static_cast<int>(set), records.data(), static_cast<int>(count), routines.data());
    cards_made    = true;
    last.made     = true;
    last.bytes    = std::move(bytes);
    last.routines = std::move(routines);
}

void eud_rebuild_remembered_cards() {
    for (uint32_t set = 0; set < kButtonSetCount; ++set) {
        // A pointer of 0 means the map has set none; such a set is left as it stands.
        if (eud_remembered_buttons(set) != 0) {
            eud_rebuild_command_card(set);
        }
    }
}
