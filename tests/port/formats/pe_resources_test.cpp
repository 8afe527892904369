/*
 * Builds PE images in memory with the fixture writer and checks what PortPeResources makes of
 * them. Lookups by number, name and string id run on an image that opened; the same bytes, altered
 * at one offset or cut short, then test how opening fails. A separate image goes to a temporary
 * file for objdump, so that writer and reader cannot merely agree on a shared mistake.
 */
#include "port/formats/port_pe_resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_pe.h"

namespace {

std::vector<uint8_t> sample_library() {
    std::vector<fixture::PeResource> r;
    // A string block holds sixteen ids, and block n starts at (n - 1) * 16. So "409", fourth in
    // block 1, has id 3, and the first text of block 7 has id 96.
    r.push_back(fixture::string_block(1, {"zero", "", "", "409"}));
    r.push_back(fixture::string_block(7, {"ninety-six"}));
    r.push_back(fixture::accelerator_table(101, {{0x11, 'Q', 40045}}));
    fixture::PeResource art;
    art.type_text = "PCX";
    art.name_text = "GlueOK";
    art.data      = {1, 2, 3, 4, 5};
    r.push_back(art);
    return fixture::write_pe_resources(r);
}

TEST(PeResources, FindsNumberedAndNamedResourcesAndStrings) {
    PortPeResources pe;
    std::string     error;
    ASSERT_TRUE(pe.open(sample_library(), &error)) << error;
    std::string text;
    EXPECT_TRUE(pe.string_resource(3, &text));
    EXPECT_EQ(text, "409");
    EXPECT_TRUE(pe.string_resource(96, &text));
    EXPECT_EQ(text, "ninety-six");
    EXPECT_FALSE(pe.string_resource(1, &text));   // empty strings count as missing
    EXPECT_FALSE(pe.string_resource(40, &text));  // no such block

    std::vector<uint8_t> data;
    ASSERT_TRUE(pe.find(PePortKey::of(kPeResourceAccelerator), PePortKey::of(101), &data));
    // One accelerator entry takes 8 bytes. As it is also the last, its flags 0x11 gain the end bit
    // 0x80 and read 0x91.
    EXPECT_EQ(data.size(), 8u);
    EXPECT_EQ(data[0], 0x91);  // the last entry's mark
    // Both names differ in case from the stored "PCX" and "GlueOK", so this holds the lookup to
    // ignoring case.
    ASSERT_TRUE(pe.find(PePortKey::of("pcx"), PePortKey::of("GLUEOK"), &data));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(pe.find(PePortKey::of(kPeResourceAccelerator), PePortKey::of(102), &data));
}

// objdump reads the file as the system would: a check that the fixture writes a real PE image.
TEST(PeResources, FixtureLibraryIsAPeImageToOutsideTools) {
    test_support::TempFolder folder;
    const std::string        path = folder.path() + "local.dll";
    const auto               lib  = fixture::demo_language_library();
    ASSERT_TRUE(plat::write_file_atomic(path, lib.data(), lib.size()));
    // The error stream is joined to the output because the message searched for below arrives
    // there.
    FILE* p = popen(("objdump -h '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char        line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        out += line;
    }
    pclose(p);
    if (out.find("file format not recognized") != std::string::npos) {
        SKIP_OR_FAIL_WITHOUT_TOOL("this objdump (binutils) reads no PE images");
    }
    EXPECT_NE(out.find("pei-x86-64"), std::string::npos) << out;
    EXPECT_NE(out.find(".rsrc"), std::string::npos) << out;
}

TEST(PeResources, DamagedFilesAreRefusedWithoutReadingOutside) {
    const auto good = sample_library();
    struct Case {
        const char* name;
        size_t      offset;
        uint8_t     value;
    };
    // The offsets follow the fixture's layout: the header pointer at 0x3C leads to the signature
    // at 0x40, and 4 signature bytes plus a 20-byte file header put the optional header at 0x58.
    // The resource section starts at 0x200, where byte 14 is the low byte of the count of numbered
    // entries.
    const Case cases[] = {
        {"no MZ", 0, 'X'},
        {"header pointer far out", 0x3D, 0x7F},
        {"no PE signature", 0x40, 'Q'},
        {"unknown optional header", 0x58, 0x33},
        {"resource directory count huge", 0x200 + 14, 0xFF},
    };
    for (const Case& c : cases) {
        auto bytes      = good;
        bytes[c.offset] = c.value;
        PortPeResources pe;
        std::string     error;
        EXPECT_FALSE(pe.open(bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Every cut of the file either opens (the cut lies in padding) or fails plainly.
    for (size_t size = 0; size < good.size(); size += 7) {
        PortPeResources pe;
        std::string     error;
        if (pe.open(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size)), &error)) {
            std::string text;
            pe.string_resource(3, &text);
        }
    }
}

}  // namespace
