// A stage for the skirmish set-up run in the test's process: the classic menus' stage with maps (its game
// types, a Free For All among them), a maps folder of the fixture's in the data folder and the game folder,
// a profile whose last race is Velkar, a settings store of the test's own, the front log's lines kept, and
// frames of the UI kit driven with fake input on a fake click clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/player_record.h"
#include "engine/game/gametype.h"
#include "engine/net/game_settings.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_modraces.h"
#include "port/data/port_players.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/replay/port_observe_mode.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/engine/menus/map_stage.h"
#include "tests/support/kit_frames.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_maps_folder.h"
#include "tools/fixture/fixture_triggers.h"

namespace skirmish_stage {

inline std::vector<std::string> log_lines;
inline uint64_t                 fake_ms = 1000;

inline void keep_line(const char* line) {
    log_lines.emplace_back(line);
}
inline uint64_t read_fake_ms() {
    return fake_ms;
}

inline fixture::MapsFolderFile map_file(const std::string& path, int players = 2, uint16_t width = 64,
                                        uint16_t height = 64, bool broken = false) {
    fixture::MapsFolderFile file;
    file.path    = path;
    file.players = players;
    file.width   = width;
    file.height  = height;
    file.broken  = broken;
    return file;
}

class SkirmishStage : public glue_stage::MapStage, protected test_support::KitFrames {
protected:
    void SetUp() override {
        MapStage::SetUp();
        root_direction_ = kUiTopToBottom;
        rest_y_         = 5;
        if (game_template_count() == 0) {
            load_game_templates();
        }
        std::vector<fixture::MapsFolderFile> data = {
            map_file("maps/(2)Alder.kxm"),
            map_file("maps/(4)Broad.kxm", 4, 192, 96),
            map_file("maps/(8)Square.kxm", 8, 128, 128),
            map_file("maps/(1)Lone.kxm", 1),
            map_file("maps/bad.kxm", 2, 64, 64, true),
            map_file("maps/Fens/(2)Reed.kxm"),
            map_file("maps/Fens/Deep/(3)Moss.kxm", 3),
        };
        for (int i = 1; i <= 9; ++i) {
            data.push_back(map_file("maps/Nine/(2)Nine " + std::to_string(i) + ".kxm"));
        }
        std::string error;
        ASSERT_TRUE(fixture::write_maps_folder(data_.path(), data, &error)) << error;
        ASSERT_TRUE(fixture::write_maps_folder(
            game_.path(), {map_file("maps/(2)Alder.kxm"), map_file("maps/Fens/(2)Reed.kxm")}, &error))
            << error;
        profile_store_reset();
        add_profile("Wren", "velkar");
        use_profile("Wren");
        reset_mode_choice();
        skirmish_reset();
        log_lines.clear();
        set_front_log_listener(&keep_line);
        set_ui_click_clock(&read_fake_ms);
        fake_ms          = 1000;
        ui_frame_input() = {};
        ui_layout_reset();
        font_load_all();
        ui_draw_begin(1920, 1080);
        theme_palette() = theme_designed_palette();
    }
    void TearDown() override {
        // What a start hands to the coming game, put back as a fresh run has it.
        if (observe_state() != 0) {
            observe_game_ended();
        }
        multiplayer_setup = 0;
        std::memset(chosen_races, kNoRace, sizeof chosen_races);
        clear_mod_race_choices();
        reset_game_setup_extras();
        for (const char* name : {"VANTRELL_FRONT_MAP", "VANTRELL_FRONT_WATCH", "VANTRELL_FRONT_MODE",
                                 "VANTRELL_FRONT_MUTATORS"}) {
            plat::unset_env(name);
        }
        skirmish_reset();
        reset_mode_choice();
        front_open_dropdown().clear();  // a drop-down or colour picker left open takes the next test's keys
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        set_front_log_listener(nullptr);
        profile_store_reset();
        MapStage::TearDown();
    }
    // The fixture's types with a Free For All after Melee.
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files = MapStage::extra_files();
        files[0]                                = {"Templates\\templates.lst",
                                                   fixture::write_templates_lst({"Melee(1).got", "Free For All(1).got", "One on One(1).got",
                                                                                 "Use Map Settings(1).got", "League(1).got", "Teams(1).got",
                                                                                 "Rim(1).got", "Added(1).got", "Split(1).got",
                                                                                 "Split(2).got", "Split(3).got"})};
        std::array<uint8_t, 32> free_for_all    = fixture::melee_template();
        free_for_all[0]                         = 3;
        files.push_back(
            {"Templates\\Free For All(1).got", fixture::write_got("Free For All", "", free_for_all)});
        // The tables a map's preview reads its units' sizes from, and the player colours the slots show.
        for (const auto& [name, table] : {std::pair{"arr\\units.dat", fixture::units_dat_table()},
                                          std::pair{"arr\\orders.dat", fixture::orders_dat_table()},
                                          std::pair{"arr\\weapons.dat", fixture::weapons_dat_table()},
                                          std::pair{"arr\\upgrades.dat", fixture::upgrades_dat_table()},
                                          std::pair{"arr\\techdata.dat", fixture::techdata_dat_table()},
                                          std::pair{"arr\\portdata.dat", fixture::portdata_dat_table()},
                                          std::pair{"arr\\flingy.dat", fixture::flingy_dat_table()}}) {
            files.push_back({name, table.bytes()});
        }
        for (fixture::ArchiveFile& f : fixture::player_colour_files()) {
            files.push_back(std::move(f));
        }
        return files;
    }

    void add_profile(const char* name, const char* race) {
        PlayerProfile record{};
        ASSERT_TRUE(create_player_profile(name, &record)) << name;
        use_profile(name);
        profile_set_last_race(race);
    }
    void use_profile(const char* name) { settings_set_text("vantrell", "profile", name); }
    // The game type chosen as the options panel chooses it: the classic entry of this type, Team Match or
    // not.
    void choose_type(uint8_t type, bool team_match = false) {
        SkirmishLive& live = skirmish_live();
        for (size_t i = 0; i < live.types.size(); ++i) {
            if (live.types[i].bytes[0] == type && (live.types[i].team_match != 0) == team_match &&
                live.types[i].mode_id.empty()) {
                live.type_index           = static_cast<int32_t>(i);
                live.state.game_type_name = live.types[i].name;
                live.sub_types.clear();
                return;
            }
        }
        FAIL() << "no game type " << int{type};
    }

    // A frame as the front end runs screen 1: the keys, then the layout inside the root; the stage's
    // clock moves 16 ms a frame.
    bool offer_keys() override { return false; }
    void lay_out() override {
        skirmish_keys();
        skirmish_layout();
    }
    void frame_done() override { fake_ms += 16; }

    // The list's index of the entry with that list name; -1 when not listed.
    int32_t entry(const std::string& list_name) const {
        const std::vector<PortMapListEntry>& entries = map_browser_entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].list_name == list_name) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : log_lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    test_support::TestSettingsStore settings_;
};

}  // namespace skirmish_stage
