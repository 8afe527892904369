#include "svc/svc_dialogs.h"

#include "svc/svc_missing.h"

// --- the start-up's and the engine shell's block -------------------------------------------------------

const char* filter_profanity(const char* text, char*, size_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(21), "filter_profanity (chat lines are shown unmasked)");
    return text;
}
