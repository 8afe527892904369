// Sound files in whatever form mods and players give them (MP3, Ogg Vorbis, FLAC, wave files of any common
// coding, Ogg Opus), decoded from memory into interleaved floats, and into the 16-bit PCM wave file that the
// emulated sound device plays.
//
// The kind is read from the file's first bytes before its name, so that an MP3 saved as ".wav" still plays.
// FLAC, MP3 and Vorbis decode with libFLAC, libmpg123 and libvorbisfile; Opus packets with libopus under our
// own Ogg reader; wave files (RIFF, RIFX, Sony Wave64; PCM, float, A-law, µ-law, IMA and Microsoft ADPCM)
// with our own reader. Every byte is untrusted: a damaged stream ends the reading and keeps what came before
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum AudioKind : int32_t {
    kAudioNone   = 0,
    kAudioMp3    = 1,
    kAudioVorbis = 2,
    kAudioFlac   = 3,
    kAudioWave   = 4,
    kAudioOpus   = 5,
};

struct AudioDecoder;

AudioKind audio_kind_from_extension(const char* name);
// The kind the bytes show, else the name's.
AudioKind audio_kind_of(const uint8_t* bytes, size_t size, const char* name);

// An open decoder over the file's bytes, or none when no kind takes them or the decoder refuses them.
AudioDecoder* audio_decoder_open_memory(std::vector<uint8_t> bytes, const char* name);
// Interleaved floats of every channel, up to `frames` frames; 0 at the end.
size_t    audio_decoder_read_frames(AudioDecoder* decoder, float* out, size_t frames);
void      audio_decoder_close(AudioDecoder* decoder);
AudioKind audio_decoder_kind(const AudioDecoder* decoder);
int32_t   audio_decoder_rate(const AudioDecoder* decoder);
int32_t   audio_decoder_channels(const AudioDecoder* decoder);

// The most 16-bit samples a decoded file may hold. Sound effects and speech are short; a file past this is
// refused with a message rather than filling memory (music streams instead). Tests lower it.
inline constexpr uint64_t kDefaultDecodedSampleCap = 1ull << 25;
void                      set_decoded_sample_cap(uint64_t samples);
uint64_t                  decoded_sample_cap();

// The file as a 16-bit PCM wave file of 1 or 2 channels, empty when it does not decode.
std::vector<uint8_t> decode_to_wav(const char* name, const uint8_t* bytes, size_t length);

// Whether the device plays these bytes as they are: a RIFF wave of PCM, 1 or 2 channels, 8 or 16 bits.
bool is_device_wave(const uint8_t* bytes, size_t length);

// A game file as a wave file the device plays, in a block of the tagged allocator that the caller frees;
// none (length 0) when the file is missing, empty or does not decode.
void* load_replacement_sound(const char* name, uint32_t* length);
