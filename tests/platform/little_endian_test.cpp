#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/little_endian.h"

namespace {

// Each width at every offset of a buffer (aligned or not): the bytes written are the number's, lowest first,
// nothing beside them changes, and reading them gives the number back.
TEST(LittleEndian, NumbersAreTheirBytesLowestFirstAtAnyOffset) {
    const uint64_t value    = 0x8877665544332211ull;
    const uint8_t  bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (const int width : {2, 4, 8}) {
        for (size_t at = 0; at < 8; ++at) {
            std::vector<uint8_t> buffer(24, 0xEE);
            uint8_t*             p = buffer.data() + at;
            switch (width) {
                case 2:
                    plat::write_le16(p, static_cast<uint16_t>(value));
                    EXPECT_EQ(plat::read_le16(p), static_cast<uint16_t>(value));
                    break;
                case 4:
                    plat::write_le32(p, static_cast<uint32_t>(value));
                    EXPECT_EQ(plat::read_le32(p), static_cast<uint32_t>(value));
                    break;
                default:
                    plat::write_le64(p, value);
                    EXPECT_EQ(plat::read_le64(p), value);
                    break;
            }
            for (size_t i = 0; i < buffer.size(); ++i) {
                const bool    inside = i >= at && i < at + static_cast<size_t>(width);
                const uint8_t wanted = inside ? bytes[i - at] : 0xEE;
                ASSERT_EQ(buffer[i], wanted) << "width " << width << ", offset " << at << ", byte " << i;
            }
        }
    }
}

}  // namespace
