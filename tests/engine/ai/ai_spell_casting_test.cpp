// The computer players' spell casting: a caster with energy and tech casts at the target its search finds
// unless another caster took it, keeps a cast it is already on, waits out its player's spell pause unless
// forced, and the mark cast of a player that follows its scripts draws one synced random number per try.
#include <gtest/gtest.h>

#include <utility>

#include "engine/ai/AiUnitOrders.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/game_random.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitAiTargets.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "port/data/port_moddata.h"
#include "port/svc/svc_moddata.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// The caster type whose first try is order 184 with tech 29 at an enemy caster holding more energy than
// health; its other tries need research the player lacks.
constexpr int kCaster      = 63;
constexpr int kCastOrder   = 184;
constexpr int kCastTech    = 29;
constexpr int kEnemyCaster = 9;
constexpr int kMarker      = 45;  // tries the mark (120, tech 18) first

class SpellCasting : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        reset_ai_players();
        for (int type : {kCaster, kMarker, kEnemyCaster}) {
            production_scene::clone_type(kSoldier, type);
            units_dat.flags[type] |= kTypeSpellcaster;
        }
        // The casts' tech rules come from the built-in lists, which also name each tech's caster types.
        for (uint16_t& w : tech_dat.use_requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        tech_dat.energy[kCastTech]  = 75;
        orders_dat.tech[kCastOrder] = kCastTech;
        set_tech_available(0, kCastTech, 1);
        caster_ = seen_unit(kCaster, 20 * 32, 20 * 32, 0);
        ASSERT_NE(caster_, nullptr);
        caster_->energy = 200 << 8;
        target_         = energy_rich_enemy(26 * 32, 20 * 32);
        ASSERT_NE(target_, nullptr);
    }
    void TearDown() override {
        orders_dat.tech[kCastOrder] = 44;
        reset_ai_players();
    }

    static CUnit* energy_rich_enemy(int x, int y) {
        CUnit* u = seen_unit(kEnemyCaster, x, y, 1);
        if (u != nullptr) {
            u->energy = 150 << 8;
        }
        return u;
    }

    Scene  scene_;
    CUnit* caster_ = nullptr;
    CUnit* target_ = nullptr;
};

TEST_F(SpellCasting, ACasterCastsAtAFreeTargetAndKeepsWhatItIsOn) {
    ASSERT_EQ(ai_spell_search_14(caster_, false), target_) << "the scene's enemy is worth the spell";
    struct Case {
        const char* what;
        uint16_t    energy;
        bool        tech;
        uint8_t     pause;
        bool        forced;
        bool        taken;
        int         order_before;  // 0: idle; 1: on the cast at the target; 2: on the cast at another unit
        int         answer;
        bool        ordered;  // the unit is now on the cast at the target
    } cases[] = {
        {"a free target", 200, true, 0, false, false, 0, 1, true},
        {"too little energy", 74, true, 0, false, false, 0, 0, false},
        {"the tech not there", 200, false, 0, false, false, 0, 0, false},
        {"the spell pause", 200, true, 1, false, false, 0, 0, false},
        {"the spell pause, forced", 200, true, 1, true, false, 0, 1, true},
        {"a target another caster took", 200, true, 0, false, true, 0, 0, false},
        {"already on it", 200, true, 0, false, false, 1, 0, true},
        {"on it at another unit", 200, true, 0, false, false, 2, 1, false},
    };
    CUnit* other = seen_unit(kSoldier, 10 * 32, 10 * 32, 1);
    ASSERT_NE(other, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        caster_->energy = static_cast<uint16_t>(c.energy << 8);
        set_tech_available(0, kCastTech, c.tech ? 1 : 0);
        ai_player(0)->spell_pause = c.pause;
        target_->ai_action_flag   = c.taken ? 0x01 : 0;
        order_unit(caster_, kOrderComputerIdle);
        if (c.order_before != 0) {
            order_unit_at_unit(caster_, kCastOrder, c.order_before == 1 ? target_ : other);
        }
        EXPECT_EQ(ai_cast_spells(caster_, c.forced), c.answer);
        EXPECT_EQ(caster_->order_id == kCastOrder && caster_->order_target_unit == target_, c.ordered);
        if (c.order_before == 0) {
            EXPECT_EQ((target_->ai_action_flag & 0x01) != 0, c.ordered || c.taken)
                << "a new cast marks its target taken";
        }
    }
}

// A mod's caster casts what its cast cards name for the computer player, with the search of the classic
// spell the card names: the energy-rich target of the scene for the fifteenth spell.
TEST_F(SpellCasting, AModCasterCastsItsCardsSpellAtTheTargetItsSearchFinds) {
    // A mod's cast names one of the mod's techs, which its own requirement list (none here) rules.
    constexpr int kModCaster = 256;
    constexpr int kModTech   = 45;
    const int32_t kept_count = unit_type_count_value;
    const int32_t kept_techs = tech_count_value;
    tech_count_value         = kModTech + 1;
    unit_type_count_value    = kModCaster + 1;
    production_scene::clone_type(kCaster, kModCaster);
    CUnit* mod_caster = seen_unit(kModCaster, 20 * 32, 22 * 32, 0);
    ASSERT_NE(mod_caster, nullptr);
    mod_caster->energy = 200 << 8;
    order_unit(mod_caster, kOrderComputerIdle);
    EXPECT_EQ(ai_cast_spells(mod_caster, false), 0) << "no card: no cast";

    PortModCard card{};
    card.owner    = kModCaster;
    card.unit     = 0xFFFF;
    card.order    = kCastOrder;
    card.tech     = kModTech;
    card.ai_spell = 15;  // the search of kind 14: an enemy with more energy than health
    mod_tables().cards.cards.push_back(card);
    EXPECT_EQ(ai_cast_spells(mod_caster, false), 1);
    EXPECT_EQ(mod_caster->order_id, kCastOrder);
    EXPECT_EQ(mod_caster->order_target_unit, target_);
    EXPECT_NE(target_->ai_action_flag & 0x01, 0) << "the target is taken";

    // The cards of another type, or a cast without a spell for the computer, make this one cast nothing.
    for (const auto& [owner, spell] : {std::pair<uint16_t, uint8_t>{kModCaster + 1, 15}, {kModCaster, 0}}) {
        target_->ai_action_flag              = 0;
        mod_tables().cards.cards[0].owner    = owner;
        mod_tables().cards.cards[0].ai_spell = spell;
        order_unit(mod_caster, kOrderComputerIdle);
        EXPECT_EQ(ai_cast_spells(mod_caster, false), 0) << owner << " " << int(spell);
        EXPECT_NE(mod_caster->order_id, kCastOrder);
    }
    reset_mod_tables();
    tech_count_value      = kept_techs;
    unit_type_count_value = kept_count;
}

// A cast of one of the player's units starts the spell pause that keeps the others from casting.
TEST_F(SpellCasting, ACastStartsThePlayersSpellPause) {
    ai_player(0)->spell_pause = 0;
    ai_note_spell_cast(caster_);
    EXPECT_EQ(ai_player(0)->spell_pause, 1);
    EXPECT_EQ(ai_player(1)->spell_pause, 0);
    EXPECT_EQ(ai_cast_spells(caster_, false), 0);
}

// The mark cast of a player that follows its scripts draws one random number (use id 42) per try; without
// the script flag it is tried only at full energy and draws nothing.
TEST_F(SpellCasting, TheMarkCastDrawsOneRandomNumberOnlyForScriptPlayers) {
    CUnit* marker = seen_unit(kMarker, 20 * 32, 24 * 32, 0);
    ASSERT_NE(marker, nullptr);
    marker->energy    = 10 << 8;
    const bool was_on = enable_game_random(true);
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "script flag" : "no script flag");
        ai_player(0)->flags  = script ? kAiScriptFlag : 0;
        const int32_t before = game_random_state.call_counts[42];
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(ai_cast_spells(marker, false), 0);
        }
        EXPECT_EQ(game_random_state.call_counts[42] - before, script ? 5 : 0);
    }
    enable_game_random(was_on);
}

}  // namespace
