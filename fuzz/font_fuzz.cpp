// Feeds arbitrary bytes to the classic font reader; a font it accepts is then measured and every glyph's
// run bytes are read to their end, as drawing would read them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/video/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    ClassicFont          font{};
    if (!parse_font(bytes.data(), static_cast<uint32_t>(bytes.size()), &font)) {
        return 0;
    }
    volatile uint8_t sum = 0;
    for (int index = 0; index < 256; ++index) {
        FontGlyph glyph{};
        if (font_glyph_by_index(&font, index, &glyph) && glyph.run_bytes > 0) {
            sum = sum + glyph.runs[0] + glyph.runs[glyph.run_bytes - 1];
        }
    }
    set_classic_font(&font);
    classic_text_width("Velkar 0123 ABCDEF abcd ?!");
    classic_text_fit("Aurelic Skor Velkar", 40);
    set_classic_font(nullptr);
    return 0;
}
