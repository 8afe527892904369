// The set-up's game options driven in the test's process: the game type list with the modes of a mods
// folder of the test's own and the variants of a Top vs Bottom type of its own, the reason a set-up needs the
// program's rules, and the GAME OPTIONS panel on the set-up page with the kit's fake input.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "port/data/port_moddata.h"
#include "port/front/port_frontlobby.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"
#include "tests/support/mods_folder.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using skirmish_stage::SkirmishStage;

// Opens the set-up page on a named map, then drives it with fake clicks and checks the set-up
// state, the lists and the tooltips that result. The fixture supplies its own game templates and a
// folder of modes, and its helpers open a drop-down, click an item or lay out the options panel
// alone. The tests run tables of cases over that state, which is reached through free functions
// and outlives a case. The rules and panel tests therefore reset it after each case, while the
// type list test opens the page anew for each one.
constexpr PortSetupContext kHost  = {"optionshost", "Room", "Start Match", "", 1};
constexpr PortSetupContext kGuest = {"optionsguest", "Room", "Ready", "", 2};

// Builds the manifest by joining strings with no escaping, so a quote or backslash in an argument
// would break the JSON. The id serves as the mod's name too. The player range runs from
// min_players to 8: 5 gives "players": [5, 8].
std::string mode_manifest(const std::string& id, const std::string& type_name, const std::string& plays,
                          int min_players) {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "version": "0.1", "kind": "mode",
              "mode": {"line": "A line.", "players": [)" +
           std::to_string(min_players) + R"(, 8], "game_type": {"name": ")" + type_name +
           R"(", "tag": "TG", "plays": ")" + plays + R"("}}})";
}

// Replaces the stage's archive files and its layout, and holds the mods folder in an optional so
// that a test decides when the folder exists and when it goes.
class GameOptions : public SkirmishStage {
protected:
    // Runs even when a test stopped at an ASSERT before its own clean-up, so a mod set by one case
    // cannot stay loaded for the next test. The base comes last, after this class has undone its
    // own changes.
    void TearDown() override {
        set_loaded_mod("", "", "", nullptr);
        mods_.reset();
        SkirmishStage::TearDown();
    }
    // A Top vs Bottom type of six variants, 1 to 6 on top, after one of no value that stands for the type.
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files = SkirmishStage::extra_files();
        // Drops the Split templates of the base, if it has some, so that the seven added below are
        // the only ones under that prefix.
        std::erase_if(files,
                      [](const fixture::ArchiveFile& f) { return f.name.starts_with("Templates\\Split"); });
        // The listing that takes the place of the base's. It holds neither Team Match, which the
        // page's type list is still expected to show, nor Greed, which is why the mode played as
        // Greed falls back to Melee.
        std::vector<std::string> list = {"Melee(1).got", "Free For All(1).got", "One on One(1).got",
                                         "Use Map Settings(1).got"};
        for (uint8_t value = 1; value <= 7; ++value) {
            std::array<uint8_t, 32> split = fixture::melee_template();
            // Byte 4 is the variant's value that the tests read back, and it runs one behind the
            // file's number: Split(1).got holds 0, the entry of no value, and Split(4).got holds
            // 3. Byte 2 takes the file's number itself.
            split[0] = 15, split[2] = value, split[4] = static_cast<uint8_t>(value - 1);
            const std::string name = "Split(" + std::to_string(value) + ").got";
            list.push_back(name);
            files.push_back({"Templates\\" + name, fixture::write_got("Top vs Bottom", "Teams", split)});
        }
        // Relies on the base putting its listing first; the erase above keeps the order of what
        // remains. If another file came first, it would be lost here and the old listing would
        // stay in the archive.
        files[0] = {"Templates\\templates.lst", fixture::write_templates_lst(list)};
        return files;
    }
    // Three modes: one played as Free For All, one as Greed (which the list lacks), one for five or more.
    void install_modes() {
        // Replaces a folder left from an earlier call. The modes are added as rush, greed, crowd
        // but expected in the list as crowd, greed, rush, so the first test tells the order of
        // folder names from the order of adding.
        mods_.emplace();
        mods_->add("rush", mode_manifest("rush-mode", "Rush Hour", "Free For All", 1));
        mods_->add("greed", mode_manifest("greed-mode", "Gold Rush", "Greed", 1));
        mods_->add("crowd", mode_manifest("crowd-mode", "Crowd", "Melee", 5));
    }
    // A null context opens a plain skirmish. Choosing the map is what moves the set-up to page 1,
    // and the frame then lays that page out so that clicks find its elements. The ASSERT returns
    // from this helper only: the failure is recorded, but the calling test goes on.
    void open_on(const char* map, const PortSetupContext* context = nullptr) {
        skirmish_open(6, context);
        map_browser_choose_named(map);
        ASSERT_EQ(skirmish_state().page, 1) << map;
        frame();
    }
    std::vector<std::string> type_names() const {
        std::vector<std::string> names;
        for (const PortGameTypeEntry& entry : skirmish_game_types()) {
            names.push_back(entry.name);
        }
        return names;
    }
    // Gives the first entry of that name, or null. The entry is not copied, so look it up again
    // after the page is reopened or the list rebuilt instead of keeping the pointer.
    const PortGameTypeEntry* type_named(const std::string& name) const {
        for (const PortGameTypeEntry& entry : skirmish_game_types()) {
            if (entry.name == name) {
                return &entry;
            }
        }
        return nullptr;
    }
    // Gives -1 for a name that is not in the list. Passed to pick, that becomes item 4294967295,
    // which is not shown, so pick returns false; a caller that stores the index itself gets no
    // such check.
    int32_t index_of(const std::string& name) const {
        const std::vector<std::string> names = type_names();
        const auto                     at    = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int32_t>(at - names.begin());
    }
    // at() throws for a slot the map does not have, so a case that touches slots 2 and 3 must open
    // a map of four. Use the reference at once, since resizing the slots can leave it dangling.
    PortSetupSlot& slot(size_t i) { return skirmish_state_mutable().slots.at(i); }
    // The drop-down opened by a click and its item clicked; false when the list did not open or the item
    // is not there.
    bool pick(const char* name, int32_t item) {
        // True means that the item was shown and clicked, not that the page accepted it: a refused
        // mode's item is clicked and changes nothing. Callers that need the effect check the state
        // afterwards.
        click(name);
        const std::string items = std::string(name) + "_item";
        if (!shown(items.c_str(), static_cast<uint32_t>(item))) {
            front_open_dropdown().clear();
            return false;
        }
        click(items.c_str(), static_cast<uint32_t>(item));
        return true;
    }
    // Counts from item 0 to the first one not shown, so a list that does not open counts as 0. It
    // then closes the list without choosing, and the extra frame lays the page out closed before
    // the next click.
    int32_t item_count(const char* name) {
        click(name);
        const std::string items = std::string(name) + "_item";
        int32_t           n     = 0;
        while (shown(items.c_str(), static_cast<uint32_t>(n))) {
            ++n;
        }
        front_open_dropdown().clear();
        frame();
        return n;
    }
    // The tooltip that the panel asks for with the pointer over the element: the panel laid out alone, so
    // the request is read before a frame's end draws it.
    std::pair<std::string, std::string> tooltip_of(const char* name) {
        // The box is measured on the full page, before the switch to the panel alone, and stays
        // right because lay_out puts the panel in the same place.
        const PortLayoutBox b = box(name);
        panel_only_           = true;
        frame(b.x + b.w / 2, b.y + b.h / 2);
        frame(b.x + b.w / 2, b.y + b.h / 2);
        panel_only_                      = false;
        // Copied before it is cleared. The clearing keeps this text from being read again by a
        // later call, and the last frame brings the full page back for the clicks that follow.
        const PortTooltipRequest request = front_tooltip_request();
        front_tooltip_request()          = {};
        frame();
        return {request.title, request.text};
    }
    void lay_out() override {
        if (!panel_only_) {
            SkirmishStage::lay_out();
            return;
        }
        front_layout_begin(nullptr);
        // The same geometry as the full page at 1920 by 1080, without which the pointer set by
        // tooltip_of would miss. X0 is 1022 and Yb is 785 there, so the panel is given 1022, 139
        // and 785 - 149 = 636.
        const PortSetupGeometry g = skirmish_page_geometry(1920, 1080);
        skirmish_options_panel(g.X0, 139, g.Yb - 149, true);
    }

    // Set only around the two hovering frames of tooltip_of. While it is true the rest of the page
    // is not laid out, so clicks on elements outside the panel would find nothing.
    bool                                        panel_only_ = false;
    std::optional<test_support::TestModsFolder> mods_;
};

TEST_F(GameOptions, TheTypeListsKeepTheModesOnTheirTypesAndTheVariantsBelowTheSlots) {
    struct Case {
        const char*              what;
        const PortSetupContext*  context;
        const char*              map;
        std::vector<std::string> types;
        std::vector<std::string> variants_on_split;  // "" when not checked
    };
    // the modes in the order of their mods' folders
    const std::vector<std::string> modes = {"Crowd", "Gold Rush", "Rush Hour"};
    auto                           with  = [&](std::vector<std::string> plain) {
        plain.insert(plain.end(), modes.begin(), modes.end());
        return plain;
    };
    // The variants follow from the map's slots: a value is kept when it is above 0 and below the
    // slot count. Four slots keep 1, 2 and 3; eight slots keep all six, since 6 is below 8. The
    // room's case leaves its variants empty because its list has no Top vs Bottom.
    const Case cases[] = {
        {"a plain skirmish: Team Match after Free For All, the modes last",
         nullptr,
         "(4)Broad.kxm",
         with({"Melee", "Free For All", "Team Match", "One on One", "Use Map Settings", "Top vs Bottom"}),
         {"1", "2", "3"}},
        {"a room keeps Melee and Free For All, then the modes",
         &kHost,
         "(2)Alder.kxm",
         with({"Melee", "Free For All"}),
         {}},
        {"eight slots keep every variant of a value",
         nullptr,
         "(8)Square.kxm",
         with({"Melee", "Free For All", "Team Match", "One on One", "Use Map Settings", "Top vs Bottom"}),
         {"1", "2", "3", "4", "5", "6"}},
    };
    install_modes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_on(c.map, c.context);
        EXPECT_EQ(type_names(), c.types);
        // each mode on its own type when the list has it, else on Melee
        ASSERT_NE(type_named("Rush Hour"), nullptr);
        EXPECT_EQ(type_named("Rush Hour")->bytes[0], kGameTypeFreeForAll);
        EXPECT_EQ(type_named("Rush Hour")->mode_tag, "TG");
        EXPECT_EQ(type_named("Gold Rush")->bytes[0], kGameTypeMelee);
        EXPECT_EQ(type_named("Gold Rush")->mode_id, "greed-mode");
        // Without this the pick below would look for a type the room does not offer and fail the
        // case.
        if (c.variants_on_split.empty()) {
            continue;
        }
        // the variants: the one of no value skipped, Top vs Bottom kept below the slot count
        skirmish_live().state.sub_type = 2;
        // sub_type stands at 2 before this pick, so the 0 expected next can only come from the
        // change of type.
        ASSERT_TRUE(pick("sktype", index_of("Top vs Bottom")));
        EXPECT_EQ(skirmish_state().sub_type, 0) << "a changed type starts at its first variant";
        // Fatal on a mismatch, because the loop below indexes the page's list by the expected
        // count.
        ASSERT_EQ(skirmish_sub_types().size(), c.variants_on_split.size());
        for (size_t i = 0; i < c.variants_on_split.size(); ++i) {
            EXPECT_EQ(skirmish_sub_types()[i].bytes[4],
                      static_cast<uint8_t>(std::stoi(c.variants_on_split[i])));
            EXPECT_FALSE(skirmish_sub_types()[i].name.empty());
        }
        frame();
        EXPECT_EQ(item_count("sksub"), static_cast<int32_t>(c.variants_on_split.size()));
        // Items count from 0 and values from 1, so item 2 is the variant whose byte 4 is 3. Both
        // cases that reach this line have at least three variants.
        ASSERT_TRUE(pick("sksub", 2));
        EXPECT_EQ(skirmish_state().sub_type, 2);
        ASSERT_NE(skirmish_chosen_sub_type(), nullptr);
        EXPECT_EQ(skirmish_chosen_sub_type()->bytes[4], 3);
        // Melee has no variants: the index must fall from 2 back to 0, the list must empty and the
        // second drop-down must leave the page.
        ASSERT_TRUE(pick("sktype", index_of("Melee")));
        EXPECT_EQ(skirmish_state().sub_type, 0);
        EXPECT_TRUE(skirmish_sub_types().empty());
        EXPECT_FALSE(shown("sksub"));
        // a stale index reads as no variant
        skirmish_live().state.sub_type = 40;
        EXPECT_EQ(skirmish_chosen_sub_type(), nullptr);
        skirmish_live().state.sub_type = 0;
    }
}

TEST_F(GameOptions, TheRulesReasonNamesTheFirstThingTheOriginalNeverHad) {
    struct Case {
        const char*           what;
        const char*           map;
        std::function<void()> change;
        std::string           reason;  // "" none
    };
    // Sets the type by its index without a click, so the variants have to be rebuilt by hand to
    // match it. The name must be in the list, or -1 is stored.
    auto choose = [&](const std::string& name) {
        skirmish_live().type_index = index_of(name);
        rebuild_subtypes();
    };
    // Only the slot count goes past a limit here; 128 by 128 is within the 256 allowed, so the
    // reason has to speak of the players.
    auto twelve = [&] {
        skirmish_state_mutable().slots.resize(12);
        skirmish_state_mutable().map.width  = 128;
        skirmish_state_mutable().map.height = 128;
    };
    // Cases with several causes fix the order in which they are named: a mod before twelve slots,
    // the map's size before Team Match, and Team Match before a computer's level. An empty reason
    // means that the set-up fits the original's rules.
    const Case cases[] = {
        {"a classic set-up", "(2)Alder.kxm", [] {}, ""},
        {"twelve slots on 128 by 128", "(2)Alder.kxm", twelve, "12 players (the original allows 8)"},
        {"a mod and twelve slots: the mod only", "(2)Alder.kxm",
         [&] {
             twelve();
             set_loaded_mod("own", "Own", "", nullptr);
         },
         "the mod own, which brings its own data"},
        {"a computer at level 0", "(2)Alder.kxm", [&] { slot(1).level = 0; }, ""},
        {"a computer at level 5", "(2)Alder.kxm", [&] { slot(1).level = 5; }, "a computer at "},
        {"a computer at level 5 under Use Map Settings", "(2)Alder.kxm",
         [&] {
             // Level 5 alone gives a reason in the case above; under Use Map Settings the same
             // level gives none.
             slot(1).level = 5;
             choose("Use Map Settings");
         },
         ""},
        {"closed and open slots' handicaps", "(4)Broad.kxm",
         [&] {
             // Handicaps count only for seated slots: 50 on a closed slot and 60 on an open one
             // give no reason, while 60 on a computer does in the next case.
             slot(2).kind     = kSetupSlotClosed;
             slot(2).handicap = 50;
             slot(3).kind     = kSetupSlotOpen;
             slot(3).handicap = 60;
         },
         ""},
        {"a computer's handicap", "(4)Broad.kxm", [&] { slot(3).handicap = 60; },
         "a handicap (the original has none)"},
        {"a 300 by 200 map before teams, levels, handicaps and mutators", "(4)Broad.kxm",
         [&] {
             // One side past the limit is enough: 300 is above 256 although 200 is not. The type,
             // level, handicap and mutators set here would each give a reason of their own, and
             // none of them may be named first.
             choose("Team Match");
             skirmish_state_mutable().team_names      = {"North", "South"};
             slot(1).level                            = 5;
             slot(2).handicap                         = 60;
             skirmish_state_mutable().mutators.supply = 100;
             skirmish_state_mutable().map.width       = 300;
             skirmish_state_mutable().map.height      = 200;
         },
         "a 300 \xc3\x97 200 map (the original allows 256)"},
        {"then Team Match", "(4)Broad.kxm",
         [&] {
             choose("Team Match");
             skirmish_state_mutable().team_names = {"North", "South"};
             slot(1).level                       = 5;
         },
         "Team Match (the original has no teams in a game against computers)"},
        {"then the mutators", "(4)Broad.kxm", [&] { skirmish_state_mutable().mutators.supply = 100; },
         "mutators ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty folder for each case, without install_modes, so the types that choose looks up
        // come with no modes of the test's own.
        mods_.emplace();
        open_on(c.map);
        // With the rules left at 0, a need for the program's rules can come only from the case's
        // change.
        skirmish_state_mutable().rules = 0;
        c.change();
        const std::string reason = vantrell_rules_reason();
        if (c.reason.empty()) {
            EXPECT_EQ(reason, "");
        } else {
            // Compares the beginning only, so entries such as "a computer at " and "mutators ("
            // leave the rest of the wording open.
            EXPECT_TRUE(reason.starts_with(c.reason)) << reason;
        }
        EXPECT_EQ(vantrell_rules_needed(), !c.reason.empty());
        // The choice alone is enough: even the classic set-up, which has no reason, now needs the
        // program's rules.
        skirmish_state_mutable().rules = 1;
        EXPECT_TRUE(vantrell_rules_needed()) << "the program's rules chosen";
        // Undone inside the loop, since the mod is named before the other causes and would hide
        // the reason expected by the next case.
        set_loaded_mod("", "", "", nullptr);
        mods_.reset();
        skirmish_reset();
    }
}

TEST_F(GameOptions, ThePanelWritesTheChoicesAndLocksWhatCannotChange) {
    // Installed once for all the cases below; skirmish_reset clears the set-up between them, but
    // the folder stays until TearDown.
    install_modes();
    struct Case {
        const char*           what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a room guest sees the host's choices, locked",
         [&] {
             // As a guest, a click on each of the three drop-downs must leave its first item
             // unshown, and the tooltip must say who chooses instead.
             open_on("(2)Alder.kxm", &kGuest);
             for (const char* name : {"sktype", "skspeed", "skrules"}) {
                 click(name);
                 EXPECT_FALSE(shown((std::string(name) + "_item").c_str())) << name;
             }
             EXPECT_EQ(tooltip_of("sktype"),
                       std::make_pair(std::string("Game type"), std::string("The host chooses it.")));
             EXPECT_EQ(tooltip_of("skspeed"),
                       std::make_pair(std::string("Game speed"), std::string("The host chooses it.")));
             EXPECT_EQ(tooltip_of("skrules").first, "Rule set");
             EXPECT_TRUE(tooltip_of("skrules").second.starts_with("The host chooses the rules"));
             EXPECT_FALSE(shown("skcolourby"));
             click("skstarts");
             EXPECT_FALSE(shown("skstarts_item")) << "no per-player options in a room";
         }},
        {"watching a Melee offers eleven speeds; Fastest x8 stores 6 and 8",
         [&] {
             open_on("(2)Alder.kxm");
             // With no slot left as yours the set-up is watched, and the speed list grows from
             // seven items to eleven. The added ones carry a factor: item 7 stores 2, item 9
             // stores 8 and item 10 stores 16.
             slot(0).kind = kSetupSlotComputer;
             frame();
             EXPECT_EQ(item_count("skspeed"), 11);
             ASSERT_TRUE(pick("skspeed", 9));
             EXPECT_EQ(skirmish_state().speed, 6);
             EXPECT_EQ(skirmish_watch_factor(), 8);
             ASSERT_TRUE(pick("skspeed", 7));
             EXPECT_EQ(skirmish_watch_factor(), 2);
             ASSERT_TRUE(pick("skspeed", 10));
             EXPECT_EQ(skirmish_watch_factor(), 16);
             // the seat given back: seven speeds, and the stored factor kept
             slot(0).kind = kSetupSlotYou;
             frame();
             EXPECT_EQ(item_count("skspeed"), 7);
             ASSERT_TRUE(pick("skspeed", 3));
             EXPECT_EQ(skirmish_state().speed, 3);
             // Item 3 changes the speed alone. The factor of 16 from the watched set-up stays
             // stored, yet the game's speed reads as 3.
             EXPECT_EQ(skirmish_watch_factor(), 16);
             EXPECT_EQ(setup_game_speed(), 3);
             skirmish_state_mutable().speed = -1;
             EXPECT_EQ(setup_game_speed(), 6) << "a stored speed out of range plays at Fastest";
         }},
        {"the rules row is locked with its reason and the stored value is untouched",
         [&] {
             open_on("(2)Alder.kxm");
             skirmish_state_mutable().rules = 0;
             // A handicap of 70 on a computer is what forces the rules. The row shows them as
             // required while the stored 0 stays, so the player's own choice is back once the
             // handicap returns to 100.
             slot(1).handicap               = 70;
             frame();
             click("skrules");
             EXPECT_FALSE(shown("skrules_item"));
             const auto [title, text] = tooltip_of("skrules");
             EXPECT_EQ(title, "Vantrell rules, required");
             EXPECT_NE(text.find("a handicap"), std::string::npos) << text;
             EXPECT_EQ(skirmish_state().rules, 0);
             // without the reason the row chooses
             slot(1).handicap = 100;
             frame();
             ASSERT_TRUE(pick("skrules", 1));
             EXPECT_EQ(skirmish_state().rules, 1);
         }},
        {"a mode's entry with a refusal cannot be chosen; another switches to the mode's tab",
         [&] {
             open_on("(2)Alder.kxm");
             const int32_t before = skirmish_game_type_index();
             // The result is not asserted, because a click on a refused item still counts as
             // picked. The map seats two and Crowd needs five, so the type, the mode and the open
             // list must all stay as they were.
             pick("sktype", index_of("Crowd"));
             EXPECT_EQ(skirmish_game_type_index(), before) << "two players where the mode needs five";
             EXPECT_TRUE(skirmish_mode().id.empty());
             EXPECT_EQ(front_open_dropdown(), dropdown_key("sktype", 0))
                 << "the refused item leaves the list open";
             // The refused item left the list open; it is closed here so that the next pick starts
             // by opening it.
             front_open_dropdown().clear();
             frame();
             ASSERT_TRUE(pick("sktype", index_of("Rush Hour")));
             EXPECT_EQ(skirmish_mode().id, "rush-mode");
             EXPECT_EQ(skirmish_options_tab(), 2);
             EXPECT_TRUE(logged("skirmish: mode: rush-mode"));
             EXPECT_TRUE(shown("skmodebox") && !shown("skopts")) << "the mode's tab in place of the options";
             key(27);  // Escape: back to the game options
             EXPECT_EQ(skirmish_options_tab(), 0);
             EXPECT_TRUE(shown("skoptsclip")) << "a mode's rows scroll";
             EXPECT_TRUE(shown("skmodecard")) << "with the mode's card";
             ASSERT_TRUE(pick("sktype", index_of("Melee")));
             EXPECT_TRUE(skirmish_mode().id.empty());
             EXPECT_EQ(skirmish_options_tab(), 0);
         }},
        {"Use Map Settings: the map's starts, a button that cannot open, no colours",
         [&] {
             open_on("(2)Alder.kxm");
             ASSERT_TRUE(pick("sktype", index_of("Use Map Settings")));
             // Stored as 1 before the locked button is clicked, to show that the lock leaves the
             // choice alone and does not set it back to 0.
             skirmish_state_mutable().starts = 1;
             frame();
             click("skstarts");
             EXPECT_FALSE(shown("skstarts_item"));
             EXPECT_EQ(tooltip_of("skstarts").second, "The map places the players.");
             EXPECT_EQ(skirmish_state().starts, 1) << "the stored choice is left";
             EXPECT_FALSE(shown("skcolourby"));
         }},
        {"Team Match: By team stored, its tooltip; starts by slot on a usable map",
         [&] {
             open_on("(2)Alder.kxm");
             ASSERT_TRUE(pick("sktype", index_of("Team Match")));
             EXPECT_EQ(tooltip_of("sktype").first, "Team Match");
             ASSERT_TRUE(pick("skcolourby", 1));
             EXPECT_EQ(skirmish_state().colours, 1);
             // the fixture's maps have no starts: the preview given two
             skirmish_live().preview.starts.resize(2);
             ASSERT_TRUE(skirmish_map_usable());
             // Needs the two starts given to the preview above, one for each slot of this map; the
             // assertion before it makes sure that the map counts as usable.
             ASSERT_TRUE(pick("skstarts", 1));
             EXPECT_EQ(skirmish_state().starts, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An ASSERT inside a case returns from its lambda only, so the lines below still run and
        // the next case starts from a reset set-up with no list open.
        c.run();
        front_open_dropdown().clear();
        skirmish_reset();
    }
}

}  // namespace
