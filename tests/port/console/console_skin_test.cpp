// The console's settings and the mod's console layout file: which race's console "consoleSkin" chooses,
// the skins a mod names and the lines that refuse a bad one, the "console" members, and the minimap and
// selection members handed to their readers, all from a mod folder the test writes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/console/port_console_skin.h"
#include "port/game/port_minimap.h"
#include "port/units/port_big_selection.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_console_skin.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// Passed to stb as its write callback. It adds to the end of the vector that `context` points to,
// so the PNG comes out whole even if it is delivered in several pieces.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// An RGB picture with the measurements of a good skin but the wrong format, so a refusal of it
// cannot come from its size.
std::vector<uint8_t> png_640x480() {
    std::vector<uint8_t> rgb(640 * 480 * 3, 90);
    std::vector<uint8_t> png;
    stbi_write_png_to_func(&append_bytes, &png, 640, 480, 3, rgb.data(), 640 * 3);
    return png;
}

// Each test gets its own settings store, temporary folder and mods folder, while the values the
// readers set are globals that outlive the test. That is why SetUp and TearDown put them back.
class ConsoleSkin : public ::testing::Test {
protected:
    void SetUp() override { replay_playing = false; }
    void TearDown() override {
        replay_playing = false;
        // What the readers kept goes back to the defaults of a game without a mod.
        read_console_section(PortJson{}, "");
        read_minimap_dots(PortJson{});
        read_selection_display_settings(PortJson{}, nullptr);
    }

    // The mod folder with its "hud.json" and files, made the active mod.
    void use_mod(const std::string&                                               hud_json,
                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files = {}) {
        // A failed write ends use_mod before the mod is made active, but the calling test goes on,
        // as a fatal gtest assertion leaves just the function it stands in.
        std::string error;
        ASSERT_TRUE(fixture::write_console_mod(mod_, hud_json, files, &error)) << error;
        // The active mod reads its layout from its data folder, not from the other mod's folder.
        mods_.add("mod", "{}");
        mods_.add("other", R"({"data": "data"})");
        mods_.use("other");
    }

    // Reads the whole log afresh, and gives an empty string while there is no file. The tests keep
    // the text from before a step and cut that length off the later text, which leaves the lines
    // the step added. This relies on the log growing and never being rewritten.
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    // Built from mods_, so it must stay declared after it. It has to match the "data" folder that
    // use_mod names for "other", and it ends in a slash because file names are appended to it
    // directly.
    std::string                     mod_ = mods_ / "other/data/";
};

TEST_F(ConsoleSkin, TheSkinSettingChoosesARaceOnlyForOneTwoAndThreeWhateverItsSize) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Settings 1 and 2 choose consoles 1 and 2, and 3 chooses console 0; the rest give -1, no
    // choice. Fractions are cut off, not rounded: 3.99 counts as 3 and gives 0. NaN, the
    // infinities and 1e300 fit no int, and converting them would be undefined in C++, so they have
    // to be sorted out before the conversion. The last row shows that a replay overrides a valid
    // 2.
    const struct {
        double value;
        bool   replay;
        int    choice;
    } cases[] = {
        {3, false, 0},       {1, false, 1},    {2, false, 2},     {0, false, -1},   {4, false, -1},
        {2.5, false, 2},     {3.99, false, 0}, {-1, false, -1},   {nan, false, -1}, {1e300, false, -1},
        {-1e300, false, -1}, {inf, false, -1}, {-inf, false, -1}, {2, true, -1},
    };
    for (const auto& c : cases) {
        settings_set_number("vantrell", "consoleSkin", c.value);
        replay_playing = c.replay;
        read_console_settings();
        EXPECT_EQ(console_race_choice(), c.choice) << c.value << (c.replay ? " in a replay" : "");
    }
    settings_.store().remove("vantrell", "consoleSkin");
    // The last case left the replay flag on, which gives -1 by itself. It is cleared so that it
    // cannot account for the result here.
    replay_playing = false;
    read_console_settings();
    EXPECT_EQ(console_race_choice(), -1) << "no setting";
}

TEST_F(ConsoleSkin, TheLayoutFlagIsOffOnlyForZero) {
    const struct {
        bool   set;
        double value;
        bool   flag;
    } cases[] = {{false, 0, true},
                 {true, 0, false},
                 {true, 1, true},
                 {true, -3, true},
                 {true, std::numeric_limits<double>::quiet_NaN(), true}};
    for (const auto& c : cases) {
        // The unset case must remove the key and not store its 0: a missing setting means on, a
        // stored 0 means off.
        if (c.set) {
            settings_set_number("vantrell", "consoleLayout", c.value);
        } else {
            settings_.store().remove("vantrell", "consoleLayout");
        }
        read_console_settings();
        EXPECT_EQ(console_layout_flag(), c.flag) << c.set << " " << c.value;
    }
    // The last case left the flag on, so reading false now shows that the setter takes effect
    // without another read of the settings.
    set_console_layout_flag(false);
    EXPECT_FALSE(console_layout_flag());
}

TEST_F(ConsoleSkin, ASkinLoadsOnlyWhenItIsAnEightBitPcxOf640By480InsideTheModsFolder) {
    const std::string          hud = R"({"console": {"toEdges": "yes", "fullMap": true, "art": {
        "skor": "skins/skor.pcx", "velkar": "short.pcx", "aurelic": "deep.pcx", "replay": "picture.png"}}})";
    const std::vector<uint8_t> rgb(640 * 480 * 3, 120);
    use_mod(hud, {{"skins/skor.pcx", fixture::console_skin_pcx(640, 480, 7)},
                  {"short.pcx", fixture::console_skin_pcx(640, 400, 7)},
                  {"deep.pcx", fixture::write_pcx_24(640, 480, rgb)},
                  {"picture.png", png_640x480()}});
    // Slots 0 to 2 are the races' skins and 3 is the replay's. The short file has the right depth
    // but 400 rows, and the deep one has the right size but 24 bits a pixel, so each tests one
    // condition. Slots 4 and -1 lie outside the range and are refused without a log line.
    const struct {
        int         slot;
        bool        loads;
        std::string line;
    } cases[] = {
        {0, true, ""},
        {1, false, "console: " + mod_ + "short.pcx is 640 by 400, not 640 by 480; 1.17's console shows"},
        {2, false, "console: " + mod_ + "deep.pcx is not a PCX of 8 bits a pixel; 1.17's console shows"},
        {3, false, "console: " + mod_ + "picture.png is not a PCX of 8 bits a pixel; 1.17's console shows"},
        {4, false, ""},
        {-1, false, ""},
    };
    for (const auto& c : cases) {
        const std::string before = log();
        uint8_t*          pixels = nullptr;
        int32_t           w = 0, h = 0;
        EXPECT_EQ(load_console_skin(c.slot, &pixels, &w, &h), c.loads) << c.slot;
        // The active state follows the latest load: slot 0 turns it on, and the failed load of
        // slot 1 turns it off again.
        EXPECT_EQ(console_skin_active(), c.loads) << c.slot;
        const std::string added = log().substr(before.size());
        EXPECT_EQ(added, c.line.empty() ? "" : c.line + "\n") << c.slot;
        if (c.loads) {
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
            EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 640 * 480),
                      fixture::console_skin_pixels(640, 480, 7));
            // The pixels of a successful load belong to the caller, who gives them back with
            // kovel_free. A failed load leaves the pointer null, with nothing to free.
            kovel_free(pixels, "test", __LINE__, 0);
        } else {
            EXPECT_EQ(pixels, nullptr) << c.slot;
        }
    }
    EXPECT_TRUE(console_layout().to_edges) << "a string is no boolean";
    EXPECT_TRUE(console_layout().full_map);
}

TEST_F(ConsoleSkin, TheArtNamesMakeSkinPathsInTheFolderAndANameOutsideItIsRefused) {
    // An empty name or a number means no skin and is passed over silently. "skins/../../x.pcx"
    // goes down one folder and up two, ending one above the mod's folder, so checking just the
    // start of a name would miss it. The doubled backslashes are a JSON escape in the raw strings
    // and a C++ escape in the expected lines; both stand for a single one.
    const struct {
        const char* art;
        std::string path;
        std::string line;
    } cases[] = {
        {R"("velkar.pcx")", mod_ + "velkar.pcx", ""},
        {R"("")", "", ""},
        {R"(12)", "", ""},
        {R"("../x.pcx")", "", "console: ../x.pcx leaves the mod's folder; 1.17's console shows"},
        {R"("skins/../../x.pcx")", "",
         "console: skins/../../x.pcx leaves the mod's folder; 1.17's console shows"},
        {R"("..\\x.pcx")", "", "console: ..\\x.pcx leaves the mod's folder; 1.17's console shows"},
        {R"("/etc/x.pcx")", "", "console: /etc/x.pcx leaves the mod's folder; 1.17's console shows"},
        {R"("C:\\x.pcx")", "", "console: C:\\x.pcx leaves the mod's folder; 1.17's console shows"},
    };
    // A file of the name outside the folder exists: refusing must not depend on its absence.
    ASSERT_TRUE(plat::write_file_atomic(tmp_ / "x.pcx", std::string_view("not read")));
    for (const auto& c : cases) {
        use_mod(std::string(R"({"console": {"art": {"velkar": )") + c.art + "}}}");
        // Taken after use_mod, so that anything logged while the mod is set up is not counted as
        // the load's.
        const std::string before = log();
        uint8_t*          pixels = nullptr;
        int32_t           w = 0, h = 0;
        EXPECT_FALSE(load_console_skin(1, &pixels, &w, &h)) << c.art;
        EXPECT_EQ(console_layout().skin_paths[1], c.path) << c.art;
        const std::string added = log().substr(before.size());
        if (c.line.empty()) {
            // The contained name has no file: the unreadable-skin line, naming the path in the folder.
            EXPECT_EQ(added, c.path.empty() ? ""
                                            : "console: " + c.path +
                                                  " is not a PCX of 8 bits a pixel; 1.17's console shows\n")
                << c.art;
        } else {
            // Compared as a whole: a refused name gives this one line and no second one about an
            // unreadable picture.
            EXPECT_EQ(added, c.line + "\n") << c.art;
        }
    }
}

TEST_F(ConsoleSkin, WithoutAModOrAReadableFileTheDefaultsHoldAndTheOtherReadersGetTheirMembers) {
    // The members for the minimap and the selection reach their readers, which report their own faults.
    use_mod(R"({"console": {"toEdges": false, "art": {"skor": "s.pcx"}},
                "minimap": {"dots": {"own": 17, "enemy": "red"}},
                "selection": {"circles": false, "healthBars": 1}})");
    uint8_t* pixels = nullptr;
    int32_t  w = 0, h = 0;
    // Slot 1 has no art here, so the load fails, yet it still reads the file and hands the members
    // on, as the checks below show.
    EXPECT_FALSE(load_console_skin(1, &pixels, &w, &h));
    EXPECT_FALSE(console_layout().to_edges);
    EXPECT_EQ(console_layout().skin_paths[0], mod_ + "s.pcx");
    EXPECT_EQ(minimap_dots.own, 17);
    // A bad member falls back to its default of -1 alone; "own" beside it keeps its 17.
    EXPECT_EQ(minimap_dots.enemy, -1);
    EXPECT_FALSE(selection_display().circles);
    EXPECT_TRUE(selection_display().health_bars);
    EXPECT_NE(log().find("minimap: dots' enemy is a palette number, 0 to 255\n"), std::string::npos) << log();
    EXPECT_NE(log().find("selection: healthBars is true or false\n"), std::string::npos) << log();

    const struct {
        const char* what;
        std::string json;  // empty: no mod at all
        std::string line;
    } cases[] = {
        {"no mod", "", ""},
        {"a file that does not parse", "{\"console\": ", "hud: hud.json does not read: "},
        {"an empty object", "{}", ""},
    };
    // The first round starts from the values set above, such as 17 for the own dot and circles
    // off. The defaults it expects must therefore be restored by the load itself, not just left
    // alone.
    for (const auto& c : cases) {
        if (c.json.empty()) {
            mods_.use("");
        } else {
            use_mod(c.json);
        }
        const std::string before = log();
        EXPECT_FALSE(load_console_skin(0, &pixels, &w, &h)) << c.what;
        EXPECT_TRUE(console_layout().to_edges) << c.what;
        EXPECT_FALSE(console_layout().full_map) << c.what;
        for (const std::string& path : console_layout().skin_paths) {
            EXPECT_EQ(path, "") << c.what;
        }
        EXPECT_EQ(minimap_dots.own, -1) << c.what;
        EXPECT_TRUE(selection_display().circles) << c.what;
        const std::string added = log().substr(before.size());
        // Just the start is compared, because the parser's own message follows it. An empty
        // expected line would match any text this way, so the next check makes sure that nothing
        // was logged in that case.
        EXPECT_EQ(added.substr(0, c.line.size()), c.line) << c.what;
        EXPECT_EQ(added.empty(), c.line.empty()) << c.what << ": " << added;
    }
    // A mod the setting names that is no longer installed is no mod either: the classic game, whose
    // built-in entry has no folder.
    mods_.use("gone");
    PortJson    document;
    // Starts out non-empty, so that the last check shows the call clearing it.
    std::string folder = "kept?";
    read_console_layout(document, folder);
    EXPECT_EQ(document.kind, kJsonAbsent);
    EXPECT_EQ(folder, "");
}

}  // namespace
