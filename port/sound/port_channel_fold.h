// The places of 3 to 8 channels when they are folded to stereo, one letter each: 0 left, 1 right, 2 both at
// -3 dB, 3 dropped; none for other counts. AAC keeps its own order, Vorbis and Opus share Vorbis's (the
// centre second). The sound files' decoder and the videos' sound fold by it.
#pragma once

#include <cstdint>

const char* channel_fold_map(bool aac_order, int32_t channels);
