// A unit's readout: what the scripts' readout(unit) gives becomes the record the panel reads, kept while the
// unit does not change; the status step fills lines from the unit's statuses; the tooltips stand on both.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/data/port_readout.h"
#include "port/looks/port_player_colours.h"
#include "tests/support/script_table.h"

namespace {

using test_support::ScriptTable;

// Table rows are looked up by the unit's type, so the rows SetUp writes and the unit's unit_type
// must both use this index.
constexpr int kType = 0;

// A readout in use with two ranks, and a unit of type 0 that has no armour slot, no shields and one ground
// weapon of 30 frames; the tables and the readout are put back afterwards.
class UnitReadoutTest : public ::testing::Test {
protected:
    // The tables are copied before anything that can fail. A failed ASSERT leaves SetUp early, but
    // gtest still calls TearDown, which would otherwise write empty copies over the real tables.
    void SetUp() override {
        units_saved_   = units_dat;
        weapons_saved_ = weapons_dat;
        PortReadout r;
        ASSERT_TRUE(
            read_readout_json(R"({"readout": {"ranks": {"vet": {"colour": "#ffcc00", "name": "Veteran"},
            "elite": "#ff0000"}, "parts": {"slots": {"delta": "in the tooltip"}}}})",
                              r, nullptr, nullptr));
        use_readout(std::move(r));
        reset_readout_state();
        // With 60 here the unit gets no armour slot; SlotsFollowTheTypesArmourShieldsAndWeapons
        // writes 3 instead and gets one.
        units_dat.armor_upgrade[kType]   = 60;
        units_dat.shields_enabled[kType] = 0;
        units_dat.ground_weapon[kType]   = 5;
        units_dat.air_weapon[kType]      = kNoWeapon;
        // Life is kept in 256ths of a point, so 80 << 8 is 80 whole points. The unit's 40 << 8
        // below is half of that, which the tooltip tells as "Life 40 of 80".
        units_dat.hit_points[kType]      = 80 << 8;
        // Row 5 is the ground weapon given to the type above; the two numbers have to change
        // together.
        weapons_dat.cooldown[5]          = 30;
        unit_.unit_type                  = kType;
        unit_.hit_points                 = 40 << 8;
    }
    void TearDown() override {
        units_dat   = units_saved_;
        weapons_dat = weapons_saved_;
        PortReadout none;
        // An empty readout takes the place of the test's own, and the state is reset after it, so
        // no record made under the old readout is answered to a later test.
        use_readout(std::move(none));
        reset_readout_state();
    }
    // The scripts with this readout function.
    void script(ScriptTable& table, const std::string& body) {
        // An ASSERT in a helper ends the helper, not the test that called it. The reset comes last
        // because several tests load one script after another for the same unchanged unit: without
        // it the record of the previous script could be answered again.
        table.file("r.lua", body);
        table.load();
        ASSERT_TRUE(scripts_have_readout());
        reset_readout_state();
    }
    UnitsDat   units_saved_;
    WeaponsDat weapons_saved_;
    CUnit      unit_{};
};

TEST_F(UnitReadoutTest, TheScriptRunsOnceForEachChangeOfTheUnit) {
    ScriptTable table;
    // The script counts its own runs and puts the count in the name, so the name tells which run
    // made the record the panel would read.
    script(table, R"(local calls = 0
function readout(u)
    calls = calls + 1
    if calls == 1 then return nil end
    return {name = "run " .. calls}
end
)");
    EXPECT_EQ(unit_readout_lines(&unit_), nullptr) << "nil: the classic panel";
    // A nil answer is kept like any other. Had the script run again here, it would have returned
    // "run 2" and not nil.
    EXPECT_EQ(unit_readout_lines(&unit_), nullptr) << "no change: the script does not run again";
    // 256 is one whole point of life, from 40 to 39.
    unit_.hit_points -= 256;
    const PortUnitReadout* r = unit_readout_lines(&unit_);
    ASSERT_NE(r, nullptr) << "a change of life runs it again";
    EXPECT_EQ(r->name, "run 2");
    ASSERT_NE(unit_readout_lines(&unit_), nullptr);
    EXPECT_EQ(unit_readout_lines(&unit_)->name, "run 2") << "two calls in a frame run the script once";
    // The number of kills also belongs to what is compared, so a unit that gains a kill without
    // losing life gets a new record.
    unit_.kill_count = 1;
    EXPECT_EQ(unit_readout_lines(&unit_)->name, "run 3");
    // The unit is the same as at run 3, so the reset alone must cause run 4.
    reset_readout_state();
    EXPECT_EQ(unit_readout_lines(&unit_)->name, "run 4") << "a new game forgets the key";
}

TEST_F(UnitReadoutTest, TheAnswersMembersBecomeTheRecord) {
    // The answer is the text of a Lua expression, pasted after "return" in the loop below; the
    // check then reads the record made from it.
    struct Case {
        const char*                                     name;
        const char*                                     answer;
        std::function<void(const PortUnitReadout& got)> check;
    };
    const Case cases[] = {
        {"deltas are cut toward zero; a text is no delta",
         R"({deltas = {armor = 2.9, speed = -2.9, life = "x"}})",
         [](const PortUnitReadout& r) {
             // The deltas are indexed by stat: armor is 0, life 4 and speed 5. Cutting toward zero
             // turns -2.9 into -2, where rounding down would give -3. The flag in delta_set tells
             // a stat that was not given from one given as 0.
             EXPECT_TRUE(r.delta_set[0]);
             EXPECT_EQ(r.delta[0], 2);
             EXPECT_TRUE(r.delta_set[5]);
             EXPECT_EQ(r.delta[5], -2);
             EXPECT_FALSE(r.delta_set[4]);
         }},
        {"tooltip texts keep their strings", R"({tooltips = {life = {"a", 3, "b"}, armor = "a", odd = "u"}})",
         [](const PortUnitReadout& r) {
             // Lua's table has no order of its own: each key is looked up.
             ASSERT_EQ(r.tooltips.size(), 3u);
             // A missing key gives the text "none", so a failure shows up as a wrong value in the
             // comparison and not as a read past the end.
             const auto texts = [&](const char* key) {
                 for (const PortUnitReadout::Tooltip& t : r.tooltips) {
                     if (t.key == key) {
                         return t.texts;
                     }
                 }
                 return std::vector<std::string>{"none"};
             };
             // The number 3 is left out of the list. Lua would readily turn it into the text "3",
             // so the reader has to ask for real strings.
             EXPECT_EQ(texts("life"), (std::vector<std::string>{"a", "b"}));
             // A single string stands for a list of one.
             EXPECT_EQ(texts("armor"), std::vector<std::string>{"a"});
             EXPECT_EQ(texts("odd"), std::vector<std::string>{"u"}) << "an unknown key is kept";
         }},
        {"a rank of the file", R"({rank = "vet"})",
         [](const PortUnitReadout& r) {
             // The index follows the order in the file: SetUp's JSON names "vet" before "elite",
             // while an alphabetical order would put "elite" at 0.
             EXPECT_EQ(r.rank_index, 0);
             EXPECT_EQ(r.rank_title, "Veteran");
             EXPECT_EQ(r.rank_colour, 0xFFCC00u);
         }},
        {"an unknown rank is its own title", R"({rank = "ace"})",
         [](const PortUnitReadout& r) {
             // Index -1 marks a title with no rank behind it. The title is still shown, in white,
             // and the record stays valid.
             EXPECT_EQ(r.rank_index, -1);
             EXPECT_EQ(r.rank_title, "ace");
             EXPECT_EQ(r.rank_colour, 0xFFFFFFu);
         }},
        {"lines without a text or status are left out; a missing status drops", R"({name = 5,
            lines = {"plain", {colour = "rank"}, 7, {text = "t", colour = "#102030"}, {status = "burn"}}})",
         [](const PortUnitReadout& r) {
             EXPECT_EQ(r.name, "") << "a name of no text";
             // Five entries go in and two come out. The entry with a colour alone and the number 7
             // have neither text nor status, and "burn" names a status that this unit does not
             // have.
             ASSERT_EQ(r.lines.size(), 2u);
             EXPECT_EQ(r.lines[0].text, "plain");
             // The first member of a colour says how it is chosen and the second is its RGB value.
             // Choice 3 is a fixed colour, as in the "fixed" case of
             // ColourChoicesGiveTheirColoursOrTheClassicOne.
             EXPECT_EQ(r.lines[1].colour, (PortReadoutColour{3, 0x102030}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit stays the same from case to case; the fresh table and the reset in script()
        // make each answer come from its own script.
        ScriptTable table;
        script(table, std::string("function readout(u) return ") + c.answer + " end\n");
        const PortUnitReadout* r = unit_readout_lines(&unit_);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->valid);
        c.check(*r);
    }
}

TEST_F(UnitReadoutTest, AFailingScriptGivesTheClassicPanelUntilTheUnitChanges) {
    ScriptTable table;
    // The first run raises an error and later runs succeed, so a repeated run for the unchanged
    // unit would show as "mended".
    script(table, R"(local calls = 0
function readout(u)
    calls = calls + 1
    if calls == 1 then error("the panel broke") end
    return {name = "mended"}
end
)");
    EXPECT_EQ(unit_readout_lines(&unit_), nullptr);
    EXPECT_EQ(unit_readout_lines(&unit_), nullptr) << "not run again for the same unit";
    // Energy is compared as well as life and kills; changing it gives the script a second chance.
    unit_.energy = 5 << 8;
    ASSERT_NE(unit_readout_lines(&unit_), nullptr);
    EXPECT_EQ(unit_readout_lines(&unit_)->name, "mended");
}

TEST_F(UnitReadoutTest, WithoutAReadoutFileOrScriptNothingIsAsked) {
    ScriptTable table;
    // A working script is loaded first, so the null below comes from the missing readout and not
    // from a missing function.
    script(table, "function readout(u) return {name = \"x\"} end\n");
    PortReadout none;
    use_readout(std::move(none));
    EXPECT_EQ(unit_readout_lines(&unit_), nullptr) << "no readout.json in use";
    EXPECT_EQ(unit_readout_lines(nullptr), nullptr);
    // The form that fills a caller's record reports the same absence through its return value.
    UnitReadout console;
    EXPECT_FALSE(unit_readout_lines(&unit_, &console));
}

TEST_F(UnitReadoutTest, TheWireframeTooltipShowsOnlyWithMoreThanItsLife) {
    struct Case {
        const char* answer;
        bool        shown;
        const char* text;
    };
    // The life line alone does not justify a tooltip. A text from the script or a life delta adds
    // a second line, and then the life line is shown above it.
    const Case cases[] = {
        {"{}", false, ""},
        {R"({tooltips = {life = "Hardened"}})", true, "Life 40 of 80\nHardened"},
        {R"({deltas = {life = 5}})", true, "Life 40 of 80\nLife: +5% on its base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptTable table;
        script(table, std::string("function readout(u) return ") + c.answer + " end\n");
        // Both outputs start with the wrong value, so the test sees that they are written even
        // when the answer is false: the text is cleared and the flag is set.
        std::string text = "stale";
        bool        flag = false;
        EXPECT_EQ(readout_part_tooltip(&unit_, 0, &text, &flag), c.shown);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(flag);
    }
}

TEST_F(UnitReadoutTest, ADamageSlotTellsItsWeaponsCooldown) {
    struct Case {
        const char* answer;
        const char* text;
    };
    // The base is worked back from the 30 frames: at +100% it is 30 * 100 / (100 + 100) = 15. At
    // -100% the divisor would be 0 and at -150% it would be -50, so those lines tell no base. In
    // the last case the order is damage, cooldown, its delta, then the script's own text.
    const Case cases[] = {
        {"{}", "Cooldown: 30 frames"},
        {R"({deltas = {cooldown = -100}})",
         "Cooldown: 30 frames\nCooldown: -100% on its base, a faster attack"},
        {R"({deltas = {cooldown = -150}})",
         "Cooldown: 30 frames\nCooldown: -150% on its base, a faster attack"},
        {R"({deltas = {cooldown = 100, damage = 3}, tooltips = {cooldown = "slow"}})",
         "Damage: +3% on its base\nCooldown: 30 frames (15 base)\nCooldown: +100% on its base, a slower "
         "attack\nslow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptTable table;
        script(table, std::string("function readout(u) return ") + c.answer + " end\n");
        // Slots close up over what the type lacks. Without armour or shields the ground weapon
        // moves to slot 0, with stat 2, and slot 1 is already past the end.
        ASSERT_EQ(unit_slot_stat(&unit_, 0), 2);
        EXPECT_EQ(unit_slot_stat(&unit_, 1), -1);
        std::string text;
        // Starts as true so that the check below proves the call wrote false.
        bool        templated = true;
        EXPECT_TRUE(readout_slot_tooltip(&unit_, 0, &text, &templated));
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(templated);
        EXPECT_FALSE(readout_slot_tooltip(&unit_, 1, &text, &templated)) << "an empty slot";
    }
}

TEST_F(UnitReadoutTest, SlotsFollowTheTypesArmourShieldsAndWeapons) {
    units_dat.armor_upgrade[kType]   = 3;
    units_dat.shields_enabled[kType] = 1;
    units_dat.air_weapon[kType]      = 6;
    // Armour is stat 0 and shields stat 1; both the ground and the air weapon are stat 2, so a
    // stat does not tell which weapon a slot holds.
    const int expected[]             = {0, 1, 2, 2};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(unit_slot_stat(&unit_, slot), expected[slot]) << slot;
    }
    EXPECT_EQ(unit_slot_stat(&unit_, 4), -1);
    // Weapon 5 is the ground weapon too. One weapon that serves both is listed once, so the fourth
    // slot goes empty.
    units_dat.air_weapon[kType] = 5;
    EXPECT_EQ(unit_slot_stat(&unit_, 3), -1) << "the same weapon for air is one slot";
}

TEST_F(UnitReadoutTest, TheTemplatesValuesAreTheUnitsFiguresAndABuildingBecomingAnotherShowsItsShields) {
    constexpr int kBecomes      = 132;  // a type a building changes into
    // The two types get different shields, so the text alone shows which type's row was read.
    units_dat.shields[kType]    = 10;
    units_dat.shields[kBecomes] = 77;
    struct Case {
        const char* what;
        uint32_t    status;
        uint16_t    queued;
        const char* shields_max;
    };
    // The first case leaves the other type in the queue on purpose: the completed flag must win
    // over it. In the last case a queued 0 counts as nothing to become, though 0 is also the
    // number of a type.
    const Case cases[] = {
        {"a finished unit: its own type's", kUnitCompleted, kBecomes, "10"},
        {"a building changing into another: that one's", 0, kBecomes, "77"},
        {"unfinished with nothing to become: its own", 0, 0, "10"},
    };
    PortUnitReadout r;
    r.name       = "Marsh Guard";
    r.rank_title = "Veteran";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on a copy, so the fixture's unit keeps its status and queue.
        CUnit unit                 = unit_;
        unit.status                = c.status;
        unit.build_queue[0]        = c.queued;
        // Points at the queue entry filled just above; the two must agree for the type to be
        // found.
        unit.build_queue_slot      = 0;
        unit.kill_count            = 3;
        // 1/256 of a point above 40. Cutting off the fraction would tell 40, while the panel has
        // to tell 41.
        unit.hit_points            = (40 << 8) + 1;
        // The name and the rank come from the record, the title from the last argument, and the
        // other figures from the unit and its type.
        const ReadoutValues values = readout_template_values(&unit, r, "Kills");
        const auto          value  = [&](const char* key) {
            for (const auto& [k, v] : values) {
                if (k == key) {
                    return v;
                }
            }
            return std::string("none");
        };
        EXPECT_EQ(value("shields_max"), c.shields_max);
        EXPECT_EQ(value("name"), "Marsh Guard");
        EXPECT_EQ(value("rank"), "Veteran");
        EXPECT_EQ(value("title"), "Kills");
        EXPECT_EQ(value("kills"), "3");
        EXPECT_EQ(value("life"), "41") << "whole points rounded up";
        EXPECT_EQ(value("life_max"), "80");
    }
}

TEST_F(UnitReadoutTest, ColourChoicesGiveTheirColoursOrTheClassicOne) {
    PortUnitReadout ranked;
    ranked.rank_index  = 0;
    ranked.rank_colour = 0xFFCC00;
    // A record as it is built, with no rank set, has to count as unranked.
    const PortUnitReadout unranked;
    struct Case {
        const char*            name;
        PortReadoutColour      colour;
        const PortUnitReadout* readout;
        int32_t                life;  // whole points of 80
        bool                   given;
        uint32_t               rgb;
    };
    // The first number of a colour is the choice: 0 classic, 1 rank, 2 team, 3 fixed, 4 life, 5
    // damage taken. The classic choice ignores the RGB value beside it. The life cases stand at 40
    // of 80, half, and 80 of 80; the damage case has lost 60 of 80, three quarters.
    const Case cases[] = {
        {"classic", {0, 0x123456}, &ranked, 40, false, 0},
        {"a rank", {1, 0}, &ranked, 40, true, 0xFFCC00},
        {"no rank", {1, 0}, &unranked, 40, false, 0},
        {"no custom colour for the team", {2, 0}, &ranked, 40, false, 0},
        {"fixed", {3, 0x102030}, &ranked, 40, true, 0x102030},
        {"life in the middle band", {4, 0}, &ranked, 40, true, 0xF2C94C},
        {"damage heavily taken", {5, 0}, &ranked, 20, true, 0xFF5A4A},
        {"whole life", {4, 0}, &ranked, 80, true, 0x6FE08A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit_.hit_points = c.life << 8;
        // Where no colour is given the expected value is 0, so a refused choice must leave the
        // caller's value alone.
        uint32_t rgb     = 0;
        EXPECT_EQ(readout_colour_rgb(c.colour, *c.readout, &unit_, &rgb), c.given);
        EXPECT_EQ(rgb, c.rgb);
    }
    set_slot_custom_colour(unit_.owner, 0x11, 0x22, 0x33, false);
    uint32_t rgb = 0;
    EXPECT_TRUE(readout_colour_rgb({2, 0}, ranked, &unit_, &rgb));
    // The custom colours are shared by the whole program, so they are cleared before the last
    // check; rgb already holds its copy.
    clear_slot_custom_colours();
    EXPECT_EQ(rgb, 0x112233u) << "the owner's custom colour";
}

TEST_F(UnitReadoutTest, AStatusLineForTheShownUnitIsCutOnAWholeCharacter) {
    ScriptTable table;
    script(table, "function readout(u) return {name = \"Guard\"} end\n");
    PortReadoutLine burn;
    // The line is put together from the status's name, the time left and the effect. 2.5 seconds
    // are rounded up to "3s", and the duration of 10 does not appear.
    burn.status      = "burn";
    burn.name        = "Burn";
    burn.left        = 2.5;
    burn.duration    = 10;
    burn.effect_text = "-2 life/s";
    EXPECT_EQ(status_line_for_unit(&burn, false), "") << "no unit shown";
    set_console_shown_unit(&unit_);
    EXPECT_EQ(status_line_for_unit(&burn, false), "Burn 3s -2 life/s");
    // With the flag set, the names in braces are replaced: "Guard" comes from the script's record
    // for the shown unit, 80 from its type.
    PortReadoutLine plain;
    plain.text = "{name} of {life_max}";
    EXPECT_EQ(status_line_for_unit(&plain, true), "Guard of 80");
    std::string long_text;
    for (int i = 0; i < 200; ++i) {
        long_text += "\xC3\xA9";  // two bytes a character
    }
    // The line is held to 259 bytes. "x" and 129 characters of two bytes make exactly 259. Without
    // the "x", 259 would split the 130th character, so the cut falls back to 258.
    plain.text             = "x" + long_text;
    const std::string line = status_line_for_unit(&plain, false);
    EXPECT_EQ(line.size(), 259u);
    plain.text = long_text;
    EXPECT_EQ(status_line_for_unit(&plain, false).size(), 258u) << "never half a character";
    EXPECT_EQ(status_line_for_unit(nullptr, false), "");
    // The console keeps a pointer to the fixture's unit, which is gone after this test, so it has
    // to be taken back here.
    set_console_shown_unit(nullptr);
}

// At 24 frames a second, 60 frames left become 2.5 seconds and a duration of 240 becomes 10. The
// effects are left unset for the caller to fill.
PortStatusView status(const char* key, const char* name) {
    PortStatusView s;
    s.key         = key;
    s.name        = name;
    s.frames_left = 60;
    s.duration    = 240;
    s.stacks      = 1;
    return s;
}

TEST(UnitReadoutLines, StatusesFillTheirLines) {
    PortStatusView first    = status("burn", "Burn");
    PortStatusView later    = status("burn", "Burn again");
    // Damage is in 256ths of a point as life is, so 512 reads "-2 life/s". The earlier "burn" has
    // no damage, so the effect text also shows which of the two was used.
    later.damage_per_second = 512;
    PortStatusView hidden   = status("veil", "Veil");
    hidden.show_readout     = false;
    // Four lines go in: a plain text, a status present twice, one the unit does not have, and one
    // that is hidden.
    std::vector<PortReadoutLine> raw(4);
    raw[0].text                              = "plain";
    raw[1].status                            = "burn";
    raw[2].status                            = "frost";
    raw[3].status                            = "veil";
    const std::vector<PortReadoutLine> lines = build_status_lines(raw, {first, later, hidden});
    ASSERT_EQ(lines.size(), 2u) << "a status the unit lacks, or one its look hides, drops out";
    EXPECT_EQ(lines[0].text, "plain");
    EXPECT_EQ(lines[1].name, "Burn again") << "the later of two statuses of one id";
    EXPECT_EQ(lines[1].left, 2.5);
    EXPECT_EQ(lines[1].duration, 10);
    // No kind was set on the status. It is worked out from the damage over time, and the colour
    // and priority below go with that kind.
    EXPECT_EQ(lines[1].kind, 2);
    EXPECT_EQ(lines[1].kind_colour, 0xFF8A3Au);
    EXPECT_EQ(lines[1].priority, 90);
    EXPECT_EQ(lines[1].effect_text, "-2 life/s");
}

TEST(UnitReadoutLines, EffectTextsAndKinds) {
    struct Case {
        const char*                          name;
        std::function<void(PortStatusView&)> make;
        const char*                          text;
        int32_t                              kind;
    };
    // Values are multiplied by the stacks before they are told: -30 twice is -60%. Damage of 300
    // is 300 / 256 = 1.17, cut to 1. In the last case 2000000000 * 4 is 8000000000, more than 32
    // bits hold, so the product needs a wider type. A status with no effect still has a kind, 10.
    const Case cases[] = {
        {"speed by stacks", [](PortStatusView& s) { s.move_speed = -30, s.stacks = 2; }, "-60% speed", 8},
        {"armour and root", [](PortStatusView& s) { s.armor = 1, s.cannot_move = true; },
         "+1 armour, cannot move", 0},
        {"a dot of 300", [](PortStatusView& s) { s.damage_per_second = 300; }, "-1 life/s", 2},
        {"nothing at all", [](PortStatusView&) {}, "", 10},
        {"disarm alone", [](PortStatusView& s) { s.cannot_attack = true; }, "cannot attack", 1},
        {"the look's kind wins", [](PortStatusView& s) { s.look_kind = 13, s.damage_dealt = 10; },
         "+10% damage", 13},
        {"large values do not wrap", [](PortStatusView& s) { s.damage_taken = 2000000000, s.stacks = 4; },
         "+8000000000% damage taken", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortStatusView s = status("x", "X");
        c.make(s);
        EXPECT_EQ(status_effect_text(s), c.text);
        std::vector<PortReadoutLine> raw(1);
        // The line's status must match the key given to status() above, or the line would drop out
        // before its kind could be read.
        raw[0].status                            = "x";
        const std::vector<PortReadoutLine> lines = build_status_lines(raw, {s});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, c.kind);
    }
}

}  // namespace
