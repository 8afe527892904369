/*
 * Picks a fixed fold string by channel order and count; the strings are static, so a caller must
 * not free them.
 */
#include "port/sound/port_channel_fold.h"

const char* channel_fold_map(bool aac_order, int32_t channels) {
    static const char* const kVorbis[] = {"021", "0101", "02101", "021013", "0210123", "02101013"};
    static const char* const kAac[]    = {"012", "0122", "01201", "012301", "0123201", "01230101"};
    if (channels < 3 || channels > 8) {
        return nullptr;
    }
    return aac_order ? kAac[channels - 3] : kVorbis[channels - 3];
}
