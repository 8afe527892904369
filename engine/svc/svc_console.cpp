/*
 * Reports the missing option on the first call only and answers true on every call.
 */
#include "svc/svc_console.h"

#include "svc/svc_missing.h"

bool subtitles_enabled() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(22), "the subtitles option (read as on)");
    return true;
}
