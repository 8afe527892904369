// The .vqm converter's placed things: units' serial numbers, defaults and owners, doodads' sprites, the
// property records and their "used" bytes with the meta entry's length, the locations a scenario version
// holds, and the scenario's running size that stops a list of small entries from asking for gigabytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/data/port_vqm_convert.h"

namespace {

// A text that does not parse is recorded as a failure together with the parser's message, and the
// test goes on with whatever value came back.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// Reads a little-endian number by starting at its last byte and shifting up. Bytes 220, 5 give 5 *
// 256 + 220 = 1500. Widths up to 8 fit the result, and at() throws on an offset past the end
// instead of reading beyond the section.
uint64_t field(const std::vector<uint8_t>& body, size_t offset, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | body.at(offset + static_cast<size_t>(i));
    }
    return value;
}

// The offset counts from the start of the section, not of the record: {36, 4, 1} is the serial
// number of the second unit. Values are compared as unsigned bits, so a left edge of -5 is listed
// as 0xfffffffb.
struct Field {
    size_t   offset;
    int      width;
    uint64_t value;
};

// Picks the converter function in the switch below. The expected sizes follow from the records: 36
// bytes for a unit, 10 for a doodad, 20 for a property slot or a location, and one for a used
// byte.
enum Section { kUnit, kThg2, kUprp, kUpus, kMrgn };

// An error does not stop a section from being built. The unit without a type still takes its 36
// bytes with type 0, and the one after it lands at offset 36, so the cases check both the bytes
// and the message.
TEST(VqmObjects, EachSectionTakesItsEntriesDefaultsAndOwners) {
    struct Case {
        const char*        what;
        Section            section;
        // A doodad entry with a "sprite" member, even a null one, is a sprite: its unit name is
        // not looked up, so an unknown one brings no error, and 0x1000 is added to its flags.
        // Flags of 3 become 0x1003.
        const char*        list;  // the entries, JSON
        // Lets owner 17 pass for units and doodads, while 65 is refused even so. The owner byte is
        // written in either case. In a property record owner 17 brings no error without it.
        bool               extended;
        // Version 59 holds 64 locations, 64 * 20 = 1280 bytes; version 63 holds 255, which makes
        // 5100.
        int64_t            version;  // MRGN's scenario version; UPUS's length
        size_t             size;
        // Property slots and locations count from 1, so number n starts at (n - 1) * 20: slot 64
        // at 1260, location 65 at 1280, location 255 at 5080. A property slot outside 1 to 64 is
        // skipped quietly, but a location outside the count is an error, and the other locations
        // are still written.
        std::vector<Field> fields;
        std::string        error;
    };
    // Numbers are cut to the width of their field: x of 70000 keeps 70000 - 65536 = 4464, and y of
    // -1 becomes 0xffff. Fractions lose their tail, so 50.5 is 50, and 1e300 ends as 0xffffffff.
    // An id of true counts as 1, while an id given as text is ignored and the unit's position is
    // used. A second entry for a property slot replaces the whole record, so slot 2 loses its
    // earlier hp and energy.
    const Case cases[] = {
        {"serial numbers are positions",
         kUnit,
         R"([{"type": 1}, {"type": 2}, {"type": 3, "link": 99}])",
         false,
         0,
         108,
         {{0, 4, 0}, {36, 4, 1}, {72, 4, 2}, {72 + 32, 4, 99}},
         ""},
        {"a unit of a type alone",
         kUnit,
         R"([{"type": 7}])",
         false,
         0,
         36,
         {{0, 4, 0},
          {4, 4, 0},
          {8, 2, 7},
          {10, 2, 0},
          {12, 2, 31},
          {14, 2, 63},
          {16, 1, 0},
          {17, 1, 100},
          {18, 1, 100},
          {19, 1, 100},
          {20, 4, 0},
          {24, 4, 0},
          {28, 4, 0},
          {32, 4, 0}},
         ""},
        {"a unit without a type",
         kUnit,
         R"([{"x": 5}, {"type": 3}])",
         false,
         0,
         72,
         {{8, 2, 0}, {44, 2, 3}},
         "a unit has no type"},
        {"an id of true, of text, of a fraction",
         kUnit,
         R"([{"type": 1, "id": true}, {"type": 1, "id": "7"}, {"type": 1, "id": 9.9}, {"type": 1, "id": -1}])",
         false,
         0,
         144,
         {{0, 4, 1}, {36, 4, 1}, {72, 4, 9}, {108, 4, 0xffffffff}},
         ""},
        {"a unit's own figures, cut to their fields",
         kUnit,
         R"([{"type": "start_location", "x": 70000, "y": -1, "relation": 2, "valid_state": 0, "valid_props": 1,
              "owner": "neutral", "hp": 256, "shields": 0, "energy": 50.5, "resources": 1e300, "hangar": 4,
              "state": 8, "unused": 3, "link": 12}])",
         false,
         0,
         36,
         {{4, 2, 70000 & 0xffff},
          {6, 2, 0xffff},
          {8, 2, 214},
          {10, 2, 2},
          {12, 2, 0},
          {14, 2, 1},
          {16, 1, 11},
          {17, 1, 0},
          {18, 1, 0},
          {19, 1, 50},
          {20, 4, 0xffffffff},
          {24, 2, 4},
          {26, 2, 8},
          {28, 4, 3},
          {32, 4, 12}},
         ""},
        {"an unknown unit type",
         kUnit,
         R"([{"type": "no_such_walker"}])",
         false,
         0,
         36,
         {{8, 2, 0}},
         "unknown unit no_such_walker"},
        {"owner 17 with extended players",
         kUnit,
         R"([{"type": 1, "owner": 17}])",
         true,
         0,
         36,
         {{16, 1, 17}},
         ""},
        {"owner 17 without them",
         kUnit,
         R"([{"type": 1, "owner": 17}])",
         false,
         0,
         36,
         {{16, 1, 17}},
         "a player past slot 10 does not fit a classic map"},
        {"owner 65 is no extended slot",
         kUnit,
         R"([{"type": 1, "owner": 65}])",
         true,
         0,
         36,
         {{16, 1, 65}},
         "a player past slot 10 does not fit a classic map"},
        {"an owner that names nothing",
         kUnit,
         R"([{"type": 1, "owner": "upstairs"}])",
         false,
         0,
         36,
         {{16, 1, 0}},
         "unknown player or group upstairs"},
        {"an entry that is no object",
         kUnit,
         R"([5])",
         false,
         0,
         36,
         {{0, 4, 0}, {12, 2, 31}},
         "a unit has no type"},
        {"no list", kUnit, R"({"type": 1})", false, 0, 0, {}, ""},
        {"a sprite in place of the unit",
         kThg2,
         R"([{"sprite": 300, "unit": "no_such_walker", "flags": 3}])",
         false,
         0,
         10,
         {{0, 2, 300}, {8, 2, 0x1003}},
         ""},
        {"a doodad's unit and figures",
         kThg2,
         R"([{"unit": "start_location", "x": 16, "y": 32, "owner": 17, "pad": 1, "flags": 2}])",
         true,
         0,
         10,
         {{0, 2, 214}, {2, 2, 16}, {4, 2, 32}, {6, 1, 17}, {7, 1, 1}, {8, 2, 2}},
         ""},
        {"a null sprite is still a sprite",
         kThg2,
         R"([{"sprite": null, "unit": 5}])",
         false,
         0,
         10,
         {{0, 2, 0}, {8, 2, 0x1000}},
         ""},
        {"a classic doodad owner past slot 10",
         kThg2,
         R"([{"unit": 5, "owner": 12}])",
         false,
         0,
         10,
         {{6, 1, 12}},
         "a player past slot 10 does not fit a classic map"},
        {"property slots 1 and 64",
         kUprp,
         R"([{"slot": 1, "valid_state": 3, "valid_props": 5, "owner": 17, "hp": 90, "shields": 80, "energy": 70,
              "resources": 65536, "hangar": 2, "state": 1, "unused": 9},
             {"slot": 64, "hp": 1}])",
         false,
         0,
         1280,
         {{0, 2, 3},
          {2, 2, 5},
          {4, 1, 17},
          {5, 1, 90},
          {6, 1, 80},
          {7, 1, 70},
          {8, 4, 65536},
          {12, 2, 2},
          {14, 2, 1},
          {16, 4, 9},
          {1260 + 5, 1, 1}},
         ""},
        {"slots 0, 65 and a text slot are left out",
         kUprp,
         R"([{"slot": 0, "hp": 1}, {"slot": 65, "hp": 2}, {"slot": "3", "hp": 3}, {"hp": 4}])",
         false,
         0,
         1280,
         {{5, 1, 0}, {45, 1, 0}, {1265, 1, 0}},
         ""},
        {"a later entry rewrites the whole record",
         kUprp,
         R"([{"slot": 2, "hp": 5, "energy": 6}, {"slot": 2, "shields": 7}, {"slot": true, "hp": 8}])",
         false,
         0,
         1280,
         {{25, 1, 0}, {26, 1, 7}, {27, 1, 0}, {5, 1, 8}},
         ""},
        {"the meta entry is no record",
         kUprp,
         R"([{"slot": 1, "hp": 9, "meta": {}}, {"slot": 2, "meta": 1}])",
         false,
         0,
         1280,
         {{5, 1, 0}, {20, 2, 0}},
         ""},
        {"used bytes",
         kUpus,
         R"([{"slot": 1, "used": true}, {"slot": 2, "used": 5}, {"slot": 3, "used": false}, {"slot": 4, "used": "y"},
             {"slot": 5, "used": 3}, {"slot": 5, "used": 0}, {"slot": 40, "used": 1}, {"slot": 65, "used": 1}])",
         false,
         64,
         64,
         {{0, 1, 1}, {1, 1, 5}, {2, 1, 0}, {3, 1, 0}, {4, 1, 3}, {39, 1, 1}},
         ""},
        {"32 used bytes lose slot 40",
         kUpus,
         R"([{"slot": 1, "used": 1}, {"slot": 40, "used": 1}])",
         false,
         32,
         32,
         {{0, 1, 1}, {31, 1, 0}},
         ""},
        {"100 used bytes keep it",
         kUpus,
         R"([{"slot": 40, "used": 1}])",
         false,
         100,
         100,
         {{39, 1, 1}, {99, 1, 0}},
         ""},
        {"location 64 in version 59",
         kMrgn,
         R"([{"id": 64, "left": -5, "top": 2, "right": 300, "bottom": 400, "name": "Ford", "elevation": 7}])",
         false,
         59,
         1280,
         {{1260, 4, 0xfffffffb}, {1264, 4, 2}, {1268, 4, 300}, {1272, 4, 400}, {1276, 2, 1}, {1278, 2, 7}},
         ""},
        {"location 65 in version 59",
         kMrgn,
         R"([{"id": 65, "left": 1}, {"id": 1, "left": 2}])",
         false,
         59,
         1280,
         {{0, 4, 2}},
         "a location past the map's count"},
        {"location 65 in version 63",
         kMrgn,
         R"([{"id": 65, "left": 1}, {"id": 255, "left": 3}])",
         false,
         63,
         5100,
         {{1280, 4, 1}, {5080, 4, 3}},
         ""},
        {"location 256",
         kMrgn,
         R"([{"id": 256, "left": 1}])",
         false,
         63,
         5100,
         {},
         "a location past the map's count"},
        {"location 0 and a location without id",
         kMrgn,
         R"([{"left": 1}])",
         false,
         63,
         5100,
         {},
         "a location past the map's count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The converter keeps the first error and the running size, so a shared one would carry a
        // failure over to the cases after it.
        PortVqmConverter context;
        context.extended_players  = c.extended;
        // Owner 17 lies within the 40 slots of the extended setup and past the 12 of the classic
        // one.
        context.slot_count        = c.extended ? 40 : 12;
        const PortJson       list = parsed(c.list);
        std::vector<uint8_t> body;
        // Each function gets the same parsed list, and the two that need a length or a version
        // take it from the case.
        switch (c.section) {
            case kUnit:
                body = vqm_unit_section(context, list);
                break;
            case kThg2:
                body = vqm_thg2_section(context, list);
                break;
            case kUprp:
                body = vqm_uprp_section(context, list);
                break;
            case kUpus:
                // One byte per slot, so the length decides which slots fit: 32 bytes have no place
                // for slot 40, and 100 leave zeros after slot 64. true is written as 1, a number
                // as itself and text as 0. A later 0 does not clear an earlier value: slot 5 keeps
                // its 3.
                body = vqm_upus_section(context, list, static_cast<uint32_t>(c.version));
                break;
            case kMrgn:
                // The absent value stands for a map without "compat", so the version alone sets
                // the section's length.
                body = vqm_mrgn_section(context, list, c.version, json_absent());
                break;
        }
        // Ends the whole test on a wrong size, since the offsets below are meaningful just for a
        // section of the expected length.
        ASSERT_EQ(body.size(), c.size);
        for (const Field& f : c.fields) {
            EXPECT_EQ(field(body, f.offset, f.width), f.value) << "at " << f.offset;
        }
        // Compared in cases without an error too, where the text has to be empty.
        EXPECT_EQ(context.error, c.error);
    }
}

// The settings ride in the same list as the property slots, in an entry with a "meta" object.
// Without one both sections are written and the used bytes number 64.
TEST(VqmObjects, TheMetaEntrySaysWhichPropertySectionsAreWrittenAndHowLong) {
    struct Case {
        const char* list;
        bool        no_uprp;
        bool        no_upus;
        uint32_t    upus_bytes;
        std::string error;
    };
    // The last meta object replaces the earlier one whole: no_uprp from the first entry is lost
    // when the second sets just no_upus. The flags need a real true, so 1 and "yes" leave them
    // off. 16777217 is one past 16 MiB.
    const Case cases[] = {
        {"[]", false, false, 64, ""},
        {R"([{"slot": 1}])", false, false, 64, ""},
        {R"([{"meta": {"no_uprp": true, "upus_bytes": 32}}])", true, false, 32, ""},
        // The last meta object counts; a "meta" that is no object is none.
        {R"([{"meta": {"no_uprp": true}}, {"meta": {"no_upus": true}}, {"meta": 5}])", false, true, 64, ""},
        {R"([{"meta": {"no_uprp": 1, "no_upus": "yes"}}])", false, false, 64, ""},
        {R"([{"meta": {"upus_bytes": 16777217}}])", false, false, 0,
         "compat's upus_bytes is past what a map holds"},
        {R"([{"meta": {"upus_bytes": -1}}])", false, false, 0,
         "compat's upus_bytes is past what a map holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        PortVqmConverter          context;
        const PortVqmPropertyMeta meta = vqm_property_meta(context, parsed(c.list));
        EXPECT_EQ(meta.no_uprp, c.no_uprp);
        EXPECT_EQ(meta.no_upus, c.no_upus);
        // A refused length comes back as 0 together with the error, so the number that was asked
        // for does not reach the caller.
        EXPECT_EQ(meta.upus_bytes, c.upus_bytes);
        EXPECT_EQ(context.error, c.error);
    }
}

// Version 63 would give 255 * 20 = 5100 bytes, and "mrgn_bytes" overrides that. 40 keeps the first
// two records, 6000 adds 900 zero bytes, and 0 leaves the section empty. true is not a number and
// is ignored, while 1e12 is refused with an empty body.
TEST(VqmObjects, CompatsLocationBytesCutOrExtendTheSection) {
    struct Case {
        const char* compat;
        size_t      size;
        std::string error;
    };
    const Case cases[] = {
        {R"({})", 5100, ""},
        {R"({"mrgn_bytes": 40})", 40, ""},
        {R"({"mrgn_bytes": 6000})", 6000, ""},
        {R"({"mrgn_bytes": true})", 5100, ""},
        {R"({"mrgn_bytes": 0})", 0, ""},
        {R"({"mrgn_bytes": 1e12})", 0, "compat's mrgn_bytes is past what a map holds"},
    };
    // Location 2 fills bytes 20 to 39, so it is still there after the cut to 40 bytes, and its
    // left edge is the first thing in it.
    const PortJson locations = parsed(R"([{"id": 2, "left": 9}])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compat);
        PortVqmConverter           context;
        const std::vector<uint8_t> body = vqm_mrgn_section(context, locations, 63, parsed(c.compat));
        ASSERT_EQ(body.size(), c.size);
        // Two cases give an empty body, where reading byte 20 would run past the end.
        if (body.size() > 20) {
            EXPECT_EQ(body[20], 9);
            // Starts after the four bytes of the left edge. The rest of the record and the padding
            // must be zero, in the shortened section as in the extended one.
            EXPECT_TRUE(std::all_of(body.begin() + 24, body.end(), [](uint8_t b) { return b == 0; }));
        }
        EXPECT_EQ(context.error, c.error);
    }
}

// Whole records of a small map, byte for byte.
TEST(VqmObjects, GoldenRecords) {
    // One converter serves the three sections, as in a real map. The unit and the doodad bring no
    // names, so the location's "A" becomes string 1.
    PortVqmConverter           context;
    const std::vector<uint8_t> unit = vqm_unit_section(
        context,
        parsed(R"([{"type": 214, "x": 258, "y": 3, "owner": 2, "id": 5, "resources": 1500, "link": 4}])"));
    // Low bytes come first: x of 258 is 2, 1 and resources of 1500 are 220, 5. The 31, the 63 and
    // the three 100s are the defaults for members the entry leaves out. The given id of 5 takes
    // the place of position 0.
    const std::vector<uint8_t> expected_unit = {5,  0, 0,  0, 2, 1,   3,   0,   214, 0, 0, 0,
                                                31, 0, 63, 0, 2, 100, 100, 100, 220, 5, 0, 0,
                                                0,  0, 0,  0, 0, 0,   0,   0,   4,   0, 0, 0};
    EXPECT_EQ(unit, expected_unit);
    const std::vector<uint8_t> doodad = vqm_thg2_section(
        context, parsed(R"([{"sprite": 513, "x": 1, "y": 2, "owner": "neutral", "flags": 512}])"));
    // Sprite 513 is written as 1, 2, and neutral as owner 11. Flags of 512 with the sprite bit
    // 0x1000 make 0x1200, which ends the record as 0, 0x12.
    const std::vector<uint8_t> expected_doodad = {1, 2, 1, 0, 2, 0, 11, 0, 0, 0x12};
    EXPECT_EQ(doodad, expected_doodad);
    const std::vector<uint8_t> mrgn = vqm_mrgn_section(
        context,
        parsed(R"([{"id": 1, "left": 1, "top": 2, "right": 3, "bottom": 4, "name": "A", "elevation": 5}])"),
        59, json_absent());
    // Four edges of four bytes each, then the name's string number 1 and the elevation 5 in two
    // bytes each.
    const std::vector<uint8_t> expected_location = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0,
                                                    0, 0, 4, 0, 0, 0, 1, 0, 5, 0};
    // The section holds 64 records in version 59; just the first is compared here.
    EXPECT_EQ(std::vector<uint8_t>(mrgn.begin(), mrgn.begin() + 20), expected_location);
    EXPECT_EQ(context.error, "");
}

// vqm_take_room adds to a total kept in the converter and has to say yes before a list is built. A
// refusal stays in force for the requests after it, whatever their size.
TEST(VqmObjects, ListsPastTheScenariosSizeAreNotBuilt) {
    struct Case {
        std::vector<std::pair<uint64_t, uint64_t>> asks;  // count, record size
        std::vector<bool>                          taken;
    };
    // The limit is 268,435,456 bytes. 111,848 records of 2400 bytes still fit, while 7,456,541
    // records of 36 bytes are 20 bytes too many. After that even a request for 0 records is
    // refused. Two lists of 240,000,000 bytes fit alone but not together. The last two products do
    // not fit in 64 bits and must be refused as well.
    const Case cases[] = {
        {{{1000, 36}, {1000, 2400}}, {true, true}},
        {{{(256u << 20) / 2400, 2400}}, {true}},
        {{{(256u << 20) / 36 + 1, 36}, {0, 36}}, {false, false}},
        // Two lists that each fit but not together; everything after is refused too.
        {{{100000, 2400}, {100000, 2400}, {1, 10}}, {true, false, false}},
        {{{UINT64_MAX, 2400}}, {false}},
        {{{UINT64_MAX / 2, 3}}, {false}},
    };
    for (const Case& c : cases) {
        // The total lives in the converter, so a case needs a new one to start from nothing.
        PortVqmConverter context;
        for (size_t i = 0; i < c.asks.size(); ++i) {
            EXPECT_EQ(vqm_take_room(context, c.asks[i].first, c.asks[i].second), c.taken[i]) << i;
        }
        // A single refusal is enough to set the message, and the requests refused after it leave
        // the same text.
        const bool refused = std::find(c.taken.begin(), c.taken.end(), false) != c.taken.end();
        EXPECT_EQ(context.error, refused ? "the map's sections hold more than 256 MiB" : "");
    }
    PortVqmConverter context;
    // Asks for 1 GiB in records of one byte, four times the limit, to put the converter in its
    // refused state.
    ASSERT_FALSE(vqm_take_room(context, 1u << 30, 1));
    // A single unit would take 36 bytes, yet nothing is built once room has been refused. An empty
    // section can therefore mean a failure, and the converter's error tells it from an empty list.
    EXPECT_TRUE(vqm_unit_section(context, parsed(R"([{"type": 1}])")).empty());
    EXPECT_TRUE(vqm_thg2_section(context, parsed(R"([{"unit": 1}])")).empty());
}

}  // namespace

namespace {

// Member names read as numbers (the weapons of unit settings, a trigger's player bytes).
TEST(VqmObjects, DecimalMemberNamesSaturateAndStopAtTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        int64_t     value;
    };
    // White space may come first, then at most one sign, then digits up to the first other
    // character: "0x10" stops at the x and gives 0, and "- 7" has no digit right after its sign.
    // One past INT64_MAX stays at INT64_MAX. INT64_MIN is one further from zero than INT64_MAX, so
    // its text must come out exactly.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12", 12},
        {"  12x", 12},
        {"\t\n5", 5},
        {"+7", 7},
        {"-7", -7},
        {"--7", 0},
        {"+-7", 0},
        {"- 7", 0},
        {"0x10", 0},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"99999999999999999999999", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999999", INT64_MIN},
    };
    for (const Case& c : cases) {
        // The quotes in the message make an empty text or leading white space visible when a case
        // fails.
        EXPECT_EQ(vqm_read_decimal(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
