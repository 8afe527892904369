// The demo install's pictures as the game loads and shows them: each unit type of each race its own outline
// and size, drawn in the player colour range, with a shadow and a selection circle that fits it; fields and
// geysers in their own colours. And the watcher of the demo's computer-only game sees what the computers see
// (as a replay's viewer does), so that a shown demo shows the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/motion/CFlingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/grp.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr int kPlayerColourRoutine = 14;
// Sprite numbers have this value taken off before they index the selection circle table, so sprite
// 130 reads entry 0 and a lower number would index before the table.
constexpr int kFirstSelectedSprite = 130;

struct Picture {
    int                  image  = 0;
    int                  sprite = 0;
    const GrpHeader*     grp    = nullptr;
    // A negative value marks a transparent pixel, which is why the pixels are 16 bits wide: every
    // colour index from 0 to 255 stays usable as an opaque one.
    std::vector<int16_t> frame0;  // the frame facing up
};

// Follows the game's own chain of tables from unit type to flingy, sprite, image and loaded
// picture. The type indexes the first table unchecked, so callers drop negative types beforehand.
// A picture that is not loaded gives a null grp and an empty frame0.
Picture picture_of(int type) {
    Picture p;
    p.sprite = flingy_dat.sprite[units_dat.flingy[type]];
    p.image  = sprites_dat.image[p.sprite];
    p.grp    = image_grps[p.image];
    if (p.grp != nullptr) {
        grp_decode_frame(p.grp, 0, &p.frame0);
    }
    return p;
}

size_t opaque(const std::vector<int16_t>& pixels) {
    return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](int16_t v) { return v >= 0; }));
}

// The range is half open: first 9 with count 247 covers 9 to 255, and a count of 1 asks for a
// single colour. Transparent pixels never match, since each range asked for starts at 0 or above.
bool has_colour_in(const std::vector<int16_t>& pixels, int first, int count) {
    return std::any_of(pixels.begin(), pixels.end(),
                       [&](int16_t v) { return v >= first && v < first + count; });
}

// The picture's size and the opaque pixels of its first frame: two pictures of different outlines or sizes
// differ here.
std::vector<int> outline_mask(const Picture& p) {
    // The size goes in front because the flags alone carry no row length: a 2 by 8 and a 4 by 4
    // picture, both fully opaque, would otherwise give the same sixteen ones. The grp is read
    // here, so a null one must be ruled out first.
    std::vector<int> mask = {p.grp->width, p.grp->height};
    // Colours are dropped on purpose, so the same shape merely recoloured still counts as a
    // duplicate.
    for (int16_t v : p.frame0) {
        mask.push_back(v >= 0 ? 1 : 0);
    }
    return mask;
}

class DemoPictures : public ::testing::Test {
protected:
    // The install has to be on disk before the session opens it. A failed assertion here makes
    // gtest skip the test body.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    DemoGameOptions options(uint32_t frames) const {
        DemoGameOptions o;
        o.map       = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        o.seed      = 5;
        // The cap must lie beyond the frame a test inspects: 2 for a check at frame 1, 120 for one
        // at frame 100.
        o.frame_cap = frames;
        return o;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    // Built from tmp_, so it must stay declared after it. Members are destroyed in reverse order,
    // which also ends the session before the temporary folder goes.
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
};

struct Role {
    const char* name;
    // A pointer to member, so one table of roles serves all three races through race.*(role.type).
    int fixture::DemoRace::*type;
    bool                    building;
};
// The order matters: the size comparison takes entries 0, 1 and 2 as worker, soldier and flyer.
constexpr Role kRoles[] = {
    {"worker", &fixture::DemoRace::worker, false},
    {"soldier", &fixture::DemoRace::soldier, false},
    {"flyer", &fixture::DemoRace::flyer, false},
    {"hall", &fixture::DemoRace::hall, true},
    {"supply", &fixture::DemoRace::supply, true},
    {"gas building", &fixture::DemoRace::gas_building, true},
    {"production", &fixture::DemoRace::production, true},
    {"air building", &fixture::DemoRace::air_building, true},
    {"the air building's requirement", &fixture::DemoRace::tech_building, true},
    {"defence", &fixture::DemoRace::defence, true},
    {"the defence's requirement", &fixture::DemoRace::defence_requirement, true},
};

TEST_F(DemoPictures, EveryTypeHasItsOwnOutlineAndSizeInThePlayerColourWithAShadowAndEveryDirection) {
    // Set inside the hook and tested after the game, so a run that never reaches the inspected
    // frame fails instead of passing with nothing checked.
    bool            checked = false;
    DemoGameOptions o       = options(2);
    o.after_frame           = [&](uint32_t frame) {
        if (frame != 1) {
            return;
        }
        checked = true;
        // Both sets live outside the race loop, so sharing is caught between races as well. This
        // one compares pointers and finds two types using one loaded picture; outlines compares
        // contents and finds separate copies of the same shape.
        std::set<const GrpHeader*> pictures;
        std::set<std::vector<int>> outlines;
        for (int r = 0; r < 3; ++r) {
            const fixture::DemoRace& race     = fixture::demo_race(r);
            size_t                   sizes[3] = {};
            for (size_t k = 0; k < std::size(kRoles); ++k) {
                const int type = race.*(kRoles[k].type);
                if (type < 0) {
                    continue;  // a role the race has no building for
                }
                const Picture p = picture_of(type);
                SCOPED_TRACE(std::string(race.name) + " " + kRoles[k].name);
                // Inside the hook a failed ASSERT returns from the lambda only: the remaining
                // checks of that frame are skipped, but the game plays on.
                ASSERT_NE(p.grp, nullptr);
                EXPECT_TRUE(pictures.insert(p.grp).second) << "the picture is another type's";
                EXPECT_TRUE(outlines.insert(outline_mask(p)).second) << "the outline is another type's";
                EXPECT_EQ(images_dat.draw_function[p.image], kPlayerColourRoutine);
                EXPECT_TRUE(has_colour_in(p.frame0, fixture::kPlayerShadeFirst, fixture::kPlayerShadeCount))
                    << "nothing of the frame takes the player's colour";
                EXPECT_TRUE(has_colour_in(p.frame0, fixture::kArtShadow, 1)) << "no shadow";
                EXPECT_TRUE(has_colour_in(p.frame0, fixture::kArtOutline, 1)) << "no outline";
                if (k < 3) {
                    sizes[k] = opaque(p.frame0);
                }
                const bool turns = images_dat.turns[p.image] != 0;
                // Units turn and buildings do not, with one exception: the supply type of race 0
                // is listed as a building yet must turn.
                EXPECT_EQ(turns, !kRoles[k].building || (type == race.supply && r == 0));
                if (turns) {
                    // Every direction the engine shows (17, the others flipped), each turned its own way.
                    ASSERT_GE(grp_frame_count(p.grp), 17);
                    // Frames 0 to 16 span the half turn from up to down, so frame 8 is the quarter
                    // turn, 8 of 16 steps.
                    std::vector<int16_t> right;
                    ASSERT_TRUE(grp_decode_frame(p.grp, 8, &right));
                    EXPECT_NE(right, p.frame0) << "facing right looks as facing up";
                }
            }
            EXPECT_LT(sizes[0], sizes[1]) << race.name << ": the worker is as large as the soldier";
            EXPECT_LT(sizes[1], sizes[2]) << race.name << ": the soldier is as large as the flyer";
            // Hall and defence are looked up without the negative check used above, so every race
            // must have both.
            const Picture hall = picture_of(race.hall);
            const Picture def  = picture_of(race.defence);
            EXPECT_GT(opaque(hall.frame0), opaque(def.frame0)) << race.name << ": the hall is no larger";
            EXPECT_TRUE(has_colour_in(hall.frame0, fixture::kArtDoor, 1))
                << race.name << ": the hall has no door";
        }
        // Fields and geysers: their own colours, not a player's.
        const Picture minerals = picture_of(fixture::kDemoMinerals);
        const Picture geyser   = picture_of(fixture::kDemoGeyser);
        EXPECT_TRUE(has_colour_in(minerals.frame0, fixture::kArtCrystal, 3));
        EXPECT_TRUE(has_colour_in(geyser.frame0, fixture::kArtVent, 3));
        EXPECT_TRUE(has_colour_in(geyser.frame0, fixture::kArtSteam, 1));
        for (const Picture* p : {&minerals, &geyser}) {
            EXPECT_NE(images_dat.draw_function[p->image], kPlayerColourRoutine);
            EXPECT_FALSE(has_colour_in(p->frame0, fixture::kPlayerShadeFirst, fixture::kPlayerShadeCount));
            // Goes into the same set as the races' pictures, so a field or geyser borrowing a
            // unit's picture fails too.
            EXPECT_TRUE(pictures.insert(p->grp).second);
        }
    };
    const DemoGameResult game = play_demo_game(o);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(checked);
}

TEST_F(DemoPictures, EachTypesSelectionCircleIsTheSmallestThatHoldsItsBox) {
    bool            checked = false;
    DemoGameOptions o       = options(2);
    o.after_frame           = [&](uint32_t frame) {
        if (frame != 1) {
            return;
        }
        checked                = true;
        std::vector<int> types = {fixture::kDemoMinerals, fixture::kDemoGeyser};
        for (int r = 0; r < 3; ++r) {
            for (const Role& role : kRoles) {
                if (fixture::demo_race(r).*(role.type) < 0) {
                    continue;
                }
                types.push_back(fixture::demo_race(r).*(role.type));
            }
        }
        std::set<int> circles;
        for (const int type : types) {
            SCOPED_TRACE("type " + std::to_string(type));
            const Picture p = picture_of(type);
            ASSERT_GE(p.sprite, kFirstSelectedSprite);
            const int        circle = sprites_dat.selection_circle[p.sprite - kFirstSelectedSprite];
            const GrpHeader* ring   = image_grps[fixture::kSelectionCircleImage + circle];
            ASSERT_NE(ring, nullptr);
            std::vector<int16_t> pixels;
            ASSERT_TRUE(grp_decode_frame(ring, 0, &pixels));
            // The circle's pixels are the entries the selection colours replace.
            EXPECT_TRUE(has_colour_in(pixels, 1, 8));
            // 9 plus 247 is 256, so this covers every index above the eight allowed ones. Index 0
            // is left unchecked.
            EXPECT_FALSE(has_colour_in(pixels, 9, 247));
            const UnitBounds& b   = units_dat.bounds[type];
            // The bounds reach out from the centre pixel, which adds the one: left 10 and right 11
            // make a box 22 wide.
            const int         box = b.left + b.right + 1;
            EXPECT_GE(ring->width, box) << "the circle is narrower than the unit";
            // Circle 0 has no smaller neighbour to compare with. For the others a margin of 4
            // applies: with a box of 22, the next smaller ring may be up to 25 wide and still
            // count as too tight, while 26 fails.
            if (circle > 0) {
                EXPECT_LT(image_grps[fixture::kSelectionCircleImage + circle - 1]->width, box + 4)
                    << "a smaller circle holds the unit";
            }
            circles.insert(circle);
        }
        EXPECT_GE(circles.size(), 4u) << "small and large types share their circles";
    };
    const DemoGameResult game = play_demo_game(o);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(checked);
}

TEST_F(DemoPictures, TheWatcherOfTheComputersGameSeesWhatTheySee) {
    bool            checked = false;
    DemoGameOptions o       = options(120);
    o.after_frame           = [&](uint32_t frame) {
        if (frame != 100) {
            return;
        }
        checked  = true;
        int seen = 0;
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            // Owners count from 0, so these are the players the trace names 2 and 3.
            if (u->owner != 1 && u->owner != 2) {
                continue;
            }
            SCOPED_TRACE("a unit of player " + std::to_string(u->owner + 1));
            ASSERT_NE(u->sprite, nullptr);
            EXPECT_TRUE(sprite_seen_by_viewer(u->sprite)) << "the watcher does not see the unit";
            // Pixels become 32-pixel tiles, numbered row by row: on a map 64 tiles wide, a sprite
            // at 100, 70 is in column 3 of row 2, index 131.
            const int index = (u->sprite->y / 32) * map_size.width_tiles + u->sprite->x / 32;
            EXPECT_TRUE(viewer_sees_tile(index, map_tile_flags[static_cast<size_t>(index)]))
                << "the unit's tile is dark to the watcher";
            ++seen;
        }
        // Two halls and four workers each make ten. The minimum also keeps the loop from passing
        // on an empty unit list.
        EXPECT_GE(seen, 10) << "both towns' halls and workers";
        EXPECT_TRUE(viewer_watches_others());
    };
    const DemoGameResult game = play_demo_game(o);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(checked);
}

}  // namespace
