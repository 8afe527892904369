#include "platform/numbers.h"

#include <locale.h>
#include <stdlib.h>

namespace plat {

namespace {

// Made once and never freed: the process may convert numbers until its very end.
locale_t classic_locale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

double strtod_classic(const char* text, char** end) {
    locale_t locale = classic_locale();
    if (locale == static_cast<locale_t>(0)) {
        return strtod(text, end);
    }
    return strtod_l(text, end, locale);
}

}  // namespace plat
