#include "engine/svc/svc_units.h"

#include <atomic>
#include <cstdio>

namespace {

// One line per missing routine, so a game without units does not flood the log.
void say_not_built(std::atomic<bool>& said, const char* routine) {
    if (!said.exchange(true)) {
        std::fprintf(stderr, "vantrell: %s: the unit table is not built yet\n", routine);
    }
}

}  // namespace

CFlingy* unit_flingy(CUnit* unit) {
    static std::atomic<bool> said{false};
    if (unit != nullptr) {
        say_not_built(said, "unit_flingy");
    }
    return nullptr;
}

UnitId unit_to_id(const CUnit* unit) {
    static std::atomic<bool> said{false};
    if (unit != nullptr) {
        say_not_built(said, "unit_to_id");
    }
    return 0;
}

CUnit* unit_from_id(UnitId id) {
    static std::atomic<bool> said{false};
    if (id != 0) {
        say_not_built(said, "unit_from_id");
    }
    return nullptr;
}

CUnit* unit_slot_from_id(UnitId id) {
    static std::atomic<bool> said{false};
    if (id != 0) {
        say_not_built(said, "unit_slot_from_id");
    }
    return nullptr;
}

int32_t unit_type_count() {
    static std::atomic<bool> said{false};
    say_not_built(said, "unit_type_count");
    return 0;
}

uint32_t unit_type_special_flags(int32_t unit_type) {
    static std::atomic<bool> said{false};
    (void)unit_type;
    say_not_built(said, "unit_type_special_flags");
    return 0;
}

UnitPlacementBox units_dat_placement_box[kUnitTypeRoom] = {};

UnitPlacementBox unit_placement_box(int unit_type) {
    if (unit_type < 0 || unit_type >= kUnitTypeRoom) {
        return {0, 0};
    }
    return units_dat_placement_box[unit_type];
}

void sprite_selection_blink(CSprite* sprite, int) {
    static std::atomic<bool> said{false};
    if (sprite != nullptr) {
        say_not_built(said, "sprite_selection_blink");
    }
}

int player_color_index(int) {
    static std::atomic<bool> said{false};
    say_not_built(said, "player_color_index");
    return 0;
}

CUnit* find_unit_near_point(int32_t, int32_t, int32_t, bool (*)(CUnit*, void*), void*) {
    static std::atomic<bool> said{false};
    say_not_built(said, "find_unit_near_point");
    return nullptr;
}
