// A sound buffer over plain memory whose play cursor the test moves, for tests of what streams into a
// buffer: the ring is the buffer's bytes, and each test's own buffer adds what it watches (its play flags,
// its volume) over the locking they share.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "port/formats/port_sound_device.h"

namespace test_support {

class RingSoundBuffer : public SoundBuffer {
public:
    explicit RingSoundBuffer(uint32_t size, uint8_t fill = 0) : ring(size, fill) {}
    int32_t get_current_position(uint32_t* play_cursor, uint32_t* write_cursor) override {
        *play_cursor  = cursor.load();
        *write_cursor = cursor.load();
        return 0;
    }
    int32_t lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* first_size, void** second,
                 uint32_t* second_size, uint32_t) override {
        if (offset >= ring.size() || bytes > ring.size()) {
            return 1;
        }
        *first       = ring.data() + offset;
        *first_size  = std::min<uint32_t>(bytes, static_cast<uint32_t>(ring.size()) - offset);
        *second      = bytes > *first_size ? ring.data() : nullptr;
        *second_size = bytes - *first_size;
        return 0;
    }
    int32_t unlock(void*, uint32_t, void*, uint32_t) override { return 0; }

    std::vector<uint8_t>  ring;
    std::atomic<uint32_t> cursor{0};
};

}  // namespace test_support
