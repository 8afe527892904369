/*
 * Plays the game's sounds through a software mixer, behind objects that answer in the manner of
 * DirectSound's device and buffers. Secondary buffers join one process-wide Mixer when they are
 * made and leave it at their last Release; SDL's audio thread enters through audio_callback, and
 * mixer_render sums the playing buffers and queued clips into stereo floats. The mixer's lock
 * guards the buffer list, the clip queue and the play state that both threads touch, and it is not
 * recursive. Output opens on first need: creating a device or playing a float clip goes through
 * sound_device_start_audio.
 */
#include "port/sound/port_dsound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_system_fact_table.h"

// The bytes of a buffer, shared by the buffer and its duplicates.
struct SoundSamples {
    // Sized once when the buffer is made; Unlock then overwrites in place, so a duplicate hears
    // what was written through the original.
    std::vector<uint8_t> bytes;
};

namespace {

const PortLogChannel kFrontLog = {"vantrell_front.log", kLogFresh, ""};

// DirectSound's own limits of a buffer's play rate: a rate outside them would step through the samples at
// absurd speeds (or, at 0xFFFFFFFF, take a second of mixing per frame).
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 200000;

// A one-shot clip waiting in the mixer. The shared pointer keeps the samples alive until the last
// frame is mixed, whatever the caller does with its own copy.
struct QueuedClip {
    std::shared_ptr<const std::vector<float>> clip;
    // Counted in stereo frames, so the float index is twice this.
    int64_t                                   position;
    float                                     gain;
};

// State shared by the game's calls and the audio thread. The three atomics can be set without
// waiting for a block to finish mixing.
struct Mixer {
    std::mutex                        lock;
    std::vector<EmulatedSoundBuffer*> buffers;
    std::vector<QueuedClip>           clips;
    std::vector<float>                mix;
    // 0 means no device is open, as SDL never hands out that id.
    SDL_AudioDeviceID                 device  = 0;
    bool                              started = false;
    std::atomic<bool>                 window_focus{true};
    std::atomic<bool>                 background_sound{false};
    // Already squared by set_master_volume, so the mixer multiplies by it directly.
    std::atomic<float>                master_gain{1.0f};
    // Frames in the latest block, from which GetCurrentPosition works out how far the write cursor
    // leads; until a block is mixed it holds the size asked of SDL.
    int32_t                           last_frames = 1024;
    AudioTap                          tap;
    // Replaces open_sdl_audio_output when set.
    AudioOutputOpener                 opener = nullptr;
};

Mixer& mixer() {
    static Mixer* m = new Mixer;  // never destroyed: SDL's thread may call in while the process ends
    return *m;
}

// Turns hundredths of a decibel into a linear factor: -2000 gives 0.1 and -600 about 0.5. At
// -10000 the formula would still leave 0.00001, so the bottom of the range is made true silence.
float amplitude_of(int32_t hundredths) {
    return hundredths <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// One channel's sample of a frame as a float in -1..1.
float sample_at(const uint8_t* bytes, uint32_t frame, int channel, const SoundWaveFormat& f) {
    const uint32_t at = frame * f.block_align + static_cast<uint32_t>(channel) * (f.bits_per_sample / 8u);
    // 8-bit wave samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.99.
    if (f.bits_per_sample == 8) {
        return (static_cast<int32_t>(bytes[at]) - 128) / 128.0f;
    }
    // Put together byte by byte, low byte first, so neither alignment nor the machine's byte order
    // matters.
    const int16_t v = static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
    return v / 32768.0f;
}

// Adds one buffer to the block, resampled to 44100 Hz by blending neighbouring frames. The caller
// holds the mixer's lock. A 22050 Hz buffer steps by 0.5, so every second output frame falls
// halfway between two source frames.
void mix_buffer(Mixer& m, EmulatedSoundBuffer& b, float* out, int32_t frames) {
    const std::vector<uint8_t>& bytes = b.samples->bytes;
    const uint32_t              ba    = b.format.block_align;
    // With less than one whole frame there is nothing to read; past this point frame_count is at
    // least 1.
    if (ba == 0 || bytes.size() < ba) {
        b.playing = false;
        return;
    }
    const uint32_t frame_count = static_cast<uint32_t>(bytes.size() / ba);
    // Only decides whether samples are added. An inaudible buffer still advances below, so it ends
    // or loops on time and its cursors keep moving.
    const bool     audible     = m.window_focus.load(std::memory_order_relaxed) ||
                         m.background_sound.load(std::memory_order_relaxed) ||
                         (b.caps & kDsbCapsGlobalFocus) != 0;
    // A frequency of 0 stands for the format's own rate.
    uint32_t rate              = b.frequency != 0 ? b.frequency : b.format.samples_per_second;
    rate                       = std::clamp(rate, kMinFrequency, kMaxFrequency);
    const double step          = rate / 44100.0;
    // A mono buffer feeds its single channel to both sides.
    const int    right_channel = b.format.channels >= 2 ? 1 : 0;
    for (int32_t i = 0; i < frames; ++i) {
        if (audible) {
            const uint32_t a = static_cast<uint32_t>(b.position);
            uint32_t       c = a + 1;
            // The last frame has no successor: a loop blends into frame 0 so the seam is smooth, a
            // one-shot sound blends with itself.
            if (c >= frame_count) {
                c = b.looping ? 0 : a;
            }
            const float frac = static_cast<float>(b.position - a);
            const float la   = sample_at(bytes.data(), a, 0, b.format);
            const float lb   = sample_at(bytes.data(), c, 0, b.format);
            const float ra   = sample_at(bytes.data(), a, right_channel, b.format);
            const float rb   = sample_at(bytes.data(), c, right_channel, b.format);
            out[2 * i] += (la + (lb - la) * frac) * b.left_gain;
            out[2 * i + 1] += (ra + (rb - ra) * frac) * b.right_gain;
        }
        b.position += step;
        if (b.position >= frame_count) {
            if (b.looping) {
                // The remainder keeps the fraction, so the loop stays in pitch, and it copes with
                // a step longer than the buffer: 3 frames at 200000 Hz step by about 4.54, and
                // position 2 goes to 6.54, then 0.54.
                b.position = std::fmod(b.position, static_cast<double>(frame_count));
            } else {
                // Rewound, so the next Play starts from the beginning; Stop leaves the position
                // alone.
                b.position = 0;
                b.playing  = false;
                return;
            }
        }
    }
}

void audio_callback(void*, Uint8* stream, int len) {
    // SDL2 hands over its buffer uncleared: every byte must be written, silence where nothing plays.
    if (len < 8) {
        std::memset(stream, 0, static_cast<size_t>(len));
        return;
    }
    // A stereo frame is two 4-byte floats. A length of 20 gives 2 frames, and the 4 bytes left
    // over are cleared below.
    const int32_t frames = len / 8;
    mixer_render(reinterpret_cast<float*>(stream), frames);
    std::memset(stream + frames * 8, 0, static_cast<size_t>(len - frames * 8));
}

}  // namespace

//======================================================================================================
// has_sound_output
//======================================================================================================
bool has_sound_output(const std::function<std::optional<std::string>(const char*)>& env,
                      const std::function<bool(const std::string&)>&                exists,
                      const std::string&                                            sound_devices) {
    // Its presence alone decides; neither its value nor the server is tried.
    if (env("PULSE_SERVER").has_value()) {
        return true;
    }
    // An empty value is passed over, as it would turn the socket paths into ones at the root.
    if (const auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        if (exists(*runtime + "/pulse/native") || exists(*runtime + "/pipewire-0")) {
            return true;
        }
    }
    for (const plat::DirEntry& entry : plat::list_directory(sound_devices)) {
        // ALSA names its PCM nodes this way, such as pcmC0D0p; timer or sequencer nodes alone do
        // not count as a card.
        if (entry.name.rfind("pcmC", 0) == 0) {
            return true;
        }
    }
    return false;
}

//======================================================================================================
// choose_audio_driver
//
// SDL tries ALSA first, and ALSA's library writes a dozen lines to standard error on a machine without a
// sound card, lines nobody can act on. Where no sound server or card is seen, SDL gets its silent dummy
// driver instead; the caller's own SDL_AUDIODRIVER always wins.
//======================================================================================================
void choose_audio_driver() {
    // SDL reads this variable itself, so no hint is set.
    if (plat::get_env("SDL_AUDIODRIVER").has_value()) {
        log_startup_step("sound", "the audio driver SDL_AUDIODRIVER names");
        return;
    }
    if (has_sound_output([](const char* name) { return plat::get_env(name); },
                         [](const std::string& path) { return plat::file_exists(path); }, "/dev/snd")) {
        return;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    log_startup_step("sound",
                     "no sound server or sound card found: SDL's dummy audio driver, the game plays "
                     "silent");
}

// True when a device is open, whether opened now or before. A failure is logged and returned,
// leaving m.device at 0 so that a later call can try again.
bool open_sdl_audio_output() {
    Mixer& m = mixer();
    // A second device would call the mixer too: each would take every other block, and the tones would
    // play at twice their speed with a jump at every block.
    if (m.device != 0) {
        return true;
    }
    // The driver hint matters only before SDL's audio starts, so it is skipped when the subsystem
    // is already up, and it must come before SDL_InitSubSystem.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        choose_audio_driver();
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_printf(kFrontLog, "sound: SDL audio did not start: %s", SDL_GetError());
        log_startup_step("sound", "SDL's audio did not start: %s; the game plays silent", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq     = kAudioOutputRate;
    want.format   = AUDIO_F32LSB;
    want.channels = 2;
    want.samples  = 1024;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    // The final 0 allows no changes to the format: SDL converts for the hardware, and the callback
    // can count on stereo 32-bit floats at the rate asked for.
    m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m.device == 0) {
        log_printf(kFrontLog, "sound: no audio device: %s", SDL_GetError());
        log_startup_step("sound", "no audio device: %s; the game plays silent", SDL_GetError());
        return false;
    }
    // SDL opens a device paused; without this the callback would not run.
    SDL_PauseAudioDevice(m.device, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    log_startup_step("sound", "%s", driver != nullptr ? driver : "started");
    note_system_fact("system", "sound", "%s", driver != nullptr ? driver : "?");
    return true;
}

// --- the mixer ---------------------------------------------------------------------------------------------

void mixer_render(float* out, int32_t frames) {
    // The lock is held for the whole block, so a buffer cannot be deleted or changed halfway
    // through. The order matters: buffers, clips, clamp, tap, master gain.
    Mixer&                      m = mixer();
    std::lock_guard<std::mutex> held(m.lock);
    m.last_frames = frames;
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    for (EmulatedSoundBuffer* b : m.buffers) {
        if (b->playing) {
            mix_buffer(m, *b, out, frames);
        }
    }
    // Clips have no global-focus flag of their own, so they follow only the window's focus and the
    // background setting.
    const bool audible = m.window_focus.load() || m.background_sound.load();
    size_t     kept    = 0;
    for (size_t i = 0; i < m.clips.size(); ++i) {
        QueuedClip&   q     = m.clips[i];
        const int64_t total = static_cast<int64_t>(q.clip->size() / 2);
        // The last piece may be shorter than the block: a clip of 1500 frames in blocks of 1024
        // gives 1024, then 476, and the rest of that block keeps what the buffers put there.
        const int64_t n     = std::min<int64_t>(total - q.position, frames);
        if (audible) {
            const float* from = q.clip->data() + 2 * q.position;
            for (int64_t s = 0; s < 2 * n; ++s) {
                out[s] += from[s] * q.gain;
            }
        }
        // Moves on even when muted, so clips do not pile up and burst out when the focus returns.
        q.position += n;
        if (q.position < total) {
            // Unfinished clips are packed towards the front in their order; kept never runs ahead
            // of i, so no unread entry is overwritten.
            m.clips[kept++] = std::move(q);
        }
    }
    // Drops the finished clips, and with them the queue's hold on their samples.
    m.clips.resize(kept);
    // Several loud sounds can add up past full scale. As the master gain is at most 1, the output
    // stays in range after it too.
    for (int32_t s = 0; s < 2 * frames; ++s) {
        out[s] = std::clamp(out[s], -1.0f, 1.0f);
    }
    // The tap gets the mix before the master volume, so turning the volume down does not change
    // what it receives. It runs with the lock held and must not call anything here that takes the
    // lock, or it would deadlock.
    if (m.tap) {
        m.tap(out, frames, kAudioOutputRate);
    }
    const float gain = m.master_gain.load();
    if (gain != 1.0f) {
        for (int32_t s = 0; s < 2 * frames; ++s) {
            out[s] *= gain;
        }
    }
}

// Consulted only while the output has not started, so it has to be set before the first device or
// clip.
void set_audio_output_opener(AudioOutputOpener opener) {
    mixer().opener = opener;
}

// Starts the output once; later calls return at once. After a failure started stays false, so the
// next call tries again.
bool sound_device_start_audio() {
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> held(m.lock);
        if (m.started) {
            return true;
        }
    }
    double master = 1;
    settings_get_number("vantrell", "masterVolume", master);
    double background = 0;
    settings_get_number("vantrell", "backgroundSound", background);
    set_master_volume(static_cast<float>(master));
    m.background_sound                 = background != 0;
    // Called without the lock: the audio thread may ask for its first block as soon as the device
    // runs, and mixer_render needs this same lock.
    const bool                  opened = m.opener != nullptr ? m.opener() : open_sdl_audio_output();
    std::lock_guard<std::mutex> held(m.lock);
    // The or keeps a start that another call completed meanwhile, even if this one failed.
    m.started = m.started || opened;
    return m.started;
}

void play_float_clip(std::shared_ptr<const std::vector<float>> clip, float gain) {
    // Written as !(gain > 0) so that NaN is refused along with zero and negative gains. The start
    // comes last, so a clip with nothing to play does not open the device.
    if (clip == nullptr || clip->size() < 2 || !(gain > 0) || !sound_device_start_audio()) {
        return;
    }
    Mixer&                      m = mixer();
    std::lock_guard<std::mutex> held(m.lock);
    // A full queue drops the new clip without a message; those already playing are kept.
    if (m.clips.size() < kMaxQueuedClips) {
        m.clips.push_back({std::move(clip), 0, gain});
    }
}

int32_t audio_output_rate() {
    return kAudioOutputRate;
}

void set_audio_tap(AudioTap tap) {
    Mixer&                      m = mixer();
    std::lock_guard<std::mutex> held(m.lock);
    m.tap = std::move(tap);
}

void set_master_volume(float v) {
    // NaN is caught first because clamp would let it through. The square makes the control feel
    // more even to the ear: 0.5 gives a gain of 0.25.
    const float c       = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    mixer().master_gain = c * c;
}

void set_background_sound(bool on) {
    mixer().background_sound = on;
}

void set_window_focus_sound(bool focused) {
    mixer().window_focus = focused;
}

// --- the device --------------------------------------------------------------------------------------------

int32_t create_sound_device(const void*, EmulatedSoundDevice** out, void* outer) {
    if (out == nullptr) {
        return kDsInvalidArg;
    }
    *out = nullptr;
    if (outer != nullptr) {
        return kDsNoAggregation;
    }
    // Without an output no device is handed out, and the caller's pointer stays null.
    if (!sound_device_start_audio()) {
        return kDsNoDriver;
    }
    *out = new EmulatedSoundDevice;
    return kDsOk;
}

// No other interface is offered; the out pointer is cleared so the caller cannot use a stale one.
int32_t EmulatedSoundDevice::QueryInterface(const void*, void** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return kDsNoInterface;
}

uint32_t EmulatedSoundDevice::AddRef() {
    return static_cast<uint32_t>(++ref_count);
}

// The last release gives up the device's own reference to the primary buffer. Secondary buffers
// are not touched: they stay in the mixer until their own Release.
uint32_t EmulatedSoundDevice::Release() {
    const int32_t left = --ref_count;
    if (left == 0) {
        if (primary_buffer != nullptr) {
            primary_buffer->Release();
        }
        delete this;
    }
    return static_cast<uint32_t>(left);
}

int32_t EmulatedSoundDevice::CreateSoundBuffer(const SoundBufferDesc* desc, EmulatedSoundBuffer** out,
                                               void*) {
    if (desc == nullptr || out == nullptr) {
        return kDsInvalidArg;
    }
    *out = nullptr;
    // All requests for the primary share one buffer, and the flags of the first request stay. It
    // never joins the mixer's list, so it is not mixed; it only holds settings.
    if ((desc->flags & kDsbCapsPrimary) != 0) {
        if (primary_buffer == nullptr) {
            auto* p        = new EmulatedSoundBuffer;
            p->primary     = true;
            p->caps        = desc->flags;
            p->format      = {1, 2, 22050, 88200, 4, 16, 0};
            p->samples     = std::make_shared<SoundSamples>();
            primary_buffer = p;  // the device's own reference
        }
        // The caller's reference, on top of the one the device keeps.
        primary_buffer->AddRef();
        *out = primary_buffer;
        return kDsOk;
    }
    const SoundWaveFormat* f = desc->format;
    // Only what sample_at can read is accepted: plain PCM, 8 or 16 bits, mono or stereo. A zero
    // rate is refused because a frequency of 0 falls back on it.
    if (f == nullptr || desc->buffer_bytes == 0 || f->format_tag != 1 ||
        (f->bits_per_sample != 8 && f->bits_per_sample != 16) || (f->channels != 1 && f->channels != 2) ||
        f->samples_per_second == 0) {
        return kDsBadFormat;
    }
    auto* b               = new EmulatedSoundBuffer;
    b->caps               = desc->flags;
    b->format             = *f;
    b->format.extra_size  = 0;
    // Worked out rather than taken from the caller, because the mixer finds samples by it: 16 bits
    // times 2 channels over 8 gives 4 bytes.
    b->format.block_align = static_cast<uint16_t>(f->bits_per_sample * f->channels / 8);
    b->samples            = std::make_shared<SoundSamples>();
    // Silence until the first Unlock: 128 for unsigned 8-bit samples, 0 for 16-bit ones.
    b->samples->bytes.assign(desc->buffer_bytes, f->bits_per_sample == 8 ? 128 : 0);
    {
        // Listed only once fully set up, as the audio thread may look at it right away.
        std::lock_guard<std::mutex> held(mixer().lock);
        mixer().buffers.push_back(b);
    }
    *out = b;
    return kDsOk;
}

int32_t EmulatedSoundDevice::create_sound_buffer(const SoundBufferDesc* desc, SoundBuffer** out) {
    EmulatedSoundBuffer* made   = nullptr;
    // The local is needed because the two pointer types differ. A null out is passed on as null,
    // so CreateSoundBuffer refuses it; on failure made stays null and so does the caller's
    // pointer.
    const int32_t        result = CreateSoundBuffer(desc, out != nullptr ? &made : nullptr, nullptr);
    if (out != nullptr) {
        *out = made;
    }
    return result;
}

int32_t EmulatedSoundDevice::GetCaps(void*) {
    return kDsNotImplemented;
}

int32_t EmulatedSoundDevice::DuplicateSoundBuffer(EmulatedSoundBuffer* source, EmulatedSoundBuffer** out) {
    if (source == nullptr || out == nullptr) {
        return kDsInvalidArg;
    }
    *out = nullptr;
    // The primary holds no samples to share.
    if (source->primary) {
        return kDsInvalidCall;
    }
    // Taken before the source is read, so its volume, pan and frequency are copied as one
    // consistent set. Position and play state are not copied.
    std::lock_guard<std::mutex> held(mixer().lock);
    auto*                       b = new EmulatedSoundBuffer;
    b->caps                       = source->caps;
    b->format                     = source->format;
    // Shares the bytes instead of copying them; each duplicate keeps its own cursor, volume and
    // pan.
    b->samples                    = source->samples;
    b->volume                     = source->volume;
    b->pan                        = source->pan;
    b->frequency                  = source->frequency;
    b->work_out_gains();
    mixer().buffers.push_back(b);
    *out = b;
    return kDsOk;
}

int32_t EmulatedSoundDevice::SetCooperativeLevel(void*, uint32_t) {
    return kDsOk;
}
int32_t EmulatedSoundDevice::Compact() {
    return kDsOk;
}
int32_t EmulatedSoundDevice::GetSpeakerConfig(uint32_t* config) {
    if (config != nullptr) {
        *config = 4;
    }
    return kDsOk;
}
int32_t EmulatedSoundDevice::SetSpeakerConfig(uint32_t) {
    return kDsOk;
}
int32_t EmulatedSoundDevice::Initialize(const void*) {
    return kDsAlreadyInitialized;
}

// --- the buffers -------------------------------------------------------------------------------------------

uint32_t EmulatedSoundBuffer::sample_bytes() const {
    // The primary reports 0, which also makes its cursors come out as 0 or unwrapped below.
    return primary ? 0 : static_cast<uint32_t>(samples->bytes.size());
}

// Works out both gains from volume and pan, with the lock held by the caller. Pan only quietens
// the far side: at volume 0 a pan of 2000 leaves the right at 1 and takes the left to 0.1.
void EmulatedSoundBuffer::work_out_gains() {
    const float amplitude = amplitude_of(volume);
    left_gain             = amplitude;
    right_gain            = amplitude;
    if (pan > 0) {
        left_gain = pan >= 10000 ? 0.0f : amplitude * amplitude_of(-pan);
    } else if (pan < 0) {
        right_gain = pan <= -10000 ? 0.0f : amplitude * amplitude_of(pan);
    }
}

int32_t EmulatedSoundBuffer::QueryInterface(const void*, void** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return kDsNoInterface;
}

uint32_t EmulatedSoundBuffer::AddRef() {
    // The count shares the mixer's lock, so it cannot change while Release decides whether this
    // was the last reference.
    std::lock_guard<std::mutex> held(mixer().lock);
    return static_cast<uint32_t>(++ref_count);
}

uint32_t EmulatedSoundBuffer::Release() {
    int32_t left;
    {
        std::lock_guard<std::mutex> held(mixer().lock);
        left = --ref_count;
        if (left == 0) {
            auto& list = mixer().buffers;
            // Unlisted under the lock, so no block can be mixing the buffer when it is deleted.
            // For the primary this finds nothing.
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
    // Deleted after the lock is let go, so freeing the samples does not hold up the audio thread.
    if (left == 0) {
        delete this;
    }
    return static_cast<uint32_t>(left);
}

int32_t EmulatedSoundBuffer::GetCaps(SoundBufferCaps* out) {
    if (out == nullptr) {
        return kDsInvalidArg;
    }
    out->flags                = caps | kDsbCapsSoftware;
    out->buffer_bytes         = sample_bytes();
    out->unlock_transfer_rate = 0;
    out->play_cpu_overhead    = 0;
    return kDsOk;
}

// Gives both cursors as byte offsets. It takes the lock itself, so a caller must not hold it.
int32_t EmulatedSoundBuffer::GetCurrentPosition(uint32_t* play_out, uint32_t* write_out) {
    std::lock_guard<std::mutex> held(mixer().lock);
    const uint32_t              size = sample_bytes();
    const uint64_t              ba   = format.block_align;
    const uint64_t              rate = frequency != 0 ? frequency : format.samples_per_second;
    // The fraction is dropped before multiplying, so the cursor lands on a frame boundary.
    const uint32_t              play = static_cast<uint32_t>(static_cast<uint64_t>(position) * ba);
    // The source frames one output block uses up, plus one for rounding, in bytes. At 22050 Hz, 4
    // bytes a frame and blocks of 1024: 512 + 1 frames, so 2052 bytes.
    uint64_t                    lead = (rate * static_cast<uint64_t>(mixer().last_frames) / 44100 + 1) * ba;
    // In a buffer shorter than the lead, the write cursor stops one frame short of a full turn, so
    // it does not run past the play cursor.
    if (size != 0 && lead >= size) {
        lead = size > ba ? size - ba : 0;
    }
    uint32_t write = play;
    if (size == 0) {
        write = 0;
    } else if (playing) {
        // Only a playing buffer has a lead; when stopped, both cursors are the same.
        write = static_cast<uint32_t>((play + lead) % size);
    }
    if (play_out != nullptr) {
        *play_out = play;
    }
    if (write_out != nullptr) {
        *write_out = write;
    }
    return kDsOk;
}

// Copies up to 18 bytes of the format. With a null out it reports the size needed; with a size of
// 16 it copies and reports 16, leaving out extra_size.
int32_t EmulatedSoundBuffer::GetFormat(SoundWaveFormat* out, uint32_t size, uint32_t* written) {
    constexpr uint32_t kFormatBytes = 18;
    const uint32_t     n            = std::min(size, kFormatBytes);
    if (out != nullptr) {
        // Packed field by field, so the layout is the 18-byte one whatever padding the struct has.
        uint8_t packed[kFormatBytes];
        std::memcpy(packed, &format.format_tag, 2);
        std::memcpy(packed + 2, &format.channels, 2);
        std::memcpy(packed + 4, &format.samples_per_second, 4);
        std::memcpy(packed + 8, &format.bytes_per_second, 4);
        std::memcpy(packed + 12, &format.block_align, 2);
        std::memcpy(packed + 14, &format.bits_per_sample, 2);
        std::memcpy(packed + 16, &format.extra_size, 2);
        std::memcpy(out, packed, n);
    }
    if (written != nullptr) {
        *written = out != nullptr ? n : kFormatBytes;
    }
    return kDsOk;
}

int32_t EmulatedSoundBuffer::GetVolume(int32_t* out) {
    std::lock_guard<std::mutex> held(mixer().lock);
    if (out != nullptr) {
        *out = volume;
    }
    return kDsOk;
}

int32_t EmulatedSoundBuffer::GetPan(int32_t* out) {
    std::lock_guard<std::mutex> held(mixer().lock);
    if (out != nullptr) {
        *out = pan;
    }
    return kDsOk;
}

int32_t EmulatedSoundBuffer::GetFrequency(uint32_t* out) {
    std::lock_guard<std::mutex> held(mixer().lock);
    // Reports the rate in effect: a stored 0 means the format's own.
    if (out != nullptr) {
        *out = frequency != 0 ? frequency : format.samples_per_second;
    }
    return kDsOk;
}

int32_t EmulatedSoundBuffer::GetStatus(uint32_t* out) {
    if (out == nullptr) {
        return kDsInvalidArg;
    }
    // Looping is reported only while playing, because the flag keeps its last value after the
    // sound ends.
    std::lock_guard<std::mutex> held(mixer().lock);
    *out = playing ? (kDsbStatusPlaying | (looping ? kDsbStatusLooping : 0)) : 0;
    return kDsOk;
}

int32_t EmulatedSoundBuffer::Initialize(void*, const SoundBufferDesc*) {
    return kDsAlreadyInitialized;
}

// Hands out a staging copy rather than the live bytes, so the audio thread never mixes
// half-written samples; nothing is heard until Unlock. A range past the end wraps: in 1000 bytes,
// offset 900 and length 300 give parts of 100 and 200.
int32_t EmulatedSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* length1,
                                  void** part2, uint32_t* length2, uint32_t flags) {
    if (primary || part1 == nullptr || length1 == nullptr) {
        return kDsInvalidCall;
    }
    const uint32_t size = sample_bytes();
    if ((flags & kDsbLockFromWriteCursor) != 0) {
        // Must come before the lock is taken below, since GetCurrentPosition takes the same one.
        GetCurrentPosition(nullptr, &offset);
    }
    // Only the length is replaced; the offset stays, so a start past 0 still gives two parts.
    if ((flags & kDsbLockEntireBuffer) != 0) {
        bytes = size;
    }
    if (offset >= size || bytes > size) {
        return kDsInvalidArg;
    }
    // Added in 64 bits so that a large offset and length cannot wrap round and look as if they
    // fit.
    const uint32_t              first = offset + static_cast<uint64_t>(bytes) <= size ? bytes : size - offset;
    std::lock_guard<std::mutex> held(mixer().lock);
    const std::vector<uint8_t>& from = samples->bytes;
    // Filled with the present samples, so bytes the caller leaves alone come back unchanged at
    // Unlock.
    staging.assign(from.begin() + offset, from.begin() + offset + first);
    staging.insert(staging.end(), from.begin(), from.begin() + (bytes - first));
    // Remembered for Unlock, which is given only pointers and lengths. There is one staging area,
    // so a new Lock replaces the one before.
    staged_offset  = offset;
    staged_length1 = first;
    staged_length2 = bytes - first;
    *part1         = staging.data();
    *length1       = first;
    if (part2 != nullptr) {
        *part2 = first < bytes ? staging.data() + first : nullptr;
    }
    if (length2 != nullptr) {
        *length2 = bytes - first;
    }
    return kDsOk;
}

// Copies the staged bytes into the shared samples, from where the buffer and its duplicates play
// them.
int32_t EmulatedSoundBuffer::Unlock(void* part1, uint32_t length1, void* part2, uint32_t length2) {
    std::lock_guard<std::mutex> held(mixer().lock);
    // A pointer that is not the start of the current staging copy is accepted but writes nothing.
    if (part1 == nullptr || part1 != staging.data()) {
        return kDsOk;
    }
    std::vector<uint8_t>& to = samples->bytes;
    // The shorter length wins: the caller may commit less than it locked, but never more.
    std::memcpy(to.data() + staged_offset, staging.data(), std::min(length1, staged_length1));
    if (part2 != nullptr && part2 == staging.data() + staged_length1) {
        // The second part is the wrapped one, so it goes to the start of the buffer.
        std::memcpy(to.data(), staging.data() + staged_length1, std::min(length2, staged_length2));
    }
    // With both lengths at 0, a repeated Unlock copies nothing.
    staged_length1 = 0;
    staged_length2 = 0;
    return kDsOk;
}

// Starts from the current position without rewinding; on a buffer already playing it only changes
// whether it loops.
int32_t EmulatedSoundBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
    std::lock_guard<std::mutex> held(mixer().lock);
    playing = true;
    looping = (flags & kSoundPlayLooping) != 0;
    return kDsOk;
}

int32_t EmulatedSoundBuffer::SetCurrentPosition(uint32_t bytes) {
    if (primary) {
        return kDsInvalidCall;
    }
    std::lock_guard<std::mutex> held(mixer().lock);
    // Rounded down to a whole frame: with 4-byte frames, byte 10 gives frame 2. A place at or past
    // the end goes to 0, which keeps the position inside the samples as mix_buffer requires.
    const uint32_t              ba     = format.block_align;
    const uint32_t              frames = ba != 0 ? sample_bytes() / ba : 0;
    const uint32_t              at     = ba != 0 ? bytes / ba : 0;
    position                           = at < frames ? at : 0;
    return kDsOk;
}

int32_t EmulatedSoundBuffer::SetFormat(const SoundWaveFormat* f) {
    // A secondary buffer's format describes the bytes it already holds, so it stays fixed; on the
    // primary it is only stored for GetFormat.
    if (!primary) {
        return kDsInvalidCall;
    }
    if (f == nullptr) {
        return kDsInvalidArg;
    }
    format = *f;
    return kDsOk;
}

int32_t EmulatedSoundBuffer::SetVolume(int32_t v) {
    std::lock_guard<std::mutex> held(mixer().lock);
    // The top is 0, so a buffer can be made quieter than its samples but not louder.
    volume = std::clamp(v, -10000, 0);
    work_out_gains();
    return kDsOk;
}

int32_t EmulatedSoundBuffer::SetPan(int32_t p) {
    std::lock_guard<std::mutex> held(mixer().lock);
    // Negative is towards the left, positive towards the right; at either end the far side is
    // silent.
    pan = std::clamp(p, -10000, 10000);
    work_out_gains();
    return kDsOk;
}

int32_t EmulatedSoundBuffer::SetFrequency(uint32_t f) {
    std::lock_guard<std::mutex> held(mixer().lock);
    // Stored as given, so GetFrequency returns the same number; mix_buffer limits the rate when it
    // plays, and 0 goes back to the format's rate.
    frequency = f;
    return kDsOk;
}

// The position stays, so a later Play goes on from here.
int32_t EmulatedSoundBuffer::Stop() {
    std::lock_guard<std::mutex> held(mixer().lock);
    playing = false;
    return kDsOk;
}

// The samples lie in ordinary memory and are not lost, so there is nothing to bring back.
int32_t EmulatedSoundBuffer::Restore() {
    return kDsOk;
}

// From here on the lower-case methods pass straight through to their DirectSound-style twins,
// which do the locking and checking; taking the lock here as well would deadlock.
int32_t EmulatedSoundBuffer::get_current_position(uint32_t* play_cursor, uint32_t* write_cursor) {
    return GetCurrentPosition(play_cursor, write_cursor);
}
int32_t EmulatedSoundBuffer::lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* first_size,
                                  void** second, uint32_t* second_size, uint32_t flags) {
    return Lock(offset, bytes, first, first_size, second, second_size, flags);
}
int32_t EmulatedSoundBuffer::unlock(void* first, uint32_t first_size, void* second, uint32_t second_size) {
    return Unlock(first, first_size, second, second_size);
}
int32_t EmulatedSoundBuffer::play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    return Play(reserved, priority, flags);
}
int32_t EmulatedSoundBuffer::set_volume(int32_t v) {
    return SetVolume(v);
}
int32_t EmulatedSoundBuffer::set_pan(int32_t p) {
    return SetPan(p);
}
uint32_t EmulatedSoundBuffer::release() {
    return Release();
}
