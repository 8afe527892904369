// The map list over the base and game folders, the recent maps, and the refusals of a game created from an
// entry, over map files of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/glue.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_slots.h"
#include "engine/shell/engine_main.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/menus/map_stage.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using namespace glue_stage;

// The unit type given to the two units in the scenario plan below that mark where slots 1 and 2
// start.
constexpr uint16_t kStartLocation = 214;

// The names in the order the list offered them. An entry that gets no item never reaches this
// vector, so its size can be smaller than map_list_count().
std::vector<std::string> listed;
// The item number the next add_item call returns. It has to go back to 0 together with listed
// before a build whose item numbers are checked.
uint8_t                  next_item = 0;

// Plays the part of the list box. The number returned is what the list keeps as the entry's
// list_index, so items count up from 0 in the order of the calls.
uint8_t add_item(MapListEntry*, const char* name, uint8_t, void*) {
    listed.emplace_back(name);
    return next_item++;
}

class MapList : public MapStage {
protected:
    // listed and next_item are globals and would otherwise carry names and numbers over from the
    // test before.
    void SetUp() override {
        MapStage::SetUp();
        listed.clear();
        next_item = 0;
    }
};

TEST_F(MapList, FoldersMergeIntoOneSortedListWithTheBaseFolderFirst) {
    const std::string base = data_.path() + "/maps";
    put_file(base + "/Beacon.kxm", "x");
    // The game folder gets the same name in another case further down. Only one of the two may be
    // listed, and the spelling and path that survive tell which.
    put_file(base + "/shared.KXM", "base");
    put_file(base + "/ab:odd.kxm", "x");
    put_file(base + "/notes.txt", "x");
    put_file(base + "/.hidden.kxm", "x");
    put_file(base + "/Rim.kxx", "x");  // an expansion map: not listed in the classic game
    put_file(base + "/old.rep", "x");
    put_file(base + "/game.mlt", "x");  // a multiplayer save: not in the single-player flow
    ASSERT_TRUE(plat::create_directories(base + "/Hills"));
    put_file(game_.path() + "/maps/Shared.kxm", "game");
    put_file(game_.path() + "/maps/alder.vqm", "x");
    ASSERT_TRUE(plat::create_directories(game_.path() + "/maps/Fens"));
    // The build returns the item of the first map rather than of the first entry, so the folders
    // at the top are passed over.
    const uint8_t item =
        map_list_build(kMapListFolders | kMapListSorted, "maps", true, &add_item, nullptr, nullptr);
    // Folders come first in brackets, then files without regard to case. By its letters
    // "ab:odd.kxm" would stand before "alder.vqm"; the colon sends it to the end.
    EXPECT_EQ(listed, (std::vector<std::string>{"[Fens]", "[Hills]", "alder.vqm", "Beacon.kxm", "old.rep",
                                                "shared.KXM", "ab:odd.kxm"}));
    // Items 0 and 1 are [Fens] and [Hills], which leaves item 2 for the first map.
    EXPECT_EQ(item, 1 + 1) << "the first map: alder.vqm";
    EXPECT_NE(std::string(entry_named("shared.KXM")->path).find(data_.path()), std::string::npos)
        << "a map in both folders is the base folder's";
    // The expansion lists its maps; a sub-folder has its parent entry first, the root none.
    expansion_mode = 1;
    // add_item only appends, so the names of the last build must go before the next one is looked
    // at.
    listed.clear();
    next_item = 0;
    map_list_build(kMapListFolders | kMapListSorted, "maps", true, &add_item, nullptr, "rim.kxx");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Rim.kxx"), listed.end());
    listed.clear();
    next_item = 0;
    put_file(base + "/Hills/Ridge.kxm", "x");
    // False as the third argument asks for the parent entry; the builds that pass true get none.
    map_list_build(kMapListFolders | kMapListSorted, "maps\\Hills", false, &add_item, nullptr, nullptr);
    EXPECT_EQ(listed, (std::vector<std::string>{map_list_parent_name(), "Ridge.kxm"}));
    EXPECT_STREQ(map_list_parent_name(), ("[" + fixture::glue_text(28) + "]").c_str());
    // The parent entry leads one level up, from maps\Hills to maps.
    EXPECT_STREQ(map_list_at(0)->path, "maps");
    // A folder that leaves the data folders lists nothing.
    listed.clear();
    // The first ".." goes from maps to the data folder itself, and the second one steps out of it.
    EXPECT_EQ(map_list_build(kMapListFolders, "maps\\..\\..", true, &add_item, nullptr, nullptr),
              kMapListNone);
    EXPECT_TRUE(listed.empty());
    // With no function to add items there is no item to report, even though the folder has maps.
    EXPECT_EQ(map_list_build(kMapListFolders, "maps", true, nullptr, nullptr, nullptr), kMapListNone);
}

// The list itself holds all 300 files, but only the first 254 are handed to add_item, which
// numbers them 0 to 253.
TEST_F(MapList, AFolderOfMoreThanTheListHoldsKeepsTheRestWithoutAnItem) {
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // Three digits with leading zeros make the sorted order the numeric one (m009 before
        // m010), so entry i of the list is file i.
        std::snprintf(name, sizeof name, "m%03d.kxm", i);
        put_file(data_.path() + "/maps/big/" + name, "x");
    }
    // Without kMapListFolders and with true for the third argument, neither folders nor a parent
    // entry join the files, so the count is exactly 300.
    map_list_build(kMapListSorted, "maps\\big", true, &add_item, nullptr, nullptr);
    ASSERT_EQ(map_list_count(), 300);
    EXPECT_EQ(listed.size(), 254u);
    EXPECT_EQ(map_list_at(253)->list_index, 253);
    EXPECT_EQ(map_list_at(254)->list_index, kMapListNone);
    EXPECT_EQ(map_list_at(299)->list_index, kMapListNone);
}

TEST_F(MapList, RecentMapsAreFoundAgainAndBadStoredPathsAreSkipped) {
    // Brings the expected paths into normal form, because they are compared as plain text with the
    // paths the list and the store give back.
    auto normal = [](const std::string& p) { return std::filesystem::path(p).lexically_normal().string(); };
    const std::string    a = normal(put_map(data_.path() + "/maps", "Alder.kxm"));
    const std::string    b = normal(put_map(game_.path() + "/elsewhere", "Birch.kxm"));
    std::vector<uint8_t> value;
    // The stored value is a run of paths, each closed by a zero byte; the extra zero pushed after
    // the last one is an empty path that ends the run.
    auto                 push = [&](const std::string& p) {
        value.insert(value.end(), p.begin(), p.end());
        value.push_back(0);
    };
    push(b);                        // absolute
    push("maps\\Alder.kxm");        // relative to the base folder
    // The hex escape stops at the "n", which is no hex digit, so the name holds the single byte 1.
    push("maps\\bad\x01name.kxm");  // a control character
    push("maps\\gone.kxm");         // no such file
    push(a);                        // a repeat of the second, by its full path
    push(b);                        // a sixth path
    value.push_back(0);
    kovel_reg_save_data(*store_, "Dunmarrow", kRecentMapsValue, 0, value.data(),
                        static_cast<uint32_t>(value.size()));
    map_list_build(kMapListRecent, "maps", true, &add_item, nullptr, nullptr);
    // Of the six stored paths the third and fourth are skipped as bad, and the last two repeat
    // maps already listed, which leaves Birch and then Alder.
    ASSERT_EQ(map_list_count(), 2);
    EXPECT_EQ(std::string(map_list_at(0)->path), b);
    EXPECT_EQ(std::string(map_list_at(1)->path), a);
    EXPECT_EQ(map_list_at(0)->flags, kMapEntryMap | kMapEntryRecent);
    // Saving puts the started map first and keeps five.
    map_list_build(0, "maps", true, &add_item, nullptr, nullptr);
    // Alder was second in the stored order. Saving moves it to the front and writes the value
    // anew, without the bad paths and the repeats.
    recent_maps_save(entry_named("Alder.kxm"));
    uint8_t  bytes[2048] = {};
    uint32_t length      = 0;
    kovel_reg_load_data(*store_, "Dunmarrow", kRecentMapsValue, 0, bytes, sizeof bytes, &length);
    // Built with the length, since the value has zero bytes inside and a plain C string would end
    // at the first path.
    const std::string stored(reinterpret_cast<const char*>(bytes), length);
    // The expected value is Alder, a zero, Birch, a zero, and the zero that ends the run. The
    // counted constructor is needed because a literal "\0" would make an empty string.
    EXPECT_EQ(stored, a + std::string(1, '\0') + b + std::string(2, '\0'));
}

TEST_F(MapList, InformationIsReadOnceAndShownInItsSinksOrder) {
    put_map(data_.path() + "/maps", "Alder.kxm");
    put_file(data_.path() + "/maps/Broken.kxm", "not a map archive");
    // Static, so that the sink can reach it without a capture; a lambda with a capture could not
    // be passed as a plain function pointer. It is cleared in case the test runs more than once.
    static std::vector<std::string> shown;
    shown.clear();
    for (int kind = 0; kind < kMapInfoKinds; ++kind) {
        map_info_add_sink(
            kind, nullptr,
            [](int k, DialogControl*, const char* text) { shown.push_back(std::to_string(k) + "=" + text); },
            nullptr);
    }
    map_list_build(kMapListSorted, "maps", true, &add_item, nullptr, nullptr);
    MapListEntry* alder = entry_named("Alder.kxm");
    map_list_select(alder);  // no timer host: at once
    EXPECT_TRUE(alder->loaded);
    EXPECT_EQ(alder->state, kMapInfoLoaded);
    EXPECT_EQ(alder->players, 4);
    EXPECT_EQ(alder->computer_slots, 2);
    EXPECT_EQ(alder->human_slots, 2);
    // Only the last nine calls are compared, one for each kind, so whatever the sinks were shown
    // earlier does not matter.
    ASSERT_GE(shown.size(), 9u);
    const std::vector<std::string> last(shown.end() - 9, shown.end());
    EXPECT_EQ(last[0], "0=Map Alder.kxm");
    EXPECT_EQ(last[1], "1=About Alder.kxm");
    // The first two characters of each record are its kind and the "=", so this checks the order
    // of the kinds without naming their texts.
    EXPECT_EQ(last[0].substr(0, 2) + last[1].substr(0, 2) + last[2].substr(0, 2) + last[3].substr(0, 2) +
                  last[4].substr(0, 2) + last[5].substr(0, 2) + last[6].substr(0, 2) + last[7].substr(0, 2) +
                  last[8].substr(0, 2),
              "0=1=3=4=6=7=5=2=8=");
    MapEntrySummary s{};
    ASSERT_TRUE(map_entry_summary(alder, &s));
    EXPECT_EQ(s.players, 4);
    EXPECT_FALSE(map_entry_summary(nullptr, &s));
    MapListEntry* broken = entry_named("Broken.kxm");
    ASSERT_TRUE(map_entry_summary(broken, &s));
    // The summary succeeds for an entry whose file has not been read, with 255 in place of a
    // player count. Callers must not take that for a real number.
    EXPECT_EQ(s.players, 255) << "not loaded yet";
    map_list_select(broken);
    EXPECT_EQ(broken->state, kMapInfoUnreadable);
    // An unreadable map still has something to show: its description becomes a glue text.
    EXPECT_STREQ(broken->description, fixture::glue_text(60).c_str());
}

TEST_F(MapList, GamesFromBrokenMapsAndWrongTypesAreRefusedWithTheirCodes) {
    load_templates();
    const std::string maps = data_.path() + "/maps";
    put_map(maps, "Four.kxm");
    // Twelve slot owners, where 6 is a human slot and 5 a computer slot. This map has one playable
    // slot, so a melee game has no room for an opponent.
    put_map(maps, "Lone.kxm", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    // Two human slots and no computer slot: refused as too small under the map's own settings.
    put_map(maps, "Humans.kxm", {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    put_map(maps, "Ice.kxm", {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 2);
    put_file(maps + "/Broken.kxm", "not a map archive");
    // The file has to exist while the list is built, or there would be no entry to start; its own
    // round deletes it just before the start.
    put_file(maps + "/Gone.kxm", "x");
    ASSERT_TRUE(plat::create_directories(maps + "/Fens"));
    // Packs a game type word: the type in the low byte, the sub-type in the second byte, the value
    // in the upper half. For example type(128, 3, 1) gives 0x10380.
    auto type = [](int t, int sub, int value) {
        return uint32_t(t) | uint32_t(sub) << 8 | uint32_t(value) << 16;
    };
    const uint32_t melee = type(2, 0, 1), ums = type(10, 0, 1);
    const struct {
        const char* map;
        uint32_t    type;
        uint32_t    code;
    } cases[] = {
        {"Broken.kxm", melee, kGameDescUnreadable},
        {"Gone.kxm", melee, kGameDescMissing},
        {"[Fens]", melee, kGameDescFolder},
        {"Ice.kxm", melee, kGameDescTilesetNeedsUms},
        {"Ice.kxm", ums, kGameDescStarted},
        {"Four.kxm", type(3, 0, 1), kGameDescNoTemplate},  // no such template
        {"Four.kxm", type(11, 0, 1), kGameDescStarted},    // four teams on four players
        {"Humans.kxm", ums, kGameDescTooFewSlots},
        {"Lone.kxm", melee, kGameDescTooFewSlots},
        {"Four.kxm", type(5, 0, 1), kGameDescNeedsMarker2},
        {"Four.kxm", type(128, 3, 1), kGameDescNeedsExpansion},
        {"Four.kxm", type(17, 0, 1), kGameDescNeedsMarker6},
        {"Four.kxm", melee, kGameDescStarted},
    };
    // One build serves every case, so the entries have to stay usable across refused starts and
    // games that were left.
    map_list_build(kMapListFolders | kMapListSorted, "maps", true, &add_item, nullptr, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + std::to_string(c.type));
        MapListEntry* e = entry_named(c.map);
        ASSERT_NE(e, nullptr);
        if (std::string(c.map) == "Gone.kxm") {
            plat::remove_file(maps + "/Gone.kxm");
        }
        char path[kMapPathSize] = {};
        EXPECT_EQ(start_game_from_map_entry(e, "Wren", nullptr, c.type, 4, path, sizeof path), c.code);
        if (c.code == kGameDescFolder) {
            // A folder is refused as a game, but its path comes back so that the caller can open
            // it.
            EXPECT_STREQ(path, "maps\\Fens");
        }
        if (c.code == kGameDescStarted) {
            EXPECT_EQ(std::string(game_settings.game_name), "Wren");
            // Only the low byte of the word is the type: type(11, 0, 1) is 0x1000B, and the
            // settings hold 11.
            EXPECT_EQ(game_settings.game_type, c.type & 0xFF);
            EXPECT_EQ(player_slots[local_player_slot].type, 2);
        }
        // Runs after refused starts too, so that no round begins inside the game of the one
        // before.
        leave_network_game(0);
    }
    // A null entry is answered with a code, here along with a null path buffer of size 0.
    EXPECT_EQ(start_game_from_map_entry(nullptr, "Wren", nullptr, melee, 4, nullptr, 0), kGameDescFailed);
    // Without a game name the entry's path comes back and nothing is created.
    char path[kMapPathSize] = {};
    EXPECT_EQ(
        start_game_from_map_entry(entry_named("Four.kxm"), nullptr, nullptr, melee, 4, path, sizeof path),
        kGameDescStarted);
    EXPECT_NE(std::string(path).find("Four.kxm"), std::string::npos);
}

// A melee game seats its players at the map's start locations: a slot that owns none (a map's watcher
// seat) is no seat of it, in the list's count, the opponents it offers and the game made, while a game by
// the map's own settings keeps that slot for its human.
TEST_F(MapList, AMeleeGameSeatsOnlyTheSlotsThatOwnAStartLocation) {
    load_templates();
    const std::string     maps = data_.path() + "/maps";
    fixture::ScenarioPlan plan;
    plan.version = 63;
    plan.owners  = {6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    plan.strings = {"Map Watch.kxm", "About Watch.kxm"};
    // Slots 1 and 2 get a start each, while slot 0, the only human slot, gets none.
    plan.units   = {{.serial = 1, .x = 200, .y = 200, .type = kStartLocation, .owner = 1},
                    {.serial = 2, .x = 1800, .y = 1800, .type = kStartLocation, .owner = 2}};
    std::string error;
    ASSERT_TRUE(plat::create_directories(maps));
    ASSERT_TRUE(fixture::write_map_archive(maps + "/Watch.kxm", fixture::write_scenario(plan), {}, &error))
        << error;
    map_list_build(kMapListSorted, "maps", true, &add_item, nullptr, nullptr);
    MapListEntry* watch = entry_named("Watch.kxm");
    ASSERT_NE(watch, nullptr);
    map_list_select(watch);
    EXPECT_EQ(watch->players, 2) << "the two starts, not the watcher's slot";
    // The slot counts follow the owners, two of 5 and one of 6. They add up to three although only
    // two players are counted.
    EXPECT_EQ(watch->computer_slots, 2);
    EXPECT_EQ(watch->human_slots, 1);

    const uint32_t melee = game_type_word(2, 0, 1), ums = game_type_word(10, 0, 1);
    char           path[kMapPathSize] = {};
    ASSERT_EQ(start_game_from_map_entry(watch, "Wren", nullptr, melee, 4, path, sizeof path),
              kGameDescStarted);
    // The game made agrees with the list: two players, not the three slots with an owner.
    EXPECT_EQ(game_settings.players, 2);
    EXPECT_EQ(local_player_slot, 1) << "the first start's seat";
    EXPECT_EQ(player_slots[1].type, kSlotHumanOccupied);
    EXPECT_EQ(player_slots[0].type, kSlotInactive) << "the slot without a start is closed";
    EXPECT_EQ(setup_player_slots[0].type, kSlotInactive) << "and stays so when the seats are placed";
    EXPECT_EQ(player_slots[2].type, kSlotHuman) << "the other start is open to one opponent";
    // The first game must be left before the same entry is started again under the other type.
    leave_network_game(0);

    ASSERT_EQ(start_game_from_map_entry(watch, "Wren", nullptr, ums, 4, path, sizeof path), kGameDescStarted);
    EXPECT_EQ(local_player_slot, 0) << "the map's own settings seat the human in its slot";
    // Under the map's own settings the computer slots stay with the computer, where melee gave
    // slot 1 to the human and opened slot 2.
    EXPECT_EQ(player_slots[1].type, kSlotComputer);
    EXPECT_EQ(player_slots[2].type, kSlotComputer);
    leave_network_game(0);
}

TEST_F(MapList, TheOrderPutsTheParentFoldersAndDriveNamesInTheirPlaces) {
    // Zeroed entries that get only a display name, and flags for the folders; the comparison needs
    // nothing else from them.
    MapListEntry parent{}, folder{}, file{}, drive{}, upper{};
    std::snprintf(parent.display_name, sizeof parent.display_name, "%s", map_list_parent_name());
    parent.flags = kMapEntryFolder;
    std::snprintf(folder.display_name, sizeof folder.display_name, "[aaa]");
    folder.flags = kMapEntryFolder;
    // "Zed" would follow "ab:c" by its letters, so the file coming before the drive name below
    // shows that the colon decides and not the alphabet.
    std::snprintf(file.display_name, sizeof file.display_name, "Zed.kxm");
    std::snprintf(drive.display_name, sizeof drive.display_name, "ab:c.kxm");
    std::snprintf(upper.display_name, sizeof upper.display_name, "ZED.KXM");
    EXPECT_LT(map_list_compare(&parent, &folder), 0);
    EXPECT_LT(map_list_compare(&folder, &file), 0);
    EXPECT_LT(map_list_compare(&file, &drive), 0);
    EXPECT_EQ(map_list_compare(&file, &upper), 0) << "without regard to case";
    EXPECT_GT(map_list_compare(&drive, &parent), 0);
}

}  // namespace

namespace {

TEST_F(MapList, MultiplayerSavesAreReadByTheirRecordAndBrokenOnesRefused) {
    glue_multiplayer = 1;  // saved games are listed in the multiplayer flow only
    put_file(data_.path() + "/maps/junk.mlt", "not a saved game");
    map_list_build(kMapListSorted, "maps", true, &add_item, nullptr, nullptr);
    MapListEntry* junk = entry_named("junk.mlt");
    ASSERT_NE(junk, nullptr);
    // The mask leaves only the kind, so other flags on the entry do not disturb the comparison.
    EXPECT_EQ(junk->flags & kMapEntryKinds, kMapEntrySave);
    map_list_select(junk);
    EXPECT_EQ(junk->state, kMapInfoUnavailable) << "a file whose record cannot be read";
    EXPECT_STREQ(junk->description, fixture::glue_text(66).c_str());
    char path[kMapPathSize] = {};
    EXPECT_EQ(start_game_from_map_entry(junk, "Wren", nullptr, 0, 4, path, sizeof path), kGameDescMissing);
    // A save that went away after the listing.
    put_file(data_.path() + "/maps/gone.mlt", "x");
    // The list has to be built again, because gone.mlt was written after the first build.
    map_list_build(kMapListSorted, "maps", true, &add_item, nullptr, nullptr);
    MapListEntry* gone = entry_named("gone.mlt");
    ASSERT_NE(gone, nullptr);
    plat::remove_file(data_.path() + "/maps/gone.mlt");
    EXPECT_EQ(start_game_from_map_entry(gone, "Wren", nullptr, 0, 4, path, sizeof path), kGameDescMissing);
    // This entry was never selected, so the text can only come from the refused start itself.
    EXPECT_STREQ(gone->description, fixture::glue_text(66).c_str());
    // The flow flag is a global and outlasts the test; left at 1 it would change what later builds
    // list.
    glue_multiplayer = 0;
}

}  // namespace
