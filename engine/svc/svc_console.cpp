#include "svc/svc_console.h"

#include "svc/svc_missing.h"

bool subtitles_enabled() {
    SVC_NOT_BUILT_ONCE("the subtitles option (read as on)");
    return true;
}
