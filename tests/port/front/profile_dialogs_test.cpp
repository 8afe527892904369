// The profile card, the manager and the campaign texts, laid out headless in 1920 x 1080 frames over a data
// folder of the test's own, with scripted pointer, keys and typing and a clock of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/player_record.h"
#include "engine/menus/gluLogin.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/kit_frames.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_menus.h"

namespace {

// Moved only by the tests, so the time between two clicks is exact.
uint64_t fake_ms = 0;
uint64_t read_fake_ms() {
    return fake_ms;
}

std::string log_lines;
// Ends each line with a newline, so one comparison checks the text, number and order of the lines.
void        note_line(const char* line) {
           log_lines += line;
           log_lines += "\n";
}

// The confirmation box: what it was asked, and the button it answers (-1: none yet).
std::string box_title;
std::string box_text;
int32_t     box_answer = -1;
// While a deletion waits the box is asked again in later frames, so a test sets box_answer between
// frames: 0 is Delete, 1 is Cancel.
int32_t     fake_box(const char* title, const char* text, const char* const*, const char*, int32_t) {
        box_title = title;
        box_text  = text;
        return box_answer;
}

// Campaign lists of the test's own: three missions for the first episode, none for the second, ten for the
// third (with a cinematic among them, which no count holds).
constexpr CampaignEntry kVelkar[]  = {{1, 1}, {2, 2}, {3, 3}, {0, 0}};
// The {0, 0} entry ends a list, so this one has no missions.
constexpr CampaignEntry kSkor[]    = {{0, 0}};
constexpr CampaignEntry kAurelic[] = {{22, 22}, {23, 23}, {24, 24}, {25, 25, 20}, {25, 26}, {26, 27},
                                      {27, 28}, {28, 29}, {29, 30}, {30, 31},     {31, 32}, {0, 0}};
// The expansion's lists are all empty.
constexpr CampaignLists kFakeLists = {{{kSkor, kVelkar, kAurelic}, {kSkor, kSkor, kSkor}}};

// Points the program's global state (base path, campaign lists, clock, log, message box) at the
// test's own and puts it back afterwards. The tests then drive whole frames through the
// ProfileFrames helpers.
class ProfileDialogs : public ::testing::Test, protected test_support::ProfileFrames {
protected:
    void SetUp() override {
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        // Copied into a string, because the buffer ends with SetUp and TearDown needs the path.
        old_base_ = base;
        kovel_set_base_path(settings_.folder().c_str());
        glue_multiplayer = 0;  // the single-player records these tests make
        saved_lists_     = campaign_lists();
        saved_expansion_ = campaign_expansion_installed();
        set_campaign_expansion_installed(false);
        set_campaign_lists(kFakeLists);
        // Drops the profiles and dialog state of an earlier test after the base path has moved, so
        // what is loaded next comes from this test's folder.
        profile_store_reset();
        profile_dialogs_reset();
        set_profile_message_box(&fake_box);
        box_answer = -1;
        box_title.clear();
        log_lines.clear();
        set_front_log_listener(&note_line);
        set_ui_click_clock(&read_fake_ms);
        fake_ms          = 1000;
        // The input is global too; a key or click left in it would act in the first frame.
        ui_frame_input() = {};
        ui_layout_reset();
        font_load_all();
        ui_draw_begin(1920, 1080);
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
    }
    void TearDown() override {
        set_campaign_expansion_installed(saved_expansion_);
        set_campaign_lists(saved_lists_);
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        set_front_log_listener(nullptr);
        // The box, the listener and the clock are functions of this file; null takes them out, so
        // later tests don't write to these variables.
        set_profile_message_box(nullptr);
        profile_dialogs_reset();
        profile_store_reset();
        kovel_set_base_path(old_base_.c_str());
    }

    // Writes a classic record straight into the folder, without making or choosing a profile, so
    // the log and the current profile stay as they are. The list knows of it only once it is read
    // again. `created` sets the row: the older record comes first. A failed ASSERT leaves only
    // this helper, not the test.
    void put_record(const std::string& name, uint32_t created) {
        ASSERT_TRUE(plat::create_directories(settings_.folder() + "characters"));
        const std::vector<uint8_t> bytes = fixture::profile_file(name, false, created, 0, false);
        ASSERT_TRUE(plat::write_file_atomic(settings_.folder() + "characters/" + name + ".spc", bytes.data(),
                                            bytes.size()));
    }
    const std::string& data() const { return settings_.folder(); }

private:
    test_support::TestSettingsStore settings_;
    std::string                     old_base_;
    bool                            saved_expansion_ = false;
    CampaignLists                   saved_lists_;
};

TEST_F(ProfileDialogs, CampaignTextsCountTheEpisodesMissions) {
    ASSERT_EQ(campaign_count(), 3);
    struct Case {
        const char* what;
        uint32_t    velkar, skor, aurelic;  // the classic progress words
        std::string summary;
        std::string cells[3];
    };
    // A progress word is the mission reached, and those before it are done: 2 in the first episode
    // gives 1 of 3, and 25 in the third lies past 22, 23 and 24, so 3 of 10. A word past the last
    // mission reads "Done", but an empty list stays at "0 / 0" whatever its word.
    const Case cases[] = {
        {"no progress", 0, 0, 0, "No campaign played", {"0 / 3", "0 / 0", "0 / 10"}},
        {"a done episode and one under way",
         4,
         0,
         25,
         "I done \xc2\xb7 III 3/10",
         {"Done", "0 / 0", "3 / 10"}},
        {"a word past an empty list", 2, 99, 0, "I 1/3", {"1 / 3", "0 / 0", "0 / 10"}},
        {"all done", 9, 0, 40, "I done \xc2\xb7 III done", {"Done", "0 / 0", "Done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerProfile record{};
        // The words are stored in the order of the lists, where the first episode shown is at
        // index 1 and the second at 0; the cells come in the order shown.
        record.classic_progress[1] = c.velkar;
        record.classic_progress[0] = c.skor;
        record.classic_progress[2] = c.aurelic;
        // Episodes without progress or without missions are left out, and the others keep their
        // numeral, so III can follow I.
        EXPECT_EQ(campaign_progress_summary(record), c.summary);
        for (int e = 0; e < 3; ++e) {
            EXPECT_EQ(episode_progress_text(record, e), c.cells[e]) << "episode " << e;
        }
    }
    PortProfileEntry row;
    row.games = 1;
    EXPECT_EQ(profile_games_text(row), "1 game");
    row.games = 2;
    EXPECT_EQ(profile_games_text(row), "2 games");
    row.games        = 0;
    row.importedFrom = "/ids/Ann.spc";
    EXPECT_EQ(profile_games_text(row), "0 games \xc2\xb7 imported from a classic ID");
    // The initial is the first whole UTF-8 character, raised to a capital for a plain letter. A
    // byte that can't begin a character, a character cut short and an empty name give "?".
    const std::pair<std::string, std::string> initials[] = {
        {"wren", "W"},
        {"Ash", "A"},
        {"9lives", "9"},
        {"\xc3\xa9lan", "\xc3\xa9"},
        {"\xe2\x82\xacuro", "\xe2\x82\xac"},
        {"\xff", "?"},
        {"\xc3", "?"},
        {"", "?"},
    };
    for (const auto& [name, initial] : initials) {
        EXPECT_EQ(profile_initial(name), initial) << name;
    }
}

TEST_F(ProfileDialogs, TheManagersListShowsTheSelectedRowLast) {
    EXPECT_EQ(profile_manager_rows(900, false), 9);
    EXPECT_EQ(profile_manager_rows(900, true), 8);
    EXPECT_EQ(profile_manager_rows(150, false), 1) << "a low window still shows the selected row";
    // Row 8 is the ninth and still fits in nine rows; row 10 needs the list to start at 10 - 9 + 1
    // = 2.
    EXPECT_EQ(profile_manager_first_row(8, 9), 0);
    EXPECT_EQ(profile_manager_first_row(10, 9), 2);
    // Twelve profiles in the manager of a 1080-high window: 9 rows; row 10 selected shows rows 2 to 10.
    for (int i = 0; i < 12; ++i) {
        // Names P10 to P21 with rising creation times, so row i is the profile made in step i.
        put_record("P" + std::to_string(10 + i), static_cast<uint32_t>(i));
    }
    profile_manager_open();
    frame();
    EXPECT_TRUE(shown("pfmgr"));
    for (int i = 0; i < 12; ++i) {
        // Rows outside the visible part are not laid out at all, so they have no box to find.
        EXPECT_EQ(shown("pmrow", static_cast<uint32_t>(i)), i < 9) << i;
    }
    // No profile is current, so the selection starts at row 0 and ten presses reach row 10.
    for (int i = 0; i < 10; ++i) {
        key(static_cast<int32_t>(plat::kKeyDown));
    }
    EXPECT_EQ(profile_selected_row(), 10);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(shown("pmrow", static_cast<uint32_t>(i)), i >= 2 && i <= 10) << i;
    }
    // The first press reaches row 11, the last of the twelve; the second has nowhere to go.
    key(static_cast<int32_t>(plat::kKeyDown));
    key(static_cast<int32_t>(plat::kKeyDown));
    EXPECT_EQ(profile_selected_row(), 11) << "Down stops at the last row";
}

TEST_F(ProfileDialogs, ADoubleClickUnder450MsChoosesTheRow) {
    for (int i = 0; i < 4; ++i) {
        put_record("P" + std::to_string(i), static_cast<uint32_t>(i));
    }
    profile_list_reload();
    profile_choose(0);
    struct Case {
        uint64_t apart;
        bool     chosen;
    };
    // The limit itself is too late: 450 ms apart is two single clicks, 449 a double click.
    for (const Case& c : {Case{450, false}, Case{449, true}}) {
        SCOPED_TRACE(c.apart);
        // Back to P0, since the case before may have chosen another and the check below tells the
        // two apart.
        profile_choose(0);
        profile_manager_open();
        frame();
        // Takes the clock well past the last click of the case before, so the next click can't
        // pair with it.
        fake_ms += 10000;
        click("pmrow", 2);
        EXPECT_EQ(profile_selected_row(), 2);
        fake_ms += c.apart;
        click("pmrow", 2);
        EXPECT_EQ(current_profile_name(), c.chosen ? "P2" : "P0");
        // A double click also closes the manager; single clicks leave it open.
        EXPECT_EQ(profile_dialog_state().manager_open, !c.chosen);
    }
}

TEST_F(ProfileDialogs, TheCardMakesRenamesSwitchesAndDeletes) {
    profile_card_toggle();
    frame();
    ASSERT_TRUE(shown("pfcard"));
    EXPECT_FALSE(shown("pfrename")) << "no profile yet: no header to rename";
    click("pfnew");
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNew);
    type("Wre");
    // The letter typed in the frame of the Enter is the name's too.
    ui_frame_input().typed = "n";
    key(static_cast<int32_t>(plat::kKeyReturn));
    // Making a profile chooses it as well, in this order.
    EXPECT_EQ(log_lines, "profile: Wren made\nprofile: Wren chosen\n");
    EXPECT_TRUE(plat::file_exists(data() + "characters/Wren.spc"));
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    EXPECT_TRUE(profile_dialog_state().card_open) << "making a profile leaves the card open";
    // A refusal stays under the field with the text as typed.
    key('W');
    type("wren");
    click("pfok");
    // Names are compared without regard to letter case, so "wren" collides with "Wren", and the
    // message repeats the name as typed.
    EXPECT_EQ(profile_error(), "There is already a profile called wren.");
    EXPECT_EQ(profile_dialog_state().name_buffer, "wren");
    click("pfno");
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    EXPECT_EQ(profile_error(), "");
    // Escape closes the rename field first, the card after.
    key('N');
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditRename);
    // Renaming starts from the present name, where a new profile starts from an empty field.
    EXPECT_EQ(profile_dialog_state().name_buffer, "Wren");
    key(static_cast<int32_t>(plat::kKeyEscape));
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    EXPECT_TRUE(profile_dialog_state().card_open);
    key(static_cast<int32_t>(plat::kKeyEscape));
    EXPECT_FALSE(profile_dialog_state().card_open);
    // Clicks: the current row does nothing, another switches and leaves the card open.
    put_record("Ash", 1);
    profile_card_toggle();
    frame();
    // Opening the card reads the folder again. Ash, created at 1, comes before Wren, so Ash is row
    // 0 and Wren row 1.
    ASSERT_EQ(profile_list().size(), 2u);
    log_lines.clear();
    click("pfrow", 1);
    EXPECT_EQ(log_lines, "") << "the current row";
    click("pfrow", 0);
    EXPECT_EQ(current_profile_name(), "Ash");
    EXPECT_TRUE(profile_dialog_state().card_open);
    // The cross asks first; Cancel keeps the profile, Delete removes it.
    click("pfx", 1);
    // The row waiting for the answer; -1 when no deletion is pending.
    EXPECT_EQ(profile_dialog_state().pending_delete, 1);
    EXPECT_EQ(current_profile_name(), "Ash") << "a click on the cross is not one on its row";
    EXPECT_EQ(box_title, "Delete Wren?");
    EXPECT_EQ(box_text,
              "Its campaign progress and saved games are deleted with it. Its replays stay where they are.");
    box_answer = 1;
    frame();
    EXPECT_EQ(profile_dialog_state().pending_delete, -1);
    EXPECT_TRUE(plat::file_exists(data() + "characters/Wren.spc"));
    // Without this the answer of the last box would still stand, and the new one would be answered
    // as soon as it is asked.
    box_answer = -1;
    click("pfx", 1);
    box_answer = 0;
    frame();
    EXPECT_FALSE(plat::file_exists(data() + "characters/Wren.spc"));
    EXPECT_EQ(profile_list().size(), 1u);
    box_answer = -1;
    // A click on the profile tab leaves the card to the tab; one anywhere else closes it.
    click("cardtab");
    EXPECT_TRUE(profile_dialog_state().card_open);
    // A point well to the left of the card, which hangs at the right.
    click_at(300, 900);
    EXPECT_FALSE(profile_dialog_state().card_open);
}

TEST_F(ProfileDialogs, TheManagerRenamesInItsNameDialogAndChoosesWithE) {
    put_record("ann", 1);
    put_record("Bo", 2);
    profile_list_reload();
    // Bo, the newer record, is row 1, and ann is row 0.
    profile_choose(1);
    profile_card_toggle();
    frame();
    key('G');
    ASSERT_TRUE(profile_dialog_state().manager_open);
    EXPECT_FALSE(profile_dialog_state().card_open) << "opening the manager closes the card";
    EXPECT_EQ(profile_selected_row(), 1) << "the current profile's row";
    EXPECT_TRUE(shown("pmdetail"));
    // Moves the selection to ann while Bo stays current, so the renaming below is of a profile
    // that is not the current one.
    key(static_cast<int32_t>(plat::kKeyUp));
    key('N');
    ASSERT_TRUE(shown("pfname"));
    EXPECT_EQ(profile_dialog_state().old_name, "ann");
    // Typed only to be dropped: Escape must leave the name on disk as it was.
    type("x");
    key(static_cast<int32_t>(plat::kKeyEscape));
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone);
    EXPECT_TRUE(profile_dialog_state().manager_open) << "Escape closes the dialog, not the manager";
    click("pmrename");
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditRename);
    frame();
    // Three presses in one frame take away "ann"; the two in later frames find an empty field,
    // which must do no harm.
    ui_frame_input().keys = {static_cast<int32_t>(plat::kKeyBack), static_cast<int32_t>(plat::kKeyBack),
                             static_cast<int32_t>(plat::kKeyBack)};
    frame();
    ui_frame_input().keys = {static_cast<int32_t>(plat::kKeyBack)};
    frame();
    ui_frame_input().keys = {static_cast<int32_t>(plat::kKeyBack)};
    frame();
    type("Cara");
    click("pfok");
    EXPECT_EQ(profile_dialog_state().mode, kProfileEditNone) << profile_error();
    EXPECT_TRUE(plat::file_exists(data() + "characters/Cara.spc"));
    // The selection follows the renamed profile, looked up by its new name.
    EXPECT_EQ(profile_selected_row(), profile_index("Cara"));
    EXPECT_EQ(current_profile_name(), "Bo") << "renaming another profile leaves the current one";
    key('E');
    EXPECT_EQ(current_profile_name(), "Cara");
    EXPECT_FALSE(profile_dialog_state().manager_open);
    // Delete from the manager: D asks, the box's Delete removes it.
    profile_manager_open();
    frame();
    // The manager opens on the current profile, so this asks about Cara; the box has no answer
    // until the next frame.
    key('D');
    box_answer = 0;
    frame();
    EXPECT_FALSE(plat::file_exists(data() + "characters/Cara.spc"));
    // Cara was current, so her deletion hands over to the profile that is left.
    EXPECT_EQ(current_profile_name(), "Bo");
    EXPECT_TRUE(profile_dialog_state().manager_open);
}

}  // namespace
