// A mod's command cards read with its types.json into the mod tables' store: buttons that name the rows of
// the same read and of the reads before it, their texts among the mod texts, the first bad button's message
// as the load's, a snapshot that takes them back, the reworded words of a classic button made once, and the
// names the cards' computer calls keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modcard_store.h"
#include "port/data/port_moddata.h"
#include "port/svc/svc_moddata.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// The rows the cards below name: a unit, an order that casts a new tech, that tech (with "requires" and an
// icon), a tech without "requires", an upgrade with an icon.
constexpr const char* kRows = R"(
  "units": {"ember_walker": {"base": 0, "hit_points": 30}},
  "orders": {"flame_burst": {"base": 0, "tech": "flame_lore"}, "dull_burst": {"base": 0, "tech": 3}},
  "techs": {"flame_lore": {"base": 0, "icon": 321, "requires": [{"at": 0}]},
            "plain_lore": {"base": 0, "icon": 322}},
  "upgrades": {"hard_shell": {"base": 0, "icon": 222}})";

class ModCardStore : public ::testing::Test {
protected:
    void SetUp() override {
        reset_mod_tables();
        std::string error;
        archive_path_ = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(archive_path_, fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path_.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(folder_ / "mod/", &error)) << error;
    }
    void TearDown() override {
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        reset_mod_tables();
    }

    // read: one read of a types.json text as mod `id`; the message when it fails, else "".
    std::string read(const std::string& text, const std::string& id = "m") {
        return read_mod_types(id, folder_ / "mod/", &text, nullptr, nullptr) ? std::string()
                                                                             : mod_error_text();
    }
    static std::vector<PortModCard> cards() {
        size_t             count = 0;
        const PortModCard* first = mod_cards(&count);
        return std::vector<PortModCard>(first, first + count);
    }
    static std::string text(uint16_t id) {
        const char* found = mod_string(id);
        return found != nullptr ? found : "(none)";
    }
    std::string log() const {
        std::ifstream      in(data_ / "vantrell_mods.log");
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
    std::string                  archive_path_;
    KovelArchive*                archive_ = nullptr;
};

TEST_F(ModCardStore, EachKindOfButtonTakesItsRowsFromTheStore) {
    ASSERT_EQ(read(std::string("{") + kRows + R"(,
  "cards": {"ember_walker": [
    {"position": 1, "train": "ember_walker", "hotkey": "E", "text": "<E>mber", "disabled": "Not yet"},
    {"position": 2, "cast": "flame_burst", "target": true, "ai": "arc_tempest"},
    {"position": 3, "research": "flame_lore", "hotkey": "L"},
    {"position": 4, "upgrade": "hard_shell", "icon": 7},
    {"position": 5, "classic": true, "hotkey": "Q"}]}})"),
              "");
    const std::vector<PortModCard> read_cards = cards();
    ASSERT_EQ(read_cards.size(), 5u);
    const struct {
        uint16_t    unit, order, tech, icon;
        uint8_t     target, research, upgrade, follows, spell, classic;
        std::string shown;
    } expected[] = {
        {256, 0, 0, 0, 0, 0, 0, 1, 0, 0,
         "E\x01\x03"
         "E\x01mber"},  // the icon of the base, classic unit 0
        {0xFFFF, 191, 45, 321, 1, 0, 0, 0, 1, 0,
         "?\x03"
         "flame_burst"},  // dull_burst is 190: ids by name
        {0xFFFF, 0, 45, 321, 0, 1, 0, 0, 0, 0,
         "L\x04"
         "flame_lore"},
        {0xFFFF, 0, 62, 7, 0, 0, 1, 0, 0, 0,
         "?\x02"
         "hard_shell"},
        {0xFFFF, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 1, "(none)"},
    };
    for (size_t i = 0; i < read_cards.size(); ++i) {
        SCOPED_TRACE(i);
        const PortModCard& c = read_cards[i];
        EXPECT_EQ(c.owner, 256);
        EXPECT_EQ(c.position, i + 1);
        EXPECT_EQ(c.unit, expected[i].unit);
        EXPECT_EQ(c.tech, expected[i].tech);
        EXPECT_EQ(c.icon, expected[i].icon);
        EXPECT_EQ(c.target, expected[i].target);
        EXPECT_EQ(c.research, expected[i].research);
        EXPECT_EQ(c.upgrade, expected[i].upgrade);
        EXPECT_EQ(c.icon_follows_unit, expected[i].follows);
        EXPECT_EQ(c.ai_spell, expected[i].spell);
        EXPECT_EQ(c.classic, expected[i].classic);
        EXPECT_EQ(c.order, expected[i].order);
        EXPECT_EQ(text(c.text), expected[i].shown);
    }
    EXPECT_EQ(text(read_cards[0].disabled), "Not yet");
    EXPECT_EQ(read_cards[4].card_text, 0);
    ASSERT_EQ(mod_tables().cards.texts.size(), 1u);
    EXPECT_EQ(mod_tables().cards.texts[0].hotkey, "Q");
}

// Each read adds its cards after those of the reads before it, and may name their rows.
TEST_F(ModCardStore, ALaterReadsCardsFollowAndNameTheEarlierRows) {
    ASSERT_EQ(read(std::string("{") + kRows + R"(,
  "cards": {"velkar_basic_structures": [{"position": 1, "build": "ember_walker"}]}})",
                   "lib"),
              "");
    ASSERT_EQ(read(R"({"units": {"ash_walker": {"base": 0}},
  "cards": {"ember_walker": [{"position": 2, "train": "ash_walker"}],
            "ash_walker": [{"position": 3, "train": "ember_walker"}]}})"),
              "");
    const std::vector<PortModCard> read_cards = cards();
    ASSERT_EQ(read_cards.size(), 3u);
    EXPECT_EQ(read_cards[0].owner, 239);
    EXPECT_EQ(read_cards[0].build_code, 1);
    EXPECT_EQ(read_cards[0].unit, 256);
    EXPECT_EQ(read_cards[1].owner, 256);
    EXPECT_EQ(read_cards[1].unit, 257);
    EXPECT_EQ(read_cards[2].owner, 257);
    EXPECT_EQ(read_cards[2].unit, 256);
    EXPECT_EQ(text(read_cards[1].text),
              "?\x01"
              "ash_walker");
}

// The first bad button fails the read with its message; the ones that name rows the store does not have
// say which, and a name that names no row is noted in the mods' log besides.
TEST_F(ModCardStore, ABadButtonFailsTheReadWithItsMessage) {
    const struct {
        const char* what;
        const char* cards;
        const char* message;
    } cases[] = {
        {"a cast of a classic order", R"({"ember_walker": [{"position": 1, "cast": 10}]})",
         "cards ember_walker: a cast names one of the mod's orders"},
        {"a cast whose order's tech is classic",
         R"({"ember_walker": [{"position": 1, "cast": "dull_burst"}]})",
         "cards ember_walker: a cast's order names one of the mod's techs"},
        {"research of a tech without requires",
         R"({"ember_walker": [{"position": 1, "research": "plain_lore"}]})",
         "cards ember_walker: a research names one of the mod's techs that has requires"},
        {"an upgrade of a classic row", R"({"ember_walker": [{"position": 1, "upgrade": 3}]})",
         "cards ember_walker: an upgrade names one of the mod's upgrades"},
        {"a train of a name no row has", R"({"ember_walker": [{"position": 1, "train": "nobody"}]})",
         "cards ember_walker: a button trains one of the mod's units, casts one of its orders, or researches "
         "or upgrades one of its techs or upgrades"},
        {"a card of a name no unit has", R"({"nobody": []})",
         "cards nobody: a card is an original unit's, a mod's unit's, or a worker's build menu "
         "(\"velkar_basic_structures\")"},
        {"a call to no function of the scripts",
         R"({"ember_walker": [{"position": 1, "cast": "flame_burst", "ai": {"call": "decide"}}]})",
         "cards ember_walker: a cast's ai call names a function of the mod's scripts"},
        {"cards that are no object", R"([{"position": 1, "train": "ember_walker"}])",
         "cards takes an object, one member a card"},
    };
    for (const auto& c : cases) {
        reset_mod_tables();
        EXPECT_EQ(read(std::string("{") + kRows + ", \"cards\": " + c.cards + "}"), c.message) << c.what;
    }
    EXPECT_NE(log().find("mods: cards ember_walker.train names no units nobody\n"), std::string::npos)
        << log();
}

// A snapshot taken before a read puts the cards, their texts and the made words back as they were.
TEST_F(ModCardStore, ASnapshotTakesTheCardsOfTheReadsAfterItBack) {
    ASSERT_EQ(read(std::string("{") + kRows + R"(,
  "cards": {"ember_walker": [{"position": 5, "classic": true, "hotkey": "Q"}]}})",
                   "lib"),
              "");
    PortModTablesSnapshot snapshot;
    save_mod_tables(snapshot);
    const size_t strings = mod_tables().strings.size();
    ASSERT_EQ(read(R"({"cards": {"ember_walker": [{"position": 6, "classic": true, "text": "Later"}]}})"),
              "");
    ASSERT_EQ(cards().size(), 2u);
    ASSERT_NE(card_button_text(0, "A\x01Old"), 0);
    restore_mod_tables(snapshot);
    EXPECT_EQ(cards().size(), 1u);
    EXPECT_EQ(mod_tables().cards.texts.size(), 1u);
    EXPECT_EQ(mod_tables().cards.texts[0].made, 0) << "made after the snapshot, so made again";
    EXPECT_EQ(mod_tables().strings.size(), strings);
    EXPECT_EQ(text(card_button_text(0, "A\x01Old")), "Q\x01Old");
}

// The words of a classic button: the card's hotkey or the classic one, the classic kind, the card's words or
// the classic ones; made into a mod text once.
TEST_F(ModCardStore, AClassicButtonsNewWordsKeepItsKindAndAreMadeOnce) {
    ASSERT_EQ(read(R"({"units": {"ember_walker": {"base": 0}},
  "cards": {"ember_walker": [
    {"position": 1, "classic": true, "hotkey": "Q"},
    {"position": 2, "classic": true, "text": "<B>uild on<"},
    {"position": 3, "classic": true, "hotkey": "Zed", "text": "Z<e>d"},
    {"position": 4, "classic": true, "hotkey": "", "text": ""}]}})"),
              "");
    const struct {
        int16_t     index;
        const char* classic;
        const char* shown;  // null: no text (0)
    } cases[] = {
        {0, "A\x01Old words", "Q\x01Old words"},
        {1, "A\x04Old",
         "A\x04\x03"
         "B\x01uild on<"},
        {2, "A\x02Old",
         "Z\x02Z\x03"
         "e\x01"
         "d"},
        {3, "A\x02Old", "A\x02Old"},
        {-1, "A\x01Old", nullptr},
        {4, "A\x01Old", nullptr},
        {0, nullptr, nullptr},
        {0, "A", nullptr},
        {0, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + (c.classic != nullptr ? c.classic : "null"));
        const uint16_t id = card_button_text(c.index, c.classic);
        if (c.shown == nullptr) {
            EXPECT_EQ(id, 0);
        } else {
            EXPECT_EQ(text(id), c.shown);
        }
    }
    // The second ask gives the id made at the first, whatever the classic text is now.
    const size_t   strings = mod_tables().strings.size();
    const uint16_t first   = card_button_text(0, "B\x01Other");
    EXPECT_EQ(text(first), "Q\x01Old words");
    EXPECT_EQ(mod_tables().strings.size(), strings);
}

// A cast's computer call names one of the names the cards keep; a card without one keeps 0xFFFF, read as
// -1, and an index past the names (a store taken back by a snapshot) names none rather than another's.
TEST_F(ModCardStore, ACardCallNameIsOneOfTheKeptNamesOrNone) {
    mod_tables().cards.ai_calls = {"lash_ai", "ward_ai"};
    const struct {
        int16_t     index;
        const char* name;  // null: none
    } cases[] = {
        {0, "lash_ai"}, {1, "ward_ai"},       {-1, nullptr},
        {2, nullptr},   {INT16_MIN, nullptr}, {INT16_MAX, nullptr},
    };
    for (const auto& c : cases) {
        const char* got = card_call_name(c.index);
        if (c.name == nullptr) {
            EXPECT_EQ(got, nullptr) << c.index;
        } else {
            ASSERT_NE(got, nullptr) << c.index;
            EXPECT_STREQ(got, c.name) << c.index;
        }
    }
    EXPECT_EQ(card_call_name(static_cast<int16_t>(uint16_t{0xFFFF})), nullptr) << "a card without a call";
}

// The computer player casts a mod unit's spell when its cast card names one of the classic spells: the
// table holds one row per such card, in the cards' order, with the unit code's search the spell stands for;
// casts without "ai" and the other buttons give none, and a store emptied takes the rows with it.
TEST_F(ModCardStore, TheCastsThatNameAComputerSpellAreTheComputerPlayersTries) {
    ASSERT_EQ(read(std::string("{") + kRows + R"(,
  "cards": {"ember_walker": [
    {"position": 1, "train": "ember_walker"},
    {"position": 2, "cast": "flame_burst", "ai": "mending_light"},
    {"position": 3, "cast": "flame_burst"},
    {"position": 4, "cast": "flame_burst", "target": true, "ai": "arc_tempest"},
    {"position": 5, "research": "flame_lore"},
    {"position": 6, "cast": "flame_burst", "ai": "sunder_field"},
    {"position": 7, "cast": "flame_burst", "ai": "last_rite"}]}})"),
              "");
    size_t               count = 0;
    const ModAiSpellRow* rows  = mod_ai_spell_table(&count);
    const struct {
        const char* why;
        uint8_t     search;
    } expected[] = {
        {"the second spell: the second search", 1},
        {"the first spell: the first search", 0},
        {"the nineteenth spell: the last of the searches by kind", 18},
        {"the twentieth spell: the crowd search by range", 20},
    };
    ASSERT_EQ(count, std::size(expected));
    ASSERT_NE(rows, nullptr);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].why);
        EXPECT_EQ(rows[i].unit_type, 256);
        EXPECT_EQ(rows[i].order, 191);
        EXPECT_EQ(rows[i].tech, 45);
        EXPECT_EQ(rows[i].search, expected[i].search);
        EXPECT_EQ(rows[i].range, 0) << "the search's own radius";
    }
    reset_mod_tables();
    count = 5;
    EXPECT_EQ(mod_ai_spell_table(&count), nullptr);
    EXPECT_EQ(count, 0u);
}

}  // namespace
