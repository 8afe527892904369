// Feeds arbitrary bytes to the link layer's frame cutter as one receive buffer: every frame it cuts must
// lie within the bytes and the limit, and a refused length must stop the cutting, as it breaks the
// connection.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/lan/port_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint64_t limit : {kLinkAcceptedFrameLimit, kLinkLargeFrameLimit, uint64_t{0}}) {
        size_t at = 0;
        while (true) {
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            size_t               used = 0;
            const PortFrameCut   cut  = link_cut_frame(data + at, size - at, limit, type, payload, used);
            if (cut != PortFrameCut::frame) {
                break;
            }
            if (used != payload.size() + 5 || used > size - at || payload.size() + 1 > limit) {
                std::abort();
            }
            at += used;
        }
    }
    return 0;
}
