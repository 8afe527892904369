// Sound: one 1,024-frame mix of the emulated device with 8 effect channels, 32 queued clips and 2 music-like
// streams; and decoding 3 minutes of Ogg Vorbis and FLAC through our decoders beside libvorbisfile's and
// libFLAC's own calls on the same bytes (time_vs_vorbisfile, time_vs_libflac: ours as a multiple of theirs).
#include <FLAC/stream_decoder.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/sound/port_audiodecode.h"
#include "port/sound/port_dsound.h"
#include "tools/fixture/fixture_sound.h"

namespace {

using bench_support::PairTimes;

// Stands in as the audio output opener: it reports success and opens nothing, so the mix can be
// driven by direct calls to mixer_render.
bool open_nothing() {
    return true;
}

// Returns a buffer that is already playing in a loop, or null when the device refuses it. The
// caller holds the reference and must release it.
EmulatedSoundBuffer* looping_buffer(EmulatedSoundDevice* device, uint32_t rate, uint16_t channels,
                                    uint32_t frames, int32_t volume, int32_t pan) {
    fixture::WavShape shape;
    shape.rate                      = rate;
    shape.channels                  = channels;
    shape.frames                    = frames;
    // The tone follows from the pan, so the effects differ in pitch: pan -4000 gives 37 * 6000 %
    // 900 = 600, hence 800 Hz, and pan 0 gives 300 Hz. Adding 10000 before the cast keeps the sum
    // from going negative for pans down to -10000.
    shape.hertz                     = 200 + 37 * static_cast<uint32_t>(pan + 10000) % 900;
    const std::vector<uint8_t> wave = fixture::write_wav(shape);
    // The wave's first 44 bytes are its header; the buffer is sized for, and filled with, only the
    // samples behind it.
    const uint32_t             data = static_cast<uint32_t>(wave.size() - 44);
    const SoundWaveFormat      format{
        1, channels, rate, rate * 2u * channels, static_cast<uint16_t>(2 * channels), 16, 0};
    SoundBufferDesc      desc{24, 0xC2, data, 0, &format};
    EmulatedSoundBuffer* b = nullptr;
    if (device->CreateSoundBuffer(&desc, &b, nullptr) != kDsOk) {
        return nullptr;
    }
    void*    p = nullptr;
    uint32_t n = 0;
    // The lock starts at 0 and spans the whole buffer, so it cannot wrap and no second region is
    // asked for.
    b->Lock(0, data, &p, &n, nullptr, nullptr, 0);
    std::memcpy(p, wave.data() + 44, n);
    b->Unlock(p, n, nullptr, 0);
    b->SetVolume(volume);
    b->SetPan(pan);
    b->Play(0, 0, kSoundPlayLooping);
    return b;
}

void BM_SoundMix1024Frames(benchmark::State& state) {
    // The opener is set before the device is created, and is taken away again only after the
    // device's release.
    set_audio_output_opener(&open_nothing);
    EmulatedSoundDevice* device = nullptr;
    if (create_sound_device(nullptr, &device, nullptr) != kDsOk) {
        state.SkipWithError("no sound device");
        return;
    }
    std::vector<EmulatedSoundBuffer*> buffers;
    for (int i = 0; i < 8; ++i) {  // effects: 22,050 Hz mono, each its own volume and pan
        // Lengths run from 2,205 to 4,305 frames, so the loops wrap at different moments instead
        // of all in the same block.
        buffers.push_back(looping_buffer(device, 22050, 1, 2205 + 300 * i, -200 * i, -4000 + 1000 * i));
    }
    for (int i = 0; i < 2; ++i) {  // music and speech: 44,100 Hz stereo rings
        buffers.push_back(looping_buffer(device, 44100, 2, 32768, -300 * i, 0));
    }
    // A clip lasts 64 blocks of 1,024 stereo frames. left counts the blocks until the next 32
    // clips are queued, which keeps the clip load even over the iterations.
    constexpr int32_t  kClipBlocks = 64;
    std::vector<float> out(2 * 1024);
    int32_t            left = 0;
    for (auto _ : state) {
        if (left == 0) {
            // Filling 32 clips of 131,072 floats each, 16 MiB in all, is kept out of the measured
            // time.
            state.PauseTiming();
            for (int c = 0; c < 32; ++c) {
                auto clip = std::make_shared<std::vector<float>>(2 * 1024 * kClipBlocks);
                // Each clip steps through the ramp at its own rate, c + 3, with quiet samples from
                // 0 to 0.0099: for clip 0, k = 34 gives 102 % 100 = 2, hence 0.0002.
                for (size_t k = 0; k < clip->size(); ++k) {
                    (*clip)[k] = 0.01f * static_cast<float>((k * (c + 3)) % 100) / 100.0f;
                }
                play_float_clip(std::move(clip), 0.5f);
            }
            left = kClipBlocks;
            state.ResumeTiming();
        }
        mixer_render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        --left;
    }
    // Items are frames, so the reported rate is frames mixed per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1024);
    for (EmulatedSoundBuffer* b : buffers) {
        if (b != nullptr) {
            b->Release();
        }
    }
    // The loop can stop with up to 63 blocks of the clips unplayed. Rendering 64 more plays them
    // out, so that they do not sound in a later run's mix.
    std::vector<float> drain(2 * 4096);
    for (int i = 0; i < kClipBlocks; ++i) {
        mixer_render(drain.data(), 1024);
    }
    device->Release();
    set_audio_output_opener(nullptr);
}
BENCHMARK(BM_SoundMix1024Frames)->Unit(benchmark::kMicrosecond);

// Three minutes of 44,100 Hz stereo, a tone our wave writer makes, encoded once by the reference tools.
const std::vector<uint8_t>& encoded(const char* kind) {
    // Both decode benchmarks share these, so the encoders run once per process. made is set before
    // the work, so a failed attempt is not repeated and leaves both vectors empty.
    static std::vector<uint8_t> ogg, flac;
    static bool                 made = false;
    if (!made) {
        made = true;
        fixture::WavShape shape;
        shape.rate                      = 44100;
        shape.channels                  = 2;
        shape.frames                    = 44100 * 180;
        const std::vector<uint8_t> wave = fixture::write_wav(shape);
        // The process id in the name keeps benches running at the same time out of each other's
        // files.
        const std::string dir = plat::with_trailing_separator(plat::temp_folder()) + "vantrell-sound-bench-" +
                                std::to_string(plat::current_process_id()) + "/";
        plat::create_directories(dir);
        plat::write_file_atomic(dir + "in.wav", wave.data(), wave.size());
        // The && chain yields 0 only if both encoders succeed; if either fails, neither file is
        // read.
        if (std::system(
                ("cd '" + dir + "' && oggenc -Q -o a.ogg in.wav && flac -s -f -o a.flac in.wav").c_str()) ==
            0) {
            plat::read_file(dir + "a.ogg", ogg);
            plat::read_file(dir + "a.flac", flac);
        }
        for (const char* f : {"in.wav", "a.ogg", "a.flac"}) {
            plat::remove_file(dir + f);
        }
        plat::remove_directory(dir);
    }
    return std::strcmp(kind, "ogg") == 0 ? ogg : flac;
}

// Counts frames, not samples, until a read returns 0. A decoder that does not open also gives 0,
// which decode_beside rejects as too short.
size_t decode_ours(const std::vector<uint8_t>& bytes, const char* name) {
    AudioDecoder* d = audio_decoder_open_memory(bytes, name);
    if (d == nullptr) {
        return 0;
    }
    std::vector<float> out(2 * 4096);
    size_t             total = 0;
    while (size_t n = audio_decoder_read_frames(d, out.data(), 4096)) {
        total += n;
    }
    audio_decoder_close(d);
    return total;
}

// A read position over bytes it does not own; they must outlive the decoder reading through it.
// Both reference decoders use it.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t                      at = 0;
};

// Follows fread's contract: it returns whole items, not bytes, and 0 at the end of the data.
size_t vorbis_read(void* to, size_t size, size_t count, void* source) {
    auto*        m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(to, m->bytes->data() + m->at, n);
    m->at += n;
    return size == 0 ? 0 : n / size;
}

// libvorbisfile as its own documentation uses it: floats per channel, interleaved into one buffer as ours
// are.
size_t decode_vorbisfile(const std::vector<uint8_t>& bytes) {
    Memory         m{&bytes};
    OggVorbis_File file;
    // Without a seek callback libvorbisfile treats the source as a plain stream, and without a
    // close callback the bytes stay the caller's.
    if (ov_open_callbacks(&m, &file, nullptr, 0, {&vorbis_read, nullptr, nullptr, nullptr}) != 0) {
        return 0;
    }
    std::vector<float> out(2 * 4096);
    size_t             total   = 0;
    int                section = 0;
    for (;;) {
        float**    pcm = nullptr;
        // pcm points into the library's own memory and holds until the next call. n may be below
        // 4,096; 0 is the end, and a negative error also stops the loop, leaving a short total.
        const long n   = ov_read_float(&file, &pcm, 4096, &section);
        if (n <= 0) {
            break;
        }
        for (long i = 0; i < n; ++i) {
            out[2 * i]     = pcm[0][i];
            out[2 * i + 1] = pcm[1][i];
        }
        benchmark::DoNotOptimize(out.data());
        total += static_cast<size_t>(n);
    }
    ov_clear(&file);
    return total;
}

// Passed to libFLAC as client data, so the read and write callbacks share one position, one output
// buffer and one count.
struct FlacRun {
    Memory             memory;
    std::vector<float> out;
    size_t             total = 0;
};

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                        void* data) {
    auto*        run = static_cast<FlacRun*>(data);
    // On entry *bytes is the room in the buffer, on return the bytes delivered.
    const size_t n   = std::min(*bytes, run->memory.bytes->size() - run->memory.at);
    std::memcpy(buffer, run->memory.bytes->data() + run->memory.at, n);
    run->memory.at += n;
    *bytes = n;
    // A short last read still continues: with 100 bytes left, this call delivers 100 and the next
    // one, delivering none, reports the end.
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                  : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* data) {
    auto*        run = static_cast<FlacRun*>(data);
    const size_t n   = frame->header.blocksize;
    run->out.resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
        // Scales 16-bit samples to the range from -1 up to just below 1: -32768 becomes -1.0 and
        // 16384 becomes 0.5.
        run->out[2 * i]     = static_cast<float>(buffer[0][i] / 32768.0);
        run->out[2 * i + 1] = static_cast<float>(buffer[1][i] / 32768.0);
    }
    benchmark::DoNotOptimize(run->out.data());
    run->total += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC refuses to initialise without an error callback. Lost audio shows up in the frame count
// instead.
void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// libFLAC's stream decoder over the same memory, converting to floats as ours does.
size_t decode_libflac(const std::vector<uint8_t>& bytes) {
    FlacRun              run{{&bytes}, {}};
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    if (FLAC__stream_decoder_init_stream(d, &flac_read, nullptr, nullptr, nullptr, nullptr, &flac_write,
                                         nullptr, &flac_error, &run) == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        // Runs the read and write callbacks until the data ends; run.total stays 0 if the
        // initialisation failed.
        FLAC__stream_decoder_process_until_end_of_stream(d);
    }
    FLAC__stream_decoder_delete(d);
    return run.total;
}

// Times both decoders on the same encoded bytes and reports only if their frame counts agree.
template <typename Reference>
void decode_beside(benchmark::State& state, const char* kind, const char* name, Reference reference,
                   const char* reference_name) {
    const std::vector<uint8_t>& bytes = encoded(kind);
    if (bytes.empty()) {
        state.SkipWithError("oggenc or flac did not encode the bench's sound (tools/install-deps)");
        return;
    }
    PairTimes times;
    size_t    ours = 0, theirs = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { ours = decode_ours(bytes, name); }, [&] { theirs = reference(bytes); });
    }
    // Equal counts alone would let two failures pass as 0 and 0, so at least 179 of the 180
    // seconds, 7,893,900 frames, must come out.
    if (ours != theirs || ours < 44100u * 179) {
        state.SkipWithError("the decoders disagree on the length");
        return;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ours));
    bench_support::report_time(state, times, reference_name);
}

void BM_SoundDecodeVorbis3Minutes(benchmark::State& state) {
    decode_beside(state, "ogg", "a.ogg", &decode_vorbisfile, "vorbisfile");
}
BENCHMARK(BM_SoundDecodeVorbis3Minutes)->Unit(benchmark::kMillisecond);

void BM_SoundDecodeFlac3Minutes(benchmark::State& state) {
    decode_beside(state, "flac", "a.flac", &decode_libflac, "libflac");
}
BENCHMARK(BM_SoundDecodeFlac3Minutes)->Unit(benchmark::kMillisecond);

}  // namespace
