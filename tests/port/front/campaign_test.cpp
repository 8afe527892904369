// The campaign screen over the program's own campaign tables and classic profiles, in a data folder of the
// test's own, with a history table of the test's own: the episodes' lists and titles, progress and story
// order, the keys and the cards and panel laid out headless, and the start of a mission or a cinematic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/player_record.h"
#include "engine/base/program_state.h"
#include "engine/base/tbl.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/game_settings.h"
#include "engine/net/net_glue.h"
#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_campaign_events.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_front_campaign_movies.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/start/port_campaign_hooks.h"
#include "port/video/port_card_movie_clip.h"
#include "tests/support/event_places.h"
#include "tests/support/event_watch.h"
#include "tests/support/kit_frames.h"
#include "tests/support/movie_stage.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_card_movies.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

constexpr int32_t kEnter = 13, kEscape = 27, kUp = 38, kDown = 40;

// History texts: plain names, with the forms the titles are split and cleaned from at the first episode's
// entries (text 1 its tutorial, 2 to 7 its missions, 12 and 13 its first two cinematics).
std::vector<std::string> history_texts() {
    std::vector<std::string> texts;
    for (int n = 1; n <= 64; ++n) {
        texts.push_back("Name " + std::to_string(n));
    }
    texts[0] = "Tutorial: First Steps";
    texts[1] = "12. Ridge Line";
    texts[2] = "7a. Night Watch";
    texts[3] =
        "\x01"
        "Cold\x03 Harbour";
    texts[4]  = "12. 5";
    texts[5]  = "12.";
    texts[6]  = "";
    texts[11] = "Cinematic: The Fall";
    texts[12] = "";
    return texts;
}

bool             expansion_data = false;
bool             map_reads      = true;
std::vector<int> started;
std::vector<int> cinematics;
std::string      log_lines;
// The Load Game dialog's answer, as the shell gives it to the screen's keys and answer.
bool save_was_loaded = false;

void note_line(const char* line) {
    log_lines += line;
    log_lines += "\n";
}

class CampaignScreenTest : public ::testing::Test, protected test_support::KitFrames {
protected:
    void SetUp() override {
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        old_base_ = base;
        old_name_ = local_player_name;
        kovel_set_base_path(settings_.folder().c_str());
        ASSERT_TRUE(plat::create_directories(settings_.folder() + "characters"));
        set_local_player_name("Wren");
        saved_lists_    = campaign_lists();
        saved_listener_ = profile_changed.listener_at(ProfileChangedPlace::campaign_screen);
        install_campaign_hooks();
        // The menus' data sets and mission start as an install this test sets: the expansion's set is there
        // only when expansion_data says so, and a mission's map reads while map_reads does; the menus' own
        // listener before them still makes the chosen entry the engine's current one.
        campaign_data_set_wanted.listen(CampaignDataSetWantedPlace::menus,
                                        [](const CampaignDataSetWanted& e, void*) {
                                            if (!e.expansion || expansion_data) {
                                                expansion_mode = e.expansion ? 1 : 0;
                                            }
                                        });
        campaign_mission_chosen.listen(CampaignMissionChosenPlace::game,
                                       [](const CampaignMissionChosen& e, void*) {
                                           started.push_back(e.entry->mission);
                                           if (map_reads) {
                                               campaign_mission_game_set_up();
                                           }
                                       });
        // The chosen cinematic is the engine's current entry as the program makes it, and recorded here
        // rather than played; no Load Game dialog opens.
        campaign_cinematic_chosen.listen(CampaignCinematicChosenPlace::menus,
                                         [](const CampaignCinematicChosen& e, void*) {
                                             set_current_campaign_entry(e.entry);
                                             cinematics.push_back(e.entry->cinematic);
                                         });
        campaign_load_asked.listen(CampaignLoadAskedPlace::shell, nullptr);
        set_current_campaign_entry_for_test(nullptr);
        old_data_set_    = expansion_mode;
        expansion_mode   = 0;
        saved_expansion_ = campaign_expansion_installed();
        set_campaign_expansion_installed(false);
        expansion_data = save_was_loaded = false;
        // The install's history texts, in an archive of the test's own.
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(settings_.folder() + "history.mpq",
                                       {{"rez\\gluHist.tbl", fixture::write_tbl(history_texts())}}, &error))
            << error;
        ASSERT_EQ(kovel_archive_open((settings_.folder() + "history.mpq").c_str(), 4000, 0, &history_), 1);
        map_reads = true;
        started.clear();
        cinematics.clear();
        log_lines.clear();
        set_front_log_listener(&note_line);
        campaign_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        font_load_all();
        ui_draw_begin(1920, 1080);
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
    }
    void TearDown() override {
        campaign_reset();
        drop_history();
        set_current_campaign_entry_for_test(nullptr);
        set_campaign_expansion_installed(saved_expansion_);
        set_campaign_lists(saved_lists_);
        profile_changed.listen(ProfileChangedPlace::campaign_screen, saved_listener_);
        set_front_log_listener(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        set_local_player_name(old_name_.c_str());
        expansion_mode = old_data_set_;
        kovel_set_base_path(old_base_.c_str());
    }

    bool offer_keys() override {
        campaign_keys(save_was_loaded);
        return true;
    }
    void lay_out() override { campaign_layout(); }

    static void set_current_campaign_entry_for_test(const CampaignEntry* e) { set_current_campaign_entry(e); }

    std::string profile_path() const { return settings_.folder() + "characters/Wren.spc"; }
    // Wren's classic profile with these furthest values (base game Skor, Velkar, Aurelic; then the
    // expansion's).
    void write_progress(std::vector<uint32_t> classic, std::vector<uint32_t> expanded = {0, 0, 0}) {
        PlayerProfile p{};
        ASSERT_TRUE(create_player_profile("Wren", &p));
        for (int i = 0; i < 3; ++i) {
            p.classic_progress[i]   = classic[static_cast<size_t>(i)];
            p.expansion_progress[i] = expanded[static_cast<size_t>(i)];
        }
        ASSERT_TRUE(save_player_profile(&p));
    }
    uint32_t saved_word(bool expanded, int race) {
        PlayerProfile p{};
        EXPECT_TRUE(load_player_profile("Wren", &p));
        return expanded ? p.expansion_progress[race] : p.classic_progress[race];
    }
    std::vector<uint8_t> profile_bytes() {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(plat::read_file(profile_path(), bytes));
        return bytes;
    }
    const CampaignScreenEntry& entry(int32_t row, int32_t i) {
        return campaign_screen().lists[row][static_cast<size_t>(i)];
    }
    // The install without its history texts.
    void drop_history() {
        if (history_ != nullptr) {
            kovel_archive_close(history_);
            history_ = nullptr;
        }
    }
    // The entry of the episode whose mission (a cinematic when asked) has that number.
    int32_t find(int32_t row, uint16_t mission, bool cinematic) {
        const auto& list = campaign_screen().lists[row];
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].source->mission == mission && list[i].cinematic == cinematic) {
                return static_cast<int32_t>(i);
            }
        }
        ADD_FAILURE() << "no entry " << mission << " in episode " << row;
        return 0;
    }

    test_support::TestSettingsStore settings_;
    std::string                     old_base_;
    std::string                     old_name_;
    uint8_t                         old_data_set_    = 0;
    bool                            saved_expansion_ = false;
    KovelArchive*                   history_         = nullptr;
    CampaignLists                   saved_lists_;
    // The program's listeners that the start places here go back at the end.
    test_support::EventPlacesKept<CampaignDataSetWanted, CampaignDataSetWantedPlace> kept_data_sets_{
        campaign_data_set_wanted};
    test_support::EventPlacesKept<CampaignMissionChosen, CampaignMissionChosenPlace> kept_missions_{
        campaign_mission_chosen};
    test_support::EventPlacesKept<CampaignCinematicChosen, CampaignCinematicChosenPlace> kept_cinematics_{
        campaign_cinematic_chosen};
    test_support::EventPlacesKept<CampaignLoadAsked, CampaignLoadAskedPlace> kept_loads_{campaign_load_asked};
    EventList<ProfileChanged, ProfileChangedPlace>::Listener                 saved_listener_ = nullptr;
};

TEST_F(CampaignScreenTest, CardsWithoutTheExpansion) {
    campaign_open(current_campaign_entry());
    EXPECT_NE(log_lines.find("campaign: 3 episodes for Wren; furthest 0 0 0, 0 0 0"), std::string::npos)
        << log_lines;
    frame();
    frame();
    EXPECT_TRUE(shown("cpcard", 2));
    EXPECT_FALSE(shown("cpcard", 3));
    EXPECT_TRUE(shown("cpprofile"));
    EXPECT_TRUE(shown("cpload"));
    for (const int32_t k : {'4', '5', '6'}) {
        key(k);
        EXPECT_EQ(campaign_screen().episode, -1);
        EXPECT_EQ(campaign_screen().ask, -1);
    }
    // The last base episode has no next one; the one before it has.
    campaign_open_episode(2);
    frame();
    frame();
    EXPECT_TRUE(shown("cppanel"));
    EXPECT_TRUE(shown("cpprev"));
    EXPECT_FALSE(shown("cpnext"));
    campaign_open_episode(1);
    frame();
    frame();
    EXPECT_TRUE(shown("cpnext"));
    // Back from the cards hands the classic menus their main menu.
    key('B');
    key('B');
    EXPECT_EQ(campaign_result(save_was_loaded), 18);
    EXPECT_EQ(campaign_next_classic_screen(), 0);
}

TEST_F(CampaignScreenTest, StoryOrderAsksBeforeALaterEpisode) {
    struct Case {
        const char*           what;
        std::vector<uint32_t> classic, expanded;
        int32_t               row;
        std::string           story;
        int32_t               count;
    };
    const Case cases[] = {
        {"fresh: the first episode opens", {0, 0, 0}, {0, 0, 0}, 0, "", 0},
        {"fresh: the second follows the first", {0, 0, 0}, {0, 0, 0}, 1, "Episode I", 1},
        {"fresh: the third follows both", {0, 0, 0}, {0, 0, 0}, 2, "Episode I and Episode II", 2},
        {"fresh: the fourth opens", {0, 0, 0}, {0, 0, 0}, 3, "", 0},
        {"Skor begun opens the second whatever Velkar is", {33, 0, 0}, {0, 0, 0}, 1, "", 0},
        {"Velkar past its last opens the second", {0, 12, 0}, {0, 0, 0}, 1, "", 0},
        {"Velkar done, Skor not: the third follows the second", {21, 12, 0}, {0, 0, 0}, 2, "Episode II", 1},
        {"Aurelic begun opens the third", {0, 0, 22}, {0, 0, 0}, 2, "", 0},
        {"the fifth follows the fourth", {0, 0, 0}, {0, 0, 39}, 4, "Episode IV", 1},
        {"the fourth done opens the fifth", {0, 0, 0}, {0, 0, 40}, 4, "", 0},
        {"the sixth follows both", {0, 0, 0}, {0, 48, 0}, 5, "Episode IV and Episode V", 2},
    };
    set_campaign_expansion_installed(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_progress(c.classic, c.expanded);
        campaign_open(current_campaign_entry());
        int32_t count = -1;
        EXPECT_EQ(campaign_story_prerequisites(c.row, &count), c.story);
        EXPECT_EQ(count, c.count);
        key('1' + c.row);
        EXPECT_EQ(campaign_screen().ask, c.story.empty() ? -1 : c.row);
        EXPECT_EQ(campaign_screen().episode, c.story.empty() ? c.row : -1);
        campaign_close();
    }
}

TEST_F(CampaignScreenTest, TheAskBoxOpensOrCloses) {
    campaign_open(current_campaign_entry());
    key('2');
    frame();
    ASSERT_EQ(campaign_screen().ask, 1);
    EXPECT_TRUE(shown("cpask"));
    EXPECT_TRUE(shown("cpaskplay"));
    key('C');
    frame();
    EXPECT_EQ(campaign_screen().ask, -1);
    EXPECT_FALSE(shown("cpask"));
    key('2');
    key(kEnter);
    // Playing it now changes no progress: the episode opens on its first mission.
    EXPECT_EQ(campaign_screen().episode, 1);
    EXPECT_EQ(campaign_screen().chosen, 0);
    EXPECT_EQ(campaign_entry_state(1, entry(1, 0)), kCampaignNext);
    EXPECT_EQ(campaign_furthest(1), 12u);
    key(kEscape);
    EXPECT_EQ(campaign_screen().episode, -1);
}

TEST_F(CampaignScreenTest, EntryStatesFollowTheFurthestMission) {
    write_progress({0, 4, 0});
    campaign_open(current_campaign_entry());
    // A fresh episode: its first mission is next, every higher one beyond.
    EXPECT_EQ(campaign_entry_state(1, entry(1, 0)), kCampaignNext);
    for (size_t i = 1; i < campaign_screen().lists[1].size(); ++i) {
        const CampaignScreenEntry& e = entry(1, static_cast<int32_t>(i));
        EXPECT_EQ(campaign_entry_state(1, e), e.cinematic ? kCampaignUnseen : kCampaignBeyond) << i;
    }
    // Velkar at 4: the cinematic before mission 4 is seen, mission 4 next, 3 done.
    EXPECT_EQ(campaign_entry_state(0, entry(0, find(0, 4, true))), kCampaignSeen);
    EXPECT_EQ(campaign_entry_state(0, entry(0, find(0, 4, false))), kCampaignNext);
    EXPECT_EQ(campaign_entry_state(0, entry(0, find(0, 3, false))), kCampaignDone);
    EXPECT_EQ(campaign_entry_state(0, entry(0, find(0, 7, true))), kCampaignUnseen);
    EXPECT_EQ(campaign_default_entry(0), find(0, 4, false));
    // A beyond mission is refused.
    campaign_open_episode(1);
    campaign_screen().chosen = 1;
    campaign_start_mission();
    EXPECT_EQ(campaign_screen().error, "Not reached yet: the missions before it come first.");
    EXPECT_EQ(campaign_result(save_was_loaded), 0);
    EXPECT_TRUE(started.empty());
}

TEST_F(CampaignScreenTest, TitlesAndLabelsFromTheHistoryTexts) {
    struct Case {
        int32_t     position;
        const char* label;
        const char* title;
        bool        tutorial, cinematic;
    };
    const Case cases[] = {
        {0, "", "First Steps", true, false},    {1, "12", "Ridge Line", false, false},
        {2, "7a", "Night Watch", false, false}, {3, "", "The Fall", false, true},
        {4, "3", "Cold Harbour", false, false}, {5, "12", "5", false, false},
        {6, "5", "12.", false, false},          {7, "", "Cinematic", false, true},
        {8, "6", "Mission 6", false, false},
    };
    campaign_open(current_campaign_entry());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const CampaignScreenEntry& e = entry(0, c.position);
        EXPECT_EQ(e.label, c.label);
        EXPECT_EQ(e.title, c.title);
        EXPECT_EQ(e.tutorial, c.tutorial);
        EXPECT_EQ(e.cinematic, c.cinematic);
    }
    // Only the first episode has a tutorial.
    for (const CampaignScreenEntry& e : campaign_screen().lists[1]) {
        EXPECT_FALSE(e.tutorial);
    }
    campaign_close();
    // Without the table missions read by their labels and cinematics by their kind.
    drop_history();
    campaign_open(current_campaign_entry());
    EXPECT_EQ(entry(0, 1).title, "Mission 1");
    EXPECT_EQ(entry(0, 3).title, "Cinematic");
    EXPECT_EQ(entry(1, 0).title, "Mission 1");
    EXPECT_EQ(entry(1, 0).label, "1");
}

TEST_F(CampaignScreenTest, UpAndDownStayWithinTheList) {
    campaign_open(current_campaign_entry());
    key('1');
    ASSERT_EQ(campaign_screen().episode, 0);
    EXPECT_EQ(campaign_screen().chosen, 0);
    key(kUp);
    EXPECT_EQ(campaign_screen().chosen, 0);
    key(kDown);
    EXPECT_EQ(campaign_screen().chosen, 1);
    const int32_t last       = static_cast<int32_t>(campaign_screen().lists[0].size()) - 1;
    campaign_screen().chosen = last;
    key(kDown);
    EXPECT_EQ(campaign_screen().chosen, last);
    frame();
    EXPECT_TRUE(shown("cprow", static_cast<uint32_t>(last)));
    EXPECT_TRUE(shown("cpdetail"));
    EXPECT_TRUE(shown("cpplay"));
}

TEST_F(CampaignScreenTest, StartingAnEntry) {
    struct Case {
        const char*           what;
        std::vector<uint32_t> classic;
        int32_t               row;
        uint16_t              mission;
        bool                  cinematic;
        int32_t               result, next;
        std::string           error;
        uint32_t              word_after;
    };
    const Case cases[] = {
        {"the next mission of a fresh episode", {0, 0, 0}, 1, 12, false, 18, 8, "", 12},
        {"a done mission keeps the furthest", {0, 5, 0}, 0, 2, false, 18, 7, "", 5},
        {"the next Aurelic mission", {0, 0, 0}, 2, 22, false, 18, 9, "", 22},
        {"a cinematic at the furthest plays", {0, 4, 0}, 0, 4, true, 18, 6, "", 4},
        {"a cinematic above it",
         {0, 3, 0},
         0,
         4,
         true,
         0,
         0,
         "Not seen yet: it plays on the way into the mission after it.",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_progress(c.classic);
        started.clear();
        log_lines.clear();
        campaign_open(current_campaign_entry());
        campaign_open_episode(c.row);
        campaign_screen().chosen = find(c.row, c.mission, c.cinematic);
        campaign_start_mission();
        EXPECT_EQ(campaign_result(save_was_loaded), c.result);
        EXPECT_EQ(campaign_next_classic_screen(), c.next);
        EXPECT_EQ(campaign_screen().error, c.error);
        const int race = campaign_episode(c.row).race;
        EXPECT_EQ(saved_word(false, race), c.word_after);
        EXPECT_EQ(started.size(), c.result == 18 && !c.cinematic ? 1u : 0u);
        EXPECT_EQ(campaign_cinematic_pending(), c.result == 18 && c.cinematic);
        if (c.result == 18 && !c.cinematic) {
            EXPECT_NE(log_lines.find(std::string("campaign: ") + campaign_episode(c.row).name + ", "),
                      std::string::npos)
                << log_lines;
            EXPECT_NE(log_lines.find("(mission " + std::to_string(c.mission) + ")"), std::string::npos);
        }
        campaign_close();
    }
}

TEST_F(CampaignScreenTest, StartingAgainWritesNothing) {
    campaign_open(current_campaign_entry());
    campaign_open_episode(1);
    campaign_start_mission();
    ASSERT_EQ(campaign_result(save_was_loaded), 18);
    EXPECT_EQ(saved_word(false, 0), 12u);
    const std::vector<uint8_t> before = profile_bytes();
    campaign_open(current_campaign_entry());
    campaign_open_episode(1);
    campaign_start_mission();
    EXPECT_EQ(campaign_result(save_was_loaded), 18);
    EXPECT_EQ(profile_bytes(), before);
    EXPECT_EQ(started, (std::vector<int>{12, 12}));
}

TEST_F(CampaignScreenTest, ACinematicGoesToTheStateLoop) {
    write_progress({0, 4, 0});
    campaign_open(current_campaign_entry());
    campaign_open_episode(0);
    const int32_t at         = find(0, 4, true);
    campaign_screen().chosen = at;
    campaign_start_mission();
    ASSERT_TRUE(campaign_cinematic_pending());
    EXPECT_NE(log_lines.find("campaign: Episode I, cinematic The Fall"), std::string::npos) << log_lines;
    const CampaignEntry* source = entry(0, at).source;
    campaign_start_cinematic();
    EXPECT_FALSE(campaign_cinematic_pending());
    EXPECT_EQ(cinematics, (std::vector<int>{source->cinematic}));
    EXPECT_EQ(current_campaign_entry(), source);
    EXPECT_TRUE(campaign_cinematic_return());
    EXPECT_FALSE(campaign_cinematic_return());
    // Back on the screen, the cinematic's episode opens with that entry chosen.
    campaign_close();
    campaign_open(current_campaign_entry());
    EXPECT_EQ(campaign_screen().episode, 0);
    EXPECT_EQ(campaign_screen().chosen, at);
}

TEST_F(CampaignScreenTest, RefusalsOfTheDataSetAndTheMap) {
    // Without the expansion's data its episodes' missions are refused.
    campaign_open(current_campaign_entry());
    campaign_open_episode(3);
    campaign_start_mission();
    EXPECT_EQ(campaign_screen().error, "Ashen Rim's campaign could not be found.");
    EXPECT_EQ(campaign_result(save_was_loaded), 0);
    // A map that cannot be read keeps the raised progress.
    map_reads = false;
    campaign_open_episode(1);
    campaign_start_mission();
    EXPECT_EQ(campaign_screen().error, "The mission's map could not be read.");
    EXPECT_EQ(campaign_result(save_was_loaded), 0);
    EXPECT_EQ(saved_word(false, 0), 12u);
    EXPECT_NE(log_lines.find("campaign: mission 12 did not start"), std::string::npos);
    // Choosing another entry clears the error.
    key(kDown);
    EXPECT_EQ(campaign_screen().error, "");
}

TEST_F(CampaignScreenTest, ProgressForTheProfileCard) {
    PlayerProfile record{};
    int32_t       total = -1;
    EXPECT_EQ(campaign_progress_in_profile(record, 1, &total), 0);
    EXPECT_EQ(total, 10);
    record.classic_progress[0] = 14;
    EXPECT_EQ(campaign_progress_in_profile(record, 1, &total), 2);
    // A list whose first entry ends it.
    static constexpr CampaignEntry kEmpty[] = {{0, 0}};
    CampaignLists                  lists;
    for (auto& kind : lists.list) {
        std::fill(std::begin(kind), std::end(kind), kEmpty);
    }
    set_campaign_lists(lists);
    EXPECT_EQ(campaign_progress_in_profile(record, 1, &total), 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(campaign_name(0), "Episode I");
    EXPECT_EQ(campaign_count(), 3);
}

}  // namespace

namespace {

TEST_F(CampaignScreenTest, TheMouseChoosesPlaysAndGoesBack) {
    campaign_open(current_campaign_entry());
    frame();
    frame();
    click("cpcard", 1);
    ASSERT_EQ(campaign_screen().ask, 1);
    click("cpaskcancel");
    EXPECT_EQ(campaign_screen().ask, -1);
    click("cpcard", 0);
    ASSERT_EQ(campaign_screen().episode, 0);
    click("cprow", 2);
    EXPECT_EQ(campaign_screen().chosen, 2);
    // Mission 3 is beyond a fresh profile's furthest: its button is off and nothing starts.
    click("cpplay");
    EXPECT_EQ(campaign_result(save_was_loaded), 0);
    click("cprow", 0);
    {
        // Each place hears the mission chosen once, the menus' first: the program's listener there makes it
        // the engine's current entry of a campaign game before the game is set up.
        test_support::EventWatch<CampaignMissionChosen, CampaignMissionChosenPlace> watch(
            campaign_mission_chosen);
        ASSERT_TRUE(watch.filled(CampaignMissionChosenPlace::menus));
        click("cpplay");
        ASSERT_EQ(watch.heard.size(), 2u);
        EXPECT_EQ(watch.heard[0].place, CampaignMissionChosenPlace::menus);
        EXPECT_EQ(watch.heard[1].place, CampaignMissionChosenPlace::game);
        for (const auto& heard : watch.heard) {
            EXPECT_EQ(heard.event.entry, entry(0, 0).source);
        }
        EXPECT_EQ(current_campaign_entry(), entry(0, 0).source);
    }
    EXPECT_EQ(campaign_result(save_was_loaded), 18);
    EXPECT_EQ(campaign_next_classic_screen(), 7);
    EXPECT_EQ(started, (std::vector<int>{1}));
    EXPECT_EQ(saved_word(false, 1), 1u);
}

TEST_F(CampaignScreenTest, BackFromThePanelShowsTheCards) {
    campaign_open(current_campaign_entry());
    campaign_open_episode(0);
    frame();
    frame();
    click("cpback2");
    EXPECT_EQ(campaign_screen().episode, -1);
    frame();
    EXPECT_TRUE(shown("cpcard", 0));
    EXPECT_EQ(campaign_result(save_was_loaded), 0);
}

TEST_F(CampaignScreenTest, TheCardsPlayTheirMoviesAndTheHoveredCardHighlights) {
    test_support::MovieStage stage;
    // The cards' player and the stage's clock, handed back however the test ends.
    struct CardPlayer {
        KovelArchive* archive = nullptr;
        CardPlayer() {
            use_card_movie_clips();
            set_ui_click_clock([] { return test_support::MovieStage::now; });
        }
        ~CardPlayer() {
            campaign_close();
            card_movie_chosen.listen(CardMovieChosenPlace::video, nullptr);
            card_movie_stepped.listen(CardMovieSteppedPlace::video, nullptr);
            card_movie_dropped.listen(CardMovieDroppedPlace::video, nullptr);
            set_ui_click_clock(nullptr);
            kovel_archive_close(archive);
        }
    } player;
    // The first two episodes' movies; the third's are missing.
    std::vector<fixture::ArchiveFile> files;
    for (int row = 0; row < 2; ++row) {
        for (const bool highlight : {false, true}) {
            files.push_back({fixture::card_movie_file_name(row, highlight),
                             fixture::write_smacker(fixture::card_movie_shape(row, highlight, 4)), true});
        }
    }
    std::string error;
    ASSERT_TRUE(fixture::write_mpq(settings_.folder() + "cards.mpq", files, &error)) << error;
    ASSERT_EQ(kovel_archive_open((settings_.folder() + "cards.mpq").c_str(), 5000, 0, &player.archive), 1);

    campaign_open(current_campaign_entry());
    for (int n = 0; n < 3; ++n) {
        stage.now += 30;
        frame();
    }
    EXPECT_TRUE(card_movie_state(0).has_frame);
    EXPECT_TRUE(card_movie_state(1).has_frame);
    EXPECT_FALSE(card_movie_state(2).has_movie);
    EXPECT_FALSE(card_movie_state(kCardHighlight).opened) << "no card is hovered";
    EXPECT_FALSE(card_movie_state(3).opened) << "the expansion's cards are not shown";
    size_t missing = 0;
    for (size_t at = log_lines.find("campaign: no glue\\campaign\\card3.smk"); at != std::string::npos;
         at        = log_lines.find("campaign: no glue\\campaign\\card3.smk", at + 1)) {
        ++missing;
    }
    EXPECT_EQ(missing, 1u) << log_lines;

    // The pointer on the first card: the highlight opens and fades in over 120 ms of frames.
    const PortLayoutBox card = box("cpcard", 0);
    const float         px = card.x + card.w / 2, py = card.y + card.h / 2;
    stage.now += 30;
    frame(px, py);
    EXPECT_FLOAT_EQ(campaign_screen().hover_fade[0], 0.25f);
    EXPECT_TRUE(card_movie_state(kCardHighlight).has_frame);
    for (int n = 0; n < 6; ++n) {
        stage.now += 30;
        frame(px, py);
    }
    EXPECT_FLOAT_EQ(campaign_screen().hover_fade[0], 1);
    EXPECT_GT(card_movie_state(kCardHighlight).frame, 1) << "the highlight plays on while hovered";
    // Away from the card it fades out and stops; back on it, it plays again from its first frame.
    for (int n = 0; n < 5; ++n) {
        stage.now += 30;
        frame();
    }
    EXPECT_FLOAT_EQ(campaign_screen().hover_fade[0], 0);
    const int32_t stopped = card_movie_state(kCardHighlight).frame;
    stage.now += 300;
    frame();
    EXPECT_EQ(card_movie_state(kCardHighlight).frame, stopped);
    frame(px, py);
    EXPECT_EQ(card_movie_state(kCardHighlight).frame, 1);

    // The card whose movie is missing still opens its episode.
    click("cpcard", 2);
    EXPECT_TRUE(campaign_screen().ask == 2 || campaign_screen().episode == 2);
    campaign_close();
    for (int32_t slot = 0; slot < kCardMovieSlots; ++slot) {
        EXPECT_FALSE(card_movie_state(slot).opened) << slot;
    }
}

}  // namespace

namespace {

// The classic flow after a game, as the score screen's OK runs it, for a mission the screen started.
class CampaignReturnTest : public CampaignScreenTest {
protected:
    void SetUp() override {
        CampaignScreenTest::SetUp();
        old_screen_    = glue_screen;
        old_state_     = program_state;
        old_mission_   = campaign_mission;
        old_expansion_ = expansion_mode;
        expansion_mode = 0;
    }
    void TearDown() override {
        set_front_campaign_game(false);
        set_pending_campaign_cinematic(kNoCinematic);
        glue_screen      = old_screen_;
        program_state    = old_state_;
        campaign_mission = old_mission_;
        expansion_mode   = old_expansion_;
        CampaignScreenTest::TearDown();
    }
    // The mission of Velkar's list (the first episode's) as the screen leaves it started.
    void played(uint16_t mission) {
        const CampaignEntry* e = campaign_table(kClassicTables, 1);
        while (e->mission != mission || e->cinematic != 0) {
            ++e;
        }
        set_current_campaign_entry_for_test(e);
        campaign_mission = mission;
        set_front_campaign_game(true);
    }

    int32_t old_screen_ = 0, old_mission_ = 0;
    int16_t old_state_     = 0;
    uint8_t old_expansion_ = 0;
};

TEST_F(CampaignReturnTest, AMissionOfTheScreenEndsBackOnItsEpisode) {
    struct Case {
        const char* what;
        uint16_t    mission;
        bool        victory;
        uint32_t    word_after;  // Velkar's furthest in the profile
        uint16_t    next;        // the mission the panel offers
    };
    const Case cases[] = {
        {"won: the next mission is next", 2, true, 3, 3},
        {"lost: the same mission again", 2, false, 2, 2},
        {"a lost mission below the furthest keeps it", 5, false, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_progress({0, c.mission == 5 ? 9u : c.mission, 0});
        played(c.mission);
        glue_screen = 7;
        ASSERT_TRUE(single_player_continue(c.victory));
        EXPECT_EQ(program_state, 4) << "neither played again nor another mission set up";
        EXPECT_EQ(glue_screen, 6) << "the campaign selection, which asks the front end";
        EXPECT_FALSE(front_campaign_game());
        EXPECT_EQ(saved_word(false, 1), c.word_after);
        campaign_open(current_campaign_entry());
        ASSERT_EQ(campaign_screen().episode, 0) << "the panel of the mission's episode";
        const CampaignScreenEntry& chosen = entry(0, campaign_screen().chosen);
        EXPECT_EQ(chosen.source->mission, c.next);
        EXPECT_EQ(campaign_entry_state(0, chosen), kCampaignNext);
        campaign_close();
    }
}

TEST_F(CampaignReturnTest, AWonMissionsCinematicPlaysOnTheWayBack) {
    // Mission 3's next entry is the cinematic before mission 4: the state loop plays it, then goes on.
    write_progress({0, 3, 0});
    played(3);
    ASSERT_TRUE(single_player_continue(true));
    EXPECT_EQ(program_state, 10);
    EXPECT_NE(pending_campaign_cinematic(), kNoCinematic);
    EXPECT_TRUE(front_campaign_game()) << "the claim outlives the cinematic";
    set_pending_campaign_cinematic(kNoCinematic);
    ASSERT_TRUE(single_player_continue(true));
    EXPECT_EQ(program_state, 4);
    EXPECT_EQ(glue_screen, 6);
    EXPECT_EQ(saved_word(false, 1), 4u);
    campaign_open(current_campaign_entry());
    ASSERT_EQ(campaign_screen().episode, 0);
    EXPECT_EQ(entry(0, campaign_screen().chosen).source->mission, 4);
    EXPECT_FALSE(entry(0, campaign_screen().chosen).cinematic);
}

TEST_F(CampaignReturnTest, AClassicMissionGoesOnAsBefore) {
    // Without the screen's claim a lost mission is played again, as the classic flow does.
    write_progress({0, 2, 0});
    played(2);
    set_front_campaign_game(false);
    ASSERT_TRUE(single_player_continue(false));
    EXPECT_EQ(program_state, 5);
}

int load_dialogs = 0;

TEST_F(CampaignScreenTest, ALoadedSaveEndsTheVisitThatOpenedTheDialog) {
    campaign_load_asked.listen(CampaignLoadAskedPlace::shell, [](const CampaignLoadAsked&, void*) {
        ++load_dialogs;
        save_was_loaded = false;
    });
    load_dialogs = 0;
    // A save loaded in an earlier visit: the dialog still says so, and this visit goes on.
    save_was_loaded = true;
    campaign_open(current_campaign_entry());
    frame();
    EXPECT_EQ(campaign_result(save_was_loaded), 0);
    key('1');
    EXPECT_EQ(campaign_screen().episode, 0) << "the keys still act";
    // L in the panel opens the dialog; the save it loads ends the visit with 21, and no key acts after.
    key('L');
    EXPECT_EQ(load_dialogs, 1);
    save_was_loaded = true;
    EXPECT_EQ(campaign_result(save_was_loaded), 21);
    key('B');
    EXPECT_EQ(campaign_screen().episode, 0);
    campaign_close();
    // The next visit starts without it, and the cards' button opens the dialog too.
    campaign_open(current_campaign_entry());
    EXPECT_EQ(campaign_result(save_was_loaded), 0);
    frame();
    frame();
    click("cpload");
    EXPECT_EQ(load_dialogs, 2);
    EXPECT_EQ(campaign_result(save_was_loaded), 0) << "opened, nothing loaded yet";
    save_was_loaded = true;
    EXPECT_EQ(campaign_result(save_was_loaded), 21);
    save_was_loaded = false;
}

TEST_F(CampaignScreenTest, AnotherProfileChosenIsReadWhileTheScreenShows) {
    // The program's hooks placed the screen's listener among the profile store's.
    write_progress({0, 6, 0});
    campaign_open(current_campaign_entry());
    ASSERT_EQ(campaign_furthest(0), 6u);
    ASSERT_TRUE(profile_create("Ash"));
    EXPECT_STREQ(local_player_name, "Ash");
    EXPECT_EQ(campaign_furthest(0), 1u) << "Ash's fresh progress";
    campaign_close();
    // Closed, the screen reads nothing (its copy stays Ash's); Wren's is read at the next opening.
    profile_list_reload();
    profile_choose(profile_index("Wren"));
    EXPECT_EQ(campaign_screen().profile.classic_progress[1], 0u);
    campaign_open(current_campaign_entry());
    EXPECT_EQ(campaign_furthest(0), 6u);
    profile_store_reset();
}

// A clock the test moves.
uint64_t fade_now = 0;
uint64_t fade_clock() {
    return fade_now;
}

TEST_F(CampaignScreenTest, ACardsHighlightFadesInAndOutOverItsTime) {
    set_ui_click_clock(&fade_clock);
    fade_now = 1000;
    campaign_open(current_campaign_entry());
    frame();
    frame();
    const PortLayoutBox card = box("cpcard", 0);
    const float         cx = card.x + card.w / 2, cy = card.y + card.h / 2;
    // Each frame's time since the last, whether the pointer is on the first card, and its fade after: a
    // whole fade takes 120 ms either way.
    struct Step {
        uint64_t after_ms;
        bool     over;
        float    fade;
    };
    const Step steps[] = {
        {0, true, 0.0f},   {30, true, 0.25f},  {60, true, 0.75f},  {110, true, 1.0f},
        {60, false, 0.5f}, {30, false, 0.25f}, {200, false, 0.0f},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << st.after_ms << (st.over ? " on" : " off"));
        fade_now += st.after_ms;
        frame(st.over ? cx : 1, st.over ? cy : 1);
        EXPECT_NEAR(campaign_screen().hover_fade[0], st.fade, 1e-4);
        EXPECT_EQ(campaign_screen().hover_fade[1], 0.0f) << "the other cards stay dark";
    }
    // With the ask box open the card under the pointer fades out as if it were left.
    fade_now += 200;
    frame(cx, cy);
    ASSERT_EQ(campaign_screen().hover_fade[0], 1.0f);
    ui_frame_input().keys = {'2'};
    frame(cx, cy);
    ASSERT_EQ(campaign_screen().ask, 1);
    fade_now += 60;
    frame(cx, cy);
    EXPECT_NEAR(campaign_screen().hover_fade[0], 0.5f, 1e-4);
    // Closing the screen forgets the hover, and the next visit's first frame steps nothing.
    campaign_screen().hover_fade[2] = 0.5f;
    campaign_close();
    EXPECT_EQ(campaign_screen().hover_fade[2], 0.0f);
    campaign_open(current_campaign_entry());
    fade_now += 5000;
    frame(cx, cy);
    EXPECT_EQ(campaign_screen().hover_fade[0], 0.0f);
    set_ui_click_clock(nullptr);
}

TEST_F(CampaignScreenTest, EveryCardsTextIsAsTallAsTheTallest) {
    // A fresh profile: the second and third cards say which stories they follow, the first does not.
    campaign_open(current_campaign_entry());
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    const float body0 = box("cptextbody", 0).h, body2 = box("cptextbody", 2).h;
    ASSERT_LT(body0, body2) << "the fixture's texts differ";
    for (uint32_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_FLOAT_EQ(box("cptext", r).h, body2);
        EXPECT_FLOAT_EQ(box("cpart", r).h, box("cpart", 2).h) << "the art boxes are of one size";
    }
}

}  // namespace
