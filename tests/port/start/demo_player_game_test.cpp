// The local player's own game on the demo install, played in the program's own process as the custom game
// screen starts one: a melee game against a computer, the player's orders sent as its clicks send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/console/placebox.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd.h"
#include "engine/dialogs/dlg.h"
#include "engine/map/Gamemap.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_slots.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/demo_placement.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kSeed       = 4;
constexpr uint32_t kOrderFrame = 8;
// Long enough for every worker to make a few trips from the field to the hall.
constexpr uint32_t kFrames = 2400;
// The classic melee start: every player begins with this many minerals.
constexpr int32_t kStartMinerals = 50;
constexpr int32_t kLoad          = 8;
using demo_placement::nearest_field;
using demo_placement::own_workers;

// What the local player had at the start and what its workers brought home.
struct Economy {
    int32_t minerals_at_start = -1;
    int32_t computer_at_start = -1;
    int32_t gathered          = 0;
    int     workers           = 0;
    bool    ordered           = false;
};

class DemoPlayerGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        install_ = tmp_ / "install";
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_;
    DemoInstallSession           session_;
};

// The player's four workers, right-clicked onto a mineral field, mine it and carry every load home to the
// hall, each race's as the computers' do; and the melee game starts every player with the classic minerals.
TEST_F(DemoPlayerGame, RightClickedWorkersOfEveryRaceBringMineralsHome) {
    for (const char* race : {"skor", "velkar", "aurelic"}) {
        SCOPED_TRACE(race);
        Economy         seen;
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = race;
        options.seed            = kSeed;
        options.frame_cap       = kFrames;
        options.after_frame     = [&seen](uint32_t frame) {
            const int me = local_player_slot;
            if (seen.minerals_at_start < 0) {
                seen.minerals_at_start = *player_minerals_entry(player_minerals, me);
                for (int slot = 0; slot < 8; ++slot) {
                    if (slot != me && player_slots[slot].type == kSlotComputerGame) {
                        seen.computer_at_start = *player_minerals_entry(player_minerals, slot);
                    }
                }
            }
            if (frame == kOrderFrame) {
                std::vector<CUnit*> workers = own_workers(me);
                seen.workers                = static_cast<int>(workers.size());
                if (workers.empty()) {
                    return;
                }
                const CUnit* field = nearest_field(workers.front());
                if (field == nullptr) {
                    return;
                }
                // As the player's drag box and right-click send them: the selection, then the click.
                seen.ordered =
                    send_selection_change(static_cast<int>(workers.size()), workers.data()) &&
                    send_cmd_right_click(field->position_x, field->position_y, field, kNoUnitType, false);
            }
            seen.gathered = *player_minerals_total_entry(player_minerals_total, me) - seen.minerals_at_start;
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_EQ(seen.minerals_at_start, kStartMinerals);
        EXPECT_EQ(seen.computer_at_start, kStartMinerals);
        ASSERT_EQ(seen.workers, 4) << "the melee start gives the player its hall and four workers";
        ASSERT_TRUE(seen.ordered);
        EXPECT_EQ(seen.gathered % kLoad, 0);
        EXPECT_GE(seen.gathered, seen.workers * kLoad * 3) << "every worker made a few trips home";
    }
}

// The outcome lines name each seat by who plays it, and the seat of this copy by how it takes part here: a
// person playing is not said to be watching, a watcher is, and a computer's seat is the computer's.
TEST_F(DemoPlayerGame, TheOutcomeLinesNameEachSeatByWhoPlaysItAndHowItTakesPartHere) {
    const struct {
        const char*              name;
        int                      melee_computers;
        bool                     watcher;
        const char*              map;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"a person playing against a computer",
         1,
         true,
         fixture::kDemoMapName,
         {"(Velkar, human, playing here): playing, ", ", computer): playing, "},
         {"watching"}},
        {"a person watching the computers",
         0,
         true,
         fixture::kDemoFightMapName,
         {", human, watching here): watching\n", ", computer): playing, "},
         {"playing here"}},
        {"computers alone",
         0,
         false,
         fixture::kDemoFightMapName,
         {", computer): playing, "},
         {"here", "human"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoGameOptions options;
        options.map               = plat::classic_to_native(install_ + "/" + c.map);
        options.melee_computers   = c.melee_computers;
        options.watcher           = c.watcher;
        options.race              = "velkar";
        options.seed              = kSeed;
        options.frame_cap         = 24;
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        for (const std::string& words : c.present) {
            EXPECT_NE(game.outcome.find(words), std::string::npos) << words << "\n" << game.outcome;
        }
        for (const std::string& words : c.absent) {
            EXPECT_EQ(game.outcome.find(words), std::string::npos) << words << "\n" << game.outcome;
        }
    }
}

// What the placement box showed over one site: its free and blocked cells' colours (0 where it has none)
// and the pixels of the building's picture.
struct BoxSeen {
    int     result  = -1;
    uint8_t free    = 0;  // a free cell's pattern pixel
    uint8_t blocked = 0;  // a blocked cell's
    int     picture = 0;  // pixels of neither: the building under the pattern
};

BoxSeen look_at_box(int tile_x, int tile_y) {
    demo_placement::point_at_tile(tile_x, tile_y);
    BoxSeen seen;
    seen.result                      = placement_result();
    const std::vector<uint8_t> shown = demo_placement::placement_picture();
    const ScreenLayer&         layer = screen_layers[kPlacementLayer];
    const UnitPlacementBox     box   = unit_placement_box(placement_type(1));
    // The footprint sits centred under the picture; each cell's pattern starts at its top-left pixel.
    const int left = (layer.width - box.width) / 2;
    const int top  = (layer.height - box.height) / 2;
    for (int r = 0; r < box.height / 32; ++r) {
        for (int c = 0; c < box.width / 32; ++c) {
            const uint8_t p = shown[static_cast<size_t>(top + 32 * r) * layer.width + left + 32 * c];
            (placement_slot_cells(1)[r * kPlacementColumns + c] == 0 ? seen.free : seen.blocked) = p;
        }
    }
    for (const uint8_t p : shown) {
        seen.picture += p != 0 && p != interface_colour(19) && p != interface_colour(20) ? 1 : 0;
    }
    return seen;
}

bool greenish(uint8_t index) {
    const PaletteEntry& c = tileset.palette[index];
    return index != 0 && c.green >= 160 && c.red < 100 && c.blue < 100;
}

bool reddish(uint8_t index) {
    const PaletteEntry& c = tileset.palette[index];
    return index != 0 && c.red >= 160 && c.green < 100;
}

// A worker picked alone shows its card; the card's basic buildings and their supply building start the
// placement box under the pointer, green over free ground and red over the hall, in the building's own
// picture; a click on the free site sends the build, and the worker goes there and puts the building up.
TEST_F(DemoPlayerGame, TheSupplyBuildingIsPlacedThroughTheCardAndItsBoxAndBuilt) {
    const fixture::DemoRace& velkar       = fixture::demo_race(1);
    CUnit*                   builder      = nullptr;
    bool                     placing      = false;
    bool                     card_to_back = false;  // the card became the placement's own (Cancel alone)
    BoxSeen                  free_site, blocked_site;
    bool                     ordered     = false;
    uint32_t                 placed_at   = 0;
    uint32_t                 finished_at = 0;
    DemoGameOptions          options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.race            = "velkar";
    options.seed            = kSeed;
    options.frame_cap       = 4000;
    options.after_frame     = [&](uint32_t frame) {
        const int me = local_player_slot;
        if (frame == kOrderFrame) {
            builder = demo_placement::send_miners_and_pick_builder(me);
        }
        const CUnit* supply = demo_placement::own_unit(me, velkar.supply);
        if (supply != nullptr && (supply->status & kUnitCompleted) != 0 && finished_at == 0) {
            finished_at = frame;
        }
        if (ordered || !demo_placement::can_start_building(builder, velkar.supply)) {
            return;
        }
        placing      = demo_placement::press_build_button(demo_placement::kVelkarBasicBuilds, velkar.supply);
        card_to_back = command_card_forced_set() == kSetCancelPlace;
        if (!placing) {
            return;
        }
        // The view over the hall, the hall in its middle; the free site six tiles left of the hall's.
        const CUnit* hall = demo_placement::own_unit(me, velkar.hall);
        demo_placement::centre_view_on(hall);
        const int hall_x = hall->position_x / 32, hall_y = hall->position_y / 32;
        blocked_site = look_at_box(hall_x, hall_y);
        free_site    = look_at_box(hall_x - 6, hall_y);
        DialogEvent click{};
        click.type = kEventLeftDown;
        click.x    = static_cast<int16_t>(demo_placement::tile_screen_x(hall_x - 6));
        click.y    = static_cast<int16_t>(demo_placement::tile_screen_y(hall_y));
        placement_click(&click);
        ordered   = !is_placing_building();
        placed_at = frame;
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(placing) << "the card's supply button started no placement";
    EXPECT_TRUE(card_to_back) << "the card kept its buttons while placing";
    EXPECT_EQ(free_site.result, 0) << "open ground beside the hall";
    EXPECT_NE(blocked_site.result, 0) << "the hall's own place";
    EXPECT_TRUE(greenish(free_site.free)) << "a free cell's colour " << int{free_site.free};
    EXPECT_TRUE(reddish(blocked_site.blocked)) << "a blocked cell's colour " << int{blocked_site.blocked};
    EXPECT_EQ(free_site.blocked, 0) << "a blocked cell on open ground";
    // The demo's supply building is 64 x 48: most of its picture shows, not a marker of a few pixels.
    EXPECT_GE(free_site.picture, 64 * 48 / 2) << "the box shows no picture of the building";
    ASSERT_TRUE(ordered) << "a click on the free site sent no build";
    EXPECT_GT(finished_at, placed_at) << "the supply building was never finished";
}

// A worker walking at its full speed that is sent to a point a few pixels to its side, closer than the
// circle it turns at that speed, settles on the point: it turns where it stands before it walks on, rather
// than circling the point for good. The order is timed by the commands' delay, which the first order shows,
// so that the worker is beside the point when the second one reaches it.
TEST_F(DemoPlayerGame, AWorkerSentAFewPixelsAsideWhileWalkingSettlesThere) {
    constexpr int32_t  kAway   = 320;  // pixels of the first walk, towards the middle of the map
    constexpr int32_t  kRunUp  = 96;   // pixels it walks before the second order
    constexpr uint32_t kSettle = 240;  // frames the second walk may take at most
    const struct {
        const char* race;
        int         aside;  // pixels across its heading
        int         ahead;  // pixels along it from where it is when the order arrives (back: below 0)
    } cases[] = {{"skor", -8, -4}, {"velkar", -10, -8}, {"aurelic", -6, -8},
                 {"skor", 8, -12}, {"velkar", 6, -12},  {"aurelic", -8, -8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.race) + " " + std::to_string(c.aside) + "," + std::to_string(c.ahead));
        CUnit*          worker = nullptr;
        int32_t         from_x = 0, from_y = 0, to_x = 0, goal_x = -1, goal_y = -1;
        uint32_t        delay = 0, sent_at = 0, taken_at = 0, settled_at = 0;
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = c.race;
        options.seed            = kSeed;
        options.frame_cap       = kOrderFrame + 600;
        options.after_frame     = [&](uint32_t frame) {
            if (frame == kOrderFrame) {
                std::vector<CUnit*> workers = own_workers(local_player_slot);
                if (workers.empty()) {
                    return;
                }
                worker = workers.front();
                from_x = worker->position_x;
                from_y = worker->position_y;
                to_x   = from_x + (from_x < map_size.width_pixels / 2 ? kAway : -kAway);
                send_selection_change(1, &worker);
                send_cmd_right_click(to_x, from_y, nullptr, kNoUnitType, false);
                return;
            }
            if (worker == nullptr || frame < kOrderFrame) {
                return;
            }
            if (delay == 0) {
                delay = worker->move_target_x == to_x ? frame - kOrderFrame : 0;
                return;
            }
            const int32_t step = to_x > from_x ? 4 : -4;
            if (sent_at == 0) {
                // Under way at full speed, straight along its row.
                if (std::abs(worker->position_x - from_x) < kRunUp || worker->position_y != from_y ||
                    worker->current_speed != worker->top_speed) {
                    return;
                }
                goal_x =
                    worker->position_x + step * static_cast<int32_t>(delay) + (step > 0 ? c.ahead : -c.ahead);
                goal_y  = worker->position_y + c.aside;
                sent_at = frame;
                send_cmd_right_click(goal_x, goal_y, nullptr, kNoUnitType, false);
                return;
            }
            if (taken_at == 0 && worker->move_target_x == goal_x && worker->move_target_y == goal_y) {
                taken_at = frame;
                EXPECT_LE(std::abs(worker->position_x - goal_x), 8)
                    << "the order reached it beside the point";
            }
            if (settled_at == 0 && taken_at != 0 && worker->position_x == goal_x &&
                worker->position_y == goal_y) {
                settled_at = frame;
            }
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_NE(worker, nullptr);
        ASSERT_NE(sent_at, 0u) << "the worker walked its row at full speed";
        ASSERT_NE(taken_at, 0u);
        EXPECT_NE(settled_at, 0u) << "the worker never stood on " << goal_x << "," << goal_y;
        EXPECT_LE(settled_at, taken_at + kSettle);
    }
}

}  // namespace
