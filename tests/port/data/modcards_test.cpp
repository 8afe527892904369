// A mod's command cards: the buttons of types.json's "cards" read into card records with their texts, or
// refused with the message of the first bad button.
#include "port/data/port_modcards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The rows of a small mod: two classic units and a unit past them, the mod's unit 256, a new order that casts
// the new tech 50 and one whose tech is classic, a new tech without "requires", a new upgrade.
class TestTables : public PortModCardTables {
public:
    // Row 230 has a name but is neither an original unit that can own a card nor a mod's unit, so
    // a card for far_row is refused. Row 256 is the one that counts as the mod's.
    std::map<std::string, int> units = {
        {"velkar_scout", 0}, {"skor_hauler", 7}, {"far_row", 230}, {"ember_walker", 256}};
    std::map<std::string, int>      orders   = {{"old_order", 10}, {"flame_burst", 190}, {"dull_burst", 191}};
    std::map<std::string, int>      techs    = {{"old_lore", 3}, {"flame_lore", 50}, {"plain_lore", 51}};
    std::map<std::string, int>      upgrades = {{"old_plating", 2}, {"hard_shell", 70}};
    std::map<std::string, PortJson> records;  // "table:id"
    // The texts handed to add_mod_text, in order. A test compares this list to see both the
    // formatted strings and that no others were stored.
    std::vector<std::string>        texts;

    // Just the mod's new rows get a record; a missing record is how a classic row is known. Order
    // 191 leads to tech 3, which has none, and tech 51 has a record without "requires": these feed
    // the refusals of a cast and of a research.
    TestTables() {
        records["orders:190"]  = parse(R"({"tech": 50})");
        records["orders:191"]  = parse(R"({"tech": 3})");
        records["techs:50"]    = parse(R"({"requires": "true", "icon": 321})");
        records["techs:51"]    = parse(R"({"icon": 322})");
        records["upgrades:70"] = parse(R"({"icon": 222})");
    }

    static PortJson parse(const std::string& text) {
        PortJson value;
        // EXPECT, since a function that returns a value cannot use gtest's ASSERT.
        EXPECT_TRUE(json_parse(text, value)) << text;
        return value;
    }

    // Maps the table name used by the reader to its rows; null stands for a table this small mod
    // lacks.
    const std::map<std::string, int>* table(std::string_view name) const {
        if (name == "units") {
            return &units;
        }
        if (name == "orders") {
            return &orders;
        }
        if (name == "techs") {
            return &techs;
        }
        return name == "upgrades" ? &upgrades : nullptr;
    }

    int row_id_by_name(std::string_view name, const std::string& row) const override {
        const auto* rows  = table(name);
        // The empty iterator merely gives both branches one type. It is not compared, because the
        // next line tests rows for null first.
        auto        found = rows != nullptr ? rows->find(row) : std::map<std::string, int>::const_iterator();
        return rows != nullptr && found != rows->end() ? found->second : -1;
    }
    // A number is taken as the row id without a look at the tables, so "train": 256 works like
    // "train": "ember_walker". A string must name a row, and any other kind of value fails like an
    // unknown name.
    bool read_type_ref(std::string_view name, const PortJson& value, const std::string& context, int* id,
                       std::string* error) const override {
        if (value.kind == kJsonNumber) {
            *id = static_cast<int>(value.number);
            return true;
        }
        *id = value.kind == kJsonString ? row_id_by_name(name, value.text) : -1;
        // The context arrives with the field already in it, as "cards velkar_scout.train", and
        // becomes the start of the message.
        if (*id < 0) {
            *error = context + " names no row of " + std::string(name);
            return false;
        }
        return true;
    }
    // The key is table and id, as "orders:190". Null means the row is not the mod's own. The
    // pointer leads into the records map, so it lasts as long as these tables do.
    const PortJson* new_row(std::string_view name, int id) const override {
        auto found = records.find(std::string(name) + ":" + std::to_string(id));
        return found != records.end() ? &found->second : nullptr;
    }
    // Searches by id for the name, the reverse of row_id_by_name. The name serves as a button's
    // words when the mod gives no text: order 190 shows as "flame_burst".
    std::string row_name(std::string_view name, int id) const override {
        for (const auto& [row, number] : *table(name)) {
            if (number == id) {
                return row;
            }
        }
        return "";
    }
    // A field that is missing, or a row without a record, gives 0.
    uint16_t row_field_u16(std::string_view name, int id, std::string_view field) const override {
        const PortJson* record = new_row(name, id);
        return record != nullptr ? static_cast<uint16_t>(json_number_or(json_member(*record, field), 0)) : 0;
    }
    // Unit 256 is built on classic unit 7. This is where the icon 7 of its train button comes
    // from.
    int         mod_unit_classic_type(int unit) const override { return unit == 256 ? 7 : 0; }
    std::string mod_unit_name(int unit) const override { return unit == 256 ? "Ember Walker" : ""; }
    bool        script_function_exists(const std::string& name) const override { return name == "decide"; }
    // Ids count up from 0xF000 in the order of the calls. The id is taken before the text is
    // stored, so the first text gets 0xF000 and the second 0xF001, which lets the tests tell a
    // button's text from its disabled text.
    bool        add_mod_text(const std::string& text, uint16_t* id, std::string*) override {
        *id = static_cast<uint16_t>(0xF000 + texts.size());
        texts.push_back(text);
        return true;
    }
};

// One reading with all it produced. The tables are part of it, so each reading has its own texts
// and its ids begin at 0xF000 again.
struct Read {
    bool         ok = false;
    std::string  error;
    PortModCards cards;
    TestTables   tables;
};

// Fills *out and leaves out->ok unchecked, because many tests want the failure. A JSON text that
// cannot be parsed is an error of the test itself and fails here.
void read(const std::string& json, Read* out) {
    PortJson cards;
    ASSERT_TRUE(json_parse(json, cards)) << json;
    out->ok = read_mod_cards(cards, out->tables, &out->cards, &out->error);
}

TEST(ModCards, ButtonTextsMarkTheirHotkeyAndKind) {
    // The shown string is the hotkey's first character, the kind as one byte, then the words,
    // where \x03 and \x01 stand around a letter marked as <X>. "Up" gives just U, and an empty
    // hotkey gives no character at all. A mark holds exactly one character: in "<>>" that is ">",
    // while "<ab>" and a lone "<" stay as written.
    struct Case {
        const char* hotkey;
        int         kind;
        const char* text;
        std::string shown;
    } cases[] = {
        {"B", 1, "<B>uild",
         "B\x01\x03"
         "B\x01uild"},
        {"", 1, "Walk", "\x01Walk"},
        {"Up", 2, "Harden <S>hell", "U\x02Harden \x03S\x01hell"},
        {"?", 3, "<F>lame <B>urst",
         "?\x03\x03"
         "F\x01lame \x03"
         "B\x01urst"},
        {"r", 4, "open <", "r\x04open <"},
        {"r", 4, "<>>", "r\x04\x03>\x01"},
        {"r", 4, "<ab>", "r\x04<ab>"},
    };
    for (const Case& c : cases) {
        // The expected strings are split after \x03 because a hex escape in C++ takes in every hex
        // digit that follows: "\x03B" would be the single byte 0x3B.
        EXPECT_EQ(format_button_text(c.hotkey, c.kind, c.text), c.shown) << c.text;
    }
}

// Each bad button and its message; the reading stops there.
TEST(ModCards, EachBadButtonHasItsMessage) {
    // The cases follow the parts of a button: the card's owner, the position, the classic words,
    // build menus, casts, upgrades and research, and at last buttons that do nothing known. A
    // position that is missing, is a string or is out of range gives the same message, and so does
    // a list entry that is no object.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"far_row": []})",
         "cards far_row: a card is an original unit's, a mod's unit's, or a worker's build menu "
         "(\"velkar_basic_structures\")"},
        {R"({"nobody": []})",
         "cards nobody: a card is an original unit's, a mod's unit's, or a worker's build menu "
         "(\"velkar_basic_structures\")"},
        {R"({"ember_walker": [{"position": 0, "train": "ember_walker"}]})",
         "cards ember_walker: a button's position is 1 to 9"},
        {R"({"ember_walker": [{"position": 10, "train": "ember_walker"}]})",
         "cards ember_walker: a button's position is 1 to 9"},
        {R"({"ember_walker": [{"position": "3", "train": "ember_walker"}]})",
         "cards ember_walker: a button's position is 1 to 9"},
        {R"({"ember_walker": [{"train": "ember_walker"}]})",
         "cards ember_walker: a button's position is 1 to 9"},
        {R"({"ember_walker": [7]})", "cards ember_walker: a button's position is 1 to 9"},
        {R"({"velkar_scout": [{"position": 1, "classic": ""}]})",
         "cards velkar_scout: classic names the unit, tech or upgrade of the card's own button, or is true"},
        {R"({"velkar_scout": [{"position": 1, "classic": false, "text": "x"}]})",
         "cards velkar_scout: classic names the unit, tech or upgrade of the card's own button, or is true"},
        {R"({"velkar_scout": [{"position": 1, "classic": 7, "text": "x"}]})",
         "cards velkar_scout: classic names the unit, tech or upgrade of the card's own button, or is true"},
        {R"({"velkar_scout": [{"position": 1, "classic": true, "text": "x", "icon": 3}]})",
         "cards velkar_scout: a button that changes a classic one's words has only its text, hotkey and "
         "disabled"},
        {R"({"velkar_scout": [{"position": 1, "classic": true, "text": "x", "target": false}]})",
         "cards velkar_scout: a button that changes a classic one's words has only its text, hotkey and "
         "disabled"},
        {R"({"velkar_scout": [{"position": 1, "classic": true, "disabled": ""}]})",
         "cards velkar_scout: a button that changes a classic one's words gives a text, a hotkey or "
         "disabled"},
        {R"({"velkar_scout": [{"position": 1, "classic": true, "text": 5}]})",
         "cards velkar_scout: a button that changes a classic one's words gives a text, a hotkey or "
         "disabled"},
        {R"({"velkar_scout": [{"position": 1, "build": "ember_walker"}]})",
         "cards velkar_scout: a build menu's buttons each build, and only a build menu's do"},
        {R"({"skor_basic_structures": [{"position": 1, "train": "ember_walker"}]})",
         "cards skor_basic_structures: a build menu's buttons each build, and only a build menu's do"},
        {R"({"skor_basic_structures": [{"position": 1, "build": "skor_hauler"}]})",
         "cards skor_basic_structures: a build button builds one of the mod's units"},
        {R"({"skor_basic_structures": [{"position": 1, "build": "nobody"}]})",
         "cards skor_basic_structures.build names no row of units"},
        {R"({"velkar_scout": [{"position": 1, "cast": "old_order"}]})",
         "cards velkar_scout: a cast names one of the mod's orders"},
        {R"({"velkar_scout": [{"position": 1, "cast": "dull_burst"}]})",
         "cards velkar_scout: a cast's order names one of the mod's techs"},
        {R"({"velkar_scout": [{"position": 1, "cast": "flame_burst", "ai": "fireball"}]})",
         "cards velkar_scout: a cast's ai names one of the original's spells, as \"arc_tempest\""},
        {R"({"velkar_scout": [{"position": 1, "cast": "flame_burst", "ai": 3}]})",
         "cards velkar_scout: a cast's ai names one of the original's spells, as \"arc_tempest\""},
        {R"({"velkar_scout": [{"position": 1, "cast": "flame_burst", "ai": {"call": "other"}}]})",
         "cards velkar_scout: a cast's ai call names a function of the mod's scripts"},
        {R"({"velkar_scout": [{"position": 1, "cast": "flame_burst", "ai": {"call": ""}}]})",
         "cards velkar_scout: a cast's ai call names a function of the mod's scripts"},
        {R"({"velkar_scout": [{"position": 1, "cast": "flame_burst", "ai": {"call": "decide", "every": 601}}]})",
         "cards velkar_scout: a cast's ai every is seconds, above 0 and up to 600"},
        {R"({"velkar_scout": [{"position": 1, "cast": "flame_burst", "ai": {"call": "decide", "every": 0}}]})",
         "cards velkar_scout: a cast's ai every is seconds, above 0 and up to 600"},
        {R"({"velkar_scout": [{"position": 1, "cast": "flame_burst", "ai": {"call": "decide", "every": -2}}]})",
         "cards velkar_scout: a cast's ai every is seconds, above 0 and up to 600"},
        {R"({"velkar_scout": [{"position": 1, "upgrade": "old_plating"}]})",
         "cards velkar_scout: an upgrade names one of the mod's upgrades"},
        {R"({"velkar_scout": [{"position": 1, "research": "plain_lore"}]})",
         "cards velkar_scout: a research names one of the mod's techs that has requires"},
        {R"({"velkar_scout": [{"position": 1, "research": "old_lore"}]})",
         "cards velkar_scout: a research names one of the mod's techs that has requires"},
        {R"({"velkar_scout": [{"position": 1}]})",
         "cards velkar_scout: a button trains one of the mod's units, casts one of its orders, or researches "
         "or "
         "upgrades one of its techs or upgrades"},
        {R"({"velkar_scout": [{"position": 1, "train": "skor_hauler"}]})",
         "cards velkar_scout: a button trains one of the mod's units, casts one of its orders, or researches "
         "or "
         "upgrades one of its techs or upgrades"},
        {R"({"velkar_scout": [{"position": 1, "train": "nobody"}]})",
         "cards velkar_scout.train names no row of units"},
    };
    for (const Case& c : cases) {
        // A new one for each case, so that a message left from the case before cannot pass for
        // this one's.
        Read r;
        read(c.json, &r);
        EXPECT_FALSE(r.ok) << c.json;
        EXPECT_EQ(r.error, c.error) << c.json;
    }
}

// Reads a text that should give exactly one card and returns it, while r keeps the texts and calls
// that came with it.
PortModCard only_card(const std::string& json, Read* r) {
    read(json, r);
    EXPECT_TRUE(r->ok) << json << ": " << r->error;
    EXPECT_EQ(r->cards.cards.size(), 1u) << json;
    // The EXPECTs above do not stop the test, so an empty list is answered with a blank card and
    // not with an access past its end.
    return r->cards.cards.empty() ? PortModCard{} : r->cards.cards[0];
}

TEST(ModCards, ATrainButtonShowsItsHotkeyAndFollowsTheUnitsIcon) {
    Read        r;
    // Position 9.7 is cut to 9 and passes the limit of 9; it is not rounded up to 10.
    PortModCard c = only_card(
        R"({"ember_walker": [{"position": 9.7, "train": "ember_walker", "text": "<B>uild", "hotkey": "B",
                              "disabled": "Not yet"}]})",
        &r);
    EXPECT_EQ(c.owner, 256);
    EXPECT_EQ(c.position, 9);
    EXPECT_EQ(c.unit, 256);
    // The button has no "icon", so the number comes from mod_unit_classic_type(256), which is 7,
    // and icon_follows_unit marks it as a stopgap.
    EXPECT_EQ(c.icon, 7) << "the classic unit's icon until the console draws the unit's own";
    EXPECT_EQ(c.icon_follows_unit, 1);
    EXPECT_EQ(c.order, 0);
    EXPECT_EQ(c.tech, 0);
    // The button's words are stored before the disabled text, hence 0xF000 and then 0xF001.
    EXPECT_EQ(c.text, 0xF000);
    EXPECT_EQ(c.disabled, 0xF001);
    // 0xFFFF is "none" for card_text and ai_call, since 0 is a real index into their lists.
    EXPECT_EQ(c.card_text, 0xFFFF);
    EXPECT_EQ(c.ai_call, 0xFFFF);
    EXPECT_EQ(c.classic, 0);
    EXPECT_EQ(c.build_code, 0);
    EXPECT_EQ(r.tables.texts, (std::vector<std::string>{"B\x01\x03"
                                                        "B\x01uild",
                                                        "Not yet"}));

    // An empty hotkey: the string begins with the kind character; the default words are the unit's name, and
    // an icon given is kept.
    Read        plain;
    // An empty hotkey differs from a missing one: here the text has no first character, while a
    // button without the field gets "?". The unit is given by number this time.
    PortModCard p =
        only_card(R"({"velkar_scout": [{"position": 2, "train": 256, "hotkey": "", "icon": 40}]})", &plain);
    EXPECT_EQ(p.owner, 0);
    EXPECT_EQ(p.icon, 40);
    // An icon from the mod is final, so nothing is to replace it with the unit's own later.
    EXPECT_EQ(p.icon_follows_unit, 0);
    // No "disabled" in the button leaves 0, not 0xFFFF: text ids start far above 0, so 0 is free
    // to mean none.
    EXPECT_EQ(p.disabled, 0);
    EXPECT_EQ(plain.tables.texts, (std::vector<std::string>{"\x01"
                                                            "Ember Walker"}));
}

TEST(ModCards, BuildMenusGiveTheirOwnersAndBuildCodes) {
    // The order matters: menu g belongs to owner 238 + g, so "aurelic_basic_structures" at 2 is
    // owner 240. The build code goes by the first word of the name, and the basic and the advanced
    // menu of one name share it.
    const char* menus[] = {"skor_basic_structures",      "velkar_basic_structures",
                           "aurelic_basic_structures",   "skor_advanced_structures",
                           "velkar_advanced_structures", "aurelic_advanced_structures"};
    const int   codes[] = {3, 1, 2, 3, 1, 2};
    for (int g = 0; g < 6; ++g) {
        Read        r;
        PortModCard c = only_card(
            std::string("{\"") + menus[g] + "\": [{\"position\": 4, \"build\": \"ember_walker\"}]}", &r);
        EXPECT_EQ(c.owner, 238 + g) << menus[g];
        EXPECT_EQ(c.build_code, codes[g]) << menus[g];
        EXPECT_EQ(c.unit, 256) << menus[g];
        EXPECT_EQ(c.icon_follows_unit, 1) << menus[g];
        // With neither text nor hotkey the words are the unit's name behind "?" and the kind byte
        // 1, the same kind as for a train button.
        EXPECT_EQ(r.tables.texts, (std::vector<std::string>{"?\x01"
                                                            "Ember Walker"}))
            << menus[g];
    }
}

TEST(ModCards, CastsTakeTheirTechIconTargetAndComputerUse) {
    // A spell's number is its place in the list plus one, so that 0 can mean none. An interval is
    // the seconds times 24: 2.5 gives 60 and 600 gives 14400. 0.01 would give 0.24 and is raised
    // to 1, because 0 would be no interval at all, and a call without "every" gets one second, 24.
    struct Case {
        const char* ai;
        int         spell;
        int         interval;  // -1: no call
    } cases[] = {
        {nullptr, 0, -1},
        {R"("arc_tempest")", 1, -1},
        {R"("last_rite")", 20, -1},
        {R"({"call": "decide"})", 0, 24},
        {R"({"call": "decide", "every": 0.01})", 0, 1},
        {R"({"call": "decide", "every": 2.5})", 0, 60},
        {R"({"call": "decide", "every": 600})", 0, 14400},
    };
    for (const Case& k : cases) {
        // The "ai" member is left out altogether for the first case, so the text stays open here
        // and is closed below.
        std::string json = R"({"velkar_scout": [{"position": 3, "cast": "flame_burst", "target": true)";
        if (k.ai != nullptr) {
            json += std::string(R"(, "ai": )") + k.ai;
        }
        json += "}]}";
        Read        r;
        PortModCard c = only_card(json, &r);
        EXPECT_EQ(c.order, 190) << json;
        // The button names just the order. The tech is read from the order's record, and the icon
        // 321 from that tech's record.
        EXPECT_EQ(c.tech, 50) << json;
        EXPECT_EQ(c.unit, 0xFFFF) << json;
        EXPECT_EQ(c.icon, 321) << json;
        EXPECT_EQ(c.target, 1) << json;
        EXPECT_EQ(c.ai_spell, k.spell) << json;
        if (k.interval < 0) {
            EXPECT_EQ(c.ai_call, 0xFFFF) << json;
            EXPECT_TRUE(r.cards.ai_calls.empty()) << json;
        } else {
            // An index into ai_calls, where the function's name is kept.
            EXPECT_EQ(c.ai_call, 0) << json;
            EXPECT_EQ(c.ai_interval, k.interval) << json;
            EXPECT_EQ(r.cards.ai_calls, (std::vector<std::string>{"decide"})) << json;
        }
        EXPECT_EQ(r.tables.texts, (std::vector<std::string>{"?\x03"
                                                            "flame_burst"}))
            << json;
    }
    // This list counts from 0, one less than the card's ai_spell. An empty string marks its end,
    // at 20, so last_rite with the number 20 is the last name.
    EXPECT_STREQ(mod_ai_spell_name(0), "arc_tempest");
    EXPECT_STREQ(mod_ai_spell_name(20), "");
}

TEST(ModCards, ResearchAndUpgradeButtons) {
    Read        r;
    PortModCard research =
        only_card(R"({"velkar_scout": [{"position": 5, "research": "flame_lore", "hotkey": "L"}]})", &r);
    EXPECT_EQ(research.research, 1);
    EXPECT_EQ(research.upgrade, 0);
    // Research and upgrade share the tech field; which table the number belongs to is told by the
    // two flags. Here it is tech 50, and below it is upgrade 70.
    EXPECT_EQ(research.tech, 50);
    EXPECT_EQ(research.unit, 0xFFFF);
    EXPECT_EQ(research.icon, 321);
    // Research has the kind byte 4. The hotkey is the mod's, and the words fall back to the name
    // of the tech's row.
    EXPECT_EQ(r.tables.texts, (std::vector<std::string>{"L\x04"
                                                        "flame_lore"}));

    Read        u;
    PortModCard upgrade =
        only_card(R"({"velkar_scout": [{"position": 6, "upgrade": 70, "icon": 12, "text": "Shell"}]})", &u);
    EXPECT_EQ(upgrade.upgrade, 1);
    EXPECT_EQ(upgrade.research, 0);
    EXPECT_EQ(upgrade.tech, 70);
    // The upgrade's record has icon 222, but the button's own icon goes first.
    EXPECT_EQ(upgrade.icon, 12);
    EXPECT_EQ(u.tables.texts, (std::vector<std::string>{"?\x02Shell"}));
}

TEST(ModCards, ClassicButtonsChangeOnlyTheirWords) {
    // Such a button keeps its hotkey and text apart and unformatted in cards.texts, with card_text
    // as the index. Its disabled text goes through add_mod_text like any other and is the first
    // one there, 0xF000. The hotkey 5 is no string and reads as empty, without an error.
    struct Case {
        const char*     button;
        uint16_t        reference;
        int             card_text;  // -1: none
        PortModCardText words;
        uint16_t        disabled;
    } cases[] = {
        {R"("classic": true, "text": "Walk")", 0xFFFF, 0, {"", "Walk", 0}, 0},
        {R"("classic": "ember_walker", "hotkey": "W")", 256, 0, {"W", "", 0}, 0},
        {R"("classic": "flame_lore", "disabled": "Not yet")", 50, -1, {}, 0xF000},
        {R"("classic": "hard_shell", "text": "Shell", "hotkey": 5, "disabled": "No")",
         70,
         0,
         {"", "Shell", 0},
         0xF000},
    };
    for (const Case& k : cases) {
        Read        r;
        PortModCard c =
            only_card(std::string(R"({"velkar_scout": [{"position": 8, )") + k.button + "}]}", &r);
        EXPECT_EQ(c.classic, 1) << k.button;
        // true gives 0xFFFF, no particular row. A name is looked up among units, techs and
        // upgrades alike: ember_walker gives 256, flame_lore 50 and hard_shell 70.
        EXPECT_EQ(c.classic_reference, k.reference) << k.button;
        // 0xFFFF in unit and tech, and 0 in icon and text, say that the card changes none of these
        // on the classic button.
        EXPECT_EQ(c.unit, 0xFFFF) << k.button;
        EXPECT_EQ(c.tech, 0xFFFF) << k.button;
        EXPECT_EQ(c.icon, 0) << k.button;
        EXPECT_EQ(c.text, 0) << k.button;
        EXPECT_EQ(c.disabled, k.disabled) << k.button;
        EXPECT_EQ(c.ai_call, 0xFFFF) << k.button;
        // A button with just a disabled text has no words to change, so no entry is made in
        // cards.texts.
        if (k.card_text < 0) {
            EXPECT_EQ(c.card_text, 0xFFFF) << k.button;
            EXPECT_TRUE(r.cards.texts.empty()) << k.button;
        } else {
            EXPECT_EQ(c.card_text, k.card_text) << k.button;
            ASSERT_EQ(r.cards.texts.size(), 1u) << k.button;
            EXPECT_EQ(r.cards.texts[0].hotkey, k.words.hotkey) << k.button;
            EXPECT_EQ(r.cards.texts[0].text, k.words.text) << k.button;
        }
    }
}

TEST(ModCards, CardsBeforeABadButtonStayAndOtherValuesAddNothing) {
    Read r;
    // A card that is no list is passed over without an error: here a string and an object. The
    // third card's first button is good; its second trains unit 0, which is not the mod's, and
    // that ends the reading.
    read(R"({"velkar_scout": "no list", "skor_hauler": {"position": 1},
             "ember_walker": [{"position": 1, "train": "ember_walker"}, {"position": 2, "train": "velkar_scout"}]})",
         &r);
    EXPECT_FALSE(r.ok);
    // The list is not emptied on failure, so whoever calls the reading has to look at its answer
    // and not at whether there are cards.
    ASSERT_EQ(r.cards.cards.size(), 1u);
    EXPECT_EQ(r.cards.cards[0].owner, 256);
    EXPECT_EQ(r.cards.cards[0].position, 1);

    // The 32 bytes in the order the console reads them.
    PortModCard card{};
    card.owner             = 0x0102;
    card.classic_reference = 0xA0B0;
    card.ai_interval       = 0x3344;
    card.classic           = 9;
    const auto* bytes      = reinterpret_cast<const uint8_t*>(&card);
    // The low byte stands first, so 0x0102 puts 0x02 at byte 0. Adding, moving or widening a field
    // of the record shifts the offsets 22, 24 and 30, and fails here before the console misreads a
    // card.
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[22], 9);
    EXPECT_EQ(bytes[24], 0xB0);
    EXPECT_EQ(bytes[30], 0x44);
    EXPECT_EQ(bytes[31], 0x33);
}

}  // namespace
