/*
 * Checks shield recharging, power fields, recall, the delayed right click, rank texts and the
 * merging of two units against a small built scene. The fixture fills the global type tables, and
 * each test places units, gives them orders and then either calls one order handler directly or
 * runs whole frames with step_units. Direct calls pin down a single state change, while the frame
 * loops prove that the order table reaches the handlers. Type tables, player slots, map flags and
 * the power list are global, so a loop over cases has to undo what one row changed before the next
 * row runs.
 */
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/grp.h"
#include "engine/units/core/BuildSiteCodes.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/races/CUnitAurelic.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/save/CUnitSave.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "tests/support/event_watch.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_grp.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

inline constexpr int kShielded    = kPsionicWorker;  // 20 shield points
// Order and type numbers are written out here because the handlers under test go by the number
// itself.
inline constexpr int kOrderRecall = 137;
// A copy of the shielded worker under another type number, so a refusal can come only from the
// number and not from its shields, race or flags.
inline constexpr int kCarrierKid  = 73;

// Common ground for the tests: a battery, a power source, a building that needs power and a unit
// with shields, all of them rows in the global type tables. Shields and energy are counted in
// 1/256 of a point, so 20 points are stored as 5120.
class Aurelic : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        // The battery and the power source start as copies of the hall and then get a box of 32 x
        // 32, one tile, so that they can be placed close together.
        clone_type(kPsionicHall, kBatteryType);
        set_box(kBatteryType, 32, 32);
        clone_type(kPsionicHall, kPowerSourceType);
        units_dat.flags[kPowerSourceType] = kTypeBuilding;
        set_box(kPowerSourceType, 32, 32);
        units_dat.shields_enabled[kShielded] = 1;
        units_dat.shields[kShielded]         = 20;
        units_dat.flags[kShielded] |= kTypeBattleReactions;  // a unit that may move
        // With an idle order that does nothing, a unit that finishes its order stays put, and the
        // tests can tell that the order has ended by its number alone.
        for (int t : {kBatteryType, kPowerSourceType, kPoweredHut, kShielded}) {
            units_dat.return_to_idle_order[t] = kOrderNothing;
        }
        clone_type(kShielded, kCarrierKid);
        // The shield values are written again for the copy, so the hangar child's test does not
        // depend on which columns clone_type copies.
        units_dat.shields_enabled[kCarrierKid] = 1;
        units_dat.shields[kCarrierKid]         = 20;
    }
    // The grid made from a field picture is global and would outlive the fixture, so it is dropped
    // before the next test.
    void TearDown() override { build_power_grid(nullptr); }

    // Energy is passed in 1/256 of a point: 100 * 256 is a battery with 100 points.
    CUnit* battery(int x, int y, uint16_t energy, int player = 0) {
        CUnit* b = put(kBatteryType, x, y, player);
        EXPECT_NE(b, nullptr);
        b->energy = energy;
        return b;
    }

    // A field picture of 128 x 64 pixels whose top-right quarter of 32 x 32 is transparent: a grid of 8 x 4
    // cells with its four corner cells clear once mirrored.
    void use_field_with_clear_corners() {
        fixture::GrpFrameImage frame;
        frame.width  = 128;
        frame.height = 64;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                // -1 marks a transparent pixel and 7 is just some opaque colour. The clear part is
                // x 96 to 127 and y 0 to 31, exactly one 32-pixel cell, so no cell is partly
                // covered.
                frame.pixels.push_back(static_cast<int16_t>(x >= 96 && y < 32 ? -1 : 7));
            }
        }
        // The picture goes through the file format and the loader's widening step, so the grid is
        // built from the same kind of block as a loaded picture.
        const std::vector<uint8_t> file  = fixture::write_grp(128, 64, {frame});
        void*                      block = widen_grp_bytes(file.data(), file.size());
        ASSERT_NE(block, nullptr);
        build_power_grid(static_cast<const GrpHeader*>(block));
        // The block belongs to this helper and is freed at once. The tests go on asking the grid
        // afterwards, so build_power_grid must not keep a pointer into it.
        kovel_free(block, "unit_aurelic_test", __LINE__, 0);
    }

    Scene     scene_;
    // Changes the players' slot types. The tests below use type 3 for a rescuable player.
    SlotTypes slots_;
};

// Starts from a pair that is accepted, then spoils one condition per row on a fresh pair, so each
// refusal has a single cause.
TEST_F(Aurelic, WhoABatteryMayRecharge) {
    CUnit* b = battery(20 * 32, 20 * 32, 100 * 256);
    CUnit* u = put(kShielded, 24 * 32, 20 * 32, 0);
    ASSERT_NE(u, nullptr);
    u->shields = 5 * 256;
    EXPECT_TRUE(unit_can_recharge_from(u, b));

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; they reach the
        // unit and the battery through the arguments and the tables as globals.
        void (*spoil)(CUnit* unit, CUnit* battery);
    };
    const Case cases[] = {
        {"full shields", [](CUnit* x, CUnit*) { x->shields = 20 * 256; }},
        {"another owner", [](CUnit* x, CUnit*) { x->owner = 1; }},
        {"a type without shields", [](CUnit* x, CUnit*) { units_dat.shields_enabled[x->unit_type] = 0; }},
        {"an unfinished unit", [](CUnit* x, CUnit*) { x->status &= ~kUnitCompleted; }},
        {"a unit that cannot move", [](CUnit* x, CUnit*) { x->status &= ~kUnitCanMove; }},
        {"a grounded building", [](CUnit* x, CUnit*) { x->status |= kUnitGroundedBuilding; }},
        {"another race",
         [](CUnit* x, CUnit*) { units_dat.group_flags[x->unit_type] = kGroupHuman | kGroupUnit; }},
        {"a battery without energy", [](CUnit*, CUnit* y) { y->energy = 0; }},
        {"an unfinished battery", [](CUnit*, CUnit* y) { y->status &= ~kUnitCompleted; }},
        {"a locked battery", [](CUnit*, CUnit* y) { y->lock_timer = 5; }},
        {"a computer's unit already on its way",
         [](CUnit* x, CUnit*) {
             // Slot type 1 makes the owner a computer player. Order 66 is the recharge itself, so
             // this unit is already being served.
             player_slots[0].type = 1;
             x->order_id          = 66;
         }},
        {"a computer's unit with a recharge queued",
         [](CUnit* x, CUnit*) {
             player_slots[0].type = 1;
             // Here the recharge only waits in the queue and is not the current order, so a look
             // at order_id alone would miss it.
             queue_unit_order_plain(x, 66, false);
         }},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Each case on ground of its own: a removed building's footprint is freed only with its record.
        row += 3;
        // The twelve rows stand three tiles apart, from tile row 21 down to 54, clear of the first
        // pair on row 20.
        CUnit* fresh = put(kShielded, 24 * 32, (18 + row) * 32, 0);
        ASSERT_NE(fresh, nullptr);
        fresh->shields       = 5 * 256;
        CUnit* fresh_battery = battery(30 * 32, (18 + row) * 32, 100 * 256);
        ASSERT_NE(fresh_battery, nullptr);
        // The slot type is saved before the spoiling, since two of the rows overwrite it for
        // player 0, who owns the units of the later rows too.
        const uint8_t slot = player_slots[0].type;
        c.spoil(fresh, fresh_battery);
        EXPECT_FALSE(unit_can_recharge_from(fresh, fresh_battery)) << c.what;
        player_slots[0].type                 = slot;
        // Some rows spoil the type's table entry rather than the unit. Without putting it back,
        // every later row would be refused for that reason and prove nothing.
        units_dat.shields_enabled[kShielded] = 1;
        units_dat.group_flags[kShielded]     = kGroupPsionic | kGroupUnit;
        remove_unit_silently(fresh);
        remove_unit_silently(fresh_battery);
    }
    // Empty shields, the right owner and the battery b that was accepted above: only the type
    // number is left to refuse it.
    CUnit* kid = put(kCarrierKid, 26 * 32, 20 * 32, 0);
    ASSERT_NE(kid, nullptr);
    kid->shields = 0;
    EXPECT_FALSE(unit_can_recharge_from(kid, b)) << "a hangar child";
}

// One step gives at most 1280 units of shield, which is 5 points, and takes half as much energy.
// The gain is also limited by the gap to full shields and by twice the energy left.
TEST_F(Aurelic, ARechargeStepTradesEnergyForShieldsAtTwoForOne) {
    struct Case {
        const char* what;
        int32_t     shields;
        uint16_t    energy;
        int32_t     shields_after;
        uint16_t    energy_after;
        bool        goes_on;
    };
    // Full shields are 5120. A gap of 300 is below 1280, so it is filled at once for 150. With 512
    // units of energy the gain stops at 1024 although the shields are not full. A gap of 1 costs 1
    // / 2, which integer division makes 0.
    const Case cases[] = {
        {"a large gap: 5 points for 2.5", 0, 50 * 256, 1280, 50 * 256 - 640, true},
        {"a small gap fills at once for half", 20 * 256 - 300, 50 * 256, 20 * 256, 50 * 256 - 150, false},
        {"2 points of energy left restore 4 and stop", 0, 512, 1024, 0, false},
        {"an odd gap of one pays nothing", 20 * 256 - 1, 10, 20 * 256, 10, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        row += 4;
        CUnit* b = battery(20 * 32, (10 + row) * 32, c.energy);
        CUnit* u = put(kShielded, 23 * 32, (10 + row) * 32, 0);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(u, nullptr);
        u->shields = c.shields;
        order_unit_at_unit(u, 66, b);
        // State 3 is set by hand to skip the approach, so the single call below is exactly one
        // trade of energy for shields.
        u->order_state = 3;
        order_recharge_shields(u);
        EXPECT_EQ(u->shields, c.shields_after) << c.what;
        EXPECT_EQ(b->energy, c.energy_after) << c.what;
        EXPECT_EQ(u->order_id == 66, c.goes_on) << c.what;
        // The test never sets the battery's target itself. The battery must point at the unit
        // while the recharge goes on and let go of it in the step that ends it.
        EXPECT_EQ(b->order_target_unit == u, c.goes_on) << c.what << ": the battery forgets a finished unit";
        remove_unit_silently(u);
        remove_unit_silently(b);
    }
}

TEST_F(Aurelic, AUnitWalksToTheBatteryAndIsRechargedThroughTheOrderTable) {
    CUnit* b = battery(20 * 32, 20 * 32, 100 * 256);
    CUnit* u = put(kShielded, 26 * 32, 20 * 32, 0);
    ASSERT_NE(u, nullptr);
    // One point of 20 is left, a gap of 19 points, so the recharge takes several steps and cannot
    // finish in the first.
    u->shields = 256;
    // The battery sends the units around its target point; the unit approaches (49) and is recharged (66).
    order_unit_at_point(b, 67, 26 * 32, 20 * 32);
    // The battery's secondary order 68 may be over by the time the loop ends, so it is noted in
    // whichever frame it shows.
    bool glowed = false;
    // The loop ends as soon as the shields are full; the 400 frames only keep a unit that never
    // arrives from hanging the test.
    for (int frame = 0; frame < 400 && u->shields < 20 * 256; ++frame) {
        step_units();
        glowed = glowed || b->secondary_order_id == 68;
    }
    EXPECT_EQ(u->shields, 20 * 256);
    EXPECT_TRUE(glowed);
    // Every recharged shield point costs half a point of energy; the shields' own regeneration on the way
    // costs nothing.
    const int32_t paid = 100 * 256 - b->energy;
    EXPECT_GT(paid, 0);
    // The gap was 19 * 256 = 4864, so at most 2432 of energy may be paid. It is an upper limit and
    // not an exact sum because regeneration fills part of the gap for free.
    EXPECT_LE(2 * paid, 19 * 256);
    // Full shields do not yet mean that the order is over: order 91 still has to run and take the
    // overlay away, and these frames give it time.
    for (int frame = 0; frame < 20; ++frame) {
        step_units();
    }
    EXPECT_NE(u->order_id, 66);
    EXPECT_NE(u->order_id, 91) << "the end of the recharge runs and ends";
    EXPECT_EQ(sprite_find_image(u->sprite, 368, 370), nullptr) << "the overlay is gone";
    EXPECT_EQ(b->order_target_unit, nullptr);
}

TEST_F(Aurelic, AFieldPowersWhatItsMirroredCellsCover) {
    use_field_with_clear_corners();
    int32_t hw = 0, hh = 0;
    power_field_half_size(&hw, &hh);
    // The picture is only the top-right quarter of the field, so its full width and height are the
    // field's half sizes.
    EXPECT_EQ(hw, 128);
    EXPECT_EQ(hh, 64);
    const int32_t sx  = 40 * 32;
    const int32_t sy  = 40 * 32;
    CUnit*        src = put(kPowerSourceType, sx, sy, 0);
    ASSERT_NE(src, nullptr);
    add_power_source(src);
    struct Case {
        const char* what;
        int         type;
        int32_t     dx;
        int32_t     dy;
        int         player;
        bool        powered;
    };
    // Counted from the field's top-left corner, an offset of (127, -63) is pixel (255, 1) and
    // falls in cell (7, 0), a clear corner. An offset of (0, -63) is pixel (128, 1) in cell (4,
    // 0), which is covered. The half sizes themselves lie outside: 127 is the last powered column
    // and 128 is not.
    const Case cases[] = {
        {"the centre", kPoweredHut, 0, 0, 0, true},
        {"the right edge, middle rows", kPoweredHut, 127, 0, 0, true},
        {"the top-right corner cell", kPoweredHut, 127, -63, 0, false},
        {"the bottom-left corner cell (mirrored twice)", kPoweredHut, -127, 63, 0, false},
        {"the top-left corner cell (mirrored)", kPoweredHut, -100, -40, 0, false},
        {"just inside the top edge", kPoweredHut, 0, -63, 0, true},
        {"past the half-width", kPoweredHut, 128, 0, 0, false},
        {"past the half-height", kPoweredHut, 0, 64, 0, false},
        {"another player's field", kPoweredHut, 0, 0, 1, false},
        {"a type that needs no power", kSwarmPit, 1000, 1000, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(position_is_powered(c.type, sx + c.dx, sy + c.dy, c.player), c.powered) << c.what;
    }
    // The economy's build sites read the same field: a site of a building that needs power is refused for
    // power outside it and only there.
    const UnitPlacementBox box     = unit_placement_box(kPoweredHut);
    // Takes the centre of a site, as the power test does, and turns it into the tile of the box's
    // top-left corner, which check_build_site expects.
    const auto             site_at = [&](int32_t cx, int32_t cy, int player) {
        return check_build_site(nullptr, player, (cx - box.width / 2) / 32, (cy - box.height / 2) / 32,
                                            kPoweredHut, 0, false, true, false);
    };
    // Only the power reason is ruled out here; whether the site is refused for something else is
    // not this test's concern.
    EXPECT_NE(site_at(sx + 64, sy, 0), kSiteNotPowered) << "a site inside the field";
    EXPECT_EQ(site_at(sx + 320, sy, 0), kSiteNotPowered) << "a site past the field";
    EXPECT_EQ(site_at(sx + 64, sy, 1), kSiteNotPowered) << "a site in another player's field";
    remove_power_source(src);
    EXPECT_FALSE(position_is_powered(kPoweredHut, sx, sy, 0)) << "a removed source powers nothing";
    EXPECT_EQ(src->variant2.power.field_sprite, nullptr) << "its field sprite is freed";
}

TEST_F(Aurelic, BuildingsFollowTheirFieldsOnlyInFramesAfterASourceCameOrWent) {
    use_field_with_clear_corners();
    CUnit* hut = put(kPoweredHut, 40 * 32, 40 * 32, 0);
    ASSERT_NE(hut, nullptr);
    step_units();
    EXPECT_TRUE(hut->status & kUnitDisabled) << "no field: the building stops";
    // The power source registers itself through its start order (a 9th-frame handler).
    CUnit* src = put(kPowerSourceType, 42 * 32, 40 * 32, 0);
    ASSERT_NE(src, nullptr);
    order_unit(src, 164);
    // The start order acts only on a ninth frame, so up to ten frames are allowed before the
    // source has to be in the list.
    for (int frame = 0; frame < 10 && first_power_source() != src; ++frame) {
        step_units();
    }
    ASSERT_EQ(first_power_source(), src);
    EXPECT_NE(src->order_id, 164);
    // The source came during the last step. One more step works out the buildings' power again and
    // clears the dirty mark.
    step_units();
    EXPECT_FALSE(hut->status & kUnitDisabled) << "the field covers its centre";
    EXPECT_FALSE(power_is_dirty());
    // Nothing is recomputed while no source came or went.
    hut->status |= kUnitDisabled;
    // The disabled bit was set by hand against what the field says. It survives this step only if
    // no power was worked out, and it is cleared once the mark is set again.
    step_units();
    EXPECT_TRUE(hut->status & kUnitDisabled);
    mark_power_dirty();
    step_units();
    EXPECT_FALSE(hut->status & kUnitDisabled);
    // A source that dies leaves its buildings unpowered.
    remove_unit_silently(src);
    // Two steps are given: after the first the source must be out of the list, and after the
    // second the building must have stopped.
    step_units();
    EXPECT_EQ(first_power_source(), nullptr);
    step_units();
    EXPECT_TRUE(hut->status & kUnitDisabled);
    // A rescuable player's buildings are never touched.
    hut->status &= ~kUnitDisabled;
    // No source is left and the bit was just cleared by hand, so working out the power would
    // disable the building again if its owner still counted.
    slots_.set(0, 3);
    mark_power_dirty();
    step_units();
    EXPECT_FALSE(hut->status & kUnitDisabled);
}

TEST_F(Aurelic, SavingTakesTheSourcesOutAndPutsThemBack) {
    use_field_with_clear_corners();
    CUnit* a = put(kPowerSourceType, 40 * 32, 40 * 32, 0);
    CUnit* b = put(kPowerSourceType, 50 * 32, 40 * 32, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    add_power_source(a);
    add_power_source(b);
    EXPECT_EQ(first_power_source(), b) << "a new source goes to the head";
    EXPECT_EQ(next_power_source(b), a);
    // a is already at the tail. Had it been linked a second time at the head, its next source
    // would be b instead of null.
    add_power_source(a);
    EXPECT_EQ(next_power_source(a), nullptr) << "a source is never linked twice";
    // Takes the sources out of the list and frees their field sprites while the units themselves
    // stay, as a save needs.
    remove_power_sources();
    EXPECT_EQ(first_power_source(), nullptr);
    EXPECT_EQ(a->variant2.power.field_sprite, nullptr);
    // The slot changes while the list is empty, so the rebuild is what has to notice that b now
    // belongs to a rescuable player.
    slots_.set(1, 3);
    // The list is empty at this point, so the rebuild has to find the sources among the units. The
    // test does not fix their order, only that both get a field again.
    rebuild_power_sources();
    EXPECT_NE(first_power_source(), nullptr);
    EXPECT_NE(a->variant2.power.field_sprite, nullptr);
    EXPECT_NE(b->variant2.power.field_sprite, nullptr);
    EXPECT_EQ(b->order_id, 161) << "a rescuable player's source waits to be rescued";
    EXPECT_TRUE(position_is_powered(kPoweredHut, 40 * 32, 40 * 32, 0));
}

TEST_F(Aurelic, ALoadedUnitTableLinksItsSourcesAgain) {
    use_field_with_clear_corners();
    CUnit* a = put(kPowerSourceType, 40 * 32, 40 * 32, 0);
    ASSERT_NE(a, nullptr);
    add_power_source(a);
    // As a save leaves them: no source linked, no field sprite among the saved sprites, and a load of a
    // layout that kept no power list.
    remove_power_sources();
    ASSERT_EQ(first_power_source(), nullptr);
    // Drops what an earlier load may have kept, so finish_units_load has no saved list to put back
    // and must link the sources itself.
    forget_units_load();
    std::string error;
    ASSERT_TRUE(finish_units_load(&error)) << error;
    EXPECT_EQ(first_power_source(), a);
    EXPECT_NE(a->variant2.power.field_sprite, nullptr);
    EXPECT_TRUE(position_is_powered(kPoweredHut, 40 * 32, 40 * 32, 0));
}

// A loaded game puts back the power list its save kept: a list whose head is no power source, that loops
// or whose back links break is refused and leaves the list empty.
TEST_F(Aurelic, ASavedPowerListIsPutBackOnlyWhenItIsWhole) {
    use_field_with_clear_corners();
    CUnit* a   = put(kPowerSourceType, 40 * 32, 40 * 32, 0);
    CUnit* b   = put(kPowerSourceType, 50 * 32, 40 * 32, 0);
    CUnit* hut = put(kPoweredHut, 60 * 32, 40 * 32, 0);
    ASSERT_TRUE(a != nullptr && b != nullptr && hut != nullptr);
    // Writes the links straight into the records, past add_power_source, because the damaged lists
    // below cannot be made through it.
    const auto link = [](CUnit* u, CUnit* prev, CUnit* next) {
        u->variant3.power.prev = prev;
        u->variant3.power.next = next;
    };
    const struct {
        const char*             what;
        // These lambdas capture the units of this test, so they need std::function and not a plain
        // function pointer.
        std::function<CUnit*()> lay;  // links the records and names the head
        bool                    whole;
    } cases[] = {
        {"two sources",
         [&] {
             link(b, nullptr, a);
             link(a, b, nullptr);
             return b;
         },
         true},
        {"an empty list", [&] { return nullptr; }, true},
        {"a head that is no source",
         [&] {
             // The links agree in both directions, so only a check of the head's type can refuse
             // this list.
             link(hut, nullptr, a);
             link(a, hut, nullptr);
             return hut;
         },
         false},
        {"a loop",
         [&] {
             // Each back link matches its forward link here, so comparing neighbours alone would
             // accept the list, yet a walk along next would never end.
             link(b, a, a);
             link(a, b, b);
             return b;
         },
         false},
        {"a broken back link",
         [&] {
             // b leads to a, but a names nobody before it. Taking a out later would then leave b
             // pointing at it.
             link(b, nullptr, a);
             link(a, nullptr, nullptr);
             return b;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* head = c.lay();
        EXPECT_EQ(restore_power_list(head, true), c.whole);
        EXPECT_EQ(first_power_source(), c.whole ? head : nullptr);
        EXPECT_TRUE(power_is_dirty()) << "the dirty word is kept";
        // The links and the dirty mark are cleared after each row, so the next row starts with
        // loose records and a dirty mark of false that only its own restore can raise.
        link(a, nullptr, nullptr);
        link(b, nullptr, nullptr);
        restore_power_list(nullptr, false);
    }
}

TEST_F(Aurelic, TheLocalPlayersFieldsShowWhileAskedAndHideAgain) {
    use_field_with_clear_corners();
    CUnit* mine  = put(kPowerSourceType, 40 * 32, 40 * 32, local_player_slot);
    // Picks a slot that differs from the local player's, whichever that is.
    CUnit* other = put(kPowerSourceType, 50 * 32, 40 * 32, local_player_slot == 0 ? 1 : 0);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(other, nullptr);
    add_power_source(mine);
    add_power_source(other);
    ASSERT_NE(mine->variant2.power.field_sprite, nullptr);
    // A new field sprite starts hidden, so adding a source shows nothing until the fields are
    // asked for.
    EXPECT_TRUE(mine->variant2.power.field_sprite->flags & kSpriteHidden);
    show_power_fields();
    EXPECT_TRUE(power_fields_shown());
    EXPECT_FALSE(mine->variant2.power.field_sprite->flags & kSpriteHidden);
    EXPECT_TRUE(other->variant2.power.field_sprite->flags & kSpriteHidden) << "only the local player's";
    hide_power_fields();
    EXPECT_FALSE(power_fields_shown());
    EXPECT_TRUE(mine->variant2.power.field_sprite->flags & kSpriteHidden);
    // Selecting one of the local player's sources shows them; deselecting it hides them again. The
    // selection tells of the mark, and the fields follow from what they hear.
    test_support::PowerMarkWatch marks(power_source_marked);
    // The fields must have their own listener in place; with only the test's watcher listening,
    // selecting a source would show nothing.
    EXPECT_TRUE(marks.filled(PowerSourceMarkedPlace::power_fields));
    mine->sprite->visibility = 0xFF;
    select_units(1, &mine, false, false);
    EXPECT_TRUE(power_fields_shown());
    EXPECT_FALSE(mine->variant2.power.field_sprite->flags & kSpriteHidden);
    deselect_unit(mine);
    EXPECT_FALSE(power_fields_shown());
    // Exactly one mark and one unmark, in that order: a repeated event would show up here as a
    // third entry.
    ASSERT_EQ(marks.heard.size(), 2u);
    EXPECT_EQ(marks.heard[0].event.unit, mine);
    EXPECT_TRUE(marks.heard[0].event.marked);
    EXPECT_EQ(marks.heard[1].event.unit, mine);
    EXPECT_FALSE(marks.heard[1].event.marked);
}

// A power source removed leaves the power list as it hears its removal: a source left linked would power
// buildings from a freed record.
TEST_F(Aurelic, ARemovedSourceLeavesThePowerList) {
    use_field_with_clear_corners();
    CUnit* first  = put(kPowerSourceType, 40 * 32, 40 * 32, 0);
    CUnit* second = put(kPowerSourceType, 50 * 32, 40 * 32, 0);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    add_power_source(first);
    add_power_source(second);
    // Adding the sources may have set the mark, so it is cleared by hand and the check at the end
    // can credit only the removal.
    power_sources.dirty = false;
    remove_unit(first);
    int listed = 0;
    for (CUnit* s = first_power_source(); s != nullptr; s = next_power_source(s)) {
        EXPECT_NE(s, first);
        ++listed;
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(first->variant2.power.field_sprite, nullptr) << "its field is freed";
    EXPECT_TRUE(power_is_dirty()) << "the buildings' power is worked out again";
}

// Drives the handler by direct calls: the first pays the energy and starts the timer, the second
// finds it still running, and the third, with the timer at zero, moves the units.
TEST_F(Aurelic, RecallPullsTheCastersOwnUnitsFromAroundThePoint) {
    units_dat.flags[kSoldier] |= kTypeSpellcaster;
    tech_dat.energy[21] = 50 * 256;
    CUnit* caster       = put(kSoldier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(caster, nullptr);
    caster->energy       = 60 * 256;
    // The point lies 40 tiles, or 1280 pixels, from the caster on both axes, so no unit there can
    // pass for near the caster unless it was moved.
    const int32_t px     = 60 * 32;
    const int32_t py     = 60 * 32;
    CUnit*        mine   = put(kSoldier, px, py, 0);
    CUnit*        second = put(kWorker, px + 40, py, 0);
    CUnit*        far    = put(kSoldier, px + 200, py, 0);
    CUnit*        foe    = put(kSoldier, px - 40, py, 1);
    CUnit*        dream  = put(kSoldier, px, py + 40, 0);
    CUnit*        hall   = put(kHall, px, py - 100, 0);
    for (CUnit* u : {mine, second, far, foe, dream, hall}) {
        ASSERT_NE(u, nullptr);
    }
    dream->status |= kUnitHallucination;
    order_unit_at_point(caster, kOrderRecall, px, py);
    order_recall(caster);
    // The energy is paid when the recall starts and not when the units arrive: 60 points less the
    // 50 that the tech costs.
    EXPECT_EQ(caster->energy, 10 * 256);
    EXPECT_EQ(caster->order_state, 1);
    EXPECT_EQ(caster->order_timer, 22);
    order_recall(caster);
    EXPECT_EQ(mine->sprite->x, px) << "nothing happens before the timer runs out";
    // No frames run in this test, so nothing counts the timer down and it is set to zero by hand.
    caster->order_timer = 0;
    order_recall(caster);
    EXPECT_NE(caster->order_id, kOrderRecall);
    auto near_caster = [&](const CUnit* u) {
        return std::abs(u->sprite->x - caster->sprite->x) < 128 &&
               std::abs(u->sprite->y - caster->sprite->y) < 128;
    };
    EXPECT_TRUE(near_caster(mine));
    EXPECT_TRUE(near_caster(second));
    EXPECT_FALSE(near_caster(far)) << "outside the 64-pixel square";
    EXPECT_FALSE(near_caster(foe)) << "another player's";
    EXPECT_FALSE(near_caster(dream)) << "a hallucination";
    EXPECT_FALSE(near_caster(hall)) << "a building";
    EXPECT_NE(mine->sprite->x, second->sprite->x) << "each on a spot of its own";

    // Without the energy the caster is refused and nothing moves.
    const int32_t far_x = far->sprite->x;
    caster->energy      = 10 * 256;
    // Aimed right at the unit that was out of reach before, so now only the missing energy, 10
    // points against 50, can keep it in place.
    order_unit_at_point(caster, kOrderRecall, far_x, py);
    order_recall(caster);
    EXPECT_EQ(caster->energy, 10 * 256);
    EXPECT_NE(caster->order_id, kOrderRecall);
    EXPECT_EQ(far->sprite->x, far_x);
}

TEST_F(Aurelic, AUnitWithoutAFreeSpotBesideTheCasterStaysWhereItWas) {
    CUnit* caster = put(kSoldier, 20 * 32 + 16, 20 * 32 + 16, 0);
    CUnit* u      = put(kSoldier, 60 * 32, 60 * 32, 0);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(u, nullptr);
    // The caster stands alone on one open tile: no other unit fits beside it.
    scene_.block_tiles(10, 10, 30, 19);
    scene_.block_tiles(10, 21, 30, 30);
    scene_.block_tiles(10, 20, 19, 20);
    scene_.block_tiles(21, 20, 30, 20);
    EXPECT_FALSE(recall_unit(u, caster));
    EXPECT_EQ(u->sprite->x, 60 * 32);
    EXPECT_EQ(u->sprite->y, 60 * 32);
    // A failed recall must also leave the unit visible, not just at its old position.
    EXPECT_FALSE(unit_sprite_hidden(u));
}

TEST_F(Aurelic, AMoveRightClicksOnlyOnceTheOwnerSeesThePoint) {
    CUnit* u = put(kSoldier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(u, nullptr);
    units_dat.right_click[kSoldier] = 1;
    const int32_t x = 30 * 32 + 16, y = 20 * 32 + 16;
    // The map's flags are stored row by row, one entry per tile, so the index is the tile row
    // times the map width plus the tile column.
    const size_t  tile = static_cast<size_t>(y / 32) * map_size.width_tiles + x / 32;
    map_tile_flags[tile] |= 1u << 0;  // not visible to player 0
    order_unit_at_point(u, 133, x, y);
    // The first call only brings the order to state 1. The second call is the one that looks at
    // whether the point is seen.
    order_move_then_right_click(u);
    EXPECT_EQ(u->order_state, 1);
    order_move_then_right_click(u);
    EXPECT_EQ(u->order_id, 133) << "it waits while the point is unseen";
    map_tile_flags[tile] &= ~1u;
    // A click whose order the owner may not give gives none.
    order_move_then_right_click(u);
    EXPECT_EQ(u->order_id, kOrderNothing);
    // Once the move is allowed (an empty requirement list), the click on open ground is that move.
    build_order_requirement_index();
    // Order 6 takes over the requirement entry of order 36, the empty list, after the index has
    // been built, so building it cannot overwrite the change.
    orders_dat.requirements[6] = orders_dat.requirements[36];
    // The order is given afresh because the refused click ended it, and so it takes two calls
    // again: one to reach state 1 and one to click.
    order_unit_at_point(u, 133, x, y);
    order_move_then_right_click(u);
    order_move_then_right_click(u);
    EXPECT_EQ(u->order_id, 6);
    EXPECT_EQ(u->order_target_x, x);
    EXPECT_EQ(u->order_target_y, y);
}

// A result of 0 means no line. Apart from the special types and heroes, only race 1 gets a rank
// text.
TEST_F(Aurelic, TheRankLineByTypeAndRace) {
    struct Case {
        const char* what;
        int         type;
        uint32_t    flags;
        uint8_t     group;
        uint16_t    map_string;
        uint8_t     rank;
        uint8_t     increase;
        int         text;
    };
    // For race 1 the text is 1302 plus rank plus increase: 3 and 2 give 1307. The sum is kept in
    // eight bits, so 250 + 10 = 260 becomes 4 and gives 1306. The first two rows would get 1305 by
    // that rule, so their 0 shows that the earlier checks win.
    const Case cases[] = {
        {"a single item", 20, kTypeSingleEntity, kGroupHuman, 0, 3, 0, 0},
        {"type 13", 13, 0, kGroupHuman, 0, 3, 0, 0},
        {"type 82 without a map string", 82, 0, kGroupPsionic, 0, 0, 0, 572},
        {"type 82 with a map string", 82, 0, kGroupPsionic, 5, 0, 0, 0},
        {"a named hero of type 12", 12, kTypeHero, kGroupHuman, 5, 3, 0, 571},
        {"race 1 by rank and increase", 20, 0, kGroupHuman, 0, 3, 2, 1307},
        {"race 1 wraps at 256", 20, 0, kGroupHuman, 0, 250, 10, 1306},
        {"another race", 20, 0, kGroupSwarm, 0, 3, 0, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        row += 2;
        // Type 20 serves several rows, so each row writes all the columns it depends on and takes
        // nothing over from the row before.
        clone_type(kSoldier, c.type);
        units_dat.flags[c.type]       = c.flags;
        units_dat.group_flags[c.type] = c.group | kGroupUnit;
        units_dat.map_string[c.type]  = c.map_string;
        units_dat.rank[c.type]        = c.rank;
        CUnit* u                      = put(c.type, 30 * 32, (10 + row) * 32, 0);
        ASSERT_NE(u, nullptr) << c.what;
        u->rank_increase = c.increase;
        EXPECT_EQ(unit_rank_text(u), c.text) << c.what;
        remove_unit_silently(u);
    }
}

}  // namespace

namespace {

using namespace unit_scene;
using namespace production_scene;

// Adds nothing to the fixture; it only groups the merge tests under a name of their own.
class Merging : public Aurelic {};

TEST_F(Merging, TwoUnitsOrderedOntoEachOtherBecomeOneThroughTheOrderTable) {
    struct Case {
        int order;
        int into;
    };
    int row = 0;
    // Order 105 turns a pair into type 68 and order 183 into type 63, each by its own handler but
    // with the same course of events.
    for (const Case& c : {Case{105, 68}, Case{183, 63}}) {
        row += 6;
        clone_type(kSoldier, c.into);
        units_dat.hit_points[c.into] = 300 * 256;
        CUnit* a                     = put(kSoldier, 20 * 32, (10 + row) * 32, 0);
        CUnit* b                     = put(kSoldier, 24 * 32, (10 + row) * 32, 0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->kill_count = 2;
        b->kill_count = 3;
        // Only b is slowed. If a is the one that remains, it can have the timer only from its
        // partner, and if b remains it must not lose its own.
        b->slow_timer = 7;
        order_unit_at_unit(a, c.order, b);
        order_unit_at_unit(b, c.order, a);
        CUnit* merged = nullptr;
        for (int frame = 0; frame < 400 && merged == nullptr; ++frame) {
            step_units();
            // Which of the two remains is left open, so both are watched for the new type.
            merged = a->unit_type == c.into ? a : (b->unit_type == c.into ? b : nullptr);
        }
        ASSERT_NE(merged, nullptr) << c.order;
        CUnit* other = merged == a ? b : a;
        // Depending on the frame, the partner is either still dying or has already lost its
        // sprite; both count as gone.
        EXPECT_TRUE(unit_is_dying(other) || other->sprite == nullptr) << "the partner is gone";
        EXPECT_EQ(merged->kill_count, 5) << "the partner's kills are added";
        EXPECT_GT(merged->slow_timer, 0) << "the larger timed state is kept, from whichever unit had it";
        EXPECT_EQ(merged->order_id, 106);
        EXPECT_TRUE(unit_is_merging(merged));
        EXPECT_FALSE(merged->status & kUnitCanMove);
        if (c.into == 63) {
            // 12800 is 50 points of energy in units of 1/256.
            EXPECT_EQ(merged->energy, 12800);
        }
        // The merged form plays for its type's build time, then waits for its animation's signal.
        units_dat.build_time[c.into] = 40;
        // The time left is set as well as the type's build time, because the merge is already
        // running. After 30 of the 40 frames it must still be in state 0.
        merged->build_time_left      = 40;
        for (int frame = 0; frame < 30; ++frame) {
            step_units();
        }
        EXPECT_EQ(merged->order_id, 106);
        EXPECT_EQ(merged->order_state, 0);
        for (int frame = 0; frame < 100 && merged->order_id == 106; ++frame) {
            if (merged->order_state == 1) {
                // The test raises the signal bit itself and only in state 1, so the order can end
                // only after the build time has passed.
                merged->order_signal |= 0x4;
            }
            step_units();
        }
        EXPECT_NE(merged->order_id, 106);
        EXPECT_TRUE(merged->status & kUnitCanMove) << "free to move once the merge has played";
    }
    // Each must target the other with the same merge order.
    CUnit* a = put(kSoldier, 20 * 32, 40 * 32, 0);
    CUnit* b = put(kSoldier, 22 * 32, 40 * 32, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    order_unit_at_unit(a, 105, b);
    order_unit_at_unit(b, 183, a);
    // The two units target each other but with different merge orders. Both handlers must drop the
    // order and leave both types as they were.
    order_merge_to_type_68(a);
    order_merge_to_type_63(b);
    EXPECT_NE(a->order_id, 105);
    EXPECT_NE(b->order_id, 183);
    EXPECT_EQ(a->unit_type, kSoldier);
    EXPECT_EQ(b->unit_type, kSoldier);
}

}  // namespace
