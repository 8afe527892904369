/*
 * Turns a cue's asset name into a playing clip. play_hud_cue looks the asset up, hud_sound takes
 * its file through reading, Ogg Vorbis decoding and resampling into the design's soundCache, and
 * the mixer gets those samples with the cue's gain times the volume factor. The cache sits in the
 * design, so a sound is decoded for each design that uses it. A failure on the way leaves a null
 * entry, which later cues find and pass over without touching the file again.
 */
#include "port/hud/port_hud_sound.h"

#include <cmath>

#include "engine/dialogs/opt_dlgs.h"
#include "engine/sound/snd.h"
#include "platform/files.h"
#include "port/sound/port_audiodecode.h"
#include "port/sound/port_dsound.h"

namespace {

// Frames decoded per read; the file's length is not known before its end.
constexpr size_t kDecodeBlock = 4096;

// The file's samples at its own rate, or nothing when it does not decode as Ogg Vorbis or holds more
// samples than the decoder's cap: a small file may unpack to gigabytes.
bool decode_vorbis(std::vector<uint8_t> bytes, const std::string& name, std::vector<float>& samples,
                   int32_t& channels, int32_t& rate) {
    AudioDecoder* decoder = audio_decoder_open_memory(std::move(bytes), name.c_str());
    if (decoder == nullptr) {
        return false;
    }
    channels = audio_decoder_channels(decoder);
    rate     = audio_decoder_rate(decoder);
    // The kind is checked as well as the open: the decoder may accept other formats, and a
    // design's sound has to be Vorbis. The channel and rate checks keep the block size and the
    // later divisions away from zero.
    bool ok  = audio_decoder_kind(decoder) == kAudioVorbis && channels > 0 && rate > 0;
    if (ok) {
        const uint64_t     cap = decoded_sample_cap();
        std::vector<float> block(kDecodeBlock * static_cast<size_t>(channels));
        for (;;) {
            const size_t frames = audio_decoder_read_frames(decoder, block.data(), kDecodeBlock);
            if (frames == 0) {
                break;
            }
            const size_t count = frames * static_cast<size_t>(channels);
            // Tested before the insert, so the vector never grows past the cap. The cap counts
            // single samples, not frames: a stereo block of 4096 frames adds 8192.
            if (samples.size() + count > cap) {
                ok = false;
                break;
            }
            samples.insert(samples.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(count));
        }
    }
    // Both the refused and the finished decode leave the loop by break, so that the decoder is
    // closed here in either case.
    audio_decoder_close(decoder);
    return ok;
}

// The options' sound-effect volume, read as the signed number it stands for: 0xFFFFFFFF (no volume chosen
// yet) is below 0 and plays nothing, like 0.
int32_t options_sound_volume() {
    return static_cast<int32_t>(classic_options.sound_volume);
}

}  // namespace

bool hud_audio_name_allowed(std::string_view name) {
    // The name is joined to the folder as plain text. On Windows a colon can name a drive and a
    // backslash separates folders, so both are refused on each platform alike.
    return plat::is_contained_name(name) && name.find(':') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

double hud_sound_volume_factor() {
    const int64_t volume = options_sound_volume();
    // Maps 0..100 onto table places 0..99, rounding down: 50 gives 4950 / 100 = 49, and 100 or
    // more gives 99.
    const int64_t index  = volume > 100 ? 99 : volume * 99 / 100;
    // The table's value counts hundredths of a decibel, and 20 dB are a factor of ten in
    // amplitude: -2000 gives 0.1.
    return std::pow(10.0, attenuation_of(index) / 2000.0);
}

std::vector<float> resample_hud_sound(const float* samples, uint64_t frames, int32_t channels, int32_t rate) {
    std::vector<float> out;
    if (samples == nullptr || frames == 0 || channels <= 0 || rate <= 0) {
        return out;
    }
    // 64-bit throughout: a long file's frames × 44,100 and a late frame's i × rate pass 32 bits.
    const uint64_t in_rate    = static_cast<uint64_t>(rate);
    // Rounded down, which keeps o below frames for each i in the loop: 100 frames at 22,050 Hz
    // become 200.
    const uint64_t out_frames = frames * kHudSoundRate / in_rate;
    const size_t   stride     = static_cast<size_t>(channels);
    const size_t   right      = channels >= 2 ? 1 : 0;
    out.resize(static_cast<size_t>(out_frames) * 2);
    for (uint64_t i = 0; i < out_frames; ++i) {
        const uint64_t scaled = i * in_rate;
        const uint64_t o      = scaled / kHudSoundRate;
        // The last input frame has no successor, so it is blended with itself instead of reading
        // past the end.
        const uint64_t next   = o + 1 < frames ? o + 1 : o;
        // At 22,050 Hz, i = 3 gives scaled = 66,150, so o = 1 and t = 0.5: halfway between input
        // frames 1 and 2.
        const float    t = static_cast<float>(scaled % kHudSoundRate) / static_cast<float>(kHudSoundRate);
        const float*   a = samples + o * stride;
        const float*   b = samples + next * stride;
        out[i * 2]       = a[0] + (b[0] - a[0]) * t;
        out[i * 2 + 1]   = a[right] + (b[right] - a[right]) * t;
    }
    return out;
}

PortHudSound hud_sound(PortHudDesign& design, const std::string& path) {
    const auto found = design.soundCache.find(path);
    if (found != design.soundCache.end()) {
        return found->second;
    }
    // The entry is made before anything can fail, so that each early return below leaves a null
    // sound cached under the path.
    PortHudSound&        entry = design.soundCache[path];
    std::vector<uint8_t> bytes;
    if (!plat::file_exists(path) || !plat::read_file(path, bytes, nullptr, kHudFileMaxBytes) ||
        bytes.size() >= kHudSoundFileMaxBytes) {
        return entry;
    }
    std::vector<float> samples;
    int32_t            channels = 0;
    int32_t            rate     = 0;
    if (!decode_vorbis(std::move(bytes), path, samples, channels, rate)) {
        return entry;
    }
    const uint64_t frames = samples.size() / static_cast<size_t>(channels);
    if (frames > 0) {
        entry = std::make_shared<const std::vector<float>>(
            resample_hud_sound(samples.data(), frames, channels, rate));
    }
    return entry;
}

void play_hud_cue(PortHudDesign& design, std::string_view name, double gain) {
    // Written as !(gain > 0) so that a NaN gain is refused together with zero and negative ones.
    if (!design.soundOn || options_sound_volume() <= 0 || !(gain > 0)) {
        return;
    }
    for (const PortHudAsset& asset : design.layout.assets) {
        if (asset.name != name || asset.audio.empty()) {
            continue;
        }
        if (!hud_audio_name_allowed(asset.audio)) {
            return;
        }
        const PortHudSound sound = hud_sound(design, design.layout.filesFolder + asset.audio);
        if (sound != nullptr && !sound->empty()) {
            play_float_clip(sound, static_cast<float>(gain * hud_sound_volume_factor()));
        }
        // The first asset with this name and an audio file settles the cue, even when its sound
        // came out empty; later assets of the same name are not tried.
        return;
    }
}
