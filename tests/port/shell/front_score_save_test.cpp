// Save Replay on the score screen, in the program's process frame by frame: the button's state under the
// record, the preview flag and keepReplays; the dialog's default name; the copy of the last replay under the
// typed name in a data folder of the test's own, the warning before a replay is replaced and the names the
// folder cannot take.
#include "port/shell/port_front_score_save.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_score.h"
#include "port/shell/port_front_shell.h"
#include "tests/support/kit_frames.h"
#include "tests/support/settings_store.h"

namespace {

constexpr int32_t kBackspace = 8;
constexpr int32_t kEnter     = 13;
constexpr int32_t kEscape    = 27;

constexpr const char* kRefusal = "A replay's name cannot be empty or hold \\ / : * ? \" < > |.";
constexpr const char* kThere   = "A replay of that name is there already. Save again to replace it.";
constexpr const char* kFailed  = "The replay could not be saved.";

std::string front_lines;
void        note_front_line(const char* line) {
           front_lines += line;
           front_lines += '\n';
}

class ScoreFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override { return score_keys(); }
    void lay_out() override { score_layout(); }
};

// A played game's record: its replay can be saved.
PortGameRecord played(const std::string& map = "Ridge Top", int32_t seconds = 754) {
    PortGameRecord r;
    r.filled = 1;
    for (int32_t i = 0; i < 2; ++i) {
        PortRecordPlayer p;
        p.slot   = i;
        p.name   = i == 0 ? "Orla" : "Brann";
        p.local  = i == 0 ? 1 : 0;
        p.result = i == 0 ? kRecordVictory : kRecordDefeat;
        r.players.push_back(p);
    }
    r.map_name        = map;
    r.local_result    = kRecordVictory;
    r.length_seconds  = seconds;
    r.replay_saveable = 1;
    return r;
}

class ScoreSave : public ::testing::Test {
protected:
    void SetUp() override {
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        theme_palette() = theme_designed_palette();
        front_lines.clear();
        set_front_log_listener(&note_front_line);
        settings_.store().set_number("vantrell", "keepReplays", 0);
        folder_ = settings_.folder() + "maps/replays/";
        ASSERT_TRUE(plat::create_directories(folder_));
        // Every byte value a replay may hold, a zero and line ends among them.
        for (int32_t i = 0; i < 600; ++i) {
            last_.push_back(static_cast<uint8_t>(i * 7));
        }
        ASSERT_TRUE(plat::write_file_atomic(folder_ + "LastReplay.rep", last_.data(), last_.size()));
    }
    void TearDown() override {
        score_close();
        score_reset();
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        set_front_log_listener(nullptr);
    }
    std::vector<uint8_t> bytes(const std::string& name) const {
        std::vector<uint8_t> out;
        plat::read_file(folder_ + name, out);
        return out;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const plat::DirEntry& e : plat::list_directory(folder_)) {
            names.push_back(e.name);
        }
        return names;
    }
    // The dialog opened by S, its name replaced by typing: every byte taken back, then the text typed.
    void open_and_type(const std::string& text) {
        frames.key('S');
        ASSERT_TRUE(score_save_open());
        for (size_t i = score_save_name().size(); i > 0; --i) {
            frames.key(kBackspace);
        }
        ASSERT_EQ(score_save_name(), "");
        frames.type(text);
        ASSERT_EQ(score_save_name(), text);
    }

    test_support::TestSettingsStore settings_;
    std::string                     folder_;
    std::vector<uint8_t>            last_;
    ScoreFrames                     frames;
};

TEST(ScoreReplayName, LettersAndDigitsOfTheMapThenTheTimeWithDots) {
    const struct {
        const char* map;
        int32_t     seconds;
        const char* name;
    } cases[] = {
        {"Ridge Top", 754, "RidgeTop 12.34"},
        {"#!? -_", 10, "Replay 00.10"},
        {"", 3725, "Replay 1.02.05"},
        {"(4)Ash\xC3\xA9 Rim 2", 60, "4AshRim2 01.00"},  // the bytes of a non-ASCII letter go too
        {"Ridge", -3, "Ridge 00.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(score_default_replay_name(c.map, c.seconds), c.name) << c.map;
    }
}

TEST_F(ScoreSave, TheButtonFollowsTheRecordThePreviewAndKeepReplays) {
    const struct {
        const char* what;
        uint8_t     saveable;
        bool        preview;
        int32_t     keep;  // -1: the setting missing
        bool        enabled;
        const char* label;
    } cases[] = {
        {"a played game, keepReplays 0", 1, false, 0, true, "Save Replay"},
        {"keepReplays missing: kept already", 1, false, -1, false, "Replay Saved"},
        {"keepReplays 2 counts as on", 1, false, 2, false, "Replay Saved"},
        {"a watched replay", 0, false, 0, false, "Save Replay"},
        {"a watched replay, keepReplays on", 0, false, -1, false, "Save Replay"},
        {"a preview", 1, true, 0, false, "Save Replay"},
        {"a preview, keepReplays on", 1, true, -1, false, "Save Replay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.keep < 0) {
            settings_.store().remove("vantrell", "keepReplays");
        } else {
            settings_.store().set_number("vantrell", "keepReplays", c.keep);
        }
        PortGameRecord record  = played();
        record.replay_saveable = c.saveable;
        score_open(record, c.preview);
        frames.frame();
        EXPECT_EQ(score_save_enabled(score_record(), c.preview), c.enabled);
        EXPECT_STREQ(score_save_label(score_record(), c.preview), c.label);
        // S opens the dialog exactly when the button acts; so does a click on it.
        frames.key('S');
        EXPECT_EQ(score_save_open(), c.enabled);
        EXPECT_EQ(frames.shown("scsavedlg"), c.enabled);
        score_save_reset();
        frames.frame();
        frames.click("scsave");
        EXPECT_EQ(score_save_open(), c.enabled);
        score_close();
    }
}

TEST_F(ScoreSave, TheTypedNameTakesACopyOfTheLastReplayAndTheButtonTurnsSaved) {
    score_open(played("Ridge Top", 3725), false);
    frames.frame();
    // The S that opens the dialog comes with its typed letter in the same frame: not the name's.
    ui_frame_input().typed = "s";
    frames.key('S');
    EXPECT_EQ(score_save_name(), "RidgeTop 1.02.05");
    EXPECT_TRUE(frames.shown("scsaveedit"));
    EXPECT_TRUE(frames.shown("scsaveyes"));
    EXPECT_TRUE(frames.shown("scsaveno"));
    // While the dialog is open no key of the screen acts: D, G and O belong to the name.
    const int32_t density = score_density();
    for (int32_t key : {static_cast<int32_t>('D'), static_cast<int32_t>('O'), static_cast<int32_t>('V')}) {
        frames.key(key);
    }
    EXPECT_EQ(score_density(), density);
    EXPECT_EQ(score_result(), 0);
    open_and_type("first win");
    front_lines.clear();
    frames.key(kEnter);
    EXPECT_FALSE(score_save_open());
    EXPECT_TRUE(score_save_saved());
    EXPECT_EQ(bytes("first win.rep"), last_);
    EXPECT_EQ(bytes("LastReplay.rep"), last_);
    EXPECT_EQ(front_lines, "score: the replay saved as first win\n");
    // No temporary file is left beside the copy.
    EXPECT_EQ(files(), (std::vector<std::string>{"LastReplay.rep", "first win.rep"}));
    // A save is final for this screen: the button reads Replay Saved, disabled, and S does nothing.
    EXPECT_STREQ(score_save_label(score_record(), false), "Replay Saved");
    EXPECT_FALSE(score_save_enabled(score_record(), false));
    frames.key('S');
    EXPECT_FALSE(score_save_open());
    // The next game's screen offers the button again.
    score_open(played(), false);
    EXPECT_TRUE(score_save_enabled(score_record(), false));
}

TEST_F(ScoreSave, AnExistingReplayIsReplacedOnlyOnTheSaveAfterTheWarningForThatSameName) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(plat::write_file_atomic(folder_ + "Duel.rep", old.data(), old.size()));
    score_open(played(), false);
    frames.frame();
    open_and_type("Duel");
    frames.click("scsaveyes");
    EXPECT_EQ(score_save_message(), kThere);
    EXPECT_TRUE(score_save_open());
    EXPECT_EQ(bytes("Duel.rep"), old);
    // One letter taken back and typed again: the name is the same but the edit disarmed the warning.
    frames.key(kBackspace);
    frames.type("l");
    ASSERT_EQ(score_save_name(), "Duel");
    frames.key(kEnter);
    EXPECT_EQ(score_save_message(), kThere);
    EXPECT_EQ(bytes("Duel.rep"), old);
    EXPECT_FALSE(score_save_saved());
    frames.key(kEnter);
    EXPECT_FALSE(score_save_open());
    EXPECT_TRUE(score_save_saved());
    EXPECT_EQ(bytes("Duel.rep"), last_);
}

TEST_F(ScoreSave, NamesTheFolderCannotTakeAreRefusedAndNothingIsWritten) {
    const char* names[] = {"",    "a/b",         "a\\b",      "x:y", "why?", "st*r", "say \"hi\"", "<tag>",
                           "a|b", "line\nbreak", "tab\there", "..",  ".",    " . ",  "../up",      "a\x7F"};
    score_open(played(), false);
    frames.frame();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        frames.key('S');
        ASSERT_TRUE(score_save_open());
        score_save_name() = name;
        front_lines.clear();
        frames.click("scsaveyes");
        EXPECT_EQ(score_save_message(), kRefusal);
        EXPECT_TRUE(score_save_open());
        EXPECT_EQ(score_save_name(), name);
        EXPECT_FALSE(score_save_saved());
        EXPECT_EQ(front_lines, "");
        EXPECT_EQ(files(), std::vector<std::string>{"LastReplay.rep"});
        frames.key(kEscape);
        EXPECT_FALSE(score_save_open());
    }
    // Dots and blanks among other characters make a name.
    frames.key('S');
    score_save_name() = "v1.2 final .";
    frames.key(kEnter);
    EXPECT_TRUE(score_save_saved());
    EXPECT_EQ(bytes("v1.2 final ..rep"), last_);
}

TEST_F(ScoreSave, WithoutALastReplayTheDialogSaysSoAndStaysOpen) {
    ASSERT_TRUE(plat::remove_file(folder_ + "LastReplay.rep"));
    score_open(played(), false);
    frames.frame();
    open_and_type("lost");
    front_lines.clear();
    frames.key(kEnter);
    EXPECT_EQ(score_save_message(), kFailed);
    EXPECT_TRUE(score_save_open());
    EXPECT_FALSE(score_save_saved());
    EXPECT_EQ(front_lines, "");
    EXPECT_TRUE(files().empty());
    // Cancel closes the dialog and the button still acts (a frame first: the message moved the buttons).
    frames.frame();
    frames.click("scsaveno");
    EXPECT_FALSE(score_save_open());
    EXPECT_TRUE(score_save_enabled(score_record(), false));
}

TEST_F(ScoreSave, ANameIsCutAtSixtyBytesWholeCharactersOnly) {
    score_open(played(std::string(80, 'a')), false);
    frames.frame();
    frames.key('S');
    EXPECT_EQ(score_save_name(), std::string(60, 'a'));
    open_and_type(std::string(59, 'b'));
    // A two-byte letter that would pass the limit is dropped whole.
    frames.type("\xC3\xA9");
    EXPECT_EQ(score_save_name(), std::string(59, 'b'));
}

}  // namespace
