// Feeds arbitrary bytes to a copy in a local-network game as frames from its relay: the input's first byte
// gives the copy's own slot (low three bits), the rest is a run of link frames, each handled as the relay's
// and followed by the copy taking its turns and messages. No frame may crash the copy, hand out a turn
// without its zero tail, or change its own slot.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/net/net_lan_provider.h"
#include "port/lan/port_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t own = data[0] & 7;
    lan_enter_game(own, -1, (data[0] & 8) != 0);
    size_t at = 1;
    while (true) {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        size_t               used = 0;
        if (link_cut_frame(data + at, size - at, kLinkLargeFrameLimit, type, payload, used) !=
            PortFrameCut::frame) {
            break;
        }
        at += used;
        lan_handle_relay_frame(type, payload);
        const uint8_t* buffers[8] = {};
        uint32_t       lengths[8] = {};
        uint32_t       flags[8]   = {};
        if (lan_receive_turns(0, 8, buffers, lengths, flags)) {
            for (int i = 0; i < 8; ++i) {
                if (flags[i] != 0 && flags[i] != 0x70000) {
                    std::abort();
                }
                if (buffers[i] != nullptr && buffers[i][lengths[i] + kLanTurnTail - 1] != 0) {
                    std::abort();
                }
            }
        }
        uint32_t       sender  = 0;
        const uint8_t* message = nullptr;
        uint32_t       length  = 0;
        while (lan_receive_message(&sender, &message, &length)) {
            if (sender >= 8) {
                std::abort();
            }
        }
        if (lan_own_slot() != own) {
            std::abort();
        }
    }
    lan_forget_game();
    return 0;
}
