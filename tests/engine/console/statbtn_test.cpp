/*
 * Checks the table of command button sets: its built-in contents, the replacement of single rows
 * by a map, the changes made by mod cards, and the decoding of both byte records. The table is
 * global, so the tests that change it first copy the rows they touch and end by restoring them and
 * comparing with the copies. A map's button goes from bytes to a record, then into a row together
 * with its resolved routines; mod cards are applied as one list over the built-in rows.
 */
#include "engine/console/statbtn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/console/classic_code.h"

namespace {

// Copies the buttons out, so a list taken before a change keeps the old values after the row is
// replaced. The number of buttons is the low 16 bits of count. A missing row or array gives an
// empty list.
std::vector<CommandButton> buttons_of(uint16_t set) {
    const ButtonSet* row = button_set(set);
    if (row == nullptr || row->buttons == nullptr) {
        return {};
    }
    return std::vector<CommandButton>(row->buttons, row->buttons + (row->count & 0xFFFF));
}

bool same_buttons(const std::vector<CommandButton>& a, const std::vector<CommandButton>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].position != b[i].position || a[i].icon != b[i].icon || a[i].condition != b[i].condition ||
            a[i].action != b[i].action || a[i].condition_value != b[i].condition_value ||
            a[i].action_value != b[i].action_value || a[i].enabled_text != b[i].enabled_text ||
            a[i].disabled_text != b[i].disabled_text) {
            return false;
        }
    }
    return true;
}

TEST(ButtonSets, TheBuiltInSetsResolveEveryRoutineAndKeepTheirLayout) {
    EXPECT_EQ(unresolved_builtin_routines(), 0u);
    // Sets 10, 20 and 32 share set 0's array; 228 holds nothing; the cancel cards end in slot 9.
    EXPECT_EQ(button_set(10)->buttons, button_set(0)->buttons);
    EXPECT_EQ(button_set(32)->buttons, button_set(0)->buttons);
    EXPECT_EQ(button_set(228)->count, 0u);
    const std::vector<CommandButton> zero = buttons_of(0);
    ASSERT_EQ(zero.size(), 6u);
    EXPECT_EQ(zero[0].action, act_move);
    EXPECT_EQ(zero[2].condition, cond_any_armed);
    EXPECT_EQ(zero[5].position, 7);
    EXPECT_EQ(zero[5].action, act_self_boost);
    EXPECT_EQ(zero[5].disabled_text, 346);
    const std::vector<CommandButton> hall = buttons_of(106);
    ASSERT_EQ(hall.size(), 10u);
    EXPECT_EQ(hall[1].action, act_train);
    EXPECT_EQ(hall[1].action_value, 7);
    EXPECT_EQ(hall[1].enabled_text, 592);
    EXPECT_EQ(hall[6].condition, cond_single_lifted);
    EXPECT_EQ(hall[6].action_value, 106);
    EXPECT_EQ(hall[8].action_value, 254);
    // In these six sets the last button switches to set 228, the empty one, and the first uses one
    // number as both icon and action value. The emptiness check has to stop the test, because
    // back() and front() on an empty vector are undefined.
    for (uint16_t set = 238; set <= 243; ++set) {
        const std::vector<CommandButton> menu = buttons_of(set);
        ASSERT_FALSE(menu.empty());
        EXPECT_EQ(menu.back().action, switch_button_set) << set;
        EXPECT_EQ(menu.back().action_value, 228) << set;
        EXPECT_EQ(menu.front().condition, cond_can_make_unit) << set;
        EXPECT_EQ(menu.front().action_value, menu.front().icon) << set;
    }
    EXPECT_EQ(buttons_of(235)[0].action, noop);
    // Only the two connected rows name another set.
    for (int n = 0; n < kButtonSetCount; ++n) {
        const uint32_t want = n == 16 ? 1 : n == 19 ? 2 : kNoConnectedSet;
        EXPECT_EQ(button_set(static_cast<uint16_t>(n))->connected, want) << n;
    }
    // Positions stand in ascending order in every set.
    for (int n = 0; n < kButtonSetCount; ++n) {
        const std::vector<CommandButton> b = buttons_of(static_cast<uint16_t>(n));
        // Equal positions are allowed: the mod card test puts two more buttons at position 4 of
        // set 0, beside one already there.
        for (size_t i = 1; i < b.size(); ++i) {
            EXPECT_LE(b[i - 1].position, b[i].position) << "set " << n;
        }
    }
    EXPECT_EQ(button_set(250), nullptr);
    EXPECT_EQ(button_set(300), nullptr) << "a mod number without a backup has no set";
}

TEST(ButtonSets, AMapsSetTakesTheNewArraysCountAndFreeingPutsTheBuiltInRowBack) {
    const std::vector<CommandButton> before             = buttons_of(0);
    // The fields are little-endian: 0x10, 0xF4, 0x49, 0 is the condition 0x49F410, and 0x98, 2 is
    // 0x298, text 664. The bytes 7 and 1 stay two separate fields, the condition value and its
    // high part.
    uint8_t                   bytes[kClassicButtonSize] = {3,    0, 9, 0, 0x10, 0xF4, 0x49, 0, 0x20, 0xC5,
                                                           0x47, 0, 7, 1, 5,    0,    0x98, 2, 0,    0};
    const ClassicButtonRecord record                    = read_classic_button(bytes);
    EXPECT_EQ(record.position, 3);
    EXPECT_EQ(record.icon, 9);
    EXPECT_EQ(record.condition, 0x49F410u);
    EXPECT_EQ(record.action, 0x47C520u);
    EXPECT_EQ(record.condition_value, 7);
    EXPECT_EQ(record.condition_value_high, 1);
    EXPECT_EQ(record.action_value, 5);
    EXPECT_EQ(record.enabled_text, 664);
    // The record holds routines only as numeric addresses. The functions the row can call are
    // passed beside it, one pair for each record.
    const ResolvedButtonRoutines routines{cond_always, act_move};
    set_button_set(0, &record, 1, &routines);
    ASSERT_EQ(button_set(0)->count, 1u) << "the row must not keep the old count of 6";
    EXPECT_EQ(button_set(0)->buttons[0].position, 3);
    EXPECT_EQ(button_set(0)->buttons[0].condition_value_high, 1);
    // Set 10 pointed at the same array as set 0, so replacing a row must leave that array as it
    // was and give set 0 a new one.
    EXPECT_EQ(button_set(10)->count, before.size()) << "rows sharing the old array keep it";
    set_button_set(1, nullptr, 0, nullptr);
    EXPECT_EQ(button_set(1)->count, 0u);
    ASSERT_NE(button_set(1)->buttons, nullptr) << "an empty replacement still makes one slot";
    set_button_set(250, &record, 1, &routines);  // no such set: nothing happens
    free_button_sets();
    EXPECT_TRUE(same_buttons(buttons_of(0), before));
    EXPECT_EQ(buttons_of(1).size(), 5u);
}

// The -1 values mean that the card neither looks for an existing button nor replaces a text; 0
// would be a real number in both fields.
ModCard card(uint16_t set, uint16_t position, uint16_t icon, uint16_t type) {
    ModCard c{};
    c.set                = set;
    c.position           = position;
    c.icon               = icon;
    c.unit_type          = type;
    c.match_action_value = -1;
    c.replacement_text   = -1;
    return c;
}

TEST(ButtonSets, ModCardsAppliedTwiceEqualOnceAndRestoringGivesTheOriginalRows) {
    const std::vector<CommandButton> original_0   = buttons_of(0);
    const std::vector<CommandButton> original_106 = buttons_of(106);
    std::vector<ModCard>             cards;
    cards.push_back(card(0, 4, 300, 0xFFFF));  // an order button at the unit's position
    cards.back().condition_value = 9;
    cards.back().action_value    = 77;
    cards.push_back(card(0, 4, 301, 0xFFFF));  // a second one of the same position, waiting for a target
    cards.back().waits_for_target = 1;
    cards.push_back(card(106, 2, 302, 7));       // a train button
    cards.push_back(card(106, 3, 303, 0xFFFF));  // a research button
    // For a research card the condition value also becomes the button's action value: 11 is
    // expected there below, although the card's own action value stays 0.
    cards.back().research        = 1;
    cards.back().condition_value = 11;
    cards.push_back(card(106, 3, 304, 106));  // placed like race 2's buildings
    cards.back().build_kind = 2;
    ModCard edit = card(106, 9, 0, 0xFFFF);  // the cancel-training button gets another disabled text
    edit.edit    = 1;
    // An edit card adds no button. It picks an existing one by set, position and this action
    // value, so the four cards for set 106 add only three buttons.
    edit.match_action_value = 254;
    edit.disabled_text      = 901;
    cards.push_back(edit);

    apply_mod_cards(cards.data(), cards.size(), true);
    const std::vector<CommandButton> once_0   = buttons_of(0);
    const std::vector<CommandButton> once_106 = buttons_of(106);
    // The second call must start from the original rows again. Building on the changed ones would
    // give set 0 ten buttons instead of eight.
    apply_mod_cards(cards.data(), cards.size(), true);
    EXPECT_TRUE(same_buttons(buttons_of(0), once_0));
    EXPECT_TRUE(same_buttons(buttons_of(106), once_106));

    ASSERT_EQ(once_0.size(), original_0.size() + 2);
    // The added buttons follow every button already at their position, in card order.
    EXPECT_EQ(once_0[3].icon, 254);
    EXPECT_EQ(once_0[4].icon, 300);
    EXPECT_EQ(once_0[4].action, mod_order_at_unit);
    EXPECT_EQ(once_0[4].condition, cond_can_use_tech);
    EXPECT_EQ(once_0[4].condition_value, 9);
    EXPECT_EQ(once_0[4].action_value, 77);
    EXPECT_EQ(once_0[5].icon, 301);
    EXPECT_EQ(once_0[5].action, mod_order_with_target);
    EXPECT_TRUE(same_buttons(buttons_of(10), original_0)) << "only the card's set changes";

    ASSERT_EQ(once_106.size(), original_106.size() + 3);
    EXPECT_EQ(once_106[3].action, act_train);
    EXPECT_EQ(once_106[3].condition_value, 7);
    EXPECT_EQ(once_106[4].action, act_research);
    EXPECT_EQ(once_106[4].action_value, 11);
    EXPECT_EQ(once_106[5].action, act_build_aurelic);
    int edited = 0;
    for (const CommandButton& b : once_106) {
        edited += b.action == act_cancel_train && b.disabled_text == 901 ? 1 : 0;
    }
    EXPECT_EQ(edited, 1);

    // An empty list with false takes the cards back out. The call after it, again with false, must
    // leave restored rows unchanged.
    apply_mod_cards(nullptr, 0, false);
    EXPECT_TRUE(same_buttons(buttons_of(0), original_0));
    EXPECT_TRUE(same_buttons(buttons_of(106), original_106));
    apply_mod_command_cards(false);
    EXPECT_TRUE(same_buttons(buttons_of(106), original_106));
}

TEST(ButtonSets, ReadsTheModCardRecord) {
    uint8_t        bytes[kModCardSize] = {};
    const uint16_t words[]             = {106, 3, 400, 0xFFFF, 12, 13, 0xF001, 5};
    // The eight words fill bytes 0 to 15 in the host's byte order; the single-byte flags start at
    // byte 16.
    std::memcpy(bytes, words, sizeof words);
    bytes[16]       = 1;
    bytes[17]       = 1;
    bytes[21]       = 3;
    bytes[22]       = 1;
    bytes[24]       = 0xFF;
    bytes[25]       = 0xFF;
    bytes[26]       = 4;
    const ModCard c = read_mod_card(bytes);
    EXPECT_EQ(c.set, 106);
    EXPECT_EQ(c.icon, 400);
    EXPECT_EQ(c.unit_type, 0xFFFF);
    EXPECT_EQ(c.enabled_text, 0xF001);
    EXPECT_EQ(c.waits_for_target, 1);
    EXPECT_EQ(c.research, 1);
    EXPECT_EQ(c.build_kind, 3);
    EXPECT_EQ(c.edit, 1);
    // Bytes 24 and 25 are both 0xFF and must be read as signed, giving -1 and not 65535, since -1
    // is the mark for no match.
    EXPECT_EQ(c.match_action_value, -1);
    EXPECT_EQ(c.replacement_text, 4);
}

}  // namespace
