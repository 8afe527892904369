/*
 * Saves and loads numbers, texts and bytes through the registry calls over a settings store in a
 * temporary folder. The calls return 1 or 0, and a failed one leaves its reason in an error value
 * that is read right after it. A value may be loaded as another kind than it was saved, and the
 * tests fix what each such conversion gives. They also look into the store directly, to see under
 * which section and as which kind a value was kept.
 */
#include "port/base/port_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/last_error.h"
#include "port/base/port_error.h"
#include "port/base/port_settings.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(Registry, NumbersTextsAndBytesRoundTrip) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    // The largest 32-bit value, so a detour through a signed number would show both here and in
    // the decimal text below.
    ASSERT_EQ(kovel_reg_save_value(store, "Dunmarrow", "Gamma", 0, 4294967295u), 1);
    uint32_t number = 0;
    ASSERT_EQ(kovel_reg_load_value(store, "Dunmarrow", "Gamma", 0, &number), 1);
    EXPECT_EQ(number, 4294967295u);
    char text[32] = {};
    ASSERT_EQ(kovel_reg_load_string(store, "Dunmarrow", "Gamma", 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "4294967295");

    ASSERT_EQ(kovel_reg_save_string(store, "Dunmarrow", "Name", 0, "0x20"), 1);
    ASSERT_EQ(kovel_reg_load_string(store, "Dunmarrow", "Name", 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "0x20");
    ASSERT_EQ(kovel_reg_load_value(store, "Dunmarrow", "Name", 0, &number), 1);
    EXPECT_EQ(number, 32u) << "a text reads as a number with C prefixes";
    // Three bytes hold "0x" and the terminator. A text that does not fit is cut and the call still
    // succeeds, while bytes that do not fit make it fail.
    ASSERT_EQ(kovel_reg_load_string(store, "Dunmarrow", "Name", 0, text, 3), 1);
    EXPECT_STREQ(text, "0x") << "cut to the buffer";

    // Nine bytes: "one" and "two" with a zero after each, and the zero that ends the literal. The
    // list thus ends in two zeros, and the whole length must come back.
    const char names[] = "one\0two\0";
    ASSERT_EQ(kovel_reg_save_data(store, "Dunmarrow", "Recent", KOVEL_REG_MULTI, names, sizeof names), 1);
    uint8_t  data[16] = {};
    uint32_t length   = 0;
    ASSERT_EQ(kovel_reg_load_data(store, "Dunmarrow", "Recent", 0, data, sizeof data, &length), 1);
    EXPECT_EQ(length, sizeof names);
    EXPECT_EQ(std::memcmp(data, names, sizeof names), 0);
    bool   multi  = false;
    size_t stored = 0;
    // Loading does not report the list flag, so the store itself is asked whether it was kept.
    ASSERT_TRUE(store.get_bytes("Dunmarrow", "Recent", data, sizeof data, &stored, &multi));
    EXPECT_TRUE(multi);
    ASSERT_EQ(kovel_reg_load_string(store, "Dunmarrow", "Recent", 0, text, sizeof text), 1);
    EXPECT_EQ(std::memcmp(text, names, sizeof names), 0) << "bytes are copied as bytes";
    // A value unlike any stored one, to show that the successful call below does not touch it.
    number = 77;
    ASSERT_EQ(kovel_reg_load_value(store, "Dunmarrow", "Recent", 0, &number), 1);
    EXPECT_EQ(number, 77u) << "a bytes value leaves the number as it was";

    // A null pointer stores an empty value, whatever length comes with it.
    ASSERT_EQ(kovel_reg_save_data(store, "Dunmarrow", "Empty", 0, nullptr, 5), 1);
    // Set to something other than 0, so that the 0 below must have been written by the call.
    length = 9;
    ASSERT_EQ(kovel_reg_load_data(store, "Dunmarrow", "Empty", 0, nullptr, 0, &length), 1);
    EXPECT_EQ(length, 0u);

    // A number read as data is its four little-endian bytes.
    ASSERT_EQ(kovel_reg_save_value(store, "Video Player", "Mode", 0, 0x01020304u), 1);
    // The lowest byte comes first: 0x01020304 reads as 04 03 02 01.
    ASSERT_EQ(kovel_reg_load_data(store, "Video Player", "Mode", 0, data, sizeof data, &length), 1);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(data, "\x04\x03\x02\x01", 4), 0);

    // All of it survives a restart.
    PortSettings again(tmp.path());
    // The second store is opened while the first is still alive, so the saves must have reached
    // the disk by themselves, without waiting for the first store to close.
    ASSERT_EQ(kovel_reg_load_value(again, "Dunmarrow", "Gamma", 0, &number), 1);
    EXPECT_EQ(number, 4294967295u);
    ASSERT_EQ(kovel_reg_load_data(again, "Dunmarrow", "Recent", 0, data, sizeof data, &length), 1);
    EXPECT_EQ(length, sizeof names);
}

// The flag puts "Cindergate\" before the key. The same key with and without it means two sections,
// and neither lookup falls back to the other.
TEST(Registry, TheServiceFlagNamesAnotherSection) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    ASSERT_EQ(kovel_reg_save_value(store, "Profile", "Id", KOVEL_REG_SERVICE, 5), 1);
    ASSERT_EQ(kovel_reg_save_value(store, "Profile", "Other", 0, 6), 1);
    uint32_t number = 0;
    EXPECT_EQ(kovel_reg_load_value(store, "Profile", "Id", 0, &number), 0);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorFileNotFound);
    EXPECT_EQ(kovel_reg_load_value(store, "Profile", "Other", KOVEL_REG_SERVICE, &number), 0);
    ASSERT_EQ(kovel_reg_load_value(store, "Profile", "Id", KOVEL_REG_SERVICE, &number), 1);
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(store.value_kind("Cindergate\\Profile", "Id"), kSettingNumber);
    // Only the service flag changes the name. The list flag describes the value and leaves the
    // section alone.
    EXPECT_EQ(reg_section_name("Profile", KOVEL_REG_SERVICE | KOVEL_REG_MULTI), "Cindergate\\Profile");
}

TEST(Registry, LongKeysAreCutTo259Characters) {
    const std::string key(300, 'k');
    EXPECT_EQ(reg_section_name(key.c_str(), 0), std::string(259, 'k'));
    // The limit covers the prefix too: "Cindergate\" takes 11 characters, which leaves 248 of the
    // key's 300.
    EXPECT_EQ(reg_section_name(key.c_str(), KOVEL_REG_SERVICE), "Cindergate\\" + std::string(248, 'k'));
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    ASSERT_EQ(kovel_reg_save_value(store, key.c_str(), "v", 0, 1), 1);
    // The save call cuts the key in the same way, so long keys that share their first 259
    // characters mean one section.
    EXPECT_EQ(store.value_kind(std::string(259, 'k'), "v"), kSettingNumber);
}

TEST(Registry, FailuresSetTheirErrors) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    ASSERT_EQ(kovel_reg_save_data(store, "K", "Blob", 0, "abcdef", 6), 1);
    ASSERT_EQ(kovel_reg_save_string(store, "K", "Text", 0, "hello"), 1);

    uint8_t  data[4] = {};
    uint32_t length  = 0;
    // Six bytes do not fit into four. The call fails, but still reports the full length, so a
    // caller can come back with a large enough buffer.
    EXPECT_EQ(kovel_reg_load_data(store, "K", "Blob", 0, data, sizeof data, &length), 0);
    EXPECT_EQ(length, 6u) << "the needed length";
    EXPECT_EQ(plat::system_last_error(), plat::kErrorMoreData);
    // No buffer at all is the usual way to ask for the length. It also returns 0, so the length is
    // what tells it from a missing value, which gives 0 as length.
    EXPECT_EQ(kovel_reg_load_data(store, "K", "Blob", 0, nullptr, 0, &length), 0);
    EXPECT_EQ(length, 6u) << "a size query";
    EXPECT_EQ(kovel_reg_load_data(store, "K", "Missing", 0, data, sizeof data, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorFileNotFound);
    char text[4] = {};
    // Bytes loaded as a string are not cut as a text would be: six bytes into four fail.
    EXPECT_EQ(kovel_reg_load_string(store, "K", "Blob", 0, text, sizeof text), 0);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorMoreData);
    EXPECT_EQ(kovel_reg_load_string(store, "K", "Missing", 0, text, sizeof text), 0);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorFileNotFound);

    // Bad arguments: the library's own last error.
    struct Case {
        const char*          what;
        // Each row holds its whole call, which lets functions with different parameters share one
        // loop.
        std::function<int()> call;
    } invalid[] = {
        {"empty key", [&] { return kovel_reg_save_value(store, "", "v", 0, 1); }},
        {"missing key", [&] { return kovel_reg_save_value(store, nullptr, "v", 0, 1); }},
        {"empty value name", [&] { return kovel_reg_load_value(store, "K", "", 0, &length); }},
        {"missing out value", [&] { return kovel_reg_load_value(store, "K", "Text", 0, nullptr); }},
        {"missing buffer", [&] { return kovel_reg_load_string(store, "K", "Text", 0, nullptr, 4); }},
        {"buffer of size 0", [&] { return kovel_reg_load_string(store, "K", "Text", 0, text, 0); }},
        {"missing text", [&] { return kovel_reg_save_string(store, "K", "Text", 0, nullptr); }},
        {"data with an empty name", [&] { return kovel_reg_load_data(store, "K", "", 0, data, 4, &length); }},
        {"saving data under no name", [&] { return kovel_reg_save_data(store, "K", nullptr, 0, "x", 1); }},
        {"delete with an empty key", [&] { return kovel_reg_delete_value("", "v", 0); }},
    };
    for (const Case& c : invalid) {
        // Cleared before each row, or the error left by the row before would satisfy the check.
        kovel_set_last_error(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(kovel_get_last_error(), plat::kErrorInvalidParameter) << c.what;
    }
    EXPECT_EQ(store.value_kind("K", "Text"), kSettingText) << "nothing was stored by a refused call";

    // Deleting never deletes.
    EXPECT_EQ(kovel_reg_delete_value("K", "Text", 1), 0);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorAccessDenied);
    EXPECT_EQ(kovel_reg_delete_value("K", "Text", 4), 0);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorAccessDenied);
    EXPECT_EQ(kovel_reg_delete_value("K", "Text", 2), 0);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorSuccess);
}

}  // namespace
