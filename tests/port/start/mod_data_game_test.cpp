// The active mod's data at start and in the games of the run, on the demo install with the fixture's mods
// folder: what the load logs and keeps (the success line with its counts, the failure line, the names and
// the fingerprint of the loaded data), the fingerprint's entries against a shell script's sha1sum, and the
// demo game with the demo mod: its hashes part from the classic game's and its replay gives every hash again,
// while a mod that does not load leaves the classic game as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/game/script_units.h"
#include "engine/net/net_slots.h"
#include "engine/shell/mod_data.h"
#include "engine/shell/mod_read.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/iscript.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modes.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modrows.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/formats/port_modsheet.h"
#include "port/replay/port_replay_extension.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_start_events.h"
#include "port/svc/svc_control.h"
#include "port/svc/svc_moddata.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_watch.h"
#include "tests/support/mods_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"
#include "tools/fixture/fixture_zip.h"

namespace {

constexpr uint32_t kFrames = 300;

using test_support::NoDisplay;

class ModData : public ::testing::Test {
protected:
    void SetUp() override {
        forget();
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }
    void TearDown() override {
        // The next test starts as a run that never loaded a mod, and its scripts never logged a line.
        mods_.use("");
        load_mod_data();
        forget();
        scripts_close_states();
        scripts_on        = 0;
        scripts_log_state = log_before_;
    }
    static void forget() {
        reset_mod_tables();
        // The sheets' colours are the install's, which the next test writes again.
        set_sheet_palette(SheetPalette{});
        mod_rules_on = 0;
        set_mod_requirement_lists(false);
    }

    // load: the mod with this id made the active one and its data loaded; what the load added to the log.
    std::string load(const std::string& id) {
        mods_.use(id);
        // The folder's modes are told when the mode list is first read, which the first load does: that is
        // the mode list's account, not the load's.
        installed_modes();
        const size_t before = log().size();
        load_mod_data();
        return log().substr(before);
    }
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<uint8_t> fingerprint() {
        std::vector<uint8_t> out(20);
        mod_data_fingerprint(out.data());
        return out;
    }
    DemoGameResult play() {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed        = 3;
        options.frame_cap   = kFrames;
        options.hash_frames = true;
        return play_demo_game(options);
    }

    ScriptsLog                      log_before_ = scripts_log_state;
    NoDisplay                       no_display_;
    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    std::string                     install_ = tmp_ / "install";
    DemoInstallSession              session_;
};

const std::vector<uint8_t> kZeros(20, 0);

// A demo install's images read, the shell loads the active mod's data into the tables, as the program's
// start does once its images are read.
TEST_F(ModData, ADemoInstallsImagesReadLoadTheActiveModsData) {
    test_support::EventWatch<DemoImagesRead, DemoImagesReadPlace> read(demo_images_read);
    EXPECT_TRUE(read.filled(DemoImagesReadPlace::shell));
    mods_.add("top", R"({"id": "top", "name": "Top", "data": "./"})");
    std::string error;
    ASSERT_TRUE(
        plat::write_file_atomic(mods_ / "top/types.json", R"({"units": {"a": {"base": 0}}})", &error));
    mods_.use("top");
    installed_modes();
    const size_t before = log().size();
    demo_images_read.raise({});
    EXPECT_EQ(read.heard.size(), 1u);
    EXPECT_NE(log().substr(before).find("mods: top's data: 1 units"), std::string::npos)
        << log().substr(before);
    EXPECT_NE(fingerprint(), kZeros);
}

TEST_F(ModData, TheLoadLogsWhatItLoadedOrWhyNotAndKeepsTheClassicDataOnFailure) {
    mods_.add("lib", R"({"id": "lib", "name": "Library", "version": "1.4", "data": "./"})");
    mods_.add("top", R"({"id": "top", "name": "Top", "data": "./", "depends": ["lib"]})");
    mods_.add("needy", R"({"id": "needy", "name": "Needy", "data": "./", "depends": ["absent"]})");
    std::string error;
    ASSERT_TRUE(
        plat::write_file_atomic(mods_ / "lib/types.json", R"({"weapons": {"dart": {"base": 0}}})", &error));
    ASSERT_TRUE(plat::write_file_atomic(mods_ / "top/types.json",
                                        R"({"units": {"a": {"base": 0}, "b": {"edit": 3}}})", &error));
    ASSERT_TRUE(plat::write_file_atomic(mods_ / "needy/types.json", "{}", &error));
    const struct {
        const char* mod;
        const char* line;  // the load's log line; "" for none
        const char* id;    // active_mod_id afterwards
        const char* name;
        const char* dependencies;
        int         new_units;  // rows in the store afterwards
    } cases[] = {
        {"demo-mod",
         "mods: tileset fenmoor: 1 colour, flags of 1 group and 0 megatiles, 1 picture\n"
         "mods: demo-mod's data: 8 units, 0 weapons, 1 flingy, 1 sprites, 1 images, 3 orders, 1 techs, "
         "0 upgrades, 3 sounds, 0 portraits, 4 scripts, 2 races, 17 edits\n",
         "demo-mod", "Demo Mod", "", 8},
        {"top",
         "mods: top's data, with lib 1.4: 1 units, 1 weapons, 0 flingy, 0 sprites, 0 images, 0 orders, "
         "0 techs, 0 upgrades, 0 sounds, 0 portraits, 0 scripts, 0 races, 1 edits\n",
         "top", "Top", "lib 1.4", 1},
        {"broken-mod",
         "mods: broken-mod's data does not load: in Broken Base, which it depends on: types.json does not "
         "read: ",
         "", "", "", 0},
        {"needy", "mods: needy's data does not load: ", "", "", "", 0},
        {"broken-script-mod", "mods: broken-script-mod's data does not load: scripts/x.lua:7: ", "", "", "",
         0},
        {"user", "", "", "", "", 0},  // it and the mod it needs bring no data
        {"", "", "", "", "", 0},      // the classic game
    };
    for (const auto& c : cases) {
        const std::string added = load(c.mod);
        if (*c.line == '\0') {
            EXPECT_EQ(added, "") << c.mod;
        } else if (c.line[std::strlen(c.line) - 1] == '\n') {
            EXPECT_EQ(added, c.line) << c.mod;
        } else {
            EXPECT_EQ(added.rfind(c.line, 0), 0u) << c.mod << ": " << added;
        }
        EXPECT_EQ(active_mod_id(), c.id) << c.mod;
        EXPECT_EQ(active_mod_name(), c.name) << c.mod;
        EXPECT_EQ(active_mod_dependencies(), c.dependencies) << c.mod;
        EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), static_cast<size_t>(c.new_units)) << c.mod;
        EXPECT_EQ(fingerprint() == kZeros, *c.id == '\0') << c.mod;
        EXPECT_EQ(mod_rules_on != 0, *c.id != '\0') << c.mod;
        if (*c.id == '\0') {
            // Nothing of a failed load stays behind: the store is as before it.
            for (int t = 0; t < kModTableCount; ++t) {
                EXPECT_TRUE(mod_tables().tables[t].new_rows.empty()) << c.mod << " " << t;
                EXPECT_TRUE(mod_tables().tables[t].edited_rows.empty()) << c.mod << " " << t;
            }
            EXPECT_EQ(mod_tables().row_counts[kModUnits], 228) << c.mod;
        }
    }
    load("needy");
    EXPECT_NE(mod_error_text().find("absent"), std::string::npos) << mod_error_text();
}

// sha1sum of the entries a shell script writes for the files: each name, its length as four bytes
// little-endian, its bytes.
// One entry of the fingerprint as a shell script writes it: the name, then (with a file) its 32-bit length
// and its bytes; an empty file path writes the name alone.
struct Entry {
    std::string name;
    std::string file;
};

std::string entries_sha1(const std::string& folder, const std::vector<Entry>& entries) {
    std::string script = "cd '" + folder + "' && { ";
    for (const Entry& e : entries) {
        script += "printf '%s' '" + e.name + "'; ";
        if (!e.file.empty()) {
            script += "n=$(wc -c < '" + e.file +
                      "'); for s in 0 8 16 24; do printf \"\\\\$(printf %03o $(( (n >> s) & 255 )))\"; done; "
                      "cat '" +
                      e.file + "'; ";
        }
    }
    script += "} | sha1sum | cut -c1-40";
    FILE* pipe = popen(script.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char line[64] = {};
    if (pipe != nullptr) {
        if (std::fgets(line, sizeof line, pipe) == nullptr) {
            line[0] = 0;
        }
        pclose(pipe);
    }
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string script_sha1(const std::string& folder, const std::vector<std::string>& files) {
    std::vector<Entry> entries;
    for (const std::string& f : files) {
        entries.push_back({f, f});
    }
    return entries_sha1(folder, entries);
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char        two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

TEST_F(ModData, TheFingerprintHashesTheDataFilesAsTheirEntriesAndNothingElse) {
    const std::string folder =
        mods_.add("printed", R"({"id": "printed", "name": "Printed", "data": "data"})");
    const std::string data = folder + "data/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(data + "sfx", &error)) << error;
    auto write = [&](const std::string& name, const std::string& text) {
        ASSERT_TRUE(plat::write_file_atomic(data + name, text, &error)) << error;
    };
    write("types.json", R"({"units": {"a": {"base": 0, "hit_points": 41}}})");
    write("sfx/bell.wav", "RIFF bell");
    rescan_mods();
    load("printed");
    ASSERT_EQ(active_mod_id(), "printed") << mod_error_text();
    const std::vector<uint8_t> alone = fingerprint();
    EXPECT_EQ(hex(alone), script_sha1(data, {"types.json"}));

    write("iscript.txt", "# the mod's scripts\n");
    load("printed");
    const std::vector<uint8_t> scripted = fingerprint();
    EXPECT_EQ(hex(scripted), script_sha1(data, {"types.json", "iscript.txt"}));
    EXPECT_NE(scripted, alone);

    const struct {
        const char* what;
        const char* file;
        const char* text;
        bool        changes;
    } cases[] = {
        {"one byte of types.json", "types.json", R"({"units": {"a": {"base": 0, "hit_points": 42}}})", true},
        {"one byte of the scripts", "iscript.txt", "# the mod's scriptz\n", true},
        {"a sound", "sfx/bell.wav", "RIFF bells", false},
    };
    for (const auto& c : cases) {
        load("printed");
        const std::vector<uint8_t> before = fingerprint();
        write(c.file, c.text);
        load("printed");
        EXPECT_EQ(fingerprint() != before, c.changes) << c.what;
    }
    // Two copies of the same folders give the same bytes.
    const std::vector<uint8_t> now = fingerprint();
    load("printed");
    EXPECT_EQ(fingerprint(), now);
    load("");
    EXPECT_EQ(fingerprint(), kZeros);
}

// A new image's files follow types.json in the fingerprint, rows in id order (their names' order): a GRP
// file under the name the row writes (found in any case), a sheet's pictures level by level in ascending
// scale with each team part after its part, and for a row with a missing file only that file's name.
TEST_F(ModData, TheFingerprintTakesEachNewImagesGrpFileOrSheetPictures) {
    const std::string folder =
        mods_.add("pictured", R"({"id": "pictured", "name": "Pictured", "data": "data"})");
    const std::string data = folder + "data/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(data + "art", &error)) << error;
    ASSERT_TRUE(plat::create_directories(data + "sheet", &error)) << error;
    auto write = [&](const std::string& name, const std::string& text) {
        ASSERT_TRUE(plat::write_file_atomic(data + name, text, &error)) << error;
    };
    const std::string types = R"({"images": {
        "ship": {"base": 0, "grp": "art/ship.grp"},
        "sail": {"base": 0, "frame": [8, 8],
                 "grp": {"2": "sheet/b.png", "1": ["sheet/a1.png", "sheet/a2.png"]},
                 "team": {"2": "sheet/tb.png", "1": ["sheet/t1.png", "sheet/t2.png"]}},
        "ghost": {"base": 0, "grp": "art/ghost.grp"},
        "plain": {"base": 0},
        "outside": {"base": 0, "grp": "../types.json"}}})";
    write("types.json", types);
    // Real pictures, as the reader decodes each one: cells of 8 x 8 at 1x (two parts of one row each) and
    // of 16 x 16 at 2x, two by two at both levels; each team part the size of its part.
    auto grp_of = [](int16_t colour) {
        fixture::GrpFrameImage frame;
        frame.width  = 8;
        frame.height = 8;
        frame.pixels.assign(64, colour);
        const std::vector<uint8_t> bytes = fixture::write_grp(8, 8, {frame});
        return std::string(bytes.begin(), bytes.end());
    };
    auto picture = [](int width, int height, uint8_t shade) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = shade;
        }
        const std::vector<uint8_t> bytes = fixture::png_rgba_picture(width, height, rgba);
        return std::string(bytes.begin(), bytes.end());
    };
    const struct {
        const char* name;
        int         width, height;
    } parts[] = {{"sheet/a1.png", 16, 8}, {"sheet/a2.png", 16, 8}, {"sheet/b.png", 32, 32},
                 {"sheet/t1.png", 16, 8}, {"sheet/t2.png", 16, 8}, {"sheet/tb.png", 32, 32}};
    write("art/SHIP.GRP", grp_of(20));
    for (const auto& part : parts) {
        write(part.name, picture(part.width, part.height, 40));
    }
    rescan_mods();
    load("pictured");
    ASSERT_EQ(active_mod_id(), "pictured") << mod_error_text();
    // Ids by name: ghost, outside, plain, sail, ship. A name that leaves the data folder names no file in it.
    EXPECT_EQ(hex(fingerprint()), entries_sha1(data, {{"types.json", "types.json"},
                                                      {"art/ghost.grp", ""},
                                                      {"../types.json", ""},
                                                      {"sheet/a1.png", "sheet/a1.png"},
                                                      {"sheet/t1.png", "sheet/t1.png"},
                                                      {"sheet/a2.png", "sheet/a2.png"},
                                                      {"sheet/t2.png", "sheet/t2.png"},
                                                      {"sheet/b.png", "sheet/b.png"},
                                                      {"sheet/tb.png", "sheet/tb.png"},
                                                      {"art/ship.grp", "art/SHIP.GRP"}}));

    const struct {
        const char*       file;
        const std::string bytes;
    } changes[] = {{"art/SHIP.GRP", grp_of(21)},
                   {"sheet/a2.png", picture(16, 8, 41)},
                   {"sheet/tb.png", picture(32, 32, 41)}};
    for (const auto& change : changes) {
        const std::vector<uint8_t> before = fingerprint();
        write(change.file, change.bytes);
        load("pictured");
        ASSERT_EQ(active_mod_id(), "pictured") << mod_error_text();
        EXPECT_NE(fingerprint(), before) << "a changed picture in " << change.file;
    }
    // One missing part draws the sheet as its base: only that name goes in.
    ASSERT_TRUE(plat::remove_file(data + "sheet/t1.png"));
    load("pictured");
    EXPECT_EQ(hex(fingerprint()), entries_sha1(data, {{"types.json", "types.json"},
                                                      {"art/ghost.grp", ""},
                                                      {"../types.json", ""},
                                                      {"sheet/t1.png", ""},
                                                      {"art/ship.grp", "art/SHIP.GRP"}}));
    // A GRP shorter than its header does not read: the load fails and the fingerprint is zero.
    write("art/SHIP.GRP", "short");
    EXPECT_NE(load("pictured")
                  .find("mods: pictured's data does not load: images ship's grp art/ship.grp does "
                        "not read\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(fingerprint(), kZeros);
}

TEST_F(ModData, TheDemoModChangesTheGameAndItsReplayGivesEveryHashAgain) {
    const DemoGameResult classic = play();
    ASSERT_TRUE(classic.ready) << classic.error;
    ASSERT_EQ(classic.hashes.size(), kFrames);
    const int32_t classic_fields = units_dat.hit_points[fixture::kDemoMinerals];

    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const DemoGameResult modded = play();
    ASSERT_TRUE(modded.ready) << modded.error;
    ASSERT_EQ(modded.hashes.size(), kFrames);
    EXPECT_NE(modded.hashes, classic.hashes);
    // The game's tables hold the mod's rows: the tougher fields, the new unit type and the new tech.
    EXPECT_EQ(units_dat.hit_points[fixture::kDemoMinerals], 4000 * 256);
    EXPECT_EQ(unit_type_count_value, 264)
        << "the warden, the runner, the Tidewright's and Skor-like buildings and the barge";
    EXPECT_EQ(units_dat.hit_points[256], 90 * 256);
    EXPECT_EQ(tech_count_value, 46);
    // The requirement checks read the mod's lists: the warden is trained at the Velkar hall.
    EXPECT_EQ(unit_type_producer(256), 106);
    // The mod's picture sheet is cut into frames of the install's colours: a cross and a square.
    const GrpHeader* sheet = mod_image_grp(row_id_by_name(kModImages, "warden_sheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(grp_frame_count(sheet), 2);
    EXPECT_EQ(sheet->width, 8);
    const std::vector<uint8_t> drawn = fixture::demo_sheet_pixels();
    for (int f = 0; f < 2; ++f) {
        const GrpFrame&      record = grp_frames(sheet)[f];
        std::vector<int16_t> pixels;
        ASSERT_TRUE(grp_decode_frame(sheet, f, &pixels));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= record.x && x < record.x + record.width && y >= record.y &&
                                    y < record.y + record.height;
                const int16_t value =
                    inside ? pixels[static_cast<size_t>(y - record.y) * record.width + (x - record.x)] : -1;
                const bool opaque =
                    drawn[(static_cast<size_t>(y) * fixture::kDemoSheetWidth + f * 8 + x) * 4 + 3] != 0;
                EXPECT_EQ(value >= 16 && value < 200, opaque) << f << " " << x << " " << y;
            }
        }
    }

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, modded.hashes);

    // A mod that does not load leaves the classic game, frame for frame.
    load("broken-mod");
    EXPECT_EQ(active_mod_id(), "");
    const DemoGameResult after_broken = play();
    ASSERT_TRUE(after_broken.ready) << after_broken.error;
    EXPECT_EQ(after_broken.hashes, classic.hashes);
    EXPECT_EQ(unit_type_count_value, kClassicUnitTypes);
    EXPECT_EQ(units_dat.hit_points[fixture::kDemoMinerals], classic_fields);
    EXPECT_EQ(unit_type_producer(256), kClassicUnitTypes);
}

// A replay names the mod's data by its fingerprint and the mods it was loaded with: a run whose files of the
// same mod differ by one byte refuses to play it, as it would go out of step, unless the player turned the
// check off; a refusal names the dependency that differs when one does.
TEST_F(ModData, AReplayOfAnotherVersionOfTheModsDataIsRefusedUnlessTheCheckIsOff) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const DemoGameResult modded = play();
    ASSERT_TRUE(modded.ready) << modded.error;
    const std::string replay = settings_.folder() + "maps/replays/LastReplay.rep";

    // A blank after types.json's last byte: the same game, other data.
    std::vector<uint8_t> types;
    ASSERT_TRUE(plat::read_file(mods_ / "demo-mod/data/types.json", types));
    types.push_back(' ');
    std::string error;
    ASSERT_TRUE(
        plat::write_file_atomic(mods_ / "demo-mod/data/types.json", types.data(), types.size(), &error))
        << error;
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const DemoGameResult refused = play_demo_replay(replay, true);
    EXPECT_FALSE(refused.ready);
    EXPECT_NE(refused.error.find("another version of the mod demo-mod's data"), std::string::npos)
        << refused.error;

    settings_set_number("vantrell", "checkModFingerprint", 0);
    const DemoGameResult unchecked = play_demo_replay(replay, true);
    ASSERT_TRUE(unchecked.ready) << unchecked.error;
    EXPECT_EQ(unchecked.hashes, modded.hashes);
    std::vector<uint8_t> lines;
    ASSERT_TRUE(plat::read_file(settings_.folder() + "vantrell_replay.log", lines));
    EXPECT_NE(
        std::string(lines.begin(), lines.end())
            .find("played with another version of the mod demo-mod's data: the fingerprint check is off"),
        std::string::npos);
    settings_set_number("vantrell", "checkModFingerprint", 1);

    // The record of a mod with a dependency holds its text; a run with another version of it says so.
    mods_.add("lib", R"({"id": "lib", "name": "Library", "version": "1.4", "data": "./"})");
    mods_.add("top", R"({"id": "top", "name": "Top", "data": "./", "depends": ["lib"]})");
    ASSERT_TRUE(
        plat::write_file_atomic(mods_ / "lib/types.json", R"({"weapons": {"dart": {"base": 0}}})", &error));
    ASSERT_TRUE(
        plat::write_file_atomic(mods_ / "top/types.json", R"({"units": {"a": {"base": 0}}})", &error));
    load("top");
    ASSERT_EQ(active_mod_dependencies(), "lib 1.4") << mod_error_text();
    uint8_t record[kRuleRecordSize];
    build_rule_record(record);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + kRuleModDependAt), "lib 1.4");
    EXPECT_EQ(check_rule_record(record, sizeof record, nullptr), nullptr);
    const struct {
        const char* manifest;
        const char* types;
        const char* refusal;
    } cases[] = {
        {R"({"id": "lib", "name": "Library", "version": "1.5", "data": "./"})",
         R"({"weapons": {"dart": {"base": 1}}})", "the mod top with lib 1.4, where this run has lib 1.5"},
        {R"({"id": "lib", "name": "Library", "version": "1.4", "data": "./"})",
         R"({"weapons": {"dart": {"base": 2}}})", "another version of the mod top's data"},
    };
    for (const auto& c : cases) {
        mods_.add("lib", c.manifest);
        ASSERT_TRUE(plat::write_file_atomic(mods_ / "lib/types.json", c.types, &error));
        load("top");
        ASSERT_EQ(active_mod_id(), "top") << mod_error_text();
        const char* said = check_rule_record(record, sizeof record, nullptr);
        ASSERT_NE(said, nullptr) << c.refusal;
        EXPECT_STREQ(said, c.refusal);
    }
}

// The demo game ends by the melee rule before run-demo's cap of 30,000 frames, with the demo mod and without
// it. Each later wave of the melee scripts was sent and, in the same step, its force cleared for the next,
// which made the staging captain idle again: the wave stood where it had gathered. Seeds 2 and 4 without
// the mod then ran to frames 34,102 and 33,761, the scripts' last stage; with the mod seed 3 ran to frame
// 34,102 (from frame 7,500 the loser kept two buildings and a worker while the winner's army idled), as long
// as the builder of a gas building also lost the clean-up that gives it its ground collision back.
TEST_F(ModData, TheDemoGameEndsBeforeTheDemoRunsCapWithTheDemoModAndWithout) {
    struct Case {
        const char* mod;
        uint32_t    seed;
    };
    for (const Case c : {Case{"", 2}, Case{"", 4}, Case{"demo-mod", 3}}) {
        SCOPED_TRACE(std::string(c.mod) + " seed " + std::to_string(c.seed));
        load(c.mod);
        ASSERT_EQ(active_mod_id(), c.mod) << mod_error_text();
        DemoGameOptions options;
        options.map               = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed              = c.seed;
        options.frame_cap         = 30000;
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_TRUE(game.ended) << game.outcome;
        EXPECT_TRUE(game.winner == 1 || game.winner == 2) << game.outcome;
        std::printf("%s seed %u ended at frame %u\n", c.mod, c.seed, game.frames);
    }
}

// The demo mod's scripts run in its games: game start on the first frame, the director every 24 frames from
// frame 0 and the failing game tick on frames 23, 47, ...; each game starts its scripts anew, so two games
// give the same lines and the same hashes, and a game without the mod keeps none of them.
TEST_F(ModData, TheDemoModsScriptsRunInEveryGameFromAFreshStart) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const DemoGameResult first = play();
    ASSERT_TRUE(first.ready) << first.error;
    const std::vector<std::string> lines(scripts_log_state.lines.begin(), scripts_log_state.lines.end());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "frame 0: game start 0");
    EXPECT_EQ(lines[1], "frame 0: director 0 0 -1 0 0 0 0");
    EXPECT_EQ(lines[2], "frame 23: scripts/b.lua:3: the clock has no hands at frame 23 (game tick, tick)");
    EXPECT_EQ(lines[3], "frame 24: director 24 1 -1 0 0 0 0");
    // One scripts frame a logic frame; the game's tick failed on each 24th of them.
    const uint32_t frames = script_state().header_area->header.frame;
    EXPECT_GE(frames, kFrames);
    EXPECT_EQ(scripts_log_state.game_errors, static_cast<int32_t>(frames / 24));
    EXPECT_NE(log().find("scripts: frame 47: scripts/b.lua:3: the clock has no hands at frame 47 (game tick, "
                         "tick)\n"),
              std::string::npos);

    const DemoGameResult second = play();
    ASSERT_TRUE(second.ready) << second.error;
    EXPECT_EQ(std::vector<std::string>(scripts_log_state.lines.begin(), scripts_log_state.lines.end()),
              lines);
    EXPECT_EQ(second.hashes, first.hashes);

    // Without the script API the scripts change nothing in the game: the same mod without its scripts plays
    // the same game, every domain but the one that holds the scripts' block alike on every frame.
    const std::string plain =
        mods_.add("demo-unscripted", R"({"id": "demo-unscripted", "name": "Demo Unscripted", "data": "./"})");
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(plain + "types.json", R"({
  "units": {
    "hard_fields": {"edit": 176, "hit_points": 4000},
    "demo_warden": {"base": 7, "hit_points": 90, "requires": [{"at": 106}],
                    "aura": {"status": "tide_might", "radius": 96, "every": 2}},
    "fen_runner": {"base": 0, "name": "Fen Runner", "hit_points": 50, "requires": [{"at": 106}]},
    "tide_pylon": {"base": 109, "name": "Tide Pylon", "idle_order": 164, "ai_idle_order": 164,
                   "requires": [{"at": 106}]},
    "tide_well": {"base": 110, "name": "Tide Well", "flags": ["building", "resource_container"]},
    "tide_forge": {"base": 113, "name": "Tide Forge", "flags": ["building", "requires_psi"]},
    "tide_mound": {"base": 143, "name": "Tide Mound"},
    "tide_hive": {"base": 131, "name": "Tide Hive"},
    "fen_guard": {"edit": 0, "space_required": 1},
    "fen_wing": {"edit": 8, "space_required": 255},
    "weir_barge": {"base": 8, "name": "Fen Barge", "space_provided": 4, "space_required": 255}
  },
  "sounds": {
    "tide_call": {"file": "sfx/chime.wav", "priority": 4, "subtitle": "The tide answers.", "min_interval": 0},
    "tide_hush": {"file": "sfx/chime.wav", "priority": 4, "subtitle": "Low water."},
    "tide_toll": {"file": "sfx/chime.wav", "priority": 4, "min_interval": 500}
  },
  "techs": {
    "warden_drill": {"base": 0, "name": "Warden Drill", "requires": [{"at": 113}, [7, "demo_warden"]]}
  },
  "statuses": {
    "mired": {"name": "Mired", "duration": 2, "move_speed": -50, "side": "bad", "look": {"kind": "slow"}},
    "fen_rot": {"name": "Fen Rot", "duration": 3, "damage_per_second": 2, "look": {"kind": "dot", "hue": "#5a7d2a"}},
    "tide_might": {"name": "Tide Might", "duration": 3, "stacking": "stack", "max_stacks": 3, "damage_dealt": 10},
    "ebb": {"name": "Ebb", "duration": 1, "armor": -1}
  },
  "weapons": {
    "mire_shot": {"edit": 0, "status": "mired"}
  },
  "orders": {
    "tide_surge": {"edit": 150, "blocks": [{"do": "wait", "seconds": 0.5, "blocks": [{"do": "status", "radius": 96, "status": "fen_rot"}]}]}
  },
  "races": {
    "marshfolk": {
      "name": "Marshfolk", "base": "velkar", "console": "aurelic", "music": "skor",
      "start": [{"unit": 106}, {"unit": 7, "count": 3}, {"unit": "fen_runner", "count": 2}],
      "units": ["fen_runner"], "without": [8], "ai": {"velkar_text_1": "fen_runner"}
    },
    "tidewright": {
      "name": "Tidewright", "base": "velkar", "units": ["tide_pylon", "tide_well", "tide_forge"],
      "rules": {"build": "warp", "power": true, "power_from": ["tide_pylon"]},
      "advisor": {"race": "skor", "lines": {"minerals": "tide_call", "unpowered": "tide_hush"}}
    }
  }
})",
                                        &error))
        << error;
    const auto domain_hashes = [&] {
        std::vector<PortStateHash> hashes;
        DemoGameOptions            options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed        = 3;
        options.frame_cap   = kFrames;
        options.after_frame = [&](uint32_t) {
            PortStateHash hash;
            hash_game_state(&hash);
            hashes.push_back(hash);
        };
        EXPECT_TRUE(play_demo_game(options).ready);
        return hashes;
    };
    const std::vector<PortStateHash> scripted = domain_hashes();
    EXPECT_EQ(scripts_on, 1);
    load("demo-unscripted");
    ASSERT_EQ(active_mod_id(), "demo-unscripted") << mod_error_text();
    const std::vector<PortStateHash> unscripted = domain_hashes();
    EXPECT_EQ(scripts_on, 0);
    ASSERT_EQ(scripted.size(), unscripted.size());
    ASSERT_FALSE(scripted.empty());
    for (size_t i = 0; i < scripted.size(); ++i) {
        ASSERT_EQ(state_hash_difference(scripted[i], unscripted[i]) & ~(1u << kDomainObjects), 0u) << i;
    }
    EXPECT_NE(state_hash_difference(scripted.back(), unscripted.back()), 0u);
    load("demo-mod");

    // A game not by the mod's rules runs none of its scripts.
    mod_rules_on = 0;
    ASSERT_TRUE(play().ready);
    EXPECT_EQ(scripts_on, 0);
    EXPECT_FALSE(scripts_have_game_state());
    EXPECT_TRUE(scripts_log_state.lines.empty());
    mod_rules_on = 1;

    // A game without the mod: the last game's scripts and their lines are gone.
    mods_.use("");
    load_mod_data();
    ASSERT_TRUE(play().ready);
    EXPECT_EQ(scripts_on, 0);
    EXPECT_FALSE(scripts_have_game_state());
    EXPECT_TRUE(scripts_log_state.lines.empty());
}

// The first game registers the trace's command, which answers for the game that ran: the trace off without
// --mode-trace, the scripts' frame where the game stopped.
TEST_F(ModData, TheScriptTraceCommandAnswersForTheGameThatRan) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const DemoGameResult game = play();
    ASSERT_TRUE(game.ready) << game.error;
    PortJson request;
    ASSERT_TRUE(json_parse("{}", request));
    std::string members;
    ASSERT_TRUE(run_control_command("script_trace", request, members)) << members;
    PortJson reply;
    ASSERT_TRUE(json_parse("{" + members + "}", reply)) << members;
    EXPECT_FALSE(json_member(reply, "on").flag);
    EXPECT_EQ(json_member(reply, "frame").number, script_state().header_area->header.frame);
    EXPECT_TRUE(json_member(reply, "rows").elements.empty());
}

TEST_F(ModData, TheModsScriptsCompileBehindTheProgramAndItsRowsNameThemByName) {
    const std::string folder =
        mods_.add("scripted", R"({"id": "scripted", "name": "Scripted", "data": "./"})");
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(
        folder + "types.json", R"({"images": {"glow": {"base": 0, "script": "GlowScript"}}})", &error));
    ASSERT_TRUE(plat::write_file_atomic(folder + "iscript.txt", R"(start:
       playfram 0
       end
.headerstart
Name GlowScript
Type 0
Init start
Death [NONE]
.headerend
)",
                                        &error));
    const uint32_t    before = iscript_program_length();
    const std::string line   = load("scripted");
    ASSERT_EQ(active_mod_id(), "scripted") << line;
    // The count of scripts is of the mod's Luau files; its animation scripts count in the script map.
    EXPECT_NE(line.find(", 0 scripts,"), std::string::npos) << line;
    ASSERT_EQ(mod_tables().script_ids.count("GlowScript"), 1u);
    const int32_t id = mod_tables().script_ids.at("GlowScript");
    EXPECT_EQ(id, kFirstModScriptId);
    EXPECT_GT(iscript_program_length(), before);
    const std::vector<PortModRow>& images = mod_tables().tables[kModImages].new_rows;
    ASSERT_EQ(images.size(), 1u);
    PortJson glow;
    ASSERT_TRUE(row_as_json("images", "glow", &glow));
    EXPECT_EQ(json_member(glow, "script").number, id);

    // A script that does not compile fails the load, and the program is iscript.bin's again.
    ASSERT_TRUE(plat::write_file_atomic(folder + "iscript.txt", "start:\n       playfram\n", &error));
    const std::string failed = load("scripted");
    EXPECT_NE(failed.find("mods: scripted's data does not load: iscript.txt, line 2: "), std::string::npos)
        << failed;
    EXPECT_EQ(iscript_program_length(), before);
    EXPECT_EQ(mod_script_count(), 0);
}

TEST_F(ModData, RowsGoIntoTheEnginesColumnsWhereTheBuildHasRoomForThem) {
    // More new weapons than the engine's weapon table has room for: the mod tables take them, the engine's
    // columns do not.
    std::string types = R"({"weapons": {)";
    for (int i = 0; i < 900; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s\"w%03d\": {\"base\": 0, \"damage\": %d}", i == 0 ? "" : ", ", i,
                      10 + i % 50);
        types += name;
    }
    types += R"(}, "portraits": {"face": {"edit": 3, "idle": "faces/new", "idle_chances": [9, 9, 9, 9]}}})";
    const std::string folder = tmp_ / "wide/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder, &error)) << error;
    ASSERT_TRUE(read_mod_types("wide", folder, &types, nullptr, nullptr)) << mod_error_text();
    const std::vector<PortModRow>& weapons = mod_tables().tables[kModWeapons].new_rows;
    ASSERT_EQ(weapons.size(), 900u);
    ASSERT_TRUE(write_row_to_engine(kModWeapons, weapons.front())) << mod_error_text();
    EXPECT_EQ(weapons_dat.damage[131], 10);
    const PortModRow& last = weapons.back();
    ASSERT_GE(last.id, kWeaponRoom);
    EXPECT_FALSE(write_row_to_engine(kModWeapons, last));
    EXPECT_EQ(mod_error_text(), "weapons w899.label is past the rows the build holds");

    // A classic portrait's videos stay the engine's own: only its other columns are written.
    const PortModRow& face    = mod_tables().tables[kModPortraits].edited_rows.at(0);
    const uint32_t    idle    = portrait_dat.idle[3];
    const uint32_t    talking = portrait_dat.talking[3];
    ASSERT_TRUE(write_row_to_engine(kModPortraits, face)) << mod_error_text();
    EXPECT_EQ(portrait_dat.idle[3], idle);
    EXPECT_EQ(portrait_dat.talking[3], talking);
    EXPECT_EQ(portrait_dat.chances[0][3], 9);
}

// The demo mod's scripts are on in its game: the warden's hooks are in use, what the scripts keep is in the
// state hash and in snapshots, goes into a saved game and comes back with it, while the scripts of a mod that
// does not load never reach one.
TEST_F(ModData, TheScriptsStateOfTheDemoModsGameIsSavedAndComesBackWithTheLoad) {
    constexpr int32_t kSnapshotSet = 7;
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    ASSERT_EQ(hook_table().files.size(), 4u);
    const std::string path = settings_.folder() + "scripted.snx";
    std::string       save_error;
    DemoGameOptions   options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed        = 3;
    options.frame_cap   = 40;
    options.watcher     = true;
    options.after_frame = [&](uint32_t frame) {
        if (frame != 30) {
            return;
        }
        EXPECT_EQ(scripts_on, 1);
        ASSERT_NE(scripts_unit_hooks(256), nullptr);
        EXPECT_EQ(scripts_unit_hooks(256)->on_hit, "on_hit");
        EXPECT_EQ(scripts_unit_hooks(256)->tick_frames, 48);
        EXPECT_EQ(scripts_game_hooks().tick, "tick");
        // What a script would keep: the game's value "hits" of 3, and a unit's record.
        ScriptHeaderArea& area = *script_state().header_area;
        area.header.frame      = 30;
        area.header.name_count = 1;
        std::strcpy(area.names[0], "hits");
        area.header.game_values[0].name = 1;
        area.header.game_values[0].kind = kKeptNumber;
        set_kept_value_number(area.header.game_values[0], 3);
        ASSERT_NE(scripts_unit_record(2, 2), nullptr);
        scripts_unit_record(2, 2)->owned = 1;
        // One kept value that differs between two copies shows in the state hash, in the objects' domain.
        PortStateHash kept, changed;
        hash_game_state(&kept);
        set_kept_value_number(area.header.game_values[0], 4);
        hash_game_state(&changed);
        EXPECT_EQ(state_hash_difference(kept, changed), 1u << kDomainObjects);
        // A snapshot holds the block with the engine's tables: going back to it gives the earlier value back.
        take_snapshot(kSnapshotSet, frame);
        set_kept_value_number(area.header.game_values[0], 3);
        EXPECT_EQ(restore_snapshot(kSnapshotSet, frame, false), static_cast<int32_t>(frame));
        EXPECT_EQ(kept_value_number(area.header.game_values[0]), 4.0);
        clear_snapshots(kSnapshotSet);
        set_kept_value_number(area.header.game_values[0], 3);
        const uint8_t type   = player_slots[0].type;
        player_slots[0].type = static_cast<uint8_t>(kSlotHumanOccupied);
        set_save_path_override(path.c_str());
        if (save_game(1, "Scripted", 0) != 1) {
            save_error = saved_game_error();
        }
        set_save_path_override(nullptr);
        player_slots[0].type = type;
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(save_error, "");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(path, bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("VQLU"), std::string::npos);

    // Another game clears the block (its director keeps a value of its own); the load brings the saved one
    // back.
    ASSERT_TRUE(play().ready);
    EXPECT_EQ(script_state().header_area->header.name_count, 1);
    EXPECT_STREQ(script_state().header_area->names[0], "director runs");
    ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << saved_game_error();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1) << saved_game_error();
    const ScriptHeaderArea& loaded = *script_state().header_area;
    EXPECT_EQ(loaded.header.frame, 30u);
    EXPECT_STREQ(loaded.names[0], "hits");
    EXPECT_EQ(kept_value_number(loaded.header.game_values[0]), 3.0);
    EXPECT_TRUE(scripts_unit_owned(2, 2));
    // The loaded game has started already: its next frame goes on from the saved one without game start.
    EXPECT_EQ(loaded.header.started, 1);
    EXPECT_TRUE(scripts_have_game_state());
    enable_game_random(true);
    game_logic_frame();
    enable_game_random(false);
    EXPECT_EQ(loaded.header.frame, 31u);
    for (const std::string& line : scripts_log_state.lines) {
        EXPECT_EQ(line.find("game start"), std::string::npos) << line;
    }
    set_game_clock([] { return int32_t{1000}; });
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
    close_saved_game();
    clear_restoring_flag();

    load("broken-script-mod");
    EXPECT_EQ(active_mod_id(), "");
    EXPECT_TRUE(hook_table().files.empty()) << "a load that failed keeps none of its scripts";
    ASSERT_TRUE(play().ready);
    EXPECT_EQ(scripts_on, 0);
}

// The demo mod's director keeps a count of its runs, draws one of the two computers at frame 1680 and has it
// win: the game ends there with that winner, the same in a second game and in the game's replay, and the
// count it kept goes into a saved game made on the way and comes back with its load.
TEST_F(ModData, TheDemoModsScriptEndsTheGameAtTheFrameItChoseWithTheWinnerItDrew) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const std::string path = settings_.folder() + "counted.snx";
    std::string       save_error;
    DemoGameOptions   options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed        = 3;
    options.frame_cap   = 2000;
    options.hash_frames = true;
    options.after_frame = [&](uint32_t frame) {
        if (frame != 250) {
            return;
        }
        const uint8_t type   = player_slots[0].type;
        player_slots[0].type = static_cast<uint8_t>(kSlotHumanOccupied);
        set_save_path_override(path.c_str());
        if (save_game(1, "Counted", 0) != 1) {
            save_error = saved_game_error();
        }
        set_save_path_override(nullptr);
        player_slots[0].type = type;
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(save_error, "");
    EXPECT_TRUE(game.ended);
    EXPECT_EQ(game.frames, 1679u);
    std::string winner_line;
    for (const std::string& line : scripts_log_state.lines) {
        if (line.find("the winner is player") != std::string::npos) {
            winner_line = line;
        }
    }
    ASSERT_FALSE(winner_line.empty());
    // The director ran on frames 0, 24, ..., 1680: its 71st run drew the winner.
    ASSERT_EQ(winner_line.substr(0, winner_line.find("player ")), "frame 1680: the winner is ");
    const int drawn = std::stoi(winner_line.substr(winner_line.find("player ") + 7));
    EXPECT_EQ(winner_line.substr(winner_line.find(" after")), " after 71 runs");
    EXPECT_TRUE(drawn == 1 || drawn == 2) << winner_line;
    EXPECT_EQ(game.winner, drawn);
    // The run's outcome lines: the drawn computer won, the other lost.
    const auto outcome_of = [&](int slot) {
        const std::string head = "player " + std::to_string(slot + 1) + " (";
        const size_t      at   = game.outcome.find(head);
        return at == std::string::npos ? std::string()
                                       : game.outcome.substr(at, game.outcome.find('\n', at) - at);
    };
    EXPECT_NE(outcome_of(drawn).find("computer): victory"), std::string::npos) << game.outcome;
    EXPECT_NE(outcome_of(3 - drawn).find("computer): defeat"), std::string::npos) << game.outcome;
    EXPECT_GT(get_random_call_count(240), 0);

    // The game played again, from its replay in the same process: every frame's hash and the winner again.
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, game.hashes);
    EXPECT_EQ(replayed.winner, drawn);

    // The saved game of frame 250 holds the count of the director's eleven runs by then.
    ASSERT_TRUE(play().ready);
    ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << saved_game_error();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1) << saved_game_error();
    const ScriptHeaderArea& loaded = *script_state().header_area;
    ASSERT_EQ(loaded.header.name_count, 1);
    EXPECT_STREQ(loaded.names[0], "director runs");
    EXPECT_EQ(loaded.header.game_values[0].name, 1);
    EXPECT_EQ(loaded.header.game_values[0].kind, kKeptNumber);
    EXPECT_EQ(kept_value_number(loaded.header.game_values[0]), 11.0);
    set_game_clock([] { return int32_t{1000}; });
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
    close_saved_game();
    clear_restoring_flag();
}

// The demo mod's warden card casts three scripted orders: its game's hooks hold the ward's toggle and drain,
// the chant's channel and the lash's charges, and the cards give the lash to the warden's autocast and to
// the computer's casts with the card's ai call and period.
TEST_F(ModData, TheDemoModsWardenCardGivesItsOrdersHooksAutocastAndComputerCasts) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const int                    ward  = type_id_by_name("orders", "tide_ward");
    const int                    chant = type_id_by_name("orders", "tide_chant");
    const int                    lash  = type_id_by_name("orders", "tide_lash");
    std::vector<ScriptCastEntry> autocast, computer;
    DemoGameOptions              options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed        = 3;
    options.frame_cap   = 4;
    options.watcher     = true;
    options.after_frame = [&](uint32_t frame) {
        if (frame != 2) {
            return;
        }
        const PortOrderHooks* w = scripts_order_hooks(ward);
        const PortOrderHooks* c = scripts_order_hooks(chant);
        const PortOrderHooks* l = scripts_order_hooks(lash);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(w->is_toggle, 1);
        EXPECT_EQ(w->drain, 2 * 256);
        EXPECT_EQ(c->is_channel, 1);
        EXPECT_EQ(c->channel_frames, 24);
        EXPECT_EQ(c->channel_duration, 72);
        EXPECT_EQ(l->charges, 2);
        EXPECT_EQ(l->cooldown, 48);
        autocast = scripts_autocast_list();
        computer = scripts_cast_ai_list();
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(autocast.size(), 1u);
    EXPECT_EQ(autocast[0].unit_type, 256);
    EXPECT_EQ(autocast[0].order, lash);
    EXPECT_EQ(autocast[0].targets_unit, 1);
    ASSERT_EQ(computer.size(), 1u);
    EXPECT_EQ(computer[0].order, lash);
    EXPECT_EQ(computer[0].function, "lash_ai");
    EXPECT_EQ(computer[0].frames, 48);
}

}  // namespace
