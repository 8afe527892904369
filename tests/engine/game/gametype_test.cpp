// Game templates from the data files, the game-type predicates and the game type's trigger file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/PlayerTables.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_mutator_game.h"
#include "port/svc/svc_modes.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

// The array is taken by value, so the caller's template stays as it was and the changed copy is
// returned. It makes templates that differ from a good one in a single byte:
// with(melee_template(), 0, 129) keeps 31 bytes and sets byte 0 to 129. The index is not checked
// and must be below 32.
std::array<uint8_t, 32> with(std::array<uint8_t, 32> t, size_t at, uint8_t value) {
    t[at] = value;
    return t;
}

// The settings, slots, template table and trigger lists under test are globals that outlive a
// test. The fixture therefore clears them on both sides of each test and owns the one archive the
// loaders read from.
class GameTypes : public ::testing::Test {
protected:
    void SetUp() override {
        game_settings = {};
        std::memset(player_slots, 0, sizeof player_slots);
        extended_players_enabled = false;
    }
    // Lists and templates are released while the archive is still open, and the archive is closed
    // last. A test that opened no archive, or closed it itself, leaves archive_ null and the close
    // is skipped.
    void TearDown() override {
        free_trigger_lists();
        free_game_templates(0);
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        game_settings = {};
        std::memset(player_slots, 0, sizeof player_slots);
    }
    // Opens an archive of the files as the game's data.
    void open_data(std::vector<fixture::ArchiveFile> files) {
        std::string       error;
        const std::string path = tmp_ / "Templates.mpq";
        // ASSERT macros return from the enclosing function without a value, so this helper has to
        // stay void.
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 1000, 0, &archive_), 1);
    }
    // The fatal error of a missing list writes its log and the start-up log there.
    test_support::TestDataFolder data_folder_;
    // GoogleTest runs TearDown before it destroys the fixture object, so the archive inside this
    // folder is closed before the folder object goes.
    test_support::TempFolder     tmp_;
    // Null means that nothing is open. A test that closes the archive early must set this back to
    // null, or TearDown would close it a second time.
    KovelArchive*                archive_ = nullptr;
};

TEST_F(GameTypes, TheListLoadsEveryWellFormedTemplateInItsOrder) {
    std::vector<fixture::ArchiveFile> files = fixture::game_type_files();
    const std::vector<uint8_t>        good  = fixture::write_got("Free Play", "", fixture::melee_template());
    // One byte short of a complete file, while the bytes that remain are all valid, so only the
    // length can be the reason for rejecting it.
    std::vector<uint8_t>              short_one(good.begin(), good.end() - 1);
    std::vector<uint8_t>              old_version = good;
    old_version[0]                                = 2;
    files.push_back({"Templates\\Short.got", short_one});
    files.push_back({"Templates\\Old.got", old_version});
    files.push_back(
        {"Templates\\Type129.got", fixture::write_got("T", "", with(fixture::melee_template(), 0, 129))});
    files.push_back(
        {"Templates\\Sub8.got", fixture::write_got("S", "", with(fixture::melee_template(), 2, 8))});
    files.push_back({"Templates\\Free Play.got", good});
    files.push_back(
        {"Templates\\Free Play.got.got", fixture::write_got("Wrong", "", fixture::melee_template())});
    // This file is well formed and lies outside Templates, just where "..\evil" would lead. Were
    // the name accepted, the template would load and the count would be 3.
    files.push_back({"evil.got", fixture::write_got("Outside", "", fixture::melee_template())});
    // Text between the quotes is ignored; a name with an extension loses it; a name that would leave the
    // folder, a missing file and an unterminated last name are skipped.
    const std::string list =
        "junk \"Melee(1).got\" more junk\r\n\"Short\" \"Old.got\" \"Type129\" \"Sub8\""
        " \"..\\evil\" \"Missing\" \"Free Play.got\" \"Use Map Settings(1)";
    // Entry 0 of game_type_files() is the template list itself. Its text is replaced here, so that
    // entry has to stay first in the fixture's files.
    files[0].data.assign(list.begin(), list.end());
    open_data(files);
    ASSERT_TRUE(load_game_templates());
    // Eight names are properly quoted. Short, Old, Type129 and Sub8 fail on their contents,
    // "..\evil" on its path and "Missing" for want of a file, which leaves 8 - 4 - 1 - 1 = 2.
    ASSERT_EQ(game_template_count(), 2);
    EXPECT_STREQ(game_template_at(0)->name, "Melee");
    // The decoy "Free Play.got.got" holds a template named "Wrong". Reading "Free Play" here shows
    // that the listed extension was removed before the file name was built.
    EXPECT_STREQ(game_template_at(1)->name, "Free Play");
    EXPECT_EQ(game_template_at(0)->game_template.victory_condition, kVictoryMelee);
    // The comparison is of addresses: the search returns the entry inside the loaded table, not a
    // copy, and null when no entry matches.
    EXPECT_EQ(find_game_template(2, 0, 1), game_template_at(0));
    EXPECT_EQ(find_game_template(2, 0, 2), nullptr);
    EXPECT_STREQ(template_label(&game_template_at(0)->game_template), "Melee");
    EXPECT_TRUE(is_melee_template(2, 0, 1));
    EXPECT_FALSE(template_uses_map_settings(2, 0, 1));
}

TEST_F(GameTypes, UseMapSettingsTemplateAndAMissingList) {
    open_data(fixture::game_type_files());
    uint8_t bytes[32] = {};
    ASSERT_TRUE(load_use_map_settings_template(bytes));
    EXPECT_EQ(bytes[0], 10);
    // uses_map_settings() takes no argument and reads the global settings, so the loaded bytes
    // have to be put there first.
    std::memcpy(game_settings.game_template, bytes, 32);
    EXPECT_TRUE(uses_map_settings());
    kovel_archive_close(archive_);
    archive_ = nullptr;
    // Without its file this loader just returns false, whereas the list loader below ends the
    // process. EXPECT_DEATH runs that call in a child process, so the test itself goes on.
    EXPECT_FALSE(load_use_map_settings_template(bytes));
    EXPECT_DEATH(load_game_templates(), "Unable to read game templates.");
}

TEST_F(GameTypes, Predicates) {
    struct Case {
        size_t  at;
        uint8_t value;
        bool    map_settings, melee, capture, one_on_one, saving_forbidden, alliances, cheats;
    };
    // Each row sets one byte of an otherwise zero template and checks all seven predicates, so a
    // byte that sways the wrong one shows up too. An all-zero template counts as map settings; the
    // rows with a nonzero byte 8, 12 or 18 lose that, while those for 15 and 17 keep it.
    const Case cases[] = {
        {8, 0, true, false, false, false, false, false, false},
        {8, 1, false, true, false, false, false, false, false},
        {8, 4, false, false, true, false, false, false, false},
        {8, 7, false, false, false, true, false, false, false},
        {18, 1, false, false, false, false, true, false, false},  // locked alone is no map settings
        {12, 2, false, false, false, false, false, false, false},
        {15, 1, true, false, false, false, false, true, false},
        {17, 1, true, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        // Cleared for each row, or the byte set by the row before would still count.
        game_settings                     = {};
        game_settings.game_template[c.at] = c.value;
        const std::string what            = "byte " + std::to_string(c.at) + " = " + std::to_string(c.value);
        EXPECT_EQ(uses_map_settings(), c.map_settings) << what;
        EXPECT_EQ(is_melee_game(), c.melee) << what;
        EXPECT_EQ(is_capture_game(), c.capture) << what;
        EXPECT_EQ(is_one_on_one_game(), c.one_on_one) << what;
        EXPECT_EQ(game_forbids_saving(), c.saving_forbidden) << what;
        EXPECT_EQ(alliances_allowed(), c.alliances) << what;
        EXPECT_EQ(cheats_allowed(), c.cheats) << what;
    }
    // Byte 15 alone allowed alliances in the table above, so the refusal here can only come from
    // byte 18, which takes precedence.
    game_settings.game_template[15] = 1;
    game_settings.game_template[18] = 1;
    EXPECT_FALSE(alliances_allowed()) << "a locked template fixes the alliances";
}

TEST_F(GameTypes, TheGameTypesTriggerFile) {
    // Slots 0 to 2 are occupied so that a trigger meant for all players has several owners; the
    // loop below counts the triggers of slots 0 and 2 and expects the same number.
    for (int s = 0; s < 3; ++s) {
        player_slots[s].type = kSlotHumanOccupied;
    }
    std::vector<fixture::ArchiveFile> files = fixture::game_type_files();
    // A trailing partial record is ignored.
    std::vector<uint8_t> greed = fixture::write_triggers({{{}, {}, {17}, 0}});
    greed.resize(greed.size() + 100, 0);
    files.push_back({"triggers\\Greed5000.trg", greed});
    open_data(files);
    struct Case {
        size_t   at;
        uint8_t  victory;
        uint32_t parameter;
        bool     loads;
        int      triggers_of_slot_0;
    };
    // Two kinds of absence are told apart. A goal value that has no trigger file makes the load
    // return false, while a file that is merely not in the archive returns true and leaves no
    // triggers.
    const Case cases[] = {
        {0, kVictoryMelee, 0, true, 2},     // our melee rules: two triggers for all players
        {0, kVictoryOneOnOne, 0, true, 2},  // one on one plays by the melee rules
        {0, kVictoryGreed, 5000, true, 1},
        {0, kVictoryGreed, 1234, false, 0},  // a goal of no trigger file
        {0, kVictorySlaughter, 20, false, 0},
        {0, kVictoryMapSettings, 0, true, 0},  // the map brings its own
        {0, kVictorySuddenDeath, 0, true, 0},  // a missing file: the game runs without it, logged
    };
    for (const Case& c : cases) {
        free_trigger_lists();
        game_settings                  = {};
        game_settings.game_template[8] = c.victory;
        // The parameter fills bytes 4 to 7 in the machine's own byte order: 5000 is 0x1388, stored
        // as 88 13 00 00 on a little-endian machine.
        std::memcpy(game_settings.game_template + 4, &c.parameter, 4);
        // The victory byte is cast to int because a stream would print a uint8_t as a character.
        EXPECT_EQ(load_game_type_triggers(), c.loads) << int(c.victory) << " " << c.parameter;
        EXPECT_EQ(count_player_triggers(0), c.triggers_of_slot_0) << int(c.victory) << " " << c.parameter;
        EXPECT_EQ(count_player_triggers(2), c.triggers_of_slot_0);
    }
}

TEST_F(GameTypes, StartingResourcesFollowTheTemplate) {
    // Starting values other than zero show that the amounts are set, not added: minerals must end
    // at 400 rather than 477, and gas at 0 rather than 5.
    player_minerals[3]             = 77;
    player_gas[3]                  = 5;
    game_settings.game_template[9] = 1;
    const uint32_t amount          = 400;
    // The amount takes bytes 23 to 26, an offset that is not a multiple of four, so it is copied
    // bytewise instead of written through a uint32_t pointer.
    std::memcpy(game_settings.game_template + 23, &amount, 4);
    set_starting_resources();
    EXPECT_EQ(player_minerals[3], 400);
    EXPECT_EQ(player_minerals_total[3], 400);
    EXPECT_EQ(player_gas[3], 0);
    // The 400 is still in the template, but with byte 9 at 0 it is not used and the minerals
    // become 0.
    game_settings.game_template[9] = 0;
    set_starting_resources();
    EXPECT_EQ(player_minerals[3], 0);
}

// The mutators' start replaces the template's for every slot, unless it is the classic 50 and 0.
TEST_F(GameTypes, TheMutatorsStartingResourcesReplaceTheTemplatesExceptTheClassicStart) {
    struct Case {
        int32_t minerals, gas;
        bool    extended;
        int32_t slot_3_minerals, slot_3_gas, last_slot_minerals;  // the last: slot 40 or 7
    };
    const Case cases[] = {
        {50, 0, false, 400, 0, 9},            // the classic start: the template's holds
        {50, 25, false, 50, 25, 50},          // gas alone differs
        {1000, 500, false, 1000, 500, 1000},  // every classic slot, the neutral one too
        {0, 0, true, 0, 0, 0},                // with extended players all 65 slots
    };
    const bool was = extended_players_enabled;
    for (const Case& c : cases) {
        extended_players_enabled = c.extended;
        // The 9 marks a slot nobody has written. In the first row slot 7 must still hold it, which
        // proves that the classic start touches no slot; in the other rows it must be gone.
        for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
            *player_minerals_entry(player_minerals, slot) = 9;
        }
        *player_minerals_entry(player_minerals, 3)             = 400;
        *player_minerals_total_entry(player_minerals_total, 3) = 400;
        *player_gas_entry(player_gas, 3)                       = 0;
        *player_gas_total_entry(player_gas_total, 3)           = 0;
        set_mutator_starting_resources(c.minerals, c.gas);
        EXPECT_EQ(*player_minerals_entry(player_minerals, 3), c.slot_3_minerals)
            << c.minerals << "/" << c.gas;
        EXPECT_EQ(*player_minerals_total_entry(player_minerals_total, 3), c.slot_3_minerals);
        EXPECT_EQ(*player_gas_entry(player_gas, 3), c.slot_3_gas);
        EXPECT_EQ(*player_gas_total_entry(player_gas_total, 3), c.slot_3_gas);
        EXPECT_EQ(*player_minerals_entry(player_minerals, c.extended ? 40 : 7), c.last_slot_minerals)
            << c.minerals << "/" << c.gas;
    }
    extended_players_enabled = was;
    // With no mutators in force the template's start stands.
    *player_minerals_entry(player_minerals, 3) = 400;
    apply_mutator_starting_resources();
    EXPECT_EQ(*player_minerals_entry(player_minerals, 3), 400);
    // A game whose set starts with 500 and 200 gives them to every slot.
    PortMutators set;
    set.start_minerals = 500;
    set.start_gas      = 200;
    set_setup_mutators(set);
    // The set is recorded first and then this call is made with the mutator bit; after both, the
    // apply call below gives out 500 and 200.
    log_game_mutators(false, false, kRulesMutatorsBit);
    apply_mutator_starting_resources();
    EXPECT_EQ(*player_minerals_entry(player_minerals, 3), 500);
    EXPECT_EQ(*player_gas_total_entry(player_gas_total, 3), 200);
    // TearDown does not touch the mutator state, so both the record and the bit are cleared here,
    // or later tests would start with 500 and 200.
    reset_setup_record();
    log_game_mutators(false, false, 0);
}

}  // namespace
