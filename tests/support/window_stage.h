// What the window and presenter tests share: a window procedure that takes every message and answers 0,
// and stb's PNG reader, compiled static into each test file that reads back a picture.
#pragma once

#include <cstdint>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace test_support {

inline int64_t no_window_procedure(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

}  // namespace test_support
