/*
 * Drives the text viewer behind the credits, the epilogue and the mission texts through scripted
 * dialog passes. A script is a list of steps: one that returns true hands over to the next, one
 * that returns false runs again on a later pass. The show calls return once the viewer has closed,
 * so what happens inside is noted by the steps and compared afterwards. Volumes, mission, program
 * state and the count of shown texts are globals, which the tests set or clear before each run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dialogs/opt_dlgs.h"
#include "engine/menus/credits.h"
#include "engine/menus/gluLoad.h"
#include "engine/menus/uiSingle.h"
#include "engine/shell/engine_main.h"
#include "platform/clock.h"
#include "tests/engine/menus/glue_stage.h"

namespace {

using namespace glue_stage;

// Adds to the menus' stage an archive with texts of the test's own, a reader for the viewer's
// controls and posted key strokes.
class Credits : public GlueStage {
protected:
    // The fixture's archive again, with more text pages.
    void add_pages(const std::vector<std::pair<std::string, std::string>>& pages) {
        // Pages come as pairs of a bare name and its text: "open" is stored as rez\open.txt and
        // shown by credits_show("open").
        std::vector<fixture::ArchiveFile> files;
        for (const char* name : {"rez\\credits.bin"}) {
            files.push_back({name, builtin_dialog_bytes(*find_builtin_dialog_row(name))});
        }
        // The list is replaced by what glue_files returns for it, so the text pages are appended
        // afterwards.
        files = fixture::glue_files(files);
        for (const auto& [name, text] : pages) {
            files.push_back({"rez\\" + name + ".txt", std::vector<uint8_t>(text.begin(), text.end())});
        }
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_.path() + "/Pages.mpq", files, &error)) << error;
        // The new archive takes over the fixture's handle, so the old one is closed first or its
        // handle would be lost.
        kovel_archive_close(archive_);
        ASSERT_EQ(kovel_archive_open((tmp_.path() + "/Pages.mpq").c_str(), 2000, 0, &archive_), 1);
    }
    // A missing control, a hidden one and one without text all read as "", so a non-empty result
    // means the text is on screen.
    static std::string shown_text(int id) {
        DialogControl* c = find(id);
        return c != nullptr && (c->flags & kCtrlVisible) != 0 && c->text != nullptr ? c->text : "";
    }
    // The strokes are only posted: the viewer meets them when its message pump next runs, not
    // during the step that calls this.
    static void key(uint64_t code) {
        plat::post_window_message({nullptr, plat::kMsgKeyDown, code, 0});
        plat::post_window_message({nullptr, plat::kMsgKeyUp, code, 0});
    }
};

TEST_F(Credits, PagesFollowByKeyClickAndTimeAndTheLastEndsTheViewer) {
    dialog_idle_hook = &glue_idle_check_return;
    std::vector<std::vector<std::string>> pages;
    // Notes the six text controls as they stand, control id at index id - 1, and returns true so
    // that the script goes on.
    auto                                  page = [&](DialogControl*) {
        std::vector<std::string> texts;
        for (int id = 1; id <= 6; ++id) {
            texts.push_back(shown_text(id));
        }
        pages.push_back(texts);
        return true;
    };
    script = {wait_for(6), page,
              [](DialogControl*) {
                  // Text without a valid display time gets 5000 in the mark-up test below, so 3000
                  // shows that a value was taken from this text.
                  EXPECT_EQ(credits_display_time(), 3000u);
                  EXPECT_EQ(credits_fade_speed(), 2);
                  key(13);
                  return true;
              },
              [](DialogControl*) { return shown_text(4) != ""; }, page,
              // The page's display time of 0 keeps 3,000 ms.
              [](DialogControl*) {
                  EXPECT_EQ(credits_display_time(), 3000u);
                  // Moves the stage's clock by exactly the display time, so the page is due
                  // without three real seconds passing.
                  dialog_test::clock_now += 3000;
                  return true;
              },
              // The page follows on the viewer's timer, which the window's message pump sends every 100 ms
              // of real time: the wait lets real time pass, or a fast machine runs out of passes before the
              // first tick.
              [](DialogControl*) {
                  plat::sleep_ms(1);
                  return shown_text(6) != "";
              },
              page,
              [](DialogControl*) {
                  click(find(6));
                  return true;
              }};
    credits_show("crdt_lst");
    // Fatal on a mismatch, because the checks below index all three pages.
    ASSERT_EQ(pages.size(), 3u);
    // Each position tag hides the text placed before it: a page shows its last placed text.
    EXPECT_EQ(pages[0], (std::vector<std::string>{"", "crdt_lst right\r\n", "", "", "", ""}));
    EXPECT_EQ(pages[1], (std::vector<std::string>{"", "", "", "crdt_lst bottom\r\n", "", ""}))
        << "the page tag written in lower case ended the first page";
    EXPECT_EQ(pages[2], (std::vector<std::string>{"", "", "", "", "", "crdt_lst lower left\r\n"}));
    // Leaving the last page by a click counts as finishing, not as skipping.
    EXPECT_FALSE(credits_skipped());
    EXPECT_EQ(open_dialog_count, 0);
}

TEST_F(Credits, MalformedMarkUpEndsTheFileSafely) {
    // In order: a tag cut off by the end of the text, a tag opened inside another, a stray closing
    // bracket, a number too large for 32 bits, and a last page without its end tag.
    add_pages({{"open", "</SCREENLEFT>first</PAGE></SCREENTOP>second</DISPLAYTIME 1"},
               {"nested", "</SCREENLEFT>first</PAGE></SCREEN<TOP>never"},
               {"closer", "</SCREENLEFT>first</PAGE>stray> text"},
               {"huge", "</DISPLAYTIME 99999999999999999999></SCREENLEFT>kept</PAGE>"},
               {"unended", "</SCREENRIGHT>last words"}});
    dialog_idle_hook = &glue_idle_check_return;
    const struct {
        const char* name;
        uint32_t    display_time;  // on the first page
    } cases[] = {{"open", 5000}, {"nested", 5000}, {"closer", 5000}, {"huge", 5000}, {"unended", 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t seen = 0;
        // Each pass while the viewer is open: note its display time, then the space key for the next page.
        script    = {[&](DialogControl*) {
            if (find(6) != nullptr) {
                // Zero stands for "not noted yet", so only the first page's time is kept; a viewer
                // that never opened leaves 0 and fails the comparison with 5000.
                if (seen == 0) {
                    seen = credits_display_time();
                }
                key(32);
            }
            return false;
        }};
        script_at = 0;
        // Without this reset the passes of all five texts would add up against the limit of 100
        // below.
        passes    = 0;
        credits_show(c.name);
        EXPECT_LT(passes, 100) << "the viewer closed at the malformed mark-up";
        EXPECT_EQ(open_dialog_count, 0);
        EXPECT_EQ(seen, c.display_time) << "a number past 32 bits keeps the time";
    }
}

TEST_F(Credits, EscapeSkipsTheRestAndTheMusicPlaysWhenOnlyItIsOff) {
    dialog_idle_hook             = &glue_idle_check_return;
    // Music at 0 with sound at 40 is the case under test: the music plays at 50 while the credits
    // run and is back at 0 afterwards, so the volume has to be read from within a step.
    classic_options.music_volume = 0;
    classic_options.sound_volume = 40;
    uint32_t during              = 0;
    script                       = {wait_for(6), [&](DialogControl*) {
                  during = classic_options.music_volume;
                  key(27);
                  return true;
              }};
    credits_clear_count();
    // With the expansion there are two credits texts to show; without it, a count of 1 would not
    // prove that Escape skipped anything.
    ASSERT_TRUE(is_expansion_installed());
    credits_run();
    EXPECT_EQ(credits_files_shown(), 1) << "Escape during the expansion's credits skips the classic ones";
    EXPECT_TRUE(credits_skipped());
    EXPECT_EQ(during, 50u);
    EXPECT_EQ(classic_options.music_volume, 0u);
    // The epilogue, then the credits of the game while the state stays.
    program_state  = 9;
    expansion_mode = 0;
    // Two waits and two Escapes: unlike in credits_run, Escape on the first text does not drop the
    // next, so the count reaches 2.
    script         = {wait_for(6),
                      [](DialogControl*) {
                  key(27);
                  return true;
              },
                      wait_for(6),
                      [](DialogControl*) {
                  key(27);
                  return true;
              }};
    // The first script left this index past its last step; the new one has to start from its
    // beginning.
    script_at      = 0;
    credits_clear_count();
    epilog_run();
    EXPECT_EQ(credits_files_shown(), 2);
}

TEST_F(Credits, MissionTextsFollowTheCampaignMission) {
    // The number in a name is not always the mission's: 11 gives EstV12 and 31 gives EstA10.
    EXPECT_STREQ(mission_start_text_name(1), "EstV0t");
    EXPECT_STREQ(mission_start_text_name(8), "EstV08");
    EXPECT_STREQ(mission_start_text_name(11), "EstV12");
    EXPECT_STREQ(mission_start_text_name(31), "EstA10");
    EXPECT_STREQ(mission_start_text_name(44), "EstV05ax");
    EXPECT_STREQ(mission_start_text_name(45), "EstV05bx");
    EXPECT_STREQ(mission_start_text_name(55), "EstS04x");
    EXPECT_STREQ(mission_start_text_name(63), "EstS09bx");
    EXPECT_STREQ(mission_start_text_name(64), "EstS10x");
    // Valid missions run from 1 to 64; the values just outside and a negative one give null.
    for (int n : {0, 65, -3}) {
        EXPECT_EQ(mission_start_text_name(n), nullptr) << n;
    }
    dialog_idle_hook = &glue_idle_check_return;
    credits_clear_count();
    campaign_mission = 0;
    show_mission_start_text();
    EXPECT_EQ(credits_files_shown(), 0) << "no mission, no text";
    // The count is not cleared again, so it covers the calls from here on as well: 0 so far, 1 for
    // the opening text, and still 1 after the closing call for mission 2.
    campaign_mission = 2;
    script           = {wait_for(6), [](DialogControl*) {
                  key(27);
                  return true;
              }};
    show_mission_start_text();
    show_mission_end_text();
    EXPECT_EQ(credits_files_shown(), 1) << "the closing text belongs to mission 63 alone";
    // The mission is a global that outlives the test, so it goes back to none.
    campaign_mission = 0;
}

}  // namespace
