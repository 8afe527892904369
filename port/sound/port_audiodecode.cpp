/*
 * Turns whole sound files held in memory into interleaved floats, and on request into a 16-bit
 * wave image of one or two channels. The kind is picked from the file's first bytes, with its name
 * as the fallback, and a matching source then parses the header and is pulled for frames until it
 * runs dry. Sources keep raw pointers into the bytes their decoder object owns, so those bytes
 * must neither move nor change while it is open. A source's open must succeed before its first
 * read, because reading divides and strides by the channel count found there.
 */
#include "port/sound/port_audiodecode.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <opus/opus_multistream.h>
#include <vorbis/vorbisfile.h>

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/base/gamedata.h"
#include "port/base/port_alloc.h"
#include "port/base/port_log.h"
#include "port/sound/port_channel_fold.h"

namespace {

const PortLogChannel kFrontLog = {"vantrell_front.log", kLogFresh, ""};

// Counts single output samples after folding, not frames: a stereo second at 48000 Hz uses 96000
// of it. Atomic, so it can be set while another thread decodes.
std::atomic<uint64_t> g_sample_cap{kDefaultDecodedSampleCap};

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
    // The top byte is widened before its shift, since a byte of 0x80 or more moved up 24 places
    // would run into the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const uint8_t* p) {
    return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}
uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// What every kind's decoder gives: frames of floats, pulled in pieces.
class Source {
public:
    // Sources are deleted through a pointer to this base, so the destructor must be virtual for
    // the library handles in the derived classes to be released.
    virtual ~Source()                              = default;
    // The output must have room for frames times channels floats. The result counts frames, and
    // zero means there is nothing more to give.
    virtual size_t read(float* out, size_t frames) = 0;
    int32_t        rate                            = 0;
    int32_t        channels                        = 0;
};

// A source that decodes in pieces into `pending`, handed out from `taken` on.
class PendingSource : public Source {
public:
    // Serves what is left in the buffer first and decodes again only once it is drained, so a
    // piece larger than the request carries over to the next call. With 1152 frames pending and
    // 1000 asked for, 152 stay for later. The channel count must already be set, as it is the
    // divisor here.
    size_t read(float* out, size_t frames) override {
        size_t given = 0;
        while (given < frames) {
            const size_t have = (pending.size() - taken) / static_cast<size_t>(channels);
            if (have == 0) {
                // The buffer is emptied before more is decoded, because the decoders append to its
                // end and would otherwise make it grow over the whole file.
                pending.clear();
                taken = 0;
                if (ended || !decode_more()) {
                    // The end is remembered, so later reads return zero without calling into a
                    // decoder that has already stopped.
                    ended = true;
                    break;
                }
                continue;
            }
            const size_t n = std::min(have, frames - given);
            std::memcpy(out + given * channels, pending.data() + taken, n * channels * sizeof(float));
            taken += n * channels;
            given += n;
        }
        return given;
    }

protected:
    // Adds decoded samples to `pending`; false at the end or on damage.
    virtual bool       decode_more() = 0;
    std::vector<float> pending;
    // Counted in floats, not frames, and moved by whole frames, so it stays on a frame boundary.
    size_t             taken = 0;
    bool               ended = false;
};

// --- wave files: RIFF (little-endian), RIFX (big-endian), Sony Wave64 ------------------------------------

const uint8_t kW64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                              0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

// Undoes the bit toggling of A-law, then rebuilds the magnitude from a 4-bit mantissa and a 3-bit
// segment. A set top bit means positive here, the reverse of the u-law routine below. Byte 0xD5
// becomes 0x80, segment 0, magnitude 8, so the result is 8 / 32768.
float alaw_to_float(uint8_t a) {
    a ^= 0x55;
    int32_t       t   = (a & 0x0F) << 4;
    const int32_t seg = (a & 0x70) >> 4;
    if (seg == 0) {
        t += 8;
    } else {
        t = (t + 0x108) << (seg - 1);
    }
    return static_cast<float>((a & 0x80) ? t : -t) / 32768.0f;
}

// u-law stores its bits inverted and its magnitude with a bias of 0x84, which is added before the
// segment shift and taken off after it. Byte 0xFF gives exactly 0, and byte 0x00 gives 252 << 7 =
// 32256, less 132, so -32124 / 32768.
float ulaw_to_float(uint8_t u) {
    u         = static_cast<uint8_t>(~u);
    int32_t t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<float>((u & 0x80) ? (0x84 - t) : (t - 0x84)) / 32768.0f;
}

const int32_t kImaSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int32_t kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Advances one channel by one nibble: bits 0 to 2 add a quarter, a half and the whole of the step
// to a base of an eighth, and bit 3 is the sign. From predictor 0 and index 0, nibble 7 gives 0 +
// 1 + 3 + 7 = 11 and moves the index to 8. Both values belong to the caller and must be carried
// from nibble to nibble.
int16_t ima_step(int32_t& predictor, int32_t& index, uint8_t nibble) {
    const int32_t step = kImaSteps[index];
    int32_t       diff = step >> 3;
    if (nibble & 1) {
        diff += step >> 2;
    }
    if (nibble & 2) {
        diff += step >> 1;
    }
    if (nibble & 4) {
        diff += step;
    }
    predictor = std::clamp(predictor + ((nibble & 8) ? -diff : diff), -32768, 32767);
    // Held within the 89 steps of the table, since the next call uses the index unchecked.
    index     = std::clamp(index + kImaIndex[nibble], 0, 88);
    return static_cast<int16_t>(predictor);
}

// Step factors in 256ths, looked up by the raw 4-bit nibble: small nibbles shrink the step (230 /
// 256) and large ones grow it, up to 768 / 256 = 3 times.
const int32_t kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                   768, 614, 512, 409, 307, 230, 230, 230};
const int32_t kMsCoef1[7]       = {256, 512, 0, 192, 240, 460, 392};
const int32_t kMsCoef2[7]       = {0, -256, 0, 64, 0, -208, -232};

// Reads samples straight out of the file's bytes. Plain formats are addressed by frame number,
// while the two ADPCM formats go through a buffer of one decoded block.
class WaveSource : public Source {
public:
    // Walks the chunks until the data chunk, then checks the format. The format chunk has to come
    // before the data, because the walk stops there; a file with them the other way round is
    // refused.
    bool open(const uint8_t* file, size_t size) {
        const bool w64  = size >= 40 && std::memcmp(file, kW64Riff, 16) == 0;
        const bool rifx = size >= 12 && std::memcmp(file, "RIFX", 4) == 0;
        if (!w64 && !(size >= 12 && (std::memcmp(file, "RIFF", 4) == 0 || rifx) &&
                      std::memcmp(file + 8, "WAVE", 4) == 0)) {
            return false;
        }
        // Must be set before the format fields are read, as u16 and u32 choose their byte order by
        // it.
        big_endian_            = rifx;
        const size_t   header  = w64 ? 24 : 8;
        size_t         at      = w64 ? 40 : 12;
        const uint8_t* fmt     = nullptr;
        size_t         fmt_len = 0;
        while (at + header <= size) {
            const uint8_t* h   = file + at;
            uint64_t       len = w64 ? le64(h + 16) : (rifx ? be32(h + 4) : le32(h + 4));
            if (w64) {
                // A Wave64 length counts its own 24-byte chunk header, unlike the RIFF kinds, so a
                // smaller one is damage and would wrap around in the subtraction below.
                if (len < 24) {
                    break;
                }
                len -= 24;
            }
            const size_t body  = at + header;
            // Cannot wrap, since the loop condition has already placed the whole chunk header
            // inside the file.
            const size_t avail = size - body;
            if (std::memcmp(h, "fmt ", 4) == 0) {
                if (len > avail) {
                    break;
                }
                fmt     = file + body;
                fmt_len = static_cast<size_t>(len);
            } else if (std::memcmp(h, "data", 4) == 0) {
                // A cut file keeps the samples it still holds.
                data_     = file + body;
                data_len_ = static_cast<size_t>(std::min<uint64_t>(len, avail));
                break;
            }
            if (len > avail) {
                break;
            }
            at = body + static_cast<size_t>(len);
            // Chunks start on 8-byte boundaries in Wave64 and on even ones in RIFF: an end at 45
            // moves on to 48 or to 46.
            at = w64 ? (at + 7) & ~size_t{7} : at + (at & 1);
        }
        if (fmt == nullptr || fmt_len < 16 || data_ == nullptr) {
            return false;
        }
        tag_         = u16(fmt);
        channels     = u16(fmt + 2);
        // Capped so that a rate above the signed range does not turn negative in the cast.
        rate         = static_cast<int32_t>(std::min<uint32_t>(u32(fmt + 4), INT32_MAX));
        block_align_ = u16(fmt + 12);
        bits_        = u16(fmt + 14);
        if (tag_ == 0xFFFE && fmt_len >= 26) {  // extensible: the sub-format's first two bytes are the tag
            tag_ = u16(fmt + 24);
        }
        // The limit of 8 channels also protects the ADPCM decoder, whose per-channel state sits in
        // arrays of 8.
        if (channels < 1 || channels > 8 || rate < 1) {
            return false;
        }
        switch (tag_) {
            case 1:
                if (bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32) {
                    return false;
                }
                frame_bytes_ = static_cast<size_t>(bits_ / 8) * channels;
                break;
            case 3:
                if (bits_ != 32 && bits_ != 64) {
                    return false;
                }
                frame_bytes_ = static_cast<size_t>(bits_ / 8) * channels;
                break;
            case 6:
            case 7:
                frame_bytes_ = channels;
                break;
            case 0x11:
                // A block needs its 4-byte header per channel and at least one 4-byte group per
                // channel, so 8 bytes for mono and 16 for stereo. This also keeps the block size
                // from being zero, without which the block index would never advance through the
                // data.
                if (block_align_ < 4u * channels + 4u * channels || (block_align_ % (4 * channels)) != 0) {
                    return false;
                }
                block_frames_ = (block_align_ - 4u * channels) * 2u / channels + 1u;
                break;
            case 2:
                if (block_align_ < 7u * channels) {
                    return false;
                }
                block_frames_ = (block_align_ - 7u * channels) * 2u / channels + 2u;
                break;
            default:
                return false;
        }
        return true;
    }

    size_t read(float* out, size_t frames) override {
        if (tag_ == 2 || tag_ == 0x11) {
            return read_adpcm(out, frames);
        }
        // Rounded down, so a partial frame at the end of a cut file is left out. The position
        // never passes this total, which keeps the subtraction below from wrapping.
        const size_t total = data_len_ / frame_bytes_;
        const size_t n     = std::min(frames, total - next_frame_);
        for (size_t f = 0; f < n; ++f) {
            const uint8_t* p = data_ + (next_frame_ + f) * frame_bytes_;
            for (int32_t c = 0; c < channels; ++c) {
                out[f * channels + c] = sample(p, c);
            }
        }
        next_frame_ += n;
        return n;
    }

private:
    uint16_t u16(const uint8_t* p) const { return big_endian_ ? be16(p) : le16(p); }
    uint32_t u32(const uint8_t* p) const { return big_endian_ ? be32(p) : le32(p); }

    // Takes one channel's sample out of an interleaved frame and scales it to about -1 to 1. Only
    // tags that open accepted reach it, with ADPCM already handled elsewhere.
    float sample(const uint8_t* frame, int32_t c) const {
        switch (tag_) {
            case 6:
                return alaw_to_float(frame[c]);
            case 7:
                return ulaw_to_float(frame[c]);
            case 3:
                if (bits_ == 32) {
                    // The bits are put together as an integer in the file's byte order and then
                    // copied into the float, which also avoids an unaligned read. Infinities and
                    // NaN become silence, so they cannot spread through later mixing.
                    const uint32_t v = u32(frame + 4 * c);
                    float          f;
                    std::memcpy(&f, &v, 4);
                    return std::isfinite(f) ? f : 0.0f;
                } else {
                    const uint8_t* p = frame + 8 * c;
                    uint64_t v = big_endian_ ? (static_cast<uint64_t>(be32(p)) << 32) | be32(p + 4) : le64(p);
                    double   d;
                    std::memcpy(&d, &v, 8);
                    return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
                }
            default:
                break;
        }
        const int32_t  bytes = bits_ / 8;
        const uint8_t* p     = frame + bytes * c;
        // 8-bit wave samples are unsigned with silence at 128, so they cannot take the signed path
        // below.
        if (bytes == 1) {
            return (static_cast<int32_t>(p[0]) - 128) / 128.0f;
        }
        // Signed, any width: gathered into the top of 32 bits.
        uint32_t v = 0;
        // Bytes are taken from the most significant down, whichever order the file has. Once
        // shifted to the top, the sample's sign bit is the sign bit of the 32-bit value, so no
        // width needs its own sign extension: 16-bit 0x8000 becomes 0x80000000 and gives -1.0.
        for (int32_t i = 0; i < bytes; ++i) {
            const uint8_t b = big_endian_ ? p[i] : p[bytes - 1 - i];
            v               = (v << 8) | b;
        }
        v <<= 8 * (4 - bytes);
        return static_cast<float>(static_cast<int32_t>(v) / 2147483648.0);
    }

    // Decodes the next ADPCM block into `block_`; false when no whole block header is left.
    bool decode_block() {
        const size_t at = block_index_ * block_align_;
        if (at >= data_len_) {
            return false;
        }
        // The last block may be cut short; as many samples as its bytes hold are still decoded.
        const size_t   len = std::min<size_t>(block_align_, data_len_ - at);
        const uint8_t* b   = data_ + at;
        // Moves on before the header is checked, so a block too short to decode is not tried again
        // on the next read.
        ++block_index_;
        block_.clear();
        const int32_t ch = channels;
        if (tag_ == 0x11) {
            if (len < 4u * ch) {
                return false;
            }
            int32_t pred[8], index[8];
            for (int32_t c = 0; c < ch; ++c) {
                pred[c]  = static_cast<int16_t>(le16(b + 4 * c));
                // The index comes from the file and goes straight into the step table, so it is
                // clamped first.
                index[c] = std::clamp<int32_t>(b[4 * c + 2], 0, 88);
            }
            // After the headers, the channels take turns with 4-byte groups of 8 nibbles, and the
            // header's predictor is itself the first frame. A stereo block of 1024 bytes has (1024
            // - 8) / 8 = 127 groups, which makes 1 + 127 * 8 = 1017 frames.
            const size_t groups = (len - 4u * ch) / (4u * ch);
            block_.assign((1 + groups * 8) * ch, 0.0f);
            for (int32_t c = 0; c < ch; ++c) {
                block_[c] = pred[c] / 32768.0f;
            }
            for (size_t g = 0; g < groups; ++g) {
                for (int32_t c = 0; c < ch; ++c) {
                    const uint8_t* q = b + 4 * ch + (g * ch + c) * 4;
                    for (int32_t i = 0; i < 8; ++i) {
                        // IMA stores the earlier sample in the low nibble; the Microsoft format
                        // further down does the opposite.
                        const uint8_t nibble             = (i & 1) ? (q[i / 2] >> 4) : (q[i / 2] & 0x0F);
                        block_[(1 + g * 8 + i) * ch + c] = ima_step(pred[c], index[c], nibble) / 32768.0f;
                    }
                }
            }
            return true;
        }
        if (len < 7u * ch) {
            return false;
        }
        int32_t coef1[8], coef2[8], delta[8], s1[8], s2[8];
        // The header is stored field by field, not channel by channel: one predictor byte for each
        // channel, then the 16-bit steps, then the newer samples, then the older ones, 7 bytes per
        // channel in all.
        for (int32_t c = 0; c < ch; ++c) {
            // Limited to the 7 coefficient pairs of the tables, since the byte comes from the
            // file.
            const int32_t p = std::min<int32_t>(b[c], 6);
            coef1[c]        = kMsCoef1[p];
            coef2[c]        = kMsCoef2[p];
            delta[c]        = static_cast<int16_t>(le16(b + ch + 2 * c));
            s1[c]           = static_cast<int16_t>(le16(b + 3 * ch + 2 * c));
            s2[c]           = static_cast<int16_t>(le16(b + 5 * ch + 2 * c));
        }
        const size_t nibbles = (len - 7u * ch) * 2;
        block_.reserve((2 + nibbles / ch) * ch);
        // The older sample is played first, so s2 goes out ahead of s1. These two frames come on
        // top of the nibbles: a mono block of 256 bytes gives 2 + (256 - 7) * 2 = 500 frames.
        for (int32_t c = 0; c < ch; ++c) {
            block_.push_back(s2[c] / 32768.0f);
        }
        for (int32_t c = 0; c < ch; ++c) {
            block_.push_back(s1[c] / 32768.0f);
        }
        // Takes one nibble per channel each round and stops before an incomplete frame, so the
        // buffer holds whole frames only.
        for (size_t n = 0; n + ch <= nibbles; n += ch) {
            for (int32_t c = 0; c < ch; ++c) {
                const size_t  k      = n + c;
                const uint8_t byte   = b[7 * ch + k / 2];
                int32_t       nibble = (k & 1) ? (byte & 0x0F) : (byte >> 4);
                // Turns the 4-bit value into -8 to 7. The adaptation table is still indexed by the
                // raw bits, which the mask below brings back.
                if (nibble & 8) {
                    nibble -= 16;
                }
                // The coefficients are in 256ths: the pair 512 and -256 means twice the last
                // sample less the one before, so 100 after 90 predicts 110.
                const int32_t predicted = (s1[c] * coef1[c] + s2[c] * coef2[c]) >> 8;
                const int32_t value     = std::clamp(predicted + nibble * delta[c], -32768, 32767);
                // The history shifts in this order, or the previous sample would be lost before it
                // was saved.
                s2[c]                   = s1[c];
                s1[c]                   = value;
                // Hostile blocks grow the step by up to 3 times a sample; bounded as other decoders bound it,
                // far above what a real file reaches, so the next product stays inside 32 bits.
                delta[c] = static_cast<int32_t>(std::clamp<int64_t>(
                    int64_t{kMsAdaptation[nibble & 0x0F]} * delta[c] / 256, 16, INT32_MAX / 768));
                block_.push_back(value / 32768.0f);
            }
        }
        return true;
    }

    // Works like PendingSource::read, but on one block at a time; the channel count turns the
    // buffer's floats into frames.
    size_t read_adpcm(float* out, size_t frames) {
        size_t given = 0;
        while (given < frames) {
            const size_t have = (block_.size() - block_taken_) / channels;
            if (have == 0) {
                block_taken_ = 0;
                if (!decode_block()) {
                    // At the end of the data decode_block returns before it clears the buffer.
                    // With the position already back at 0, the last block would be played again by
                    // the next read if it were left here.
                    block_.clear();
                    break;
                }
                continue;
            }
            const size_t n = std::min(have, frames - given);
            std::memcpy(out + given * channels, block_.data() + block_taken_, n * channels * sizeof(float));
            block_taken_ += n * channels;
            given += n;
        }
        return given;
    }

    bool               big_endian_   = false;
    const uint8_t*     data_         = nullptr;
    size_t             data_len_     = 0;
    uint16_t           tag_          = 0;
    uint16_t           bits_         = 0;
    uint32_t           block_align_  = 0;
    size_t             frame_bytes_  = 0;
    // In frames and used by the plain formats; ADPCM keeps its place in block_index_ and
    // block_taken_.
    size_t             next_frame_   = 0;
    uint32_t           block_frames_ = 0;
    size_t             block_index_  = 0;
    std::vector<float> block_;
    // Counted in floats, always a multiple of the channel count.
    size_t             block_taken_ = 0;
};

// --- FLAC -----------------------------------------------------------------------------------------------

class FlacSource : public PendingSource {
public:
    ~FlacSource() override {
        if (decoder_ != nullptr) {
            FLAC__stream_decoder_delete(decoder_);
        }
    }
    bool open(const uint8_t* file, size_t size) {
        file_    = file;
        size_    = size;
        decoder_ = FLAC__stream_decoder_new();
        if (decoder_ == nullptr || FLAC__stream_decoder_init_stream(
                                       decoder_, &FlacSource::read_cb, nullptr, nullptr, nullptr, nullptr,
                                       &FlacSource::write_cb, &FlacSource::metadata_cb, &FlacSource::error_cb,
                                       this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            return false;
        }
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || rate < 1 || channels < 1 ||
            channels > 8 || bits_ < 4 || bits_ > 32) {
            return false;
        }
        return true;
    }

private:
    bool decode_more() override {
        const size_t before = pending.size();
        while (pending.size() == before) {
            if (failed_ || !FLAC__stream_decoder_process_single(decoder_) ||
                FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM) {
                return pending.size() != before;
            }
        }
        return true;
    }
    static FLAC__StreamDecoderReadStatus read_cb(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                 size_t* bytes, void* data) {
        auto*        self = static_cast<FlacSource*>(data);
        const size_t n    = std::min(*bytes, self->size_ - self->at_);
        if (n != 0) {  // an empty file has no bytes to point at
            std::memcpy(buffer, self->file_ + self->at_, n);
        }
        self->at_ += n;
        *bytes = n;
        return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                      : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    static FLAC__StreamDecoderWriteStatus write_cb(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const buffer[], void* data) {
        auto* self = static_cast<FlacSource*>(data);
        // A frame whose layout differs from the stream's header is damage: the stream ends before it.
        if (static_cast<int32_t>(frame->header.channels) != self->channels ||
            static_cast<int32_t>(frame->header.bits_per_sample) != self->bits_) {
            self->failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        const double scale = 1.0 / static_cast<double>(1ull << (self->bits_ - 1));
        const size_t n     = frame->header.blocksize;
        const size_t start = self->pending.size();
        self->pending.resize(start + n * self->channels);
        for (size_t i = 0; i < n; ++i) {
            for (int32_t c = 0; c < self->channels; ++c) {
                self->pending[start + i * self->channels + c] = static_cast<float>(buffer[c][i] * scale);
            }
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    static void metadata_cb(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data) {
        auto* self = static_cast<FlacSource*>(data);
        if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
            self->rate     = static_cast<int32_t>(m->data.stream_info.sample_rate);
            self->channels = static_cast<int32_t>(m->data.stream_info.channels);
            self->bits_    = static_cast<int32_t>(m->data.stream_info.bits_per_sample);
        }
    }
    static void error_cb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder_ = nullptr;
    const uint8_t*       file_    = nullptr;
    size_t               size_    = 0;
    size_t               at_      = 0;
    int32_t              bits_    = 0;
    bool                 failed_  = false;
};

// --- MP3 ------------------------------------------------------------------------------------------------

class Mp3Source : public PendingSource {
public:
    ~Mp3Source() override {
        if (handle_ != nullptr) {
            mpg123_delete(handle_);
        }
    }
    bool open(const uint8_t* file, size_t size) {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        handle_ = mpg123_new(nullptr, nullptr);
        if (handle_ == nullptr) {
            return false;
        }
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t      count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i) {
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        }
        if (mpg123_open_feed(handle_) != MPG123_OK || mpg123_feed(handle_, file, size) != MPG123_OK) {
            return false;
        }
        // The format is known once the first frame is read; what it decodes is kept for the first read.
        for (;;) {
            const int r = step();
            if (r == MPG123_NEW_FORMAT) {
                long rate_ = 0;
                int  ch = 0, enc = 0;
                mpg123_getformat(handle_, &rate_, &ch, &enc);
                rate     = static_cast<int32_t>(rate_);
                channels = ch;
                return rate > 0 && ch > 0 && enc == MPG123_ENC_FLOAT_32;
            }
            if (r != MPG123_OK) {
                return false;
            }
        }
    }

private:
    int step() {
        unsigned char* audio = nullptr;
        size_t         bytes = 0;
        off_t          num   = 0;
        const int      r     = mpg123_decode_frame(handle_, &num, &audio, &bytes);
        if ((r == MPG123_OK || r == MPG123_NEW_FORMAT) && audio != nullptr && bytes > 0) {
            const size_t n     = bytes / sizeof(float);
            const size_t start = pending.size();
            pending.resize(start + n);
            std::memcpy(pending.data() + start, audio, n * sizeof(float));
        }
        return r;
    }
    bool decode_more() override {
        const size_t before = pending.size();
        while (pending.size() == before) {
            const int r = step();
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
                return pending.size() != before;
            }
        }
        return true;
    }
    mpg123_handle* handle_ = nullptr;
};

// --- Ogg Vorbis -----------------------------------------------------------------------------------------

class VorbisSource : public Source {
public:
    ~VorbisSource() override {
        if (opened_) {
            ov_clear(&file_);
        }
    }
    bool open(const uint8_t* bytes, size_t size) {
        bytes_                  = bytes;
        size_                   = size;
        const ov_callbacks call = {&VorbisSource::read_cb, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(this, &file_, nullptr, 0, call) != 0) {
            return false;
        }
        opened_                = true;
        const vorbis_info* inf = ov_info(&file_, -1);
        if (inf == nullptr || inf->channels < 1 || inf->channels > 255 || inf->rate < 1 ||
            inf->rate > INT32_MAX) {
            return false;
        }
        rate     = static_cast<int32_t>(inf->rate);
        channels = inf->channels;
        return true;
    }
    size_t read(float* out, size_t frames) override {
        size_t given = 0;
        while (given < frames) {
            float**    pcm     = nullptr;
            int        section = 0;
            const long n       = ov_read_float(&file_, &pcm,
                                               static_cast<int>(std::min<size_t>(frames - given, 4096)), &section);
            if (n == OV_HOLE) {
                continue;
            }
            // A new chained section may change the layout; the reading ends there, as at damage.
            const vorbis_info* inf = ov_info(&file_, -1);
            if (n <= 0 || inf == nullptr || inf->channels != channels) {
                break;
            }
            for (long i = 0; i < n; ++i) {
                for (int32_t c = 0; c < channels; ++c) {
                    out[(given + i) * channels + c] = pcm[c][i];
                }
            }
            given += static_cast<size_t>(n);
        }
        return given;
    }

private:
    static size_t read_cb(void* ptr, size_t size, size_t count, void* data) {
        auto*        self = static_cast<VorbisSource*>(data);
        const size_t want = size * count;
        const size_t n    = std::min(want, self->size_ - self->at_);
        if (n != 0) {  // an empty file has no bytes to point at
            std::memcpy(ptr, self->bytes_ + self->at_, n);
        }
        self->at_ += n;
        return size != 0 ? n / size : 0;
    }

    OggVorbis_File file_{};
    bool           opened_ = false;
    const uint8_t* bytes_  = nullptr;
    size_t         size_   = 0;
    size_t         at_     = 0;
};

// --- Ogg Opus: our own page and packet reader over libopus ----------------------------------------------

class OggOpusReader : public PendingSource {
public:
    ~OggOpusReader() override {
        if (decoder_ != nullptr) {
            opus_multistream_decoder_destroy(decoder_);
        }
    }
    bool open(const uint8_t* file, size_t size) {
        file_ = file;
        size_ = size;
        std::vector<uint8_t> head;
        if (!read_page(0) || !next_packet(head) || head.size() <= 18 ||
            std::memcmp(head.data(), "OpusHead", 8) != 0 || head[8] >= 16) {
            return false;
        }
        channels  = head[9];
        pre_skip_ = le16(head.data() + 10);
        gain_     = static_cast<float>(std::pow(10.0, static_cast<int16_t>(le16(head.data() + 16)) / 5120.0));
        int32_t streams = 1, coupled = 0;
        uint8_t mapping[255] = {0, 1};
        if (head[18] != 0) {
            if (channels < 1 || head.size() < 21u + channels) {
                return false;
            }
            streams = head[19];
            coupled = head[20];
            std::memcpy(mapping, head.data() + 21, channels);
        } else {
            if (channels != 1 && channels != 2) {
                return false;
            }
            coupled = channels == 2 ? 1 : 0;
        }
        int error = 0;
        decoder_  = opus_multistream_decoder_create(48000, channels, streams, coupled, mapping, &error);
        if (decoder_ == nullptr || error != OPUS_OK) {
            return false;
        }
        std::vector<uint8_t> comments;
        next_packet(comments);
        rate = 48000;
        decoded_.resize(static_cast<size_t>(channels) * 5760);
        return true;
    }

private:
    bool read_page(size_t at) {
        if (at > size_ || size_ - at < 27 || std::memcmp(file_ + at, "OggS", 4) != 0) {
            return false;
        }
        const size_t segments = file_[at + 26];
        if (size_ - at - 27 < segments) {
            return false;
        }
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += file_[at + 27 + i];
        }
        if (size_ - at - 27 - segments < body) {
            return false;
        }
        lacing_.assign(file_ + at + 27, file_ + at + 27 + segments);
        next_lacing_ = 0;
        data_at_     = at + 27 + segments;
        next_page_   = data_at_ + body;
        return true;
    }
    bool next_packet(std::vector<uint8_t>& packet) {
        packet.clear();
        for (;;) {
            while (next_lacing_ < lacing_.size()) {
                const uint8_t n = lacing_[next_lacing_++];
                packet.insert(packet.end(), file_ + data_at_, file_ + data_at_ + n);
                data_at_ += n;
                if (n < 255) {
                    return true;
                }
            }
            if (!read_page(next_page_)) {
                return false;
            }
        }
    }
    bool decode_more() override {
        std::vector<uint8_t> packet;
        while (next_packet(packet)) {
            int n = opus_multistream_decode_float(
                decoder_, packet.data(), static_cast<opus_int32>(packet.size()), decoded_.data(), 5760, 0);
            if (n < 0) {
                n = 0;
            }
            const int drop = std::min<int>(pre_skip_, n);
            pre_skip_ -= drop;
            if (n > drop) {
                for (size_t i = static_cast<size_t>(drop) * channels; i < static_cast<size_t>(n) * channels;
                     ++i) {
                    pending.push_back(decoded_[i] * gain_);
                }
                return true;
            }
        }
        return false;
    }

    const uint8_t*       file_      = nullptr;
    size_t               size_      = 0;
    size_t               next_page_ = 0;
    std::vector<uint8_t> lacing_;
    size_t               next_lacing_ = 0;
    size_t               data_at_     = 0;
    OpusMSDecoder*       decoder_     = nullptr;
    int32_t              pre_skip_    = 0;
    float                gain_        = 1;
    std::vector<float>   decoded_;
};

bool ends_with(const char* name, const char* tail) {
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && strcasecmp(name + n - t, tail) == 0;
}

}  // namespace

struct AudioDecoder {
    AudioKind               kind = kAudioNone;
    std::vector<uint8_t>    bytes;
    std::unique_ptr<Source> source;
};

AudioKind audio_kind_from_extension(const char* name) {
    if (name == nullptr) {
        return kAudioNone;
    }
    if (ends_with(name, ".mp3")) {
        return kAudioMp3;
    }
    if (ends_with(name, ".ogg") || ends_with(name, ".oga")) {
        return kAudioVorbis;
    }
    if (ends_with(name, ".flac")) {
        return kAudioFlac;
    }
    if (ends_with(name, ".wav")) {
        return kAudioWave;
    }
    if (ends_with(name, ".opus")) {
        return kAudioOpus;
    }
    return kAudioNone;
}

AudioKind audio_kind_of(const uint8_t* b, size_t n, const char* name) {
    if (n >= 4 && (std::memcmp(b, "RIFF", 4) == 0 || std::memcmp(b, "RIFX", 4) == 0 ||
                   std::memcmp(b, "riff", 4) == 0)) {
        return kAudioWave;
    }
    if (n >= 4 && std::memcmp(b, "OggS", 4) == 0) {
        if (n < 27) {
            return kAudioVorbis;
        }
        const size_t s = b[26];
        return n >= 35 + s && std::memcmp(b + 27 + s, "OpusHead", 8) == 0 ? kAudioOpus : kAudioVorbis;
    }
    if (n >= 4 && std::memcmp(b, "fLaC", 4) == 0) {
        return kAudioFlac;
    }
    if (n >= 3 && std::memcmp(b, "ID3", 3) == 0) {
        return kAudioMp3;
    }
    if (n >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) {
        return kAudioMp3;
    }
    return audio_kind_from_extension(name);
}

AudioDecoder* audio_decoder_open_memory(std::vector<uint8_t> bytes, const char* name) {
    auto d            = std::make_unique<AudioDecoder>();
    d->bytes          = std::move(bytes);
    d->kind           = audio_kind_of(d->bytes.data(), d->bytes.size(), name);
    const uint8_t* b  = d->bytes.data();
    const size_t   n  = d->bytes.size();
    bool           ok = false;
    switch (d->kind) {
        case kAudioWave: {
            auto s    = std::make_unique<WaveSource>();
            ok        = s->open(b, n);
            d->source = std::move(s);
            break;
        }
        case kAudioFlac: {
            auto s    = std::make_unique<FlacSource>();
            ok        = s->open(b, n);
            d->source = std::move(s);
            break;
        }
        case kAudioMp3: {
            auto s    = std::make_unique<Mp3Source>();
            ok        = s->open(b, n);
            d->source = std::move(s);
            break;
        }
        case kAudioVorbis: {
            auto s    = std::make_unique<VorbisSource>();
            ok        = n <= INT32_MAX && s->open(b, n);
            d->source = std::move(s);
            break;
        }
        case kAudioOpus: {
            auto s    = std::make_unique<OggOpusReader>();
            ok        = s->open(b, n);
            d->source = std::move(s);
            break;
        }
        case kAudioNone:
            break;
    }
    if (!ok || d->source->channels < 1 || d->source->rate < 1) {
        return nullptr;
    }
    return d.release();
}

size_t audio_decoder_read_frames(AudioDecoder* d, float* out, size_t frames) {
    return d != nullptr && d->source != nullptr ? d->source->read(out, frames) : 0;
}

void audio_decoder_close(AudioDecoder* d) {
    delete d;
}

AudioKind audio_decoder_kind(const AudioDecoder* d) {
    return d != nullptr ? d->kind : kAudioNone;
}
int32_t audio_decoder_rate(const AudioDecoder* d) {
    return d != nullptr && d->source ? d->source->rate : 0;
}
int32_t audio_decoder_channels(const AudioDecoder* d) {
    return d != nullptr && d->source ? d->source->channels : 0;
}

void set_decoded_sample_cap(uint64_t samples) {
    g_sample_cap = samples;
}
uint64_t decoded_sample_cap() {
    return g_sample_cap;
}

namespace {

int16_t to_pcm16(float v) {
    if (!(v == v)) {
        return 0;
    }
    const float scaled = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
    return static_cast<int16_t>(scaled);  // toward zero
}

void put_le16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at]     = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put_le32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put_le16(out, at, v & 0xFFFF);
    put_le16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> decode_to_wav(const char* name, const uint8_t* bytes, size_t length) {
    AudioDecoder* d = audio_decoder_open_memory(std::vector<uint8_t>(bytes, bytes + length), name);
    if (d == nullptr) {
        return {};
    }
    const int32_t in_channels  = audio_decoder_channels(d);
    const int32_t out_channels = in_channels < 2 ? 1 : 2;
    const int32_t rate         = audio_decoder_rate(d);
    // Vorbis and Opus above two channels put their centre second: their own order decides the sides.
    const char* map =
        (d->kind == kAudioVorbis || d->kind == kAudioOpus) ? channel_fold_map(false, in_channels) : nullptr;
    const uint64_t       cap = decoded_sample_cap();
    std::vector<int16_t> samples;
    std::vector<float>   block(4096 * static_cast<size_t>(in_channels));
    bool                 too_long = false;
    for (;;) {
        const size_t n = audio_decoder_read_frames(d, block.data(), 4096);
        if (n == 0) {
            break;
        }
        if (samples.size() + n * out_channels > cap) {
            too_long = true;
            break;
        }
        for (size_t f = 0; f < n; ++f) {
            const float* in = block.data() + f * in_channels;
            if (out_channels == 1) {
                samples.push_back(to_pcm16(in[0]));
                continue;
            }
            float left = 0, right = 0;
            if (map != nullptr) {
                for (int32_t c = 0; c < in_channels; ++c) {
                    if (map[c] == '0') {
                        left += in[c];
                    } else if (map[c] == '1') {
                        right += in[c];
                    } else if (map[c] == '2') {
                        left += in[c] * (181.0f / 256.0f);
                        right += in[c] * (181.0f / 256.0f);
                    }
                }
                left /= 2;
                right /= 2;
            } else {
                float rest = 0;
                for (int32_t c = 2; c < in_channels; ++c) {
                    rest += in[c];
                }
                left  = in[0] + rest / 2;
                right = in[1] + rest / 2;
            }
            samples.push_back(to_pcm16(left));
            samples.push_back(to_pcm16(right));
        }
    }
    audio_decoder_close(d);
    if (too_long) {
        log_printf(kFrontLog, "sound: %s is too long to decode (more than %llu samples)", name ? name : "?",
                   static_cast<unsigned long long>(cap));
        return {};
    }
    if (samples.empty() || rate < 1) {
        return {};
    }
    const uint32_t       data = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(44 + static_cast<size_t>(data));
    std::memcpy(out.data(), "RIFF", 4);
    put_le32(out, 4, data + 36);
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    put_le32(out, 16, 16);
    put_le16(out, 20, 1);
    put_le16(out, 22, static_cast<uint32_t>(out_channels));
    put_le32(out, 24, static_cast<uint32_t>(rate));
    put_le32(out, 28, static_cast<uint32_t>(rate) * out_channels * 2);
    put_le16(out, 32, static_cast<uint32_t>(out_channels * 2));
    put_le16(out, 34, 16);
    std::memcpy(out.data() + 36, "data", 4);
    put_le32(out, 40, data);
    for (size_t i = 0; i < samples.size(); ++i) {
        put_le16(out, 44 + 2 * i, static_cast<uint16_t>(samples[i]));
    }
    return out;
}

bool is_device_wave(const uint8_t* b, size_t n) {
    if (n < 20 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        return false;
    }
    size_t at = 12;
    while (at + 8 <= n) {
        const uint64_t len = le32(b + at + 4);
        if (len > n - at - 8) {
            return false;
        }
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            if (len < 16) {
                return false;
            }
            const uint8_t* f = b + at + 8;
            return le16(f) == 1 && (le16(f + 2) == 1 || le16(f + 2) == 2) &&
                   (le16(f + 14) == 8 || le16(f + 14) == 16);
        }
        at += 8 + static_cast<size_t>(len) + (len & 1);
    }
    return false;
}

void* load_replacement_sound(const char* name, uint32_t* length) {
    *length       = 0;
    uint32_t size = 0;
    void*    file = load_file_whole_opt(name, nullptr, &size, true, 1, __FILE__, __LINE__);
    if (file == nullptr || size == 0) {
        free_block(file, __FILE__, __LINE__);
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(file);
    if (is_device_wave(bytes, size)) {
        *length = size;
        return file;
    }
    std::vector<uint8_t> wav = decode_to_wav(name, bytes, size);
    free_block(file, __FILE__, __LINE__);
    if (wav.empty()) {
        log_printf(kFrontLog, "sound: %s does not decode", name);
        return nullptr;
    }
    log_printf(kFrontLog, "sound: %s decoded, %u Hz, %u channels", name, le32(wav.data() + 24),
               le16(wav.data() + 22));
    void* block = kovel_alloc(static_cast<uint32_t>(wav.size()), __FILE__, __LINE__, 0);
    std::memcpy(block, wav.data(), wav.size());
    *length = static_cast<uint32_t>(wav.size());
    return block;
}
