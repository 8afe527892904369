// A menu stage with maps: a game folder of the test's own, the fixture's game types and more (a league one,
// a four-team one, an expansion one, a type 17 and a two-team one of three sub-values), map files written
// on demand and a settings store of the test's own for the menus' stored choices. The slots, the game
// settings, the player's name, the expansion flag and the templates are given back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/menus/gluMap.h"
#include "engine/net/net_glue.h"
#include "engine/shell/engine_main.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/menus/glue_stage.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"
#include "tools/fixture/fixture_triggers.h"

namespace glue_stage {

class MapStage : public GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        glue_string(1);  // the menu texts are read before the game folder moves
        old_game_ = plat::get_env("VANTRELL_GAME");
        plat::set_env("VANTRELL_GAME", game_.path());
        saved_slots_    = std::vector<PlayerSlot>(player_slots, player_slots + kClassicPlayerSlots);
        saved_settings_ = game_settings;  // a game started from an entry leaves its settings and template
        std::snprintf(local_player_name, sizeof local_player_name, "%s", "Wren");
        glue_multiplayer = 0;
        store_.emplace(tmp_.path());
        set_recent_maps_store(&*store_);
    }
    void TearDown() override {
        map_select_free();
        leave_network_game(0);
        std::copy(saved_slots_.begin(), saved_slots_.end(), player_slots);
        game_settings = saved_settings_;
        free_game_templates(0);
        local_player_name[0] = '\0';
        expansion_mode       = 0;
        set_recent_maps_store(nullptr);
        store_.reset();
        if (old_game_) {
            plat::set_env("VANTRELL_GAME", *old_game_);
        } else {
            plat::unset_env("VANTRELL_GAME");
        }
        GlueStage::TearDown();
    }
    // A map file: its players' slot types, its era and its name.
    std::string put_map(const std::string& folder, const std::string& name,
                        std::array<uint8_t, 12> owners = {6, 5, 5, 6, 0, 0, 0, 0, 0, 0, 0, 7},
                        uint16_t                era    = 0) {
        fixture::ScenarioPlan plan;
        plan.version = 63;
        plan.owners  = owners;
        plan.era     = era;
        plan.strings = {"Map " + name, "About " + name};
        EXPECT_TRUE(plat::create_directories(folder));
        const std::string path = folder + "/" + name;
        std::string       error;
        EXPECT_TRUE(fixture::write_map_archive(path, fixture::write_scenario(plan), {}, &error)) << error;
        return path;
    }
    void put_file(const std::string& path, const std::string& bytes) {
        EXPECT_TRUE(plat::create_directories(plat::parent_folder(path)));
        EXPECT_TRUE(plat::write_file_atomic(path, bytes));
    }
    // The fixture's game types and more of our own: a league one, a four-team one, an expansion one, a
    // type 17 and a two-team split of sub-values 1 to 3. They lie in the menus' own archive: reads of that
    // archive fail once a second one is open.
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files  = fixture::game_type_files();
        std::array<uint8_t, 32>           league = fixture::melee_template();
        league[0] = 5, league[18] = 1;
        std::array<uint8_t, 32> teams = fixture::melee_template();
        teams[0] = 11, teams[16] = 4;
        std::array<uint8_t, 32> expansion = fixture::melee_template();
        expansion[0] = 128, expansion[1] = 3;
        std::array<uint8_t, 32> added = fixture::melee_template();
        added[0]                      = 17;
        files[0]                      = {
                                 "Templates\\templates.lst",
                                 fixture::write_templates_lst({"Melee(1).got", "One on One(1).got", "Use Map Settings(1).got",
                                                               "League(1).got", "Teams(1).got", "Rim(1).got", "Added(1).got",
                                                               "Split(1).got", "Split(2).got", "Split(3).got"})};
        for (uint8_t value = 1; value <= 3; ++value) {
            std::array<uint8_t, 32> split = fixture::melee_template();
            split[0] = 15, split[2] = value;
            files.push_back({"Templates\\Split(" + std::to_string(value) + ").got",
                             fixture::write_got("Split", "Teams", split)});
        }
        files.push_back({"Templates\\League(1).got", fixture::write_got("League", "", league)});
        files.push_back({"Templates\\Teams(1).got", fixture::write_got("Teams", "", teams)});
        files.push_back({"Templates\\Rim(1).got", fixture::write_got("Rim", "", expansion)});
        files.push_back({"Templates\\Added(1).got", fixture::write_got("Added", "", added)});
        // The network texts name the races of the create game screen.
        std::vector<std::string> texts(20);
        for (size_t i = 0; i < texts.size(); ++i) {
            texts[i] = "network text " + std::to_string(i + 1);
        }
        files.push_back({"rez\\network.tbl", fixture::write_tbl(texts)});
        return files;
    }
    void          load_templates() { ASSERT_TRUE(load_game_templates()); }
    MapListEntry* entry_named(const std::string& name) {
        for (int i = 0; i < map_list_count(); ++i) {
            if (name == map_list_at(i)->display_name) {
                return map_list_at(i);
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return nullptr;
    }

    test_support::TempFolder    game_;
    std::optional<std::string>  old_game_;
    std::vector<PlayerSlot>     saved_slots_;
    GameSettings                saved_settings_{};
    std::optional<PortSettings> store_;
};

}  // namespace glue_stage
