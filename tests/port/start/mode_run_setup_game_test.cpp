// A game's mode set up over the loaded mod data: the fixture's demo mode reads its types.json over the demo
// mod, rolls its run for the game's slots and the map's starts, and reads the run's records as a layer of
// their own; what it brought is put away again. Every refusal leaves the mod data as it was, byte for byte,
// and keeps the mode's fingerprint empty. The players handed to generate, the enemy the mode plays, the log
// line that names them, and the generate runs over a given map are checked here too. The game's mode is the
// record the game modes set at a game's start, set here as they would; the map's analysis comes from a fake
// that answers what the game modes will.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/game_setup.h"
#include "engine/shell/mod_data.h"
#include "engine/shell/mode_run.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/data/port_modcard_store.h"
#include "port/data/port_modcards.h"
#include "port/data/port_moddata.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_mode_hud.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modimages.h"
#include "port/data/port_modraces.h"
#include "port/data/port_modtileset.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_scripts.h"
#include "port/hd/port_modart.h"
#include "port/looks/port_looks.h"
#include "port/svc/svc_modes.h"
#include "tests/support/child_process.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// What the fake analysis answers; the call reads the one in use.
struct FakeMode {
    std::optional<GenerateMap> analysis;
    int                        analysed = 0;  // how often the map was asked for
};
FakeMode* fake = nullptr;

const GameModeCalls kFakeCalls = {
    .analyse_map_for_mode =
        [](const std::string*, GenerateMap* out, GenerateWalkGrid**) {
            ++fake->analysed;
            if (fake->analysis) {
                *out = *fake->analysis;
            }
            return fake->analysis.has_value();
        },
};

// The digest of the mode's data the run set-up kept in the game's mode record; twenty zeros while none is.
std::string kept_digest() {
    return std::string(reinterpret_cast<const char*>(game_mode_record().digest), 20);
}
const std::string kNoDigest(20, '\0');

// The mod data as bytes: every row of the ten tables with its id and values, the counts, the load index, the
// texts, the races and the roots kept. Rows of file columns hold the address of their interned name, which
// another process places elsewhere: `portable` keeps only the unit rows' values, which hold none.
std::string tables_bytes(bool portable = false) {
    const PortModTables& store = mod_tables();
    std::ostringstream   out;
    for (int t = 0; t < kModTableCount; ++t) {
        for (const auto* rows : {&store.tables[t].new_rows, &store.tables[t].edited_rows}) {
            out << "|" << t << ":" << rows->size();
            for (const PortModRow& row : *rows) {
                out << ";" << row.name << "=" << row.id << ":" << row.load_index << ":";
                if (!portable || t == kModUnits) {
                    out.write(reinterpret_cast<const char*>(row.values.data()),
                              static_cast<std::streamsize>(row.values.size()));
                }
            }
        }
        out << "#" << store.row_counts[t];
    }
    out << "|load " << store.mod_load_index << "|roots " << store.roots.size() << "|strings";
    for (const std::string& text : store.strings) {
        out << ";" << text;
    }
    for (const auto& [name, id] : store.script_ids) {
        out << "|script " << name << "=" << id;
    }
    for (const auto& [id, name] : store.edited_unit_names) {
        out << "|named " << id << "=" << name;
    }
    out << "|races " << mod_race_count();
    for (int r = 1; r <= mod_race_count(); ++r) {
        out << ";" << mod_race_name(r);
    }
    out << "|generate " << hook_table().generate << "|files " << hook_table().files.size();
    // The tilesets' changes and the new images' frames and art, which live beside the tables.
    for (int t = 0; t < kModTilesetCount; ++t) {
        const PortModTileset& tileset = mod_tilesets()[static_cast<size_t>(t)];
        out << "|tileset " << t;
        for (const auto& [entry, colour] : tileset.palette) {
            out << ";p" << entry << "=" << colour;
        }
        for (const auto& [id, group] : tileset.groups) {
            out << ";g" << id << "=" << group.buildable << "," << group.creep << "," << group.walkable << ","
                << group.blocks_view << "," << group.height << "," << group.image << ","
                << group.pixels.size();
        }
        for (const auto& [id, megatile] : tileset.megatiles) {
            out << ";m" << id << "=" << megatile.walkable << "," << megatile.blocks_view << ","
                << megatile.image << "," << megatile.pixels.size();
        }
    }
    const int32_t images = kModImageFirstId + static_cast<int32_t>(store.tables[kModImages].new_rows.size());
    for (int32_t id = kModImageFirstId; id < images + 4; ++id) {
        const PortModImage* image = find_mod_image(id);
        out << "|image " << id << ":" << (image != nullptr ? image->frame_count : -1) << ":"
            << (image != nullptr && image->frames != nullptr) << ":" << program_mod_art_store().state_of(id);
    }
    return out.str();
}

class ModeRunSetup : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        std::memcpy(slots_before_, player_slots, sizeof player_slots);
        rules_before_ = rules_flags();
        own_before_   = program_rules_apply();
        mod_before_   = mod_content_applies();
        std::memset(player_slots, 0, sizeof player_slots);
        clear_slot_mod_races();
        record_before_ = game_mode_record();
        // The game's mode as the game modes would fix it for a game of the demo mode's data.
        game_               = GameModeRecord{};
        game_.mode.seed     = 7;
        game_.mode.settings = R"({"waves": 5})";
        game_.data_folder   = data_folder_of("demo-mode");
        ASSERT_FALSE(game_.data_folder.empty());
        fake = &mode_;
        set_game_mode_calls(&kFakeCalls);
    }
    void TearDown() override {
        put_away_pushed_data();
        // The program's own answers again, which later tests' games start their modes through.
        set_game_mode_calls(mode_choice_calls());
        game_mode_record() = record_before_;
        fake               = nullptr;
        std::memcpy(player_slots, slots_before_, sizeof player_slots);
        set_current_rules(own_before_, rules_before_, mod_before_);
        clear_slot_mod_races();
        ModScriptGameStage::TearDown();
    }

    static std::string data_folder_of(const std::string& id) {
        for (const PortMod& mod : mod_list().mods) {
            if (mod.id == id) {
                return mod_data_folder(mod);
            }
        }
        return std::string();
    }
    void use_mod(const std::string& id) {
        mods_.use(id);
        load_mod_data();
        ASSERT_EQ(active_mod_id(), id) << mod_error_text();
    }
    static void seat(int slot, uint8_t type, uint8_t race, uint8_t force) {
        player_slots[slot].type  = type;
        player_slots[slot].race  = race;
        player_slots[slot].force = force;
    }
    // The demo game's two seats: a Velkar human at the first start, a Skor computer at the second.
    void two_seats() {
        seat(0, kSlotHumanOccupied, kRaceVelkar, 1);
        seat(1, kSlotComputerGame, kRaceSkor, 2);
        GenerateMap map;
        map.starts     = {{96, 160, 3, 5, 0}, {2000, 1800, 62, 56, 1}};
        map.w          = 2048;
        map.h          = 2048;
        mode_.analysis = map;
    }
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The log's lines written since the last call.
    std::string new_log() {
        const std::string all  = log();
        const std::string news = all.substr(std::min(seen_, all.size()));
        seen_                  = all.size();
        return news;
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    FakeMode        mode_;
    GameModeRecord& game_ = game_mode_record();
    GameModeRecord  record_before_;
    PlayerSlot      slots_before_[kClassicPlayerSlots]{};
    uint32_t        rules_before_ = 0;
    bool            own_before_   = false;
    bool            mod_before_   = false;
    size_t          seen_         = 0;
};

TEST_F(ModeRunSetup, TheModesDataAndItsRunAreReadOverTheModAndPutAwayAfter) {
    use_mod("demo-mod");
    two_seats();
    // The demo mode's data under the mode that plays a player itself, as its manifest says.
    game_.mode.id     = "enemy-mode";
    game_.data_folder = data_folder_of("enemy-mode");
    ASSERT_FALSE(game_.data_folder.empty());
    const std::string before  = tables_bytes();
    const size_t      rows    = mod_tables().tables[kModUnits].new_rows.size();
    const uint32_t    loads   = mod_tables().mod_load_index;
    size_t            all_new = 0;
    for (const PortModTable& table : mod_tables().tables) {
        all_new += table.new_rows.size();
    }
    new_log();

    mode_run_setup();
    const std::string lines = new_log();
    EXPECT_TRUE(has(lines,
                    "modes: the run is rolled for 0 human velkar at 96,160, 1 computer skor at 2000,1800; "
                    "the enemy base is 1\n"))
        << lines;
    EXPECT_EQ(
        scripts_mode_run_text,
        R"({"enemy":1,"posts":[{"at":[2000,1800],"player":1,"race":"skor","walk":-1}],"seed":7,"starts":2,"waves":5})");
    EXPECT_TRUE(has(lines, "modes: enemy-mode loaded, " + std::to_string(all_new + 2) +
                               " records in the tables, run " + std::to_string(scripts_mode_run_text.size()) +
                               " bytes\n"))
        << lines;
    // The mode's own row, then the run's, each read as a layer of its own.
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), rows + 2);
    EXPECT_EQ(mod_tables().mod_load_index, loads + 2);
    const int32_t guard = row_id_by_name(kModUnits, "gen_guard_1");
    EXPECT_GT(guard, row_id_by_name(kModUnits, "mode_guard"));
    EXPECT_GE(row_id_by_name(kModUnits, "mode_guard"), 0);
    EXPECT_EQ(pushes_live, 1);
    EXPECT_EQ(mode_data_loaded, 1);
    EXPECT_EQ(mod_rules_on, 1);
    EXPECT_NE(kept_digest(), kNoDigest);
    EXPECT_EQ(current_mode_looks_file(), game_.data_folder + "looks.json");
    EXPECT_EQ(current_mode_looks_text(), "") << "generate gave no looks";
    EXPECT_EQ(mode_own_player(), 1) << "the mode plays the computer it rolled the run against";
    game_.mode.id = "demo-mode";
    EXPECT_EQ(mode_own_player(), -1) << "the demo mode's manifest plays no player itself";
    game_.mode.id = "enemy-mode";
    PortModeHudItem item;
    item.id = "waves";
    upsert_hud_item(item, 0);
    ASSERT_EQ(mode_hud_items().size(), 1u);

    put_away_pushed_data();
    EXPECT_TRUE(mode_hud_items().empty()) << "the mode's HUD items go with its data";
    EXPECT_EQ(tables_bytes(), before);
    EXPECT_EQ(scripts_mode_run_text, "");
    EXPECT_EQ(current_mode_looks_file(), "");
    EXPECT_EQ(pushes_live + mode_data_loaded, 0);
}

TEST_F(ModeRunSetup, AModeThatIsTheLoadedModReadsNoTypesButStillRolls) {
    use_mod("demo-mode");
    two_seats();
    game_.mode.id        = "demo-mode";
    const uint32_t loads = mod_tables().mod_load_index;
    const size_t   rows  = mod_tables().tables[kModUnits].new_rows.size();
    mode_run_setup();
    EXPECT_EQ(mod_tables().mod_load_index, loads + 1) << "only the run's layer is read";
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), rows + 1);
    EXPECT_GE(row_id_by_name(kModUnits, "gen_guard_1"), 0);
    EXPECT_EQ(mode_data_loaded, 1);
}

TEST_F(ModeRunSetup, WhatGenerateGivesBesideTheTablesIsReadAsItsOwn) {
    use_mod("demo-mod");
    two_seats();
    game_.mode.id = "demo-mode";
    const struct {
        const char* shape;
        int         records;  // the run's own rows
        const char* looks;
        size_t      game_hooks;  // the game hooks the run's layer adds
    } cases[] = {
        // Only a run: the mode's data loads alone, its records text holding no table.
        {"bare", 0, "", 0},
        // A member that names no table passes the check and is read as types.json reads it: a game hook.
        {"game", 1, "", 1},
        {"looks", 1, R"({"looks":[{"clarity":0.5,"glow":0.25,"name":"gen_moss"}]})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        game_.mode.settings = std::string(R"({"shape": ")") + c.shape + R"("})";
        const size_t rows   = mod_tables().tables[kModUnits].new_rows.size();
        const size_t games  = hook_table().games.size();
        new_log();
        mode_run_setup();
        const std::string lines = new_log();
        EXPECT_EQ(mode_data_loaded, 1) << lines;
        EXPECT_EQ(hook_table().games.size(), games + c.game_hooks);
        EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), rows + 1 + static_cast<size_t>(c.records));
        EXPECT_EQ(current_mode_looks_text(), c.looks);
        put_away_pushed_data();
    }
}

TEST_F(ModeRunSetup, GenerateThatReturnsNothingLoadsTheModesDataAloneWithNoRun) {
    use_mod("demo-mod");
    two_seats();
    game_.mode.id       = "demo-mode";
    game_.mode.settings = R"({"shape": "bare"})";
    const auto rows     = mod_tables().tables[kModUnits].new_rows.size();
    new_log();
    mode_run_setup();
    EXPECT_EQ(scripts_mode_run_text, R"({"waves":3})");
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), rows + 1);
    put_away_pushed_data();
    // A mode whose data names no generate reads its data and rolls nothing at all.
    const std::string folder = tmp_ / "quiet/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder, &error)) << error;
    ASSERT_TRUE(
        plat::write_file_atomic(folder + "types.json", R"({"units": {"quiet_guard": {"base": 0}}})", &error))
        << error;
    game_.mode.id     = "quiet";
    game_.data_folder = folder;
    mode_.analysed    = 0;
    new_log();
    mode_run_setup();
    const std::string lines = new_log();
    EXPECT_TRUE(has(lines, "modes: quiet loaded, ")) << lines;
    EXPECT_TRUE(has(lines, " records in the tables, run 0 bytes\n")) << lines;
    EXPECT_FALSE(has(lines, "the run is rolled")) << lines;
    EXPECT_EQ(mode_.analysed, 0);
    EXPECT_EQ(scripts_mode_run_text, "");
    EXPECT_GE(row_id_by_name(kModUnits, "quiet_guard"), 0);
}

TEST_F(ModeRunSetup, EveryRefusalLeavesTheModDataAsItWasAndNoFingerprint) {
    use_mod("demo-mod");
    two_seats();
    const std::string missing = tmp_ / "no-types/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(missing, &error)) << error;
    const struct {
        const char* id;
        std::string folder;
        const char* settings;
        const char* message;
    } cases[] = {
        {"demo-mode", game_.data_folder, R"({"shape": "scout"})",
         "modes: demo-mode's data does not load: generate returned the units scout, and a record it makes is "
         "named gen_<something>\n"},
        {"demo-mode", game_.data_folder, R"({"shape": "nothing"})",
         "modes: demo-mode's data does not load: demo_generate returns a table of records, in types.json's "
         "own "
         "shape\n"},
        {"demo-mode", game_.data_folder, R"({"shape": "missing row"})",
         "ctx.row: no units is named nothing\n"},
        {"absent", missing, "", "modes: absent's data does not load: types.json does not read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        game_.mode.id            = c.id;
        game_.data_folder        = c.folder;
        game_.mode.settings      = c.settings;
        const std::string before = tables_bytes();
        new_log();
        mode_run_setup();
        const std::string lines = new_log();
        EXPECT_TRUE(has(lines, c.message)) << lines;
        EXPECT_EQ(tables_bytes(), before);
        EXPECT_EQ(kept_digest(), kNoDigest);
        EXPECT_EQ(pushes_live + mode_data_loaded, 0);
        EXPECT_EQ(scripts_mode_run_text, "");
        EXPECT_EQ(current_mode_looks_file(), "");
    }
    // The kept state goes with the refused set-up: a good one after it keeps its own and puts it back.
    game_.mode.id            = "demo-mode";
    game_.data_folder        = data_folder_of("demo-mode");
    game_.mode.settings      = "";
    const std::string before = tables_bytes();
    mode_run_setup();
    ASSERT_EQ(mode_data_loaded, 1) << new_log();
    put_away_pushed_data();
    EXPECT_EQ(tables_bytes(), before);
}

// A mode whose own read brings a new image and tileset changes, and whose run is then refused, takes them
// back with its rows: the images' frames and art and the tilesets are as they were, and a mode that loads
// them after it starts from nothing of the refused one.
TEST_F(ModeRunSetup, ARefusedModeTakesBackTheImagesAndTilesetsItsReadBrought) {
    use_mod("demo-mod");
    two_seats();
    const std::string before = tables_bytes();
    const size_t      images = mod_tables().tables[kModImages].new_rows.size();
    ASSERT_TRUE(mod_tilesets()[0].holds_anything()) << "the demo mod's own tileset changes stand under it";
    const std::map<int32_t, PortModTileGroup> groups = mod_tilesets()[0].groups;
    game_.mode.id                                    = "tiled-mode";
    game_.data_folder                                = data_folder_of("tiled-mode");
    game_.mode.settings                              = "";
    ASSERT_FALSE(game_.data_folder.empty());
    // What the read brought, seen while the read stands: the generate's refusal comes after it.
    bool                         image_read = false, tileset_read = false;
    int32_t                      image_id = -1;
    static std::function<void()> look;
    look = [&] {
        image_id   = row_id_by_name(kModImages, "tiled_mark");
        image_read = image_id >= 0 && find_mod_image(image_id) != nullptr &&
                     find_mod_image(image_id)->frames != nullptr;
        tileset_read = mod_tilesets()[0].palette.count(201) == 1 && mod_tilesets()[0].megatiles.count(9) == 1;
    };
    GameModeCalls calls        = kFakeCalls;
    calls.analyse_map_for_mode = [](const std::string* path, GenerateMap* out, GenerateWalkGrid** grid) {
        look();
        return kFakeCalls.analyse_map_for_mode(path, out, grid);
    };
    set_game_mode_calls(&calls);
    new_log();
    mode_run_setup();
    const std::string lines = new_log();
    set_game_mode_calls(&kFakeCalls);
    EXPECT_TRUE(image_read) << "the mode's image had its frames before the refusal\n" << lines;
    EXPECT_TRUE(tileset_read) << "the mode's tileset changes stood before the refusal\n" << lines;
    EXPECT_EQ(image_id, kModImageFirstId + static_cast<int32_t>(images));
    EXPECT_TRUE(has(lines,
                    "modes: tiled-mode's data does not load: generate returned the units tiled_guard, "
                    "and a record it makes is named gen_<something>\n"))
        << lines;
    EXPECT_EQ(tables_bytes(), before);
    EXPECT_EQ(find_mod_image(image_id), nullptr);
    EXPECT_EQ(program_mod_art_store().state_of(image_id), kModArtNone);
    EXPECT_EQ(mod_tilesets()[0].palette.count(201), 0u);
    EXPECT_EQ(mod_tilesets()[0].groups.size(), groups.size());
    EXPECT_EQ(kept_digest(), kNoDigest);
}

// A mode that loads its own image and tilesets has them for its game; putting its data away after the game
// takes them back, and a tileset read that fails part way takes back the tilesets it had already changed.
TEST_F(ModeRunSetup, AModesImagesAndTilesetsGoWithItsDataAndAPartReadWithTheRefusal) {
    use_mod("demo-mod");
    two_seats();
    const std::string art = data_folder_of("tiled-mode") + "art/";
    const struct {
        const char* name;
        const char* tilesets;
        bool        loads;
        const char* message;
    } cases[] = {
        {"both load", R"({"fenmoor": {"palette": {"201": "#3060A0"}}})", true, ""},
        {"the second tileset refused after the first was read",
         R"({"fenmoor": {"palette": {"201": "#3060A0"}}, "nowhere": {}})", false,
         "types.json's tilesets has no nowhere: the tilesets are "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = tmp_ / (std::string(c.loads ? "loads" : "refused") + "/");
        std::string       error;
        ASSERT_TRUE(plat::create_directories(folder + "art/", &error)) << error;
        for (const char* file : {"mark.png", "tile.png"}) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(plat::read_file(art + file, bytes)) << art << file;
            ASSERT_TRUE(plat::write_file_atomic(folder + "art/" + file, bytes.data(), bytes.size(), &error));
        }
        ASSERT_TRUE(plat::write_file_atomic(folder + "types.json",
                                            std::string(R"({"images": {"own_mark": {"base": 0,
            "grp": "art/mark.png", "frame": [8, 8], "origin": [4, 4], "turns": 0}}, "tilesets": )") +
                                                c.tilesets + "}",
                                            &error))
            << error;
        game_.mode.id            = c.loads ? "own-art" : "part-art";
        game_.data_folder        = folder;
        const std::string before = tables_bytes();
        new_log();
        mode_run_setup();
        const std::string lines = new_log();
        const int32_t     image = row_id_by_name(kModImages, "own_mark");
        EXPECT_EQ(mode_data_loaded, c.loads ? 1 : 0) << lines;
        EXPECT_EQ(image >= 0 && find_mod_image(image) != nullptr, c.loads);
        EXPECT_EQ(mod_tilesets()[0].palette.count(201), c.loads ? 1u : 0u);
        if (!c.loads) {
            EXPECT_TRUE(has(lines, c.message)) << lines;
        }
        put_away_pushed_data();
        EXPECT_EQ(tables_bytes(), before);
    }
}

// The run's records are a layer over the mode's data: cards the run gives follow the mode's and the mod's,
// which stay, and all of them but the mod's go when the data is put away.
TEST_F(ModeRunSetup, TheRunsCardsFollowTheModesWhichStay) {
    use_mod("demo-mod");
    two_seats();
    const std::string folder = tmp_ / "posts/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder + "scripts/", &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "types.json", R"({"generate": "post_generate",
  "units": {"mode_post": {"base": 0}},
  "cards": {"mode_post": [{"position": 1, "train": "mode_post"}]}})",
                                        &error))
        << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "scripts/generate.lua", R"(
function post_generate(ctx)
    return {units = {gen_post = {base = "mode_post"}},
            cards = {gen_post = {{position = 2, train = "mode_post"}}}}
end
)",
                                        &error))
        << error;
    game_.mode.id            = "posts";
    game_.data_folder        = folder;
    game_.mode.settings      = "";
    const size_t      cards  = mod_tables().cards.cards.size();
    const std::string before = tables_bytes();
    const auto        owners = [] {
        std::vector<int32_t> found;
        for (const PortModCard& card : mod_tables().cards.cards) {
            found.push_back(card.owner);
        }
        return found;
    };
    const std::vector<int32_t> mods_owners = owners();
    new_log();
    mode_run_setup();
    ASSERT_EQ(mode_data_loaded, 1) << new_log();
    std::vector<int32_t> expected = mods_owners;
    expected.push_back(row_id_by_name(kModUnits, "mode_post"));
    expected.push_back(row_id_by_name(kModUnits, "gen_post"));
    EXPECT_EQ(owners(), expected);
    ASSERT_EQ(mod_tables().cards.cards.size(), cards + 2);
    EXPECT_EQ(mod_tables().cards.cards[cards + 1].unit, row_id_by_name(kModUnits, "mode_post"));
    put_away_pushed_data();
    EXPECT_EQ(owners(), mods_owners);
    EXPECT_EQ(tables_bytes(), before);
}

TEST_F(ModeRunSetup, AGameWithoutAModeOrAFolderOrInACampaignLoadsNothing) {
    use_mod("demo-mod");
    two_seats();
    const std::string before = tables_bytes();
    const struct {
        const char* id;
        const char* folder;
        int32_t     mission;
        const char* line;  // empty: nothing is logged
    } cases[] = {
        {"", "x/", 0, ""},
        {"demo-mode", "", 0, "modes: demo-mode has no data folder, so the game is played without it\n"},
        {"demo-mode", nullptr, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        game_.mode.id         = c.id;
        game_.data_folder     = c.folder != nullptr ? c.folder : data_folder_of("demo-mode");
        campaign_mission      = c.mission;
        scripts_mode_run_text = "left over";
        new_log();
        mode_run_setup();
        const std::string lines = new_log();
        EXPECT_EQ(
            lines.find("modes: ") == std::string::npos ? std::string() : lines.substr(lines.find("modes: ")),
            c.line);
        EXPECT_EQ(tables_bytes(), before);
        EXPECT_EQ(scripts_mode_run_text, "");
        EXPECT_EQ(mode_.analysed, 0);
        EXPECT_EQ(kept_digest(), kNoDigest);
    }
    campaign_mission = 0;
}

TEST_F(ModeRunSetup, TheEnemyIsTheFirstComputerOffTheHumansTeam) {
    // Kinds: 0 other, 1 computer, 2 human.
    const struct {
        const char*                 name;
        std::vector<ModeEnemyEntry> entries;
        bool                        teams;
        int32_t                     enemy;
    } cases[] = {
        {"teams: the computer on the human's team is passed over", {{2, 1}, {1, 1}, {1, 2}}, true, 2},
        {"without teams the first computer", {{2, 1}, {1, 1}, {1, 2}}, false, 1},
        {"humans only", {{2, 1}, {2, 2}}, true, -1},
        {"a human of team 0 has no team", {{2, 0}, {1, 0}, {1, 2}}, true, 1},
        {"a computer of team 0 is on none", {{2, 1}, {1, 0}}, true, 1},
        {"every computer on the human's team", {{0, 1}, {1, 1}, {2, 1}}, true, -1},
        {"no human: the first computer", {{0, 0}, {1, 3}}, true, 1},
        {"nothing", {}, true, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pick_enemy_entry(c.entries.data(), static_cast<int32_t>(c.entries.size()), c.teams),
                  c.enemy)
            << c.name;
    }

    // The same rule over the game's slots: teams count under a team set-up (bit 1 of the rules flags).
    use_mod("demo-mod");
    seat(0, kSlotHumanOccupied, kRaceVelkar, 1);
    seat(1, kSlotComputerGame, kRaceSkor, 1);
    seat(2, kSlotComputerGame, kRaceAurelic, 2);
    seat(11, kSlotComputerGame, kRaceSkor, 2);
    set_current_rules(program_rules_apply(), 2, mod_content_applies());
    EXPECT_EQ(find_mode_enemy_slot(), 2);
    set_current_rules(program_rules_apply(), 0, mod_content_applies());
    EXPECT_EQ(find_mode_enemy_slot(), 1);
    GenerateContext context;
    fill_generate_players(context, nullptr);
    ASSERT_EQ(context.players.size(), 3u) << "the neutral slot is left out";
    EXPECT_EQ(context.enemy, 1);
    EXPECT_EQ(mode_players_text(context),
              "0 human velkar at 0,0, 1 computer skor at 0,0, 2 computer aurelic at 0,0");

    // With humans alone there is no enemy, and the log says so.
    seat(1, kSlotHumanOccupied, kRaceSkor, 1);
    seat(2, kSlotHumanOccupied, 9, 2);
    seat(11, 0, 0, 0);
    EXPECT_EQ(find_mode_enemy_slot(), -1);
    game_.mode.id  = "demo-mode";
    mode_.analysis = GenerateMap{};
    new_log();
    mode_run_setup();
    const std::string lines = new_log();
    EXPECT_TRUE(has(lines,
                    "modes: the run is rolled for 0 human velkar at 0,0, 1 human skor at 0,0, 2 human "
                    "random at 0,0; the enemy base is none\n"))
        << lines;
}

TEST_F(ModeRunSetup, APlayersRaceIsItsModRaceByNameAndEmptyPastTheList) {
    use_mod("demo-mod");
    const int races = mod_race_count();
    ASSERT_GE(races, 1) << "the demo mod declares its races";
    seat(0, kSlotHumanOccupied, kRaceVelkar, 1);
    seat(1, kSlotComputerGame, kRaceSkor, 2);
    seat(3, kSlotComputerGame, kRaceSkor, 2);
    set_slot_mod_race(0, 1);
    set_slot_mod_race(1, races + 1);
    GenerateMap map;
    map.starts = {{10, 20, 0, 0, 1}, {30, 40, 0, 0, 1}, {50, 60, 0, 0, 3}};
    GenerateContext context;
    fill_generate_players(context, &map);
    ASSERT_EQ(context.players.size(), 3u);
    EXPECT_EQ(context.players[0].race, mod_race_name(1));
    EXPECT_EQ(context.players[1].race, "") << "race " << races + 1 << " of " << races;
    EXPECT_EQ(context.players[2].race, "skor");
    // The last start of a slot is its own; a slot without one starts at 0,0.
    EXPECT_EQ(context.players[0].start_x, 0);
    EXPECT_EQ(context.players[1].start_x, 30);
    EXPECT_EQ(context.players[1].start_y, 40);
    EXPECT_EQ(context.players[2].start_y, 60);
}

TEST_F(ModeRunSetup, ALongEntryIsCutAt95BytesOnACharacter) {
    GenerateContext context;
    // "0 human " is 8 bytes, " at 0,0" 7: a race of 80 bytes gives an entry of 95, one more byte cuts it.
    const std::string fits(80, 'r');
    context.players = {{0, fits, "human", 0, 0}};
    EXPECT_EQ(mode_players_text(context), "0 human " + fits + " at 0,0");
    context.players = {{0, fits + "s", "human", 0, 0}};
    EXPECT_EQ(mode_players_text(context), "0 human " + fits + "s at 0,");
    // The 95th byte would split the character: the cut comes before it.
    context.players = {{0, std::string(86, 'r') + "\xC3\xA9", "human", 0, 0}};
    EXPECT_EQ(mode_players_text(context), "0 human " + std::string(86, 'r'));
    context.players = {{0, std::string(85, 'r') + "\xC3\xA9", "human", 0, 0}};
    EXPECT_EQ(mode_players_text(context), "0 human " + std::string(85, 'r') + "\xC3\xA9");
    // The separator counts in the second entry's bytes.
    context.players = {{0, "skor", "human", 1, 2}, {5, fits, "computer", 0, 0}};
    EXPECT_EQ(mode_players_text(context), "0 human skor at 1,2, 5 computer " + fits + " a");
}

TEST_F(ModeRunSetup, TheSameSetUpGivesTheSameTablesRunAndLogInEveryRunAndProcess) {
    use_mod("demo-mod");
    two_seats();
    game_.mode.id       = "demo-mode";
    game_.mode.settings = R"({"waves": 4, "extra_life": 9, "shape": "looks"})";
    auto set_up         = [&] {
        new_log();
        mode_run_setup();
        std::string lines = new_log();
        // The log's lines without their times.
        std::string kept;
        for (size_t at = lines.find("modes: "); at != std::string::npos; at = lines.find("modes: ", at + 1)) {
            kept += lines.substr(at, lines.find('\n', at) - at) + "\n";
        }
        const std::string out = tables_bytes(true) + "|run " + scripts_mode_run_text + "|looks " +
                                current_mode_looks_text() + "|log " + kept;
        put_away_pushed_data();
        return out;
    };
    const std::string first = set_up();
    ASSERT_EQ(mode_data_loaded, 0);
    ASSERT_TRUE(has(first, "gen_guard_1")) << first;
    EXPECT_EQ(set_up(), first);
    // A fresh process sets the mode up again and compares with this one's bytes, which it inherits (and
    // keeps: the copy runs this test from its start too).
    std::string hex;
    for (const char c : first) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        hex += pair;
    }
    ::setenv("VANTRELL_MODE_SETUP_BYTES", hex.c_str(), 0);
    test_support::run_in_child([&] { EXPECT_EQ(hex, std::getenv("VANTRELL_MODE_SETUP_BYTES")); });
    ::unsetenv("VANTRELL_MODE_SETUP_BYTES");
}

TEST_F(ModeRunSetup, AGameOfTheModWithoutAModeRunsTheSetUpAndPlaysAsBefore) {
    use_mod("demo-mod");
    set_game_mode_calls(nullptr);
    game_ = GameModeRecord{};
    new_log();
    DemoGameOptions options;
    options.map               = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed              = 3;
    options.frame_cap         = 8;
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    const std::string lines = new_log();
    EXPECT_EQ(lines.find("modes: the run is rolled"), std::string::npos) << "no mode's run is rolled";
    EXPECT_EQ(mode_data_loaded, 0);
    EXPECT_EQ(scripts_mode_id(), "");
    EXPECT_EQ(mode_own_player(), -1);
}

TEST_F(ModeRunSetup, AGameOfTheModeHasItsRowsScriptsAndRunAndTheNextGameHasNone) {
    use_mod("demo-mod");
    // The mode that plays a player itself, with the demo mode's data, chosen for the next game: the game's
    // start fixes it in the game's mode record.
    ASSERT_FALSE(data_folder_of("enemy-mode").empty());
    set_pending_mode({"enemy-mode", R"({"waves": 4, "extra_life": 6})", 0});
    GenerateMap map;
    map.starts     = {{96, 160, 3, 5, 0}, {2000, 1800, 62, 56, 1}, {1000, 1000, 31, 31, 2}};
    mode_.analysis = map;
    new_log();
    DemoGameOptions options;
    options.map       = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed      = 3;
    options.frame_cap = 24;
    // What the game sees once it runs: the run's rows in the engine's tables, the mode's scripts told its id,
    // settings and run, and the player the mode plays.
    std::vector<std::string> guards;
    int32_t                  guard_life = 0;
    std::string              mode_seen, run_seen;
    int                      own = -2;
    options.after_frame          = [&](uint32_t frame) {
        if (frame != 1) {
            return;
        }
        for (const PortModRow& row : mod_tables().tables[kModUnits].new_rows) {
            if (row.name.rfind("gen_guard_", 0) == 0) {
                guards.push_back(row.name);
                guard_life = units_dat.hit_points[row.id];
            }
        }
        mode_seen = scripts_mode_id();
        run_seen  = scripts_mode_run_text;
        own       = mode_own_player();
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    const std::string lines = new_log();
    EXPECT_TRUE(has(lines, "modes: enemy-mode loaded, ")) << lines;
    ASSERT_FALSE(guards.empty()) << lines;
    EXPECT_EQ(guard_life, 40 * 256)
        << "the mode's guard: extra_life is no setting the mode declares, so the game's start leaves it out";
    EXPECT_EQ(mode_seen, "enemy-mode");
    EXPECT_NE(run_seen.find(R"("waves":4)"), std::string::npos) << run_seen;
    EXPECT_NE(run_seen.find(R"("enemy":)" + std::to_string(own)), std::string::npos)
        << run_seen << " " << own;

    // The next game, with no mode chosen, puts it all away first.
    options.after_frame = [&](uint32_t frame) {
        if (frame == 1) {
            guards.clear();
            for (const PortModRow& row : mod_tables().tables[kModUnits].new_rows) {
                if (row.name.rfind("gen_", 0) == 0 || row.name == "mode_guard") {
                    guards.push_back(row.name);
                }
            }
            mode_seen = scripts_mode_id();
            run_seen  = scripts_mode_run_text;
        }
    };
    const DemoGameResult next = play_demo_game(options);
    ASSERT_TRUE(next.ready) << next.error;
    EXPECT_TRUE(guards.empty());
    EXPECT_EQ(mode_seen, "");
    EXPECT_EQ(run_seen, "");
    EXPECT_TRUE(has(new_log(), "mods: what the game's pushes and its mode brought is put away ()\n"));
}

// --- generate runs over a given map
// -------------------------------------------------------------------------

TEST_F(ModeRunSetup, AMapGenerateRunsOverTheMapsStartsAndChecksItsRecords) {
    use_mod("demo-mod");
    GenerateMap map;
    map.starts     = {{96, 160, 3, 5, 0}, {2000, 1800, 62, 56, 1}};
    mode_.analysis = map;
    std::string records, run, error;
    EXPECT_FALSE(run_map_generate("maps/fen.kxm", "", 1, "skor", &records, &run, &error, 4));
    EXPECT_EQ(error, "it has no generate");
    EXPECT_EQ(mode_.analysed, 0) << "the map is not read for a mod without generate";

    use_mod("demo-mode");
    const struct {
        const char* name;
        int32_t     players;
        const char* settings;
        bool        ok;
        const char* records;
        const char* run;
        const char* error;
    } cases[] = {
        {"two starts for four players: two players, the enemy player 1", 4, R"({"waves": 2})", true,
         R"({"units":{"gen_guard_1":{"base":"mode_guard","hit_points":40}}})",
         R"({"enemy":1,"posts":[{"at":[2000,1800],"player":1,"race":"skor","walk":-1}],"seed":11,"starts":2,"waves":2})",
         ""},
        {"one player: a human and no enemy", 1, "", true, R"({"units":[]})",
         R"({"posts":[],"seed":11,"starts":2,"waves":3})", ""},
        {"settings that are no object are none", 2, "[1]", true,
         R"({"units":{"gen_guard_1":{"base":"mode_guard","hit_points":40}}})",
         R"({"enemy":1,"posts":[{"at":[2000,1800],"player":1,"race":"skor","walk":-1}],"seed":11,"starts":2,"waves":3})",
         ""},
        {"a record named as the mod's own", 2, R"({"shape": "scout"})", false, "", "",
         "generate returned the units scout, and a record it makes is named gen_<something>"},
        {"generate's own failure", 2, R"({"shape": "nothing"})", false, "", "",
         "demo_generate returns a table of records, in types.json's own shape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ok =
            run_map_generate("maps/fen.kxm", c.settings, 11, "skor", &records, &run, &error, c.players);
        EXPECT_EQ(ok, c.ok) << error;
        EXPECT_EQ(error, c.error);
        if (c.ok) {
            EXPECT_EQ(records, c.records);
            EXPECT_EQ(run, c.run);
        }
    }
    mode_.analysis.reset();
    EXPECT_FALSE(run_map_generate("maps/fen.kxm", "", 11, "skor", &records, &run, &error, 2));
    EXPECT_EQ(error, "the map maps/fen.kxm does not read");
}

}  // namespace
