/*
 * Connects the engine's font drawing to the locale glyph lookup through a table of callbacks, and
 * forwards each announced squeeze percentage to set_cjk_squeeze.
 */
#include "port/start/port_locale_glyphs.h"

#include "engine/video/font.h"
#include "port/front/port_locale_text.h"

namespace {

// Returns false with *glyph untouched when the lookup fails; a null glyph asks only whether the
// character can be had.
bool locale_glyph(int font_height, int baseline, uint32_t code_point, FontGlyph* glyph) {
    ClassicLocaleGlyph g;
    if (!classic_cjk_glyph(font_height, baseline, code_point, &g)) {
        return false;
    }
    if (glyph != nullptr) {
        *glyph = {g.width, g.height, g.x_offset, g.y_offset, g.runs, g.run_bytes};
    }
    return true;
}

constexpr LocaleGlyphCalls kLocaleGlyphCalls = {locale_glyph};

void take_squeeze(const LocaleGlyphSqueezeSet& set, void*) {
    set_cjk_squeeze(set.percent);
}

}  // namespace

void install_locale_glyphs() {
    set_locale_glyph_calls(&kLocaleGlyphCalls);
    locale_glyph_squeeze_set.listen(LocaleGlyphSqueezeSetPlace::locale_text, take_squeeze);
}
