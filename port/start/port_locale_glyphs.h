// Hands the classic text drawing the locale fonts' glyphs, so that Japanese, Korean and Chinese characters
// of maps, names and chat show where the classic fonts lack them.
#pragma once

void install_locale_glyphs();
