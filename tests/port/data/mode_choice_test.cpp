// Which mode a game plays: the settings option read by each setting's kind, the three selections and the
// game's mode fixed from them at each start, the 640-byte record a replay or saved game keeps, and the check
// that refuses a file whose mode is missing or of another version. The modes are the fixture's, in a mods
// folder the test writes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "port/data/port_mode_choice.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modes.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// Gives each test a mods folder with the fixture's modes, a settings store of its own and a clean
// mode choice. The choice, the last record read and the current game's mode are kept behind free
// functions rather than in an object, so a test sees whatever earlier calls left there and the
// order of its steps matters.
class ModeChoice : public ::testing::Test {
protected:
    // The folder has to be written before the rescan, and the rescan has to come before the
    // lookup, or demo-mode would not be found. The reset comes first so that nothing chosen by an
    // earlier test in the same process remains.
    void SetUp() override {
        reset_mode_choice();
        std::string error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
        mode_ = find_mode("demo-mode");
        ASSERT_NE(mode_, nullptr);
        set_game_mode_calls(mode_choice_calls());
    }
    void TearDown() override {
        reset_mode_choice();
        set_game_mode_calls(mode_choice_calls());
    }
    // Reads the whole log anew at each call. A log that does not exist yet reads as empty text, so
    // callers can take its length as a starting point.
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The record of `id`, `version`, `seed` and `settings` as a build that wrote them would.
    static std::vector<uint8_t> record(const std::string& id, const std::string& version, uint32_t seed = 0,
                                       const std::string& settings = "") {
        // Zero filling ends each shorter text with a NUL and leaves the digest bytes zero, which
        // the check of the data takes as a record without a fingerprint.
        std::vector<uint8_t> bytes(kModeRecordBytes, 0);
        // Cut to the field's full width, so a text of 64 bytes or more would leave no room for a
        // NUL; the reader has to cope with that.
        std::memcpy(bytes.data(), id.data(), std::min<size_t>(id.size(), 64));
        std::memcpy(bytes.data() + kModeRecordVersionAt, version.data(),
                    std::min<size_t>(version.size(), 32));
        // The seed is stored low byte first: 11 becomes 0B 00 00 00.
        for (int i = 0; i < 4; ++i) {
            bytes[kModeRecordSeedAt + i] = static_cast<uint8_t>(seed >> (8 * i));
        }
        std::memcpy(bytes.data() + kModeRecordSettingsAt, settings.data(),
                    std::min<size_t>(settings.size(), 516));
        return bytes;
    }

    // gtest builds these members before SetUp and destroys them after TearDown, so the folders
    // exist for as long as either runs.
    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    // Borrowed from find_mode and not freed here; it is set after the rescan.
    const PortModeManifest*         mode_ = nullptr;
};

TEST_F(ModeChoice, TheSettingsOptionIsReadByEachSettingsKind) {
    const std::string empty_file = tmp_ / "empty.json";
    std::ofstream(empty_file).close();
    const std::string full_file = tmp_ / "full.json";
    std::ofstream(full_file) << R"({"waves": 3})";
    struct Case {
        std::string text;
        std::string settings;
        std::string logged;  // a line the mods log gains, or empty
    };
    // Text that starts with a brace is passed on as it stands, even when it is broken JSON. An @
    // reads a file, and an empty file or a folder counts as unreadable. The bare word long brings
    // two settings at once. Otherwise the text is name=value pairs, each written by its setting's
    // kind: 1e3 becomes 1000, while words, infinities, nan and the overflowing 1e999 become 0. A
    // setting given twice is written twice, in the order given, and an unknown one is logged and
    // dropped.
    const std::vector<Case> cases = {
        {R"({"waves": 2, "x": [})", R"({"waves": 2, "x": [})", ""},
        {"@" + empty_file, "{}",
         "modes: --mode-settings cannot read " + empty_file + ", so every setting takes its base"},
        {"@" + tmp_.path(), "{}", "modes: --mode-settings cannot read " + tmp_.path()},
        {"@" + full_file, R"({"waves": 3})", ""},
        {"long", R"({"waves":9,"difficulty":"hard"})", ""},
        {"waves=5,guards=off", R"({"waves":5,"guards":false})", ""},
        {"guards=no,guards=yes", R"({"guards":false,"guards":true})", ""},
        {"kinds=a+b,none+", R"({"kinds":["a","b"]})", ""},
        {"kinds=none", R"({"kinds":[]})", ""},
        {"waves=1e3,roll=-2.5", R"({"waves":1000,"roll":-2.5})", ""},
        {"waves=many", R"({"waves":0})", ""},
        {"waves=inf,guards=off,roll=nan", R"({"waves":0,"guards":false,"roll":0})", ""},
        {"waves=-infinity,roll=1e999", R"({"waves":0,"roll":0})", ""},
        {"difficulty=hard", R"({"difficulty":"hard"})", ""},
        {"speed=9,waves=2", R"({"waves":2})",
         "modes: --mode-settings names speed, which demo-mode does not have"},
        {"", "{}", ""},
        {"waves,,=", "{}", "modes: --mode-settings names , which demo-mode does not have"},
    };
    for (const Case& c : cases) {
        // The length of the log before the call is where the search starts, so a line logged by an
        // earlier case cannot satisfy this one.
        const std::string before = log();
        EXPECT_EQ(parse_mode_settings_option(*mode_, c.text), c.settings) << c.text;
        if (!c.logged.empty()) {
            EXPECT_NE(log().find(c.logged, before.size()), std::string::npos) << c.text << "\n" << log();
        }
    }
}

TEST_F(ModeChoice, TheSeedOptionSaturatesAtTheSignedEnds) {
    // The text is read as a signed 32-bit number and kept as its bits: -1 gives all ones,
    // 2147483648 is one past the highest value and stops at 0x7FFFFFFF, and a large negative
    // number stops at 0x80000000. Reading ends at the first character that is no digit, so 12x is
    // 12 and x12 is 0.
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {"7", 7u},
        {"-1", 0xFFFFFFFFu},
        {"2147483648", 0x7FFFFFFFu},
        {"-99999999999", 0x80000000u},
        {"", 0u},
        {"x12", 0u},
        {"12x", 12u},
        {"+42", 42u},
    };
    for (const auto& [text, seed] : cases) {
        EXPECT_EQ(mode_seed_option(text), seed) << text;
    }
}

TEST_F(ModeChoice, TheRecordGoesRoundAndUntrustedBytesEndInTheirFields) {
    // What the game keeps for a choice that names waves alone: the other settings are filled in,
    // and the result has an order of its own, not that of the choice.
    const std::string settings = R"({"difficulty":"normal","guards":true,"waves":5,"kinds":[],"roll":0})";
    set_pending_mode({"demo-mode", R"({"waves":5})", 7});
    // The choice's seed 7 wins over the game's 99, because a seed other than 0 is kept.
    ASSERT_TRUE(start_mode_for_game(false, kRulesModeBit, 99, nullptr));
    const uint8_t digest[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Goes into the record written next and is also what the record is compared with further down,
    // which is why the two agree.
    set_mode_fingerprint(digest);
    uint8_t written[kModeRecordBytes];
    write_mode_record(written);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written + kModeRecordVersionAt)), "0.1");

    ASSERT_TRUE(read_mode_record(written, sizeof written));
    EXPECT_TRUE(recorded_mode_names_a_mode());
    EXPECT_EQ(recorded_mode().id, "demo-mode");
    EXPECT_EQ(recorded_mode().settings, settings);
    EXPECT_EQ(recorded_mode().seed, 7u);
    EXPECT_EQ(check_recorded_mode(), nullptr);
    EXPECT_EQ(check_recorded_mode_data(), nullptr) << "the same data as the game's";

    // Another size is passed over and keeps nothing of an earlier record.
    for (size_t size : {size_t{639}, size_t{641}}) {
        std::vector<uint8_t> bytes(size, 'a');
        EXPECT_FALSE(read_mode_record(bytes.data(), bytes.size())) << size;
        EXPECT_FALSE(recorded_mode_names_a_mode()) << size;
    }
    // No NUL anywhere: each text ends where its field does.
    std::vector<uint8_t> full(kModeRecordBytes, 'z');
    ASSERT_TRUE(read_mode_record(full.data(), full.size()));
    // The id's field has 64 bytes and the settings' 516; each gives up its last byte to the
    // terminator, so 63 and 515 characters remain.
    EXPECT_EQ(recorded_mode().id, std::string(63, 'z'));
    EXPECT_EQ(recorded_mode().settings, std::string(515, 'z'));
    // No bytes at all is a valid answer, a game without a record, and returns true, unlike a
    // record of the wrong size. It also clears the one read before.
    ASSERT_TRUE(read_mode_record(nullptr, 0));
    EXPECT_FALSE(recorded_mode_names_a_mode());
}

TEST_F(ModeChoice, ARecordedModeIsCheckedAgainstTheOneInstalled) {
    struct Case {
        std::string id;
        std::string version;
        const char* refusal;  // null: it plays
    };
    // An empty id means no mode, so its version is not looked at, and an empty version is accepted
    // for an installed mode. Otherwise the versions are compared as exact text: a trailing space
    // is enough to refuse.
    const std::vector<Case> cases = {
        {"", "9", nullptr},
        {"gone-mode", "0.1", "it was played with the game mode gone-mode, which is not installed"},
        {"demo-mode", "", nullptr},
        {"demo-mode", "0.1", nullptr},
        {"demo-mode", "0.2", "it was played with demo-mode 0.2, and the one installed is 0.1"},
        {"demo-mode", "0.1 ", "it was played with demo-mode 0.1 , and the one installed is 0.1"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = record(c.id, c.version);
        ASSERT_TRUE(read_mode_record(bytes.data(), bytes.size()));
        const char* refusal = check_recorded_mode();
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, nullptr) << c.id << " " << c.version << ": " << refusal;
        } else {
            ASSERT_NE(refusal, nullptr) << c.id << " " << c.version;
            EXPECT_STREQ(refusal, c.refusal);
        }
    }
}

TEST_F(ModeChoice, AGameStartFixesItsModeFromTheSelectionItShouldUse) {
    // A replay with a record plays it as recorded, settings untouched; without one, none.
    const std::vector<uint8_t> bytes = record("demo-mode", "0.1", 11, R"({"waves":2})");
    ASSERT_TRUE(read_mode_record(bytes.data(), bytes.size()));
    EXPECT_TRUE(mode_chosen(true));
    // The first argument picks the record read above instead of the options or a pending choice.
    // The seed is then the record's 11 and not the 5 passed here, and the settings are not filled
    // out with the missing ones.
    ASSERT_TRUE(start_mode_for_game(true, kRulesModeBit, 5, nullptr));
    EXPECT_EQ(game_mode_id(), "demo-mode");
    EXPECT_EQ(game_mode_settings_text(), R"({"waves":2})");
    EXPECT_EQ(game_mode_seed(), 11u);
    EXPECT_FALSE(game_mode_data_folder().empty());
    // A restored game whose rules word lacks the mode's bit plays no mode, whatever its record names.
    ASSERT_TRUE(start_mode_for_game(true, 0, 5, nullptr));
    EXPECT_EQ(game_mode_id(), "");
    ASSERT_TRUE(read_mode_record(nullptr, 0));
    EXPECT_FALSE(mode_chosen(true));
    ASSERT_TRUE(start_mode_for_game(true, kRulesModeBit, 5, nullptr));
    EXPECT_EQ(game_mode_id(), "");

    // A pending selection is used once; the next game takes the options' again (none here).
    EXPECT_FALSE(mode_chosen(false));
    set_pending_mode({"demo-mode", R"({"waves":3})", 0});
    EXPECT_TRUE(mode_chosen(false));
    ASSERT_TRUE(start_mode_for_game(false, kRulesModeBit, 1234, nullptr));
    EXPECT_EQ(game_mode_id(), "demo-mode");
    EXPECT_EQ(game_mode_seed(), 1234u) << "a seed of 0 takes the game's";
    EXPECT_EQ(game_mode_settings_text(),
              R"({"difficulty":"normal","guards":true,"waves":3,"kinds":[],"roll":0})");
    EXPECT_FALSE(mode_chosen(false));
    ASSERT_TRUE(start_mode_for_game(false, kRulesModeBit, 1234, nullptr));
    EXPECT_EQ(game_mode_id(), "");

    // The set-up's choice; a game seed of 0 gives the mode the seed 1; a clear bit plays none.
    ASSERT_TRUE(set_mode_choice({"demo-mode", "", 0}));
    EXPECT_EQ(mode_setup_choice().id, "demo-mode");
    ASSERT_TRUE(start_mode_for_game(false, kRulesModeBit, 0, nullptr));
    EXPECT_EQ(game_mode_seed(), 1u);
    ASSERT_TRUE(start_mode_for_game(false, 0, 0, nullptr));
    EXPECT_EQ(game_mode_id(), "");

    // A mode that is not installed is played without, and says so.
    ASSERT_TRUE(set_mode_choice({"gone-mode", "", 3}));
    // A missing mode does not stop the start: it returns true and the game has no mode. Settings
    // too long for the record, in contrast, make it return false.
    ASSERT_TRUE(start_mode_for_game(false, kRulesModeBit, 9, nullptr));
    EXPECT_EQ(game_mode_id(), "");
    EXPECT_NE(log().find("modes: gone-mode is not installed, so the game is played without it"),
              std::string::npos);
}

TEST_F(ModeChoice, AChoiceOrAGameTooLongForARecordIsRefusedNotCut) {
    ASSERT_TRUE(set_mode_choice({"demo-mode", "", 4}));
    // One character more than the 63 that a record's id field can give back.
    EXPECT_FALSE(set_mode_choice({std::string(64, 'm'), "", 0}));
    // One byte past the 511 that a choice's settings may take.
    EXPECT_FALSE(set_mode_choice({"demo-mode", std::string(512, ' '), 0}));
    EXPECT_EQ(mode_options().seed, 4u) << "a refused choice keeps the last";

    // Within the choice's 511 bytes but past the record's 515 once every setting is written out.
    std::string settings = R"({"difficulty":")" + std::string(480, 'h') + R"("})";
    ASSERT_TRUE(set_mode_choice({"demo-mode", settings, 4}));
    std::string error;
    EXPECT_FALSE(start_mode_for_game(false, kRulesModeBit, 9, &error));
    EXPECT_NE(error.find("modes: demo-mode's settings take "), std::string::npos) << error;
    EXPECT_NE(error.find(" bytes, more than a replay holds (515)"), std::string::npos) << error;
    // The failed start leaves no mode behind, not a mode with shortened settings.
    EXPECT_EQ(game_mode_id(), "");
}

TEST_F(ModeChoice, ARecordOfOtherDataThanTheRunLoadedIsRefused) {
    std::vector<uint8_t> bytes = record("demo-mode", "0.1", 2);
    // The record's digest and the loaded one below differ in their first byte alone, and that is
    // enough for a refusal.
    bytes[kModeRecordDigestAt] = 0xAB;
    ASSERT_TRUE(read_mode_record(bytes.data(), bytes.size()));
    // The version matches, so the mode itself starts; the data can be compared only once the
    // fingerprint of what was loaded has been set, hence start, set, check.
    ASSERT_TRUE(start_mode_for_game(true, kRulesModeBit, 5, nullptr));
    const uint8_t loaded[20] = {0xAC};
    set_mode_fingerprint(loaded);
    const char* refusal = check_recorded_mode_data();
    ASSERT_NE(refusal, nullptr);
    EXPECT_STREQ(refusal, "it was played with other data of the game mode demo-mode");
    // A record that kept no fingerprint is played with any data.
    const std::vector<uint8_t> none = record("demo-mode", "0.1", 2);
    ASSERT_TRUE(read_mode_record(none.data(), none.size()));
    ASSERT_TRUE(start_mode_for_game(true, kRulesModeBit, 5, nullptr));
    set_mode_fingerprint(loaded);
    EXPECT_EQ(check_recorded_mode_data(), nullptr);
}

}  // namespace
