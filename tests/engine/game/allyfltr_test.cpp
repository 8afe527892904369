// The alliance and message-recipient choices, their panels and classic dialogs, on the headless menu stage:
// four humans and a computer in a melee game, the local player on slot 0.
#include "engine/game/allyfltr.h"
#include "engine/dialogs/alliance_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/gametype.h"
#include "engine/map/los.h"
#include "engine/net/GameCommand.h"
#include "engine/net/net_chat.h"
#include "engine/net/net_slots.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/menu_stage.h"
#include "tests/support/queued_commands.h"

namespace {

// Five players take part: slots 0 to 3 are occupied humans and slot 4 a computer. Slots 5 to 7
// keep kSlotHuman with nobody in them and slots 8 to 11 are neutral, so none of those counts as a
// competitor in the tests.
class AllianceChoices : public menu_stage::MenuStage {
protected:
    void SetUp() override {
        MenuStage::SetUp();
        // The globals are copied before the first write to them, so that TearDown can put back
        // what this setup and the tests change.
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        saved_settings_ = game_settings;
        saved_local_    = local_player_slot;
        std::memset(player_slots, 0, sizeof player_slots);
        const char* names[] = {"Mirelle", "Tobin", "Oswin", "Keld", "Grist"};
        for (int s = 0; s < 12; ++s) {
            player_slots[s].slot_id    = s;
            player_slots[s].network_id = -1;
            player_slots[s].type       = s < 8 ? kSlotHuman : kSlotNeutral;
            player_slots[s].force      = 1;
        }
        for (int s = 0; s < 5; ++s) {
            player_slots[s].type       = s == 4 ? kSlotComputerGame : kSlotHumanOccupied;
            player_slots[s].network_id = s == 4 ? -1 : s;
            std::strcpy(player_slots[s].name, names[s]);
        }
        std::memset(&game_settings, 0, sizeof game_settings);
        GameTemplate* t         = current_game_template();
        t->game_type            = 2;
        t->victory_condition    = 1;
        t->alliances_changeable = 1;
        multiplayer_game        = true;
        local_player_slot       = 0;
        set_game_seed(1234);
        // Row 0 starts with the local player allied to himself alone, and his vision mask holds
        // only his own bit. The command words expected in the tests are worked out from this
        // start.
        for (int s = 0; s < 12; ++s) {
            *player_alliance_entry(0, s) = s == 0 ? 1 : 0;
        }
        *player_vision_entry(0) = 1;
        set_chat_recipient_mask(0);
        reset_recipient_choice();
    }
    void TearDown() override {
        // The replay test leaves the flag set. Cleared here, it cannot turn the next test's panels
        // into replay panels.
        replay_playing = false;
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        game_settings     = saved_settings_;
        local_player_slot = saved_local_;
        set_replay_viewers(0xFF, false);
        set_chat_recipient_mask(0);
        MenuStage::TearDown();
    }
    // The alliance and vision commands sent since the last call: (alliance bits, vision mask).
    std::vector<std::pair<uint32_t, uint32_t>> applied() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        uint32_t                                   bits = 0;
        // The queue is walked in order. An alliance command only sets the bits; the vision command
        // behind it adds the pair. An alliance command with no vision command after it is
        // therefore not reported, and a vision command alone is paired with 0.
        for (const auto& c : queued_commands()) {
            if (c[0] == kCmdAlliance && c.size() == 5) {
                // Little-endian, two bits per player. The top byte is made unsigned before its
                // shift, since 0x80 or more would otherwise reach the sign bit of an int.
                bits = c[1] | c[2] << 8 | c[3] << 16 | static_cast<uint32_t>(c[4]) << 24;
            } else if (c[0] == kCmdSharedVision && c.size() == 3) {
                out.emplace_back(bits, c[1] | c[2] << 8);
            }
        }
        // Emptying the queue here is what limits the next call to the commands sent in between.
        empty_turn_buffer();
        return out;
    }
    PlayerSlot   saved_slots_[12];
    GameSettings saved_settings_{};
    int32_t      saved_local_ = 0;
};

std::vector<int> order_now() {
    int       order[8];
    // The array has eight places, so the function may list at most eight players; the return value
    // tells how many of them are filled.
    const int n = alliance_player_order(order);
    return std::vector<int>(order, order + n);
}

TEST_F(AllianceChoices, PlayersAreListedInOneOrderPerGame) {
    const std::vector<int> first = order_now();
    EXPECT_EQ(first.size(), 5u) << "the competitors, the local player and the computer among them";
    EXPECT_EQ(order_now(), first) << "a second opening lists them alike";
    bool other = false;
    // Two seeds can give the same order by chance, so up to 39 others are tried and one that
    // differs is enough.
    for (int seed = 1; seed < 40 && !other; ++seed) {
        set_game_seed(1234 + seed);
        other = order_now() != first;
    }
    EXPECT_TRUE(other) << "another game's seed gives another order";

    AlliancePanelRecord panel;
    // The seed is now the last one the loop tried, so the checks below look each row's player up
    // and assume no order.
    fill_alliance_panel(&panel);
    ASSERT_EQ(panel.row_count, 3) << "neither the local player nor the computer has a row";
    for (int i = 0; i < panel.row_count; ++i) {
        EXPECT_NE(panel.rows[i].player, 0);
        EXPECT_NE(panel.rows[i].player, 4);
        EXPECT_EQ(panel.rows[i].ally_shown, 1);
        EXPECT_EQ(panel.rows[i].ally_locked, 0);
        EXPECT_STREQ(panel.rows[i].name, player_slots[panel.rows[i].player].name);
    }
    current_game_template()->alliances_changeable = 0;
    fill_alliance_panel(&panel);
    EXPECT_EQ(panel.locked, 1);
    EXPECT_EQ(panel.rows[0].ally_locked, 1);
}

TEST_F(AllianceChoices, PendingEditsLeaveAsCommands) {
    // The edits below are toggles, so what they lead to depends on the state taken here: no allies
    // and no allied victory.
    take_pending_choices();
    toggle_allied_victory();
    EXPECT_TRUE(allied_victory_on());
    toggle_pending_ally(2);
    EXPECT_TRUE(pending_ally(2));
    toggle_pending_vision(2);
    apply_alliances(false);
    // Slot 0 and the new ally 2 hold 2: a new ally takes the player's allied-victory state.
    EXPECT_EQ(applied(), (std::vector<std::pair<uint32_t, uint32_t>>{{2u | 2u << 4, 1u | 1u << 2}}));
    // The pending choices outlive the apply, as they are not taken again here. Undoing the ally
    // and the allied victory brings slot 0 back from 2 to 1 and slot 2 to 0, while the vision mask
    // stays 1 | 4 = 5 because its toggle was not touched.
    toggle_pending_ally(2);
    toggle_allied_victory();
    EXPECT_FALSE(allied_victory_on());
    apply_alliances(false);
    EXPECT_EQ(applied(), (std::vector<std::pair<uint32_t, uint32_t>>{{1u, 1u | 1u << 2}}));
}

TEST_F(AllianceChoices, TheClassicDialogChangesAlliancesThroughTheCommandStream) {
    open_alliance_dialog();
    ASSERT_NE(open_modeless_dialog, nullptr);
    AlliancePanelRecord panel;
    fill_alliance_panel(&panel);
    // Each row owns four control ids from 31 on: the name at 31 + 4i, the ally box at 32 + 4i and
    // the vision box at 33 + 4i. Control 37 below is thus the vision box of row 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(open_has(31 + 4 * i, panel.rows[i].name));
    }
    EXPECT_FALSE(shown(31 + 4 * 3)) << "unused rows are hidden";
    control(32)->value = 1;  // ally with the first row's player
    control(37)->value = 1;  // and show the second row's player our vision
    control(25)->value = 1;  // with allied victory
    press(-2);
    // Which player stands in a row depends on the seed, so the expected words are built from the
    // panel. With player 2 in row 0 and player 3 in row 1 they would be 2 | 2 << 4 = 0x22 and 1 |
    // 8 = 9.
    const int ally = panel.rows[0].player;
    const int seen = panel.rows[1].player;
    EXPECT_EQ(applied(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{2u | 2u << (2 * ally), 1u | 1u << seen}}));
    EXPECT_EQ(open_modeless_dialog, nullptr);

    open_alliance_dialog();
    press(-3);
    EXPECT_TRUE(applied().empty()) << "cancel sends nothing";
}

TEST_F(AllianceChoices, ReplayVisionNeverShowsAPlayerOutOfTheGame) {
    replay_playing = true;
    // Only player 0 is viewed at first, so the wide mask further down can come only from the
    // apply.
    set_replay_viewers(0x01, false);
    AlliancePanelRecord panel;
    fill_alliance_panel(&panel);
    EXPECT_EQ(panel.replay, 1);
    EXPECT_EQ(panel.row_count, 5) << "every competitor, the computer too";
    for (int i = 0; i < panel.row_count; ++i) {
        EXPECT_EQ(panel.rows[i].ally_shown, 0);
    }
    player_slots[3].type = kSlotHumanOut;
    apply_alliances(true);
    // 0xFF without bit 3 is 0xF7, and the toggle of player 1 then leaves 0xF5. The bits of the
    // empty slots 5 to 7 stay set.
    EXPECT_EQ(replay_viewer_bits, 0xFF & ~(1u << 3));
    EXPECT_TRUE(allied_victory_on()) << "in a replay the box means see-all";
    toggle_replay_vision(1);
    EXPECT_EQ(replay_viewer_bits, 0xFF & ~(1u << 3) & ~(1u << 1));
    EXPECT_TRUE(applied().empty()) << "a replay's viewer sends no commands";
}

TEST_F(AllianceChoices, RecipientsFollowTheChoice) {
    take_pending_choices();
    // Nothing is applied in this test, yet the allies choice below already counts player 3: it
    // follows the pending alliances.
    toggle_pending_ally(3);
    RecipientPanelRecord list;
    fill_recipient_panel(&list);
    ASSERT_EQ(list.item_count, 3) << "the human opponents";
    EXPECT_EQ(list.selected, -2) << "all players at first";
    choose_recipient(-1);
    EXPECT_EQ(chat_recipient_choice(), kRecipientAllies);
    EXPECT_EQ(chat_recipient_mask(), 1u | 1u << 3) << "the allies and the player's own bit";
    // A choice of 0 or more is a position in the list, while -1 and -2 stand for the allies and
    // for everybody. The position is turned into a slot number here; a pick of slot 2 gives the
    // mask 1 | 4 = 5.
    const int pick = recipient_item_value(1);
    choose_recipient(1);
    EXPECT_EQ(chat_recipient_choice(), pick);
    EXPECT_EQ(chat_recipient_mask(), 1u | 1u << pick);
    fill_recipient_panel(&list);
    EXPECT_EQ(list.selected, 1);
    choose_recipient(-2);
    EXPECT_EQ(chat_recipient_mask(), 0xFFFFu);
}

TEST_F(AllianceChoices, TheMessageDialogSetsTheRecipients) {
    open_message_dialog();
    ASSERT_NE(open_modeless_dialog, nullptr);
    EXPECT_EQ(list_box_get_count(control(4)), 3);
    // Controls 1 and 2 are alternatives, so one is cleared as the other is set. Control 1 is the
    // choice of a single player, which makes the selection in list 4 count.
    control(2)->value = 0;
    control(1)->value = 1;
    list_box_select(control(4), 2);
    const int pick = recipient_item_value(2);
    press(-2);
    EXPECT_EQ(chat_recipient_choice(), pick);
    EXPECT_EQ(chat_recipient_mask(), 1u | 1u << pick);

    // Without human opponents there is nobody to pick one of.
    for (int s = 1; s < 4; ++s) {
        player_slots[s].type = kSlotComputerGame;
    }
    open_message_dialog();
    EXPECT_EQ(list_box_get_count(control(4)), 0);
    EXPECT_NE(control(1)->flags & kCtrlDisabled, 0u);
    press(-3);
}

}  // namespace
