/*
 * Turns the boxes of an MP4 or QuickTime file held in memory into lists of video frames and sound
 * packets. mp4_reader_open walks the traks of the moov box, and mp4_read_track fills a fresh
 * Mp4Track from each: first the codec and its setup bytes, then one record per sample, joined from
 * the size, chunk and time tables. The chosen tracks' records end up in VideoTrackInfo as file
 * offsets, with frame times in nanoseconds. Payloads point into the caller's bytes, which must
 * stay in place until the reader returns; setup bytes and sample records are copies.
 */
#include "port/video/port_mp4.h"

#include <algorithm>

#include "platform/big_endian.h"

using plat::read_be16;
using plat::read_be32;
using plat::read_be64;

namespace {

constexpr uint32_t kFtyp = mp4_fourcc("ftyp"), kMoov = mp4_fourcc("moov"), kMdat = mp4_fourcc("mdat"),
                   kFree = mp4_fourcc("free"), kSkip = mp4_fourcc("skip"), kWide = mp4_fourcc("wide"),
                   kTrak = mp4_fourcc("trak"), kMdia = mp4_fourcc("mdia"), kHdlr = mp4_fourcc("hdlr"),
                   kMdhd = mp4_fourcc("mdhd"), kMinf = mp4_fourcc("minf"), kStbl = mp4_fourcc("stbl"),
                   kStsd = mp4_fourcc("stsd"), kEdts = mp4_fourcc("edts"), kElst = mp4_fourcc("elst"),
                   kStsz = mp4_fourcc("stsz"), kStz2 = mp4_fourcc("stz2"), kStco = mp4_fourcc("stco"),
                   kCo64 = mp4_fourcc("co64"), kStsc = mp4_fourcc("stsc"), kStts = mp4_fourcc("stts"),
                   kCtts = mp4_fourcc("ctts"), kStss = mp4_fourcc("stss"), kVide = mp4_fourcc("vide"),
                   kSoun = mp4_fourcc("soun"), kEsds = mp4_fourcc("esds"), kWave = mp4_fourcc("wave"),
                   kDops = mp4_fourcc("dOps");

// One box of a level: its type, payload and the offset right after it.
struct Mp4Box {
    uint32_t   type = 0;
    Mp4Payload payload;
    uint64_t   next = 0;
};

// The box at `at` among a parent's `length` bytes. A box is taken only when its size covers its header
// and fits what is left of the parent; otherwise the walk of the level ends.
bool read_box(const uint8_t* data, uint64_t length, uint64_t at, Mp4Box& box) {
    // Testing `at` first keeps the unsigned difference from wrapping. Eight bytes are the smallest
    // header: a 32-bit size and the type.
    if (at > length || length - at < 8) {
        return false;
    }
    const uint64_t left   = length - at;
    uint64_t       size   = read_be32(data + at);
    uint64_t       header = 8;
    // A size of 1 says that the real size follows the type as 64 bits, which makes the header 16
    // bytes long.
    if (size == 1) {
        if (left < 16) {
            return false;
        }
        size   = read_be64(data + at + 8);
        header = 16;
    } else if (size == 0) {
        size = left;  // to the end of the parent
    }
    // A size below the header would wrap the payload length. As every accepted box is at least 8
    // bytes long, each walk moves forward and ends. A size of 24 at offset 100 gives 16 payload
    // bytes from 108 and the next box at 124.
    if (size < header || size > left) {
        return false;
    }
    box.type    = read_be32(data + at + 4);
    box.payload = Mp4Payload{data + at + header, size - header};
    box.next    = at + size;
    return true;
}

// Only the file's first box is held against this list. QuickTime files may lack ftyp and begin
// with one of the others.
bool is_file_level_start(uint32_t type) {
    return type == kFtyp || type == kMoov || type == kMdat || type == kFree || type == kSkip || type == kWide;
}

VideoCodec video_codec_of_entry(uint32_t type) {
    switch (type) {
        case mp4_fourcc("vp08"):
            return kVideoCodecVp8;
        case mp4_fourcc("vp09"):
            return kVideoCodecVp9;
        case mp4_fourcc("av01"):
            return kVideoCodecAv1;
        case mp4_fourcc("avc1"):
        case mp4_fourcc("avc3"):
            return kVideoCodecH264;
        case mp4_fourcc("hvc1"):
        case mp4_fourcc("hev1"):
            return kVideoCodecH265;
        default:
            return kVideoCodecNone;
    }
}

// A descriptor size: 1 to 4 bytes of 7 bits, the high bit saying another byte follows.
bool read_descriptor_size(const uint8_t* p, uint64_t length, uint64_t& at, uint64_t& size) {
    // The bytes 0x81 0x00 give 1, then (1 << 7) | 0 = 128. The fourth byte ends the size even with
    // its high bit set, so a size stays below 2^28.
    size = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= length) {
            return false;
        }
        const uint8_t b = p[at++];
        size            = (size << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            return true;
        }
    }
    return true;
}

// Reads the descriptors in [at, end) of the esds payload; true once the decoder specific info was found.
bool read_descriptors(const uint8_t* p, uint64_t at, uint64_t end, std::vector<uint8_t>& config, int depth) {
    // Tags 3 and 4 hold further descriptors and are entered by recursion, which the depth bounds.
    // The path looked for, 3 then 4 then 5, needs depths 0 to 2. Other tags are stepped over.
    while (depth < 8 && at < end && end - at >= 2) {
        const uint8_t tag  = p[at++];
        uint64_t      size = 0;
        if (!read_descriptor_size(p, end, at, size)) {
            return false;
        }
        const uint64_t body     = at;
        // A container that claims more than is left is cut to `end`, so its children can still be
        // read.
        const uint64_t body_end = size <= end - body ? body + size : end;
        at                      = body_end;
        if (tag == 3) {
            // Two id bytes and a flags byte come first, then optional fields that the flags
            // announce. With flags 0x40 and a string of 5 bytes, `inner` goes from body + 3 to
            // body + 9.
            uint64_t inner = body + 3;
            if (inner > body_end) {
                continue;
            }
            const uint8_t flags = p[body + 2];
            if (flags & 0x80) {
                inner += 2;
            }
            if (flags & 0x40) {
                // The string's length byte must itself lie inside the descriptor before it is
                // read.
                if (inner >= body_end) {
                    continue;
                }
                inner += 1 + p[inner];
            }
            if (flags & 0x20) {
                inner += 2;
            }
            if (inner <= body_end && read_descriptors(p, inner, body_end, config, depth + 1)) {
                return true;
            }
        } else if (tag == 4) {
            // Thirteen bytes of fixed fields stand before the nested descriptors.
            if (body + 13 <= body_end && read_descriptors(p, body + 13, body_end, config, depth + 1)) {
                return true;
            }
        } else if (tag == 5) {
            // Unlike the containers, this one must be whole: a shortened config would otherwise
            // pass for a complete one.
            if (size <= end - body) {
                config.assign(p + body, p + body + size);
                return true;
            }
            return false;
        }
    }
    return false;
}

// Times in nanoseconds from time-scale units, checked: false when the result does not fit 64 bits.
bool to_nanoseconds(int64_t units, uint32_t scale, int64_t& out) {
    if (scale == 0) {
        return false;
    }
    // The product needs 128 bits: at a scale of 90000, 64 bits would overflow after about 28
    // hours. Division drops the fraction, so 3003 units at 90000 give 33366666 ns.
    const __int128 ns = static_cast<__int128>(units) * 1000000000 / scale;
    if (ns > INT64_MAX || ns < INT64_MIN) {
        return false;
    }
    out = static_cast<int64_t>(ns);
    return true;
}

// Compares without adding, as offset + size could wrap. An offset of UINT64_MAX, which the sample
// table sets after an overflow, fails the first test.
bool inside_file(uint64_t offset, uint32_t size, uint64_t length) {
    return offset <= length && size <= length - offset;
}

}  // namespace

// `start` lets a caller step over fixed fields that stand before the child boxes. A start beyond
// the payload finds nothing, since read_box refuses it.
std::optional<Mp4Payload> mp4_find_box(const uint8_t* payload, uint64_t payload_length, uint32_t type,
                                       uint64_t start) {
    Mp4Box   box;
    uint64_t at = start;
    while (read_box(payload, payload_length, at, box)) {
        if (box.type == type) {
            return box.payload;
        }
        at = box.next;
    }
    return std::nullopt;
}

std::vector<uint8_t> mp4_read_esds(const Mp4Payload& esds) {
    std::vector<uint8_t> config;
    // The descriptors begin after four bytes of version and flags.
    if (esds.length >= 4) {
        read_descriptors(esds.data, 4, esds.length, config, 0);
    }
    return config;
}

std::vector<uint8_t> mp4_build_opus_head(const Mp4Payload& dops) {
    // The eleventh byte, d[10], is the channel mapping family, the last field that is always
    // there.
    if (dops.length < 11) {
        return {};
    }
    const uint8_t*       d    = dops.data;
    // The 1 is the OpusHead version and d[1] the channel count; d[0], the dOps version, is not
    // carried over. A pre-skip of 312, stored as 01 38, is written as 38 01.
    std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, d[1]};
    // Pre-skip (16 bits), input rate (32 bits) and output gain (16 bits) turn from big- to little-endian.
    head.push_back(d[3]);
    head.push_back(d[2]);
    head.push_back(d[7]);
    head.push_back(d[6]);
    head.push_back(d[5]);
    head.push_back(d[4]);
    head.push_back(d[9]);
    head.push_back(d[8]);
    // The mapping family and any mapping table after it are single bytes, so they need no
    // swapping. With the family alone the head has 8 + 2 + 8 + 1 = 19 bytes.
    head.insert(head.end(), d + 10, d + dops.length);
    return head;
}

bool mp4_read_sample_entry(uint32_t type, const Mp4Payload& entry, Mp4Track& track) {
    const uint8_t* p = entry.data;
    if (track.handler_type == kVide) {
        // A video entry has 78 bytes of fixed fields, and its child boxes start right after them.
        if (entry.length <= 77) {
            return false;
        }
        track.video_codec = video_codec_of_entry(type);
        track.width       = read_be16(p + 24);
        track.height      = read_be16(p + 26);
        // VP8 and VP9 leave this at 0 and get no setup bytes. For the other codecs a missing child
        // box is no failure either: codec_private just stays empty.
        uint32_t child    = 0;
        switch (track.video_codec) {
            case kVideoCodecAv1:
                child = mp4_fourcc("av1C");
                break;
            case kVideoCodecH264:
                child = mp4_fourcc("avcC");
                break;
            case kVideoCodecH265:
                child = mp4_fourcc("hvcC");
                break;
            default:
                break;
        }
        if (child != 0) {
            if (auto found = mp4_find_box(p, entry.length, child, 78)) {
                track.codec_private.assign(found->data, found->data + found->length);
            }
        }
        return track.video_codec != kVideoCodecNone;
    }
    if (track.handler_type == kSoun) {
        if (entry.length <= 27) {
            return false;
        }
        const uint16_t version  = read_be16(p + 8);
        // The QuickTime sound versions lengthen the fixed part: version 1 by 16 bytes, version 2
        // by 36. Searching from the wrong place would read those fields as box headers.
        const uint64_t children = version == 1 ? 44 : version == 2 ? 64 : 28;
        track.channels          = read_be16(p + 16);
        // The rate is 16.16 fixed point, and these are its upper 16 bits, the whole hertz.
        track.sample_rate       = read_be16(p + 24);
        if (type == mp4_fourcc("Opus")) {
            if (auto dops = mp4_find_box(p, entry.length, kDops, children)) {
                track.codec_private = mp4_build_opus_head(*dops);
            }
            track.sound_codec = kSoundCodecOpus;
        } else if (type == mp4_fourcc("mp4a")) {
            auto esds = mp4_find_box(p, entry.length, kEsds, children);
            if (!esds) {
                // QuickTime keeps the esds inside a "wave" box.
                if (auto wave = mp4_find_box(p, entry.length, kWave, children)) {
                    esds = mp4_find_box(wave->data, wave->length, kEsds);
                }
            }
            if (esds) {
                track.codec_private = mp4_read_esds(*esds);
            }
            track.sound_codec = kSoundCodecAac;
        }
        // Sound is taken only with its setup bytes, unlike video. Clearing the codec here also
        // keeps mp4_reader_open from choosing the track.
        if (track.codec_private.empty()) {
            track.sound_codec = kSoundCodecNone;
        }
        return track.sound_codec != kSoundCodecNone;
    }
    return false;
}

bool mp4_read_stsd(const Mp4Payload& stsd, Mp4Track& track) {
    // Version and flags take four bytes and the entry count four more, so the first entry starts
    // at 8. It alone decides the codec.
    if (stsd.length < 8 || read_be32(stsd.data + 4) == 0) {
        return false;
    }
    Mp4Box entry;
    if (!read_box(stsd.data, stsd.length, 8, entry)) {
        return false;
    }
    return mp4_read_sample_entry(entry.type, entry.payload, track);
}

bool mp4_read_sample_table(const Mp4Payload& stbl, Mp4Track& track) {
    // Each return of false below comes before the first sample is appended, so a table that fails
    // leaves the list empty. mp4_reader_open relies on that to pass over the track.
    track.samples.clear();
    // 1. Sizes.
    std::vector<uint32_t> sizes;
    auto                  stsz = mp4_find_box(stbl.data, stbl.length, kStsz);
    if (stsz && stsz->length >= 12) {
        const uint32_t fixed = read_be32(stsz->data + 4);
        const uint64_t count = read_be32(stsz->data + 8);
        if (fixed != 0) {
            // With one fixed size the count has no bytes behind it, so a box of a few bytes could
            // ask for 2^32 - 1 records. In the other branch the box's own length bounds the count.
            if (count > kMp4MaxFixedSizeSamples) {
                return false;
            }
            sizes.assign(count, fixed);
        } else {
            if (stsz->length < 12 + 4 * count) {
                return false;
            }
            sizes.resize(count);
            for (uint64_t i = 0; i < count; ++i) {
                sizes[i] = read_be32(stsz->data + 12 + 4 * i);
            }
        }
    } else {
        auto stz2 = mp4_find_box(stbl.data, stbl.length, kStz2);
        if (!stz2 || stz2->length < 12) {
            return false;
        }
        const uint8_t  field = stz2->data[7];
        const uint64_t count = read_be32(stz2->data + 8);
        // The sizes are packed, so the bit count is rounded up to bytes: three 4-bit sizes take
        // (12 + 7) / 8 = 2 bytes.
        if ((field != 4 && field != 8 && field != 16) || stz2->length < 12 + (field * count + 7) / 8) {
            return false;
        }
        sizes.resize(count);
        const uint8_t* s = stz2->data + 12;
        for (uint64_t i = 0; i < count; ++i) {
            if (field == 4) {
                // The earlier sample sits in the high half: 0x5A gives sizes 5 and 10.
                sizes[i] = (i % 2 == 0) ? (s[i / 2] >> 4) : (s[i / 2] & 15);
            } else if (field == 8) {
                sizes[i] = s[i];
            } else {
                sizes[i] = read_be16(s + 2 * i);
            }
        }
    }
    // 2. Chunk offsets.
    std::vector<uint64_t> chunks;
    auto                  stco = mp4_find_box(stbl.data, stbl.length, kStco);
    if (stco && stco->length >= 8) {
        const uint64_t count = read_be32(stco->data + 4);
        // The count is only an upper limit here. A table cut short gives the offsets it really
        // holds, and samples of later chunks are then not laid out.
        for (uint64_t i = 0; i < count && 8 + 4 * (i + 1) <= stco->length; ++i) {
            chunks.push_back(read_be32(stco->data + 8 + 4 * i));
        }
    } else if (auto co64 = mp4_find_box(stbl.data, stbl.length, kCo64); co64 && co64->length >= 8) {
        const uint64_t count = read_be32(co64->data + 4);
        for (uint64_t i = 0; i < count && 8 + 8 * (i + 1) <= co64->length; ++i) {
            chunks.push_back(read_be64(co64->data + 8 + 8 * i));
        }
    }
    if (chunks.empty()) {
        return false;
    }
    // 3. Samples to chunks.
    auto stsc = mp4_find_box(stbl.data, stbl.length, kStsc);
    if (!stsc || stsc->length < 8) {
        return false;
    }
    const uint64_t entries = read_be32(stsc->data + 4);
    if (entries == 0 || stsc->length < 8 + 12 * entries) {
        return false;
    }
    // Without an stss box every sample is a key frame. With one, samples start as non-key and step
    // 7 marks those listed.
    const bool has_stss = mp4_find_box(stbl.data, stbl.length, kStss).has_value();
    // 4. Samples laid chunk by chunk; every chunk range is held to the chunks there are, and the walk ends
    // when the sizes do, so a crafted table costs at most one step per sample or chunk.
    size_t         next_size   = 0;
    const uint64_t chunk_count = chunks.size();
    // Each entry holds from its first chunk up to the next entry's first chunk, and the last one
    // to the end. With 4 chunks, the entries (1, 3 samples) and (3, 2 samples) put 3 samples in
    // chunks 1 and 2 and 2 in chunks 3 and 4, 10 in all.
    for (uint64_t e = 0; e < entries && next_size < sizes.size(); ++e) {
        const uint8_t* entry     = stsc->data + 8 + 12 * e;
        const uint64_t first     = read_be32(entry);
        const uint64_t per_chunk = read_be32(entry + 4);
        const uint64_t end =
            e + 1 < entries ? std::min<uint64_t>(read_be32(entry + 12), chunk_count + 1) : chunk_count + 1;
        if (per_chunk == 0) {
            continue;
        }
        // Chunks are numbered from 1 in the file, hence the - 1 below; a first chunk of 0 is
        // raised to 1 so that the index cannot wrap.
        for (uint64_t chunk = std::max<uint64_t>(first, 1); chunk < end && next_size < sizes.size();
             ++chunk) {
            uint64_t offset = chunks[chunk - 1];
            for (uint64_t s = 0; s < per_chunk && next_size < sizes.size(); ++s) {
                Mp4Sample sample;
                sample.offset = offset;
                sample.size   = sizes[next_size++];
                sample.key    = !has_stss;
                track.samples.push_back(sample);
                if (__builtin_add_overflow(offset, sample.size, &offset)) {
                    offset = UINT64_MAX;  // every later sample of the chunk then lies outside the file
                }
            }
        }
    }
    // 5. Decode times.
    if (auto stts = mp4_find_box(stbl.data, stbl.length, kStts); stts && stts->length >= 8) {
        // Entries are runs of a sample count and a duration: (2, 512) and (1, 256) give the times
        // 0, 512 and 1024.
        const uint64_t count = read_be32(stts->data + 4);
        uint64_t       time  = 0;
        size_t         i     = 0;
        for (uint64_t e = 0; e < count && 8 + 8 * (e + 1) <= stts->length && i < track.samples.size(); ++e) {
            const uint64_t n     = read_be32(stts->data + 8 + 8 * e);
            const uint32_t delta = read_be32(stts->data + 12 + 8 * e);
            for (uint64_t k = 0; k < n && i < track.samples.size(); ++k) {
                // At most 2^32 samples of 2^32 units each: the running time stays far below 2^63.
                track.samples[i++].time = static_cast<int64_t>(time);
                time += delta;
            }
        }
    }
    // 6. Composition offsets.
    if (auto ctts = mp4_find_box(stbl.data, stbl.length, kCtts); ctts && ctts->length >= 8) {
        const uint64_t count = read_be32(ctts->data + 4);
        size_t         i     = 0;
        for (uint64_t e = 0; e < count && 8 + 8 * (e + 1) <= ctts->length && i < track.samples.size(); ++e) {
            const uint64_t n      = read_be32(ctts->data + 8 + 8 * e);
            // Read as signed, since an offset may move a sample before its decode time.
            // mp4_reader_open later subtracts the smallest video time, so negative sums do no harm
            // there.
            const int32_t  offset = static_cast<int32_t>(read_be32(ctts->data + 12 + 8 * e));
            for (uint64_t k = 0; k < n && i < track.samples.size(); ++k) {
                track.samples[i++].time += offset;
            }
        }
    }
    // 7. Key frames.
    if (auto stss = mp4_find_box(stbl.data, stbl.length, kStss); stss && stss->length >= 8) {
        const uint64_t count = read_be32(stss->data + 4);
        for (uint64_t e = 0; e < count && 8 + 4 * (e + 1) <= stss->length; ++e) {
            const uint64_t number = read_be32(stss->data + 8 + 4 * e);
            // Sample numbers count from 1; 0 and numbers past the last sample are ignored.
            if (number >= 1 && number <= track.samples.size()) {
                track.samples[number - 1].key = true;
            }
        }
    }
    return !track.samples.empty();
}

bool mp4_read_track(const Mp4Payload& trak, Mp4Track& track) {
    auto mdia = mp4_find_box(trak.data, trak.length, kMdia);
    if (!mdia) {
        return false;
    }
    auto hdlr = mp4_find_box(mdia->data, mdia->length, kHdlr);
    auto mdhd = mp4_find_box(mdia->data, mdia->length, kMdhd);
    // The handler type ends at byte 12 of hdlr. The 24 bytes of mdhd cover the time scale in both
    // layouts: at 12 with 32-bit dates, at 20 with 64-bit ones.
    if (!hdlr || hdlr->length < 12 || !mdhd || mdhd->length < 24) {
        return false;
    }
    track.handler_type = read_be32(hdlr->data + 8);
    const bool v1      = mdhd->data[0] == 1;
    if (v1 && mdhd->length < 24) {
        return false;
    }
    track.time_scale = read_be32(mdhd->data + (v1 ? 20 : 12));
    auto minf        = mp4_find_box(mdia->data, mdia->length, kMinf);
    if (!minf || track.time_scale == 0) {
        return false;
    }
    auto stbl = mp4_find_box(minf->data, minf->length, kStbl);
    if (!stbl) {
        return false;
    }
    auto stsd = mp4_find_box(stbl->data, stbl->length, kStsd);
    if (!stsd || !mp4_read_stsd(*stsd, track)) {
        return false;
    }
    if (auto edts = mp4_find_box(trak.data, trak.length, kEdts)) {
        if (auto elst = mp4_find_box(edts->data, edts->length, kElst); elst && elst->length >= 8) {
            const bool     version1 = elst->data[0] == 1;
            const uint64_t count    = read_be32(elst->data + 4);
            // An entry holds duration, media time and rate: 8 + 8 + 4 bytes in version 1, 4 + 4 +
            // 4 otherwise.
            const uint64_t size     = version1 ? 20 : 12;
            for (uint64_t e = 0; e < count && 8 + size * (e + 1) <= elst->length; ++e) {
                const uint8_t* entry = elst->data + 8 + size * e;
                const int64_t  media = version1 ? static_cast<int64_t>(read_be64(entry + 8))
                                                : static_cast<int32_t>(read_be32(entry + 4));
                // A media time of -1 marks an empty edit, which plays nothing, so the first entry
                // that is not negative gives the start.
                if (media >= 0) {
                    track.media_start = media;
                    break;
                }
            }
        }
    }
    // The result is not passed on: a track without samples still counts as read, and
    // mp4_reader_open looks at the sample list itself.
    mp4_read_sample_table(*stbl, track);
    return true;
}

bool mp4_reader_open(const uint8_t* data, uint64_t length, VideoTrackInfo& info) {
    Mp4Box first;
    if (data == nullptr || length < 16 || !read_box(data, length, 0, first) ||
        !is_file_level_start(first.type)) {
        return false;
    }
    auto moov = mp4_find_box(data, length, kMoov);
    if (!moov) {
        return false;
    }
    Mp4Track video, sound;
    Mp4Box   box;
    for (uint64_t at = 0; read_box(moov->data, moov->length, at, box); at = box.next) {
        if (box.type != kTrak) {
            continue;
        }
        Mp4Track track;
        if (!mp4_read_track(box.payload, track)) {
            continue;
        }
        // The first video track with samples stays. One without samples is held only until a later
        // video track replaces it, and the same goes for sound below.
        if (track.video_codec != kVideoCodecNone && video.samples.empty()) {
            video = std::move(track);
        } else if (track.sound_codec != kSoundCodecNone && sound.samples.empty()) {
            sound = std::move(track);
        }
    }
    if (video.samples.empty()) {
        return false;
    }
    info.video_codec         = video.video_codec;
    info.width               = video.width;
    info.height              = video.height;
    info.video_codec_private = video.codec_private;
    // Composition offsets can make the first frame shown start later than 0. Subtracting the
    // smallest time starts the video at 0 and keeps the decode order: 1024, 3072, 2048 become 0,
    // 2048, 1024.
    int64_t smallest         = INT64_MAX;
    for (const Mp4Sample& s : video.samples) {
        smallest = std::min(smallest, s.time);
    }
    for (const Mp4Sample& s : video.samples) {
        // The list ends at the first frame outside the file, because later frames may be predicted
        // from it. A file that was cut off still plays up to the cut.
        if (!inside_file(s.offset, s.size, length)) {
            break;
        }
        VideoFrameEntry frame;
        frame.offset = s.offset;
        frame.size   = s.size;
        frame.key    = s.key;
        int64_t units;
        if (__builtin_sub_overflow(s.time, smallest, &units) ||
            !to_nanoseconds(units, video.time_scale, frame.time)) {
            break;
        }
        info.frames.push_back(frame);
    }
    if (sound.sound_codec != kSoundCodecNone) {
        info.sound_codec         = sound.sound_codec;
        info.sound_codec_private = sound.codec_private;
        info.sample_rate         = sound.sample_rate;
        info.channels            = sound.channels;
        // The edit list's start becomes the length of sound to skip: 1024 units at 48000 give
        // 21333333 ns. A value that does not convert means no skip.
        if (!to_nanoseconds(sound.media_start, sound.time_scale, info.sound_start_skip)) {
            info.sound_start_skip = 0;
        }
        for (const Mp4Sample& s : sound.samples) {
            // A packet outside the file is left out by itself, and those after it are still taken.
            if (inside_file(s.offset, s.size, length)) {
                info.sound_packets.push_back({s.offset, s.size});
            }
        }
    }
    return !info.frames.empty();
}
