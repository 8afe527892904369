// Feeds arbitrary bytes to the .grp picture reader: the file is widened, then every frame's record is read
// and its pixels decoded, and single pixels are tested the way the engine's click checks test them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sprites/grp.h"
#include "port/base/port_alloc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* widened = widen_grp_bytes(data, size);
    if (widened == nullptr) {
        return 0;
    }
    const auto* grp    = static_cast<const GrpHeader*>(widened);
    const int   frames = grp_frame_count(grp);
    for (int frame = 0; frame <= frames && frame < 256; ++frame) {
        GrpFrame record{};
        uint16_t width = 0, height = 0;
        if (grp_frame_info(grp, frame, &record, &width, &height)) {
            std::vector<int16_t> pixels;
            if (grp_decode_frame(grp, frame, &pixels)) {
                for (int y = 0; y < record.height && y < 4; ++y) {
                    for (int x = 0; x < record.width && x < 8; ++x) {
                        grp_row_opaque_at(record, x, y);
                    }
                }
            }
        }
    }
    kovel_free(widened, nullptr, 0, 0);
    return 0;
}
