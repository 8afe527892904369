// A room match that comes to its score screen soon, for the tests of a stream seat that play one.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_triggers.h"

namespace stream_test {

// A "Use Map Settings" map of `humans` open seats (1 or 2) and the map's computer after them, each of a force
// of its own with a hall at its start, whose one trigger gives the open seats `action` at once (1 victory, 2
// defeat): a room's match on it comes to its score screen once its end box is answered or has shown its 20 s,
// where a melee game on the demo's maps plays for minutes.
inline constexpr uint32_t   kUseMapSettingsKey = 0x1000A;  // the game type's template: type 10, sub-value 1
inline std::vector<uint8_t> quick_end_scenario(uint8_t action = 2, int humans = 1) {
    fixture::ScenarioPlan plan;
    plan.version = 63;
    plan.owners  = {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    plan.sides   = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    // Each seat, the race of its hall and its start: the open seats first, then the computer.
    std::vector<std::tuple<int, int, int, int>> seats = {{0, 1, 16 * 32, 16 * 32}, {1, 0, 48 * 32, 48 * 32}};
    if (humans == 2) {
        // The two open seats' races are the players' choice (5), as the room gives them.
        plan.owners = {6, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 7};
        plan.sides  = {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
        seats       = {{0, 1, 16 * 32, 16 * 32}, {1, 1, 48 * 32, 16 * 32}, {2, 0, 32 * 32, 48 * 32}};
    }
    const int slots = humans == 2 ? 3 : 2;
    for (int slot = 0; slot < slots; ++slot) {
        plan.forces[slot] = static_cast<uint8_t>(slot + 1);
    }
    plan.strings    = {"Quick Landing", "One side lands on the fen and is driven off at once."};
    uint32_t serial = 1;
    for (const auto& [slot, race, x, y] : seats) {
        for (const int type : {fixture::kDemoStartLocation, fixture::demo_race(race).hall}) {
            fixture::MapUnitPlan unit;
            unit.serial = serial++;
            unit.x      = static_cast<uint16_t>(x);
            unit.y      = static_cast<uint16_t>(y);
            unit.type   = static_cast<uint16_t>(type);
            unit.owner  = static_cast<uint8_t>(slot);
            plan.units.push_back(unit);
        }
    }
    // Condition 22 is "always": the open seats (the only ones players take) win or lose.
    fixture::TriggerPlan lost;
    for (int slot = 0; slot < (humans == 2 ? 2 : 1); ++slot) {
        lost.players.push_back(slot);
    }
    lost.conditions.push_back({0, 0, 0, 0, 0, 22, 0, 0});
    lost.actions.push_back({0, 0, 0, 0, 0, 0, 0, action, 0, 0});
    plan.triggers          = fixture::write_triggers({lost});
    plan.unit_availability = fixture::every_unit_available();
    return fixture::write_scenario(plan);
}

}  // namespace stream_test
