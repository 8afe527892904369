// The online service's gateway list: the stored value and its count rule, the file's lines, the choice by
// time zone and the written-back selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/ZoloGW.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "tests/support/temp_folder.h"

namespace {

// Reads a value in two calls: the first passes no buffer and only learns the length, the second
// fills a vector of exactly that size. The bytes come back unaltered, embedded NULs included.
std::vector<char> stored(PortSettings& store, const char* value) {
    uint32_t length = 0;
    kovel_reg_load_data(store, kGatewayKey, value, 0, nullptr, 0, &length);
    std::vector<char> out(length);
    kovel_reg_load_data(store, kGatewayKey, value, 0, out.data(), length, &length);
    return out;
}

// Saves by the string's size, not up to a NUL, so a block can hold several NUL-ended strings or
// lack its last NUL.
void store_bytes(PortSettings& store, const char* value, const std::string& bytes) {
    kovel_reg_save_data(store, kGatewayKey, value, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Mixes CRLF and LF, a tab and runs of blanks as separators, an empty line and comment lines. The
// last line starts with blanks, so it has no address; it still counts as the fifth gateway, but
// its address and name both read as empty.
const std::string kFile =
    "# the service's gateways\r\n"
    "cinder.east.example 5 Cinder East\r\n\r\n"
    "cinder.west.example\t8   Cinder West Coast\n"
    "cinder.rim.example -1 Ashen Rim\n"
    "#last\n"
    "lonely.example\n"
    "   -9 Nameless\n";

class Gateways : public ::testing::Test {
protected:
    test_support::TempFolder folder;
    // Must follow the folder: members are built in declaration order, and the store takes its path
    // from it.
    PortSettings             store{folder.path()};
};

TEST_F(Gateways, TheFileFillsAndWritesTheStoredForm) {
    ZoloGatewayList list;
    load_gateways(list, store, 0, &kFile);
    EXPECT_EQ(list.version, 1000);
    ASSERT_EQ(list.count, 5);
    const struct {
        int         n;
        const char* address;
        const char* name;
    } rows[] = {{1, "cinder.east.example", "Cinder East"},
                {2, "cinder.west.example", "Cinder West Coast"},
                {3, "cinder.rim.example", "Ashen Rim"},
                {4, "lonely.example", ""},
                {5, "", ""},
                {0, "", ""},
                {6, "", ""}};
    // Gateways are numbered from 1; 0 and 6 lie outside the list of five and give empty strings.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(gateway_address(list, r.n), r.address);
        EXPECT_EQ(gateway_name(list, r.n), r.name);
    }
    // Written back at once, "00" as the selection: nothing was chosen yet when it was built.
    const std::vector<char> value = stored(store, kGatewayValue);
    // Guards the eight-byte read below.
    ASSERT_GE(value.size(), 8u);
    // Five bytes of version and three of selection, each with its NUL. The literal is split
    // because "\000" in one piece would be a single octal escape, and the length is given because
    // the string would otherwise end at the first NUL.
    EXPECT_EQ(std::string(value.data(), 8), std::string("1000\0"
                                                        "00\0",
                                                        8));
    EXPECT_EQ(value.back(), 0);
    EXPECT_EQ(value.size(), list.data.size());
}

TEST_F(Gateways, WithoutASelectionTheNearestTimeZoneWins) {
    const struct {
        int bias;
        int chosen;
    } cases[] = {
        {-60, 3},   // UTC+1: the gateway of zone -1
        {300, 1},   // zone 5
        {480, 2},   // zone 8
        {490, 2},   // ten minutes off still counts
        {-600, 1},  // no zone near: the first
        {0, 4},     // an empty zone reads as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bias);
        // Loading writes the list back, so each case needs a store of its own. Adding 1000 keeps
        // the folder suffix positive: -600 becomes 400.
        PortSettings    own{folder.path() + std::to_string(c.bias + 1000)};
        ZoloGatewayList list;
        load_gateways(list, own, c.bias, &kFile);
        EXPECT_EQ(list.selected, c.chosen);
        EXPECT_TRUE(list.changed);
    }
}

TEST_F(Gateways, AnOldOrUnreadableStoredFormIsRebuiltAndAValidOneKept) {
    store_bytes(store, kGatewayValue,
                std::string("999\0"
                            "01\0a\0"
                            "1\0b\0\0",
                            14));
    ZoloGatewayList list;
    // Version 999 is below the 1000 the list is built with, so the single stored gateway gives way
    // to the file's five.
    load_gateways(list, store, 0, &kFile);
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(stored(store, kGatewayValue).size(), list.data.size());

    store_bytes(store, kGatewayValue,
                std::string("1000\0"
                            "02\0a.example\0"
                            "3\0Alpha\0b.example\0"
                            "4\0Beta\0\0",
                            44));
    // The same list object is loaded again, and the new contents replace the old. The stored "02"
    // decides, not the time zone, so nothing is marked as changed.
    load_gateways(list, store, 0, &kFile);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.selected, 2);
    EXPECT_FALSE(list.changed);
    EXPECT_EQ(gateway_name(list, 2), "Beta");

    // The override value wins and the selection goes back into it.
    store_bytes(store, kGatewayOverrideValue,
                std::string("1000\0"
                            "00\0o.example\0"
                            "0\0Only\0\0",
                            26));
    // The two-gateway value is still in the store, so a count of 1 shows which value was read.
    load_gateways(list, store, 0, &kFile);
    EXPECT_TRUE(list.from_override);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.selected, 1);
    gateway_list_save(list, store);
    // Saving also empties the block in memory, so the result is checked in the store.
    EXPECT_TRUE(list.data.empty());
    // The two selection digits start at offset 5, behind "1000" and its NUL.
    EXPECT_EQ(std::string(stored(store, kGatewayOverrideValue).data() + 5, 2), "01");
}

TEST_F(Gateways, CraftedBlocksAreReadWithinTheirSize) {
    const struct {
        const char* why;
        std::string bytes;
        int         count;
        const char* last_name;
    } cases[] = {
        {"no last NUL",
         std::string("1000\0"
                     "00\0a\0"
                     "1\0Alpha",
                     17),
         1, ""},
        {"cut inside a gateway",
         std::string("1000\0"
                     "00\0a\0"
                     "1\0Alpha\0b\0"
                     "2",
                     21),
         1, "Alpha"},
        {"only the head",
         std::string("1000\0"
                     "00",
                     7),
         0, ""},
        {"only the version", std::string("1000", 5), 0, ""},
    };
    // The version is valid in each case, so the damaged block is kept and cut short instead of
    // being rebuilt from the file's five gateways. A name without its NUL reads as empty though
    // its gateway counts; a gateway cut off after its zone does not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PortSettings own{folder.path() + std::to_string(c.bytes.size())};
        store_bytes(own, kGatewayValue, c.bytes);
        ZoloGatewayList list;
        load_gateways(list, own, 0, &kFile);
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(gateway_name(list, c.count), c.last_name);
        // One past the last gateway must read as empty too, not run on into the cut-off bytes.
        EXPECT_EQ(gateway_name(list, c.count + 1), "");
    }
}

TEST_F(Gateways, SelectionsStayInRangeAndAreCappedWhenStored) {
    std::string file;
    for (int i = 0; i < 120; ++i) {
        file += "g" + std::to_string(i) + ".example 0 Gate " + std::to_string(i) + "\n";
    }
    ZoloGatewayList list;
    load_gateways(list, store, 0, &file);
    ASSERT_EQ(list.count, 120);
    // 110 is a valid number here, but the stored selection has two digits, so 99 is the highest it
    // can hold.
    gateway_select(list, 110);
    EXPECT_EQ(list.selected, 99);
    // Neither 121, one past the count, nor 0 moves the selection.
    gateway_select(list, 121);
    gateway_select(list, 0);
    EXPECT_EQ(list.selected, 99);
    gateway_list_save(list, store);
    EXPECT_EQ(std::string(stored(store, kGatewayValue).data() + 5, 2), "99");

    ZoloGatewayList   empty;
    const std::string nothing;
    // A separate store, since the first one now holds the 120 gateways.
    PortSettings      own{folder.path() + "empty"};
    load_gateways(empty, own, 0, &nothing);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.selected, 0);
    // With no gateways even 1 is out of range, and the selection stays at 0, meaning none.
    gateway_select(empty, 1);
    EXPECT_EQ(empty.selected, 0);
}

}  // namespace
