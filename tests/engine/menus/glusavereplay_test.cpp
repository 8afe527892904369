// The score screen's save-replay dialog over the menus, by scripted input: the named replays of the folder
// listed, a name typed or picked, the last replay copied to it, a replay of that name replaced only after the
// player's OK, and the score screen's button that opens the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/network_texts.h"
#include "engine/base/player_slot.h"
#include "engine/dialogs/okcancel.h"
#include "engine/game/saveload.h"
#include "engine/menus/gluSaveReplay.h"
#include "engine/menus/gluScore.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/PlayerResults.h"
#include "platform/files.h"
#include "port/replay/port_replay_names.h"
#include "tests/engine/menus/glue_stage.h"
#include "tools/fixture/fixture_shell.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace glue_stage;

constexpr int kList   = 1;
constexpr int kName   = 2;
constexpr int kDelete = 3;

// Texts are found by their index, so the table is made long enough for the highest one used and
// the rest stay empty. Text 16 holds the characters that Windows does not allow in file names.
std::vector<std::string> network_texts_of_the_dialog() {
    std::vector<std::string> texts(109);
    texts[2]   = "Replace %s?";
    texts[16]  = "\\/:*?\"<>|";
    texts[100] = "The replay could not be saved.";
    return texts;
}

// Gives each test a replay folder in the stage's data that holds just the last replay. The texts
// are loaded after the base set-up, which provides the data they come from, and freed before the
// base class takes it down.
class SaveReplayDialog : public GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        load_network_texts();
        folder_ = data_.path() + "maps/replays/";
        ASSERT_TRUE(plat::create_directories(folder_));
        // The zero byte in the middle would cut the copy short if the replay were handled as a
        // string.
        last_ = Bytes{'l', 'a', 's', 't', 0, 7};
        ASSERT_TRUE(plat::write_file_atomic(folder_ + "LastReplay.rep", last_.data(), last_.size()));
        dialog_idle_hook = &glue_idle_check_return;
    }
    void TearDown() override {
        free_network_texts();
        GlueStage::TearDown();
    }
    // The archive needs the question and message boxes as well as the save dialog, since saving
    // can open them on top of it. A dialog without a built-in row is reported and left out, so its
    // missing row is never read.
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files;
        for (const char* name : {kSaveDialogFile, kOkCancelBoxFile, kOkBoxFile}) {
            const BuiltinDialog* row = find_builtin_dialog_row(name);
            EXPECT_NE(row, nullptr) << name;
            if (row != nullptr) {
                files.push_back({name, builtin_dialog_bytes(*row)});
            }
        }
        files.push_back({"rez\\network.tbl", fixture::write_tbl(network_texts_of_the_dialog())});
        return files;
    }

    Bytes file(const std::string& name) const {
        Bytes bytes;
        plat::read_file(folder_ + name, bytes);
        return bytes;
    }
    void put(const std::string& name, const Bytes& bytes) const {
        ASSERT_TRUE(plat::write_file_atomic(folder_ + name, bytes.data(), bytes.size()));
    }

    // The items of the newest dialog's list, and its name box.
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        DialogControl*           list = find(kList);
        for (int i = 0; list != nullptr && i < list_box_get_count(list); ++i) {
            out.emplace_back(list_box_get_item_text(list, i));
        }
        return out;
    }
    static std::string name_box() {
        DialogControl* box = find(kName);
        return box != nullptr && box->text != nullptr ? box->text : "";
    }
    // A missing control counts as not enabled.
    static bool enabled(int id) {
        DialogControl* c = find(id);
        return c != nullptr && (c->flags & kCtrlDisabled) == 0;
    }

    std::string folder_;
    Bytes       last_;
};

// A step that presses the Delete key n times in the focused control.
Step press_delete(int n) {
    return [n](DialogControl*) {
        for (int i = 0; i < n; ++i) {
            plat::post_window_message({nullptr, plat::kMsgKeyDown, 46, 0});
        }
        return true;
    };
}

TEST_F(SaveReplayDialog, TheListShowsTheNamedReplaysAndATypedNameSavesTheLastReplay) {
    const Bytes other = {'o', 't', 'h', 'e', 'r'};
    // The three names are an ordinary one, one that differs from the last replay's only in case,
    // and one of 28 characters, one more than the name box takes. The first two are listed, so the
    // list leaves out the last replay by its exact spelling.
    for (const std::string& name :
         std::vector<std::string>{"Marsh Duel.rep", "lastreplay.rep", std::string(28, 'l') + ".rep"}) {
        put(name, other);
    }
    std::vector<std::string> shown;
    std::string              first_name;
    // These two start with the values that the test does not want, so a step that never ran fails
    // the checks.
    bool                     delete_shown = true;
    int                      selected     = 0;
    script.push_back(wait_for(kName));
    // The controls are gone once the dialog has closed, so what they show is copied out while it
    // is open.
    script.push_back(check([&] {
        shown        = listed();
        first_name   = name_box();
        delete_shown = (find(kDelete)->flags & kCtrlVisible) != 0;
    }));
    // The first replay's name is offered; Delete in front of it takes it away, and the list's choice with it.
    script.push_back(press_delete(10));
    script.push_back(check([&] { selected = list_box_get_selection(find(kList)); }));
    script.push_back(type("New Duel"));
    script.push_back(press(kIdDefault));
    EXPECT_TRUE(run_save_replay_dialog(1, true));
    EXPECT_EQ(shown, (std::vector<std::string>{"Marsh Duel", "lastreplay"}))
        << "neither the last replay itself nor a name past 27 characters";
    EXPECT_EQ(first_name, "Marsh Duel") << "the list opens on its first replay";
    EXPECT_FALSE(delete_shown);
    EXPECT_EQ(selected, kNoItem);
    EXPECT_EQ(file("New Duel.rep"), last_);
    // Saving under a new name leaves the replay first offered as it was.
    EXPECT_EQ(file("Marsh Duel.rep"), other);
}

TEST_F(SaveReplayDialog, APickedReplayIsReplacedOnlyAfterThePlayersOk) {
    const Bytes other = {'o', 't', 'h', 'e', 'r'};
    put("Marsh Duel.rep", other);
    // Cancel has to come first: it leaves the old file in place, so the second pass starts from
    // the same folder and its OK has something to replace.
    for (const int answer : {kIdCancel, kIdDefault}) {
        SCOPED_TRACE(answer == kIdDefault ? "OK" : "Cancel");
        std::string picked;
        bool        ok_enabled = false;
        script                 = {wait_for(kName),
                                  press(kList),
                                  check([&] {
                      // The first item chosen puts its name in the box.
                      list_box_select(find(kList), 0);
                      picked     = name_box();
                      ok_enabled = enabled(kIdDefault);
                  }),
                                  press(kIdDefault),
                                  wait_for(1),
                                  press(answer)};
        script_at              = 0;
        EXPECT_EQ(run_save_replay_dialog(0, false), answer == kIdDefault);
        EXPECT_EQ(dialog_background(), &screen_bitmap)
            << "the closed dialog's picture is no longer drawn into (the question box after it was)";
        EXPECT_EQ(picked, "Marsh Duel");
        EXPECT_TRUE(ok_enabled);
        // The file's bytes are the real proof: the old ones after Cancel, the last replay's after
        // OK.
        EXPECT_EQ(file("Marsh Duel.rep"), answer == kIdDefault ? last_ : other);
    }
    // The last replay itself needs no copy and counts as saved, in any case.
    EXPECT_EQ(save_last_replay_as("lastREPLAY"), 1);
    EXPECT_FALSE(plat::file_exists(folder_ + "lastREPLAY.rep"));
    // Joined to the replay folder, this name would land one level up, in maps, which is where the
    // next check looks.
    EXPECT_EQ(save_last_replay_as("../Escape"), 0);
    EXPECT_FALSE(plat::file_exists(data_.path() + "maps/Escape.rep"));
}

TEST_F(SaveReplayDialog, TheNameBoxTakesTwentySevenCharactersAndNoRefusedOnes) {
    // The length stops at 27 characters, and ':' and '?' are dropped while the rest of the name is
    // kept. A space is refused as long as the box is empty, so three spaces leave no name and OK
    // stays disabled.
    const struct {
        std::string typed;
        std::string kept;
        bool        ok;
    } cases[] = {
        {std::string(30, 'w'), std::string(27, 'w'), true},
        {" Fen Duel", "Fen Duel", true},
        {"Fen:Duel?", "FenDuel", true},
        {"   ", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string kept;
        bool        ok = false;
        // The name and the state of OK are read before Cancel closes the dialog. As Cancel ends
        // each case, the call returns false even where OK was enabled.
        script         = {wait_for(kName), type(c.typed), check([&] {
                      kept = name_box();
                      ok   = enabled(kIdDefault);
                  }),
                          press(kIdCancel)};
        script_at      = 0;
        EXPECT_FALSE(run_save_replay_dialog(2, false));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(ok, c.ok) << "OK follows the name";
    }
}

}  // namespace
