// The section bodies the .vqm converter writes from map.json, read back by the scenario reader's own section
// handlers into the engine's tables: forces, locations of both record counts, unit availability, upgrade
// levels and techs, the map's own figures, triggers with their conditions and actions, and the briefing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluRdy.h"
#include "engine/net/game_settings.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "port/data/port_vqm_convert.h"

namespace {

// ASSERT needs a function returning void, so a parse failure is only recorded here, with the text
// and the parser's error, and the caller goes on with whatever value holds.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// The reference holds the body's end, its start, the tag and the size. It only points into the
// vector, so the tests keep each body in a named variable that outlives the read. The array
// parameter accepts a four-letter literal alone, as its terminator is the fifth character.
ScenarioSectionRef reference(const std::vector<uint8_t>& body, const char (&tag)[5]) {
    return {body.data() + body.size(), body.data(), section_tag(tag), static_cast<uint32_t>(body.size())};
}

class VqmSectionsRead : public ::testing::Test {
protected:
    void SetUp() override {
        // The map's own settings: no victory rule, the map's units and an unlocked game, whatever an
        // earlier game in this process chose.
        std::memcpy(template_before_, game_settings.game_template, sizeof template_before_);
        // The settings keep the template as raw bytes; writing through this pointer changes the
        // live settings in place, which is why the copy above is taken first.
        auto* chosen              = reinterpret_cast<GameTemplate*>(game_settings.game_template);
        chosen->victory_condition = 0;
        chosen->starting_units    = 0;
        chosen->locked            = 0;
        // The tests look at list heads and an exact briefing count, so triggers left by an earlier
        // test would upset them.
        free_trigger_lists();
        briefing_clear();
        reset_unit_availability();
        slot_before_         = player_slots[0].type;
        player_slots[0].type = kSlotHumanOccupied;  // a trigger joins the lists of players who play
        ASSERT_TRUE(uses_map_settings());
        // The sections below are read one by one, as a read of such a game's data would run them.
        read_settings_before_ = game_data_keeps_map_settings();
        note_game_data_settings(true);
    }
    // GoogleTest runs this even when an ASSERT ends the test early, so the process-wide settings,
    // slot and lists do not carry over to later tests.
    void TearDown() override {
        player_slots[0].type = slot_before_;
        free_trigger_lists();
        briefing_clear();
        reset_unit_availability();
        std::memcpy(game_settings.game_template, template_before_, sizeof template_before_);
        note_game_data_settings(read_settings_before_);
    }
    // Sized by the structure, because both copies take their length from this buffer.
    uint8_t template_before_[sizeof(GameTemplate)] = {};
    uint8_t slot_before_                           = 0;
    bool    read_settings_before_                  = false;
};

TEST_F(VqmSectionsRead, ForcesAndLocationsAreReadAsWritten) {
    PortVqmConverter           context;
    // The two empty forces hold places 1 and 2, so the last one is force 3. Its flag is given as a
    // plain number, while the first force names its flags.
    const PortJson             document = parsed(R"({"players": [{"force": 1}, {"force": 3}],
        "forces": [{"name": "Marsh", "flags": ["allies", "shared_vision"]}, {}, {}, {"flags": [1]}],
        "locations": [{"id": 3, "left": 32, "top": 64, "right": 96, "bottom": 128, "name": "Ford", "elevation": 2}]})");
    const std::vector<uint8_t> forces =
        vqm_forc_section(context, json_member(document, "forces"), json_member(document, "players"));
    // Zeroed first, so the nonzero bytes checked below come from the handler.
    ScenarioHeader           header{};
    const ScenarioSectionRef forc = reference(forces, "FORC");
    ASSERT_EQ(read_map_forces(&forc, forc.size, &header), 1);
    // The block starts with one force byte per player. String numbers of two bytes, low byte
    // first, start at 8, and one flag byte per force starts at 16.
    EXPECT_EQ(header.forces[0], 1);
    EXPECT_EQ(header.forces[1], 3);
    EXPECT_EQ(header.forces[8] | header.forces[9] << 8, 1) << "the name's string number";
    // The two named flags combine into one byte, 2 + 8 = 10; force 3's byte is at 16 + 3 = 19.
    EXPECT_EQ(header.forces[16], 10);
    EXPECT_EQ(header.forces[19], 1);

    // 255 records for every version but 59, which holds 64; each body fits its own handler only.
    const std::vector<uint8_t> wide =
        vqm_mrgn_section(context, json_member(document, "locations"), 63, json_absent());
    const std::vector<uint8_t> narrow =
        vqm_mrgn_section(context, json_member(document, "locations"), 59, json_absent());
    const ScenarioSectionRef wide_ref   = reference(wide, "MRGN");
    const ScenarioSectionRef narrow_ref = reference(narrow, "MRGN");
    // The handler for the other record count must refuse the body by returning 0; the matching one
    // is then tried on the same bytes.
    EXPECT_EQ(read_map_locations_64(&wide_ref, wide_ref.size, nullptr), 0);
    ASSERT_EQ(read_map_locations_255(&wide_ref, wide_ref.size, nullptr), 1);
    int32_t place[4] = {};
    // Records are 20 bytes long and location ids count from 1, so id 3 starts at 2 * 20 = 40. Its
    // four 32-bit edges come first, in the order left, top, right, bottom.
    std::memcpy(place, get_locations_table() + 2 * 20, sizeof place);
    EXPECT_EQ(place[0], 32);
    EXPECT_EQ(place[1], 64);
    EXPECT_EQ(place[2], 96);
    EXPECT_EQ(place[3], 128);
    EXPECT_EQ(read_map_locations_255(&narrow_ref, narrow_ref.size, nullptr), 0);
    ASSERT_EQ(read_map_locations_64(&narrow_ref, narrow_ref.size, nullptr), 1);
    // Elevation is at byte 18 of the record, here 40 + 18 = 58.
    EXPECT_EQ(get_locations_table()[2 * 20 + 18], 2);
    EXPECT_EQ(context.error, "");
}

TEST_F(VqmSectionsRead, AvailabilityIsReadIntoThePlayersTables) {
    PortVqmConverter           context;
    // Player 0 turns use_global off for both types, so its own values count. Type 9 has no global
    // entry, which leaves player 1 with the default of 1.
    const PortJson             units    = parsed(R"({"global": {"7": 0},
        "players": {"0": {"available": {"7": 1, "9": 0}, "use_global": {"7": 0, "9": 0}}}})");
    const std::vector<uint8_t> puni     = vqm_puni_section(context, units);
    const ScenarioSectionRef   puni_ref = reference(puni, "PUNI");
    ASSERT_EQ(read_map_unit_availability(&puni_ref, puni_ref.size, nullptr), 1);
    EXPECT_EQ(unit_availability[0][7], 1) << "player 0's own value";
    EXPECT_EQ(unit_availability[0][9], 0);
    EXPECT_EQ(unit_availability[1][7], 0) << "player 1 takes the global one";
    EXPECT_EQ(unit_availability[1][9], 1);

    const std::vector<uint8_t> upgr = vqm_upgrade_availability_section(
        context,
        parsed(R"({"global_max": {"4": 3}, "players": {"2": {"max": {"4": 1}, "use_global": {"4": 0}}}})"),
        46);
    const ScenarioSectionRef upgr_ref = reference(upgr, "UPGR");
    ASSERT_EQ(read_map_upgrade_levels(&upgr_ref, upgr_ref.size, nullptr), 1);
    // Player 0 has no entry and takes the global maximum of 3; player 2 opts out and keeps its own
    // 1.
    EXPECT_EQ(get_upgrade_max(0, 4), 3);
    EXPECT_EQ(get_upgrade_max(2, 4), 1);

    const std::vector<uint8_t> ptec = vqm_tech_availability_section(
        context, parsed(R"({"global_available": {"3": 1}, "players": {"1": {"use_global": {"3": 0}}}})"), 24);
    const ScenarioSectionRef ptec_ref = reference(ptec, "PTEC");
    ASSERT_EQ(read_map_tech_state(&ptec_ref, ptec_ref.size, nullptr), 1);
    EXPECT_EQ(get_tech_available(0, 3), 1);
    // Player 1 opts out of the global value without giving one of its own, and that reads as not
    // available.
    EXPECT_EQ(get_tech_available(1, 3), 0);
    EXPECT_EQ(context.error, "");
}

TEST_F(VqmSectionsRead, TheMapsOwnFiguresAreReadIntoTheTables) {
    // The figures as the game has them now, put back when the test ends.
    capture_map_settings();
    const MapSettingsTables before = map_settings;
    // The destructor puts the figures back on every way out of the test, including the return a
    // failed ASSERT makes. It is declared after the copy it refers to, so it is destroyed first
    // and the reference still holds.
    struct PutBack {
        const MapSettingsTables& tables;
        ~PutBack() {
            map_settings = tables;
            // Restoring the captured tables is not enough on its own; this call carries them back
            // into the game.
            apply_map_settings();
        }
    } put_back{before};

    PortVqmConverter           context;
    const std::vector<uint8_t> unis = vqm_unit_settings_section(
        context, parsed(R"({"units": {"7": {"hp": 70000, "shields": 20, "armor": 3, "build_time": 360,
                                              "minerals": 75, "gas": 25, "name": "Reed Hauler"}}})"),
        false);
    const ScenarioSectionRef unis_ref = reference(unis, "UNIS");
    ASSERT_EQ(read_map_unit_settings(&unis_ref, unis_ref.size, nullptr), 1);
    // 70000 does not fit in 16 bits, so a narrowed field would show as 4464.
    EXPECT_EQ(map_settings.hit_points[7], 70000u);
    EXPECT_EQ(map_settings.shields[7], 20);
    EXPECT_EQ(map_settings.armor[7], 3);
    EXPECT_EQ(map_settings.build_time[7], 360);
    EXPECT_EQ(map_settings.minerals[7], 75);
    EXPECT_EQ(map_settings.gas[7], 25);
    // String numbers start at 1 in a new converter, and this name is the first text it takes in.
    EXPECT_EQ(map_settings.name_string[7], 1);
    EXPECT_EQ(map_settings.hit_points[6], before.hit_points[6]) << "a type the map leaves to the game";

    const std::vector<uint8_t> upgx = vqm_upgrade_settings_section(
        context, parsed(R"({"50": {"minerals": 150, "minerals_factor": 25, "time_factor": 480}})"), true);
    const ScenarioSectionRef upgx_ref = reference(upgx, "UPGx");
    ASSERT_EQ(read_map_upgrade_settings_extended(&upgx_ref, upgx_ref.size, nullptr), 1);
    // The first index picks the figure and the second the upgrade. Figure 2 is not named in the
    // JSON and reads 0.
    EXPECT_EQ(map_settings.upgrade_costs[0][50], 150);
    EXPECT_EQ(map_settings.upgrade_costs[1][50], 25);
    EXPECT_EQ(map_settings.upgrade_costs[2][50], 0);
    EXPECT_EQ(map_settings.upgrade_costs[5][50], 480);

    const std::vector<uint8_t> tecs =
        vqm_tech_settings_section(context, parsed(R"({"5": {"minerals": 100, "energy": 75}})"), false);
    const ScenarioSectionRef tecs_ref = reference(tecs, "TECS");
    ASSERT_EQ(read_map_tech_settings(&tecs_ref, tecs_ref.size, nullptr), 1);
    // Techs use the same layout, figure first: minerals at 0 and energy at 3.
    EXPECT_EQ(map_settings.tech_costs[0][5], 100);
    EXPECT_EQ(map_settings.tech_costs[3][5], 75);
    EXPECT_EQ(context.error, "");
}

TEST_F(VqmSectionsRead, TriggersAndTheBriefingAreReadWithTheirConditionsAndActions) {
    PortVqmConverter           context;
    // The trigger names player 0, whose slot SetUp marked as occupied, so it lands in that
    // player's list.
    const PortJson             triggers = parsed(R"([{"players": [0],
        "conditions": [{"type": "bring", "player": "current_player", "unit": "any_unit", "comparison": "at_least",
                        "amount": 2, "location": 3}],
        "actions": [{"type": "display_text", "text": "Cross the ford", "flags": 4}, {"type": "preserve_trigger"}]}])");
    const std::vector<uint8_t> trig     = vqm_trigger_section(context, triggers, false);
    const ScenarioSectionRef   trig_ref = reference(trig, "TRIG");
    ASSERT_EQ(read_map_triggers(&trig_ref, trig_ref.size, nullptr), 1);
    const TriggerList* list = trigger_list_of(0);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->head, nullptr);
    // This refers to the list's own node, which lives until TearDown frees the lists.
    const Trigger& read = list->head->trigger;
    // Names become numbers on the way through: bring is condition 3 and any_unit is 229. Actions
    // are numbered separately, so the 3 checked below is preserve_trigger.
    EXPECT_EQ(read.conditions[0].type, 3);
    EXPECT_EQ(read.conditions[0].player, kGroupCurrentPlayer);
    EXPECT_EQ(read.conditions[0].unit, 229);
    EXPECT_EQ(read.conditions[0].amount, 2u);
    EXPECT_EQ(read.conditions[0].location, 3u);
    EXPECT_EQ(read.conditions[1].type, 0) << "the list ends";
    EXPECT_EQ(read.actions[0].type, 9);
    EXPECT_EQ(read.actions[0].text, 1u);
    EXPECT_EQ(read.actions[0].flags, 4);
    EXPECT_EQ(read.actions[1].type, 3);
    // Each player has one byte, set to 1 when the trigger belongs to that player.
    EXPECT_EQ(read.player_bytes[0], 1);

    // The last argument selects the briefing form, in which the action names are the briefing's
    // own.
    const std::vector<uint8_t> briefing = vqm_trigger_section(
        context,
        parsed(
            R"([{"players": ["all_players"], "actions": [{"type": "text_message", "text": "Hold", "time": 3000}]},
                   {"players": ["all_players"], "actions": [{"type": "wait", "time": 500}]}])"),
        true);
    const ScenarioSectionRef mbrf = reference(briefing, "MBRF");
    ASSERT_EQ(read_map_briefing(&mbrf, mbrf.size, nullptr), 1);
    EXPECT_EQ(briefing_trigger_count(), 2);
    // The same converter wrote both sections: the one mask is from the single trigger above, and
    // the two briefing triggers added none.
    EXPECT_EQ(context.trigger_masks.size(), 1u) << "the briefing has no masks";
    EXPECT_EQ(context.error, "");
}

}  // namespace
