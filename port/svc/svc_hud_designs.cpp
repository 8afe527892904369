/*
 * Reads none of its words; it reports the checker as not built and returns 1.
 */
#include "port/svc/svc_hud_designs.h"

#include "engine/svc/svc_missing.h"

int run_hud_check(const std::vector<std::string>& words) {
    (void)words;
    svc_not_built_asked(NOT_BUILT(14), "the HUD design checker (--hud-check)");
    return 1;
}
