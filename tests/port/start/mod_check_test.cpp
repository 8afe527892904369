// The mod checker's video check with this build's decoders and with one of them switched off (an H.265
// video where the system has no HEVC decoder is a warning and no decoded video; sound that does not decode
// is a warning for AAC, an error otherwise), and the names its cinematic files serve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/shell/mod_check.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"

extern "C" {
#include <libavcodec/version.h>
}

namespace {

// Makes small clips with the ffmpeg command line and compares the whole report the checker gives
// for each: errors, warnings, notes and three counters. A case either goes through the full check
// in one call, or runs its steps one by one (read, probe, count the container, decode, judge) so
// that part of the decode result can be blanked before it is judged. The clips live in the
// fixture's folder, and each case starts with an empty report. A second test, without the fixture,
// covers the key taken from a cinematic file name and the order in which video files are sorted.
class ModCheckVideo : public ::testing::Test {
protected:
    // make: a one-second 64 x 48 clip by ffmpeg with these codec words; a failing encoder fails the test.
    std::string make(const std::string& name, const std::string& codecs, bool with_sound) {
        // The -y matters because two cases write hv.mp4 into the same folder: with -nostdin,
        // ffmpeg would refuse to overwrite the first one. Ten pictures a second for one second
        // give the "10 frames" in the expected notes.
        const std::string path = folder_ / name;
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=1" +
            std::string(with_sound ? " -f lavfi -i sine=frequency=440:duration=1 -shortest" : "") + " " +
            codecs + " '" + path + "' > /dev/null 2>&1";
        // ffmpeg's own output is discarded, so the command is printed for rerunning by hand.
        // EXPECT is used because ASSERT cannot return from a function that gives back a string.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    test_support::TempFolder folder_;
};

// Built from the headers this test is compiled with, so major version 60 would give "libavcodec60"
// in the expected warnings.
const std::string kLibrary = "libavcodec" + std::to_string(LIBAVCODEC_VERSION_MAJOR);

TEST_F(ModCheckVideo, ADecoderSwitchedOffGivesWhatTheSystemLacks) {
    // pictures_off and sound_off hold a codec name exactly as the probe reports it; a different
    // spelling would take nothing away. With both empty, the case runs the full check.
    struct Case {
        const char*              what;
        const char*              file;
        const char*              codecs;
        bool                     with_sound;
        const char*              pictures_off;
        const char*              sound_off;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
        std::vector<std::string> notes;
        int32_t                  system_videos;
        int32_t                  videos;
    };
    const Case cases[] = {
        {"H.265 without its decoder",
         "hv.mp4",
         "-c:v libx265 -x265-params log-level=none -tag:v hvc1",
         false,
         "H.265",
         "",
         {},
         {"v is H.265, which this system does not decode; it needs " + kLibrary +
          " with its HEVC decoder. Where a system does, it plays"},
         {},
         1,
         0},
        {"H.265 with it",
         "hv.mp4",
         "-c:v libx265 -x265-params log-level=none -tag:v hvc1",
         false,
         "",
         "",
         {},
         {},
         {"v: H.265, 64 x 48, 8 bits, 10 frames"},
         1,
         1},
        {"H.264 without its decoder",
         "hx.mp4",
         "-c:v libx264 -pix_fmt yuv420p",
         false,
         "H.264",
         "",
         {},
         {"v is H.264, which this system does not decode; it needs " + kLibrary +
          " with its H.264 decoder. Where a system does, it plays"},
         {},
         1,
         0},
        {"VP9 pictures that do not decode are an error",
         "vp.webm",
         "-c:v libvpx-vp9",
         false,
         "VP9",
         "",
         {"v: its VP9 pictures do not decode"},
         {},
         {},
         0,
         0},
        {"AAC sound without its decoder",
         "aac.mp4",
         "-c:v libvpx-vp9 -c:a aac",
         true,
         "",
         "AAC",
         {},
         {"v: its AAC sound is not decoded on this system; it needs " + kLibrary + " with its AAC decoder"},
         {"v: VP9, 64 x 48, 8 bits, 10 frames, AAC sound"},
         1,
         1},
        {"Opus sound that does not decode is an error",
         "opus.webm",
         "-c:v libvpx-vp9 -c:a libopus",
         true,
         "",
         "Opus",
         {"v: its Opus sound does not decode"},
         {},
         {"v: VP9, 64 x 48, 8 bits, 10 frames, Opus sound"},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = make(c.file, c.codecs, c.with_sound);
        CheckReport       report;
        if (*c.pictures_off == '\0' && *c.sound_off == '\0') {
            check_video_file(report, "v", path);
        } else {
            // What this build's decoders gave, with the pictures or the sound of one codec taken away, is
            // judged as the whole check judges it.
            std::vector<uint8_t> bytes;
            // A failed ASSERT ends the whole test, so later cases do not run; the EXPECT lines
            // below let the loop go on.
            ASSERT_TRUE(plat::read_file(path, bytes, nullptr, kCheckLargeFileCap));
            ModCheckVideoProbe probe;
            ASSERT_TRUE(probe_video_bytes(bytes.data(), bytes.size(), probe));
            ASSERT_TRUE(count_container_video(report, "v", probe));
            ModCheckVideoDecode decoded = decode_video_bytes(bytes.data(), bytes.size());
            // A default result stands for a decoder that gave nothing at all.
            if (probe.video_codec == c.pictures_off) {
                decoded = ModCheckVideoDecode{};
            }
            // Only the sound flag is cleared and the pictures stay, so the AAC and Opus cases
            // still count one video and keep their note.
            if (probe.sound_codec == c.sound_off) {
                decoded.sound = false;
            }
            judge_decoded_video(report, "v", probe, decoded);
        }
        // Whole lists are compared, so an extra message fails as surely as a missing one.
        EXPECT_EQ(report.errors, c.errors);
        EXPECT_EQ(report.warnings, c.warnings);
        EXPECT_EQ(report.notes, c.notes);
        EXPECT_EQ(report.container_videos, 1);
        // H.265 counts here whether or not it decoded, while the VP9 and Opus failures leave it at
        // 0.
        EXPECT_EQ(report.system_decoder_videos, c.system_videos);
        EXPECT_EQ(report.videos, c.videos);
    }
}

TEST(ModCheckNames, ACinematicsFilesServeTheirStemOrTheStemBeforeALocale) {
    // A locale is dropped only before .srt, in either case and with or without a hyphen, and the
    // stem keeps its own case. "old" and "deDEx" do not have a locale's shape, so they stay, as
    // does deDE when the stem before it has a dot of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"intro.webm", "intro"},
        {"intro.deDE.srt", "intro"},
        {"INTRO.de-de.SRT", "INTRO"},
        {"intro.old.srt", "intro.old"},
        {"intro.old.deDE.srt", "intro.old.deDE"},
        {"intro.deDE.webm", "intro.deDE"},
        {"intro", "intro"},
        {"intro.deDEx.srt", "intro.deDEx"},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(cinematic_file_key(name), key) << name;
    }
    // All five share one stem, so the extension alone decides the order, and .MOV takes its place
    // despite its capitals.
    std::vector<std::string> videos = {"a/intro.smk", "a/intro.MOV", "a/intro.webm", "a/intro.m4v",
                                       "a/intro.mkv"};
    sort_video_files(videos);
    EXPECT_EQ(videos, (std::vector<std::string>{"a/intro.webm", "a/intro.mkv", "a/intro.m4v", "a/intro.MOV",
                                                "a/intro.smk"}));
}

}  // namespace
