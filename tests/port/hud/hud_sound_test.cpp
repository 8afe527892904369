// A design's sounds: Ogg files made by oggenc decoded and resampled to the mixer's rate, the volume table's
// index, the setting that keeps the design quiet, the asset a cue's name picks, the files that stay silent,
// and a game.start cue heard through the mixer's tap.
#include "port/hud/port_hud_sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/sound/snd.h"
#include "port/sound/port_audiodecode.h"
#include "tests/port/hud/hud_active_stage.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace hud_test;

// temp_ and design_ are built anew for each test, so no test finds a sound that another one cached
// in design_.
class HudSound : public ActiveDesignStage {
protected:
    // A design of the test's own, not loaded from files: its assets and files folder as given.
    PortHudDesign& bare_design(std::vector<PortHudAsset> assets) {
        design_.layout.assets      = std::move(assets);
        design_.layout.filesFolder = temp_.path() + "files/";
        design_.soundOn            = true;
        return design_;
    }
    std::string files() const { return temp_.path() + "files/"; }

    test_support::TempFolder temp_;
    PortHudDesign            design_;
};

TEST_F(HudSound, FilesAreResampledTo44100StereoOnce) {
    make_ogg(temp_, files() + "mono.ogg", 22050, 1, 1000);
    make_ogg(temp_, files() + "stereo.ogg", 48000, 2, 4800);
    PortHudDesign&     d    = bare_design({});
    const PortHudSound mono = hud_sound(d, files() + "mono.ogg");
    ASSERT_NE(mono, nullptr);
    // 1000 frames at 22,050 become 2000 at 44,100, each stored for two channels; the 4800 frames
    // at 48,000 further down become 4410.
    ASSERT_EQ(mono->size(), 2u * 2000u);
    float loudest = 0;
    for (size_t i = 0; i < mono->size(); i += 2) {
        // A mono file must reach both channels alike; the loudness check after the loop keeps
        // plain silence from passing.
        ASSERT_EQ((*mono)[i], (*mono)[i + 1]) << "frame " << i / 2;
        loudest = std::max(loudest, std::fabs((*mono)[i]));
    }
    EXPECT_GT(loudest, 0.1f);
    const PortHudSound stereo = hud_sound(d, files() + "stereo.ogg");
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->size(), 2u * 4410u);

    // With the file gone only the cache can answer, and it must hand back the same decoded object.
    std::filesystem::remove(files() + "mono.ogg");
    EXPECT_EQ(hud_sound(d, files() + "mono.ogg"), mono) << "decoded once, kept until the next load";
}

TEST_F(HudSound, ResamplingInterpolatesBetweenFramesAndHoldsTheLast) {
    const float              in[] = {0.0f, 1.0f, 0.5f, -1.0f};  // two stereo frames
    const std::vector<float> out  = resample_hud_sound(in, 2, 2, 22050);
    ASSERT_EQ(out.size(), 8u);
    // Doubling the rate puts output frames at 0, 0.5, 1 and 1.5. The second is the mean (0.25, 0);
    // the fourth has no frame after it to blend with, so it repeats the last.
    const float expected[] = {0.0f, 1.0f, 0.25f, 0.0f, 0.5f, -1.0f, 0.5f, -1.0f};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    }
    // A frame count whose frames × 44,100 passes 32 bits still gives the whole length.
    const uint64_t     frames = 200000;
    std::vector<float> long_in(frames, 0.25f);
    // 200,000 × 44,100 is 8,820,000,000; divided by 8000 that makes 1,102,500 frames, or 2,205,000
    // samples.
    EXPECT_EQ(resample_hud_sound(long_in.data(), frames, 1, 8000).size(), 2 * (frames * 44100 / 8000));
}

TEST_F(HudSound, TheVolumeTableIndexFollowsTheOptions) {
    struct Case {
        uint32_t volume;
        int      index;
    };
    // The index is the volume minus 1 and stops at 99. The table holds hundredths of a decibel,
    // hence the 2000 in the exponent.
    for (const Case c : {Case{50, 49}, Case{100, 99}, Case{150, 99}, Case{1, 0}}) {
        classic_options.sound_volume = c.volume;
        EXPECT_DOUBLE_EQ(hud_sound_volume_factor(), std::pow(10.0, kAttenuation[c.index] / 2000.0))
            << c.volume;
    }
}

TEST_F(HudSound, ACueFindsTheFirstAssetWithAFileAndRefusesNamesOutsideTheFolder) {
    make_ogg(temp_, files() + "b.ogg", 22050, 1, 500);
    // A real file outside the folder, so that "../x.ogg" is refused for its path and not because
    // nothing is there.
    make_ogg(temp_, temp_.path() + "x.ogg", 22050, 1, 500);
    classic_options.sound_volume = 100;
    PortHudDesign& d             = bare_design({{"beep", "", "", "", {}},
                                                {"beep", "", "", "b.ogg", {}},
                                                {"out", "", "", "../x.ogg", {}},
                                                {"abs", "", "", "/x.ogg", {}},
                                                {"drive", "", "", "c:x.ogg", {}},
                                                {"back", "", "", "sub\\x.ogg", {}}});
    play_hud_cue(d, "beep", 1.0);
    ASSERT_EQ(d.soundCache.size(), 1u);
    EXPECT_EQ(d.soundCache.begin()->first, files() + "b.ogg");
    // An attempted read would show here, since even a file that fails to load leaves a cache
    // entry; the refused names must leave none.
    for (const char* name : {"out", "abs", "drive", "back", "nothing"}) {
        play_hud_cue(d, name, 1.0);
        EXPECT_EQ(d.soundCache.size(), 1u) << name;
    }
    float loudest = 0;
    for (const float sample : mix_frames(400)) {
        loudest = std::max(loudest, std::fabs(sample));
    }
    EXPECT_GT(loudest, 0.05f) << "the beep was queued";
}

TEST_F(HudSound, QuietSettingsAndFilesThatGiveNothingStaySilent) {
    make_ogg(temp_, files() + "b.ogg", 22050, 1, 2000);
    classic_options.sound_volume = 100;
    PortHudDesign& d             = bare_design({{"beep", "", "", "", {}}, {"beep", "", "", "b.ogg", {}}});
    d.soundOn                    = false;
    play_hud_cue(d, "beep", 1.0);
    EXPECT_TRUE(d.soundCache.empty()) << "no file read while the design's sound is off";
    d.soundOn                    = true;
    classic_options.sound_volume = 0;
    play_hud_cue(d, "beep", 1.0);
    play_hud_cue(d, "beep", 0.0);
    EXPECT_TRUE(d.soundCache.empty());

    // The 2000 samples exceed the lowered cap, which leaves a null entry. The cap applies to later
    // decoding as well, so it is put back at once, and the second lookup still answers from the
    // cache.
    const uint64_t cap = decoded_sample_cap();
    set_decoded_sample_cap(1000);  // fewer samples than the file holds
    EXPECT_EQ(hud_sound(d, files() + "b.ogg"), nullptr);
    set_decoded_sample_cap(cap);
    EXPECT_EQ(hud_sound(d, files() + "b.ogg"), nullptr) << "the silent entry stays until the next load";

    write_text(files() + "broken.ogg", "OggS but nothing more");
    EXPECT_EQ(hud_sound(d, files() + "broken.ogg"), nullptr);
    EXPECT_EQ(hud_sound(d, files() + "missing.ogg"), nullptr);
    // One entry each for b.ogg, broken.ogg and missing.ogg: failures are remembered just as sounds
    // are.
    EXPECT_EQ(d.soundCache.size(), 3u);
}

TEST_F(HudSound, AGameStartCueIsHeardThroughTheMixer) {
    classic_options.sound_volume = 100;
    make_ogg(temp_, design_folder("loud") + "files/beep.ogg", 22050, 1, 1000);
    choose_design("loud", active_layout(), {{"sound", "on"}});
    ASSERT_TRUE(set_up_console()) << first_error();
    std::vector<float> tapped;
    set_audio_tap([&](const float* samples, int32_t frames, int32_t) {
        tapped.insert(tapped.end(), samples, samples + 2 * frames);
    });
    record_hud_game_start();
    ASSERT_NE(frame(), nullptr);
    // The sound lasts exactly these 2000 frames, 1000 at 22,050 after resampling, so the tapped
    // count can equal its size. The tap comes off straight after, as it writes into a local
    // vector.
    mix_frames(2000);
    set_audio_tap(nullptr);
    const PortHudSound sound = hud_sound(design(), design().layout.filesFolder + "beep.ogg");
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(tapped.size(), sound->size());
    // The cue's volume 0.5 times the full volume's factor.
    const double gain = 0.5 * hud_sound_volume_factor();
    // The odd step of 97 lands on left and right samples in turn.
    for (size_t i = 0; i < tapped.size(); i += 97) {
        EXPECT_NEAR(tapped[i], (*sound)[i] * gain, 1e-6) << i;
    }

    // The same design with the setting "sound" left off reads no file.
    drop_hud_design();
    reset_console_state();
    settings_set_text("hud", "sound", "off");
    forget_hud_settings();
    ASSERT_TRUE(set_up_console());
    reset_hud_state();
    record_hud_game_start();
    ASSERT_NE(frame(), nullptr);
    // The intro shows that the game start was handled, so the empty cache comes from the setting
    // and not from a cue that never ran.
    EXPECT_TRUE(playing("intro"));
    EXPECT_TRUE(design().soundCache.empty());
}

}  // namespace
