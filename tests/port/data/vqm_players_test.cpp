// The .vqm converter's player sections: the slot numbering past the neutral slot, VQPL's own slot count and
// the bytes the map loader's VQPL and VQRG readers take, colour modes and colours, forces and their flags.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "port/data/port_players.h"
#include "port/data/port_vqm_convert.h"

namespace {

// A text that does not parse is reported with EXPECT, so the failure is recorded with its text and
// the caller still runs on with whatever the parser left in the value.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// A "players" list of `count` entries, `{}` except the ones given.
std::string players_of(size_t count, const std::map<size_t, std::string>& entries) {
    // The count alone sets the length: an entry whose index is `count` or more is dropped
    // silently, and a count of 0 gives "[]".
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
        const auto found = entries.find(i);
        text += (i == 0 ? "" : ",") + (found == entries.end() ? std::string("{}") : found->second);
    }
    return text + "]";
}

// Picks the builder that build() calls, so that one table of cases can cover all four sections.
enum Section { kForc, kCrgb, kVqpl, kVqrg };

std::vector<uint8_t> build(PortVqmConverter& context, Section section, const PortJson& document) {
    // Only the forces section reads two members of the document; the other three are made from the
    // player list alone.
    const PortJson& players = json_member(document, "players");
    switch (section) {
        case kForc:
            return vqm_forc_section(context, json_member(document, "forces"), players);
        case kCrgb:
            return vqm_crgb_section(context, players);
        case kVqpl:
            return vqm_vqpl_section(context, players);
        case kVqrg:
            return vqm_vqrg_section(context, players);
    }
    // Reached only by a value outside the enumerators. An empty body then fails the size check of
    // any case that expects bytes.
    return {};
}

class VqmPlayerSections : public ::testing::Test {
protected:
    // What the loader accepts is kept in process-wide state and not in the converter, so it is
    // cleared on both sides of a test: before, against leftovers of other tests, and after, so
    // that none are passed on.
    void SetUp() override { reset_extended_players(); }
    void TearDown() override { reset_extended_players(); }
};

TEST_F(VqmPlayerSections, EachSectionTakesItsSlotsEntriesAndDefaults) {
    struct Case {
        const char*                              what;
        std::string                              document;
        Section                                  section;
        size_t                                   size;
        // Only the offsets listed are compared; the size is checked for the whole body.
        std::vector<std::pair<size_t, uint32_t>> bytes;  // offset, byte
        // The converter's complaint, empty for none. An unknown name does not stop a section: the
        // body still has its full size, with a fallback byte in place of the name.
        std::string                              error;
    };
    // Entries 8 and 10 lie below the neutral slot and keep their index as slot number, while 11
    // and 12 move up by one, so the list covers both sides of the shift.
    const std::string sixteen =
        players_of(16, {{8, R"({"slot": "computer", "color": "cyan"})"},
                        {10, R"({"slot": "human", "race": "velkar"})"},
                        {11, R"({"slot": "rescuable", "race": "aurelic", "force": 2})"},
                        {12, R"({"slot": "human", "race": "aurelic", "force": 3, "color": "navy"})"}});
    // VQPL and VQRG have an 8-byte header, with the slot count at byte 4, then four bytes for each
    // slot from 8 on, so slot s starts at 8 + 4 * (s - 8): slot 13 is at 28. A VQPL record is slot
    // type, race, force and colour, 255 being no colour given; a VQRG record is a byte that says
    // whether a colour is set, then the colour. CRGB is 8 * 3 colour bytes, then 8 modes from byte
    // 24. FORC is 8 player forces, four 2-byte name numbers from byte 8 and four flag bytes from
    // 16.
    const Case cases[] = {
        {"eight entries: the header alone",
         R"({"players": )" + players_of(8, {}) + "}",
         kVqpl,
         8,
         {{0, 1}, {4, 8}},
         ""},
        {"eight entries: no custom colours", R"({"players": )" + players_of(8, {}) + "}", kVqrg, 0, {}, ""},
        // Slot 11 is the neutral object, so slot 12 is entry 11 and slot 13 entry 12.
        {"sixteen entries: seventeen slots",
         R"({"players": )" + sixteen + "}",
         kVqpl,
         8 + 4 * 9,
         {{4, 17}, {8, 5},  {9, 0},  {10, 0},   {11, 15},  // slot 8
          {16, 6}, {17, 1},                                // slot 10
          {20, 0}, {21, 0}, {22, 0}, {23, 0},              // slot 11
          {24, 3}, {25, 2}, {26, 2}, {27, 255},            // slot 12, entry 11
          {28, 6}, {29, 2}, {30, 3}, {31, 19},             // slot 13, entry 12
          {40, 0}, {41, 0}, {42, 0}, {43, 255}},           // slot 16, entry 15
         ""},
        // Below twelve entries the loader's count is the entry count, not the converter's twelve.
        {"ten entries: ten slots",
         R"({"players": )" + players_of(10, {{9, R"({"slot": "computer"})"}}) + "}",
         kVqpl,
         16,
         {{4, 10}, {8, 0}, {11, 255}, {12, 5}, {13, 0}, {14, 0}, {15, 255}},
         ""},
        {"a colour that names nothing is colour 0",
         R"({"players": )" + players_of(9, {{8, R"({"color": "mauve_2"})"}}) + "}",
         kVqpl,
         12,
         {{11, 0}},
         "unknown colour mauve_2"},
        {"a slot type that names nothing is inactive",
         R"({"players": )" + players_of(9, {{8, R"({"slot": "host", "race": 2})"}}) + "}",
         kVqpl,
         12,
         {{8, 0}, {9, 2}},
         "unknown slot host"},
        {"colour modes",
         R"({"players": [{"color_mode": "random"}, {"color_mode": 3}, {"color_mode": "rgb"},
            {"color_mode": "other"}, {}, {"color_mode": true}, {"color_mode": -2.7}, {"color_mode": null}]})",
         kCrgb,
         32,
         {{24, 0}, {25, 3}, {26, 2}, {27, 1}, {28, 1}, {29, 1}, {30, 254}, {31, 1}},
         ""},
        {"colour bytes of slots 0 to 7, missing ones 0",
         R"({"players": [{"rgb": [10, 20]}, {"rgb": [1, 2, 3, 4]}, {"rgb": "red"}, {}, {}, {}, {}, {"rgb": [511, -1, 2.9]}, {"rgb": [9, 9, 9]}]})",
         kCrgb,
         32,
         {{0, 10}, {1, 20}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 0}, {21, 255}, {22, 255}, {23, 2}},
         ""},
        // Two elements are no colour for the loader: the slot's record stays zero.
        {"custom colours of slots from 8 on",
         R"({"players": )" +
             players_of(
                 13,
                 {{8, R"({"rgb": [10, 20]})"}, {9, R"({"rgb": [1, 2, 3]})"}, {11, R"({"rgb": [4, 5, 6]})"}}) +
             "}",
         kVqrg,
         8 + 4 * 6,
         {{4, 14}, {8, 0}, {9, 0}, {10, 0}, {12, 1}, {13, 1}, {14, 2}, {15, 3}, {20, 0}, {24, 1}, {25, 4}},
         ""},
        {"only two-element colours: no section",
         R"({"players": )" + players_of(10, {{8, R"({"rgb": [10, 20]})"}}) + "}",
         kVqrg,
         0,
         {},
         ""},
        {"forces and their flags",
         R"({"players": [{"force": 1}, {"force": 257}, {}, {"force": 3}],
            "forces": [{"name": "North", "flags": ["allies", "shared_vision", 16]}, {"flags": ["random_start"]},
                       {"name": "North"}, {"name": "South", "flags": "allies"}, {"name": "West", "flags": [1]}]})",
         kForc,
         20,
         {{0, 1},
          {1, 1},
          {2, 0},
          {3, 3},
          {7, 0},
          {8, 1},
          {9, 0},
          {10, 0},
          {12, 1},
          {14, 2},
          {15, 0},
          {16, 26},
          {17, 1},
          {18, 0},
          {19, 0}},
         ""},
        {"a force flag that names nothing",
         R"({"forces": [{"flags": ["allies", "enemies", "allied_victory"]}]})",
         kForc,
         20,
         {{16, 6}},
         "unknown force flag enemies"},
    };
    // Numbers are cut to a whole number and then to their low byte: mode -2.7 becomes -2 and is
    // written as 254, colour 511 as 255, force 257 as 1. Flags of a force are joined: allies 2,
    // shared_vision 8 and the plain number 16 give 26.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new converter for each case, since it holds the error and the numbered strings; a
        // shared one would carry both into the next case.
        PortVqmConverter           context;
        const PortJson             document = parsed(c.document);
        const std::vector<uint8_t> body     = build(context, c.section, document);
        // Has to hold before the offsets are read, because at() throws past the end. A wrong size
        // ends the whole test, so the later cases do not run.
        ASSERT_EQ(body.size(), c.size);
        for (const auto& [offset, byte] : c.bytes) {
            EXPECT_EQ(body.at(offset), byte) << "byte " << offset;
        }
        EXPECT_EQ(context.error, c.error);
    }
}

TEST_F(VqmPlayerSections, AFifthForceIsLeftOutAndItsNameIsNotNumbered) {
    PortVqmConverter context;
    const PortJson   document =
        parsed(R"({"forces": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}, {"name": "E"}]})");
    // With no player list the eight force bytes are still written, as zeros, so the body keeps its
    // 20 bytes.
    const std::vector<uint8_t> body =
        vqm_forc_section(context, json_member(document, "forces"), json_absent());
    // Eight player bytes, the name numbers 1 to 4 as two bytes each, low byte first, then four
    // empty flag bytes.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0};
    EXPECT_EQ(body, expected);
    // The string table would hold five if the name were numbered before the force was dropped, and
    // the numbers of later texts would shift.
    EXPECT_EQ(context.strings.size(), 4u);
    EXPECT_EQ(context.error, "");
}

// The whole bodies of a small map, byte for byte, and what the map loader makes of them.
TEST_F(VqmPlayerSections, GoldenBodiesAreTheOnesTheMapLoaderReads) {
    PortVqmConverter context;
    const PortJson   document = parsed(
          R"({"players": [{"force": 1, "rgb": [1, 2, 3], "color_mode": "rgb"}, {"force": 2}, {}, {}, {}, {}, {}, {},
            {"slot": "human", "race": "velkar", "force": 1, "color": "lime", "rgb": [200, 100, 50]},
            {"slot": "computer", "race": "random"}]})");
    const PortJson& players = json_member(document, "players");

    const std::vector<uint8_t> vqpl          = vqm_vqpl_section(context, players);
    // Ten slots, so two records: slot 8 is human, velkar, force 1, lime; slot 9 is computer with a
    // random race, no force and no colour.
    const std::vector<uint8_t> expected_vqpl = {1, 0, 0, 0, 10, 0, 0, 0, 6, 1, 1, 18, 5, 6, 0, 255};
    EXPECT_EQ(vqpl, expected_vqpl);
    const std::vector<uint8_t> vqrg          = vqm_vqrg_section(context, players);
    // Slot 9 gives no colour, yet its record is present as four zeros, because a record is found
    // by its slot's position.
    const std::vector<uint8_t> expected_vqrg = {1, 0, 0, 0, 10, 0, 0, 0, 1, 200, 100, 50, 0, 0, 0, 0};
    EXPECT_EQ(vqrg, expected_vqrg);
    const std::vector<uint8_t> crgb          = vqm_crgb_section(context, players);
    // Only the first eight entries count here: the colour of entry 8 goes to VQRG alone. Slot 0
    // has mode 2 from "rgb", and the slots without a mode have 1.
    const std::vector<uint8_t> expected_crgb = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(crgb, expected_crgb);
    EXPECT_EQ(context.error, "");

    // These calls fill the state that the lookups below read, so both bodies must be accepted
    // first.
    ASSERT_TRUE(accept_vqpl_body(vqpl.data(), static_cast<uint32_t>(vqpl.size())));
    ASSERT_TRUE(accept_vqrg_body(vqrg.data(), static_cast<uint32_t>(vqrg.size())));
    EXPECT_TRUE(extended_players_enabled);
    uint8_t entry[4] = {};
    // Gives back the slot's four record bytes as they stand in the body, without the header.
    ASSERT_TRUE(extended_slot_entry(8, entry));
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 4), (std::vector<uint8_t>{6, 1, 1, 18}));
    ASSERT_TRUE(extended_slot_entry(9, entry));
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 4), (std::vector<uint8_t>{5, 6, 0, 255}));
    uint8_t rgb[3] = {};
    ASSERT_TRUE(slot_custom_rgb(8, rgb));
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{200, 100, 50}));
    // The first byte of slot 9's record is 0, so it counts as having no custom colour, not as
    // black.
    EXPECT_FALSE(slot_custom_rgb(9, rgb));
}

TEST_F(VqmPlayerSections, EveryListLengthGivesABodyTheLoaderTakesWhole) {
    // From 9 to 65 slots the loader accepts exactly what the converter writes, including the counts where
    // the loader's count and the converter's part ways (9 to 11 entries).
    for (size_t entries = 9; entries <= 64; ++entries) {
        SCOPED_TRACE(entries);
        PortVqmConverter           context;
        // The list is parsed on its own, without a document around it. Entry 8 needs its colour,
        // since without any custom colour VQRG is empty and the loader would have no body to take.
        const PortJson             players = parsed(players_of(entries, {{8, R"({"rgb": [1, 2, 3]})"}}));
        const std::vector<uint8_t> vqpl    = vqm_vqpl_section(context, players);
        const std::vector<uint8_t> vqrg    = vqm_vqrg_section(context, players);
        EXPECT_TRUE(accept_vqpl_body(vqpl.data(), static_cast<uint32_t>(vqpl.size())));
        EXPECT_TRUE(accept_vqrg_body(vqrg.data(), static_cast<uint32_t>(vqrg.size())));
        // Each length starts from a cleared loader, so that none passes on what an earlier one
        // left.
        reset_extended_players();
    }
}

}  // namespace
