// The connection screen over a scripted provider listing: the providers' names, descriptions and limits,
// the gateway panel only for the online service, OK starting the chosen provider and Cancel going back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/game/gametype.h"
#include "engine/menus/ZoloGW.h"
#include "engine/menus/gluConn.h"
#include "engine/menus/glue.h"
#include "engine/net/netapi.h"
#include "tests/engine/menus/glue_stage.h"
#include "tools/fixture/fixture_menus.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using namespace glue_stage;

// Provider codes passed to scripted_start, in call order. It outlives a single test, so SetUp
// clears it; otherwise the second test's count of one would include the first test's start.
std::vector<uint32_t> started;
bool                  start_succeeds = true;

// Reports two providers by calling routine once for each and ignoring its result, so list item 0
// is the local network and item 1 the online service. Both caps are locals: the pointers handed to
// routine are valid only until this function returns.
bool scripted_providers(const uint32_t* size,
                        bool (*routine)(uint32_t, const char*, const char*, const NetCaps*)) {
    EXPECT_TRUE(size != nullptr && *size == kNetCapsSize);
    const NetCaps lan{kNetCapsSize, 0, 496, 16, 8, 0, 0, 30, 2};
    const NetCaps online{kNetCapsSize, 2, 496, 16, 12, 0, 0, 30, 2};  // more than 8: shown as 8
    // The description differs on purpose from the game's own text, so the check of control 8 can
    // tell which of the two the screen shows.
    routine(kProviderLocalNetwork, "Local Area Network", "its own words", &lan);
    routine(kProviderOnline, "Cindergate Online", "its own words", &online);
    return true;
}

// The code is recorded before the result is decided, so a refused start still counts as an
// attempt.
int scripted_start(uint32_t code) {
    started.push_back(code);
    return start_succeeds ? 1 : 0;
}

std::string text_of(int id) {
    DialogControl* c = find(id);
    return c != nullptr && c->text != nullptr ? std::string(c->text) : std::string();
}

// A missing control counts as not shown. The checks that 12 is hidden therefore gain their weight
// from the one in between, which finds it visible once item 1 is chosen.
bool shown(int id) {
    DialogControl* c = find(id);
    return c != nullptr && (c->flags & kCtrlVisible) != 0;
}

// The step runs later, inside glue_connection, so it captures item by value and looks up list 5
// only then.
Step choose(int item) {
    return [item](DialogControl*) {
        list_box_select(find(5), item);
        return true;
    };
}

class Connection : public GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        // The screen reads the game templates again for the screens after it: the stage's archive is made
        // again with them in it.
        kovel_archive_close(archive_);
        std::vector<fixture::ArchiveFile> dialogs;
        for (const std::string& name : fixture::glue_dialog_names()) {
            dialogs.push_back({name, builtin_dialog_bytes(*find_builtin_dialog_row(name.c_str()))});
        }
        std::vector<fixture::ArchiveFile> files = fixture::glue_files(dialogs);
        files.push_back({"dlgs\\tile.grp", fixture::write_tile_grp()});
        for (fixture::ArchiveFile& f : fixture::game_type_files()) {
            files.push_back(std::move(f));
        }
        std::string       error;
        const std::string path = tmp_.path() + "/GlueAndTypes.mpq";
        // A failure here leaves SetUp at once and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        // Must be in place before glue_connection runs, since the listing and the start both go
        // through these two functions.
        set_connection_provider_calls(&scripted_providers, &scripted_start);
        started.clear();
        start_succeeds   = true;
        dialog_idle_hook = &glue_idle_check_return;
        glue_screen      = 2;
    }
    void TearDown() override {
        set_connection_provider_calls(nullptr, nullptr);
        free_game_templates(0);
        GlueStage::TearDown();
    }
};

TEST_F(Connection, TheChosenProviderIsShownAndStartedOnOk) {
    script = {
        on_screen(2, 5),
        check([] {
            ASSERT_EQ(connection_provider_count(), 2);
            // The online caps give 12, which the screen cuts to 8.
            EXPECT_EQ(connection_provider(1)->player_limit, 8u);
            EXPECT_TRUE(connection_provider(1)->capability);
            EXPECT_EQ(list_box_get_count(find(5)), 2);
            EXPECT_EQ(connection_selected_code(), kProviderLocalNetwork) << "the first at the first opening";
            EXPECT_EQ(text_of(6), "Local Area Network");
            EXPECT_EQ(text_of(8), fixture::glue_text(190)) << "a known code shows the game's own text";
            EXPECT_EQ(text_of(7), fixture::glue_text(104));
            EXPECT_FALSE(shown(12)) << "no gateways for the local network";
            EXPECT_GT(game_template_count(), 0);
        }),
        choose(1),
        check([] {
            EXPECT_EQ(connection_selected_code(), kProviderOnline);
            EXPECT_EQ(text_of(8), fixture::glue_text(103));
            EXPECT_TRUE(shown(12));
            EXPECT_TRUE(shown(13));
        }),
        choose(0),
        check([] { EXPECT_FALSE(shown(12)) << "leaving the online service hides its gateways"; }),
        press(9),
    };
    glue_connection();
    // The online service was selected and left again, yet only the local network's code is here:
    // selecting an item starts nothing, and OK starts the current selection once.
    EXPECT_EQ(started, std::vector<uint32_t>{kProviderLocalNetwork});
    EXPECT_EQ(glue_screen, 5) << "on to the login screen";
}

TEST_F(Connection, AProviderThatFailsKeepsTheScreenAndCancelGoesBack) {
    // scripted_start now returns 0, so OK records one attempt and glue_screen stays 2 until Cancel
    // sets it to 0.
    start_succeeds = false;
    script         = {on_screen(2, 5), press(9), check([] {
                  EXPECT_EQ(started.size(), 1u);
                  EXPECT_EQ(glue_screen, 2);
              }),
                      press(10)};
    glue_connection();
    EXPECT_EQ(glue_screen, 0);
}

}  // namespace
