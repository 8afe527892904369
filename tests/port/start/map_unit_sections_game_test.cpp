// A map whose placed units come in two UNIT sections, played in the program's own process: the human seat's
// start location and units are in the first section, the armies in the second. Each section adds its units
// and start locations to those before it, so the seat plays its units instead of only watching.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/mapload.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_map.h"

namespace {

constexpr char kMapName[] = "maps\\demo\\(3)Fen Sections.kxm";

// The fight map with the human seat (slot 0) given a start location and a worker of its own in a UNIT
// section before the map's own one, which follows unchanged.
std::vector<uint8_t> two_section_scenario() {
    const std::vector<uint8_t> scenario = fixture::demo_fight_scenario();
    std::vector<uint8_t>       before, after, units;
    for (size_t at = 0; at + 8 <= scenario.size();) {
        const size_t length = plat::read_le32(scenario.data() + at + 4);
        const auto   begin  = scenario.begin() + static_cast<std::ptrdiff_t>(at);
        const auto   end    = begin + static_cast<std::ptrdiff_t>(8 + length);
        if (std::memcmp(&scenario[at], "UNIT", 4) == 0 && units.empty()) {
            units.assign(begin + 8, end);
            after.assign(end, scenario.end());
            break;
        }
        before.insert(before.end(), begin, end);
        at += 8 + length;
    }
    // Slot 1's records come as its army was added: its start location, its hall, then its workers.
    std::vector<std::vector<uint8_t>> slot_one;
    for (size_t at = 0; at + 36 <= units.size(); at += 36) {
        if (units[at + 16] == 1) {
            slot_one.emplace_back(units.begin() + static_cast<std::ptrdiff_t>(at),
                                  units.begin() + static_cast<std::ptrdiff_t>(at + 36));
        }
    }
    std::vector<uint8_t> own;
    if (slot_one.size() >= 3 && plat::read_le16(slot_one[0].data() + 8) == fixture::kDemoStartLocation) {
        for (const size_t n : {size_t{0}, size_t{2}}) {
            std::vector<uint8_t> record = slot_one[n];
            record[16]                  = 0;
            plat::write_le32(record.data(), 9000 + static_cast<uint32_t>(n));
            plat::write_le16(record.data() + 4, 12 * 32 + static_cast<uint16_t>(32 * n));
            plat::write_le16(record.data() + 6, 52 * 32);
            own.insert(own.end(), record.begin(), record.end());
        }
    }
    if (own.size() != 2 * 36) {
        return {};
    }
    std::vector<uint8_t> out = before;
    for (const auto& body : {own, units}) {
        const std::vector<uint8_t> section = fixture::scenario_section("UNIT", body);
        out.insert(out.end(), section.begin(), section.end());
    }
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

TEST(MapUnitSections, TheHumanSeatWhoseStartIsInTheFirstSectionPlaysIt) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install  = tmp / "install";
    fixture::ClassicInstall      demo     = fixture::demo_install();
    const std::vector<uint8_t>   scenario = two_section_scenario();
    ASSERT_FALSE(scenario.empty());
    demo.maps.push_back({kMapName, scenario});
    std::string error;
    ASSERT_TRUE(fixture::write_classic_install(install, demo, &error)) << error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;

    DemoGameOptions options;
    options.map       = plat::classic_to_native(install + "/" + kMapName);
    options.watcher   = true;
    options.frame_cap = 24;
    MapPoint16 start{};
    int        own_units = 0;
    options.after_frame  = [&](uint32_t frame) {
        if (frame == 1) {
            start = start_locations[0];
            for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
                own_units += unit->owner == 0 ? 1 : 0;
            }
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(start.x, 12 * 32) << "the first section's start location was lost";
    EXPECT_EQ(start.y, 52 * 32);
    EXPECT_GT(own_units, 0) << "the first section's units were not placed";
    EXPECT_NE(game.outcome.find("human, playing here"), std::string::npos) << game.outcome;
    EXPECT_EQ(game.outcome.find("watching"), std::string::npos) << game.outcome;
    ASSERT_EQ(game.units_at_start.size() > 2, true);
    EXPECT_GT(game.units_at_start[1], 0) << "the second section's army was not placed";
}

}  // namespace
