// The unit step's walks of a large game: the order they keep from frame to frame for fetching records ahead
// is scratch, so a game plays alike whatever game came before it, also when that game's table is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene_data.h"

namespace {

// n soldiers and flyers on a grid of the large map, every third one sent across it; frames of the unit step,
// then a digest of every listed unit's place, health and order.
uint64_t play_large_game(const std::string& folder, int n, int frames) {
    auto game = std::make_unique<unit_scene::UnitGame>(folder);
    EXPECT_TRUE(game->error.empty()) << game->error;
    if (!game->error.empty()) {
        return 0;
    }
    game->start(n, 7);
    const int32_t step = 64;
    const int32_t side = map_size.width_pixels / step - 1;
    for (int i = 0; i < n; ++i) {
        const int32_t x = 32 + step * (i % side);
        const int32_t y = 32 + step * (i / side);
        CUnit*        u = create_unit(i % 4 == 3 ? unit_scene::kFlyer : unit_scene::kSoldier, x, y, i % 8);
        EXPECT_NE(u, nullptr) << "unit " << i;
        if (u == nullptr) {
            return 0;
        }
        if (i % 3 == 0) {
            order_unit_at_point(u, 6, map_size.width_pixels - x, map_size.height_pixels - y);
        }
    }
    for (int f = 0; f < frames; ++f) {
        step_units();
    }
    uint64_t digest = 0xCBF29CE484222325ull;
    int      listed = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next, ++listed) {
        for (const int64_t v : {int64_t{u->position_x}, int64_t{u->position_y}, int64_t{u->hit_points},
                                int64_t{u->order_id}, int64_t{u->facing}}) {
            digest = (digest ^ static_cast<uint64_t>(v)) * 0x100000001B3ull;
        }
    }
    EXPECT_EQ(listed, n);
    return digest;
}

// The games are large enough for the walks to fetch ahead. The middle one has another table size, so the
// third game's first walk starts from an order whose records were in a table since released: a walk that
// read through that order rather than only fetching from it is a use after free under the sanitizers.
TEST(UnitStepWalks, ALargeGamePlaysAlikeAfterAnotherWhoseTableIsGone) {
    test_support::TempFolder tmp;
    const uint64_t           first = play_large_game(tmp.path(), 20000, 6);
    play_large_game(tmp.path(), 18000, 3);
    const uint64_t again = play_large_game(tmp.path(), 20000, 6);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, again);
}

}  // namespace
