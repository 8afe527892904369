// Games made from a map file: the description's rules against its template, and the game created on this
// copy, each refusal leaving no game behind.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/mapstr.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/glue.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

// Starts from the melee template and replaces its first three bytes, which hold type, sub-type and
// sub-value; the remaining bytes stay as in melee. A value has to fit into one byte, since the
// cast drops the rest.
std::array<uint8_t, 32> template_of(int type, int sub_type, int sub_value) {
    std::array<uint8_t, 32> t = fixture::melee_template();
    t[0]                      = static_cast<uint8_t>(type);
    t[1]                      = static_cast<uint8_t>(sub_type);
    t[2]                      = static_cast<uint8_t>(sub_value);
    return t;
}

// Our game types: melee, the map's own settings, a ladder game (byte 18), an expansion-service one (type
// 128 with a sub-type), an added type (17) and a game of four teams.
std::vector<fixture::ArchiveFile> template_files() {
    // The ladder template shares type 2 with melee, so its sub-value 2 is what lets a lookup tell
    // the two apart.
    std::array<uint8_t, 32> ladder                                               = template_of(2, 0, 2);
    ladder[18]                                                                   = 1;
    std::array<uint8_t, 32> teams                                                = template_of(11, 0, 1);
    teams[16]                                                                    = 4;
    const std::vector<std::pair<std::string, std::array<uint8_t, 32>>> templates = {
        {"Melee", fixture::melee_template()},
        {"Use Map Settings", fixture::use_map_settings_template()},
        {"Ladder", ladder},
        {"Service", template_of(128, 3, 1)},
        {"Added", template_of(17, 0, 1)},
        {"Teams", teams},
    };
    std::vector<fixture::ArchiveFile> files;
    std::vector<std::string>          names;
    // A template goes in twice, as a file and as a name in templates.lst, and the two have to
    // agree: Melee gives Melee(1).got in both places.
    for (const auto& [name, bytes] : templates) {
        names.push_back(name + "(1).got");
        files.push_back({"Templates\\" + name + "(1).got", fixture::write_got(name, "", bytes)});
    }
    files.push_back({"Templates\\templates.lst", fixture::write_templates_lst(names)});
    // The expansion is installed: its epilogue is there.
    files.push_back({"rez\\epilogX.txt", fixture::bytes_of("The end.\n")});
    return files;
}

// Runs map games against an archive of its own templates. Creating a game changes the slots, the
// settings, the speed and the provider, which are all global, so SetUp keeps the old values and
// TearDown writes them back or resets them.
class GameFromMap : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "types.mpq", template_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "types.mpq").c_str(), 2000, 0, &archive_), 1);
        // The templates and the expansion's epilogue are both in the archive just opened, so this
        // call and detect_expansion have to come after it.
        ASSERT_TRUE(load_game_templates());
        detect_expansion();
        saved_expansion_ = expansion_mode;
        saved_speed_     = last_game_speed;
        saved_local_     = local_player_slot;
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        saved_settings_ = game_settings;
        // With the provider stopped first, the value read next is the one that stands for no
        // provider. The tests compare against it to see whether a game was created.
        stop_network_provider();
        no_provider_ = get_network_provider();
    }
    // Stops the provider before releasing what a game may use: the map's strings and archive, then
    // the templates, then the archive they came from.
    void TearDown() override {
        stop_network_provider();
        free_map_strings();
        close_map_archive();
        free_game_templates(0);
        kovel_archive_close(archive_);
        // Run again once the archive is closed, so the installed state no longer rests on this
        // fixture's epilogue.
        detect_expansion();
        expansion_mode      = saved_expansion_;
        last_game_speed     = saved_speed_;
        local_player_slot   = saved_local_;
        current_map_path[0] = '\0';
        map_tileset_index   = 0;
        set_map_size(0, 0);
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        game_settings = saved_settings_;
    }

    // A map of the given slot owners (5 computer, 6 human) on a tileset.
    std::string write_map(const std::string& name, std::array<uint8_t, 12> owners, uint16_t era = 0,
                          uint16_t width = 64, uint16_t height = 96) {
        fixture::ScenarioPlan plan;
        plan.version = 63;  // a classic map: no expansion is active
        plan.owners  = owners;
        // Ends up as the game's tileset: era 2 is what makes ash.kxm a map of tileset 2.
        plan.era     = era;
        plan.width   = width;
        plan.height  = height;
        // The first string is the one the tests later expect as the map's title, "Fen Crossing".
        plan.strings = {"Fen Crossing", "Two banks of one fen."};
        std::string error;
        // EXPECT is used because this helper returns a value, and a fatal gtest assertion may
        // stand only in a function that returns void.
        EXPECT_TRUE(fixture::write_map_archive(tmp_ / name, fixture::write_scenario(plan), {}, &error))
            << error;
        return tmp_ / name;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    KovelArchive*                archive_         = nullptr;
    uint8_t                      saved_expansion_ = 0;
    int32_t                      saved_speed_     = 0;
    int32_t                      saved_local_     = 0;
    PlayerSlot                   saved_slots_[kClassicPlayerSlots]{};
    GameSettings                 saved_settings_{};
    // What get_network_provider() returns while no provider runs.
    uint32_t                     no_provider_ = 0;
};

// A case fills a description, hands it to game_desc_apply_template with speed 3 and compares the
// code. A refusal must leave the description and last_game_speed untouched. A success copies the
// template in and sets both speeds: 3 as asked, but 6 for the ladder and service games.
TEST_F(GameFromMap, TheDescriptionsRulesAgainstItsTemplate) {
    struct Case {
        const char* what;
        int         type, sub_type, sub_value;
        // Goes into service_category. The special types ask for different values there: 2 for
        // ladder, 5 for service and 6 for the added type.
        uint8_t     marker;
        uint16_t    tileset;
        uint8_t     players;
        uint8_t     expansion;
        uint32_t    code;
        int         speed;  // the description's speed after a success
    };
    // Several cases come in pairs that differ in one input. Type 11 with 3 players gives
    // kGameDescNoTemplate, the same code as a type that has no template at all, while 4 players
    // start the game.
    const Case cases[] = {
        {"melee keeps the given speed", 2, 0, 1, 0, 0, 2, 1, kGameDescStarted, 3},
        {"a type without a template", 5, 0, 1, 0, 0, 2, 1, kGameDescNoTemplate, 0},
        {"a sub-value without a template", 2, 0, 7, 0, 0, 2, 1, kGameDescNoTemplate, 0},
        {"an added type needs marker 6", 17, 0, 1, 0, 0, 2, 1, kGameDescNeedsMarker6, 0},
        {"an added type with marker 6", 17, 0, 1, 6, 0, 2, 1, kGameDescStarted, 3},
        {"a ladder game needs marker 2", 2, 0, 2, 0, 0, 2, 1, kGameDescNeedsMarker2, 0},
        {"a ladder game runs at the fastest speed", 2, 0, 2, 2, 0, 2, 1, kGameDescStarted, 6},
        {"a service game needs the expansion on", 128, 3, 1, 5, 0, 2, 0, kGameDescNeedsExpansion, 0},
        {"a service game needs marker 5", 128, 3, 1, 0, 0, 2, 1, kGameDescNeedsMarker5, 0},
        {"a service game runs at the fastest speed", 128, 3, 1, 5, 0, 2, 1, kGameDescStarted, 6},
        {"tileset 2 needs the map's settings", 2, 0, 1, 0, 2, 2, 1, kGameDescTilesetNeedsUms, 0},
        {"tileset 2 with the map's settings", 10, 0, 1, 0, 2, 2, 1, kGameDescStarted, 3},
        {"four teams need four players", 11, 0, 1, 0, 0, 3, 1, kGameDescNoTemplate, 0},
        {"four teams of four players", 11, 0, 1, 0, 0, 4, 1, kGameDescStarted, 3},
    };
    for (const Case& c : cases) {
        expansion_mode  = c.expansion;
        // 1 differs from both possible results, 3 and 6, so a speed written by a refusal or left
        // alone by a success would show.
        last_game_speed = 1;
        GameSettings d{};
        std::snprintf(d.game_name, sizeof d.game_name, "%s", "Marsh Night");
        d.game_type               = static_cast<uint8_t>(c.type);
        d.sub_type                = static_cast<uint8_t>(c.sub_type);
        d.sub_value               = static_cast<uint16_t>(c.sub_value);
        d.service_category        = c.marker;
        d.tileset                 = c.tileset;
        d.players                 = c.players;
        d.speed                   = 1;
        // Copied after the last field is set, so the comparison after a refusal covers the whole
        // record as it went in.
        const GameSettings before = d;
        EXPECT_EQ(game_desc_apply_template(&d, 3), c.code) << c.what;
        if (c.code != kGameDescStarted) {
            EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0)
                << c.what << ": a refusal changed the description";
            EXPECT_EQ(last_game_speed, 1) << c.what;
            // A refused case has no template to compare, and the 0 in its speed column is not
            // looked at.
            continue;
        }
        EXPECT_EQ(d.speed, c.speed) << c.what;
        EXPECT_EQ(last_game_speed, c.speed) << c.what;
        // Looked up by the same three numbers as the description carries, so the 32 bytes compared
        // next belong to the template that should have been chosen.
        const TemplateEntry* entry = find_game_template(c.type, c.sub_type, c.sub_value);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(std::memcmp(d.game_template, &entry->game_template, 32), 0) << c.what;
        EXPECT_STREQ(d.game_name, "Marsh Night") << c.what;
    }
    EXPECT_EQ(game_desc_apply_template(nullptr, 3), kGameDescFailed);
}

// Tries maps and paths that break one rule or another, and creates a real game only at the end.
// The refusals come first because they are judged by the provider still being absent, which no
// longer holds after a success.
TEST_F(GameFromMap, AGameIsCreatedFromAMapOrRefusedWithNothingCreated) {
    // One human and two computers: enough for the map's settings, and the source of the 3 players
    // expected at the end.
    const std::string watch = write_map("watch.kxm", {6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    // A single human, too few both for the map's settings and for melee.
    const std::string lone  = write_map("lone.kxm", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    // Two computers fill enough slots, so the refusal comes from the lack of a human one.
    const std::string bots  = write_map("bots.kxm", {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    // Two humans would do for melee, so the refusal can only come from the last argument, tileset
    // 2.
    const std::string ash   = write_map("ash.kxm", {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 2);
    const std::string junk  = tmp_ / "junk.kxm";
    // The file exists and can be opened, which separates kGameDescUnreadable from
    // kGameDescMissing.
    ASSERT_TRUE(plat::write_file_atomic(junk, std::string_view("not a map at all")));
    // The path exists but is a folder, and it counts as missing, not as unreadable.
    ASSERT_TRUE(plat::create_directories(tmp_ / "folder.kxm"));
    const uint32_t ums   = game_type_word(10, 0, 1);
    const uint32_t melee = game_type_word(2, 0, 1);
    struct Case {
        const char* what;
        std::string path;
        uint32_t    type;
        uint32_t    code;
    };
    const Case refusals[] = {
        {"a missing file", tmp_ / "nowhere.kxm", ums, kGameDescMissing},
        {"a folder named as a map", tmp_ / "folder.kxm", ums, kGameDescMissing},
        {"a file that is no map", junk, ums, kGameDescUnreadable},
        {"the map's settings without a human slot", bots, ums, kGameDescNoHumanSlot},
        {"the map's settings without a computer slot", lone, ums, kGameDescTooFewSlots},
        {"melee on a map of one player", lone, melee, kGameDescTooFewSlots},
        {"a type without a template", watch, game_type_word(5, 0, 1), kGameDescNoTemplate},
        {"tileset 2 in a melee game", ash, melee, kGameDescTilesetNeedsUms},
    };
    for (const Case& c : refusals) {
        // Cleared for each case, so a game_type other than 0 afterwards would mean that the
        // refusal had written settings.
        game_settings = {};
        EXPECT_EQ(start_created_game(c.path.c_str(), "Marsh Night", c.type, 4), c.code) << c.what;
        EXPECT_EQ(get_network_provider(), no_provider_) << c.what << ": a refusal created a game";
        EXPECT_EQ(game_settings.game_type, 0) << c.what;
    }
    // The other arguments are good in both calls, so the null alone brings kGameDescFailed.
    EXPECT_EQ(start_created_game(nullptr, "Marsh Night", ums, 4), kGameDescFailed);
    EXPECT_EQ(start_created_game(watch.c_str(), nullptr, ums, 4), kGameDescFailed);

    // Stops the test on failure, as the checks that follow describe a game that has to exist.
    ASSERT_EQ(start_created_game(watch.c_str(), "Marsh Night", ums, 5), kGameDescStarted);
    EXPECT_NE(get_network_provider(), no_provider_);
    EXPECT_EQ(local_player_slot, 0);
    EXPECT_EQ(player_slots[0].type, kSlotHumanOccupied);
    EXPECT_STREQ(game_settings.game_name, "Marsh Night");
    EXPECT_STREQ(game_settings.map_title, "Fen Crossing");
    EXPECT_EQ(game_settings.players, 3);
    // The default size in write_map is 64 by 96; the sides differ, so swapped ones would be
    // noticed.
    EXPECT_EQ(game_settings.map_width, 64);
    EXPECT_EQ(game_settings.map_height, 96);
    EXPECT_EQ(game_settings.speed, 5);
    // The template's first byte is its type, so 10 shows that the map's settings template was
    // copied in.
    EXPECT_EQ(game_settings.game_template[0], 10);
    EXPECT_TRUE(uses_map_settings());
    EXPECT_STREQ(get_map_path(1), watch.c_str());
}

}  // namespace

// A multiplayer game made from a map advertises a statistics text that a joiner's listing parses: the
// creator's name rides in it and its players never outnumber its places, whatever the map's slots; and it
// is open to joiners, whatever its game type.
TEST_F(GameFromMap, AMultiplayerGameIsAdvertisedSoThatAJoinerListsIt) {
    // Two human slots and nothing else. Melee offers 8 places even on this map, while the map's
    // settings offer only the 2 human slots of the next one and leave its computer slot out.
    const std::string pair     = write_map("pair.kxm", {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    const std::string watch    = write_map("watch.kxm", {6, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    const uint32_t    saved_id = local_network_id;
    // Has to come before the games are made, as the creator's name is written into the advertised
    // text.
    set_local_player_name("Ilsabet");
    ASSERT_EQ(start_network_provider(kProviderSingleMachine), 1);
    struct Case {
        const char* what;
        std::string path;
        uint32_t    type;
        uint8_t     places;
    };
    const Case cases[] = {
        {"melee", pair, game_type_word(2, 0, 1), 8},
        {"the map's settings: its two human slots", watch, game_type_word(10, 0, 1), 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(create_multiplayer_game_from_map(c.path.c_str(), "Marsh Night", c.type, 4),
                  kGameDescStarted)
            << c.what;
        char     stats[160] = {};
        uint32_t length     = 0;
        // Reads the text back from the network layer, as advertised, and not from the settings it
        // was made from.
        ASSERT_TRUE(netapi_game_info(kGameInfoStats, stats, sizeof stats, &length)) << c.what;
        GameSettings parsed{};
        // The text describes the record from byte 28 on, so the parser is given that address.
        // parsed starts out as zeros, so the name, title and places checked next can come only
        // from the text.
        EXPECT_EQ(parse_game_statistics(stats, reinterpret_cast<uint8_t*>(&parsed) + 28), 1)
            << c.what << ": " << stats;
        EXPECT_STREQ(reinterpret_cast<const char*>(parsed.unused_52), "Ilsabet") << c.what;
        EXPECT_STREQ(parsed.map_title, "Fen Crossing") << c.what;
        EXPECT_EQ(parsed.places, c.places) << c.what;
        EXPECT_LE(parsed.players, parsed.places) << c.what;
        EXPECT_EQ(game_settings.places, c.places) << c.what;
        // The mode word is the template's mode flags (none for these types) and the creation's own value 4:
        // the game is open (no value 8) and says it has no password (no value 1).
        uint32_t mode = 0;
        ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, nullptr)) << c.what;
        EXPECT_EQ(mode, 4u) << c.what;
        // Both rounds use id 7, so an entry left from the first would hide a failure in the
        // second.
        forget_listed_games();
        // Claims one player, which fits into both 2 and 8 places, so the numbers given here are no
        // reason to drop the game.
        const NetGameListing listing{0, 7, "Marsh Night", stats, 0, 1, c.places};
        add_listed_game(&listing);
        EXPECT_NE(find_listed_game(7), nullptr) << c.what << ": the joiner's list drops the game";
    }
    // TearDown does not restore the listed games, the creator flag, the player's name or
    // local_network_id, so the test clears them itself.
    forget_listed_games();
    leave_network_game(0);
    set_game_creator(false);
    set_local_player_name("");
    local_network_id = saved_id;
}
