// The demo install's text table as the program reads it: every line the selection panel draws in a demo
// game (its status, supply, resource, progress and kill lines, and its icons' tooltips) and every notice a
// player meets there is our own English, never the numbered stand-in a test install carries, and never a
// format the console would misread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "port/data/port_tbl.h"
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

}  // namespace
