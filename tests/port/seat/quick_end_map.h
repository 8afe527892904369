// A room match that comes to its score screen soon, for the tests of a stream seat that play one.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_triggers.h"

namespace stream_test {

// A "Use Map Settings" map of an open seat and the map's computer, each of a force of its own with a hall
// at its start, whose one trigger gives the player `action` at once (1 victory, 2 defeat): a room's match on
// it comes to its score screen once its end box is answered or has shown its 20 s, where a melee game on the
// demo's maps plays for minutes.
inline constexpr uint32_t   kUseMapSettingsKey = 0x1000A;  // the game type's template: type 10, sub-value 1
inline std::vector<uint8_t> quick_end_scenario(uint8_t action = 2) {
    fixture::ScenarioPlan plan;
    plan.version    = 63;
    plan.owners     = {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    plan.sides      = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    plan.forces[0]  = 1;
    plan.forces[1]  = 2;
    plan.strings    = {"Quick Landing", "One side lands on the fen and is driven off at once."};
    uint32_t serial = 1;
    for (const auto& [slot, race, at] : {std::tuple{0, 1, 16 * 32}, std::tuple{1, 0, 48 * 32}}) {
        for (const int type : {fixture::kDemoStartLocation, fixture::demo_race(race).hall}) {
            fixture::MapUnitPlan unit;
            unit.serial = serial++;
            unit.x      = static_cast<uint16_t>(at);
            unit.y      = static_cast<uint16_t>(at);
            unit.type   = static_cast<uint16_t>(type);
            unit.owner  = static_cast<uint8_t>(slot);
            plan.units.push_back(unit);
        }
    }
    // Condition 22 is "always": the open seat (the only one a player takes) wins or loses.
    fixture::TriggerPlan lost;
    lost.players = {0};
    lost.conditions.push_back({0, 0, 0, 0, 0, 22, 0, 0});
    lost.actions.push_back({0, 0, 0, 0, 0, 0, 0, action, 0, 0});
    plan.triggers          = fixture::write_triggers({lost});
    plan.unit_availability = fixture::every_unit_available();
    return fixture::write_scenario(plan);
}

}  // namespace stream_test
