// The HUD check tool as designers run it: the program started as a child with "--hud-check", its JSON
// report read by jq, its exit code and its one line on standard error; and the two readers it stands on,
// the numbers of the report and the words of its command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_check_tool.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/build_paths.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tools/fixture/fixture_hud_design.h"

namespace {

struct CheckRun {
    int         code = -1;
    std::string out;
    std::string err;
};

using test_support::read_text;

// The program with the words given (quoted by the caller where needed), its data folder inside the test's
// folder; the report goes to `stdout_to` unless that is empty (then to the test's out.json).
CheckRun run_program(const test_support::TempFolder& tmp, const std::string& words,
                     const std::string& program = VANTRELL_PROGRAM, std::string stdout_to = "") {
    if (stdout_to.empty()) {
        stdout_to = tmp / "out.json";
    }
    const std::string line = "env -u VANTRELL_GAME -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_QUIET=1 '" +
                             program + "' " + words + " > '" + stdout_to + "' 2> '" + tmp / "err.txt" + "'";
    const int status = std::system(line.c_str());
    CheckRun  run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out  = read_text(stdout_to);
    run.err  = read_text(tmp / "err.txt");
    return run;
}

CheckRun run_check(const test_support::TempFolder& tmp, const std::string& words) {
    return run_program(tmp, "--hud-check " + words + " --data '" + tmp / "data" + "'");
}

// jq's verdict on a report file: the expression must hold (jq -e ends non-zero on false or null).
void expect_jq(const std::string& report_file, const std::string& expression) {
    test_support::command_output("jq -e '" + expression + "' '" + report_file + "' > /dev/null");
}

std::string builtin(const std::string& name) {
    return std::string(VANTRELL_BINARY_DIR) + "/huds/" + name;
}

// Every panel's box inside the screen the layout step was asked for.
constexpr const char* kRectsOnScreen =
    ".lw as $lw | all(.rects[]; .[0] >= 0 and .[1] >= 0 and .[0] + .[2] <= $lw and .[1] + .[3] <= 1080)";

// Plays, with options a (default "3") moving the bar to x 10, 20 or 30.
constexpr const char* kPickLayout =
    R"({"version":3,"screen":1080,"panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
    R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]}],"options":[{"id":"a",)"
    R"("label":"A","default":"3","values":[{"id":"1","label":"One","set":{"bar":{"x":10}}},)"
    R"({"id":"2","label":"Two","set":{"bar":{"x":20}}},{"id":"3","label":"Three","set":{"bar":{"x":30}}}]}]})";

// Does not play: its plate names a palette colour while it wears no style.
constexpr const char* kRefusedLayout =
    R"({"version":3,"screen":1080,"panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
    R"("layers":[{"rect":true,"fill":"$nowhere"},{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]}]})";

// Plays, but its panel stands past the largest double to the left, and its width is the largest finite
// number the report writes.
constexpr const char* kHugeLayout =
    R"({"version":3,"screen":1080,"panels":[{"id":"bar","ax":"right","ay":"top","x":1e308,"y":0,"w":1.7e308,)"
    R"("h":40,"layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]}]})";

TEST(HudCheckTool, NumbersAreWrittenShortAndNullWhereJsonHasNone) {
    const struct {
        double      value;
        const char* text;
    } cases[] = {
        {2.5, "2.5"},
        {3.0, "3"},
        {10.0, "10"},
        {1920.5, "1920.5"},
        {0, "0"},
        {-0.0, "0"},
        {-0.00001, "0"},
        {-2.25, "-2.25"},
        {123.456789, "123.4568"},
        {0.00004, "0"},
        {100000, "100000"},
        {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hud_number_json(c.value), c.text) << c.value;
    }
    // The largest double is written whole, not cut to null.
    const std::string largest = hud_number_json(std::numeric_limits<double>::max());
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(largest.substr(0, 6), "179769");
}

TEST(HudCheckTool, TheWordsAreReadAsTheCommandLineGivesThem) {
    const struct {
        std::vector<std::string> words;
        std::string              design;
        std::string              style;
        int                      width;
        int                      height;
        std::string              out;
    } cases[] = {
        {{"d", "--layout", "1920x1080"}, "d", "", 1920, 1080, ""},
        {{"d", "--layout", "1920"}, "d", "", 0, 0, ""},
        {{"d", "--layout", "0x1080"}, "d", "", 0, 0, ""},
        {{"d", "--layout", "-1920x1080"}, "d", "", 0, 0, ""},
        {{"d", "--layout", "1920x-1080"}, "d", "", 0, 0, ""},
        {{"d", "--layout", "99999999999x1080"}, "d", "", 0, 0, ""},
        {{"d", "--layout", "1920x1080 "}, "d", "", 0, 0, ""},
        {{"d", "--layout", "x"}, "d", "", 0, 0, ""},
        // Option words take the next word whatever it is, and a last option word is a plain word.
        {{"--style", "s.json", "d", "e", "--out", "r.json"}, "d", "s.json", 0, 0, "r.json"},
        {{"--out", "--style", "d"}, "d", "", 0, 0, "--style"},
        {{"d", "--style"}, "d", "", 0, 0, ""},
        {{"--style"}, "--style", "", 0, 0, ""},
        {{"--STYLE", "s.json"}, "--STYLE", "", 0, 0, ""},
    };
    for (const auto& c : cases) {
        const HudCheckOptions o = read_hud_check_options(c.words);
        EXPECT_EQ(o.design, c.design) << c.words.size() << " words, " << c.words.back();
        EXPECT_EQ(o.style, c.style) << c.words.back();
        EXPECT_EQ(o.width, c.width) << c.words.back();
        EXPECT_EQ(o.height, c.height) << c.words.back();
        EXPECT_EQ(o.out, c.out) << c.words.back();
    }
    const HudCheckOptions picks =
        read_hud_check_options({"d", "--pick", "a=1=2", "--pick", "b", "--pick", "=c", "--light", "#ff0000"});
    ASSERT_EQ(picks.picks.size(), 2u);
    EXPECT_EQ(picks.picks[0].key, "a");
    EXPECT_EQ(picks.picks[0].value, "1=2");
    EXPECT_EQ(picks.picks[1].key, "");
    EXPECT_EQ(picks.picks[1].value, "c");
    EXPECT_EQ(picks.light, "#ff0000");
}

// A design folder (with its style.json), a package of the same design and a plain layout file.
TEST(HudCheckTool, AFolderAPackageAndALayoutFileEachPlayAndLayOut) {
    test_support::TempFolder      tmp;
    const fixture::HudDesignFiles design = fixture::small_hud_design("Warden deck");
    ASSERT_TRUE(fixture::write_hud_design_folder(tmp / "deck/", design));
    const std::vector<uint8_t> package = fixture::hud_design_package(design, true);
    hud_test::write_bytes(tmp / "deck.hud", package);
    hud_test::write_text(tmp / "plain.json", hud_test::kPlainLayout);

    for (const std::string& design_path : {tmp / "deck", tmp / "deck.hud", tmp / "plain.json"}) {
        SCOPED_TRACE(design_path);
        const CheckRun run = run_check(tmp, "'" + design_path + "' --layout 1920x1080");
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        expect_jq(
            tmp / "out.json",
            ".plays == true and .errors == [] and (.warnings | type) == \"array\" and "
            "all(.warnings[]; type == \"string\") and .panels == 1 and .timelines == 0 and .lw == 1920");
        expect_jq(tmp / "out.json", kRectsOnScreen);
        expect_jq(tmp / "out.json",
                  "(.layers | length) >= 3 and all(.layers[]; .p == 0 and (.l | type) == \"number\" and "
                  "(.target | startswith(\"bar.\")) and "
                  "(.kind | IN(\"image\", \"run\", \"rect\", \"text\", \"shape\", \"slot\")) and "
                  "(.box | length) == 4 and (.margin | type) == \"number\" and (.m | length) == 6)");
    }
    // The design's own plate and its three slots, where the fixture puts them.
    const CheckRun run = run_check(tmp, "'" + tmp / "deck" + "' --layout 2560x1080");
    EXPECT_EQ(run.code, 0) << run.out;
    expect_jq(
        tmp / "out.json",
        ".lw == 2560 and .rects.bar == [0, 0, 420, 48] and .layers[0].target == \"bar.plate\" and "
        ".layers[0].kind == \"rect\" and .layers[0].box == [0, 0, 420, 48] and "
        ".layers[0].m == [1, 0, 0, 1, 0, 0] and ([.layers[] | select(.kind == \"slot\")] | length) == 3");
    // A 5:4 screen is 1350 units wide.
    EXPECT_EQ(run_check(tmp, "'" + tmp / "plain.json" + "' --layout 1280x1024").code, 0);
    expect_jq(tmp / "out.json", ".lw == 1350 and .rects.bar == [0, 0, 300, 40]");
}

TEST(HudCheckTool, TheFirstPickOfAnOptionWinsAndAPickWithoutAValueIsIgnored) {
    test_support::TempFolder tmp;
    hud_test::write_text(tmp / "pick.json", kPickLayout);
    const struct {
        const char* picks;
        int         x;
    } cases[] = {
        {"", 30},
        {"--pick a=1 --pick a=2", 10},
        {"--pick a --pick a=2", 20},
        {"--pick b=1 --pick a=2 --pick a=1", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picks);
        EXPECT_EQ(run_check(tmp, "'" + tmp / "pick.json" + "' --layout 1920x1080 " + c.picks).code, 0);
        expect_jq(tmp / "out.json", ".rects.bar == [" + std::to_string(c.x) + ", 0, 300, 40]");
    }
}

TEST(HudCheckTool, WithoutAWholeScreenSizeThereIsNoLayoutStep) {
    test_support::TempFolder tmp;
    hud_test::write_text(tmp / "plain.json", hud_test::kPlainLayout);
    for (const char* size : {"1920", "0x1080", "1920x0", "-1920x1080", "1920x1080px"}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(run_check(tmp, "'" + tmp / "plain.json" + "' --layout " + size).code, 0);
        expect_jq(
            tmp / "out.json",
            ".plays == true and .panels == 1 and (has(\"lw\") or has(\"rects\") or has(\"layers\") | not)");
    }
}

TEST(HudCheckTool, ADesignThatDoesNotPlayEndsWithOneAndReportsOnlyItsMessages) {
    test_support::TempFolder tmp;
    hud_test::write_text(tmp / "refused.json", kRefusedLayout);
    const CheckRun run = run_check(tmp, "'" + tmp / "refused.json" + "' --layout 1920x1080");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_EQ(run.err, "");
    ASSERT_GE(run.out.size(), 2u);
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
    expect_jq(
        tmp / "out.json",
        "keys == [\"errors\", \"plays\", \"warnings\"] and .plays == false and (.errors | length) >= 1 and "
        "all(.errors[]; type == \"string\") and any(.errors[]; contains(\"$nowhere\"))");
}

// A colour that is no colour and a size below nothing are refused, each message naming the file it stands
// in (the layout's or the style's), the document's place, the member and why; the forms a colour has and a
// size of 0 play.
TEST(HudCheckTool, AColourThatIsNoColourAndANegativeSizeAreRefusedWithTheFileTheMemberAndTheReason) {
    const auto layout = [](const std::string& panel, const std::string& layer) {
        return R"({"version":3,"screen":1080,"panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,)" +
               panel + R"(,"layers":[)" + layer +
               R"({"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]}]})";
    };
    const std::string sized = R"("w":300,"h":40)";
    enum class In { kLayout, kStyle };
    const struct {
        const char* what;
        std::string layout;
        std::string style;         // empty: none
        In          in;            // the file the message names
        const char* message;       // null: the design plays
        bool        whole = true;  // false: the message begins so (the parser's own words follow)
    } cases[] = {
        {"a panel 5 wide to the left", layout(R"("w":-5,"h":40)", ""), "", In::kLayout,
         "Panel \"bar\": \"w\" is -5; a size is 0 or more."},
        {"a panel of height below 0", layout(R"("w":300,"h":-0.5)", ""), "", In::kLayout,
         "Panel \"bar\": \"h\" is -0.5; a size is 0 or more."},
        {"a layer of width below 0", layout(sized, R"({"rect":true,"w":-5,"h":4},)"), "", In::kLayout,
         "Layer 1 of \"bar\": \"w\" is -5; a size is 0 or more."},
        {"a fill of no hex digits", layout(sized, R"({"rect":true,"fill":"#GGHHII"},)"), "", In::kLayout,
         "Layer 1 of \"bar\": \"fill\" is \"#GGHHII\", no colour (#rgb, #rrggbb or #rrggbbaa)."},
        {"a text colour of five digits", layout(sized, R"({"text":"x","color":"#12345"},)"), "", In::kLayout,
         "Layer 1 of \"bar\": \"color\" is \"#12345\", no colour (#rgb, #rrggbb or #rrggbbaa)."},
        {"a glow colour in a list", layout(sized, R"({"rect":true,"glowColor":["#fff","#zz0000"]},)"), "",
         In::kLayout,
         "Layer 1 of \"bar\": \"glowColor\" is \"#zz0000\", no colour (#rgb, #rrggbb or #rrggbbaa)."},
        {"a layout's fault beside a style that plays", layout(R"("w":-5,"h":40)", ""),
         R"({"kind":"hud-style","version":1,"palette":{"plate":"#30363C"}})", In::kLayout,
         "Panel \"bar\": \"w\" is -5; a size is 0 or more."},
        {"a palette entry", layout(sized, ""),
         R"({"kind":"hud-style","version":1,"palette":{"plate":"#GGHHII"}})", In::kStyle,
         "Style \"palette\": \"plate\" is \"#GGHHII\", no colour (#rgb, #rrggbb or #rrggbbaa)."},
        {"a style look's fill", layout(sized, ""),
         R"({"kind":"hud-style","version":1,"looks":{"plate":{"fill":"#GGHHII"}}})", In::kStyle,
         "Style look \"plate\": \"fill\" is \"#GGHHII\", no colour (#rgb, #rrggbb or #rrggbbaa)."},
        {"a tooltip 5 wide to the left", layout(sized, ""),
         R"({"kind":"hud-style","version":1,"tooltip":{"maxWidth":-5}})", In::kStyle,
         "Style \"tooltip\": \"maxWidth\" is a number of units, 0 or more."},
        {"a width in a style's look", layout(sized, ""),
         R"({"kind":"hud-style","version":1,"looks":{"plate":{"w":-5}}})", In::kStyle,
         "Style look \"plate\": a style does not place or name things; \"w\" belongs to the layout."},
        {"a style that is not JSON", layout(sized, ""), R"({"kind":"hud-style",)", In::kStyle,
         "The style is not JSON: ", false},
        {"every form of a colour, a size of 0",
         layout(R"("w":0,"h":0)",
                R"({"rect":true,"fill":"#abc","stroke":"#a0b0c0","glowColor":"#a0b0c0ff"},)"),
         R"({"kind":"hud-style","version":1,"palette":{"plate":"#30363C"}})", In::kLayout, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempFolder tmp;
        hud_test::write_text(tmp / "hud.json", c.layout);
        std::string words = "'" + tmp / "hud.json" + "'";
        if (!c.style.empty()) {
            hud_test::write_text(tmp / "look.json", c.style);
            words += " --style '" + tmp / "look.json" + "'";
        }
        const std::string file = c.in == In::kLayout ? tmp / "hud.json" : tmp / "look.json";
        const CheckRun    run  = run_check(tmp, words);
        EXPECT_EQ(run.err, "");
        if (c.message == nullptr) {
            EXPECT_EQ(run.code, 0) << run.out;
            expect_jq(tmp / "out.json", ".plays == true and .errors == []");
        } else {
            EXPECT_EQ(run.code, 1) << run.out;
            const std::string line = json_quote(file + ": " + c.message);
            expect_jq(tmp / "out.json", ".plays == false and any(.errors[]; " +
                                            (c.whole ? ". == " + line : "startswith(" + line + ")") + ")");
        }
        // Every message names a file of the design.
        expect_jq(tmp / "out.json", "all(.errors[], .warnings[]; startswith(" + json_quote(tmp / "") + "))");
    }
}

// A design folder and its package, refused for a style colour that is none: the message names the style's
// file, for a package the file inside the package rather than the folder it is unpacked to.
TEST(HudCheckTool, AFolderOrAPackageNamesTheFileOfEachRefusal) {
    test_support::TempFolder tmp;
    fixture::HudDesignFiles  design = fixture::small_hud_design("Warden deck");
    design.style                    = R"({"kind":"hud-style","version":1,"palette":{"plate":"#GGHHII"}})";
    ASSERT_TRUE(fixture::write_hud_design_folder(tmp / "deck/", design));
    hud_test::write_bytes(tmp / "deck.hud", fixture::hud_design_package(design, true));
    const std::string colour =
        ": Style \"palette\": \"plate\" is \"#GGHHII\", no colour (#rgb, #rrggbb or #rrggbbaa).";
    for (const std::string& place : {tmp / "deck", tmp / "deck.hud"}) {
        SCOPED_TRACE(place);
        const CheckRun run = run_check(tmp, "'" + place + "'");
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        expect_jq(tmp / "out.json",
                  ".plays == false and .errors == [" + json_quote(place + "/style.json" + colour) + "]");
    }
}

TEST(HudCheckTool, AFileThatDoesNotReadEndsWithTwoAndOneLineOnStandardError) {
    test_support::TempFolder tmp;
    hud_test::write_text(tmp / "plain.json", hud_test::kPlainLayout);
    hud_test::write_text(tmp / "broken.hud", "not a zip");
    hud_test::write_text(tmp / "empty/readme.txt", "no layout here");
    const std::string missing = tmp / "missing.json";
    const struct {
        std::string words;
        std::string line;
    } cases[] = {
        {"'" + missing + "'", "--hud-check: the layout " + missing + " does not read\n"},
        {"'" + tmp / "empty" + "'", "--hud-check: the layout " + tmp / "empty" + " does not read\n"},
        {"'" + tmp / "plain.json" + "' --style '" + missing + "'",
         "--hud-check: the style " + missing + " does not read\n"},
        {"'" + tmp / "broken.hud" + "'",
         "--hud-check: the package " + tmp / "broken.hud" + " does not unpack\n"},
        {"'' --out '" + tmp / "r.json" + "'", "--hud-check: the layout  does not read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const CheckRun run = run_check(tmp, c.words);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, c.line);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(plat::file_exists(tmp / "r.json"));
    }
}

TEST(HudCheckTool, AReportThatDoesNotWriteEndsWithTwoAndOneThatDoesIsWholeInItsFile) {
    test_support::TempFolder tmp;
    hud_test::write_text(tmp / "plain.json", hud_test::kPlainLayout);
    const std::string design = "--hud-check '" + tmp / "plain.json" + "' --data '" + tmp / "data" + "'";

    CheckRun run = run_program(tmp, design, VANTRELL_PROGRAM, "/dev/full");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "--hud-check: the report (standard output) does not write\n");

    const std::string nowhere = tmp / "no/such/folder/r.json";
    run                       = run_check(tmp, "'" + tmp / "plain.json" + "' --out '" + nowhere + "'");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "--hud-check: the report " + nowhere + " does not write\n");

    const CheckRun to_stdout = run_check(tmp, "'" + tmp / "plain.json" + "' --layout 1920x1080");
    ASSERT_EQ(to_stdout.code, 0);
    hud_test::write_text(tmp / "r.json", "an older report, longer than the new one will be " + to_stdout.out);
    run = run_check(tmp, "'" + tmp / "plain.json" + "' --layout 1920x1080 --out '" + tmp / "r.json" + "'");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_text(tmp / "r.json"), to_stdout.out);
    EXPECT_EQ(hud_test::files_below(tmp.path()),
              (std::vector<std::string>{"err.txt", "out.json", "plain.json", "r.json"}));
}

TEST(HudCheckTool, ANumberJsonCannotHoldIsWrittenNull) {
    test_support::TempFolder tmp;
    hud_test::write_text(tmp / "huge.json", kHugeLayout);
    EXPECT_EQ(run_check(tmp, "'" + tmp / "huge.json" + "' --layout 1920x1080").code, 0);
    expect_jq(tmp / "out.json",
              ".rects.bar[0] == null and .rects.bar[1] == 0 and (.rects.bar[2] | type) == \"number\" and "
              ".rects.bar[2] > 1e308 and any(.layers[]; .m[4] == null)");
}

// "--hud-check" with nothing after it is a tool run without its design: the program says what the tool
// needs and ends with code 2, as for any option without its value, and starts no game. It runs from a copy
// in the test's folder, so that a data folder it might make beside itself is the test's.
TEST(HudCheckTool, HudCheckAloneAsksForItsDesign) {
    test_support::TempFolder tmp;
    const std::string        program = tmp / "vantrell";
    std::error_code          error;
    std::filesystem::create_hard_link(VANTRELL_PROGRAM, program, error);
    if (error) {
        ASSERT_TRUE(std::filesystem::copy_file(VANTRELL_PROGRAM, program, error)) << error.message();
    }
    const CheckRun run = run_program(tmp, "--hud-check", program);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("--hud-check needs its value"), std::string::npos) << said;
    EXPECT_EQ(said.find("\"plays\""), std::string::npos) << said;
    EXPECT_EQ(said.find("Vantrell needs Dunmarrow's files"), std::string::npos) << said;
}

// The designs that ship with the program fit every common screen shape without a message.
TEST(HudCheckTool, EveryBuiltInDesignPlaysWithoutAMessageOnEveryScreen) {
    test_support::TempFolder tmp;
    const struct {
        const char* layout;
        const char* style;
    } designs[] = {
        {"mech-span.json", "mech-gunmetal.json"},  {"mech-span-min.json", "mech-graphite.json"},
        {"mech-flank.json", "mech-blackout.json"}, {"mech-flank-right.json", "mech-gunmetal.json"},
        {"velkar-r9.json", "velkar-r8.json"},
    };
    for (const auto& d : designs) {
        for (const char* size : {"1920x1080", "2560x1080", "1280x1024"}) {
            SCOPED_TRACE(std::string(d.layout) + " " + size);
            const CheckRun run =
                run_check(tmp, "'" + builtin(d.layout) + "' --style '" +
                                   builtin(std::string("styles/") + d.style) + "' --layout " + size);
            EXPECT_EQ(run.code, 0) << run.out << run.err;
            EXPECT_EQ(run.err, "");
            expect_jq(tmp / "out.json",
                      ".plays == true and .errors == [] and .warnings == [] and .panels >= 1");
            expect_jq(tmp / "out.json", kRectsOnScreen);
        }
    }
}

}  // namespace
