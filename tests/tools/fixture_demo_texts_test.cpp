// The demo install's text table as the program reads it: every line the selection panel draws in a demo
// game (its status, supply, resource, progress and kill lines, and its icons' tooltips) and every notice a
// player meets there is our own English, never the numbered stand-in a test install carries, and never a
// format the console would misread.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/console/statbtn.h"
#include "engine/units/races/CUnitSwarmMorph.h"
#include "port/data/port_tbl.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_texts.h"
#include "tools/fixture/fixture_install.h"

namespace {

std::vector<std::string> demo_stat_table() {
    fixture::ClassicInstall install;
    fixture::use_demo_texts(install);
    for (const fixture::ArchiveFile& f : install.marrdat) {
        if (f.name == "rez\\stat_txt.tbl") {
            return read_tbl_strings(f.data.data(), f.data.size());
        }
    }
    return {};
}

struct PanelLines {
    const char*      what;
    std::vector<int> entries;
};

const PanelLines kPanelLines[] = {
    {"the status line", {827, 828, 829, 830, 831, 832, 1299, 1300}},
    {"the Velkar ranks", {1302, 1303, 1304}},
    {"the supply lines", {815, 816, 817, 818, 819, 820, 821, 822, 823, 824, 825, 826}},
    {"the kill line", {764}},
    {"a resource's amount", {796, 797, 798}},
    {"construction and merging", {790, 799, 800, 801}},
    {"the queue and what is made", {771, 772, 773, 774, 775, 776, 787, 788, 789}},
    {"research and upgrades", {765, 766, 767, 768, 769, 770, 805, 806}},
    {"the icons' tooltips", {777, 778, 779, 791, 792, 793, 794, 809, 1301}},
    {"the minimap's terrain button", {810, 811}},
    {"the notices of a short supply", {844, 845, 846, 847, 848, 849}},
    {"the notices of a refused order", {850, 851, 856, 864, 865, 866, 871, 875, 876, 879, 888, 889}},
};

TEST(DemoTexts, ThePanelsLinesAndTheNoticesAreOurOwnWordsWithNoFormat) {
    const std::vector<std::string> table = demo_stat_table();
    ASSERT_FALSE(table.empty()) << "the demo install holds no rez\\stat_txt.tbl";
    for (const PanelLines& lines : kPanelLines) {
        SCOPED_TRACE(lines.what);
        for (int n : lines.entries) {
            ASSERT_LE(n, static_cast<int>(table.size()));
            const std::string& text = table[static_cast<size_t>(n - 1)];
            EXPECT_FALSE(text.empty()) << "entry " << n;
            EXPECT_EQ(text.find("Status text"), std::string::npos) << "entry " << n << " is a stand-in";
            // The panel prints its number after the text, not through it, and a notice is shown as it is:
            // a '%' would be shown as is.
            EXPECT_EQ(text.find('%'), std::string::npos) << "entry " << n << ": " << text;
            EXPECT_EQ(text, fixture::demo_stat_text(n)) << "the table and the demo's wording differ";
        }
    }
}

// A race's four supply lines stand one above the other: each must say which figure it is.
TEST(DemoTexts, EachRacesSupplyLinesNameFourDifferentFigures) {
    const std::vector<std::string> table = demo_stat_table();
    ASSERT_GE(table.size(), 826u);
    for (int race = 0; race < 3; ++race) {
        std::set<std::string> lines;
        for (int first : {815, 818, 821, 824}) {
            lines.insert(table[static_cast<size_t>(first + race - 1)]);
        }
        EXPECT_EQ(lines.size(), 4u) << "race " << race;
    }
}

// The unit types a demo game can show: what its maps place (each race's worker and hall, the spawnlings a
// Skor hall brings forth, the fields, vents and starts) and, from them, every type a button of their cards
// trains, builds or grows into, and the cards of those in turn, with the eggs they grow in.
std::set<int> demo_game_types() {
    std::set<int>    types = {fixture::kDemoMinerals, fixture::kDemoGeyser, fixture::kDemoSpawnlingType};
    std::vector<int> open;
    for (int race = 0; race < 3; ++race) {
        const fixture::DemoRace& r = fixture::demo_race(race);
        for (int t : {r.worker, r.hall, r.supply, r.soldier, r.flyer, r.gas_building, r.production,
                      r.air_building, r.defence, r.tech_building, r.defence_requirement}) {
            if (t >= 0) {
                types.insert(t);
            }
        }
    }
    open.assign(types.begin(), types.end());
    const ButtonAction makes[] = {act_train,        act_train_hangar_child, act_morph,
                                  act_build_velkar, act_build_addon,        act_build_aurelic,
                                  act_build_skor,   act_building_morph};
    while (!open.empty()) {
        const int type = open.back();
        open.pop_back();
        const ButtonSet* set = button_set(static_cast<uint16_t>(type));
        for (uint32_t i = 0; set != nullptr && i < (set->count & 0xFFFF); ++i) {
            const CommandButton& b = set->buttons[i];
            if (std::find(std::begin(makes), std::end(makes), b.action) != std::end(makes) &&
                b.action_value < 228 && types.insert(b.action_value).second) {
                open.push_back(b.action_value);
            }
        }
        // A unit that morphs shows as its egg meanwhile.
        if (const int egg = egg_type_of(type); egg != 0) {
            types.insert(egg);
        }
    }
    return types;
}

TEST(DemoTexts, EveryUnitTypeTheDemoCanShowHasANameOfItsOwn) {
    const std::vector<std::string> table = demo_stat_table();
    ASSERT_GE(table.size(), 228u);
    const std::set<int> types = demo_game_types();
    ASSERT_GT(types.size(), 30u) << "the cards' walk found the races' trees";
    std::ostringstream unnamed;
    for (int type : types) {
        const std::string& name = table[static_cast<size_t>(type)];
        if (name.empty() || name.find("Status text") != std::string::npos) {
            unnamed << " " << type;
        }
        EXPECT_EQ(name.find('%'), std::string::npos) << "type " << type << ": " << name;
    }
    EXPECT_EQ(unnamed.str(), "") << "unit types named by a numbered stand-in";
}

// The cards of those types: every button's tooltip and its greyed line are worded too.
TEST(DemoTexts, EveryButtonOfTheirCardsSaysWhatItDoes) {
    const std::vector<std::string> table = demo_stat_table();
    ASSERT_GE(table.size(), 228u);
    std::ostringstream unworded;
    for (int type : demo_game_types()) {
        const ButtonSet* set = button_set(static_cast<uint16_t>(type));
        for (uint32_t i = 0; set != nullptr && i < (set->count & 0xFFFF); ++i) {
            for (const uint16_t n : {set->buttons[i].enabled_text, set->buttons[i].disabled_text}) {
                if (n != 0 && n <= table.size() && table[n - 1u].find("Status text") != std::string::npos) {
                    unworded << " " << n << " (type " << type << ")";
                }
            }
        }
    }
    EXPECT_EQ(unworded.str(), "") << "buttons whose words are a numbered stand-in";
}

}  // namespace
