// Replay layouts named by a design's layout document, found beside it, cached by the layout file's time, and
// worn with the design's replay option values while a replay plays.
#include "port/hud/port_hud_replay_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/base/local_player.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_package.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_zip.h"

namespace {

using hud_test::bytes_of;
using hud_test::write_bytes;
using hud_test::write_text;

// `replay` is pasted in as raw JSON, so a caller brings a string's quotes itself and can also pass
// another kind of value: layout_naming("7") ends in "replay":7}. An empty `mode` leaves the member
// out altogether.
std::string layout_naming(const std::string& replay, const std::string& mode = "") {
    return R"({"version":3,"screen":1080,)" +
           (mode.empty() ? std::string() : R"("mode":")" + mode + R"(",)") + R"("panels":[],"replay":)" +
           replay + "}";
}

TEST(HudReplayLayout, LayoutNamesAReplayLayoutBesideIt) {
    test_support::TempFolder temp;
    struct ReplayCase {
        const char* what;
        std::string layout;
        const char* present;  // the file written beside the layout, or null
        const char* found;    // the replay layout found, or null
    };
    // Rows with a `present` file but a null `found` put that file on disk, so the empty answer
    // must come from the name, the mode or the broken JSON and not from a missing file. A name
    // needs at least one character before ".json": "w.json" is taken, ".json" is not.
    const ReplayCase cases[] = {
        {"a file beside it", layout_naming(R"("watch.json")"), "watch.json", "watch.json"},
        {"in capitals", layout_naming(R"("WATCH.JSON")"), "WATCH.JSON", "WATCH.JSON"},
        {"six characters", layout_naming(R"("w.json")"), "w.json", "w.json"},
        {"five characters", layout_naming(R"(".json")"), ".json", nullptr},
        {"a folder", layout_naming(R"("sub/watch.json")"), "sub/watch.json", nullptr},
        {"a backslash", layout_naming(R"("sub\\watch.json")"), nullptr, nullptr},
        {"a drive", layout_naming(R"("C:watch.json")"), nullptr, nullptr},
        {"climbing", layout_naming(R"("..watch.json")"), "..watch.json", nullptr},
        {"not a json name", layout_naming(R"("watch.txt")"), "watch.txt", nullptr},
        {"missing file", layout_naming(R"("watch.json")"), nullptr, nullptr},
        {"not a string", layout_naming("7"), nullptr, nullptr},
        {"itself a replay layout", layout_naming(R"("watch.json")", "replay"), "watch.json", nullptr},
        {"mode of another kind", layout_naming(R"("watch.json")", "game"), "watch.json", "watch.json"},
        {"not json", "{ \"replay\": \"watch.json\"", "watch.json", nullptr},
    };
    // A folder for each case, design0/, design1/ and so on, keeps an earlier case's file, and the
    // answer kept for an earlier layout, out of the next case.
    int n = 0;
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = temp.path() + "design" + std::to_string(n++) + "/";
        write_text(folder + "hud.json", c.layout);
        if (c.present != nullptr) {
            write_text(folder + c.present, "{}");
        }
        EXPECT_EQ(replay_layout_of_design(folder + "hud.json"), c.found != nullptr ? folder + c.found : "");
    }
    EXPECT_EQ(replay_layout_of_design(temp.path() + "absent/hud.json"), "");
}

TEST(HudReplayLayout, AnEditIsSeenByTheLayoutsTime) {
    test_support::TempFolder temp;
    const std::string        layout = temp.path() + "hud.json";
    write_text(temp.path() + "watch.json", "{}");
    // No nothing.json is ever written, so the first answer, which is then the kept one, is empty.
    write_text(layout, layout_naming(R"("nothing.json")"));
    EXPECT_EQ(replay_layout_of_design(layout), "");

    write_text(layout, layout_naming(R"("watch.json")"));
    // Two writes in quick succession can leave the same file time, and the kept empty answer would
    // then stand; moving the time on makes the edit show.
    hud_test::move_time_on(layout);
    EXPECT_EQ(replay_layout_of_design(layout), temp.path() + "watch.json");

    // Until the layout's time changes, the answer is the one kept, even when the file beside it went.
    std::remove((temp.path() + "watch.json").c_str());
    EXPECT_EQ(replay_layout_of_design(layout), temp.path() + "watch.json");
    // The layout's text is the same as before: the new time alone makes it be looked at again, and
    // watch.json is now gone.
    hud_test::move_time_on(layout);
    EXPECT_EQ(replay_layout_of_design(layout), "");
}

// One stored user design is read outside, inside and again outside a replay, so the last row shows
// that nothing of the replay's record stays behind.
TEST(HudReplayLayout, ReplaySwitchesAUserPackageToItsReplayLayoutAndOptions) {
    test_support::TestSettingsStore  settings;
    const std::optional<std::string> forced = plat::get_env("VANTRELL_HUD");
    const bool                       was    = replay_playing;
    // A set variable would take the place of the stored design, so it is cleared before the first
    // read and put back at the end.
    plat::unset_env("VANTRELL_HUD");
    // The package's watch.json has mode "replay" and names other.json itself. The layout expected
    // in a replay is still watch.json: a replay layout's own `replay` member is not followed.
    write_bytes(user_hud_folder() + "deck.hud",
                fixture::write_zip({{"hud.json", bytes_of(layout_naming(R"("watch.json")"))},
                                    {"watch.json", bytes_of(layout_naming(R"("other.json")", "replay"))}}));
    settings_set_text("hud", "design", "user:deck.hud");
    settings_set_text("hud", "user:deck.hud.option.size", "wide");
    settings_set_text("hud", "user:deck.hud.option.place", "left");
    // Only `size` has a replay value. In a replay it reads "small" from the replay prefix, while
    // `place` finds nothing there and falls back to "left" under the normal prefix.
    settings_set_text("hud", "user:deck.hud.replay.option.size", "small");
    const std::string folder = unpacked_package_folder("deck.hud");

    struct ReplayRead {
        bool        replay;
        std::string layout;
        std::string normal;
        const char* prefix;
        const char* fallback;
        const char* size;
        const char* place;
    };
    const ReplayRead reads[] = {
        {false, folder + "hud.json", "", "user:deck.hud.option.", "", "wide", "left"},
        {true, folder + "watch.json", folder + "hud.json", "user:deck.hud.replay.option.",
         "user:deck.hud.option.", "small", "left"},
        {false, folder + "hud.json", "", "user:deck.hud.option.", "", "wide", "left"},
    };
    for (const ReplayRead& r : reads) {
        SCOPED_TRACE(r.replay ? "in a replay" : "in a game");
        replay_playing             = r.replay;
        const PortHudSettings read = read_hud_settings();
        EXPECT_TRUE(read.readInReplay == r.replay);
        EXPECT_EQ(read.layoutFile, r.layout);
        EXPECT_EQ(read.normalLayoutFile, r.normal);
        EXPECT_EQ(read.optionPrefix, r.prefix);
        EXPECT_EQ(read.fallbackOptionPrefix, r.fallback);
        EXPECT_EQ(hud_option_value(read, "size"), r.size);
        EXPECT_EQ(hud_option_value(read, "place"), r.place);
    }
    replay_playing = was;
    if (forced) {
        plat::set_env("VANTRELL_HUD", *forced);
    }
}

}  // namespace
