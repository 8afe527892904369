#include "svc/svc_dialogs.h"

#include <cstdio>

#include "svc/svc_missing.h"

// --- the start-up's and the engine shell's block -------------------------------------------------------

const char* filter_profanity(const char* text, char*, size_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(21), "filter_profanity (chat lines are shown unmasked)");
    return text;
}

void show_ok_box(const char* text) {
    std::fprintf(stderr, "vantrell: %s\n", text != nullptr ? text : "");
    svc_not_built(NOT_BUILT(9), "the OK box");
}
