// HUD packages unpacked below a user designs folder of the test's own: the check of each member, the limits,
// a member whose directory size lies, the stamp that keeps an unchanged package as it is, a package that is
// not a zip, and a package made by the zip tool unpacked to what unzip lists.
#include "port/hud/port_hud_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_files.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tools/fixture/fixture_hud_design.h"
#include "tools/fixture/fixture_zip.h"

namespace {

using hud_test::bytes_of;
using hud_test::files_below;
using hud_test::kPlainLayout;
using hud_test::write_bytes;
using hud_test::write_text;
using Bytes = std::vector<uint8_t>;

// These three texts are compared whole with the reasons the check gives and are also built into
// the expected warnings, so a change of wording in the package code has to be made here too.
constexpr const char* kOwnFolders = "it is not a file of the design's own folders";
constexpr const char* kNotMedia   = "it is not a PNG, a WebM or an Ogg";
constexpr const char* kHolds = "a package holds hud.json, a replay layout, style.json, parts/ and files/";

const Bytes kPng  = fixture::png_picture(4, 4, 0x4080C0);
// These few bytes are enough for the member to be accepted as media, so the tests need no playable
// clip.
const Bytes kWebm = {0x1A, 0x45, 0xDF, 0xA3, 0x01};
const Bytes kOgg  = bytes_of("OggS\0rest");
// Used as the content of JSON members as well: they are accepted by name alone, and nothing at
// this stage asks whether the text parses.
const Bytes kText = bytes_of("plain words");

TEST(HudPackage, MembersAreCheckedByNameAndContent) {
    struct MemberCase {
        const char*  name;
        // A reference, yet the temporary from bytes_of("Ogg") below stays alive: in brace
        // initialization of an aggregate, a temporary bound to a reference member lives as long as
        // the aggregate. Giving MemberCase a constructor would end that and leave the reference
        // dangling.
        const Bytes& data;
        const char*  path;    // null when refused
        const char*  reason;  // when refused
    };
    // The folder is judged before the file name: "../hud.json" and "/hud.json" are refused because
    // their folder is neither parts/ nor files/, while ".." alone is refused as a name.
    // Backslashes count as slashes and come out as slashes. The ending .json matches in either
    // case, but the name keeps its spelling. Below files/ the content decides, so three bytes are
    // too few to pass.
    const MemberCase cases[] = {
        {"hud.json", kText, "hud.json", nullptr},
        {"style.json", kText, "style.json", nullptr},
        {"a.json", kText, "a.json", nullptr},
        {"watch.json", kText, "watch.json", nullptr},
        {"b.jso", kText, nullptr, kHolds},
        {"x.JSON", kText, "x.JSON", nullptr},
        {"parts/AB.Json", kText, "parts/AB.Json", nullptr},
        {".x.json", kText, nullptr, kOwnFolders},
        {"C:x.json", kText, nullptr, kOwnFolders},
        {"parts/ab.json", kText, "parts/ab.json", nullptr},
        {"parts\\ab.json", kText, "parts/ab.json", nullptr},
        {"parts/a.json", kText, "parts/a.json", nullptr},
        {"parts/.json", kText, nullptr, kOwnFolders},
        {"parts/a.txt", kText, nullptr, kHolds},
        {"parts/sub/a.json", kText, nullptr, kOwnFolders},
        {"files/pic.png", kPng, "files/pic.png", nullptr},
        {"files\\clip.webm", kWebm, "files/clip.webm", nullptr},
        {"files/hum.ogg", kOgg, "files/hum.ogg", nullptr},
        {"files/readme.txt", kText, nullptr, kNotMedia},
        {"files/tiny", bytes_of("Ogg"), nullptr, kNotMedia},
        {"files/a/b.png", kPng, nullptr, kOwnFolders},
        {"files/.hidden.png", kPng, nullptr, kOwnFolders},
        {"files/", kPng, nullptr, kOwnFolders},
        {"../hud.json", kText, nullptr, kHolds},
        {"..\\hud.json", kText, nullptr, kHolds},
        {"deck/hud.json", kText, nullptr, kHolds},
        {"..", kText, nullptr, kOwnFolders},
        {"/hud.json", kText, nullptr, kHolds},
        {"readme.txt", kText, nullptr, kHolds},
    };
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PortHudMemberCheck check = check_hud_package_member(c.name, c.data);
        EXPECT_EQ(check.accepted, c.path != nullptr);
        // Null pointers are turned into empty texts first, since comparing a std::string with a
        // null pointer is undefined. The check leaves the path empty on refusal and the reason
        // empty on acceptance.
        EXPECT_EQ(check.path, c.path != nullptr ? c.path : "");
        EXPECT_EQ(check.reason, c.reason != nullptr ? c.reason : "");
    }
}

TEST(HudPackage, UnpacksTheDesignsFilesAndWarnsOfTheRest) {
    test_support::TestDataFolder data;
    const std::string            package = user_hud_folder() + "deck.hud";
    // Three kinds of member in one package: files to keep, the bare folder entry "parts/", which
    // is neither written as a file nor warned of, and two members to refuse.
    write_bytes(package, fixture::write_zip({{"hud.json", bytes_of(kPlainLayout)},
                                             {"parts/", {}},
                                             {"parts/frames.json", bytes_of(R"({"parts":{}})")},
                                             {"files/pic.png", kPng},
                                             {"files/readme.txt", kText},
                                             {"../hud.json", kText},
                                             {"watch.json", bytes_of("{}")}}));
    std::vector<std::string> warnings;
    // Refused members do not make the unpacking fail. It returns true and gives one warning for
    // each, in the order of the archive.
    ASSERT_TRUE(unpack_hud_package(package, warnings));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "The package deck.hud: files/readme.txt is left out: " + std::string(kNotMedia) + ".",
                  "The package deck.hud: ../hud.json is left out: " + std::string(kHolds) + "."}));
    const std::string folder = unpacked_package_folder("deck.hud");
    EXPECT_EQ(folder, get_data_folder() + "huds/.unpacked/deck.hud/");
    EXPECT_EQ(files_below(folder), (std::vector<std::string>{"files/pic.png", "hud.json", "package.stamp",
                                                             "parts/frames.json", "watch.json"}));
    // Counts from one folder higher. Had "../hud.json" been followed, it would have landed in
    // huds/.unpacked/hud.json, outside the deck's folder, and made this six.
    EXPECT_EQ(hud_test::files_below(get_data_folder() + "huds/.unpacked").size(), 5u);

    // Unchanged, the package is not unpacked again: nothing warns and a file changed meanwhile stays.
    write_text(folder + "hud.json", "changed");
    // Emptied so that the check below speaks for the second call alone.
    warnings.clear();
    EXPECT_TRUE(unpack_hud_package(package, warnings));
    EXPECT_TRUE(warnings.empty());
    std::string text;
    EXPECT_TRUE(read_hud_file(folder + "hud.json", text));
    EXPECT_EQ(text, "changed");

    std::string checked;
    // The unpacking made for a check ends in the same folder as the ordinary one.
    EXPECT_TRUE(unpack_package_for_check(package, checked, warnings));
    EXPECT_EQ(checked, folder);
}

TEST(HudPackage, LimitsCountMembersAndTheirStatedSizes) {
    test_support::TestDataFolder    data;
    std::vector<fixture::ZipMember> many;
    // A folder entry does not count towards the limit: with it counted, only 511 of the 600
    // pictures would fit and not 512.
    many.push_back({"files/", {}, false, std::nullopt});
    for (int i = 0; i < 600; ++i) {
        many.push_back({"files/p" + std::to_string(i) + ".png", kPng, i % 3 == 0, std::nullopt});
    }
    // A member that lies about its size neither unpacks nor counts; one that claims more than the whole
    // allowance stops the rest.
    std::vector<fixture::ZipMember> lying = {
        {"hud.json", bytes_of(kPlainLayout), true, 12},
        {"style.json", bytes_of("{}"), false, std::nullopt},
        {"parts/huge.json", bytes_of("{}"), true, static_cast<uint32_t>(kHudPackageMaxBytes)},
        {"parts/after.json", bytes_of("{}"), false, std::nullopt},
    };
    struct LimitCase {
        const char*                     name;
        std::vector<fixture::ZipMember> members;
        size_t                          files;  // written, the stamp aside
        std::vector<std::string>        warnings;
    };
    // In "lying.hud", hud.json states 12 bytes, fails to unpack and is passed over. style.json is
    // written and counts 2 bytes. parts/huge.json then states the full kHudPackageMaxBytes, which
    // goes over the limit together with those 2, so it and parts/after.json are left out. One file
    // remains. The stated size decides here, although the data of parts/huge.json is just two
    // bytes long.
    const LimitCase cases[] = {
        {"many.hud", many, 512, {"The package many.hud holds more than a design may; the rest is left out."}},
        {"lying.hud",
         lying,
         1,
         {"The package lying.hud: hud.json does not unpack.",
          "The package lying.hud holds more than a design may; the rest is left out."}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = user_hud_folder() + c.name;
        write_bytes(package, fixture::write_zip_members(c.members));
        std::vector<std::string> warnings;
        // Reaching a limit is not a failure either: what was written before it stays, and the
        // caller learns of the rest from the warnings.
        EXPECT_TRUE(unpack_hud_package(package, warnings));
        EXPECT_EQ(warnings, c.warnings);
        // The one more is package.stamp, so 513 files for "many.hud" and 2 for "lying.hud".
        EXPECT_EQ(files_below(unpacked_package_folder(c.name)).size(), c.files + 1);
    }
    // A member that fails to unpack leaves no file behind, not even a partial one.
    EXPECT_FALSE(plat::file_exists(unpacked_package_folder("lying.hud") + "hud.json"));
}

TEST(HudPackage, TouchedPackageUnpacksAgainWithoutStaleFiles) {
    test_support::TestDataFolder data;
    const std::string            package = user_hud_folder() + "deck.hud";
    const std::string            folder  = unpacked_package_folder("deck.hud");
    write_bytes(package, fixture::write_zip({{"hud.json", bytes_of(kPlainLayout)},
                                             {"parts/old.json", bytes_of("{}")},
                                             {"files/old.png", kPng},
                                             {"old-watch.json", bytes_of("{}")}}));
    std::vector<std::string> warnings;
    ASSERT_TRUE(unpack_hud_package(package, warnings));
    write_bytes(package, fixture::write_zip({{"hud.json", bytes_of("{}")}, {"files/new.png", kPng}}));
    // Both writes can fall within one tick of the file clock. Moving the time on makes sure that
    // the package counts as changed.
    hud_test::move_time_on(package);
    ASSERT_TRUE(unpack_hud_package(package, warnings));
    EXPECT_TRUE(warnings.empty());
    // Nothing of the first package is left in the root, parts/ or files/. A file that stayed
    // behind would go on being part of a design that no longer holds it.
    EXPECT_EQ(files_below(folder), (std::vector<std::string>{"files/new.png", "hud.json", "package.stamp"}));
    std::string text;
    ASSERT_TRUE(read_hud_file(folder + "hud.json", text));
    EXPECT_EQ(text, "{}");

    // The same through the resolution the settings make every second.
    write_bytes(package,
                fixture::write_zip({{"hud.json", bytes_of(kPlainLayout)}, {"style.json", bytes_of("{}")}}));
    hud_test::move_time_on(package);
    std::string layout, style, package_file;
    // The resolution unpacks the changed package by itself, with no call to unpack_hud_package
    // before it. The layout and the style come back as paths in the unpacked folder, while
    // package_file names the .hud file they came from.
    ASSERT_TRUE(resolve_hud_design("user:deck.hud", "", "", "", layout, style, &package_file));
    EXPECT_EQ(layout, folder + "hud.json");
    EXPECT_EQ(style, folder + "style.json");
    EXPECT_EQ(package_file, package);
    // files/new.png from the second package is gone as well, so this way of unpacking clears the
    // folder too.
    EXPECT_EQ(files_below(folder), (std::vector<std::string>{"hud.json", "package.stamp", "style.json"}));
}

TEST(HudPackage, PackageThatIsNoZipKeepsTheEarlierFolder) {
    test_support::TestDataFolder data;
    const std::string            package = user_hud_folder() + "deck.hud";
    const std::string            folder  = unpacked_package_folder("deck.hud");
    write_bytes(package, fixture::write_zip({{"hud.json", bytes_of(kPlainLayout)}, {"files/a.png", kPng}}));
    std::vector<std::string> warnings;
    ASSERT_TRUE(unpack_hud_package(package, warnings));
    // The list of files and the text of the stamp are kept from the good package, to be compared
    // after each broken one.
    const std::vector<std::string> before = files_below(folder);
    std::string                    stamp;
    ASSERT_TRUE(read_hud_file(folder + "package.stamp", stamp));

    // A text, an empty file and a hundred zero bytes. The last needs round brackets, because
    // braces would make a list of the two bytes 100 and 0.
    for (const Bytes& broken : {bytes_of("a text file, not a zip"), Bytes{}, Bytes(100, 0)}) {
        SCOPED_TRACE(broken.size());
        write_bytes(package, broken);
        hud_test::move_time_on(package);
        warnings.clear();
        EXPECT_FALSE(unpack_hud_package(package, warnings));
        // This warning gives the whole path, while those about single members give the file name
        // alone.
        EXPECT_EQ(warnings, std::vector<std::string>{"The package " + package + " is not a zip."});
        EXPECT_EQ(files_below(folder), before);
        std::string kept;
        ASSERT_TRUE(read_hud_file(folder + "package.stamp", kept));
        // The stamp still describes the package that filled the folder. If the broken one were
        // stamped, a later call would take it for unchanged and skip it.
        EXPECT_EQ(kept, stamp);
    }
    // Paths whose file name would make no folder of its own inside ".unpacked" unpack nothing.
    for (const std::string& odd : {user_hud_folder(), user_hud_folder() + "..", user_hud_folder() + "."}) {
        // The file names here are empty, ".." and ".". Joined to huds/.unpacked/, the second would
        // lead to huds/ itself and the others to .unpacked, so clearing out stale files there
        // would reach other designs.
        SCOPED_TRACE(odd);
        warnings.clear();
        EXPECT_FALSE(unpack_hud_package(odd, warnings));
        EXPECT_EQ(warnings, std::vector<std::string>{"The package " + odd + " is not a zip."});
        EXPECT_EQ(files_below(folder), before);
    }
    warnings.clear();
    EXPECT_FALSE(unpack_hud_package(user_hud_folder() + "absent.hud", warnings));
    EXPECT_EQ(warnings,
              std::vector<std::string>{"The package " + user_hud_folder() + "absent.hud is not a zip."});
    // A package that does not exist leaves no empty folder behind.
    EXPECT_FALSE(plat::directory_exists(unpacked_package_folder("absent.hud")));
}

TEST(HudPackage, PackageMadeByZipUnpacksToWhatUnzipLists) {
    // The shell's status is 0 only when both tools are found, so one missing tool is enough to
    // leave the test here.
    if (std::system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("zip and unzip are missing");
    }
    test_support::TestDataFolder data;
    const std::string            source = data.path() + "source/";
    fixture::HudDesignFiles      design = fixture::small_hud_design("Made");
    // A picture and a sound join the small design, so that binary content goes through the zip
    // tool as well.
    design.files.push_back({"noise.png", fixture::png_picture(64, 64, 0x303438, 7)});
    design.files.push_back({"hum.ogg", kOgg});
    ASSERT_TRUE(fixture::write_hud_design_folder(source, design));
    const std::string package = user_hud_folder() + "Made.hud";
    // zip does not make the folder its archive goes into, so the folder has to be there first.
    ASSERT_TRUE(plat::create_directories(user_hud_folder()));
    // The cd makes the names in the archive relative, "hud.json" and not a path through the data
    // folder, which is the form the member check accepts. The quotes keep a path with spaces in
    // one piece.
    test_support::command_output("cd '" + source + "' && zip -q -r -9 '" + package +
                                 "' hud.json style.json parts files");

    const std::string listing = [&] {
        // The output is held in a variable because begin and end have to come from the same
        // vector; two calls would give iterators of two different ones.
        const Bytes out = test_support::command_output("unzip -Z1 '" + package + "'");
        return std::string(out.begin(), out.end());
    }();
    std::vector<std::string> listed;
    std::istringstream       lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // unzip lists folders too, with a slash at the end, while files_below gives files alone.
        if (!line.empty() && line.back() != '/') {
            listed.push_back(line);
        }
    }
    // The archive has an order of its own, so the list is sorted to match that of files_below.
    std::sort(listed.begin(), listed.end());
    // Stops the test when the listing is empty or short, since the comparison of contents at the
    // end runs over this list.
    ASSERT_EQ(listed.size(), 6u) << listing;

    std::vector<std::string> warnings;
    ASSERT_TRUE(unpack_hud_package(package, warnings));
    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
    std::vector<std::string> unpacked = files_below(unpacked_package_folder("Made.hud"));
    // The stamp is written by the unpacking and is not in the archive, so it is taken out before
    // the lists are compared.
    unpacked.erase(std::remove(unpacked.begin(), unpacked.end(), "package.stamp"), unpacked.end());
    EXPECT_EQ(unpacked, listed);
    for (const std::string& name : listed) {
        // The contents are compared with the source files, not with what unzip would extract, so
        // this covers the whole way from the folder through the package and back.
        EXPECT_EQ(test_support::read_all(unpacked_package_folder("Made.hud") + name),
                  test_support::read_all(source + name))
            << name;
    }
}

}  // namespace
