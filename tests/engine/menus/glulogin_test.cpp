/*
 * Checks the player profiles behind the login screen and the names given to computer players.
 * Profiles go from files in the characters folder through load_player_profile into a record, and
 * from there into the login list; glue_multiplayer decides whether .spc or .mpc files are used.
 * ProfileFiles writes such files for its tests, old and damaged ones included. ComputerNames
 * supplies its own text archive and player slots, then lets name_computer_players fill in the
 * names. Both work on global state that has to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/base/compress.h"
#include "engine/menus/gluLogin.h"
#include "engine/menus/gluPopup.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/net_slots.h"
#include "engine/shell/wndproc.h"
#include "engine/units/record/PlayerTables.h"
#include "platform/files.h"
#include "port/svc/svc_modes.h"
#include "tests/engine/menus/glue_stage.h"
#include "tools/fixture/fixture_menus.h"
#include "tools/fixture/fixture_shell.h"

namespace {

using namespace glue_stage;
using Profiles = GlueStage;

// Device names are refused in upper or lower case and with an extension, so COM1 and lpt9.txt fail
// while com10 and console pass. With path set, slashes and a leading drive are allowed and the
// last part is judged: saves/Fen passes, but saves\nul.txt and the empty end of saves/ do not.
TEST(ProfileNames, DeviceNamesAndForbiddenCharactersAreRefused) {
    const struct {
        const char* text;
        bool        path;
        bool        invalid;
    } cases[] = {
        {"COM1", false, true},      {"lpt9.txt", false, true},  {"clock$", false, true},
        {"com10", false, false},    {"con", false, true},       {"CON.sav", false, true},
        {"con ", false, true},      {"console", false, false},  {"conin$", false, true},
        {"Fen", false, false},      {"", false, true},          {"a/b", false, true},
        {"a\\b", false, true},      {"..", false, false},       {"what?", false, true},
        {"tab\there", false, true}, {"saves/Fen", true, false}, {"saves\\nul.txt", true, true},
        {"saves/", true, true},     {"C:Fen", false, true},     {"C:Fen", true, false},
        {"C:", true, true},         {"pipe|", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The size counts the terminating zero. The empty name is therefore passed with size 1 and
        // is refused for being empty, not for lacking its end.
        EXPECT_EQ(is_invalid_file_name(c.text, std::strlen(c.text) + 1, c.path), c.invalid);
    }
    // A name without its end inside its size is refused, whatever it holds.
    const char unended[4] = {'F', 'e', 'n', 'x'};
    EXPECT_TRUE(is_invalid_file_name(unended, sizeof unended, false));
}

class ProfileFiles : public Profiles {
protected:
    // Makes the folder first, so a test can call this on a fresh data folder. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void put(const std::string& file, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(plat::create_directories(data_ / "characters"));
        ASSERT_TRUE(plat::write_file_atomic(data_ / ("characters/" + file), bytes.data(), bytes.size()));
    }
    // Whether the file holds one compressed block of exactly size bytes, as the block reader reads it.
    bool block_of_size(const std::string& file, size_t size) {
        FILE*                f = std::fopen((data_ / ("characters/" + file)).c_str(), "rb");
        std::vector<uint8_t> buffer(size);
        // The null check comes first, so a missing file gives false without reaching the reader.
        // The size has to match: asking an old block for kProfileSize bytes fails, which is how
        // the tests tell the two forms apart.
        const bool           ok = f != nullptr && read_compressed_block(buffer.data(), size, f) == 1;
        if (f != nullptr) {
            std::fclose(f);
        }
        return ok;
    }
};

TEST_F(ProfileFiles, TheOlderFormLoadsAndIsWrittenBackWhole) {
    // The arguments 100 and 3 come back as created and classic_progress[0]; the last one, true,
    // selects the older, shorter form.
    put("Old.spc", fixture::profile_file("Old", false, 100, 3, true));
    PlayerProfile p;
    ASSERT_TRUE(load_player_profile("Old", &p));
    EXPECT_EQ(p.classic_progress[0], 3u);
    EXPECT_EQ(p.classic_progress[2], 5u);
    EXPECT_EQ(p.expansion_progress[0], 0u) << "the older form has no expansion progress";
    EXPECT_EQ(p.created, 100u);
    // Checked before saving: loading fills the record but leaves the file in its old form, and
    // only the save makes it kProfileSize long.
    EXPECT_TRUE(block_of_size("Old.spc", kOldProfileSize));
    EXPECT_FALSE(block_of_size("Old.spc", kProfileSize));
    ASSERT_TRUE(save_player_profile(&p));
    EXPECT_TRUE(block_of_size("Old.spc", kProfileSize));
    EXPECT_FALSE(plat::file_exists(data_ / "characters/Old.spc.tmp"));
    PlayerProfile again;
    ASSERT_TRUE(load_player_profile("Old", &again));
    // Compares the whole records, so a field lost in the save or the load shows up even without a
    // check of its own.
    EXPECT_EQ(std::memcmp(&p, &again, sizeof p), 0);
}

// The name stored in the file gives way to the file's own name: bob becomes Bob, and 24 letters x
// become Tarn.
TEST_F(ProfileFiles, TheFilesNameIsTheProfilesName) {
    put("Bob.spc", fixture::profile_file("bob", false, 5, 0, false));
    put("Tarn.spc", fixture::profile_file(std::string(24, 'x'), false, 5, 0, false));
    PlayerProfile p;
    ASSERT_TRUE(load_player_profile("Bob", &p));
    EXPECT_STREQ(p.name, "Bob");
    EXPECT_EQ(p.expansion_progress[1], 7u);
    ASSERT_TRUE(load_player_profile("Tarn", &p));
    EXPECT_STREQ(p.name, "Tarn");
}

// Covers a block that fails its check, a file of three bytes, a missing file, a device name and a
// path. The load returns false for each, yet leaves a new record behind with its magic set and its
// first progress value at 0.
TEST_F(ProfileFiles, DamagedOrMissingProfilesGiveANewRecord) {
    std::vector<uint8_t> wrong_magic = fixture::profile_file("Wren", false, 5, 0, false);
    wrong_magic[12] ^= 0xFF;  // the first stored byte: the record's magic (and the block's checksum fails)
    put("Wren.spc", wrong_magic);
    put("Cut.spc", {1, 2, 3});
    for (const char* name : {"Wren", "Cut", "Nobody", "con", "../up"}) {
        SCOPED_TRACE(name);
        PlayerProfile p;
        EXPECT_FALSE(load_player_profile(name, &p));
        EXPECT_EQ(p.magic, kProfileMagic);
        EXPECT_EQ(p.classic_progress[0], 0u);
    }
    PlayerProfile p;
    EXPECT_FALSE(create_player_profile("../up", &p)) << "a name never leaves the profiles' folder";
    EXPECT_FALSE(create_player_profile("COM1", &p));
    // Only Wren.spc and Cut.spc are there, so neither the failed loads nor the refused creations
    // left a file in the folder.
    EXPECT_EQ(test_support::entries_below(data_.path() + "characters").size(), 2u);
}

// Callback for enumerate_player_profiles. out has to point to a vector of strings, as the cast
// cannot check it. The name is copied, so the list does not lean on the record after the call.
void collect(const PlayerProfile& p, void* out) {
    static_cast<std::vector<std::string>*>(out)->push_back(p.name);
}

TEST_F(ProfileFiles, EachFlowListsAndWritesItsOwnFiles) {
    put("Ash.spc", fixture::profile_file("Ash", false, 1, 0, false));
    put("Birch.mpc", fixture::profile_file("Birch", true, 1, 0, false));
    // The record's own name is the short L, so it can only be the file name of 25 characters that
    // keeps this one off the list.
    put(std::string(25, 'L') + ".spc", fixture::profile_file("L", false, 1, 0, false));
    // A folder whose name ends like a profile's must not be taken for one.
    ASSERT_TRUE(plat::create_directories(data_ / "characters/Dir.spc"));
    std::vector<std::string> names;
    enumerate_player_profiles(&collect, &names);
    EXPECT_EQ(names, std::vector<std::string>{"Ash"}) << "names of 25 characters or more are not listed";
    glue_multiplayer = 1;
    // collect only appends, so Ash would otherwise still be in the second list.
    names.clear();
    enumerate_player_profiles(&collect, &names);
    EXPECT_EQ(names, std::vector<std::string>{"Birch"});
    PlayerProfile p;
    ASSERT_TRUE(create_player_profile("Cedar", &p));
    EXPECT_EQ(p.multiplayer, 1u);
    EXPECT_TRUE(plat::file_exists(data_ / "characters/Cedar.mpc"));
    EXPECT_TRUE(delete_player_profile("Cedar"));
    EXPECT_FALSE(plat::file_exists(data_ / "characters/Cedar.mpc"));
    // The flag picks the file ending, so the single-player flow is put back for whatever runs
    // next.
    glue_multiplayer = 0;
}

// The list is sorted by creation time, and an equal time goes after those already there: times of
// 30, 10 and 10 give Early, Same, Late.
TEST_F(ProfileFiles, TheListKeepsCreationOrderAndRefusesThe251st) {
    put("Late.spc", fixture::profile_file("Late", false, 30, 0, false));
    put("Early.spc", fixture::profile_file("Early", false, 10, 0, false));
    put("Same.spc", fixture::profile_file("Same", false, 10, 0, false));
    std::vector<std::string> names;
    enumerate_player_profiles(&collect, &names);
    for (const std::string& n : names) {
        PlayerProfile p;
        ASSERT_TRUE(load_player_profile(n.c_str(), &p));
        login_add_profile(p);
    }
    ASSERT_EQ(login_profile_count(), 3);
    EXPECT_STREQ(login_profile(0)->name, "Early");
    EXPECT_STREQ(login_profile(1)->name, "Same") << "after the profiles of the same time";
    EXPECT_STREQ(login_profile(2)->name, "Late");
    PlayerProfile filler;
    std::memset(&filler, 0, sizeof filler);
    filler.magic = kProfileMagic;
    // Three profiles are in, so filling up to 250 takes 247 more. The same nameless record is
    // added each time, as the list accepts duplicates. The ASSERT also ends the loop, which would
    // never finish if an addition kept failing.
    while (login_profile_count() < kProfileListRoom) {
        ASSERT_TRUE(login_add_profile(filler));
    }
    EXPECT_FALSE(login_add_profile(filler)) << "the 251st";
    // Making one more shows the popup of glue text 26 and changes nothing.
    dialog_idle_hook = &glue_idle_check_return;
    std::string shown;
    script = {in_popup(kPopupOk),
              [&](DialogControl*) {
                  shown = dialog_find_control(glue_current_popup(), 2)->text;
                  return true;
              },
              press(kPopupOk)};
    // The popup is answered from inside this call, so the script has to be ready before it. The
    // script copies the text out while the popup is still open.
    login_new_profile(nullptr);
    EXPECT_EQ(shown, fixture::glue_text(26));
    EXPECT_EQ(login_profile_count(), kProfileListRoom);
}

}  // namespace

namespace {

// Gives the tests numbered texts and empty player slots. Since text n reads "net n", a resulting
// name shows directly which text number was computed.
class ComputerNames : public Profiles {
protected:
    void SetUp() override {
        Profiles::SetUp();
        // Network texts 1 to 160 ("net 1" ...), so that text 161 and up are missing.
        std::vector<std::string> texts;
        for (int n = 1; n <= 160; ++n) {
            texts.push_back("net " + std::to_string(n));
        }
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_.path() + "/Net.mpq",
                                       {{"rez\\network.tbl", fixture::write_tbl(texts)}}, &error))
            << error;
        ASSERT_EQ(kovel_archive_open((tmp_.path() + "/Net.mpq").c_str(), 2500, 0, &net_), 1);
        // The texts come from the archive opened just above, so the order of the two matters.
        load_network_texts();
        // The slots are kept before they are cleared; TearDown copies them back.
        std::memcpy(kept_, player_slots, sizeof kept_);
        std::memset(player_slots, 0, sizeof player_slots);
        std::memcpy(kept_order_, player_colour_order, sizeof kept_order_);
        for (int i = 0; i < 8; ++i) {
            player_colour_order[i] = static_cast<uint8_t>(i);  // each slot its own colour
        }
    }
    // Resets the mode flags here and not in the tests, so they are put back even when a test stops
    // at a failed assertion. The base class is torn down last, as it was set up first.
    void TearDown() override {
        std::memcpy(player_slots, kept_, sizeof kept_);
        std::memcpy(player_colour_order, kept_order_, sizeof kept_order_);
        extended_players_enabled = false;
        campaign_mission         = 0;
        expansion_mode           = 0;
        free_network_texts();
        kovel_archive_close(net_);
        Profiles::TearDown();
    }
    KovelArchive* net_ = nullptr;
    PlayerSlot    kept_[kClassicPlayerSlots];
    uint8_t       kept_order_[8];
};

// The text number is the race's first number plus the slot's colour, and SetUp makes the colour
// equal to the slot number. Human and closed slots are passed over.
TEST_F(ComputerNames, ComputersAreNamedByRaceAndColour) {
    const struct {
        int     slot;
        uint8_t type;
        uint8_t race;
    } seats[] = {{0, kSlotHuman, kRaceSkor},
                 {1, kSlotComputerGame, kRaceSkor},
                 {2, kSlotComputer, kRaceAurelic},
                 {3, kSlotComputerGame, kRaceVelkar},
                 {4, kSlotClosed, kRaceSkor}};
    for (const auto& s : seats) {
        player_slots[s.slot].type = s.type;
        player_slots[s.slot].race = s.race;
        std::snprintf(player_slots[s.slot].name, sizeof player_slots[s.slot].name, "seat %d", s.slot);
    }
    name_computer_players();
    EXPECT_STREQ(player_slots[0].name, "seat 0") << "a human keeps the name";
    EXPECT_STREQ(player_slots[1].name, "net 38");  // Skor from 37, colour 1
    EXPECT_STREQ(player_slots[2].name, "net 47");  // Aurelic from 45, colour 2
    EXPECT_STREQ(player_slots[3].name, "net 32");  // Velkar from 29, colour 3
    EXPECT_STREQ(player_slots[4].name, "seat 4");
    // In expansion mode the names start 116 later; a missing text gives text 11.
    expansion_mode = 1;
    // The names are worked out afresh from race and colour: 38 and 32 become 154 and 148, while 47
    // would become 163, beyond the 160 texts.
    name_computer_players();
    EXPECT_STREQ(player_slots[1].name, "net 154");
    EXPECT_STREQ(player_slots[2].name, "net 11") << "text 163 is missing";
    EXPECT_STREQ(player_slots[3].name, "net 148");
    // Two campaign missions keep slot 2 nameless.
    campaign_mission = 15;
    name_computer_players();
    EXPECT_STREQ(player_slots[2].name, "");
}

// Higher slots reuse the eight names of their race, picked by the slot number mod 8. The numeral
// is one more than the slot number divided by 8, so 9 gives II and 40 gives VI.
TEST_F(ComputerNames, ExtendedSlotsTakeTheirRowsNameAndANumeral) {
    extended_players_enabled = true;
    // kept_ covers only the classic slots, so the test has to put these three back itself.
    PlayerSlot* nine         = get_player_slot(player_slots, 9);
    PlayerSlot* eleven       = get_player_slot(player_slots, 11);
    PlayerSlot* forty        = get_player_slot(player_slots, 40);
    ASSERT_TRUE(nine != nullptr && eleven != nullptr && forty != nullptr);
    // The slots go back whole at the end: later tests find the extended table as it was.
    const PlayerSlot kept[3] = {*nine, *eleven, *forty};
    for (PlayerSlot* p : {nine, eleven, forty}) {
        p->type = kSlotComputerGame;
        p->race = kRaceAurelic;
        // A known name in each slot shows which ones get rewritten: slot 11 still reads "kept"
        // afterwards.
        std::snprintf(p->name, sizeof p->name, "kept");
    }
    name_computer_players();
    EXPECT_STREQ(nine->name, "net 46 II");  // 9 mod 8 + 16 + 29
    EXPECT_STREQ(eleven->name, "kept") << "slot 11 is the map's neutral player";
    EXPECT_STREQ(forty->name, "net 45 VI");  // 40 mod 8 + 16 + 29, 40 / 8
    *nine   = kept[0];
    *eleven = kept[1];
    *forty  = kept[2];
}

}  // namespace
