// What a game's mod data leaves in the engine's tables lasts for that game alone. A push read over the demo
// mod (a field edited again and a unit of its own) is put away by the next game's set-up, which then plays
// the mod's own game hash for hash, and by the state loop's call after a game, which puts the classic rows
// back into the engine's tables and the mod's new rows with them; a game without the mod's rules after one
// with them has the classic rows of the tables read once at start as well as of those read for each game.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/shell/mod_data.h"
#include "engine/shell/mod_read.h"
#include "engine/sprites/CImage.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr uint32_t kFrames = 120;
constexpr int      kFields = 176;  // the mineral fields the demo mod makes tougher (4,000 points)

class ModPutAway : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mods_.use("demo-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    }

    DemoGameResult play() const {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed        = 3;
        options.frame_cap   = kFrames;
        options.hash_frames = true;
        return play_demo_game(options);
    }

    // push: what a push does with its types text: the data before it kept, the text read over the loaded
    // data, the counts and the rows into the engine's tables, the pushed data live under its name.
    void push(const std::string& name, const std::string& types) {
        keep_data_before_pushes();
        const std::string folder = tmp_ / (name + "/");
        std::string       error;
        ASSERT_TRUE(plat::create_directories(folder, &error)) << error;
        const std::string no_animation;
        ASSERT_TRUE(read_mod_types(name, folder, &types, &no_animation, nullptr)) << mod_error_text();
        update_table_counts();
        for (int t = 0; t < kModTableCount; ++t) {
            for (const auto* rows : {&mod_tables().tables[t].new_rows, &mod_tables().tables[t].edited_rows}) {
                for (const PortModRow& row : *rows) {
                    ASSERT_TRUE(write_row_to_engine(t, row)) << mod_error_text();
                }
            }
        }
        pushes_live    = 1;
        last_push_name = name;
    }

    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static size_t count_of(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }
    static int64_t hit_points_of(int table, const std::vector<uint8_t>& values) {
        PortModRow row;
        row.values                       = values;
        const std::span<const uint8_t> c = mod_row_column(table, row, mod_column_by_key(table, "hit_points"));
        int64_t                        v = 0;
        for (size_t i = c.size(); i-- > 0;) {
            v = v << 8 | c[i];
        }
        return v;
    }
};

const std::string kPush = R"({"units": {"softer_fields": {"edit": 176, "hit_points": 3000},
                                         "gen_skiff": {"base": 0, "hit_points": 70}}})";

TEST_F(ModPutAway, TheNextGamesSetUpPutsAPushAwayAndPlaysTheModsOwnGame) {
    const DemoGameResult own = play();
    ASSERT_TRUE(own.ready) << own.error;
    ASSERT_EQ(own.hashes.size(), kFrames);
    const size_t units  = mod_tables().tables[kModUnits].new_rows.size();
    const size_t edits  = mod_tables().tables[kModUnits].edited_rows.size();
    const auto   loaded = mod_tables().mod_load_index;

    push("softer push", kPush);
    EXPECT_EQ(units_dat.hit_points[kFields], 3000 * 256) << "the push is in the engine's tables";
    ASSERT_GE(row_id_by_name(kModUnits, "gen_skiff"), 256);

    const DemoGameResult after = play();
    ASSERT_TRUE(after.ready) << after.error;
    EXPECT_EQ(after.hashes, own.hashes) << "the game after a push plays the mod's data alone";
    EXPECT_EQ(pushes_live, 0);
    EXPECT_EQ(row_id_by_name(kModUnits, "gen_skiff"), -1);
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), units);
    EXPECT_EQ(mod_tables().tables[kModUnits].edited_rows.size(), edits);
    EXPECT_EQ(mod_tables().mod_load_index, loaded);
    EXPECT_EQ(units_dat.hit_points[kFields], 4000 * 256);
    EXPECT_EQ(
        count_of(log(), "mods: what the game's pushes and its mode brought is put away (softer push)\n"), 1u)
        << log();
}

// The state loop's call after a game: the pushed edit leaves the engine's tables for the classic row (the
// mod's own edit comes back with the next game's rows), the mod's new rows are written again, and only
// the first push's state is the one returned to. Calls with nothing pushed change nothing.
TEST_F(ModPutAway, AfterAGameTheClassicRowsAndTheModsNewRowsAreBackInTheEngine) {
    ASSERT_TRUE(read_classic_descriptors(kModUnits)) << mod_error_text();
    const int64_t classic_fields = hit_points_of(kModUnits, classic_row_values(kModUnits, kFields));
    ASSERT_NE(classic_fields, 4000 * 256);
    const size_t units  = mod_tables().tables[kModUnits].new_rows.size();
    const int    warden = row_id_by_name(kModUnits, "demo_warden");
    ASSERT_GE(warden, 256);

    push("first push", kPush);
    push("second push", R"({"units": {"demo_warden": {"edit": 256, "hit_points": 20},
                                     "gen_skiff": {"base": 0, "hit_points": 80}}})");
    EXPECT_EQ(units_dat.hit_points[warden], 20 * 256);
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), units + 2);

    const std::string before = log();
    put_away_after_game();
    EXPECT_EQ(pushes_live, 0);
    EXPECT_EQ(units_dat.hit_points[kFields], classic_fields);
    EXPECT_EQ(units_dat.hit_points[warden], 90 * 256) << "the mod's new row written again";
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), units) << "back to before the first push";
    EXPECT_EQ(row_id_by_name(kModUnits, "gen_skiff"), -1);
    EXPECT_EQ(count_of(log().substr(before.size()), "is put away (second push)\n"), 1u) << log();
    // The push's name goes with it: data a mode brought alone, put away after the next game, names none.
    keep_data_before_pushes();
    pushes_live = 1;
    put_away_after_game();
    EXPECT_EQ(count_of(log().substr(before.size()), "is put away ()\n"), 1u) << log();

    units_dat.hit_points[kFields] = 1;
    put_away_after_game();
    EXPECT_EQ(units_dat.hit_points[kFields], 1) << "nothing pushed: nothing put away";
    EXPECT_EQ(count_of(log().substr(before.size()), "is put away"), 2u);

    // A load of the data anew leaves nothing pushed behind for the put-away to return to.
    push("dropped push", kPush);
    load_mod_data();
    EXPECT_EQ(pushes_live, 0);
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), units);
    put_away_after_game();
    EXPECT_EQ(count_of(log().substr(before.size()), "is put away"), 2u);
}

TEST_F(ModPutAway, AGameWithoutTheRulesAfterOneWithThemHasTheClassicRowsOfEveryTable) {
    // The images are read once at start, the units for every game: an edit of each.
    ASSERT_TRUE(read_classic_descriptors(kModImages)) << mod_error_text();
    ASSERT_TRUE(read_classic_descriptors(kModUnits)) << mod_error_text();
    PortModRow image;
    image.values            = classic_row_values(kModImages, 1);
    const int classic_turns = mod_row_column(kModImages, image, mod_column_by_key(kModImages, "turns"))[0];
    const int64_t classic_fields = hit_points_of(kModUnits, classic_row_values(kModUnits, kFields));
    ASSERT_NE(classic_turns, 77);
    const std::string folder = tmp_ / "quick/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder, &error)) << error;
    const std::string types = R"({"images": {"turning_image": {"edit": 1, "turns": 77}},
                                  "units": {"tough_fields": {"edit": 176, "hit_points": 5000}}})";
    const std::string no_animation;
    ASSERT_TRUE(read_mod_types("quick", folder, &types, &no_animation, nullptr)) << mod_error_text();

    const struct {
        uint8_t rules;
        int     turns;
        int64_t fields;
    } games[] = {{1, 77, 5000 * 256}, {0, classic_turns, classic_fields}, {1, 77, 5000 * 256}};
    for (const auto& g : games) {
        SCOPED_TRACE(g.rules);
        mod_rules_on              = g.rules;
        const DemoGameResult game = play();
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_EQ(images_dat.turns[1], g.turns);
        EXPECT_EQ(units_dat.hit_points[kFields], g.fields);
    }
}

}  // namespace
