// The mod checker as a user runs it, `vantrell --data D --mod-check ID [REPORT]`: each report byte for byte
// with its exit code, over the fixture's mods and mods a test writes: an id in the wrong case, a report on
// standard output, one that cannot be written, data that does not load, a mod without media, one sound, the
// media mod's faulty files and cinematics, GRPs and Smacker headers of every fault, and real videos and
// sounds made by ffmpeg, sox, flac, lame and opusenc, whose notes must give what ffprobe reads of them. The
// run opens no window, logs into D/mod-check/ and is not held back by a copy that plays in D.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "tests/support/mod_program_stage.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"

extern "C" {
#include <libavcodec/version.h>
}

namespace {

// The code stays -1 until a run exits in the ordinary way. No test here expects -1, so a run that
// was never made, or whose shell was ended by a signal, fails the comparison of codes.
struct CheckRun {
    int         code = -1;
    std::string out;
    std::string err;
};

// The fixture behind every checker run. Each run has a data folder of its own, named after the run
// under the test's temporary folder, so runs share nothing unless they are given the same name. A
// test's `prepare` fills that folder's mods with the static writers below, check() then runs the
// program and gathers what it printed, and mods() gives the path the report is expected to print.
class ModCheckProgram : public test_support::ModProgramStage {
protected:
    // check: the checker on `id` with these words after it, standard output and error apart; the data folder
    // is the run's name under the test's folder and `prepare` changes its mods folder first.
    CheckRun check(const std::string& name, const std::string& words,
                   const std::function<void(const std::string&)>& prepare = nullptr,
                   const std::string&                             out_to  = std::string()) {
        // The slash at the end matters: "mods" and "mods/" are joined straight onto this path here
        // and in the tests.
        const std::string data = tmp_ / (name + "/");
        EXPECT_TRUE(plat::create_directories(data));
        // The fixture's mods are written only when the folder has none, so a second run under the
        // same name would keep what the first one's `prepare` changed.
        if (!plat::directory_exists(data + "mods")) {
            EXPECT_EQ(std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + in_quotes(data + "mods") +
                                   " > /dev/null")
                                      .c_str()),
                      0);
        }
        // This runs after the fixture's mods are in place and before the program starts, so a test
        // can copy files out of them, as the special files test does with a WAV. An ASSERT that
        // fails in here leaves only the function it stands in: the failure is recorded, and the
        // checker still runs.
        if (prepare) {
            prepare(data + "mods/");
        }
        // Both captures lie beside the data folder and not in it, so the program never finds them
        // among its own files.
        const std::string out = tmp_ / (name + ".stdout");
        const std::string err = tmp_ / (name + ".stderr");
        // Without the two display variables the program has no display to open a window on. The
        // time limit turns a run that hangs into a failed one after 120 seconds. `words` goes into
        // the shell's line as it is, so a caller quotes the paths in it with in_quotes().
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_GAME timeout -s KILL 120 " +
            in_quotes(VANTRELL_PROGRAM) + " --data " + in_quotes(data) +
            " --install classic --install-folder " + in_quotes(install_ + "/") + " " + words + " > " +
            in_quotes(out_to.empty() ? out : out_to) + " 2> " + in_quotes(err);
        CheckRun  run;
        const int status = std::system(command.c_str());
        // std::system gives a wait status and not the exit code, so the code has to be taken out
        // of it: a program that exits with 2 must read as 2 here. A program the time limit kills
        // still gives a code, but a nonzero one that no test expects.
        run.code         = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // With `out_to` given, standard output went there and not into this file, so such a caller
        // can judge only the code and the error text.
        run.out          = read_text(out);
        run.err          = read_text(err);
        return run;
    }
    // This builds the same path as check() does from the same name, slash included, since the
    // reports print a mod's folder as this path followed by the folder's name. It needs no run
    // before it, so a test can build its expected text first.
    std::string mods(const std::string& name) const { return tmp_ / (name + "/mods/"); }

    // The missing folders above the file are made first, so a test can name a deep path such as
    // data/smk/logo.smk at once. The function returns nothing because ASSERT can only be used
    // where a plain return is allowed.
    static void write(const std::string& path, const std::string& bytes) {
        std::string error;
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(path), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(path, bytes, &error)) << error;
    }
    // A content mod of its own in the mods folder: its manifest and its data's types.json.
    static void add_mod(const std::string& mods, const std::string& id, const std::string& types) {
        // The id goes into the JSON unescaped, so it must hold no quote or backslash. The name and
        // version come back in the report's first note: the id refs gives "Test refs 1 (refs)".
        write(mods + id + "/mod.json",
              R"({"id": ")" + id + R"(", "name": "Test )" + id + R"(", "version": "1", "data": "data"})");
        write(mods + id + "/data/types.json", types);
    }
    // run_tool: an outside program that must be there and succeed.
    static void run_tool(const std::string& command) {
        // Both outputs are dropped, so the exit code alone decides. The message carries the whole
        // command, which can then be run by hand.
        ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << command;
    }
    static std::string capture(const std::string& command) {
        std::string text;
        FILE*       pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return text;
        }
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, n);
        }
        ::pclose(pipe);
        return text;
    }
};

// Cuts at the last dot, so "hum.ogg" gives "hum". A name without a dot comes back whole, as
// rfind's npos then takes in the full length.
std::string file_stem_of(const std::string& name) {
    return name.substr(0, name.rfind('.'));
}

// The search goes on behind the text just put in, so a `with` that holds the mark itself is not
// replaced again and the loop ends. The mark must not be empty, as an empty one is found at every
// place.
std::string replaced(std::string text, const std::string& mark, const std::string& with) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size())) {
        text.replace(at, mark.size(), with);
    }
    return text;
}

// The ids exactly as the report lists them, in its order, for a mods folder with the fixture's
// mods alone. The folders broken, copy-plain and empty-folder add nothing to it, as each of them
// gets a warning instead. A mod added to the fixture or renamed there has to be changed here too.
constexpr const char* kFixtureIds =
    "zr, kx, plain, baselib, sprint, broken-base, broken-mod, broken-mode, broken-script-mod, tool, ca, cb, "
    "demo-mod, demo-mode, edits-mod, enemy-mode, face-videos, kindless-mode, "
    "long-id-mode-whose-folder-name-runs-one-byte-past-a-replays-room, media-base, media-mod, needy-mode, "
    "readout-mod, signal-mode, study-mod, tiled-mode, user, weir-relief";

// A GRP's bytes: the frame count word, width and height, then per frame x, y, width, height and the offset
// of its row table; `tail` more bytes after the headers.
std::string grp_bytes(uint16_t count_word, const std::vector<std::pair<uint8_t, uint32_t>>& frames,
                      size_t tail) {
    // The count word is written as given and is not taken from `frames`, so a caller can make a
    // header that disagrees with what follows it. The size is 6 bytes, 8 more for each frame, and
    // the tail; the offsets a caller passes have to be worked out from that.
    std::string out;
    auto        put16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    // The words go out low byte first whatever machine runs the test: 0x8001 becomes the bytes 01
    // 80.
    put16(count_word);
    put16(8);
    put16(8);
    for (const auto& [height, offset] : frames) {
        // The braces make a string of four given bytes, zeros included. Built from a quoted
        // literal it would end at the first zero.
        out += std::string{0, 0, 8, static_cast<char>(height)};
        // The 32-bit offset goes out as its low half and then its high half, which together are
        // four bytes, low byte first: 30 becomes 1E 00 00 00.
        put16(offset & 0xFFFF);
        put16(offset >> 16);
    }
    out += std::string(tail, '\0');
    return out;
}

// Makes 32 bytes: four of the signature, three numbers of four bytes each, low byte first, and 16
// zeros. There is no frame data behind them, and the checker still reports size and frame count,
// so for Smacker those come from the header. The signature must have at least four characters, as
// four are read from it.
std::string smacker_header(const char* signature, uint32_t width, uint32_t height, uint32_t frames) {
    std::string out(signature, 4);
    for (const uint32_t v : {width, height, frames}) {
        for (int b = 0; b < 4; ++b) {
            out += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
    }
    return out + std::string(16, '\0');
}

// One row of a table of golden reports. A report lists its errors first, then its warnings, then
// its notes, and ends with the verdict, and it is compared as one whole string, so a line too many
// or out of order fails as surely as a wrong one.
struct GoldenCase {
    const char*                             what;
    // The words also name the run's data folder, so within one table each row needs different
    // ones, and they must be fit for a file name.
    std::string                             words;  // after --mod-check
    // Null leaves the fixture's mods as they are.
    std::function<void(const std::string&)> prepare;
    // In these tables 0 is a mod that plays, with or without warnings, 1 is a mod with at least
    // one error, and 2 is an id that no mod has.
    int                                     code;
    std::string                             report;  // "{mods}" stands for the mods folder
};

TEST_F(ModCheckProgram, EachModGivesItsReportByteForByte) {
    // Three frames take 6 + 3 * 8 = 30 bytes, and the tail of 10 ends the file at 40. Frames 0 and
    // 1 point at 30, just behind the headers, while frame 2 points at 40, the first byte that is
    // not there. So only frame 2 is named in the error.
    const std::string grp_frames = grp_bytes(3, {{2, 30}, {2, 30}, {4, 40}}, 10);
    const GoldenCase  cases[]    = {
            {"an id differing in case names no mod", "Media-Mod", nullptr, 2,
             std::string("error: no mod has the id Media-Mod in {mods}\n"
                             "warning: broken's mod.json does not read: not a value at byte 25\n"
                             "warning: copy-plain uses the id plain, which another mod has\n"
                             "warning: empty-folder has no mod.json\n"
                             "note: the mods: ") +
                 kFixtureIds + "\nrefused: no such mod\n"},
            {"data that does not load gives its one error", "broken-mod", nullptr, 1,
             "error: in Broken Base, which it depends on: types.json does not read: a member without a name at "
                 "byte 38\n"
                 "note: Broken Mod 0 (broken-mod), from {mods}broken-mod/\n"
                 "refused: its data does not load; 1 error, 0 warnings\n"},
            {"the warning that repeats the load's error is dropped", "refs",
             [&](const std::string& mods) {
             // The flingy "nowhere" is no type of the mod or of the original, so the load fails.
             // The report may say so once only, as an error; the same words again as a warning
             // would break the comparison.
             add_mod(mods, "refs", R"({"units": {"u": {"base": 0, "flingy": "nowhere"}}})");
         },
             1,
             "error: types.json line 1: units u.flingy names nowhere, which is no type the mod or the original "
                 "has\n"
                 "note: Test refs 1 (refs), from {mods}refs/\n"
                 "refused: its data does not load; 1 error, 0 warnings\n"},
            {"a mod without media has no note of files", "edits-mod", nullptr, 0,
             std::string("note: Three Edits 0.1 (edits-mod), from {mods}edits-mod/\n"
                             "note: units: 3 edits\n"
                             "note: weapons: 1 new, ids 131 to 131 of the 131 to 2047 the build holds\n") +
                 "plays: 0 errors, 0 warnings\n"},
            {"one sound that decodes, a clean mod", "plain", nullptr, 0,
             std::string("note: Plain Tweaks 1.2 (plain), from {mods}alder-plain/\n"
                             "note: units: 1 new, ids 256 to 256 of the 256 to 4095 the build holds; 1 edit\n"
                             "note: sounds: 1 new, ids 1144 to 1144 of the 1144 to 16383 the build holds\n") +
                 "note: 1 file decodes: 1 sound, 0 videos, 0 pictures\n"
                     "plays: 0 errors, 0 warnings\n"},
            {"a mode on an install without maps is not rolled", "signal-mode", nullptr, 0,
             "warning: the install has no map, so its generate is not rolled\n"
                 "note: Signal Mode 0.1 (signal-mode), from {mods}signal-mode/\n"
                 "note: the mode signal-mode: 0 settings, 0 presets, 1 to 8 players, simulation\n"
                 "plays: 0 errors, 1 warning\n"},
            {"the media mod: its faults, its cinematics and its dependency's", "media-mod", nullptr, 1,
             std::string(
                 "error: sounds hum.file: media-mod/data/sfx/hum.wav does not decode: a sound is a WAV, Ogg "
                     "(Vorbis or Opus), MP3 or FLAC file\n"
                     "error: portraits teller.idle: media-mod/data/faces/teller0.webm: its first frame does not "
                     "decode\n"
                     "error: images lamp_cut.grp: media-mod/data/art/lamp_cut.grp is no GRP: its header names 1 "
                     "frame "
                     "the file does not hold\n"
                     "error: cinematic intro: media-mod/data/smk/intro.webm: its first frame does not decode\n"
                     "warning: media-mod/data/smk/intro.mov is passed over for media-mod/data/smk/intro.webm, as "
                     ".webm, .mkv, .mp4, .m4v, .mov and .smk are tried in that order\n"
                     "warning: media-mod/data/smk/logo.srt has no cue: each is a number, a line such as "
                     "00:00:01,000 --> 00:00:04,000, and its text\n"
                     "warning: media-mod/data/smk/outro.smk is no cinematic's name, so nothing plays it "
                     "(docs/mod-data.md, Cinematics)\n"
                     "warning: media-mod/data/smk/readme.txt is no video or subtitles, so nothing reads it\n"
                     "warning: 2 videos do not play in the browser's build, which has Smacker, WAV, MP3 and FLAC "
                     "alone\n"
                     "note: Media Mod 0.2 (media-mod), from {mods}media-mod/\n"
                     "note: units: 1 new, ids 256 to 256 of the 256 to 4095 the build holds\n"
                     "note: images: 1 new, ids 999 to 999 of the 999 to 16383 the build holds\n"
                     "note: sounds: 3 new, ids 1144 to 1146 of the 1144 to 16383 the build holds\n"
                     "note: portraits: 1 new, ids 110 to 110 of the 110 to 4095 the build holds\n"
                     "note: cinematic logo: media-mod/data/smk/logo.smk: Smacker, 16 x 16, 2 frames\n"
                     "note: cinematic intro: media-base/data/smk/intro.smk is passed over for the mod's own\n"
                     "note: cinematic tale02: media-base/data/smk/tale02.smk: Smacker, 16 x 16, 2 frames\n") +
                 "note: 5 files decode: 1 sound, 2 videos, 2 pictures\n"
                     "plays with errors: 4 errors, 5 warnings\n"},
            {"GRPs: the top bit, 5 bytes, 0 frames, frame 2 past the end", "grps",
             [&](const std::string& mods) {
             // Four units of one mod, each with a wireframe of a different shape, so that one run
             // shows that a faulty file does not stop the check of the others. All four count as
             // new units, and only top.grp counts as a picture that decodes.
             add_mod(
                     mods, "grps",
                     R"({"units": {"top": {"base": 0, "wireframe": "top.grp"}, "five": {"base": 0, "wireframe": "five.grp"},
                         "none": {"base": 0, "wireframe": "none.grp"},
                         "third": {"base": 0, "wireframe": "third.grp"}}})");
             // The count word's low bits say one frame and its top bit is set. The offset 14 is
             // right behind the headers, 6 + 8, and the 4 bytes of the tail follow it. This file
             // must be accepted.
             write(mods + "grps/data/top.grp", grp_bytes(0x8001, {{2, 14}}, 4));
             // One byte short of the 6-byte header, so the error can say no more than that it is
             // no GRP.
             write(mods + "grps/data/five.grp", std::string(5, '\1'));
             // A complete header that names 0 frames, with 8 bytes behind it: the file is long
             // enough, so it is the count that is refused.
             write(mods + "grps/data/none.grp", grp_bytes(0, {}, 8));
             write(mods + "grps/data/third.grp", grp_frames);
         },
             1,
             std::string(
                 "error: units five.wireframe: grps/data/five.grp is no GRP\n"
                     "error: units none.wireframe: grps/data/none.grp is no GRP: its header names 0 frames the "
                     "file does not hold\n"
                     "error: units third.wireframe: grps/data/third.grp: frame 2 is past the file's end\n"
                     "note: Test grps 1 (grps), from {mods}grps/\n"
                     "note: units: 4 new, ids 256 to 259 of the 256 to 4095 the build holds\n") +
                 "note: 1 file decodes: 0 sounds, 0 videos, 1 picture\n"
                     "plays with errors: 3 errors, 0 warnings\n"},
            {"a capital .SMK with SMK4 reads, SMK3 is none", "movies",
             [&](const std::string& mods) {
             // The types are empty on purpose: a cinematic is found by its file's name in data/smk
             // and needs no row in types.json.
             add_mod(mods, "movies", "{}");
             // The name is found although it is in capitals, and the report prints it as it is on
             // disk.
             write(mods + "movies/data/smk/INTRO.SMK", smacker_header("SMK4", 640, 480, 3));
             // This differs from the file above only in the signature's last character and in its
             // name, so the error can come from nothing but the signature.
             write(mods + "movies/data/smk/logo.smk", smacker_header("SMK3", 640, 480, 3));
         },
             1,
             std::string("error: cinematic logo: movies/data/smk/logo.smk is no Smacker video\n"
                             "note: Test movies 1 (movies), from {mods}movies/\n"
                             "note: cinematic intro: movies/data/smk/INTRO.SMK: Smacker, 640 x 480, 3 frames\n") +
                 "note: 1 file decodes: 0 sounds, 1 video, 0 pictures\n"
                     "plays with errors: 1 error, 0 warnings\n"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A data folder for each row, so the mods one row adds are not listed or loaded in another
        // row's run.
        const std::string name = "golden-" + std::string(c.words);
        const CheckRun    run  = check(name, "--mod-check " + c.words, c.prepare);
        // These are EXPECTs, so a wrong report does not hide the rows after it.
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        EXPECT_EQ(run.out, replaced(c.report, "{mods}", mods(name)));
    }
}

// A content mod of its own with one file beside its data (readout.json, a script), `extra` as a path and
// its text.
void add_mod_with(const std::string& mods, const std::string& id, const std::string& types,
                  const std::vector<std::pair<std::string, std::string>>& extra) {
    // The same manifest as add_mod() writes. This function stands outside the fixture class and
    // cannot use its protected writers, so it makes the folders and files itself.
    const std::string manifest =
        R"({"id": ")" + id + R"(", "name": "Test )" + id + R"(", "version": "1", "data": "data"})";
    std::string error;
    for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
             {mods + id + "/mod.json", manifest}, {mods + id + "/data/types.json", types}}) {
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(path), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(path, text, &error)) << error;
    }
    // These paths start at the mod's own folder and not at its data: a readout is
    // "data/readout.json", while a translation is "lang/deDE.json". They are written last, so an
    // extra file with the path of the manifest or the types would replace it.
    for (const auto& [path, text] : extra) {
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(mods + id + "/" + path), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(mods + id + "/" + path, text, &error)) << error;
    }
}

// A mode of its own: no settings, a generate of `script` named `function`, and what else it carries.
void add_mode(const std::string& mods, const std::string& id, const std::string& block,
              const std::string& function, const std::string& script,
              const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    std::string                                      error;
    // The three files that make a mode: the manifest with its kind and mode block, the types that
    // name the generate function, and the script that defines it. `function` must be the name
    // `script` defines. `block` is put in as it is, so it has to be a whole JSON object, "{}" at
    // the least.
    std::vector<std::pair<std::string, std::string>> files = {
        {"mod.json", R"({"id": ")" + id + R"(", "name": "Test )" + id +
                         R"(", "version": "1", "kind": "mode", "data": "data", "mode": )" + block + "}"},
        {"data/types.json", R"({"generate": ")" + function + R"("})"},
        {"data/scripts/generate.lua", script}};
    // The extras come after the mode's own files, so one with the same path takes the place of
    // that file.
    files.insert(files.end(), extra.begin(), extra.end());
    for (const auto& [path, text] : files) {
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(mods + id + "/" + path), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(mods + id + "/" + path, text, &error)) << error;
    }
}

// Makes one unit for each player, so on the two-player map a roll is reported as "2 units"; the
// empty upgrades add nothing to that note. The hit points depend on the seed, which gives the
// check that one seed makes the same records twice something to compare.
constexpr const char* kPlainGenerate = R"(function plain_generate(ctx)
    local units = {}
    for _, p in ipairs(ctx.players) do
        units["gen_post_" .. p.player] = {base = 0, hit_points = 10 + ctx.seed}
    end
    return {units = units, upgrades = {}, run = {race = ctx.players[1].race}}
end
)";

// The readout, the translations and the mode block, each in a mod that has little else, so a
// finding can be traced to the one thing its row adds. The reports here also use "{data}", for the
// run's data folder.
TEST_F(ModCheckProgram, TheReadoutTranslationsAndModeBlockGiveTheirFindings) {
    // Every mode case rolls on one map in the data folder's maps folder, below a subfolder.
    const std::string map_bytes = read_text(install_ + "/maps/demo/(2)Fen Crossing.kxm");
    // Without the map's bytes the mode rows would fail with reports that say nothing of the cause,
    // so the test stops here.
    ASSERT_FALSE(map_bytes.empty());
    // The step up from the mods folder leads to the data folder, where the checker looks for maps
    // besides the install. A row that leaves this out has no map to roll on.
    const auto       with_map = [&](const std::string& mods) { write(mods + "../maps/a/z.kxm", map_bytes); };
    const GoldenCase cases[]  = {
         {"a default readout, without a readout script", "ro-default",
          [&](const std::string& mods) {
             // An empty readout object is enough to count as a readout: every parameter keeps its
             // default, and the HUD designs show it too.
             add_mod_with(mods, "ro-default", "{}", {{"data/readout.json", R"({"readout": {}})"}});
         },
          0,
          "note: Test ro-default 1 (ro-default), from {mods}ro-default/\n"
           "note: its readout: 0 effects, 0 ranks, in the HUD designs too\n"
           "note: no script gives readout(unit), so the readout shows the unit's own values\n"
           "plays: 0 errors, 0 warnings\n"},
         {"a readout on the console alone, a reader's message as a warning", "ro-console",
          [&](const std::string& mods) {
             // One parameter is good and one is not. The bad `add.lines` falls back alone, and
             // `in_huds` false still holds, which the note "on the classic console alone" shows.
             add_mod_with(
                  mods, "ro-console", "{}",
                  {{"data/readout.json", R"({"readout": {"in_huds": false, "add": {"lines": [1]}}})"}});
         },
          0,
          "warning: readout.add.lines is an object (line 1), so that parameter is classic's\n"
           "note: Test ro-console 1 (ro-console), from {mods}ro-console/\n"
           "note: its readout: 0 effects, 0 ranks, on the classic console alone\n"
           "note: no script gives readout(unit), so the readout shows the unit's own values\n"
           "plays: 0 errors, 1 warning\n"},
         {"a parameter of the wrong kind is classic's", "ro-kind",
          [&](const std::string& mods) {
             // Here the faulty value is `in_huds` itself, so its default comes back and the note
             // says "in the HUD designs too".
             add_mod_with(mods, "ro-kind", "{}", {{"data/readout.json", R"({"readout": {"in_huds": 3}})"}});
         },
          0,
          "warning: readout.in_huds takes true or false (line 1), so that parameter is classic's\n"
           "note: Test ro-kind 1 (ro-kind), from {mods}ro-kind/\n"
           "note: its readout: 0 effects, 0 ranks, in the HUD designs too\n"
           "note: no script gives readout(unit), so the readout shows the unit's own values\n"
           "plays: 0 errors, 1 warning\n"},
         {"a refused readout is one error and no note", "ro-refused",
          [&](const std::string& mods) {
             // A wrong key at the top refuses the whole file, unlike a wrong parameter inside
             // "readout", which is a warning. That makes it an error, with code 1, and leaves no
             // readout to describe in a note.
             add_mod_with(mods, "ro-refused", "{}", {{"data/readout.json", R"({"nope": 1})"}});
         },
          1,
          "error: readout.json holds one object, \"readout\", so the readout is classic's panel\n"
           "note: Test ro-refused 1 (ro-refused), from {mods}ro-refused/\n"
           "plays with errors: 1 error, 0 warnings\n"},
         {"a readout script silences the note of readout(unit)", "ro-script",
          [&](const std::string& mods) {
             // The same readout as in the first row, with a script that defines readout(unit). The
             // only difference in the report is the note that goes away.
             add_mod_with(mods, "ro-script", "{}",
                           {{"data/readout.json", R"({"readout": {}})"},
                           {"data/scripts/readout.lua", "function readout(unit) return {} end\n"}});
         },
          0,
          "note: Test ro-script 1 (ro-script), from {mods}ro-script/\n"
           "note: its readout: 0 effects, 0 ranks, in the HUD designs too\n"
           "plays: 0 errors, 0 warnings\n"},
         {"translations of a mod and the mod it builds on", "tl",
          [&](const std::string& mods) {
             // The base mod translates its own unit base_a, and also unit/top_g, which belongs to
             // the mod built on it. That second one is warned about and does not count for the
             // other mod either: its German report still has top_g missing.
             add_mod_with(mods, "tlbase", R"({"units": {"base_a": {"base": 0, "name": "Base A"}}})",
                           {{"lang/deDE.json",
                            R"({"strings": {"unit/top_g": "Oben G", "unit/base_a": "Basis A",
                                "mod/name": "TL-Basis"}})"}});
             // Seven units, top_a to top_g, named Top A to Top G. With top_h, which has an empty
             // name, and base_a of the base mod, that makes the 9 new units. The strings to
             // translate are 10: the seven names, base_a's name, the mod's name and its line. The
             // empty name is not counted.
             std::string units;
             for (const char c : std::string("abcdefg")) {
                 units += std::string(units.empty() ? "" : ", ") + "\"top_" + c +
                          R"(": {"base": 0, "name": "Top )" + static_cast<char>(c - 'a' + 'A') + "\"}";
             }
             // German has 8 of the 10 strings here and base_a from the base mod, which makes 9.
             // top_a counts although its source text is out of date, which gets a note of its own.
             // French has 3, so 7 are missing: the note names six and says "1 more". The Spanish
             // text breaks off after 12 bytes, the byte its warning names. itIT.json is a folder
             // and not a file, and it is passed over without a word.
             add_mod_with(mods, "tl", R"({"units": {)" + units + R"(, "top_h": {"base": 0, "name": ""}}})",
                           {{"lang/de-DE.json", R"({"strings": {}})"},
                           {"lang/DEDE.json", R"({"strings": {}})"},
                           {"lang/deDE.json",
                            R"({"language": "de-de", "strings": {"mod/name": "TL", "mod/line": "Übersetzt",
                                "unit/top_a": {"text": "Oben A", "source": "Top A Old"},
                                "unit/top_b": {"text": "Oben B", "source": "Top B"}, "unit/top_c": "Oben C",
                                "unit/top_d": "Oben D", "unit/top_e": "Oben E", "unit/top_f": "Oben F",
                                "nothing/here": "x", "unit/bad": 5}})"},
                           {"lang/frFR.json",
                            R"({"language": "Klingon", "strings": {"mod/name": "TL", "mod/line": "Traduit",
                                "unit/base_a": "Base A"}})"},
                           {"lang/esES.json", R"({"strings": )"},
                           {"lang/itIT.json/deDE.json", "{}"}});
             // This must come after add_mod_with(), whose manifest it replaces. The new one has
             // the line that makes mod/line a string to translate, and the dependency that brings
             // in the base mod.
             write(mods + "tl/mod.json", R"({"id": "tl", "name": "TL", "line": "Translated", "version": "1",
                                            "data": "data", "depends": ["tlbase"]})");
         },
          0,
          "warning: tlbase/lang/deDE.json: unit/top_g names no string of tlbase, so nothing shows it\n"
           "warning: tlbase/lang/deDE.json: mod/name names no string of tlbase, so nothing shows it\n"
           "warning: tl/lang/DEDE.json: a language's file is named by its locale as Vantrell writes it (deDE, "
           "frFR, esMX...); DEDE is none, so no game reads it\n"
           "warning: tl/lang/de-DE.json: a language's file is named by its locale as Vantrell writes it (deDE, "
           "frFR, esMX...); de-DE is none, so no game reads it\n"
           "warning: tl/lang/deDE.json: nothing/here names no string of tl or the mods it builds on, so "
           "nothing "
           "shows it\n"
           "warning: tl/lang/deDE.json: unit/bad is a text, or an object with its \"text\"\n"
           "warning: tl/lang/esES.json does not read: not a value at byte 12\n"
           "warning: tl/lang/frFR.json says its language is Klingon; its name, frFR, is what counts\n"
           "note: TL 1 (tl), from {mods}tl/\n"
           "note: units: 9 new, ids 256 to 264 of the 256 to 4095 the build holds\n"
           "note: Deutsch (deDE): 9 of 10 strings translated; 1 missing, shown in the mod's own text: "
           "unit/top_g\n"
           "note: Deutsch (deDE): 1 translation was made from a text the mod has changed since: unit/top_a\n"
           "note: Français (frFR): 3 of 10 strings translated; 7 missing, shown in the mod's own text: "
           "unit/top_a, unit/top_b, unit/top_c, unit/top_d, unit/top_e, unit/top_f and 1 more\n"
           "plays: 0 errors, 8 warnings\n"},
         {"a mode without a difficulty rolls its own settings; its prefix is never reported", "plain-mode",
          [&](const std::string& mods) {
             with_map(mods);
             // Both keys name nothing that exists. The one below the mode's own prefix is passed
             // over, and the one below another mode's prefix is warned about. Neither counts as
             // translated, so German has 0 of the 1 string, the mod's name. The three rolls in the
             // notes and the repeated one with the same seed make the 4 of the summary.
             add_mode(
                  mods, "plain-mode", R"({"players": [2, 4]})", "plain_generate", kPlainGenerate,
                  {{"lang/deDE.json",
                   R"({"strings": {"mode/plain-mode/any/thing/deep": "x", "mode/other-mode/name": "y"}})"}});
         },
          0,
          "warning: plain-mode/lang/deDE.json: mode/other-mode/name names no string of plain-mode, so nothing "
           "shows it\n"
           "note: Test plain-mode 1 (plain-mode), from {mods}plain-mode/\n"
           "note: the mode plain-mode: 0 settings, 0 presets, 2 to 4 players, simulation\n"
           "note: its generate is rolled on {data}maps/a/z.kxm\n"
           "note: a roll of its own settings: 2 units\n"
           "note: a roll for skor: 2 units\n"
           "note: a roll for aurelic: 2 units\n"
           "note: 4 rolls, and the same seed twice gives the same records\n"
           "note: Deutsch (deDE): 0 of 1 strings translated; 1 missing, shown in the mod's own text: mod/name\n"
           "plays: 0 errors, 1 warning\n"},
         {"a generate that returns no records", "empty-mode",
          [&](const std::string& mods) {
             with_map(mods);
             // An empty table is a valid answer with nothing in it. The rolls go on to the end and
             // each is reported as "no records", in contrast to the nil of the next row.
             add_mode(mods, "empty-mode", "{}", "empty_generate",
                       "function empty_generate(ctx) return {} end\n");
         },
          0,
          "note: Test empty-mode 1 (empty-mode), from {mods}empty-mode/\n"
           "note: the mode empty-mode: 0 settings, 0 presets, 1 to 8 players, simulation\n"
           "note: its generate is rolled on {data}maps/a/z.kxm\n"
           "note: a roll of its own settings: no records\n"
           "note: a roll for skor: no records\n"
           "note: a roll for aurelic: no records\n"
           "note: 4 rolls, and the same seed twice gives the same records\n"
           "plays: 0 errors, 0 warnings\n"},
         {"a failed roll is one error and ends the mode's check", "nil-mode",
          [&](const std::string& mods) {
             with_map(mods);
             // A nil is no table, so the first roll fails. The error shows the settings it was
             // rolled with, and neither a roll's note nor the summary of the rolls follows.
             add_mode(mods, "nil-mode", "{}", "nil_generate", "function nil_generate(ctx) return nil end\n");
         },
          1,
          "error: its generate, settings {}: nil_generate returns a table of records, in types.json's own "
           "shape\n"
           "note: Test nil-mode 1 (nil-mode), from {mods}nil-mode/\n"
           "note: the mode nil-mode: 0 settings, 0 presets, 1 to 8 players, simulation\n"
           "note: its generate is rolled on {data}maps/a/z.kxm\n"
           "plays with errors: 1 error, 0 warnings\n"},
         {"a mode that is not available is not rolled", "far-mode",
          [&](const std::string& mods) {
             // The map is there, so the missing rolls can only come from the mod this mode needs
             // and does not find. In the signal-mode row of the other table it is the map that is
             // missing. Both are warnings, and the code stays 0.
             with_map(mods);
             add_mode(mods, "far-mode", R"({"needs": "absent-mod"})", "plain_generate", kPlainGenerate);
         },
          0,
          "warning: it is not available: it needs the mod absent-mod, which is not installed\n"
           "note: Test far-mode 1 (far-mode), from {mods}far-mode/\n"
           "note: the mode far-mode: 0 settings, 0 presets, 1 to 8 players, simulation\n"
           "plays: 0 errors, 1 warning\n"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "finding-" + std::string(c.words);
        const CheckRun    run  = check(name, "--mod-check " + c.words, c.prepare);
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        // Both marks are filled in with this run's own paths. The two never overlap in a report:
        // "{mods}" stands for a mod's place and "{data}" for the map's.
        EXPECT_EQ(run.out, replaced(replaced(c.report, "{mods}", mods(name)), "{data}", tmp_ / (name + "/")));
    }
}

// The fixture's demo mode whole, as its author runs the checker on it: its block rolled for three
// difficulties and two more races, its readout and its two translations, into a named report.
TEST_F(ModCheckProgram, TheDemoModesReportIsItsGoldenOne) {
    const std::string map_bytes = read_text(install_ + "/maps/demo/(2)Fen Crossing.kxm");
    ASSERT_FALSE(map_bytes.empty());
    const std::string report = tmp_ / "demo-mode.txt";
    // The run's name is fixed, so the expected text below can name the same folders. The map goes
    // into the data folder, as the install of these tests has none the checker would roll on.
    const CheckRun    run    = check("demo", "--mod-check demo-mode " + in_quotes(report),
                                     [&](const std::string& mods) { write(mods + "../maps/a/z.kxm", map_bytes); });
    EXPECT_EQ(run.code, 0) << run.err;
    // With a report file named, nothing at all may go to standard output.
    EXPECT_EQ(run.out, "");
    // The whole file the author would get. The five rolls in the notes and the repeat with the
    // same seed make 6. For each language the translated and the missing strings add up to 22: 18
    // and 4 in German, 4 and 18 in French, where six are named and "12 more" stands for the rest.
    const std::string expected =
        "note: Demo Mode 0.1 (demo-mode), from " + mods("demo") +
        "demo-mode/\n"
        "note: units: 1 new, ids 256 to 256 of the 256 to 4095 the build holds\n"
        "note: the mode demo-mode: 5 settings, 2 presets, 2 to 8 players, simulation\n"
        "note: its generate is rolled on " +
        tmp_ / "demo/maps/a/z.kxm" +
        "\n"
        "note: a roll of easy: 1 units\n"
        "note: a roll of normal: 1 units\n"
        "note: a roll of hard: 1 units\n"
        "note: a roll for skor: 1 units\n"
        "note: a roll for aurelic: 1 units\n"
        "note: 6 rolls, and the same seed twice gives the same records\n"
        "note: its readout: 0 effects, 0 ranks, in the HUD designs too\n"
        "note: no script gives readout(unit), so the readout shows the unit's own values\n"
        "note: Deutsch (deDE): 18 of 22 strings translated; 4 missing, shown in the mod's own text: "
        "mode/demo-mode/setting/difficulty/choice/normal, mode/demo-mode/setting/guards/name, "
        "mode/demo-mode/setting/kinds/name, mode/demo-mode/setting/roll/name\n"
        "note: Français (frFR): 4 of 22 strings translated; 18 missing, shown in the mod's own text: "
        "mod/line, "
        "mode/demo-mode/about, mode/demo-mode/game_type/tag, mode/demo-mode/line, mode/demo-mode/note/1, "
        "mode/demo-mode/note/2 and 12 more\n"
        "plays: 0 errors, 0 warnings\n";
    EXPECT_EQ(read_text(report), expected);
}

TEST_F(ModCheckProgram, TheReportGoesWhereItIsAskedOrTheRunSaysItCouldNot) {
    const std::string expected =
        std::string("note: Plain Tweaks 1.2 (plain), from ") + mods("to-file") +
        "alder-plain/\n"
        "note: units: 1 new, ids 256 to 256 of the 256 to 4095 the build holds; 1 edit\n"
        "note: sounds: 1 new, ids 1144 to 1144 of the 1144 to 16383 the build holds\n" +
        "note: 1 file decodes: 1 sound, 0 videos, 0 pictures\n"
        "plays: 0 errors, 0 warnings\n";
    // A named file gets the report and standard output stays empty; a report there before is replaced.
    const std::string report = tmp_ / "report.txt";
    // Over 2000 characters, far longer than the report that replaces it, so a write over the old
    // bytes that did not cut the file short would leave a tail and fail the comparison.
    write(report, "an older report, longer than the new one will be, so that a left-over tail would show\n" +
                      std::string(2000, 'x'));
    CheckRun run = check("to-file", "--mod-check plain " + in_quotes(report));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_text(report), expected);
    // The run logged into its own folder of the data folder, and its start-up log says how it ended.
    const std::string data = tmp_ / "to-file/";
    EXPECT_NE(read_text(data + "mod-check/vantrell_startup.log").find("the program ended, code 0"),
              std::string::npos)
        << read_text(data + "mod-check/vantrell_startup.log");
    // The check's log of mods has to be in the folder of its own and must not appear in the data
    // folder itself, where a game running at the same time keeps its logs.
    EXPECT_TRUE(plat::file_exists(data + "mod-check/vantrell_mods.log"));
    EXPECT_FALSE(plat::file_exists(data + "vantrell_mods.log"));

    // A report that cannot be made: code 2, nothing written anywhere.
    const std::string nowhere = tmp_ / "no-such-folder/report.txt";
    // The folder above the report does not exist, and the checker is not to make it.
    run                       = check("nowhere", "--mod-check plain " + in_quotes(nowhere));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(plat::file_exists(nowhere));
    // The message must name the path as the user gave it.
    EXPECT_NE(run.err.find("the mod check's report could not be written to " + nowhere), std::string::npos)
        << run.err;
    // A device that takes no bytes: the report is not written, which is no success.
    run = check("full", "--mod-check plain /dev/full");
    // /dev/full can be opened like any file and refuses the bytes only when they are written. A
    // checker that looked at the opening alone would end with code 0 here.
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("could not be written to /dev/full"), std::string::npos) << run.err;
    // The same for standard output.
    run = check("full-out", "--mod-check plain", nullptr, "/dev/full");
    // The shell opens the device as standard output. As output may wait in a buffer, the failure
    // can show as late as the flush, and the code has to take that into account too.
    EXPECT_EQ(run.code, 2) << run.err;
}

TEST_F(ModCheckProgram, AModsOwnTextsStayOnOneLineEach) {
    // The mod's own texts go into the report, so a line feed in a name could otherwise look like a
    // line of the checker's own. The raw string keeps the escapes for the JSON reader, which makes
    // a real line feed and a bell character of them. The report must then print them as the
    // visible characters \n and \x07. The manifest names no data, and the mod still plays.
    const CheckRun run = check("lines", "--mod-check lines", [&](const std::string& mods) {
        write(mods + "lines/mod.json", R"({"id": "lines", "name": "Two\nLines", "version": "1\u0007"})");
    });
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, std::string("note: Two\\nLines 1\\x07 (lines), from ") + mods("lines") + "lines/\n" +
                           "plays: 0 errors, 0 warnings\n");
}

TEST_F(ModCheckProgram, ACheckRunsWhileAnotherCopyPlaysInTheDataFolder) {
    // The same folder check() makes from the name "shared", so that both copies work on one data
    // folder.
    const std::string data = tmp_ / "shared/";
    ASSERT_TRUE(plat::create_directories(data));
    // The first copy holds the data folder and stalls at its settings step.
    plat::set_env("VANTRELL_TEST_STARTUP", "settings:stall");
    plat::set_env("VANTRELL_QUIET", "1");
    // The arguments are handed over as a list with no shell between, so the paths are not quoted
    // here. A result of 0 means that no process was started.
    const uint32_t holder = plat::start_process(
        {VANTRELL_PROGRAM, "--data", data, "--install", "classic", "--install-folder", install_ + "/"});
    // The child took its environment at its start. The variables have to go before the checker is
    // run, or it would inherit them and stall in the same way.
    plat::unset_env("VANTRELL_TEST_STARTUP");
    plat::unset_env("VANTRELL_QUIET");
    ASSERT_NE(holder, 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The holder is known to be in place only once its log says that it stalls, so the log is read
    // every 20 milliseconds until then, for 60 seconds at most.
    while (read_text(data + "vantrell_startup.log").find("stalls the start at settings") ==
               std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop ends for either of two reasons, so the log is read once more to tell them apart.
    const bool held =
        read_text(data + "vantrell_startup.log").find("stalls the start at settings") != std::string::npos;
    // If the holder never got there, a check would prove nothing and is left out; the result keeps
    // its code of -1.
    const CheckRun run = held ? check("shared", "--mod-check plain") : CheckRun{};
    // The stalled copy is ended and waited for before the first assertion on the results. An
    // assertion that fails returns at once, and before this point it would leave the process
    // running.
    test_support::signal_child(static_cast<pid_t>(holder), SIGKILL);
    int status = 0;
    ::waitpid(static_cast<pid_t>(holder), &status, 0);
    ASSERT_TRUE(held) << read_text(data + "vantrell_startup.log");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // From the last "plays" to the end of the output, so the verdict has to be the report's last
    // line with nothing behind it.
    EXPECT_EQ(run.out.substr(run.out.rfind("plays")), "plays: 0 errors, 0 warnings\n");
}

TEST_F(ModCheckProgram, OnlyRegularFilesInsideTheModsAreRead) {
    const std::string outside = tmp_ / "outside.wav";
    // A sound the mod names whose file is a pipe (the game's reader would wait on it for ever), a link to a
    // WAV outside the mods folder, and a link to the mod's own WAV, which is read.
    const CheckRun run = check("special", "--mod-check special", [&](const std::string& mods) {
        add_mod(mods, "special",
                R"({"sounds": {"piped": {"file": "piped.wav"}, "away": {"file": "away.wav"},
                               "linked": {"file": "linked.wav"}}})");
        // The file outside and the mod's own one get the same bytes from the fixture's WAV. When
        // one link is refused and the other read, only the place they lead to can be the reason.
        write(outside, read_text(mods + "alder-plain/data/sfx/chime.wav"));
        write(mods + "special/data/own.wav", read_text(outside));
        // Opening a pipe to read waits until someone opens it to write, and here nobody does. A
        // checker that tried would be killed by check()'s time limit and give a wrong code.
        ASSERT_EQ(std::system(("mkfifo " + in_quotes(mods + "special/data/piped.wav")).c_str()), 0);
        ASSERT_EQ(
            std::system(
                ("ln -s " + in_quotes(outside) + " " + in_quotes(mods + "special/data/away.wav")).c_str()),
            0);
        // The link's target is a bare name, which is looked up in the link's own folder, so it
        // stays inside the mod.
        ASSERT_EQ(std::system(("ln -s own.wav " + in_quotes(mods + "special/data/linked.wav")).c_str()), 0);
    });
    EXPECT_EQ(run.code, 1) << run.err;
    // Both refused files get the same words as a sound that does not decode, in the order of their
    // rows' names: away, then piped. The linked one is the one file that decodes.
    EXPECT_EQ(
        run.out,
        "error: sounds away.file: special/data/away.wav does not decode: a sound is a WAV, Ogg (Vorbis or "
        "Opus), MP3 or FLAC file\n"
        "error: sounds piped.file: special/data/piped.wav does not decode: a sound is a WAV, Ogg (Vorbis or "
        "Opus), MP3 or FLAC file\n"
        "note: Test special 1 (special), from " +
            mods("special") +
            "special/\n"
            "note: sounds: 3 new, ids 1144 to 1146 of the 1144 to 16383 the build holds\n" +
            "note: 1 file decodes: 1 sound, 0 videos, 0 pictures\n"
            "plays with errors: 2 errors, 0 warnings\n");
}

// Real media made by the outside encoders, once a test, copied into the mods that name them.
class ModCheckMedia : public ModCheckProgram {
protected:
    // The base's setup runs first, as it prepares the stage these files are made on.
    void SetUp() override {
        ModCheckProgram::SetUp();
        const std::string m = made_;
        ASSERT_TRUE(plat::create_directories(m));
        // Ten frames of 64 x 48 in one second: enough to count frames by, and quick to encode.
        const std::string clip  = " -f lavfi -i testsrc=size=64x48:rate=10:duration=1";
        const std::string tone  = " -f lavfi -i sine=frequency=440:duration=1";
        const std::string video = "ffmpeg -nostdin -v error -y";
        // This WAV comes first, because the four sounds after it are encoded from it.
        run_tool("sox -n -r 22050 -c 1 -b 16 " + in_quotes(m + "tone.wav") + " synth 0.3 sine 440");
        run_tool("sox " + in_quotes(m + "tone.wav") + " " + in_quotes(m + "hum.ogg"));
        run_tool("opusenc --quiet " + in_quotes(m + "tone.wav") + " " + in_quotes(m + "chant.ogg"));
        run_tool("flac --silent " + in_quotes(m + "tone.wav") + " -o " + in_quotes(m + "bell.flac"));
        run_tool("lame --quiet " + in_quotes(m + "tone.wav") + " " + in_quotes(m + "gong.mp3"));
        // The videos' names end in 0 because a portrait names its files without the number and the
        // ending: "faces/vp" finds faces/vp0.webm.
        run_tool(video + clip + tone + " -c:v libvpx-vp9 -c:a libopus -shortest " +
                 in_quotes(m + "vp0.webm"));
        run_tool(video + clip + " -c:v libaom-av1 -cpu-used 8 " + in_quotes(m + "av0.mkv"));
        // The pixel format is given because x264 would otherwise keep the test picture's full
        // colour resolution, which fewer players take. This is the one clip with AAC sound.
        run_tool(video + clip + tone + " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest " +
                 in_quotes(m + "hx0.mp4"));
        // One pixel wider than the 8192 the checker allows, so it tests the limit itself. A single
        // frame keeps the encoding short.
        run_tool(video + " -f lavfi -i testsrc=size=8193x100:rate=10 -frames:v 1 -c:v libvpx-vp9 " +
                 in_quotes(m + "wide0.webm"));
        run_tool(video + clip + " -c:v libx265 -x265-params log-level=none -tag:v hvc1 " +
                 in_quotes(m + "hv0.mp4"));
    }
    // copy: a made file into a mod's data folder.
    void copy(const std::string& made, const std::string& to) const { write(to, read_text(made_ + made)); }
    // what_ffprobe_reads: the note's codec, size and frames, and its sound, as ffprobe reads the file.
    static std::string what_ffprobe_reads(const std::string& path) {
        // -count_frames makes ffprobe decode the file and count, and not repeat what the container
        // claims. The output is one line of fields for each stream, without a section name in
        // front.
        const std::vector<uint8_t> out = test_support::command_output(
            "ffprobe -v error -count_frames -show_entries "
            "stream=codec_type,codec_name,width,height,nb_read_frames "
            "-of csv=p=0 " +
            in_quotes(path));
        const std::string text(out.begin(), out.end());
        // Turns ffprobe's codec names into the report's. One that is not listed comes back in
        // brackets, which no report prints, so the comparison fails and shows the name.
        const auto        named = [](const std::string& codec) -> std::string {
            for (const auto& [ours, theirs] :
                 std::vector<std::pair<const char*, const char*>>{{"VP8", "vp8"},
                                                                  {"VP9", "vp9"},
                                                                  {"AV1", "av1"},
                                                                  {"H.264", "h264"},
                                                                  {"H.265", "hevc"},
                                                                  {"Opus", "opus"},
                                                                  {"Vorbis", "vorbis"},
                                                                  {"AAC", "aac"}}) {
                if (codec == theirs) {
                    return ours;
                }
            }
            return "(" + codec + ")";
        };
        std::string picture;
        std::string sound;
        size_t      at = 0;
        while (at < text.size()) {
            const size_t             end  = text.find('\n', at);
            const std::string        line = text.substr(at, end - at);
            std::vector<std::string> fields;
            // Splits the line at its commas. With no comma left the line's length stands in for
            // its place, which takes the last field and ends the loop. For "opus,audio" the fields
            // start at 0 and 5, and the next start, 11, is past the length of 10.
            for (size_t f = 0; f <= line.size();) {
                const size_t comma = std::min(line.find(',', f), line.size());
                fields.push_back(line.substr(f, comma - f));
                f = comma + 1;
            }
            // ffprobe prints the fields in an order of its own and not in the one asked for: the
            // codec's name comes first and its type second.
            if (fields.size() >= 5 && fields[1] == "video") {
                // From "vp9,video,8193,100,1" this makes "VP9, 8193 x 100, 8 bits, 1 frame". The 8
                // bits are written here as a fixed text and not read from ffprobe, so a clip of
                // another depth would need more than a new file.
                picture = named(fields[0]) + ", " + fields[2] + " x " + fields[3] + ", 8 bits, " + fields[4] +
                          (fields[4] == "1" ? " frame" : " frames");
            } else if (fields.size() >= 2 && fields[1] == "audio") {
                sound = ", " + named(fields[0]) + " sound";
            }
            at = end == std::string::npos ? text.size() : end + 1;
        }
        // The picture comes first whatever the order of the streams in the file, and a clip
        // without sound adds nothing behind it.
        return picture + sound;
    }
    std::string made_ = tmp_ / "made/";
};

TEST_F(ModCheckMedia, RealVideosAndSoundsGiveWhatFfprobeReadsOfThem) {
    const std::string types =
        R"({"sounds": {"tone": {"file": "sfx/tone.wav"}, "hum": {"file": "sfx/hum.ogg"},
                       "chant": {"file": "sfx/chant.ogg"}, "bell": {"file": "sfx/bell.flac"},
                       "gong": {"file": "sfx/gong.mp3"}},
            "portraits": {"vp": {"idle": "faces/vp"}, "av": {"idle": "faces/av"}, "hx": {"idle": "faces/hx"},
                          "wide": {"idle": "faces/wide"}, "hv": {"idle": "faces/hv"}}})";
    // Five sounds and five videos in one mod, one for each format. All are good but the wide
    // video, whose size alone gives the run its error.
    const CheckRun    run   = check("real", "--mod-check real", [&](const std::string& mods) {
        add_mod(mods, "real", types);
        for (const char* sound : {"tone.wav", "hum.ogg", "chant.ogg", "bell.flac", "gong.mp3"}) {
            copy(sound, mods + "real/data/sfx/" + sound);
        }
        for (const char* video : {"vp0.webm", "av0.mkv", "hx0.mp4", "wide0.webm", "hv0.mp4"}) {
            copy(video, mods + "real/data/faces/" + video);
        }
    });
    const std::string faces = mods("real") + "real/data/faces/";
    EXPECT_EQ(run.code, 1) << run.err;
    // The 2 videos of the first warning are hx0.mp4, with H.264 and AAC, and hv0.mp4, with H.265.
    // The second warning counts all 5 videos, the refused wide one too, and the 2 Ogg sounds, hum
    // and chant. The 9 files that decode are the 5 sounds and the 4 other videos. The number after
    // libavcodec is that of the headers this test was built with.
    EXPECT_EQ(
        run.out,
        "error: portraits wide.idle: real/data/faces/wide0.webm is 8193 x 100; Vantrell plays videos up to "
        "8192 a side\n"
        "warning: 2 videos are H.264 or H.265, or have AAC sound, which Vantrell plays through libavcodec" +
            std::to_string(LIBAVCODEC_VERSION_MAJOR) +
            " on this system. AV1, VP9 or VP8 with Opus or Vorbis plays everywhere\n"
            "warning: 5 videos and 2 Ogg sounds do not play in the browser's build, which has Smacker, WAV, "
            "MP3 and FLAC alone\n"
            "note: Test real 1 (real), from " +
            mods("real") +
            "real/\n"
            "note: sounds: 5 new, ids 1144 to 1148 of the 1144 to 16383 the build holds\n"
            "note: portraits: 5 new, ids 110 to 114 of the 110 to 4095 the build holds\n"
            "note: portraits av.idle: real/data/faces/av0.mkv: " +
            what_ffprobe_reads(faces + "av0.mkv") +
            "\n"
            "note: portraits hv.idle: real/data/faces/hv0.mp4: " +
            what_ffprobe_reads(faces + "hv0.mp4") +
            "\n"
            "note: portraits hx.idle: real/data/faces/hx0.mp4: " +
            what_ffprobe_reads(faces + "hx0.mp4") +
            "\n"
            "note: portraits vp.idle: real/data/faces/vp0.webm: " +
            what_ffprobe_reads(faces + "vp0.webm") + "\n" +
            "note: 9 files decode: 5 sounds, 4 videos, 0 pictures\n"
            "plays with errors: 1 error, 2 warnings\n");
    // ffprobe's reading of the wide one, which the checker refuses before it decodes: the size is the file's.
    EXPECT_EQ(what_ffprobe_reads(faces + "wide0.webm"), "VP9, 8193 x 100, 8 bits, 1 frame");
}

TEST_F(ModCheckMedia, TheBrowsersWarningCountsContainerVideosAndOggSounds) {
    // Videos with Ogg sounds, an Ogg sound alone, and neither, so that the warning's words are
    // checked with both parts, with one, and when it must not appear.
    const struct {
        const char*              id;
        std::vector<const char*> sounds;
        std::vector<const char*> faces;
        const char*              warning;  // empty: none
    } cases[] = {
        {"both", {"hum.ogg"}, {"vp0.webm", "av0.mkv"}, "2 videos and 1 Ogg sound"},
        {"ogg-alone", {"chant.ogg"}, {}, "1 Ogg sound"},
        {"neither", {"bell.flac", "gong.mp3", "tone.wav"}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const CheckRun run = check(
            std::string("browser-") + c.id, std::string("--mod-check ") + c.id, [&](const std::string& mods) {
                std::string sounds;
                std::string faces;
                for (const char* sound : c.sounds) {
                    const std::string stem = file_stem_of(sound);
                    // The brackets on the right make a string before the separator is joined on;
                    // two plain literals could not be added.
                    sounds +=
                        (sounds.empty() ? "" : ", ") + ("\"" + stem + "\": {\"file\": \"" + sound + "\"}");
                    copy(sound, mods + c.id + "/data/" + sound);
                }
                for (const char* face : c.faces) {
                    const std::string stem = file_stem_of(face);
                    // Takes the number off the end: "vp0" becomes "vp", which is both the
                    // portrait's name and the path its files are found by.
                    const std::string row  = stem.substr(0, stem.size() - 1);
                    faces += (faces.empty() ? "" : ", ") + ("\"" + row + "\": {\"idle\": \"" + row + "\"}");
                    copy(face, mods + c.id + "/data/" + face);
                }
                add_mod(mods, c.id, "{\"sounds\": {" + sounds + "}, \"portraits\": {" + faces + "}}");
            });
        // What the browser's build cannot play is a warning and never an error, so each of these
        // mods still gives code 0.
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        const std::string warning =
            std::string("warning: ") + c.warning +
            " do not play in the browser's build, which has Smacker, WAV, MP3 and FLAC "
            "alone\n";
        // Both sides are yes or no: the warning has to be there exactly when the row names one.
        EXPECT_EQ(run.out.find(warning) != std::string::npos, *c.warning != '\0') << run.out;
        // With an empty warning the text above is one no report would hold, so that comparison
        // passes whatever is printed. This one looks for the words common to all such warnings and
        // so proves that the third mod gets none.
        EXPECT_EQ(run.out.find("do not play in the browser's build") != std::string::npos, *c.warning != '\0')
            << run.out;
        // The line feed in front ties the verdict to the start of a line. The number of warnings
        // is left open, as the rows differ in it.
        EXPECT_NE(run.out.find("\nplays: 0 errors, "), std::string::npos) << run.out;
    }
}

}  // namespace
